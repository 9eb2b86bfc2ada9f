// The platform interface: one method per DOS service the program uses, each answering as DOS does.
//
// Every adapter (Linux, real DOS, the tests' simulated DOS) implements this class. A method never
// throws and never raises an error number: it reports what the system reported, and the core
// alone turns DOS codes into error numbers. New methods go at the end.
#pragma once

#include <stdint.h>

#include "platform/dos_codes.h"

namespace zentor {

// The answer of a DOS service: AX (or the register the service names) on success, the DOS error
// code when the carry was set, and the critical-error code when INT 24h fired during the call.
struct DosAnswer {
    uint16_t value = 0;
    dos::Error error = dos::kNoError;
    dos::Critical critical = dos::kNoCritical;

    bool deviceFailed() const { return critical != dos::kNoCritical; }
    bool failed() const { return error != dos::kNoError || deviceFailed(); }
};

// Function 2Ch.
struct ClockReading {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t hundredths = 0;
};

// Function 30h.
struct DosVersion {
    uint8_t major = 0;
    uint8_t minor = 0;
};

// The disk transfer area that functions 4Eh and 4Fh fill, laid out as DOS lays it out.
struct FindData {
    uint8_t reserved[21];  // the system's own search state
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];  // NAME.EXT and a zero byte
} __attribute__((packed));
static_assert(sizeof(FindData) == 43, "the transfer area is 43 bytes");

class Platform {
public:
    // 2Ch: the local time of day.
    virtual ClockReading readClock() = 0;
    // 19h: the current drive, 0 for A.
    virtual uint8_t currentDrive() = 0;
    // 36h: drive 0 is the default, 1 is A. value is the sectors per cluster, 0xFFFF for a
    // drive that does not exist.
    virtual DosAnswer freeSpace(uint8_t drive) = 0;
    // 47h: the current directory of a drive (0 default, 1 A), without drive or leading
    // backslash, zero-terminated.
    virtual DosAnswer currentDirectory(uint8_t drive, char (&directory)[64]) = 0;
    // 3Dh: value is the handle.
    virtual DosAnswer openHandle(const char* path, uint8_t access) = 0;
    // 3Ch: creates or empties the file and opens it for reading and writing; value is the handle.
    virtual DosAnswer createHandle(const char* path, uint16_t attributes) = 0;
    // 3Fh: value is the count read, 0 at the end of the file.
    virtual DosAnswer readHandle(uint16_t handle, void* buffer, uint16_t count) = 0;
    // 40h: value is the count written; a count of 0 cuts the file at its position.
    virtual DosAnswer writeHandle(uint16_t handle, const void* buffer, uint16_t count) = 0;
    // 3Eh.
    virtual DosAnswer closeHandle(uint16_t handle) = 0;
    // 1Ah: where 4Eh and 4Fh put what they find.
    virtual void setTransferArea(FindData* area) = 0;
    // 4Eh and 4Fh.
    virtual DosAnswer findFirst(const char* pattern, uint16_t attributes) = 0;
    virtual DosAnswer findNext() = 0;
    // 41h. Answers as DOS does; what an answer of success promises is that the file is gone by
    // the time the next change to its directory (an open for writing, a creation, a delete or a
    // rename) is made. An adapter may hold the file until then, and must then make a rename onto
    // its name replace it in one step: the name is never missing, and a rename that fails leaves
    // the deleted file under its name. A delete that no change follows before the run ends may
    // be left unmade. (The Linux adapter does so, in a directory another user may own.)
    virtual DosAnswer deleteEntry(const char* path) = 0;
    // 56h. Onto the name of a file deleted and still held (see deleteEntry), the rename checks
    // that the held file is still the one under that name and unchanged, and otherwise refuses
    // with access denied, as for a name that exists: what another program saved there stays.
    virtual DosAnswer renameEntry(const char* from, const char* to) = 0;
    // 4400h: value is the device information word.
    virtual DosAnswer deviceInformation(uint16_t handle) = 0;
    // 59h (DOS 3.0 and later): the extended error code of the last failed call.
    virtual dos::Error extendedError() = 0;
    // 0Dh.
    virtual void resetDisk() = 0;
    // 06h with a character other than 0xFF. Console output that follows a delete is the failure
    // report (and its key prompt): from a delete on, the program writes nothing else to the
    // console, and so nothing between the delete and the rename after it. An adapter that holds
    // the signals that end a process from a delete on, so that no stop falls between the steps of
    // a replace, lets them through once it has written that output. (The Linux adapter does so.)
    virtual void consoleOutput(uint8_t character) = 0;
    // 0Ch: discards typed-ahead keys, then runs the keyboard function given (07h waits for a
    // key without echo; 0 runs none); gives the character that function read. The program waits
    // for a key (07h) only once it has closed every file it opened (a close that fails included),
    // and calls no file service after it, so an adapter may give up there what it holds for the
    // run's files. (The Linux adapter gives up its directory and the lock on it, so that a run
    // waiting for a key does not refuse the next.)
    virtual uint8_t flushKeyboard(uint8_t thenFunction) = 0;
    // 3300h and 3301h.
    virtual uint8_t breakSetting() = 0;
    virtual void setBreakSetting(uint8_t on) = 0;
    // 35h and 25h on INT 23h and INT 24h: the interrupt key does nothing and device-level
    // failures fail the call with their code recorded; put back by exitProgram.
    virtual void takeOverInterrupts() = 0;
    // 30h.
    virtual DosVersion version() = 0;
    // 4Ah on the program's block, in paragraphs. On a refusal for lack of memory (8), value is
    // the largest size the system could grant.
    virtual DosAnswer resizeMemory(uint16_t paragraphs) = 0;
    // The environment block: NAME=value strings, each ended by a zero byte, then one more zero.
    virtual const char* environment() = 0;
    // 4Ch.
    [[noreturn]] virtual void exitProgram(uint8_t status) = 0;

protected:
    // Adapters are never destroyed through this interface, so it needs no virtual destructor.
    ~Platform() = default;
};

}  // namespace zentor
