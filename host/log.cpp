// The log writer: "[%H:%M:%S] message" lines to standard error and to the log file.
#include "host/log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/text.h"

namespace {

// Holds the one optional log file; log_line always writes to standard error and adds the file only
// while this is set.
FILE* g_log_file = nullptr;

} // namespace

bool log_open(const char* path) {
    // Closes an earlier file first, so opening twice does not leak a handle.
    log_close();
    g_log_file = open_file(path, "w");
    return g_log_file != nullptr;
}

void log_close() {
    if (g_log_file) {
        std::fclose(g_log_file);
        g_log_file = nullptr;
    }
}

void log_line(const char* fmt, ...) {
    char message[2048];
    va_list args;
    va_start(args, fmt);
    format_text_v(message, sizeof message, fmt, args);
    va_end(args);

    const std::tm local = local_time_now();
    char stamp[16];
    // When strftime returns 0 the buffer's contents are unspecified, so the stamp is made empty.
    if (std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local) == 0)
        stamp[0] = '\0';

    std::fprintf(stderr, "[%s] %s\n", stamp, message);
    if (g_log_file) {
        std::fprintf(g_log_file, "[%s] %s\n", stamp, message);
        // Without the flush, the last lines would be lost if the process died.
        std::fflush(g_log_file);
    }
}
