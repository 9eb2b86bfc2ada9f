// The simulated DOS: each service answers as DOS does, over the in-memory drives.
#include "sim/sim_dos.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_names.h"
#include "sim/sim_problem.h"

namespace zentor::sim {

namespace {
// A slot below this number is a device: the constructor fills it with an OpenFile that has no
// file, newHandle starts its search above it, and openHandles leaves it out of the count.
constexpr size_t kStandardHandles = 5;
constexpr uint8_t kDeviceNumber = 2;  // drive C, as a file's device information names it
}  // namespace

// The vector starts as five empty slots, and an empty slot means an invalid handle. Giving each an
// OpenFile without a file turns them into open devices, which the read and write services tell
// from files by the null file pointer.
SimDos::SimDos() : handles_(kStandardHandles) {
    addDrive('C');
    for (auto& handle : handles_) handle = OpenFile{};
}

// A letter added twice keeps the files it has, since the map hands back the same drive. The
// reference lets a test go on to set the drive's capacity, protection or readiness.
SimDrive& SimDos::addDrive(char letter) {
    SimDrive& drive = drives[letter];
    drive.root.attributes = dos::kDirectory;
    return drive;
}

// Sets up a file behind the program's back: no call is recorded, no fault is drawn, and neither a
// read-only attribute nor a hold stops it. A file already there keeps its entry, so a handle open
// on it reads the new bytes.
void SimDos::putFile(const std::string& path, const std::string& bytes, uint8_t attributes) {
    SimPath where = parsePath(path, currentDriveLetter, drives);
    SimEntry* directory = directoryFor(where);
    if (!directory) {
        simProblem("no directory for " + path);
        return;
    }
    SimEntry* file = directory->find(where.leaf);
    if (!file) {
        directory->entries.push_back(std::make_unique<SimEntry>());
        file = directory->entries.back().get();
        file->name = where.leaf;
    }
    file->bytes = bytes;
    file->attributes = attributes;
}

// Makes one level at a time: the parent must be there already, and a name in use, by a file or a
// directory, is reported as a problem.
void SimDos::makeDirectory(const std::string& path) {
    SimPath where = parsePath(path, currentDriveLetter, drives);
    SimEntry* parent = directoryFor(where);
    if (!parent || parent->find(where.leaf)) {
        simProblem("cannot make directory " + path);
        return;
    }
    parent->entries.push_back(std::make_unique<SimEntry>());
    parent->entries.back()->name = where.leaf;
    parent->entries.back()->attributes = dos::kDirectory;
}

// An empty file gives an empty string, while a missing drive, directory or file, or a path that
// names a directory, gives nothing, so a test can tell the two apart.
std::optional<std::string> SimDos::fileBytes(const std::string& path) const {
    SimPath where = parsePath(path, currentDriveLetter, drives);
    auto drive = drives.find(where.drive);
    if (drive == drives.end()) return std::nullopt;
    const SimEntry* entry = &drive->second.root;
    for (const auto& name : where.directories)
        if (!(entry = entry->find(name))) return std::nullopt;
    entry = entry->find(where.leaf);
    if (!entry || entry->isDirectory()) return std::nullopt;
    return entry->bytes;
}

// The path is kept in its parsed form, the same text the services compare, so a relative and a
// full spelling of one file match. The file need not exist: creating a held path is refused too.
void SimDos::holdElsewhere(const std::string& path) {
    held_.insert(parsePath(path, currentDriveLetter, drives).text());
}

// Builds the block as DOS lays it out, a NUL after each variable and one more to end it: "A=1" and
// "B=2" become A=1, NUL, B=2, NUL, NUL. No variables leave a single NUL, which is not an empty
// string; environment() relies on that difference.
void SimDos::setEnvironment(const std::vector<std::string>& variables) {
    environment_.clear();
    for (const auto& variable : variables) {
        environment_ += variable;
        environment_ += '\0';
    }
    environment_ += '\0';
}

size_t SimDos::openHandles() const {
    return static_cast<size_t>(std::count_if(handles_.begin() + kStandardHandles, handles_.end(),
                                             [](const auto& handle) { return handle.has_value(); }));
}

size_t SimDos::callCount(SimOp op) const {
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [op](const SimCall& c) { return c.op == op; }));
}

