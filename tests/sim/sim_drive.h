// The simulated DOS's drives: directory trees of upper-case 8.3 names in memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor::sim {

struct SimEntry {
    std::string name;  // NAME.EXT as DOS stores it, upper-case
    uint8_t attributes = 0;
    std::string bytes;  // a file's content
    std::vector<std::unique_ptr<SimEntry>> entries;  // a directory's entries, in directory order

    bool isDirectory() const;
    SimEntry* find(const std::string& entryName) const;
};

struct SimDrive {
    SimEntry root;
    std::string currentDirectory;  // as function 47h gives it: "" at the root, else "A\B"
    uint64_t capacity = 1 << 20;   // bytes of file data the drive can hold
    size_t entryLimit = 0;         // entries a directory can hold; 0 for no limit
    bool writeProtected = false;
    bool notReady = false;

    uint64_t used() const;
};

// A path split as DOS resolves it: the drive, the directories from the root, the last name.
struct SimPath {
    char drive = 'C';
    std::vector<std::string> directories;
    std::string leaf;

    std::string text() const;  // "C:\DIR\LEAF"
    std::string directoryText() const;
};

// Resolves a DOS path against a current drive and the drives' current directories.
SimPath parsePath(const std::string& path, char currentDrive, const std::map<char, SimDrive>& drives);

}  // namespace zentor::sim
