// Opening a file on a channel, and the table that turns the system's refusals into error numbers.
#include "errors/errors.h"
#include "io/channels.h"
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

ErrorNumber openFailure(Runtime& rt, dos::Error dosError, ChannelMode mode) {
    const OpenFailureRow* row = &kOtherOpenFailure;
    for (const OpenFailureRow& r : kOpenFailures)
        if (r.dosError == dosError) row = &r;
    if (row->refusal) return refusalError(rt);
    return mode == ChannelMode::Input ? row->input : row->output;
}

// A refused creation is "too many files" unless the system says it was refused for another
// reason than a full directory; DOS 2 cannot say why, so there it is always "too many files".
ErrorNumber creationFailure(Runtime& rt, dos::Error dosError) {
    if (dosError != dos::kAccessDenied || !hasExtendedErrors(rt)) return kTooManyFiles;
    return rt.os->extendedError() == dos::kCannotMakeEntry ? kTooManyFiles : kPathFileAccessError;
}

DosAnswer openForOutput(Runtime& rt, const char* path) {
    DosAnswer opened = rt.os->openHandle(path, dos::kWriteAccess);
    checkDevice(rt, opened);
    if (opened.error != dos::kFileNotFound) return opened;

    DosAnswer created = rt.os->createHandle(path, dos::kNormal);
    checkDevice(rt, created);
    if (created.error) raiseError(rt, creationFailure(rt, created.error));
    // Reopened, so that the file is held in the same access and sharing mode as an existing one.
    DosAnswer closed = rt.os->closeHandle(created.value);
    checkDevice(rt, closed);
    if (closed.error) raiseError(rt, kTooManyFiles);
    opened = rt.os->openHandle(path, dos::kWriteAccess);
    checkDevice(rt, opened);
    if (opened.error == dos::kFileNotFound) raiseError(rt, kTooManyFiles);
    return opened;
}

// A file may be open for reading on several channels; in every other combination it is open once.
bool openElsewhere(const ChannelTable& table, const char* path, ChannelMode mode) {
    for (uint16_t n = 1; n < kChannelCount; ++n) {
        const ChannelRecord* record = table.bound[n];
        if (!record || !samePath(record->path, path)) continue;
        if (mode == ChannelMode::Output || record->mode == ChannelMode::Output) return true;
    }
    return false;
}

}  // namespace

void openChannel(Runtime& rt, const char* name, uint16_t channel, ChannelMode mode) {
    if (channel >= kChannelCount) raiseError(rt, kBadFileNameOrNumber);
    if (name[0] == '\0') raiseError(rt, kBadFileNameOrNumber);
    CanonicalPath canonical = canonicalPath(rt, name);
    if (canonical.pattern) raiseError(rt, kBadFileName);
    if (channel == 0) raiseError(rt, kBadFileNameOrNumber);
    if (rt.channels.bound[channel]) raiseError(rt, kFileAlreadyOpen);
    if (openElsewhere(rt.channels, canonical.path, mode)) raiseError(rt, kFileAlreadyOpen);

    DosAnswer opened;
    if (mode == ChannelMode::Input) {
        opened = rt.os->openHandle(canonical.path, dos::kReadAccess);
        checkDevice(rt, opened);
    } else {
        opened = openForOutput(rt, canonical.path);
    }
    if (opened.error) raiseError(rt, openFailure(rt, opened.error, mode));

    ChannelRecord* record = takeRecord(rt.channels);
    if (!record) {
        // Not left open behind a channel number that is still free.
        rt.os->closeHandle(opened.value);
        raiseError(rt, kOutOfMemory);
    }
    record->number = static_cast<uint8_t>(channel);
    record->mode = mode;
    record->handle = opened.value;
    record->data = true;
    record->truncatePending = mode == ChannelMode::Output;
    record->count = 0;
    record->position = 0;
    copyBytes(record->path, canonical.path, sizeof record->path);
    rt.channels.bound[channel] = record;
}

}  // namespace zentor
