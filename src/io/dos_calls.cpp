// The tables that turn the file services' refusals into error numbers.
#include "io/dos_calls.h"

#include "errors/errors.h"
#include "io/device_failure.h"
#include "run/runtime.h"

namespace zentor {
namespace {

// A refusal is 70 or 75, by the extended error. A missing file opened for output is created
// before this table is asked, so that row's output column is never used.
struct OpenFailureRow {
    dos::Error dosError;
    ErrorNumber input;
    ErrorNumber output;
    bool refusal;
};

constexpr OpenFailureRow kOpenFailures[] = {
    {dos::kPathNotFound, kPathNotFound, kPathNotFound, false},
    {dos::kTooManyOpenFiles, kTooManyFiles, kTooManyFiles, false},
    {dos::kFileNotFound, kFileNotFound, kFileNotFound, false},
    {dos::kAccessDenied, kNoFailure, kNoFailure, true},
};
constexpr OpenFailureRow kOtherOpenFailure = {dos::kNoError, kFileNotFound, kTooManyFiles, false};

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

}  // namespace

ErrorNumber openFailure(Runtime& rt, dos::Error dosError, ChannelMode mode) {
    const OpenFailureRow* row = &kOtherOpenFailure;
    for (const OpenFailureRow& r : kOpenFailures)
        if (r.dosError == dosError) row = &r;
    if (row->refusal) return refusalError(rt);
    return mode == ChannelMode::Input ? row->input : row->output;
}

ErrorNumber creationFailure(Runtime& rt, dos::Error dosError) {
    if (dosError != dos::kAccessDenied || !hasExtendedErrors(rt)) return kTooManyFiles;
    return rt.os->extendedError() == dos::kCannotMakeEntry ? kTooManyFiles : kPathFileAccessError;
}

ErrorNumber renameFailure(dos::Error dosError) {
    for (const RenameFailureRow& row : kRenameFailures)
        if (row.dosError == dosError) return row.error;
    return kIllegalFunctionCall;
}

ErrorNumber deleteFailure(dos::Error dosError) {
    return dosError == dos::kAccessDenied ? kPathFileAccessError : kFileNotFound;
}

ErrorNumber writeOrCloseFailure(Runtime& rt, const DosAnswer& answer) {
    ErrorNumber system = deviceError(rt, answer);
    return system ? system : refusalError(rt);
}

void dropChannel(Runtime& rt, ChannelRecord& record, ErrorNumber error) {
    closeRegardless(rt, record.handle);
    unbindChannel(rt.channels, &record);
    raiseError(rt, error);
}

}  // namespace zentor
