// The byte-order marks, by a table.
#include "cli/text_form.h"

namespace zentor {
namespace {

struct MarkRow {
    std::string_view bytes;
    ByteOrderMark mark;
};

constexpr MarkRow kMarks[] = {
    {"\xEF\xBB\xBF", ByteOrderMark::Utf8},
    {"\xFF\xFE", ByteOrderMark::Utf16},  // little-endian
    {"\xFE\xFF", ByteOrderMark::Utf16},  // big-endian
};

}  // namespace

ByteOrderMark markAtStart(std::string_view firstLine) {
    for (const MarkRow& row : kMarks)
        if (firstLine.substr(0, row.bytes.size()) == row.bytes) return row.mark;
    return ByteOrderMark::None;
}

}  // namespace zentor
