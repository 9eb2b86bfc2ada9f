// What a file's form does to a run's reading of it, seen in the lines a run reads: an LF that
// ends no line, and a byte-order mark that becomes part of the first line.
#pragma once

#include <stdint.h>

#include <string_view>

namespace zentor {

enum class ByteOrderMark : uint8_t { None, Utf8, Utf16 };

// The mark that the first line of a file begins with, if any. A UTF-16 file reads as 8-bit text
// with its mark in front, since a run drops the NUL bytes of its characters.
ByteOrderMark markAtStart(std::string_view firstLine);

// Whether the line, as a run read it, holds an LF: an LF alone ends no DOS line, so a file whose
// lines end in LF alone is one line.
inline bool holdsLf(std::string_view line) { return line.find('\n') != std::string_view::npos; }

}  // namespace zentor
