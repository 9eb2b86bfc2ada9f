// The few routines the compiler may call on its own, which a program without a library must
// bring along.
#include <stddef.h>
#include <stdint.h>

extern "C" {

// Plain loops: the compiler is told not to turn them back into calls to themselves.
void* memcpy(void* to, const void* from, size_t count) {
    auto* t = static_cast<uint8_t*>(to);
    auto* f = static_cast<const uint8_t*>(from);
    while (count--) *t++ = *f++;
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    auto* t = static_cast<uint8_t*>(to);
    auto* f = static_cast<const uint8_t*>(from);
    if (t < f) {
        while (count--) *t++ = *f++;
    } else {
        while (count--) t[count] = f[count];
    }
    return to;
}

void* memset(void* to, int value, size_t count) {
    auto* t = static_cast<uint8_t*>(to);
    while (count--) *t++ = static_cast<uint8_t>(value);
    return to;
}

int memcmp(const void* a, const void* b, size_t count) {
    auto* x = static_cast<const uint8_t*>(a);
    auto* y = static_cast<const uint8_t*>(b);
    for (; count--; ++x, ++y)
        if (*x != *y) return *x < *y ? -1 : 1;
    return 0;
}

// A pure virtual call cannot happen in this program; should one, it ends with status 255.
void __cxa_pure_virtual() {
    __asm__ volatile("mov $0x4CFF, %%ax\n\tint $0x21" ::: "ax");
    for (;;) {
    }
}

}
