// Fixed-size text helpers.
#include "host/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

bool copy_text(char* out, size_t size, const char* src) {
    if (size == 0)
        return false;
    size_t n = std::strlen(src);
    bool fits = n < size;
    // Leaves one byte for the terminator: "abcd" into size 4 becomes "abc" and returns false.
    if (!fits)
        n = size - 1;
    // memmove allows src to lie inside out.
    std::memmove(out, src, n);
    out[n] = '\0';
    return fits;
}

bool format_text(char* out, size_t size, const char* fmt, ...) {
    if (size == 0)
        return false;
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(out, size, fmt, args);
    va_end(args);
    // vsnprintf returns the uncut length, or a negative value on error.
    return n >= 0 && static_cast<size_t>(n) < size;
}
