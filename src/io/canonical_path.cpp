// The canonical path of a file name: how two names for one file come to compare equal.
#include "errors/errors.h"
#include "io/channels.h"
#include "io/dos_calls.h"
#include "run/runtime.h"
#include "strings/upper_case.h"

namespace zentor {
namespace {

// Turns a file name into a drive letter, a directory and upper-case 8.3 components, or raises an
// error. canonicalPath settles the drive through resolveDrive, puts in the current directory for a
// relative name, then takes the rest byte by byte. Output goes through PathBuilder, whose length
// is also set back to cut off a directory at "..". Only the drive and its current directory are
// asked of the system, so the file itself need not exist.
constexpr uint8_t kNameChars = 8;
constexpr uint8_t kExtensionChars = 3;

bool isSeparator(uint8_t c) { return c == '\\' || c == '/'; }

bool forbidden(uint8_t c) {
    static constexpr char kForbidden[] = "\"+,:;<=>[]|";
    if (c < 0x20) return true;
    for (const char* f = kForbidden; *f; ++f)
        if (c == static_cast<uint8_t>(*f)) return true;
    return false;
}

struct PathBuilder {
    Runtime& rt;
    CanonicalPath& out;
    uint16_t length = 0;

    void append(uint8_t c) {
        // The check comes before the store, so length never passes kPathLimit and the array's one
        // extra byte stays free for the terminating zero.
        if (length == kPathLimit) raiseError(rt, kBadFileName);
        out.path[length++] = static_cast<char>(c);
    }
};

// The drive's letter, after checking that the system knows the drive.
uint8_t resolveDrive(Runtime& rt, const char* name, uint16_t length, uint16_t& next) {
    uint8_t letter;
    uint8_t drive;  // as functions 36h and 47h number drives: 1 is A
    if (length >= 2 && name[1] == ':') {
        letter = upperCaseByte(static_cast<uint8_t>(name[0]));
        // Drive number 0 would ask the system for the current drive instead of rejecting "@:".
        if (letter == '@') raiseError(rt, kDeviceUnavailable);
        drive = static_cast<uint8_t>(letter - '@');
        next = 2;
    } else {
        uint8_t current = rt.os->currentDrive();
        // currentDrive counts from 0 for A, so its answer 2 gives the letter C and the drive
        // number 3.
        letter = static_cast<uint8_t>('A' + current);
        drive = static_cast<uint8_t>(current + 1);
        next = 0;
    }
    xCheckDrive(rt, drive);
    return letter;
}

}  // namespace

CanonicalPath canonicalPath(Runtime& rt, const char* name) {
    uint16_t length = 0;
    while (name[length]) ++length;
    CanonicalPath result{};
    PathBuilder out{rt, result};
    uint16_t i = 0;
    uint8_t letter = resolveDrive(rt, name, length, i);
    out.append(letter);
    out.append(':');
    // A name with no separator after the drive, such as C:A.TXT, is relative: with the current
    // directory ZEN the path begins C:\ZEN\, and with an empty one, the root, C:\.
    if (i == length || !isSeparator(static_cast<uint8_t>(name[i]))) {
        char directory[64] = {};
        xCurrentDirectory(rt, static_cast<uint8_t>(letter - '@'), directory);
        out.append('\\');
        for (uint16_t d = 0; d < sizeof directory && directory[d]; ++d) out.append(static_cast<uint8_t>(directory[d]));
        if (directory[0]) out.append('\\');
    }

    uint16_t componentStart = out.length;
    uint8_t nameChars = 0;
    uint8_t extensionChars = 0;
    bool inExtension = false;
    while (i < length) {
        uint8_t c = static_cast<uint8_t>(name[i]);
        if (isSeparator(c)) {
            out.append(c);
            ++i;
            componentStart = out.length;
            nameChars = extensionChars = 0;
            inExtension = false;
            continue;
        }
        if (c == '.' && out.length == componentStart) {
            // Only "." and ".." may begin with a dot; they are resolved here, with their separator.
            uint16_t dots = (i + 1 < length && name[i + 1] == '.') ? 2 : 1;
            uint16_t after = static_cast<uint16_t>(i + dots);
            if (after < length && !isSeparator(static_cast<uint8_t>(name[after]))) raiseError(rt, kBadFileName);
            if (dots == 2) {
                // componentStart - 1 is the separator that ends the previous component, if any.
                uint16_t start = static_cast<uint16_t>(componentStart - 1);
                if (start <= 2) raiseError(rt, kBadFileName);
                while (start > 3 && !isSeparator(static_cast<uint8_t>(result.path[start - 1]))) --start;
                out.length = start;
            }
            i = static_cast<uint16_t>(after < length ? after + 1 : after);
            componentStart = out.length;
            continue;
        }
        if (forbidden(c)) raiseError(rt, kBadFileName);
        if (c == '*' || c == '?') result.pattern = true;
        if (c == '.') {
            // The extension may also have been begun without a dot, below: LONGNAMES.TXT fails
            // here, because its ninth character already opened one.
            if (inExtension) raiseError(rt, kBadFileName);
            inExtension = true;
            out.append(c);
            ++i;
            continue;
        }
        // A ninth name character opens the extension by itself: SETTINGSOLD becomes SETTINGS.OLD.
        if (!inExtension && nameChars == kNameChars) {
            inExtension = true;
            out.append('.');
        }
        ++i;
        if (inExtension) {
            // Characters past the third are dropped, but only after the checks above: A.HTML gives
            // A.HTM.
            if (extensionChars == kExtensionChars) continue;
            ++extensionChars;
        } else {
            ++nameChars;
        }
        out.append(upperCaseByte(c));
    }
    result.path[out.length] = '\0';
    return result;
}

}  // namespace zentor
