// How the options show bytes from a file: every byte value alone, the code points shown by number
// and their neighbours, and the sequences that are no well-formed UTF-8.
#include "cli/shown_bytes.h"

#include <gtest/gtest.h>

namespace zentor {
namespace {

// Each byte alone, 16 to a row, as it is shown between two spaces.
TEST(ShownBytes, EveryByteAlone) {
    const char* const rows[16] = {
        "^@ ^A ^B ^C ^D ^E ^F ^G ^H \t ^J ^K ^L ^M ^N ^O",
        "^P ^Q ^R ^S ^T ^U ^V ^W ^X ^Y ^Z ^[ ^\\ ^] ^^ ^_",
        "  ! \" # $ % & ' ( ) * + , - . /",
        "0 1 2 3 4 5 6 7 8 9 : ; < = > ?",
        "@ A B C D E F G H I J K L M N O",
        "P Q R S T U V W X Y Z [ \\ ] ^ _",
        "` a b c d e f g h i j k l m n o",
        "p q r s t u v w x y z { | } ~ ^?",
        "\\x80 \\x81 \\x82 \\x83 \\x84 \\x85 \\x86 \\x87 \\x88 \\x89 \\x8A \\x8B \\x8C \\x8D \\x8E \\x8F",
        "\\x90 \\x91 \\x92 \\x93 \\x94 \\x95 \\x96 \\x97 \\x98 \\x99 \\x9A \\x9B \\x9C \\x9D \\x9E \\x9F",
        "\\xA0 \\xA1 \\xA2 \\xA3 \\xA4 \\xA5 \\xA6 \\xA7 \\xA8 \\xA9 \\xAA \\xAB \\xAC \\xAD \\xAE \\xAF",
        "\\xB0 \\xB1 \\xB2 \\xB3 \\xB4 \\xB5 \\xB6 \\xB7 \\xB8 \\xB9 \\xBA \\xBB \\xBC \\xBD \\xBE \\xBF",
        "\\xC0 \\xC1 \\xC2 \\xC3 \\xC4 \\xC5 \\xC6 \\xC7 \\xC8 \\xC9 \\xCA \\xCB \\xCC \\xCD \\xCE \\xCF",
        "\\xD0 \\xD1 \\xD2 \\xD3 \\xD4 \\xD5 \\xD6 \\xD7 \\xD8 \\xD9 \\xDA \\xDB \\xDC \\xDD \\xDE \\xDF",
        "\\xE0 \\xE1 \\xE2 \\xE3 \\xE4 \\xE5 \\xE6 \\xE7 \\xE8 \\xE9 \\xEA \\xEB \\xEC \\xED \\xEE \\xEF",
        "\\xF0 \\xF1 \\xF2 \\xF3 \\xF4 \\xF5 \\xF6 \\xF7 \\xF8 \\xF9 \\xFA \\xFB \\xFC \\xFD \\xFE \\xFF",
    };
    for (int row = 0; row < 16; ++row) {
        SCOPED_TRACE(row);
        std::string shown;
        for (int column = 0; column < 16; ++column) {
            if (column) shown += ' ';
            shown += shownBytes(std::string(1, static_cast<char>(row * 16 + column)));
        }
        EXPECT_EQ(shown, rows[row]);
    }
}

struct Row {
    const char* what;
    std::string bytes;
    std::string shown;
};

void expectRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(shownBytes(row.bytes), row.shown);
        // Between plain bytes, so that a sequence is read from where it begins and no further.
        EXPECT_EQ(shownBytes("a" + row.bytes + "z"), "a" + row.shown + "z");
    }
}

