// Each line read is compared with the line written in its place as soon as both have come.
//
// The rewrite is read back by the same rules as the file, which give back the lines written:
// a line of the rewrite holds no NUL, no Ctrl-Z and no CR but one right after an LF, and only
// the last can end in an LF (a line of the file can only end in an LF at the end of the file),
// which makes the CR LF after it part of it; that last line changes whichever way it is read.
#include "cli/changed_lines.h"

namespace zentor {

void ChangedLines::compare() {
    while (read_.waiting() && written_.waiting()) {
        bool same = read_.firstPlain() && written_.firstPlain() && read_.firstText() == written_.firstText();
        ++compared_;
        if (!same) ++changed_;
        read_.takeFirst();
        written_.takeFirst();
    }
}

void ChangedLines::read(const uint8_t* bytes, size_t count) {
    read_.take(bytes, count);
    compare();
}

void ChangedLines::written(const uint8_t* bytes, size_t count) {
    written_.take(bytes, count);
    compare();
}

void ChangedLines::end() {
    read_.end();
    written_.end();
    compare();
}

}  // namespace zentor
