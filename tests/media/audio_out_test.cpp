// The latency table, the gain, and push_audio's queue limit, drop and underrun rules on SDL's
// dummy audio driver. The device is paused in these tests, so nothing drains the queue.
#include "media/audio_out.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Shared by the whole file because the log hook is a free function with no pointer to a fixture;
// SetUp empties it so that one test never sees another's lines.
std::vector<std::string> g_lines;
void capture(const char* line) {
    g_lines.emplace_back(line);
}

class AudioOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver variable must be set before the subsystem starts, since SDL picks its audio
        // driver there.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        g_lines.clear();
        audio_ = new AudioOut;
        // Hooked up before a test opens the device, so the messages of opening are captured too.
        audio_->log = capture;
    }
    void TearDown() override {
        // The device has to be closed while the audio subsystem is still running. This also runs
        // for a test that never opened one.
        close_audio(*audio_);
        delete audio_;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Opens the default device and pauses it, so the queue only grows.
    void open_paused() {
        // Settings are read here, so a test changes latency or device name before calling this.
        open_audio(*audio_, settings_, 37286.0);
        ASSERT_NE(audio_->device, 0u);
        pause_audio(*audio_, true);
    }
    AudioOut* audio_ = nullptr;
    AudioSettings settings_;
};

std::vector<int16_t> tone_block(int frames) {
    std::vector<int16_t> s(2 * size_t(frames));
    for (int i = 0; i < frames; ++i) {
        // A 50-frame ramp from -15000 to 14400 on the left, negated on the right; both stay within
        // 16 bits.
        s[2 * i] = static_cast<int16_t>((i % 50) * 600 - 15000);
        s[2 * i + 1] = static_cast<int16_t>(-s[2 * i]);
    }
    return s;
}

} // namespace

TEST(AudioOut, LatencyTable) {
    // Pairs such as 23/24, 43/44, 87/88 and 171/172 pin both sides of each step.
    const int table[][2] = {{16, 256},   {23, 256},   {24, 512},  {43, 512},
                            {44, 1024},  {64, 1024},  {87, 1024}, {88, 2048},
                            {171, 2048}, {172, 4096}, {250, 4096}};
    for (const auto& row : table)
        EXPECT_EQ(audio_buffer_frames(row[0]), row[1]) << row[0];
}

TEST(AudioOut, GainAndScaling) {
    // 80 * 256 / 100 = 204.8, truncated to 204; 256 is unity gain, and mute wins over any volume.
    EXPECT_EQ(audio_gain(80, 0), 204);
    EXPECT_EQ(audio_gain(100, 0), 256);
    EXPECT_EQ(audio_gain(0, 0), 0);
    EXPECT_EQ(audio_gain(100, 1), 0);
    const int16_t in[6] = {-32768, 32767, -3, 3, 1000, -1};
    int16_t out[6];
    audio_scale(in, out, 3, 256);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], in[i]);
    audio_scale(in, out, 3, 128);
    // Halves round down, not toward zero: -3 gives -2 and -1 stays -1, while 3 gives 1.
    const int16_t half[6] = {-16384, 16383, -2, 1, 500, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], half[i]) << i;
    audio_scale(in, out, 3, 204);
    EXPECT_EQ(out[0], -26112);
    EXPECT_EQ(out[1], 26111);
}

TEST_F(AudioOutTest, OpensWithTheLatencyBufferAndLogsIt) {
    settings_.latency_ms = 64;
    open_paused();
    EXPECT_EQ(audio_->obtained.format, AUDIO_S16LSB);
    ASSERT_FALSE(g_lines.empty());
    char want[160];
    // Built from the obtained spec, as the device may not grant what was asked for.
    std::snprintf(want, sizeof want, "audio: %d Hz, %d ch, buffer %d samples, target latency 64 ms",
                  audio_->obtained.freq, audio_->obtained.channels, audio_->obtained.samples);
    EXPECT_EQ(g_lines.back(), want);
}

