// Writing the program's fixed texts to standard output, a character at a time.
#pragma once

#include <stdint.h>

namespace zentor {

struct Runtime;

// Through function 06h: unbuffered, no break checking, no translation.
void say(Runtime& rt, const char* text);
void sayLineEnd(Runtime& rt);
void sayHex4(Runtime& rt, uint16_t value);

}  // namespace zentor
