// Compiled with the DOS flags at configure time: a compiler that takes them, with the headers the
// core includes, builds ZENTOR.COM.
#include <stddef.h>
#include <stdint.h>

extern "C" uint16_t zentorProbe(const uint8_t* bytes, size_t count) {
    uint16_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum = static_cast<uint16_t>(sum + bytes[i]);
    return sum;
}
