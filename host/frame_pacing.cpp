// Frame pacing arithmetic, kept apart from the loop so it can be driven with a simulated clock.
#include "host/frame_pacing.h"

bool display_sync_holds(int pacing, int vsync, bool mode_known, int refresh_rate) {
    return pacing == 1 && vsync != 0 && mode_known && refresh_rate >= 59 && refresh_rate <= 61;
}

int run_paced_frames(double* accumulator, double elapsed_ms, double period_ms,
                     bool (*run_frame)(void* ctx), void* ctx) {
    const double cap = kMaxFramesPerPass * period_ms;
    double owed = *accumulator + elapsed_ms;
    if (owed > cap)
        owed = cap;
    // Repeated subtraction of an inexact period can leave a hair less than a period where a whole
    // one is owed (four periods less three is not always one period in doubles); allow for it.
    const double whole = period_ms - 1e-6;
    int ran = 0;
    bool running = true;
    while (owed >= whole && running && ran < kMaxFramesPerPass) {
        running = run_frame(ctx);
        ++ran;
        owed -= period_ms;
    }
    *accumulator = owed > 0.0 ? owed : 0.0;
    return ran;
}

int pass_sleep_ms(bool vsync, bool menu_open, bool game_running, double period_ms,
                  double accumulator) {
    if (menu_open || !game_running)
        return 8;
    if (vsync)
        return 0;
    const double left = period_ms - accumulator - 1.0;
    return left > 1.0 ? static_cast<int>(left) : 0;
}

double ticks_to_ms(uint64_t ticks, uint64_t frequency) {
    return frequency ? static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency) : 0.0;
}

bool rate_window_update(RateWindow& w, uint64_t now, uint64_t frequency) {
    const double elapsed = ticks_to_ms(now - w.start, frequency);
    if (elapsed < 1000.0)
        return false;
    w.game_fps = w.frames * 1000.0 / elapsed;
    w.present_fps = w.presented * 1000.0 / elapsed;
    w.frames = 0;
    w.presented = 0;
    w.start = now;
    return true;
}
