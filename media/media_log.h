// The log sink the media code writes its lines to: one formatted line per call, without the
// time stamp (the host's log adds it). Tests capture the lines through the same pointer.
#pragma once

#include <cstdarg>
#include <cstdio>

using MediaLogFn = void (*)(const char* line);

// Formats a line and hands it to sink, when there is one.
inline void media_log(MediaLogFn sink, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

inline void media_log(MediaLogFn sink, const char* format, ...) {
    if (!sink)
        return;
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    sink(line);
}
