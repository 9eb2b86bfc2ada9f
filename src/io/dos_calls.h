// The platform's file services as the rest of the core calls them. Each x-function either gives
// what the service gave or raises the error number that the service's table gives for the
// answer, after the device check that every answer gets first; so no caller checks an answer or
// maps a DOS code itself, and none can forget the device. They are inline, each having one or
// two callers, so that ZENTOR.COM pays nothing for the layer.
#pragma once

#include <stdint.h>

#include "errors/errors.h"
#include "io/device_failure.h"
#include "platform/platform.h"
#include "run/channel_table.h"
#include "run/runtime.h"

namespace zentor {

// The tables, in dos_calls.cpp.
ErrorNumber openFailure(Runtime& rt, dos::Error dosError, ChannelMode mode);
// A refused creation is "too many files" unless the system says it was refused for another
// reason than a full directory; DOS 2 cannot say why, so there it is always "too many files".
ErrorNumber creationFailure(Runtime& rt, dos::Error dosError);
ErrorNumber renameFailure(dos::Error dosError);
ErrorNumber deleteFailure(dos::Error dosError);
// A failed write or close: the device's error, else a refusal (70 or 75). Found before anything
// else is asked of the system, since that may change what it reports as its extended error.
ErrorNumber writeOrCloseFailure(Runtime& rt, const DosAnswer& answer);
// Closes the handle without a further write-out, releases the record, and raises the error.
[[noreturn]] void dropChannel(Runtime& rt, ChannelRecord& record, ErrorNumber error);

// 3Eh on a path that already fails, whose answer changes nothing.
inline void closeRegardless(Runtime& rt, uint16_t handle) { rt.os->closeHandle(handle); }

// 36h: returns only for a drive the system knows (1 is A); raises 68 otherwise.
inline void xCheckDrive(Runtime& rt, uint8_t drive) {
    DosAnswer space = rt.os->freeSpace(drive);
    checkDevice(rt, space);
    if (space.error || space.value == dos::kNoSuchDrive) raiseError(rt, kDeviceUnavailable);
}

// 47h: the drive's current directory; raises 68.
inline void xCurrentDirectory(Runtime& rt, uint8_t drive, char (&directory)[64]) {
    DosAnswer answer = rt.os->currentDirectory(drive, directory);
    checkDevice(rt, answer);
    if (answer.error) raiseError(rt, kDeviceUnavailable);
}

// 3Dh for reading: the handle. Raises 76, 67, 53, or 70 or 75 for a refusal.
inline uint16_t xOpenForInput(Runtime& rt, const char* path) {
    DosAnswer opened = rt.os->openHandle(path, dos::kReadAccess);
    checkDevice(rt, opened);
    if (opened.error) raiseError(rt, openFailure(rt, opened.error, ChannelMode::Input));
    return opened.value;
}

// 3Dh for writing, the file made first (3Ch, then closed and opened again) when it is missing:
// the handle. Raises 76, 67, 75 or 70.
inline uint16_t xOpenForOutput(Runtime& rt, const char* path) {
    DosAnswer opened = rt.os->openHandle(path, dos::kWriteAccess);
    checkDevice(rt, opened);
    if (opened.error == dos::kFileNotFound) {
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
    }
    if (opened.error) raiseError(rt, openFailure(rt, opened.error, ChannelMode::Output));
    return opened.value;
}

// 3Fh: the count read, 0 at the end of the file. Raises 70 or 75 for a refusal.
inline uint16_t xReadHandle(Runtime& rt, uint16_t handle, uint8_t* buffer, uint16_t count) {
    DosAnswer got = rt.os->readHandle(handle, buffer, count);
    checkDevice(rt, got);
    if (got.error) raiseError(rt, refusalError(rt));
    return got.value;
}

// 40h on the channel's handle, a count of 0 cutting the file. Fewer bytes stored than given is
// a full disk (61), which drops the channel, what was stored staying; when `closing`, a refused
// write drops it too before the error is raised.
inline void xWriteHandle(Runtime& rt, ChannelRecord& record, const uint8_t* bytes, uint16_t count, bool closing) {
    DosAnswer written = rt.os->writeHandle(record.handle, bytes, count);
    if (written.failed()) {
        ErrorNumber error = writeOrCloseFailure(rt, written);
        if (closing) dropChannel(rt, record, error);
        raiseError(rt, error);
    }
    if (written.value < count) dropChannel(rt, record, kDiskFull);
}

// 3Eh on the channel's handle; the record is released whatever the answer, then a failure raises.
inline void xCloseHandle(Runtime& rt, ChannelRecord& record) {
    DosAnswer closed = rt.os->closeHandle(record.handle);
    ErrorNumber error = closed.failed() ? writeOrCloseFailure(rt, closed) : kNoFailure;
    unbindChannel(rt.channels, &record);
    if (error) raiseError(rt, error);
}

// 4Eh into the transfer area: raises 53 when nothing matches.
inline void xFindFirst(Runtime& rt, const char* pattern, uint16_t attributes) {
    DosAnswer search = rt.os->findFirst(pattern, attributes);
    checkDevice(rt, search);
    if (search.error) raiseError(rt, kFileNotFound);
}

// 4Fh: false at the end of the search.
inline bool xFindNext(Runtime& rt) {
    DosAnswer search = rt.os->findNext();
    checkDevice(rt, search);
    return !search.error;
}

// 41h: raises 75 for a refusal, 53 for any other failure.
inline void xDeleteEntry(Runtime& rt, const char* path) {
    DosAnswer deleted = rt.os->deleteEntry(path);
    checkDevice(rt, deleted);
    if (deleted.error) raiseError(rt, deleteFailure(deleted.error));
}

// 56h: raises 53, 76, 58 (the new name exists), 74, or 5.
inline void xRenameEntry(Runtime& rt, const char* from, const char* to) {
    DosAnswer renamed = rt.os->renameEntry(from, to);
    checkDevice(rt, renamed);
    if (renamed.error) raiseError(rt, renameFailure(renamed.error));
}

}  // namespace zentor
