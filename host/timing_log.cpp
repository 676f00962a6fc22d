// The FE_PROFILE timing log.
#include "host/timing_log.h"

#include <cstdlib>

#include "host/log.h"

namespace {

// A frequency of 0 gives 0 ms instead of a division by zero.
double ticks_to_ms(uint64_t ticks, uint64_t frequency) {
    return frequency ? static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency) : 0.0;
}

} // namespace

void timing_log_pass(TimingLog& t, uint64_t present_start, uint64_t present_end, uint64_t frequency,
                     double game_frame_ms, double game_fps) {
    // The first pass after start-up has no previous one and adds 0 to the loop time.
    if (t.last_present_start != 0 && present_start >= t.last_present_start)
        t.loop_sum_ms += ticks_to_ms(present_start - t.last_present_start, frequency);
    // Stored even when the interval was skipped, so the next pass measures from here.
    t.last_present_start = present_start;
    if (present_end >= present_start)
        t.present_sum_ms += ticks_to_ms(present_end - present_start, frequency);
    if (++t.passes < kTimingLogPasses)
        return;
    // The environment is looked up once per 120 passes, not on each one. The sums restart below
    // even when the variable is absent, so a line covers just its own 120 passes.
    if (std::getenv("FE_PROFILE"))
        log_line("profile: loop %.2f ms, present %.2f ms, game frame %.2f ms, fps %.1f",
                 t.loop_sum_ms / t.passes, t.present_sum_ms / t.passes, game_frame_ms, game_fps);
    t.loop_sum_ms = 0;
    t.present_sum_ms = 0;
    t.passes = 0;
}
