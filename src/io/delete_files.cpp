// Deleting files: every ordinary file that matches the name, in the order the system finds them.
#include "errors/errors.h"
#include "io/channels.h"
#include "io/dos_calls.h"
#include "run/runtime.h"

namespace zentor {
namespace {

constexpr uint16_t kOrdinaryFiles = dos::kNormal;  // read-only files match; hidden, system and directories never
// The found name may be longer than the pattern's last component ("*" is one character).
constexpr uint16_t kMatchedPathSize = kPathLimit + sizeof FindData{}.name;

// The canonical path with its last component replaced by the name the search found.
void matchedPath(const CanonicalPath& pattern, const char* found, char (&path)[kMatchedPathSize]) {
    uint16_t directoryLength = 0;
    for (uint16_t i = 0; pattern.path[i]; ++i)
        if (pattern.path[i] == '\\' || pattern.path[i] == '/') directoryLength = static_cast<uint16_t>(i + 1);
    copyBytes(path, pattern.path, directoryLength);
    uint16_t at = directoryLength;
    for (uint16_t i = 0; i < sizeof FindData{}.name - 1 && found[i]; ++i) path[at++] = found[i];
    path[at] = '\0';
}

}  // namespace

void deleteFiles(Runtime& rt, const char* name) {
    CanonicalPath pattern = canonicalPath(rt, name);
    FindData found{};
    rt.os->setTransferArea(&found);
    xFindFirst(rt, pattern.path, kOrdinaryFiles);
    do {
        char path[kMatchedPathSize];
        matchedPath(pattern, found.name, path);
        if (pathIsOpen(rt.channels, path)) raiseError(rt, kFileAlreadyOpen);
        xDeleteEntry(rt, path);
    } while (xFindNext(rt));
}

}  // namespace zentor
