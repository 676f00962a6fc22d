// The wave-table engine through the chip's ports: pitch, loop and end, sample formats,
// envelope durations, total level, panning and mix levels, and memory access.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "board/ymf278b/ymf278b.h"

namespace {

struct PcmChip {
    std::vector<uint8_t> mem = std::vector<uint8_t>(0x400000, 0);
    Ymf278b chip{};

    PcmChip() {
        const Ymf278bHost host{
            this,
            [](void* c, uint32_t a) { return static_cast<PcmChip*>(c)->mem[a & 0x3FFFFF]; },
            [](void*, uint32_t, uint8_t) {},
            [](void*, int, int64_t) {},
            [](void*, uint32_t) {},
            [](void*) { return false; },
            [](void*, bool) {},
            nullptr, // samples through external_read
            0};
        ymf278b_init(chip, host);
        fm(0x105, 0x03); // OPL3 and OPL4 modes
    }
    void fm(uint16_t reg, uint8_t v) {
        ymf278b_write(chip, reg & 0x100 ? 2 : 0, static_cast<uint8_t>(reg));
        ymf278b_write(chip, 1, v);
    }
    void pcm(uint8_t reg, uint8_t v) {
        ymf278b_write(chip, 4, reg);
        ymf278b_write(chip, 5, v);
    }
    // Header of wave w: format, start, loop, last sample index, then envelope bytes.
    void header(int w, int format, uint32_t start, uint16_t loop, uint16_t last, uint8_t ar_d1r,
                uint8_t dl_d2r, uint8_t rc_rr) {
        uint8_t* h = &mem[12 * w];
        const uint16_t end = static_cast<uint16_t>(last ^ 0xFFFF);
        h[0] = static_cast<uint8_t>((format << 6) | (start >> 16));
        h[1] = static_cast<uint8_t>(start >> 8);
        h[2] = static_cast<uint8_t>(start);
        h[3] = static_cast<uint8_t>(loop >> 8);
        h[4] = static_cast<uint8_t>(loop);
        h[5] = static_cast<uint8_t>(end >> 8);
        h[6] = static_cast<uint8_t>(end);
        h[7] = 0;
        h[8] = ar_d1r;
        h[9] = dl_d2r;
        h[10] = rc_rr;
        h[11] = 0;
    }
    // Plays wave w on voice v at F-number f and octave oct, to the external output.
    void play(int v, int w, int f, int oct, uint8_t pan = 0, uint8_t tl_reg = 0x01) {
        pcm(static_cast<uint8_t>(0x50 + v), tl_reg);
        pcm(static_cast<uint8_t>(0x38 + v), static_cast<uint8_t>(((oct & 15) << 4) | (f >> 7)));
        pcm(static_cast<uint8_t>(0x20 + v), static_cast<uint8_t>(((f & 0x7F) << 1) | (w >> 8)));
        pcm(static_cast<uint8_t>(0x08 + v), static_cast<uint8_t>(w));
        pcm(static_cast<uint8_t>(0x68 + v), static_cast<uint8_t>(0x90 | pan));
    }
    std::vector<std::array<int32_t, kYmfOutputs>> run(int n) {
        std::vector<std::array<int32_t, kYmfOutputs>> out(static_cast<size_t>(n));
        ymf278b_generate(chip, reinterpret_cast<int32_t(*)[kYmfOutputs]>(out.data()), n);
        return out;
    }
};

// Source samples advanced per output sample: (1024 + F) / 1024 * 2^(octave - 1), in 1/65536.
TEST(YmfPcm, PitchFollowsFnumberAndOctave) {
    struct Row {
        int fnum, oct;
        uint32_t step;
    };
    const Row rows[] = {{0, 1, 65536}, {0, 0, 32768},      {512, 0, 49152},   {0, -1, 16384},
                        {0, -7, 256},  {0, 7, 64 * 65536}, {1023, 2, 262016}, {0, -8, 0}};
    for (const Row& r : rows) {
        PcmChip c;
        c.header(0, 0, 0x1000, 0, 0xFFFE, 0xF0, 0x00, 0xF0);
        c.play(0, 0, r.fnum, r.oct);
        c.run(16);
        const PcmVoice& v = c.chip.pcm.voice[0];
        EXPECT_EQ((uint64_t{v.pos} << 16) | v.frac, uint64_t{r.step} * 16)
            << r.fnum << " oct " << r.oct;
    }
}

// A square wave of 64 source samples played one sample per output sample repeats every 64
// output samples: 37286.9 / 64 = 582.6 Hz on this board.
TEST(YmfPcm, KnownSampleSoundsAtItsPitch) {
    PcmChip c;
    for (int i = 0; i < 64; i++)
        c.mem[0x1000 + i] = i < 32 ? 0x40 : 0xC0;
    c.header(0, 0, 0x1000, 0, 63, 0xF0, 0x00, 0xF0);
    c.play(0, 0, 0, 1);
    const auto out = c.run(6400);
    int falls = 0;
    for (size_t n = 1; n < out.size(); n++)
        falls += out[n - 1][2] > 0 && out[n][2] < 0;
    EXPECT_EQ(falls, 100);
    EXPECT_EQ(out[0][2], 0x4000 >> 2);
    EXPECT_EQ(out[32][2], -(0x4000 >> 2));
}

// Past the last sample the position continues at the loop point; the check is made once per
// step, so a step longer than the loop leaves the position beyond the end for a while.
TEST(YmfPcm, LoopAndEnd) {
    struct Row {
        int oct, samples;
        uint16_t loop, last;
        uint16_t pos_after;
    };
    const Row rows[] = {
        {1, 19, 10, 19, 19},                    // just before the end
        {1, 20, 10, 19, 10},                    // wraps to the loop point
        {1, 25, 10, 19, 15}, {1, 20, 0, 19, 0}, // loop to the start
        {3, 5, 10, 19, 10},                     // four per step: 16 -> 20 (= end) -> 10
        {3, 6, 18, 19, 20}, // 20 -> 18 (loop of 2), 22 -> 20: beyond the last sample
        {3, 7, 18, 19, 22}, // ... and creeping on by 2 per step
    };
    for (const Row& r : rows) {
        PcmChip c;
        c.header(0, 0, 0x1000, r.loop, r.last, 0xF0, 0x00, 0xF0);
        c.play(0, 0, 0, r.oct);
        c.run(r.samples);
        EXPECT_EQ(c.chip.pcm.voice[0].pos, r.pos_after) << "oct " << r.oct << " n " << r.samples;
    }
}

// The same four samples stored in each format decode to the same 16-bit values (12-bit keeps
// the top 12 bits; 8-bit the top 8).
TEST(YmfPcm, DecodesEightTwelveAndSixteenBitSamples) {
    const int16_t values[4] = {0x1230, -0x5670, 0x7FF0, -0x8000};
    PcmChip c;
    for (int i = 0; i < 4; i++) {
        const uint16_t v = static_cast<uint16_t>(values[i]);
        c.mem[0x1000 + i] = static_cast<uint8_t>(v >> 8);     // 8-bit
        c.mem[0x2000 + 2 * i] = static_cast<uint8_t>(v >> 8); // 16-bit big-endian
        c.mem[0x2000 + 2 * i + 1] = static_cast<uint8_t>(v);
    }
    // 12-bit: pairs in three bytes: top byte of the even sample, the two low nibbles (odd
    // sample's in the high nibble), top byte of the odd sample.
    for (int i = 0; i < 4; i += 2) {
        const uint16_t e = static_cast<uint16_t>(values[i]),
                       o = static_cast<uint16_t>(values[i + 1]);
        c.mem[0x3000 + 3 * (i / 2)] = static_cast<uint8_t>(e >> 8);
        c.mem[0x3000 + 3 * (i / 2) + 1] =
            static_cast<uint8_t>(((o >> 4) & 0xF0) | ((e >> 4) & 0x0F));
        c.mem[0x3000 + 3 * (i / 2) + 2] = static_cast<uint8_t>(o >> 8);
    }
    c.header(0, 0, 0x1000, 0, 3, 0xF0, 0x00, 0xF0);
    c.header(1, 2, 0x2000, 0, 3, 0xF0, 0x00, 0xF0);
    c.header(2, 1, 0x3000, 0, 3, 0xF0, 0x00, 0xF0);
    c.play(0, 0, 0, 1, 7); // 8-bit on the right only
    c.play(1, 1, 0, 1, 9); // 16-bit on the left only
    const auto out = c.run(4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(out[i][3], static_cast<int16_t>(values[i] & 0xFF00) >> 2) << i;
        EXPECT_EQ(out[i][2], values[i] >> 2) << i;
    }
    PcmChip d;
    d.mem = c.mem;
    d.play(0, 2, 0, 1);
    const auto out12 = d.run(4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(out12[i][2], values[i] >> 2) << i;
}

// Samples until a voice falls silent, from full level.
int samples_to_off(PcmChip& c, int limit) {
    for (int n = 0; n < limit; n++) {
        if (c.chip.pcm.voice[0].eg_state == kPcmOff)
            return n;
        c.run(1);
    }
    return -1;
}

// Decay durations in output samples. A rate R below 48 updates every 2^(12 - R/4) samples
// with increments averaging (4 + R mod 4) / 8, from 0 to the -60 dB cut (640 units). Damp
// falls at rate 48 to -12 dB, then at 63 (4 units per sample); release 15 is 4 per sample.
TEST(YmfPcm, EnvelopeDurations) {
    struct Row {
        const char* name;
        uint8_t ar_d1r, dl_d2r, rc_rr;
        bool damp, key_off;
        int expect, tolerance;
        bool reverb = false;
        int oct = 0;
    };
    const Row rows[] = {
        {"decay rate 32", 0xF8, 0xF0, 0xF0, false, false, 1280 * 16, 16},
        {"decay rate 44", 0xFB, 0xF0, 0xF0, false, false, 1280 * 2, 2},
        {"decay rate 34 by rate correction 1", 0xF8, 0xF0, 0x1F, false, false, 13653, 16},
        {"damp", 0xF0, 0x00, 0xF0, true, false, 256 + 128, 2},
        {"release 15", 0xF0, 0x00, 0xFF, false, true, 160, 1},
        // Pseudo-reverb: release 15 to -18 dB (192 units), then rate 20 (one unit per 256).
        {"release 15 with pseudo-reverb", 0xF0, 0x00, 0xFF, false, true, 48 + 448 * 256, 256, true},
        // Rate correction adds 2 x (octave + RC) kept within 0-15: octave -7 with RC 1 adds
        // nothing (rate 32); octave 7 with RC 14 adds 30 (D1R 4: rate 46, 3/4 unit per two
        // samples).
        {"octave -7, rate correction 1", 0xF8, 0xF0, 0x1F, false, false, 1280 * 16, 16, false, -7},
        {"octave 7, rate correction 14", 0xF4, 0xF0, 0xEF, false, false, 1707, 8, false, 7},
    };
    for (const Row& r : rows) {
        PcmChip c;
        c.header(0, 0, 0x1000, 0, 0xFF, r.ar_d1r, r.dl_d2r, r.rc_rr);
        c.play(0, 0, 0, r.oct);
        if (r.reverb)
            c.pcm(0x38, static_cast<uint8_t>(((r.oct & 15) << 4) | 0x08));
        if (r.damp)
            c.pcm(0x68, 0xD0);
        if (r.key_off)
            c.pcm(0x68, 0x10);
        EXPECT_NEAR(samples_to_off(c, 200000), r.expect, r.tolerance) << r.name;
    }
}

// An attack from silence reaches full level and, with a sustain level of 0, holds there.
TEST(YmfPcm, AttackReachesFullLevel) {
    PcmChip c;
    c.header(0, 0, 0x1000, 0, 0xFF, 0xC0, 0x00, 0xF0);
    c.play(0, 0, 0, 0);
    EXPECT_EQ(c.chip.pcm.voice[0].eg_state, kPcmAttack);
    int n = 0;
    while (c.chip.pcm.voice[0].eg_state == kPcmAttack && n < 100000) {
        c.run(1);
        n++;
    }
    EXPECT_EQ(c.chip.pcm.voice[0].env, 0);
    EXPECT_EQ(c.chip.pcm.voice[0].eg_state, kPcmSustain);
    EXPECT_GT(n, 100);
    EXPECT_LT(n, 2000);
}

// Key on, wave changes and the envelope's phases: a wave written while keyed on retriggers
// (position 0, attack from silence); while keyed off it only restarts the position; an attack
// raised to rate 15 midway holds its level; decay stops at the decay level when D2R is 0.
TEST(YmfPcm, KeyOnWaveChangeAndEnvelopePhases) {
    PcmChip c;
    c.header(0, 0, 0x1000, 0, 0xFFFE, 0x80, 0x00, 0xF0); // slow attack
    c.header(1, 0, 0x1000, 0, 0xFFFE, 0xF8, 0x30, 0xF8); // instant attack, DL 3, D2R 0
    const PcmVoice& v = c.chip.pcm.voice[0];
    c.play(0, 0, 0, 1);
    c.run(300);
    EXPECT_EQ(v.eg_state, kPcmAttack);
    const int mid = v.env;
    EXPECT_LT(mid, 0x280);
    c.pcm(0x98, 0xF0); // attack rate 15 mid-attack: the level holds
    c.run(100);
    EXPECT_EQ(v.env, mid);
    EXPECT_EQ(v.eg_state, kPcmAttack);
    c.pcm(0x08, 0); // same wave again while keyed on: a retrigger
    EXPECT_EQ(v.pos, 0);
    EXPECT_EQ(v.eg_state, kPcmAttack);
    EXPECT_EQ(v.env, 0x3FF);
    c.pcm(0x08, 1); // wave 1 while keyed on: rate 15 attack starts at full level, then decay
    EXPECT_EQ(v.env, 0);
    EXPECT_EQ(v.eg_state, kPcmDecay);
    c.run(4000);
    EXPECT_EQ(v.eg_state, kPcmSustain);
    EXPECT_EQ(v.env, 96); // DL 3: 9 dB, held by D2R 0
    c.pcm(0x68, 0x10);    // key off: release at rate 8 x 4
    c.run(500);
    EXPECT_EQ(v.eg_state, kPcmRelease);
    const int released = v.env;
    EXPECT_GT(released, 96);
    c.pcm(0x08, 1); // wave written while keyed off: position only
    EXPECT_EQ(v.pos, 0);
    EXPECT_EQ(v.eg_state, kPcmRelease);
    EXPECT_EQ(v.env, released);
}

// Levels: every 16 TL steps (6 dB) halve the output; TL 127 is silent. Pan attenuates one
// side in 3 dB steps (as 0.75 and 0.5 of the 6 dB steps). Mix levels scale the mixed output.
TEST(YmfPcm, LevelsPanningAndMix) {
    struct Row {
        uint8_t tl_reg, pan;
        int left, right; // output of a sample of 0x4000
    };
    const Row rows[] = {
        {0x01, 0, 4096, 4096},  {0x21, 0, 2048, 2048}, {0x41, 0, 1024, 1024},
        {0xFF, 0, 0, 0},        {0x01, 1, 3072, 4096}, {0x01, 2, 2048, 4096},
        {0x01, 7, 0, 4096},     {0x01, 8, 0, 0},       {0x01, 12, 4096, 1024},
        {0x01, 15, 4096, 3072}, {0x11, 0, 3072, 3072}, {0x01, 3, 1536, 4096},
        {0x01, 6, 512, 4096},   {0x01, 9, 4096, 0},    {0x01, 10, 4096, 512},
        {0x01, 13, 4096, 1536},
    };
    for (const Row& r : rows) {
        PcmChip c;
        c.mem[0x1000] = 0x40;
        c.header(0, 0, 0x1000, 0, 0, 0xF0, 0x00, 0xF0);
        c.play(0, 0, 0, 1, r.pan, r.tl_reg);
        const auto out = c.run(2);
        EXPECT_EQ(out[1][2], r.left) << int(r.tl_reg) << " pan " << int(r.pan);
        EXPECT_EQ(out[1][3], r.right) << int(r.tl_reg) << " pan " << int(r.pan);
    }
    // The same voice to the mix at PCM levels -6 dB left, off right.
    PcmChip c;
    c.mem[0x1000] = 0x40;
    c.header(0, 0, 0x1000, 0, 0, 0xF0, 0x00, 0xF0);
    c.pcm(0xF9, 0x3A);
    c.play(0, 0, 0, 1);
    c.pcm(0x68, 0x80);
    const auto out = c.run(2);
    EXPECT_EQ(out[1][4], (4096 * 1021) >> 11);
    EXPECT_EQ(out[1][5], 0);
    EXPECT_EQ(out[1][2], 0);
}

// The LFO at speed 7 (42 counts per sample, a period of 2^18 / 42 = 6241.5 samples): vibrato 7
// moves the F-number by up to 15 x 48 / 12 = 60, tremolo 7 adds up to 127 units (about 12 dB);
// with the LFO reset bit set neither applies.
TEST(YmfPcm, LfoVibratoAndTremolo) {
    struct Row {
        uint8_t lfo_vib, am, key_bits;
        uint32_t min_step, max_step;
        int min_level, max_level;
    };
    const uint32_t base = 65536;
    const Row rows[] = {
        {0x3F, 0, 0x90, base * 964 / 1024, base * 1084 / 1024, 4096, 4096},
        {0x38, 7, 0x90, base, base, 1040, 4096},
        {0x3F, 7, 0xB0, base, base, 4096, 4096}, // LFO reset
    };
    for (const Row& r : rows) {
        PcmChip c;
        for (int i = 0; i < 256; i++)
            c.mem[0x1000 + i] = 0x40;
        c.header(0, 0, 0x1000, 0, 255, 0xF0, 0x00, 0xF0);
        c.mem[7] = r.lfo_vib;
        c.mem[11] = r.am;
        c.play(0, 0, 0, 1);
        c.pcm(0x68, r.key_bits);
        uint32_t lo = UINT32_MAX, hi = 0;
        int lo_level = 1 << 30, hi_level = 0;
        const PcmVoice& v = c.chip.pcm.voice[0];
        for (int n = 0; n < 6400; n++) {
            const uint32_t before = (uint32_t{v.pos} << 16) | v.frac;
            const auto out = c.run(1);
            const uint32_t after = (uint32_t{v.pos} << 16) | v.frac;
            const uint32_t step = (after - before) & 0xFFFFFF; // 256 samples loop: small wraps
            if (after >= before) {
                lo = std::min(lo, step);
                hi = std::max(hi, step);
            }
            lo_level = std::min(lo_level, out[0][2]);
            hi_level = std::max(hi_level, out[0][2]);
        }
        EXPECT_NEAR(lo, r.min_step, 64) << int(r.lfo_vib);
        EXPECT_NEAR(hi, r.max_step, 64) << int(r.lfo_vib);
        EXPECT_NEAR(lo_level, r.min_level, 8) << int(r.am);
        EXPECT_EQ(hi_level, r.max_level) << int(r.am);
    }
}

// Without level direct the level glides: one step quieter every 27 samples.
TEST(YmfPcm, TotalLevelGlides) {
    PcmChip c;
    c.header(0, 0, 0x1000, 0, 0, 0xF0, 0x00, 0xF0);
    c.play(0, 0, 0, 1);
    c.pcm(0x50, 0x40); // TL 32, gliding
    c.run(27 * 10);
    EXPECT_EQ(c.chip.pcm.voice[0].tl, 10);
    c.run(27 * 30);
    EXPECT_EQ(c.chip.pcm.voice[0].tl, 32);
    c.pcm(0x50, 0x00); // louder twice as fast
    c.run(27 * 8);
    EXPECT_EQ(c.chip.pcm.voice[0].tl, 16);
}

// Header of wave w at 12 w, or for waves 384-511 with a header bank h set in 0x02 bits 4-2 at
// h x 0x80000 + 12 (w - 384); wave bit 8 comes from 0x20. The header gives format, start, loop
// and end.
TEST(YmfPcm, HeaderLocations) {
    struct Row {
        int wave;
        uint8_t reg2;
        uint32_t at;
    };
    const Row rows[] = {{5, 0x00, 60},
                        {300, 0x1C, 3600},
                        {384, 0x00, 4608},
                        {384, 0x04, 0x80000},
                        {511, 0x1C, 0x380000 + 12 * 127}};
    for (const Row& r : rows) {
        PcmChip c;
        const uint8_t h[12] = {0x92, 0x34, 0x56, 0x01, 0x02, 0xFE, 0xDC, 0, 0xA7, 0, 0, 0};
        std::copy(h, h + 12, c.mem.begin() + r.at);
        c.pcm(0x02, r.reg2);
        c.pcm(0x20 + 4, static_cast<uint8_t>(r.wave >> 8));
        c.pcm(0x08 + 4, static_cast<uint8_t>(r.wave));
        const PcmVoice& v = c.chip.pcm.voice[4];
        EXPECT_EQ(v.wave, r.wave);
        EXPECT_EQ(v.format, 2) << r.wave;
        EXPECT_EQ(v.start, 0x123456u) << r.wave;
        EXPECT_EQ(v.loop, 0x0102) << r.wave;
        EXPECT_EQ(v.end, 0xFEDC) << r.wave;
        ymf278b_write(c.chip, 4, 0x98 + 4);
        EXPECT_EQ(ymf278b_read(c.chip, 5), 0xA7) << r.wave;
    }
}

// Memory access registers: the address takes effect on the low byte, reads advance it, the
// 22-bit address wraps, and nothing is read while the chip is in sound generation mode.
TEST(YmfPcm, MemoryAccessRegisters) {
    PcmChip c;
    c.mem[0x3FFFFF] = 0xAB;
    c.mem[0] = 0xCD;
    auto read6 = [&] {
        ymf278b_write(c.chip, 4, 0x06);
        return ymf278b_read(c.chip, 5);
    };
    EXPECT_EQ(read6(), 0xFF);
    c.pcm(0x02, 0x01);
    c.pcm(0x03, 0x3F);
    c.pcm(0x04, 0xFF);
    c.pcm(0x05, 0xFF);
    EXPECT_EQ(read6(), 0xAB);
    EXPECT_EQ(read6(), 0xCD);
    ymf278b_write(c.chip, 4, 0x02);
    EXPECT_EQ(ymf278b_read(c.chip, 5), 0x21); // device ID in bits 7-5
}

// Header bytes 7-11 land in the voice's registers; writes are dropped while NEW2 is clear.
TEST(YmfPcm, HeaderLoadAndOpl4Mode) {
    PcmChip c;
    c.header(5, 0, 0x1000, 0, 0, 0x9A, 0xBC, 0xDE);
    c.mem[12 * 5 + 7] = 0x2B;
    c.mem[12 * 5 + 11] = 0x05;
    c.pcm(0x08 + 3, 5);
    const uint8_t expect[5][2] = {
        {0x80, 0x2B}, {0x98, 0x9A}, {0xB0, 0xBC}, {0xC8, 0xDE}, {0xE0, 0x05}};
    for (const auto& e : expect) {
        ymf278b_write(c.chip, 4, static_cast<uint8_t>(e[0] + 3));
        EXPECT_EQ(ymf278b_read(c.chip, 5), e[1]);
    }
    EXPECT_EQ(ymf278b_read(c.chip, 0) & 0x02, 0x02); // header loading
    c.run(13);
    EXPECT_EQ(ymf278b_read(c.chip, 0) & 0x02, 0);
    c.fm(0x105, 0x01);
    c.pcm(0xF9, 0x12); // dropped
    c.fm(0x105, 0x03);
    ymf278b_write(c.chip, 4, 0xF9);
    EXPECT_EQ(ymf278b_read(c.chip, 5), 0x00);
}

} // namespace
