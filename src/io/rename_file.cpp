// Renaming a file, and the table that turns the system's refusals into error numbers.
#include "errors/errors.h"
#include "io/channels.h"
#include "io/device_failure.h"
#include "run/runtime.h"

namespace zentor {
namespace {

struct RenameFailureRow {
    dos::Error dosError;
    ErrorNumber error;
};

// DOS answers "access denied" when the new name exists.
constexpr RenameFailureRow kRenameFailures[] = {
    {dos::kFileNotFound, kFileNotFound},
    {dos::kPathNotFound, kPathNotFound},
    {dos::kAccessDenied, kFileAlreadyExists},
    {dos::kNotSameDevice, kRenameAcrossDisks},
};

ErrorNumber renameFailure(dos::Error dosError) {
    for (const RenameFailureRow& row : kRenameFailures)
        if (row.dosError == dosError) return row.error;
    return kIllegalFunctionCall;
}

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
    DosAnswer renamed = rt.os->renameEntry(from.path, to.path);
    checkDevice(rt, renamed);
    if (renamed.error) raiseError(rt, renameFailure(renamed.error));
}

}  // namespace zentor