// Each service records itself before it does anything, so the count of open handles is the one
// before the call: an open does not yet count its own handle, and a close still does. Calls that
// then fail are in the list as well.
SimCall& SimDos::record(SimOp op, std::string path, uint16_t handle, uint16_t count) {
    calls.push_back(SimCall{op, std::move(path), handle, count, openHandles()});
    return calls.back();
}

// Services ask this straight after recording the call, before their own checks, so a fault wins
// over a bad path or handle. When there is one, the service returns the answer and leaves the disk
// and the handles as they were.
std::optional<DosAnswer> SimDos::injected(SimOp op) {
    const SimFault* fault = faults.decide(op);
    if (!fault) return std::nullopt;
    return injectedAnswer(*fault, op);
}

DosAnswer SimDos::injectedAnswer(const SimFault& fault, SimOp op) {
    DosAnswer answer;
    answer.error = fault.error;
    answer.critical = fault.critical;
    if (fault.critical != dos::kNoCritical) {
        // The program's INT 24h handler answers, as DOS lets it: a retry meets the same failure,
        // an ignore lets the call return as done, an abort ends the program there.
        bool dos31 = dosVersion.major > 3 || (dosVersion.major == 3 && dosVersion.minor >= 10);
        dos::CriticalAction action;
        // The number of retries so far goes into the decision, and the loop ends at the first
        // answer that is not a retry. Two retries and then a fail add 2 to criticalRetries and one
        // entry, the fail, to criticalActions.
        for (uint8_t retries = 0; (action = dos::criticalAnswer(fault.allows, dos31, retries)) == dos::kRetryIt; ++retries)
            ++criticalRetries;
        criticalActions.push_back(action);
        if (action == dos::kAbortIt) {
            // Set before the throw, which leaves the service and the program's code above it at
            // once. It is what tells this end from exitProgram, which throws the same type but
            // sets exitStatus.
            aborted = true;
            throw SimExit{0};
        }
        // The error is cleared but the work is still not done: an ignored delete reports success
        // and the file stays. The critical code remains in the answer.
        if (action == dos::kIgnoreIt) answer.error = dos::kNoError;
    }
    // The free space service tells of failure through its value, so a failing answer needs the
    // no-such-drive value besides its error.
    if (op == SimOp::FreeSpace && answer.error) answer.value = dos::kNoSuchDrive;
    // A fault that names no extended error of its own reports its plain one. This is set after an
    // ignore too, when the answer itself carries no error.
    answers_.lastExtended = fault.extended ? fault.extended : fault.error;
    return answer;
}

// Looks the letter up with find, since indexing the map would create the drive that is being asked
// about.
SimDrive* SimDos::driveFor(const SimPath& path) {
    auto drive = drives.find(path.drive);
    return drive == drives.end() ? nullptr : &drive->second;
}

// Walks every part of the path but the last, which it does not look at: callers look for the leaf
// themselves. Null means a missing drive, or a part on the way that is missing or is a file.
SimEntry* SimDos::directoryFor(const SimPath& path) {
    SimDrive* drive = driveFor(path);
    if (!drive) return nullptr;
    SimEntry* entry = &drive->root;
    for (const auto& name : path.directories) {
        entry = entry->find(name);
        if (!entry || !entry->isDirectory()) return nullptr;
    }
    return entry;
}

// Goes by the path noted when the handle was opened. The standard handles have no file and are
// passed over.
bool SimDos::isOpen(const std::string& path) const {
    return std::any_of(handles_.begin(), handles_.end(),
                       [&path](const auto& handle) { return handle && handle->file && handle->path == path; });
}

bool SimDos::heldElsewhere(const std::string& path) const { return held_.count(path) > 0; }

