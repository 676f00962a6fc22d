// The timing log for unattended checks: every 120 presentation passes, when the environment
// variable FE_PROFILE is present, one line with the average loop and presentation times, the
// smoothed emulated frame time and the emulated frame rate.
#pragma once

#include <cstdint>

struct TimingLog {
    double loop_sum_ms;    // time between successive presentation starts
    double present_sum_ms; // time spent presenting
    int passes;
    uint64_t last_present_start; // 0: no pass yet
};

constexpr int kTimingLogPasses = 120;

// Adds one presentation pass (performance-counter ticks) and logs and restarts the sums every
// 120 passes. game_frame_ms and game_fps are the main loop's current figures.
void timing_log_pass(TimingLog& t, uint64_t present_start, uint64_t present_end, uint64_t frequency,
                     double game_frame_ms, double game_fps);
