// The lines of a DOS text file whose bytes come in pieces of any size, by the rules readLine
// reads a file by, for comparing two files line by line as their bytes pass: CR ends a line and
// an LF right after it goes with it, even from the next piece; a CR right after an LF is part of
// the line; NUL is dropped; Ctrl-Z ends the file. Each whole line waits here until it is taken.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace zentor {

class StreamLines {
public:
    // The next bytes of the file; nothing after its Ctrl-Z counts.
    void take(const uint8_t* bytes, size_t count);
    // The end of the file, which ends the line begun.
    void end();

    // The whole lines waiting, the first of them, and taking it.
    size_t waiting() const { return lines_.size() - first_; }
    std::string_view firstText() const { return std::string_view(texts_).substr(head_, lines_[first_].length); }
    // The first line stood in the file as its text and CR LF: it holds no NUL and ended in CR LF.
    bool firstPlain() const { return lines_[first_].plain; }
    void takeFirst();

private:
    struct Line {
        size_t length;
        bool plain;
    };
    void endLine(bool plain);
    void takeLineByte(uint8_t byte);

    // The texts of the lines waiting from head_ on, then what the line begun holds so far; the
    // lines waiting from first_ on. Nothing is allocated until bytes come, so that --check
    // allocates nothing before its run can report that memory ran out.
    std::string texts_;
    size_t head_ = 0;
    size_t begun_ = 0;  // where the line begun starts in texts_
    std::vector<Line> lines_;
    size_t first_ = 0;
    bool open_ = false;     // a byte was taken for the line begun, a NUL included
    bool nul_ = false;      // the line begun held a NUL
    bool afterLf_ = false;  // the last byte of the line begun, NULs aside, was an LF
    bool afterCr_ = false;  // a CR ended the last line, and the next byte tells whether an LF follows
    bool ended_ = false;
};

}  // namespace zentor