// The code points shown by number, and those just outside each range, which a terminal prints.
TEST(ShownBytes, CodePointsShownByNumberAndTheirNeighbours) {
    expectRows({
        {"U+007F, DEL", "\x7F", "^?"},
        {"U+0080, the first C1 control", "\xC2\x80", "<U+0080>"},
        {"U+0085, next line", "\xC2\x85", "<U+0085>"},
        {"U+009B, CSI", "\xC2\x9B", "<U+009B>"},
        {"U+009F, the last C1 control", "\xC2\x9F", "<U+009F>"},
        {"U+00A0, no-break space", "\xC2\xA0", "\xC2\xA0"},
        {"U+00E9", "\xC3\xA9", "\xC3\xA9"},
        {"U+061B", "\xD8\x9B", "\xD8\x9B"},
        {"U+061C, Arabic letter mark", "\xD8\x9C", "<U+061C>"},
        {"U+061D", "\xD8\x9D", "\xD8\x9D"},
        {"U+00AC", "\xC2\xAC", "\xC2\xAC"},
        {"U+00AD, soft hyphen", "\xC2\xAD", "<U+00AD>"},
        {"U+00AE", "\xC2\xAE", "\xC2\xAE"},
        {"U+180E, Mongolian vowel separator", "\xE1\xA0\x8E", "<U+180E>"},
        {"U+200A, hair space", "\xE2\x80\x8A", "\xE2\x80\x8A"},
        {"U+200B, zero width space", "\xE2\x80\x8B", "<U+200B>"},
        {"U+200D, zero width joiner", "\xE2\x80\x8D", "<U+200D>"},
        {"U+200E, left-to-right mark", "\xE2\x80\x8E", "<U+200E>"},
        {"U+200F, right-to-left mark", "\xE2\x80\x8F", "<U+200F>"},
        {"U+2010", "\xE2\x80\x90", "\xE2\x80\x90"},
        {"U+2027", "\xE2\x80\xA7", "\xE2\x80\xA7"},
        {"U+2028, line separator", "\xE2\x80\xA8", "<U+2028>"},
        {"U+2029, paragraph separator", "\xE2\x80\xA9", "<U+2029>"},
        {"U+202A, left-to-right embedding", "\xE2\x80\xAA", "<U+202A>"},
        {"U+202E, right-to-left override", "\xE2\x80\xAE", "<U+202E>"},
        {"U+202F, narrow no-break space", "\xE2\x80\xAF", "\xE2\x80\xAF"},
        {"U+205F, medium mathematical space", "\xE2\x81\x9F", "\xE2\x81\x9F"},
        {"U+2060, word joiner", "\xE2\x81\xA0", "<U+2060>"},
        {"U+2064, invisible plus", "\xE2\x81\xA4", "<U+2064>"},
        {"U+2065", "\xE2\x81\xA5", "\xE2\x81\xA5"},
        {"U+2066, left-to-right isolate", "\xE2\x81\xA6", "<U+2066>"},
        {"U+2069, pop directional isolate", "\xE2\x81\xA9", "<U+2069>"},
        {"U+206A", "\xE2\x81\xAA", "\xE2\x81\xAA"},
        {"U+FEFE", "\xEF\xBB\xBE", "\xEF\xBB\xBE"},
        {"U+FEFF, byte order mark", "\xEF\xBB\xBF", "<U+FEFF>"},
        {"U+FFF8", "\xEF\xBF\xB8", "\xEF\xBF\xB8"},
        {"U+FFF9, interlinear annotation anchor", "\xEF\xBF\xB9", "<U+FFF9>"},
        {"U+FFFB, interlinear annotation terminator", "\xEF\xBF\xBB", "<U+FFFB>"},
        {"U+FFFC", "\xEF\xBF\xBC", "\xEF\xBF\xBC"},
        {"U+FFFD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"U+10000", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        {"U+1F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"U+DFFFF", "\xF3\x9F\xBF\xBF", "\xF3\x9F\xBF\xBF"},
        {"U+E0000, the first tag", "\xF3\xA0\x80\x80", "<U+E0000>"},
        {"U+E007F, cancel tag", "\xF3\xA0\x81\xBF", "<U+E007F>"},
        {"U+E0080", "\xF3\xA0\x82\x80", "\xF3\xA0\x82\x80"},
        {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    });
}

TEST(ShownBytes, SequencesThatAreNoUtf8ByteByByte) {
    expectRows({
        {"a continuation byte alone", "\x80", "\\x80"},
        {"two continuation bytes", "\x9B\xBF", "\\x9B\\xBF"},
        {"C1 in Latin-1", "\x9B" "2J", "\\x9B2J"},
        {"NUL overlong", "\xC0\x80", "\\xC0\\x80"},
        {"slash overlong", "\xC1\xAF", "\\xC1\\xAF"},
        {"three-byte overlong", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"three-byte overlong, highest", "\xE0\x9F\xBF", "\\xE0\\x9F\\xBF"},
        {"four-byte overlong", "\xF0\x80\x80\xAF", "\\xF0\\x80\\x80\\xAF"},
        {"four-byte overlong, highest", "\xF0\x8F\xBF\xBF", "\\xF0\\x8F\\xBF\\xBF"},
        {"the first surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"the last surrogate", "\xED\xBF\xBF", "\\xED\\xBF\\xBF"},
        {"U+D7FF, before the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"U+E000, after them", "\xEE\x80\x80", "\xEE\x80\x80"},
        {"U+110000", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a lead beyond F4", "\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80"},
        {"a two-byte lead without its continuation", "\xC3", "\\xC3"},
        {"a three-byte sequence cut after two", "\xE2\x80", "\\xE2\\x80"},
        {"a four-byte sequence cut after three", "\xF0\x9F\x98", "\\xF0\\x9F\\x98"},
        {"a cut sequence before a letter", "\xE2\x80" "A", "\\xE2\\x80A"},
        {"a cut sequence before a whole one", "\xE2\xC3\xA9", "\\xE2\xC3\xA9"},
        {"a cut CSI before ESC", "\xC2\x1B[", "\\xC2^[["},
        {"a lead before another lead", "\xC3\xC3\xA9", "\\xC3\xC3\xA9"},
    });
}

TEST(ShownBytes, EscapeSequencesAndLineBreaks) {
    expectRows({
        {"clear screen", "\x1B[2J\x1B[H", "^[[2J^[[H"},
        {"CSI as UTF-8", "\xC2\x9B" "2J", "<U+009B>2J"},
        {"window title", "\x1B]0;root\x07", "^[]0;root^G"},
        {"LF inside a DOS line", "0741\nFAKE ROW", "0741^JFAKE ROW"},
        {"CR", "a\rb", "a^Mb"},
        {"TAB", "key\tvalue", "key\tvalue"},
        {"backspace", "ab\b\bXY", "ab^H^HXY"},
        {"a reordered tail", "if x \xE2\x80\xAE} else {", "if x <U+202E>} else {"},
    });
}

}  // namespace
}  // namespace zentor
