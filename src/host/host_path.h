// DOS paths on drive C: as paths below the directory zentor was started in.
#pragma once

#include <stddef.h>

namespace zentor {

// Long enough for any canonical DOS path and a found name in place of its last component.
constexpr size_t kHostPathSize = 176;

struct HostPath {
    char text[kHostPathSize];
};

// The path a DOS path names, "NAME" or "DIR/NAME" ("." for the root); false when it names no
// file on drive C:.
bool hostPath(const char* dosPath, HostPath& path);

// The directory part of a path, "." when it has none.
HostPath directoryOf(const HostPath& path);

// The part after the last slash.
const char* lastComponent(const HostPath& path);

// The directory and a name in it.
HostPath joined(const HostPath& directory, const char* name);

}  // namespace zentor
