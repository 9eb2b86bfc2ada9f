// The explanations, by a table of the Linux failure, the call it failed in, what it was about and
// the run's report; the first row that fits wins.
#include "cli/failure_explanation.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <string.h>

#include "cli/shown_bytes.h"
#include "errors/errors.h"

namespace zentor {
namespace {

constexpr int kAnyError = -1;  // whatever the errno, or none

// What the failing service was about: a file it named, the directory itself, or nothing to name.
enum class Subject : uint8_t { Either, File, Directory, None };

struct ExplanationRow {
    int error;             // an errno, kAnyError, or 0: no Linux call failed (the adapter answered)
    HostCall during;       // Any: whatever the call
    Subject subject;
    ErrorNumber reported;  // kNoFailure: whatever the run reported
    const char* reason;    // nullptr: the system's text for the errno, or the run's for none
    const char* advice;
    std::string (*more)(const HostPath& file);  // what the directory shows besides, or nullptr
};

// A name in the directory that differs from the file's in case alone.
std::string namedInAnotherCase(const HostPath& file) {
    DIR* directory = opendir(".");
    if (!directory) return "";
    std::string found;
    while (struct dirent* entry = readdir(directory))
        if (strcasecmp(entry->d_name, file.text) == 0 && strcmp(entry->d_name, file.text) != 0) found = entry->d_name;
    closedir(directory);
    return found.empty() ? "" : ": rename " + shownBytes(found) + " to " + file.text;
}

// A run makes ZENTOR.SWP where --check only asks whether it could: the same failure at its open
// (the asking) and at its first write (the making).
constexpr char kMayNotMake[] =
    "this user may not make files in the directory, where a run makes ZENTOR.SWP: its owner can allow it (chmod u+w), "
    "or run zentor as the directory's owner";
constexpr char kMayNotRemoveSwap[] =
    "an old ZENTOR.SWP that this user may not remove is in the way (immutable or append-only, or another user's in a "
    "sticky directory), or the directory is immutable (chattr -i): remove the old file, or let the directory change";

constexpr char kNoRegularFile[] = "is no regular file";
constexpr char kOnlyRegularFiles[] = "only regular files are read or written: put the file itself under this name";

const ExplanationRow kRows[] = {
    {ENOENT, HostCall::Open, Subject::File, kNoFailure, nullptr,
     "the names are upper-case, as DOS gives them (ZENTOR.INI, HALYX.INI), and a run reads them in the directory it "
     "is started in (or -C DIR)",
     namedInAnotherCase},
    {ELOOP, HostCall::Any, Subject::File, kNoFailure, "Is a symbolic link, which is never followed",
     "put the file itself under this name (for ZENTOR.SWP, remove the link: a run makes that file itself)", nullptr},
    {EWOULDBLOCK, HostCall::Open, Subject::Directory, kNoFailure, "another zentor run holds the directory",
     "wait for it to end, then check again", nullptr},
    {kAnyError, HostCall::ActAsOwner, Subject::Directory, kNoFailure,
     "root acts as the directory's owner there, and will not: others may write in it, or the owner's account "
     "cannot be taken",
     "let only its owner write in it (chmod go-w), or run zentor as its owner", nullptr},
    {EACCES, HostCall::Open, Subject::Directory, kNoFailure, nullptr,
     "this user may not read the directory: its owner can allow it (chmod u+rx, or o+rx for a user other than the "
     "owner), or run zentor as its owner",
     nullptr},
    {EACCES, HostCall::Open, Subject::File, kNoFailure, nullptr,
     "this user may not read the file: its owner can allow it (chmod u+r, or o+r for a user other than the owner), or "
     "run zentor as its owner",
     nullptr},
    {EWOULDBLOCK, HostCall::Any, Subject::File, kNoFailure,
     "another process holds a lock on the file, or has saved it since it was read",
     "let the engine finish with it, then check again", nullptr},
    // A lock that another process holds for writing refuses the open itself, as a sharing violation.
    {0, HostCall::Any, Subject::Either, kPermissionDenied, "another process holds the file locked for writing",
     "let the engine finish writing it, then check again", nullptr},
    {EACCES, HostCall::Delete, Subject::File, kNoFailure, nullptr,
     "a run may not replace the file: it is read-only (chmod u+w), immutable or append-only, or in a directory that "
     "is (chattr -i -a), or another user's in a sticky directory",
     nullptr},
    {EACCES, HostCall::OpenToWrite, Subject::File, kNoFailure, nullptr,
     "an old ZENTOR.SWP that is read-only, or no regular file, is refused as DOS refuses it: remove it, and a run "
     "makes it anew",
     nullptr},
    {EACCES, HostCall::Create, Subject::Either, kNoFailure, nullptr, kMayNotMake, nullptr},
    {EACCES, HostCall::Make, Subject::Either, kNoFailure, nullptr, kMayNotMake, nullptr},
    {EPERM, HostCall::Create, Subject::File, kNoFailure, nullptr, kMayNotRemoveSwap, nullptr},
    {EPERM, HostCall::Make, Subject::File, kNoFailure, nullptr, kMayNotRemoveSwap, nullptr},
    {EPERM, HostCall::Give, Subject::File, kNoFailure, nullptr,
     "a run's user cannot give the new settings the owner and group these have: run zentor as the settings' owner, "
     "or give them to the directory's owner (chown)",
     nullptr},
    {EROFS, HostCall::Any, Subject::Either, kNoFailure, nullptr,
     "remount the file system read-write, or keep the engine's files on one that is", nullptr},
    {EIO, HostCall::Any, Subject::Either, kNoFailure, nullptr, "the disk failed: see the system's log (dmesg)",
     nullptr},
    {ENXIO, HostCall::Any, Subject::File, kNoFailure, kNoRegularFile, kOnlyRegularFiles, nullptr},
    // The adapter refuses to read what is no regular file without a failing call.
    {0, HostCall::Any, Subject::Either, kPathFileAccessError, kNoRegularFile, kOnlyRegularFiles, nullptr},
    // The run's own failures, which no Linux call caused.
    {0, HostCall::Any, Subject::Either, kTypeMismatch, "an hour field is no number",
     "zentor --schedule shows the line: write the hour as two digits, or begin the line with #", nullptr},
    {0, HostCall::Any, Subject::Either, kIllegalFunctionCall, "a line is 32,767 bytes long or longer",
     "a run reads no line that long: shorten it", nullptr},
    {0, HostCall::Any, Subject::Either, kOutOfStringSpace,
     "a line is too long for a run to hold twice, as its rewrite does (once read, once upper-cased)",
     "shorten it", nullptr},
    {0, HostCall::Any, Subject::None, kOutOfMemory, "the check ran out of memory",
     "raise the address-space limit (ulimit -v)", nullptr},
    {kAnyError, HostCall::Any, Subject::Either, kNoFailure, nullptr, "the run's report above tells the step", nullptr},
};

bool fits(const ExplanationRow& row, const HostFailure& failed, bool aboutFile, ErrorNumber reported) {
    if (row.error != kAnyError && row.error != failed.error) return false;
    if (row.during != HostCall::Any && row.during != failed.during) return false;
    if ((row.subject == Subject::File && !aboutFile) || (row.subject == Subject::Directory && aboutFile)) return false;
    return row.reported == kNoFailure || row.reported == reported;
}

// The file with its directory, from the root.
std::string absolutePath(const HostPath& file, bool aboutFile) {
    char directory[4096];
    std::string path = getcwd(directory, sizeof directory) ? directory : ".";
    if (aboutFile) path += (path == "/" ? "" : "/") + std::string(file.text);
    return shownBytes(path);
}

}  // namespace

std::string failureExplanation(const HostFailure& failed, const HostPath& file, ErrorNumber reported) {
    // The held directory is "." to the adapter; a file is named below it.
    bool aboutFile = file.text[0] != '\0' && strcmp(file.text, ".") != 0;
    for (const ExplanationRow& row : kRows) {
        if (!fits(row, failed, aboutFile, reported)) continue;
        std::string line = "zentor: ";
        if (row.subject != Subject::None) line += absolutePath(file, aboutFile) + ": ";
        line += row.reason ? row.reason : failed.error ? strerror(failed.error) : errorText(reported);
        line += "; ";
        line += row.advice;
        if (row.more) line += row.more(file);
        return line + "\n";
    }
    return "";
}

}  // namespace zentor