// The order decides the answer: a missing drive is a plain path error, while a drive that is not
// ready or is protected is a device failure. Protection counts only for callers that are about to
// change the disk.
std::optional<DosAnswer> SimDos::driveProblem(const SimPath& path, bool writing) {
    SimDrive* drive = driveFor(path);
    if (!drive) return answers_.error(dos::kPathNotFound);
    if (drive->notReady) return answers_.deviceFailure(dos::kDriveNotReady);
    if (writing && drive->writeProtected) return answers_.deviceFailure(dos::kWriteProtected);
    return std::nullopt;
}

// Gives the lowest free slot from 5 up, and grows the table only when none is free. The limit
// counts the standard handles: with 20, the program can have 15 files open. The slot stays empty
// until the caller fills it, so a second call before that could return the same number.
std::optional<uint16_t> SimDos::newHandle() {
    for (size_t h = kStandardHandles; h < handles_.size(); ++h)
        if (!handles_[h]) return static_cast<uint16_t>(h);
    if (handles_.size() >= handleLimit) return std::nullopt;
    handles_.emplace_back();
    return static_cast<uint16_t>(handles_.size() - 1);
}

ClockReading SimDos::readClock() {
    record(SimOp::ReadClock);
    return clock;
}

uint8_t SimDos::currentDrive() {
    record(SimOp::CurrentDrive);
    return static_cast<uint8_t>(currentDriveLetter - 'A');
}

DosAnswer SimDos::freeSpace(uint8_t drive) {
    record(SimOp::FreeSpace);
    if (auto answer = injected(SimOp::FreeSpace)) return *answer;
    // Here 0 is the current drive and 1 is A, so C is 3, whereas currentDrive() counts from A as 0
    // and gives 2 for C.
    char letter = drive == 0 ? currentDriveLetter : static_cast<char>('A' + drive - 1);
    auto found = drives.find(letter);
    DosAnswer answer;
    // A number above 26 would give a character past Z. This answer has no error set and leaves the
    // last extended error alone; the value alone says that the drive is missing.
    if (drive > 26 || found == drives.end()) {
        answer.value = dos::kNoSuchDrive;
        return answer;
    }
    if (found->second.notReady) return answers_.deviceFailure(dos::kDriveNotReady);
    // A ready drive answers 1 whatever room it has left, so a caller learns from this only that
    // the drive is there. A full disk shows in writeHandle.
    answer.value = 1;
    return answer;
}

DosAnswer SimDos::currentDirectory(uint8_t drive, char (&directory)[64]) {
    record(SimOp::CurrentDirectory);
    if (auto answer = injected(SimOp::CurrentDirectory)) return *answer;
    char letter = drive == 0 ? currentDriveLetter : static_cast<char>('A' + drive - 1);
    auto found = drives.find(letter);
    if (drive > 26 || found == drives.end()) return answers_.error(dos::kInvalidDrive);
    std::snprintf(directory, sizeof directory, "%s", found->second.currentDirectory.c_str());
    return DosAnswer{};
}

// The order of the checks fixes which error is seen when several apply: a held file that is also
// read-only answers with a sharing violation, and a missing file is reported as missing even when
// no handle is free.
DosAnswer SimDos::openHandle(const char* path, uint8_t access) {
    record(SimOp::Open, path);
    if (auto answer = injected(SimOp::Open)) return *answer;
    SimPath where = parsePath(path, currentDriveLetter, drives);
    if (auto problem = driveProblem(where, false)) return *problem;
    SimEntry* directory = directoryFor(where);
    if (!directory) return answers_.error(dos::kPathNotFound);
    SimEntry* file = directory->find(where.leaf);
    if (!file) return answers_.error(dos::kFileNotFound);
    if (file->isDirectory()) return answers_.error(dos::kAccessDenied);
    if (heldElsewhere(where.text())) return answers_.sharingViolation();
    if (access != dos::kReadAccess && (file->attributes & dos::kReadOnly)) return answers_.error(dos::kAccessDenied);
    auto handle = newHandle();
    if (!handle) return answers_.error(dos::kTooManyOpenFiles);
    // The handle points straight at the entry. Entries are allocated one by one, so the
    // directory's list may grow without moving them, and deleteEntry refuses a path that is open,
    // which keeps the pointer good.
    handles_[*handle] = OpenFile{file, where.drive, where.text(), 0, access};
    DosAnswer answer;
    answer.value = *handle;
    return answer;
}

