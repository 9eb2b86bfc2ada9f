// The line --check adds beside a failing run's report: for each kind of failure the adapter keeps
// and each report the run gives, the file with its directory, the reason and what to do.
#include "cli/failure_explanation.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zentor {
namespace {

namespace fs = std::filesystem;

HostPath pathOf(const char* name) {
    HostPath path{};
    strncpy(path.text, name, sizeof path.text - 1);
    return path;
}

// The directory the explanations are made in, which they name: its name holds an escape
// sequence, which they show as printable characters.
struct InDirectory {
    fs::path before = fs::current_path();
    fs::path path;
    std::string shown;
    InDirectory() {
        std::string pattern = (fs::temp_directory_path() / "zentor-\x1b[31m-XXXXXX").string();
        path = mkdtemp(pattern.data());
        shown = fs::temp_directory_path().string() + "/zentor-^[[31m-" + path.string().substr(path.string().size() - 6);
        fs::current_path(path);
    }
    ~InDirectory() {
        fs::current_path(before);
        fs::remove_all(path);
    }
};

TEST(FailureExplanation, EachFailureHasItsLine) {
    constexpr char kNamesAreUpperCase[] =
        "No such file or directory; the names are upper-case, as DOS gives them (ZENTOR.INI, HALYX.INI), and a run "
        "reads them in the directory it is started in (or -C DIR)";
    struct Row {
        const char* what;
        HostFailure failed;
        const char* file;  // "." or "": the directory itself
        ErrorNumber reported;
        const char* inDirectory;  // a file put there first, or nullptr
        std::string line;         // after "zentor: ", with {dir} for the directory's path as shown
    } rows[] = {
        {"a file that is not there", {ENOENT, HostCall::Open}, "HALYX.INI", kFileNotFound, nullptr,
         std::string("{dir}/HALYX.INI: ") + kNamesAreUpperCase},
        {"a file that is there in small letters", {ENOENT, HostCall::Open}, "HALYX.INI", kFileNotFound, "halyx.ini",
         std::string("{dir}/HALYX.INI: ") + kNamesAreUpperCase + ": rename halyx.ini to HALYX.INI"},
        {"a link", {ELOOP, HostCall::OpenToWrite}, "ZENTOR.SWP", kPathFileAccessError, nullptr,
         "{dir}/ZENTOR.SWP: Is a symbolic link, which is never followed; put the file itself under this name (for "
         "ZENTOR.SWP, remove the link: a run makes that file itself)"},
        {"another run in the directory", {EWOULDBLOCK, HostCall::Open}, ".", kPermissionDenied, nullptr,
         "{dir}: another zentor run holds the directory; wait for it to end, then check again"},
        {"a directory that others may write", {EPERM, HostCall::ActAsOwner}, ".", kPermissionDenied, nullptr,
         "{dir}: root acts as the directory's owner there, and will not: others may write in it, or the owner's account "
         "cannot be taken; let only its owner write in it (chmod go-w), or run zentor as its owner"},
        {"a directory this user may not read", {EACCES, HostCall::Open}, "", kPathFileAccessError, nullptr,
         "{dir}: Permission denied; this user may not read the directory: its owner can allow it (chmod u+rx, or o+rx for a "
         "user other than the owner), or run zentor as its owner"},
        {"a file this user may not read", {EACCES, HostCall::Open}, "ZENTOR.INI", kPathFileAccessError, nullptr,
         "{dir}/ZENTOR.INI: Permission denied; this user may not read the file: its owner can allow it (chmod u+r, or o+r "
         "for a user other than the owner), or run zentor as its owner"},
        {"a lock another process holds", {EWOULDBLOCK, HostCall::Delete}, "HALYX.INI", kPathFileAccessError, nullptr,
         "{dir}/HALYX.INI: another process holds a lock on the file, or has saved it since it was read; let the engine "
         "finish with it, then check again"},
        {"a file another process holds locked for writing", {}, "HALYX.INI", kPermissionDenied, nullptr,
         "{dir}/HALYX.INI: another process holds the file locked for writing; let the engine finish writing it, then check "
         "again"},
        {"settings a run may not replace", {EACCES, HostCall::Delete}, "HALYX.INI", kPathFileAccessError, nullptr,
         "{dir}/HALYX.INI: Permission denied; a run may not replace the file: it is read-only (chmod u+w), immutable or "
         "append-only, or in a directory that is (chattr -i -a), or another user's in a sticky directory"},
        {"a read-only old swap file", {EACCES, HostCall::OpenToWrite}, "ZENTOR.SWP", kPathFileAccessError, nullptr,
         "{dir}/ZENTOR.SWP: Permission denied; an old ZENTOR.SWP that is read-only, or no regular file, is refused as DOS "
         "refuses it: remove it, and a run makes it anew"},
        {"a directory where no file may be made", {EACCES, HostCall::Create}, "ZENTOR.SWP", kPathFileAccessError,
         nullptr,
         "{dir}/ZENTOR.SWP: Permission denied; this user may not make files in the directory, where a run makes ZENTOR.SWP: "
         "its owner can allow it (chmod u+w), or run zentor as the directory's owner"},
        {"the same at the first write", {EACCES, HostCall::Make}, "ZENTOR.SWP", kPathFileAccessError, nullptr,
         "{dir}/ZENTOR.SWP: Permission denied; this user may not make files in the directory, where a run makes ZENTOR.SWP: "
         "its owner can allow it (chmod u+w), or run zentor as the directory's owner"},
        {"an old swap file that may not be removed", {EPERM, HostCall::Make}, "ZENTOR.SWP", kPathFileAccessError,
         nullptr,
         "{dir}/ZENTOR.SWP: Operation not permitted; an old ZENTOR.SWP that this user may not remove is in the way "
         "(immutable or append-only, or another user's in a sticky directory), or the directory is immutable (chattr "
         "-i): remove the old file, or let the directory change"},
        {"an immutable directory", {EPERM, HostCall::Create}, "ZENTOR.SWP", kPathFileAccessError, nullptr,
         "{dir}/ZENTOR.SWP: Operation not permitted; an old ZENTOR.SWP that this user may not remove is in the way "
         "(immutable or append-only, or another user's in a sticky directory), or the directory is immutable (chattr "
         "-i): remove the old file, or let the directory change"},
        {"an owner that cannot be given", {EPERM, HostCall::Give}, "HALYX.INI", kPermissionDenied, nullptr,
         "{dir}/HALYX.INI: Operation not permitted; a run's user cannot give the new settings the owner and group these "
         "have: run zentor as the settings' owner, or give them to the directory's owner (chown)"},
        {"a read-only file system", {EROFS, HostCall::Create}, "ZENTOR.SWP", kPermissionDenied, nullptr,
         "{dir}/ZENTOR.SWP: Read-only file system; remount the file system read-write, or keep the engine's files on one "
         "that is"},
        {"a disk that fails", {EIO, HostCall::Read}, "HALYX.INI", kDeviceIoError, nullptr,
         "{dir}/HALYX.INI: Input/output error; the disk failed: see the system's log (dmesg)"},
        {"no regular file, by the call", {ENXIO, HostCall::OpenToWrite}, "ZENTOR.SWP", kPathFileAccessError, nullptr,
         "{dir}/ZENTOR.SWP: is no regular file; only regular files are read or written: put the file itself under this "
         "name"},
        {"no regular file, by the adapter", {}, "HALYX.INI", kPathFileAccessError, nullptr,
         "{dir}/HALYX.INI: is no regular file; only regular files are read or written: put the file itself under this name"},
        {"an hour field that is no number", {}, "ZENTOR.INI", kTypeMismatch, nullptr,
         "{dir}/ZENTOR.INI: an hour field is no number; zentor --schedule shows the line: write the hour as two digits, or "
         "begin the line with #"},
        {"a line too long to read", {}, "HALYX.INI", kIllegalFunctionCall, nullptr,
         "{dir}/HALYX.INI: a line is 32,767 bytes long or longer; a run reads no line that long: shorten it"},
        {"a line too long to rewrite", {}, "HALYX.INI", kOutOfStringSpace, nullptr,
         "{dir}/HALYX.INI: a line is too long for a run to hold twice, as its rewrite does (once read, once upper-cased); "
         "shorten it"},
        {"memory that runs out", {}, "HALYX.INI", kOutOfMemory, nullptr,
         "the check ran out of memory; raise the address-space limit (ulimit -v)"},
        {"any other failure of a call", {EMFILE, HostCall::Open}, "ZENTOR.INI", kTooManyFiles, nullptr,
         "{dir}/ZENTOR.INI: Too many open files; the run's report above tells the step"},
        {"any other failure the adapter answers", {}, "ZENTOR.INI", kTooManyFiles, nullptr,
         "{dir}/ZENTOR.INI: Too many files; the run's report above tells the step"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        InDirectory here;
        if (row.inDirectory) std::ofstream(row.inDirectory) << "MaxMaxFrame=4\r\n";
        std::string expected = "zentor: " + row.line + "\n";
        if (size_t at = expected.find("{dir}"); at != std::string::npos) expected.replace(at, 5, here.shown);
        EXPECT_EQ(failureExplanation(row.failed, pathOf(row.file), row.reported), expected);
    }
}

}  // namespace
}  // namespace zentor
