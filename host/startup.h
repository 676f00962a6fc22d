// The program's start-up and shut-down around the main loop.
#pragma once

#include "host/options.h"
#include "host/settings.h"

// The command line's settings for this run, each only when given: --rotate N >= 0 sets the
// rotation to N & 3, --fullscreen/--windowed set fullscreen, --scale N > 0 sets the window
// scale (beyond the file's limit of 8); a slot outside 1-10 becomes 1. They are saved later like
// any other change.
void apply_command_line_overrides(HostSettings& s, const LaunchOptions& o);

// The whole program: parses argv (UTF-8), starts SDL, sets up the data folder, log, profile,
// settings, window and ROM, runs the main loop and shuts down in order. Returns the exit status:
// 0 after a normal run or the usage text, 1 when SDL, the window or the renderer cannot be set
// up.
int host_main(int argc, char** argv);
