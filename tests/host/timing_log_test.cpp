// The FE_PROFILE timing log: one line per 120 passes with the averages, only when the variable
// is present, and the sums restart either way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/log.h"
#include "host/timing_log.h"

namespace {

std::string run_passes(TimingLog& t, int passes, uint64_t& now) {
    char templ[] = "/tmp/aw_timing_XXXXXX";
    EXPECT_NE(::mkdtemp(templ), nullptr);
    std::string path = std::string(templ) + "/frontend.log";
    EXPECT_TRUE(log_open(path.c_str()));
    // A pass starts every 20 ms and presents for 5 ms, with a clock of 1000 ticks per second.
    for (int i = 0; i < passes; ++i) {
        timing_log_pass(t, now, now + 5, 1000, 2.5, 59.94);
        now += 20;
    }
    log_close();
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::remove(path.c_str());
    ::rmdir(templ);
    return ss.str();
}

TEST(TimingLog, EveryHundredTwentyPassesWhenAskedFor) {
    ::setenv("FE_PROFILE", "", 1);
    TimingLog t{};
    uint64_t now = 1000;
    std::string first = run_passes(t, 120, now);
    // The first pass adds no loop time: 119 x 20 ms over 120 passes.
    EXPECT_NE(first.find("] profile: loop 19.83 ms, present 5.00 ms, game frame 2.50 ms, "
                         "fps 59.9\n"),
              std::string::npos)
        << first;
    std::string second = run_passes(t, 120, now);
    EXPECT_NE(second.find("] profile: loop 20.00 ms, present 5.00 ms"), std::string::npos)
        << second;
    EXPECT_EQ(run_passes(t, 119, now), "");

    ::unsetenv("FE_PROFILE");
    TimingLog quiet{};
    EXPECT_EQ(run_passes(quiet, 240, now), "");
    EXPECT_EQ(quiet.passes, 0); // restarted even though nothing was logged
    EXPECT_EQ(quiet.loop_sum_ms, 0.0);
}

} // namespace
