// Fixed-size text helpers. A text that does not fit is cut at a character boundary, so that a
// cut UTF-8 text stays valid UTF-8.
#include "platform/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The number of bytes of the sequence a lead byte starts (1 for ASCII and stray bytes).
size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Drops a multi-byte sequence left incomplete at the end of text[0, length) by a cut, and
// terminates the text there. Bytes that were not valid UTF-8 before the cut are kept.
void drop_cut_sequence(char* text, size_t length) {
    size_t back = 0;
    while (back < 3 && back < length &&
           is_continuation(static_cast<unsigned char>(text[length - 1 - back])))
        ++back;
    if (back == length)
        return;
    size_t lead_at = length - 1 - back;
    size_t need = sequence_length(static_cast<unsigned char>(text[lead_at]));
    if (need > back + 1)
        text[lead_at] = '\0';
}

} // namespace

bool copy_text(char* out, size_t size, const char* src) {
    if (size == 0)
        return false;
    size_t n = std::strlen(src);
    bool fits = n < size;
    if (!fits)
        n = size - 1;
    std::memmove(out, src, n);
    out[n] = '\0';
    if (!fits)
        drop_cut_sequence(out, n);
    return fits;
}

bool format_text_v(char* out, size_t size, const char* fmt, va_list args) {
    if (size == 0)
        return false;
    int n = std::vsnprintf(out, size, fmt, args);
    bool fits = n >= 0 && static_cast<size_t>(n) < size;
    if (!fits)
        drop_cut_sequence(out, std::strlen(out));
    return fits;
}

bool format_text(char* out, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    bool fits = format_text_v(out, size, fmt, args);
    va_end(args);
    return fits;
}
