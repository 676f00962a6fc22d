// The sound test cartridge on the SH-2 core, the bus and the sound chip: its FM notes, its
// looping sample and its timer interrupt on line 12, run the way the frame driver serves the
// chip's timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "board/ymf_glue.h"
#include "sh2_harness.h"

namespace {

std::vector<uint8_t> read_bytes(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

SoundBoardHooks board_hooks(Board* board) {
    return SoundBoardHooks{board,
                           [](void* p) {
                               const Board* b = static_cast<Board*>(p);
                               return b->event_time >= 0 ? static_cast<uint64_t>(b->event_time)
                                                         : b->cpu.cycles;
                           },
                           [](void* p, int timer, int64_t deadline) {
                               static_cast<Board*>(p)->sound_deadline[timer & 1] = deadline;
                           },
                           [](void* p, bool asserted) {
                               sh2_set_irq_line(static_cast<Board*>(p)->cpu, 12, asserted);
                           }};
}

TEST(YmfCart, SoundTestCartridge) {
    const std::vector<uint8_t> program = read_bytes(AW_CARTS_DIR "/sound_test.dir/sound_test.bin");
    if (program.empty())
        GTEST_SKIP() << "sound_test cartridge not built (no SH toolchain)";
    const std::vector<uint8_t> rom = read_bytes(AW_SOURCE_DIR "/carts/sound_test/sound.bin");
    ASSERT_FALSE(rom.empty());

    Sh2Harness h;
    Board& b = *h.board;
    for (size_t i = 0; i + 3 < program.size() && i < kProgramBufferBytes; i += 4)
        h.put32(static_cast<uint32_t>(i), (uint32_t{program[i]} << 24) | (program[i + 1] << 16) |
                                              (program[i + 2] << 8) | program[i + 3]);
    std::vector<uint8_t> sound_mem(kSoundRomBytes, 0);
    std::copy(rom.begin(), rom.end(), sound_mem.begin());
    b.event_time = -1;
    b.sound_deadline[0] = b.sound_deadline[1] = -1;
    b.cpu.held_lines = 0x1010;
    b.sound = sound_create(sound_mem.data(), kSoundRomBytes, board_hooks(&b));
    ASSERT_NE(b.sound, nullptr);
    sh2_reset(b.cpu);

    // Run to the stop, serving each timer at its deadline. Slices are kept short so that a
    // timer the program arms is seen soon after.
    const uint64_t limit = 30 * 477272;
    bool stopped = false;
    while (!stopped && b.cpu.cycles < limit) {
        uint64_t target = std::min(limit, b.cpu.cycles + 4096);
        for (int64_t d : b.sound_deadline)
            if (d >= 0 && static_cast<uint64_t>(d) < target)
                target = static_cast<uint64_t>(d);
        if (b.cpu.cycles < target && sh2_run(b.cpu, target) < 0)
            stopped = true;
        for (int t = 0; t < 2; t++) {
            if (b.sound_deadline[t] >= 0 &&
                b.cpu.cycles >= static_cast<uint64_t>(b.sound_deadline[t])) {
                b.event_time = b.sound_deadline[t];
                b.sound_deadline[t] = -1;
                sound_timer_expired(b.sound, t);
                b.event_time = -1;
            }
        }
    }
    const uint32_t* results = &b.work_ram[0x4000];
    ASSERT_TRUE(stopped) << "pc " << std::hex << b.cpu.pc;
    EXPECT_EQ(results[4], 0x600Du);
    EXPECT_EQ(results[0], 1u);           // device ID
    EXPECT_EQ(results[1], 20u);          // timer interrupts
    EXPECT_EQ(results[2], 0x80u);        // voice 0 keyed on
    EXPECT_EQ(results[3] & 0x02, 0x02u); // header loading
    // Twenty periods of timer A at preset 0x80: 128 counts of 2736 cycles each.
    const uint64_t period = 128 * 2736;
    EXPECT_GE(b.cpu.cycles, 20 * period);
    EXPECT_LT(b.cpu.cycles, 20 * period + period / 2);
    EXPECT_EQ(b.sound_deadline[0], -1); // stopped by the cartridge

    // The notes still sound: FM channel 0 keyed, and the sample playing. The same stretch of
    // output with the PCM mix level off tells the two apart: the difference is the sample,
    // which repeats every 64 output samples.
    sound_write(b.sound, 0, 0xB0);
    EXPECT_EQ(sound_read(b.sound, 1), 0x32);
    std::vector<uint8_t> state(sound_save(b.sound, nullptr, 0));
    sound_save(b.sound, state.data(), state.size());
    std::vector<int32_t> both(64 * 64), fm_only(64 * 64);
    sound_generate(b.sound, both.data(), static_cast<int>(both.size()));
    ASSERT_TRUE(sound_restore(b.sound, state.data(), state.size()));
    sound_write(b.sound, 4, 0xF9);
    sound_write(b.sound, 5, 0x3F);
    sound_generate(b.sound, fm_only.data(), static_cast<int>(fm_only.size()));
    double fm_power = 0, pcm_power = 0, pcm_aperiodic = 0;
    for (size_t n = 64; n < both.size(); n++) {
        const double pcm = double(both[n]) - fm_only[n];
        const double pcm_before = double(both[n - 64]) - fm_only[n - 64];
        fm_power += double(fm_only[n]) * fm_only[n];
        pcm_power += pcm * pcm;
        pcm_aperiodic += (pcm - pcm_before) * (pcm - pcm_before);
    }
    const double count = double(both.size() - 64);
    EXPECT_GT(std::sqrt(fm_power / count), 500.0);
    EXPECT_GT(std::sqrt(pcm_power / count), 500.0);
    EXPECT_LT(pcm_aperiodic, 0.001 * pcm_power);
    sound_destroy(b.sound);
    b.sound = nullptr;
}

} // namespace