DosAnswer SimDos::createHandle(const char* path, uint16_t attributes) {
    record(SimOp::Create, path);
    if (auto answer = injected(SimOp::Create)) return *answer;
    SimPath where = parsePath(path, currentDriveLetter, drives);
    if (auto problem = driveProblem(where, true)) return *problem;
    SimEntry* directory = directoryFor(where);
    if (!directory) return answers_.error(dos::kPathNotFound);
    SimEntry* file = directory->find(where.leaf);
    if (file && (file->isDirectory() || (file->attributes & dos::kReadOnly))) return answers_.error(dos::kAccessDenied);
    if (heldElsewhere(where.text())) return answers_.sharingViolation();
    SimDrive* drive = driveFor(where);
    // A limit of 0 means none. Only a new name needs an entry, so a file that exists can be
    // created again in a full directory.
    if (!file && drive->entryLimit && directory->entries.size() >= drive->entryLimit)
        return answers_.error(dos::kAccessDenied, dos::kCannotMakeEntry);
    // The handle is found before anything is changed: with none free, no empty file is left behind
    // and an existing one keeps its contents.
    auto handle = newHandle();
    if (!handle) return answers_.error(dos::kTooManyOpenFiles);
    if (!file) {
        directory->entries.push_back(std::make_unique<SimEntry>());
        file = directory->entries.back().get();
        file->name = where.leaf;
    }
    // An existing file is emptied in place and keeps its entry, so other handles open on it stay
    // valid and see it shortened.
    file->bytes.clear();
    file->attributes = static_cast<uint8_t>(attributes);
    // Access 2 is read and write, so neither readHandle nor writeHandle refuses the handle.
    handles_[*handle] = OpenFile{file, where.drive, where.text(), 0, 2};
    DosAnswer answer;
    answer.value = *handle;
    return answer;
}

DosAnswer SimDos::readHandle(uint16_t handle, void* buffer, uint16_t count) {
    record(SimOp::Read, {}, handle, count);
    if (auto answer = injected(SimOp::Read)) return *answer;
    if (handle >= handles_.size() || !handles_[handle]) return answers_.error(dos::kInvalidHandle);
    OpenFile& open = *handles_[handle];
    // A device gives no bytes and no error, which a caller takes for the end of the file.
    if (!open.file) return DosAnswer{};
    if (open.access == dos::kWriteAccess) return answers_.error(dos::kAccessDenied);
    if (drives[open.drive].notReady) return answers_.deviceFailure(dos::kDriveNotReady);
    const std::string& bytes = open.file->bytes;
    // With 10 bytes and the position at 8, 2 are available; a read of 16 gets those 2, and the
    // next read gets 0, the end of the file. The comparison keeps the unsigned subtraction from
    // wrapping when the file has been shortened below the position.
    size_t available = open.position < bytes.size() ? bytes.size() - open.position : 0;
    size_t got = std::min<size_t>(count, available);
    std::memcpy(buffer, bytes.data() + open.position, got);
    open.position += static_cast<uint32_t>(got);
    DosAnswer answer;
    answer.value = static_cast<uint16_t>(got);
    return answer;
}

