// The program's start-up and shut-down around the main loop.
#pragma once

// The whole program: parses argv (UTF-8), starts SDL, sets up the data folder, log, profile,
// settings, window and ROM, runs the main loop and shuts down in order. Returns the exit status:
// 0 after a normal run or the usage text, 1 when SDL, the window or the renderer cannot be set
// up.
int host_main(int argc, char** argv);
