// Fixed-size text buffers: copying and formatting that always terminate and cut to fit. A cut
// never splits a UTF-8 character: a character that does not fit whole is left out.
#pragma once

#include <cstdarg>
#include <cstddef>

#if defined(__GNUC__) || defined(__clang__)
#define AW_PRINTF_FORMAT(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define AW_PRINTF_FORMAT(fmt_index, first_arg)
#endif

// Copies src into out, cut to size - 1 bytes; true when it fitted whole.
bool copy_text(char* out, size_t size, const char* src);

// snprintf into out, cut to fit; true when the whole text fitted.
bool format_text(char* out, size_t size, const char* fmt, ...) AW_PRINTF_FORMAT(3, 4);
// The same with the arguments as a va_list.
bool format_text_v(char* out, size_t size, const char* fmt, va_list args);
