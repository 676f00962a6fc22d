// The command line: the options the program understands, their parser and the usage text.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/files.h"

// What the command line asked for; each field's initial value means "not given".
struct LaunchOptions {
    const char* rom_path = nullptr; // borrowed from the argument list
    int fullscreen = -1;            // 1 --fullscreen, 0 --windowed
    int scale = 0;
    int window_width = 0;
    int window_height = 0;
    bool portable = false;
    const char* profile_path = nullptr;
    const char* state_path = nullptr;
    bool no_menu = false;
    int rotate = -1;
    int frame_limit = 0;
    char screenshot_path[kPathBytes] = {};
};

enum class ParseResult {
    kRun,       // start the program with the options
    kShowUsage, // --help or -h: print the usage text and end with status 0
};

// Examines argv[1..argc-1] left to right. Unknown options are ignored without a message.
ParseResult parse_launch_options(int argc, char** argv, LaunchOptions* out);

// The usage text: the program path on its own line, then one line per option. Returns the
// length the full text needs (like snprintf); the text is cut to fit size.
int format_usage(char* out, size_t size, const char* program, const char* rom_hint);