TEST_F(AudioOutTest, UnknownDeviceFallsBackToTheDefault) {
    settings_.device = "No Such Speakers";
    open_paused();
    // One line for the failure, then the usual opening line. The SDL error inside the parentheses
    // is not compared.
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0].rfind("audio device 'No Such Speakers' unavailable (", 0), 0u)
        << g_lines[0];
    EXPECT_NE(g_lines[0].find("); using default"), std::string::npos);
    EXPECT_EQ(std::string(settings_.device), "No Such Speakers");
}

TEST_F(AudioOutTest, QueueIsCappedAndExcessChunksDropped) {
    open_paused();
    const long long bps = 4LL * audio_->obtained.freq * audio_->obtained.channels / 2;
    // Twice the latency plus 20 ms, in bytes. At 48000 Hz stereo and 64 ms: 192 * 84 * 2 = 32256.
    // Dividing by 1000 first drops the fraction.
    const long long limit = (bps / 1000) * (settings_.latency_ms + 20) * 2;
    const std::vector<int16_t> block = tone_block(621);
    // Catch-up frames, far more than the limit allows.
    for (int f = 0; f < 80; ++f)
        push_audio(*audio_, settings_, block.data(), 621, 1);
    EXPECT_GT(audio_->drops, 0);
    // The queue may pass the limit by at most kAudioDrainBytes, and the lower bound shows that
    // dropping starts only near it.
    EXPECT_LE(SDL_GetQueuedAudioSize(audio_->device), limit + kAudioDrainBytes);
    EXPECT_GE(SDL_GetQueuedAudioSize(audio_->device), limit - 4000);
    EXPECT_EQ(audio_->underruns, 0);
}

TEST_F(AudioOutTest, UnderrunsCountOnlyAfterTheFirst120Frames) {
    open_paused();
    const std::vector<int16_t> block = tone_block(621);
    push_audio(*audio_, settings_, block.data(), 621, 120);
    EXPECT_EQ(audio_->underruns, 0);
    // The paused device would keep the first block, and frame 121 must find an empty queue to
    // count.
    clear_audio(*audio_);
    EXPECT_EQ(SDL_GetQueuedAudioSize(audio_->device), 0u);
    push_audio(*audio_, settings_, block.data(), 621, 121);
    EXPECT_EQ(audio_->underruns, 1);
    // With sound already queued, a new block is no underrun.
    push_audio(*audio_, settings_, block.data(), 621, 122);
    EXPECT_EQ(audio_->underruns, 1);
}

TEST_F(AudioOutTest, MuteQueuesSilenceOfTheSameLengthAndLongBlocksAreCut) {
    open_paused();
    const std::vector<int16_t> block = tone_block(5000);
    push_audio(*audio_, settings_, block.data(), 4096, 1);
    const Uint32 loud = SDL_GetQueuedAudioSize(audio_->device);
    EXPECT_GT(loud, 0u);
    clear_audio(*audio_);
    settings_.mute = 1;
    // Muted sound is still queued at full length, so muting does not change the queue's timing.
    push_audio(*audio_, settings_, block.data(), 4096, 1);
    EXPECT_EQ(SDL_GetQueuedAudioSize(audio_->device), loud);
    clear_audio(*audio_);
    // Only 4096 of the 5000 frames are queued.
    push_audio(*audio_, settings_, block.data(), 5000, 1);
    EXPECT_EQ(SDL_GetQueuedAudioSize(audio_->device), loud);
}

TEST_F(AudioOutTest, NothingHappensWithoutADevice) {
    const std::vector<int16_t> block = tone_block(621);
    // Frame 500 is past the 120-frame grace period, so an empty queue would count as an underrun
    // if a device were open.
    push_audio(*audio_, settings_, block.data(), 621, 500);
    clear_audio(*audio_);
    pause_audio(*audio_, true);
    EXPECT_EQ(audio_->underruns, 0);
    EXPECT_EQ(audio_->drops, 0);
}
