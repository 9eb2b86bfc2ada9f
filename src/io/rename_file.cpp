// Renaming a file: both names checked, then the rename.
#include "errors/errors.h"
#include "io/channels.h"
#include "io/dos_calls.h"
#include "run/runtime.h"

namespace zentor {
namespace {

CanonicalPath closedSinglePath(Runtime& rt, const char* name) {
    CanonicalPath canonical = canonicalPath(rt, name);
    if (canonical.pattern) raiseError(rt, kBadFileName);
    if (pathIsOpen(rt.channels, canonical.path)) raiseError(rt, kFileAlreadyOpen);
    return canonical;
}

}  // namespace

void renameFile(Runtime& rt, const char* oldName, const char* newName) {
    CanonicalPath to = closedSinglePath(rt, newName);
    CanonicalPath from = closedSinglePath(rt, oldName);
    xRenameEntry(rt, from.path, to.path);
}

}  // namespace zentor
