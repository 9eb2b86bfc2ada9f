// Console output of fixed texts and of the failure location's hexadecimal digits.
#include "io/console_text.h"

#include "run/runtime.h"

namespace zentor {

void say(Runtime& rt, const char* text) {
    for (; *text; ++text) rt.os->consoleOutput(static_cast<uint8_t>(*text));
}

void sayLineEnd(Runtime& rt) { say(rt, "\r\n"); }

void sayHex4(Runtime& rt, uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) rt.os->consoleOutput(static_cast<uint8_t>(kDigits[(value >> shift) & 0xF]));
}

}  // namespace zentor
