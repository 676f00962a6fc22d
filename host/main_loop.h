// The main loop: runs passes until a quit is requested.
#pragma once

struct HostState;

// Runs the loop until quit_requested; returns 0.
int run_main_loop(HostState& hs);
