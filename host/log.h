// The program's log: every line goes to standard error and, once the data folder is known, to
// "frontend.log" there, stamped with the local time and flushed at once.
#pragma once

#include "platform/text.h"

// Opens (and empties) the log file. Lines logged before this reach standard error only; when
// the file cannot be opened they keep doing so.
bool log_open(const char* path);
void log_close();

// Formats the message (cut to 2047 bytes) and writes "[HH:MM:SS] message\n".
void log_line(const char* fmt, ...) AW_PRINTF_FORMAT(1, 2);
