// Frame pacing: whether one frame runs per display refresh or an accumulator against the clock
// decides how many frames run in a pass (at most four), how long the loop sleeps after
// presenting, and the frame-rate window.
#pragma once

#include <cstdint>

constexpr int kMaxFramesPerPass = 4;

// Display sync holds when the setting asks for it, vsync is on and the window's display mode
// is known with a refresh rate of 59, 60 or 61 Hz.
bool display_sync_holds(int pacing, int vsync, bool mode_known, int refresh_rate);

// Exact pacing for one pass: owed time grows by elapsed_ms, capped at four frame periods; then
// frames run while a whole period is owed, run_frame answers true (the game still runs) and
// fewer than four ran. Returns the number of frames run.
int run_paced_frames(double* accumulator, double elapsed_ms, double period_ms,
                     bool (*run_frame)(void* ctx), void* ctx);

// Milliseconds to sleep after presenting; 0 for none.
int pass_sleep_ms(bool vsync, bool menu_open, bool game_running, double period_ms,
                  double accumulator);

// Frames run and passes presented over a window of at least one second.
struct RateWindow {
    uint64_t start = 0; // performance-counter ticks
    int frames = 0;
    int presented = 0;
    double game_fps = 0.0;
    double present_fps = 0.0;
};
// Closes the window when at least 1000 ms have passed since it started, computing both rates
// and restarting it at now. Returns true when it closed.
bool rate_window_update(RateWindow& w, uint64_t now, uint64_t frequency);

// Milliseconds between two performance-counter readings.
double ticks_to_ms(uint64_t ticks, uint64_t frequency);
