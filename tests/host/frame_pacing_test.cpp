// Frame pacing driven by a simulated clock: the exact-rate accumulator on a fast display, the
// four-frame cap after a stall, display sync, the sleep rules and the frame-rate window.
#include "host/frame_pacing.h"

#include <gtest/gtest.h>

namespace {

struct Runner {
    int frames = 0;
    int stop_after = -1; // the game stops in this frame
};

bool run_one(void* ctx) {
    auto* r = static_cast<Runner*>(ctx);
    ++r->frames;
    return r->frames != r->stop_after;
}

constexpr double kPeriod = 1000.0 / 60.0;

} // namespace

TEST(FramePacing, SixtyFramesPerSecondOnA144HzDisplay) {
    Runner r;
    double acc = 0.0;
    for (int pass = 0; pass < 144 * 10; ++pass) {
        const int ran = run_paced_frames(&acc, 1000.0 / 144.0, kPeriod, run_one, &r);
        ASSERT_GE(ran, 0);
        ASSERT_LE(ran, 1) << pass;
        ASSERT_LT(acc, kPeriod);
    }
    EXPECT_GE(r.frames, 599);
    EXPECT_LE(r.frames, 600);
}

TEST(FramePacing, StallRunsFourFramesAndDropsTheRest) {
    Runner r;
    double acc = 5.0;
    EXPECT_EQ(run_paced_frames(&acc, 2000.0, kPeriod, run_one, &r), 4);
    EXPECT_LT(acc, kPeriod);
    EXPECT_GE(acc, 0.0);
    // The game carries on at its rate afterwards instead of racing.
    EXPECT_EQ(run_paced_frames(&acc, kPeriod, kPeriod, run_one, &r), 1);
    EXPECT_EQ(r.frames, 5);
}

TEST(FramePacing, StopEndsThePass) {
    Runner r;
    r.stop_after = 2;
    double acc = 0.0;
    EXPECT_EQ(run_paced_frames(&acc, 4 * kPeriod, kPeriod, run_one, &r), 2);
    EXPECT_EQ(r.frames, 2);
}

TEST(FramePacing, DisplaySyncOnlyAtSixtyHertzWithVsync) {
    const struct {
        int pacing, vsync;
        bool known;
        int hz;
        bool want;
    } cases[] = {
        {1, 1, true, 60, true},  {1, 1, true, 59, true},   {1, 1, true, 61, true},
        {1, 1, true, 75, false}, {1, 1, true, 144, false}, {1, 0, true, 60, false},
        {0, 1, true, 60, false}, {1, 1, false, 60, false}, {1, 1, true, 58, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_sync_holds(c.pacing, c.vsync, c.known, c.hz), c.want)
            << c.pacing << c.vsync << c.known << " " << c.hz;
}

TEST(FramePacing, SleepRules) {
    // Menu or no game: 8 ms whatever vsync says.
    EXPECT_EQ(pass_sleep_ms(false, true, true, kPeriod, 0.0), 8);
    EXPECT_EQ(pass_sleep_ms(true, false, false, kPeriod, 0.0), 8);
    // A running game under vsync never sleeps.
    EXPECT_EQ(pass_sleep_ms(true, false, true, kPeriod, 0.0), 0);
    // Without vsync: the time to the next frame less one millisecond, when above one.
    EXPECT_EQ(pass_sleep_ms(false, false, true, kPeriod, 0.0), 15);
    EXPECT_EQ(pass_sleep_ms(false, false, true, kPeriod, 10.0), 5);
    EXPECT_EQ(pass_sleep_ms(false, false, true, kPeriod, 14.6), 1);
    EXPECT_EQ(pass_sleep_ms(false, false, true, kPeriod, 15.0), 0);
}

TEST(FramePacing, RateWindow) {
    const uint64_t freq = 1000000;
    RateWindow w;
    w.start = 5;
    w.frames = 60;
    w.presented = 144;
    EXPECT_FALSE(rate_window_update(w, 5 + 999999, freq));
    EXPECT_TRUE(rate_window_update(w, 5 + 1000000, freq));
    EXPECT_DOUBLE_EQ(w.game_fps, 60.0);
    EXPECT_DOUBLE_EQ(w.present_fps, 144.0);
    EXPECT_EQ(w.frames, 0);
    EXPECT_EQ(w.start, 5u + 1000000u);
}
