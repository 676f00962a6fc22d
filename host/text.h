// Fixed-size text buffers: copying and formatting that always terminate and cut to fit.
#pragma once

#include <cstddef>

#include "host/log.h"

// Copies src into out, cut to size - 1 bytes; true when it fitted whole.
bool copy_text(char* out, size_t size, const char* src);

// snprintf into out, cut to fit; true when the whole text fitted.
bool format_text(char* out, size_t size, const char* fmt, ...) AW_PRINTF_FORMAT(3, 4);
