// The one way the options show bytes from a file on a terminal: every byte that could move the
// cursor, start an escape sequence or reorder the text is written as printable characters.
#pragma once

#include <string>
#include <string_view>

namespace zentor {

// The bytes as shown: a C0 control or DEL as ^X (^@ to ^_, ^?), a byte that is no part of
// well-formed UTF-8 as \xNN, and a C1 control, a bidirectional control, a line or paragraph
// separator (U+2028, U+2029: a viewer that breaks the row there shows rows that are not in the
// file, as an LF would) or a format character that prints as nothing as <U+XXXX>. Everything else, printable UTF-8 included, stays as it is;
// so does TAB, which only moves the cursor along its row and lines up a file's columns.
std::string shownBytes(std::string_view bytes);

}  // namespace zentor
