// Directory trees, path resolution and name matching of the simulated DOS.
#include "sim/sim_drive.h"

#include <cctype>

#include "platform/dos_codes.h"

namespace zentor::sim {

bool SimEntry::isDirectory() const { return attributes & dos::kDirectory; }

SimEntry* SimEntry::find(const std::string& entryName) const {
    for (const auto& entry : entries)
        if (entry->name == entryName) return entry.get();
    return nullptr;
}

static uint64_t bytesBelow(const SimEntry& entry) {
    uint64_t total = entry.bytes.size();
    for (const auto& child : entry.entries) total += bytesBelow(*child);
    return total;
}

uint64_t SimDrive::used() const { return bytesBelow(root); }

std::string SimPath::directoryText() const {
    std::string text = std::string(1, drive) + ":\\";
    for (const auto& directory : directories) text += directory + "\\";
    return text;
}

std::string SimPath::text() const { return directoryText() + leaf; }

static std::vector<std::string> splitComponents(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    parts.push_back(part);
    return parts;
}

SimPath parsePath(const std::string& path, char currentDrive, const std::map<char, SimDrive>& drives) {
    SimPath result;
    std::string rest = path;
    result.drive = currentDrive;
    if (rest.size() >= 2 && rest[1] == ':') {
        result.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        rest = rest.substr(2);
    }
    std::vector<std::string> components;
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
        auto drive = drives.find(result.drive);
        if (drive != drives.end() && !drive->second.currentDirectory.empty())
            components = splitComponents(drive->second.currentDirectory);
    } else {
        rest = rest.substr(1);
    }
    for (const auto& part : splitComponents(rest)) {
        if (part == "." || part.empty()) continue;
        if (part == "..") {
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.push_back(part);
    }
    if (!components.empty() && !rest.empty() && rest.back() != '\\' && rest.back() != '/') {
        result.leaf = components.back();
        components.pop_back();
    }
    result.directories = components;
    return result;
}

}  // namespace zentor::sim