DosAnswer SimDos::writeHandle(uint16_t handle, const void* buffer, uint16_t count) {
    record(SimOp::Write, {}, handle, count);
    // Writes ask for the fault themselves because it may be a partial one: a negative storeBytes
    // fails the call outright, while 0 or more lets the write go on and caps what is stored.
    const SimFault* fault = faults.decide(SimOp::Write);
    if (fault && fault->storeBytes < 0) return injectedAnswer(*fault, SimOp::Write);
    if (handle >= handles_.size() || !handles_[handle]) return answers_.error(dos::kInvalidHandle);
    OpenFile& open = *handles_[handle];
    const char* bytes = static_cast<const char*>(buffer);
    if (!open.file) {
        // Output and error output both land in the console text, in the order written. Other
        // devices take the bytes and drop them, and still answer the full count.
        if (handle == 1 || handle == 2) console.append(bytes, count);
        DosAnswer answer;
        answer.value = count;
        return answer;
    }
    if (open.access == dos::kReadAccess) return answers_.error(dos::kAccessDenied);
    SimDrive& drive = drives[open.drive];
    if (drive.notReady) return answers_.deviceFailure(dos::kDriveNotReady);
    if (drive.writeProtected) return answers_.deviceFailure(dos::kWriteProtected);
    std::string& content = open.file->bytes;
    DosAnswer answer;
    // A write of no bytes cuts the file at the handle's position, as DOS does: 10 bytes with the
    // position at 4 leave 4.
    if (count == 0) {
        content.resize(std::min<size_t>(content.size(), open.position));
        return answer;
    }
    // Only bytes past the end of the file need room. With 100 bytes, the position at 90 and 30 to
    // write, the growth is 20; if the drive has room for 5, then 30 - (20 - 5) = 15 are stored and
    // the file ends at 105. A full disk is thus a short count with no error, which the program
    // must notice itself.
    uint64_t growth = open.position + count > content.size() ? open.position + count - content.size() : 0;
    uint64_t room = drive.capacity > drive.used() ? drive.capacity - drive.used() : 0;
    size_t stored = count;
    if (growth > room) stored = static_cast<size_t>(count - (growth - room));
    if (fault) stored = std::min<size_t>(stored, static_cast<size_t>(fault->storeBytes));
    if (content.size() < open.position + stored) content.resize(open.position + stored);
    std::memcpy(content.data() + open.position, bytes, stored);
    open.position += static_cast<uint32_t>(stored);
    answer.value = static_cast<uint16_t>(stored);
    return answer;
}

DosAnswer SimDos::closeHandle(uint16_t handle) {
    record(SimOp::Close, {}, handle);
    // A close that fails by a fault leaves the handle open, so openHandles still counts it.
    if (auto answer = injected(SimOp::Close)) return *answer;
    if (handle >= handles_.size() || !handles_[handle]) return answers_.error(dos::kInvalidHandle);
    handles_[handle].reset();
    return DosAnswer{};
}

// Only the pointer is kept: the area belongs to the caller and must outlive the searches that fill
// it.
void SimDos::setTransferArea(FindData* area) {
    record(SimOp::SetTransferArea);
    transferArea_ = area;
}

// Needs a search to have been started, since it uses search_ unchecked. The names were fixed when
// the search began, but each is looked up afresh, so size and attributes are those of the moment
// it is returned.
DosAnswer SimDos::fillTransferArea() {
    SimPath where = parsePath(search_->directory, currentDriveLetter, drives);
    SimEntry* directory = directoryFor(where);
    while (directory && search_->next < search_->names.size()) {
        SimEntry* entry = directory->find(search_->names[search_->next++]);
        if (!entry) continue;  // deleted since the search began
        if (!transferArea_) {
            simProblem("directory search without a transfer area");
            return answers_.error(dos::kNoMoreFiles);
        }
        std::memset(transferArea_, 0, sizeof *transferArea_);
        transferArea_->attribute = entry->attributes;
        transferArea_->size = static_cast<uint32_t>(entry->bytes.size());
        std::snprintf(transferArea_->name, sizeof transferArea_->name, "%s", entry->name.c_str());
        return DosAnswer{};
    }
    return answers_.error(dos::kNoMoreFiles);
}

