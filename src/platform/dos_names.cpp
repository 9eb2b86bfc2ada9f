// 8.3 names and their matching, as DOS does it in its directory search.
#include "platform/dos_names.h"

namespace zentor {
namespace {

constexpr int kBase = 8;
constexpr int kExtension = 3;

bool allowedInName(char c) {
    static constexpr char kForbidden[] = "\"*+,./:;<=>?[\\]|";
    if (static_cast<unsigned char>(c) <= 0x20 || (c >= 'a' && c <= 'z')) return false;
    for (const char* f = kForbidden; *f; ++f)
        if (c == *f) return false;
    return true;
}

// The 11-character form: base and extension, blank-padded; * spreads ? to the end of its field.
void directoryForm(const char* name, char (&form)[kBase + kExtension]) {
    for (char& c : form) c = ' ';
    int field = 0;
    int width = kBase;
    int at = 0;
    for (; *name; ++name) {
        if (*name == '.' && field == 0) {
            field = kBase;
            width = kExtension;
            at = 0;
            continue;
        }
        if (*name == '*') {
            for (; at < width; ++at) form[field + at] = '?';
            continue;
        }
        if (at < width) form[field + at++] = *name;
    }
}

}  // namespace

bool isDosName(const char* name) {
    int base = 0;
    int extension = -1;
    for (; *name; ++name) {
        if (*name == '.') {
            if (extension >= 0 || base == 0) return false;
            extension = 0;
            continue;
        }
        if (!allowedInName(*name)) return false;
        if (extension >= 0 ? ++extension > kExtension : ++base > kBase) return false;
    }
    return base > 0;
}

bool matchesDosPattern(const char* name, const char* pattern) {
    char n[kBase + kExtension];
    char p[kBase + kExtension];
    directoryForm(name, n);
    directoryForm(pattern, p);
    for (int i = 0; i < kBase + kExtension; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

bool isDosPattern(const char* name) {
    for (; *name; ++name)
        if (*name == '*' || *name == '?') return true;
    return false;
}

}  // namespace zentor