DosAnswer SimDos::findFirst(const char* pattern, uint16_t attributes) {
    record(SimOp::FindFirst, pattern);
    if (auto answer = injected(SimOp::FindFirst)) return *answer;
    SimPath where = parsePath(pattern, currentDriveLetter, drives);
    if (auto problem = driveProblem(where, false)) return *problem;
    SimEntry* directory = directoryFor(where);
    if (!directory) return answers_.error(dos::kPathNotFound);
    const uint8_t unlessAsked = dos::kHidden | dos::kSystem | dos::kDirectory | dos::kVolume;
    // Replaces any earlier search, so there is one at a time. The refusals above come first and
    // leave the earlier search in place for findNext.
    search_ = Search{where.directoryText(), {}, 0};
    for (const auto& entry : directory->entries) {
        // An entry is left out if it has one of these attributes that was not asked for: a hidden
        // system file needs both. Read-only files are not in the set and are found with attributes
        // 0.
        if (entry->attributes & unlessAsked & ~attributes) continue;
        if (matchesDosPattern(entry->name.c_str(), where.leaf.c_str())) search_->names.push_back(entry->name);
    }
    return fillTransferArea();
}

DosAnswer SimDos::findNext() {
    record(SimOp::FindNext);
    if (auto answer = injected(SimOp::FindNext)) return *answer;
    if (!search_) return answers_.error(dos::kNoMoreFiles);
    return fillTransferArea();
}

DosAnswer SimDos::deleteEntry(const char* path) {
    record(SimOp::Delete, path);
    if (auto answer = injected(SimOp::Delete)) return *answer;
    SimPath where = parsePath(path, currentDriveLetter, drives);
    if (auto problem = driveProblem(where, true)) return *problem;
    SimEntry* directory = directoryFor(where);
    if (!directory) return answers_.error(dos::kPathNotFound);
    SimEntry* file = directory->find(where.leaf);
    if (!file) return answers_.error(dos::kFileNotFound);
    if (file->isDirectory() || (file->attributes & dos::kReadOnly)) return answers_.error(dos::kAccessDenied);
    // The program's own open handle blocks the delete just as another's hold does; without this,
    // that handle would point at a destroyed entry.
    if (heldElsewhere(where.text()) || isOpen(where.text())) return answers_.sharingViolation();
    auto& entries = directory->entries;
    entries.erase(std::find_if(entries.begin(), entries.end(), [file](const auto& e) { return e.get() == file; }));
    return DosAnswer{};
}

DosAnswer SimDos::renameEntry(const char* from, const char* to) {
    record(SimOp::Rename, std::string(from) + " -> " + to);
    if (auto answer = injected(SimOp::Rename)) return *answer;
    SimPath source = parsePath(from, currentDriveLetter, drives);
    SimPath target = parsePath(to, currentDriveLetter, drives);
    if (auto problem = driveProblem(source, true)) return *problem;
    if (source.drive != target.drive) return answers_.error(dos::kNotSameDevice);
    SimEntry* sourceDirectory = directoryFor(source);
    SimEntry* targetDirectory = directoryFor(target);
    if (!sourceDirectory || !targetDirectory) return answers_.error(dos::kPathNotFound);
    SimEntry* file = sourceDirectory->find(source.leaf);
    if (!file) return answers_.error(dos::kFileNotFound);
    // A rename does not replace: the program has to delete the old file first, and between the two
    // calls the target name does not exist.
    if (targetDirectory->find(target.leaf)) return answers_.error(dos::kAccessDenied);
    if (heldElsewhere(source.text()) || isOpen(source.text())) return answers_.sharingViolation();
    auto& entries = sourceDirectory->entries;
    auto it = std::find_if(entries.begin(), entries.end(), [file](const auto& e) { return e.get() == file; });
    // The entry is taken out of its slot before the slot is erased, and appended only afterwards.
    // Source and target may be the same directory, where appending first could make the iterator
    // invalid. The bytes and attributes move along with the entry.
    std::unique_ptr<SimEntry> moved = std::move(*it);
    entries.erase(it);
    moved->name = target.leaf;
    targetDirectory->entries.push_back(std::move(moved));
    return DosAnswer{};
}

DosAnswer SimDos::deviceInformation(uint16_t handle) {
    record(SimOp::DeviceInformation, {}, handle);
    if (auto answer = injected(SimOp::DeviceInformation)) return *answer;
    if (handle >= handles_.size() || !handles_[handle]) return answers_.error(dos::kInvalidHandle);
    DosAnswer answer;
    // The first two handles answer with what the test has set, so that input or output can look
    // redirected. The rest answer by whether they have a file.
    if (handle == 0) answer.value = inputDeviceInfo;
    else if (handle == 1) answer.value = outputDeviceInfo;
    else answer.value = handles_[handle]->file ? kDeviceNumber : dos::kIsDevice;
    return answer;
}

dos::Error SimDos::extendedError() {
    record(SimOp::ExtendedError);
    // Function 59h came with DOS 3, so a program that asks on an older version has missed its
    // version check; that is reported as a problem of the test.
    if (dosVersion.major < 3) simProblem("function 59h called on DOS " + std::to_string(dosVersion.major));
    return answers_.lastExtended;
}

// Writes reach the file's bytes at once and nothing is buffered, so there is only the call to
// note.
void SimDos::resetDisk() { record(SimOp::ResetDisk); }

void SimDos::consoleOutput(uint8_t character) {
    record(SimOp::ConsoleOutput);
    console += static_cast<char>(character);
}

uint8_t SimDos::flushKeyboard(uint8_t thenFunction) {
    // The record's number fields are put to other use here: the handle holds the length of the
    // console text so far, and the count holds the function. A test can tell from them what was on
    // the screen when the key was asked for.
    record(SimOp::FlushKeyboard, {}, static_cast<uint16_t>(console.size()), thenFunction);
    // Keys typed before the flush are lost, while keysToCome holds those pressed after it, so a
    // key typed early cannot answer the prompt.
    typedAhead.clear();
    if (thenFunction != dos::kWaitWithoutEcho) return 0;
    ++keyWaits;
    // A real machine would wait here for good; the simulation reports it and answers 0 so that the
    // test can end.
    if (keysToCome.empty()) {
        simProblem("the program waits for a key that never comes");
        return 0;
    }
    uint8_t key = keysToCome.front();
    keysToCome.pop_front();
    return key;
}

uint8_t SimDos::breakSetting() {
    record(SimOp::BreakSetting);
    return breakFlag;
}

void SimDos::setBreakSetting(uint8_t on) {
    record(SimOp::SetBreakSetting);
    // The list keeps each value set, in order, so a test can see a change that was later put back;
    // breakFlag holds just the latest.
    breakSettings.push_back(on);
    breakFlag = on;
}

void SimDos::takeOverInterrupts() {
    record(SimOp::TakeOverInterrupts);
    interruptsTakenOver = true;
}

DosVersion SimDos::version() {
    record(SimOp::Version);
    return dosVersion;
}

DosAnswer SimDos::resizeMemory(uint16_t paragraphs) {
    record(SimOp::ResizeMemory);
    if (auto answer = injected(SimOp::ResizeMemory)) return *answer;
    // A refusal also gives the largest size that would do, as DOS does. Asking for exactly that
    // amount succeeds.
    if (paragraphs > memoryAvailable) {
        DosAnswer answer = answers_.error(dos::kNotEnoughMemory);
        answer.value = memoryAvailable;
        return answer;
    }
    return DosAnswer{};
}

const char* SimDos::environment() {
    record(SimOp::Environment);
    // A test that set no variables still gets a proper empty block. The pointer returned holds
    // until setEnvironment is called again.
    if (environment_.empty()) setEnvironment({});
    return environment_.data();
}

void SimDos::exitProgram(uint8_t status) {
    record(SimOp::ExitProgram);
    exitStatus = status;
    // DOS does not return from this call, and the throw keeps the simulated program from running
    // on past it.
    throw SimExit{status};
}

}  // namespace zentor::sim
