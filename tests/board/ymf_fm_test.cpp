// The FM engine against the OPL3 model of libadplug (a die-derived YMF262 model): the same
// register writes on both, compared sample by sample on buses A and B.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/ymf278b/ymf_fm.h"

extern "C" {
#include <adplug/nukedopl.h>
}

namespace {

struct RegWrite {
    int sample; // written before this sample is computed
    uint16_t reg;
    uint8_t value;
};

struct FmRun {
    std::vector<int16_t> ours_a, ours_b, ref_a, ref_b;
    std::vector<int16_t> ours_op[kFmSlots], ref_op[kFmSlots]; // operator outputs per sample
};

FmRun run_both(const std::vector<RegWrite>& writes, int samples) {
    auto ref = std::make_unique<opl3_chip>();
    OPL3_Reset(ref.get(), 49716);
    auto ours = std::make_unique<FmEngine>();
    fm_reset(*ours);
    FmRun r;
    size_t w = 0;
    for (int n = 0; n < samples; n++) {
        for (; w < writes.size() && writes[w].sample <= n; w++) {
            OPL3_WriteReg(ref.get(), writes[w].reg, writes[w].value);
            fm_write(*ours, writes[w].reg, writes[w].value);
        }
        Bit16s buf[2];
        OPL3_Generate(ref.get(), buf);
        const FmOutput o = fm_clock(*ours);
        r.ours_a.push_back(static_cast<int16_t>(o.a));
        r.ours_b.push_back(static_cast<int16_t>(o.b));
        r.ref_a.push_back(buf[0]);
        r.ref_b.push_back(buf[1]);
        for (int i = 0; i < kFmSlots; i++) {
            r.ours_op[i].push_back(ours->op[i].out);
            r.ref_op[i].push_back(ref->slot[i].out);
        }
    }
    return r;
}

struct Agreement {
    int lag;        // ours[n + lag] is compared with ref[n]
    double exact;   // share of samples that agree exactly
    double rel_rms; // RMS of the difference over the RMS of the reference
    int max_diff;
};

Agreement compare(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref) {
    Agreement best{0, -1, 0, 0};
    for (int lag = -2; lag <= 2; lag++) {
        int same = 0, count = 0, max_diff = 0;
        double err = 0, pow = 0;
        for (size_t n = 2; n + 2 < ref.size(); n++) {
            const int o = ours[n + lag];
            const int d = std::abs(o - ref[n]);
            same += d == 0;
            max_diff = std::max(max_diff, d);
            err += double(d) * d;
            pow += double(ref[n]) * ref[n];
            count++;
        }
        const double exact = double(same) / count;
        if (exact > best.exact)
            best = Agreement{lag, exact, pow > 0 ? std::sqrt(err / pow) : 0, max_diff};
    }
    return best;
}

// Operator registers of slot offset off in the given bank.
void op_regs(std::vector<RegWrite>& w, int bank, int off, uint8_t r20, uint8_t r40, uint8_t r60,
             uint8_t r80, uint8_t re0) {
    const uint16_t b = static_cast<uint16_t>(bank << 8);
    w.push_back({0, static_cast<uint16_t>(b | (0x20 + off)), r20});
    w.push_back({0, static_cast<uint16_t>(b | (0x40 + off)), r40});
    w.push_back({0, static_cast<uint16_t>(b | (0x60 + off)), r60});
    w.push_back({0, static_cast<uint16_t>(b | (0x80 + off)), r80});
    w.push_back({0, static_cast<uint16_t>(b | (0xE0 + off)), re0});
}

constexpr int kOp1[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

void note(std::vector<RegWrite>& w, int sample, int ch, uint16_t fnum, int block, bool key) {
    const uint16_t b = static_cast<uint16_t>((ch / 9) << 8);
    const int c = ch % 9;
    w.push_back({sample, static_cast<uint16_t>(b | (0xA0 + c)), static_cast<uint8_t>(fnum)});
    w.push_back({sample, static_cast<uint16_t>(b | (0xB0 + c)),
                 static_cast<uint8_t>((key ? 0x20 : 0) | (block << 2) | (fnum >> 8))});
}

struct Scenario {
    const char* name;
    std::vector<RegWrite> writes;
    double bus_exact; // share of exact bus B samples required (0: buses not compared)
};

std::vector<Scenario> scenarios() {
    std::vector<Scenario> list;
    {
        // One sustained sine carrier with a modulator, OPL2-style.
        Scenario s{"two-operator tone", {}, 1.0};
        op_regs(s.writes, 0, 0x00, 0x21, 0x10, 0xF0, 0x04, 0);
        op_regs(s.writes, 0, 0x03, 0x21, 0x00, 0xF0, 0x04, 0);
        s.writes.push_back({0, 0xC0, 0x00});
        note(s.writes, 0, 0, 0x244, 4, true);
        list.push_back(s);
    }
    {
        // Operator and frequency registers rewritten while the notes sound: level, multiple,
        // key scaling, rates and the F-number's low byte alone take effect at once.
        Scenario s{"registers changed mid-note", {}, 0.97};
        for (int c = 0; c < 2; c++) {
            op_regs(s.writes, 0, kOp1[c], 0x21, 0x10, 0xF4, 0x24, 0);
            op_regs(s.writes, 0, kOp1[c] + 3, 0x21, 0x00, 0xF4, 0x24, 0);
            s.writes.push_back({0, static_cast<uint16_t>(0xC0 + c), 0x02});
            note(s.writes, 0, c, static_cast<uint16_t>(0x244 + 0x60 * c), 4, true);
        }
        s.writes.push_back({5000, 0x43, 0x18});  // carrier level
        s.writes.push_back({9000, 0x20, 0x23});  // modulator multiple
        s.writes.push_back({13000, 0xA0, 0x80}); // F-number low byte only
        s.writes.push_back({17000, 0x44, 0xC8}); // key-scale level and level
        s.writes.push_back({21000, 0x24, 0x31}); // sustained tone, key-scale rate
        s.writes.push_back({21000, 0x64, 0xF8}); // decay rate
        s.writes.push_back({21000, 0x84, 0x52}); // sustain level and release
        s.writes.push_back({26000, 0xB1, 0x11}); // key off
        s.writes.push_back({26000, 0x83, 0x07});
        list.push_back(s);
    }
    {
        // Every waveform, feedback 0-7, in OPL3 mode on both banks.
        Scenario s{"waveforms and feedback", {{0, 0x105, 0x01}}, 0};
        for (int ch = 0; ch < 16; ch++) {
            const int bank = ch / 9, c = ch % 9;
            op_regs(s.writes, bank, kOp1[c], 0x20 | (ch % 4 + 1), 0x18 + ch, 0xF0, 0x00, ch % 8);
            op_regs(s.writes, bank, kOp1[c] + 3, 0x21, 0x08, 0xF0, 0x00, (ch + 3) % 8);
            s.writes.push_back({0, static_cast<uint16_t>((bank << 8) | (0xC0 + c)),
                                static_cast<uint8_t>(0x30 | ((ch % 8) << 1) | (ch >> 3))});
            note(s.writes, 0, ch, static_cast<uint16_t>(0x150 + 37 * ch), 2 + ch % 5, true);
        }
        list.push_back(s);
    }
    {
        // Waveforms 4-7 written outside OPL3 mode keep only their low two bits, also after the
        // mode is switched on, until they are written again.
        Scenario s{"waveforms outside OPL3 mode", {}, 0.99};
        for (int c = 0; c < 4; c++) {
            op_regs(s.writes, 0, kOp1[c], 0x21, 0x3F, 0xF0, 0x00, 0);
            op_regs(s.writes, 0, kOp1[c] + 3, 0x21, 0x04, 0xF0, 0x00, static_cast<uint8_t>(4 + c));
            s.writes.push_back({0, static_cast<uint16_t>(0xC0 + c), 0x01});
            note(s.writes, 0, c, static_cast<uint16_t>(0x1C0 + 0x50 * c), 4, true);
        }
        s.writes.push_back({8000, 0x105, 0x01});
        s.writes.push_back({12000, 0xE3, 0x06});
        list.push_back(s);
    }
    {
        // Key scaling of level and rate, tremolo and vibrato at both depths.
        Scenario s{"ksl ksr tremolo vibrato", {{0, 0xBD, 0xC0}}, 0.97};
        for (int c = 0; c < 6; c++) {
            op_regs(s.writes, 0, kOp1[c], static_cast<uint8_t>(0xC0 | (c & 1) << 4 | 1),
                    static_cast<uint8_t>((c % 4) << 6 | 0x20), 0x86, 0x23, 0);
            op_regs(s.writes, 0, kOp1[c] + 3, static_cast<uint8_t>(0xE0 | (c & 1) << 4 | 2),
                    static_cast<uint8_t>((3 - c % 4) << 6 | 0x04), 0x75, 0x35, 0);
            s.writes.push_back({0, static_cast<uint16_t>(0xC0 + c), 0x02});
            note(s.writes, 0, c, static_cast<uint16_t>(0x3FF - 90 * c), 7 - c, true);
        }
        s.writes.push_back({30000, 0xBD, 0x00});
        list.push_back(s);
    }
    {
        // Percussive decay, sustain levels and release after key off.
        Scenario s{"decay and release", {}, 0.9};
        for (int c = 0; c < 9; c++) {
            op_regs(s.writes, 0, kOp1[c], 0x01, 0x3F, 0xFF, 0x0F, 0);
            op_regs(s.writes, 0, kOp1[c] + 3, static_cast<uint8_t>((c & 1) ? 0x21 : 0x01), 0x00,
                    static_cast<uint8_t>(0xF0 | (c + 2)), static_cast<uint8_t>((c << 4) | (c + 3)),
                    0);
            s.writes.push_back({0, static_cast<uint16_t>(0xC0 + c), 0x00});
            note(s.writes, 0, c, static_cast<uint16_t>(0x200 + 20 * c), 3, true);
            note(s.writes, 20000 + 1000 * c, c, static_cast<uint16_t>(0x200 + 20 * c), 3, false);
        }
        list.push_back(s);
    }
    {
        // The four 4-operator connections, each routed by the pair's second channel.
        Scenario s{"four-operator connections", {{0, 0x105, 0x01}, {0, 0x104, 0x0F}}, 0.99};
        const int firsts[4] = {0, 1, 2, 9};
        for (int i = 0; i < 4; i++) {
            const int n = firsts[i], m = n + 3;
            for (int ch : {n, m}) {
                const int bank = ch / 9, c = ch % 9;
                op_regs(s.writes, bank, kOp1[c], 0x21, 0x14, 0xF2, 0x13, 0);
                op_regs(s.writes, bank, kOp1[c] + 3, 0x22, 0x0C, 0xF2, 0x13, 0);
            }
            s.writes.push_back({0, static_cast<uint16_t>(((n / 9) << 8) | (0xC0 + n % 9)),
                                static_cast<uint8_t>(0x06 | (i >> 1))});
            s.writes.push_back({0, static_cast<uint16_t>(((m / 9) << 8) | (0xC0 + m % 9)),
                                static_cast<uint8_t>((i & 1) ? 0x10 : 0x20 | (i & 1))});
            if (i & 1)
                s.writes.back().value = 0x11;
            note(s.writes, 0, n, static_cast<uint16_t>(0x180 + 64 * i), 4, true);
        }
        list.push_back(s);
    }
    {
        // Rhythm mode: bass drum, snare, tom, cymbal and hi-hat, with the noise generator.
        Scenario s{"rhythm", {}, 0};
        for (int c = 6; c < 9; c++) {
            op_regs(s.writes, 0, kOp1[c], 0x01, 0x00, 0xF6, 0x46, 0);
            op_regs(s.writes, 0, kOp1[c] + 3, 0x01, 0x00, 0xF6, 0x46, 0);
            s.writes.push_back({0, static_cast<uint16_t>(0xC0 + c), 0x04});
            note(s.writes, 0, c, static_cast<uint16_t>(0x120 + 0x40 * c), 2 + c % 3, false);
        }
        s.writes.push_back({0, 0xBD, 0x3F});
        s.writes.push_back({15000, 0xBD, 0x20});
        s.writes.push_back({16000, 0xBD, 0x35});
        list.push_back(s);
    }
    {
        // The bass drum alone, doubled on both buses.
        Scenario s{"bass drum", {}, 0.98};
        op_regs(s.writes, 0, 0x10, 0x01, 0x08, 0xF4, 0x44, 0);
        op_regs(s.writes, 0, 0x13, 0x01, 0x00, 0xF4, 0x44, 0);
        s.writes.push_back({0, 0xC6, 0x0A});
        note(s.writes, 0, 6, 0x160, 3, false);
        s.writes.push_back({0, 0xBD, 0x30});
        s.writes.push_back({12000, 0xBD, 0x20});
        s.writes.push_back({13000, 0xBD, 0x30});
        list.push_back(s);
    }
    return list;
}

// Mean of the per-block RMS ratios (ours / reference) over blocks where the reference sounds.
double block_level_ratio(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref) {
    double sum = 0;
    int blocks = 0;
    for (size_t b = 0; b + 1024 <= ref.size(); b += 1024) {
        double po = 0, pr = 0;
        for (size_t n = b; n < b + 1024; n++) {
            po += double(ours[n]) * ours[n];
            pr += double(ref[n]) * ref[n];
        }
        if (pr < 1024.0 * 100 * 100)
            continue;
        sum += std::sqrt(po / pr);
        blocks++;
    }
    return blocks ? sum / blocks : 1.0;
}

// Operator outputs are compared one sample apart: the reference applies a key on at the
// register write, this engine at the next envelope step. Envelope steps fall on different
// samples in the reference's older envelope clock (same average rates), which is the remaining
// difference. Hi-hat, snare and cymbal take their phases from a different formula in the
// reference; for them only the level is compared. The cymbal's fixed phase is 0x80 here (a
// sine at 45 degrees, -3 dB) and 0x100 in the reference, hence its level ratio of 0.707.
TEST(YmfFm, AgreesWithTheReferenceModel) {
    for (const Scenario& sc : scenarios()) {
        SCOPED_TRACE(sc.name);
        const FmRun r = run_both(sc.writes, 40000);
        const bool rhythm = std::string(sc.name) == "rhythm";
        double worst = 1.0;
        for (int i = 0; i < kFmSlots; i++) {
            if (rhythm && (i == 13 || i == 16 || i == 17)) {
                const double ratio = block_level_ratio(r.ours_op[i], r.ref_op[i]);
                std::printf("%-26s slot %d level ratio %.3f\n", sc.name, i, ratio);
                EXPECT_NEAR(ratio, i == 17 ? 0.707 : 1.0, 0.1) << "slot " << i;
                continue;
            }
            const bool sounds = std::any_of(r.ref_op[i].begin(), r.ref_op[i].end(),
                                            [](int16_t v) { return v != 0 && v != -1; });
            if (!sounds) {
                EXPECT_TRUE(std::all_of(r.ours_op[i].begin(), r.ours_op[i].end(),
                                        [](int16_t v) { return v == 0 || v == -1; }));
                continue;
            }
            const Agreement o = compare(r.ours_op[i], r.ref_op[i]);
            worst = std::min(worst, o.exact);
            EXPECT_EQ(o.lag, 1) << "slot " << i;
            EXPECT_GE(o.exact, 0.975) << "slot " << i;
            EXPECT_LT(o.rel_rms, 0.05) << "slot " << i;
        }
        const Agreement b = compare(r.ours_b, r.ref_b);
        std::printf("%-26s operators: worst exact share %.4f; bus B: lag %+d exact %.4f rms "
                    "%.5f max %d\n",
                    sc.name, worst, b.lag, b.exact, b.rel_rms, b.max_diff);
        if (sc.bus_exact > 0) {
            EXPECT_GE(b.exact, sc.bus_exact);
            EXPECT_LT(b.rel_rms, 0.02);
        }
    }
}

// Rhythm mode replaces the phases of hi-hat, snare and cymbal by fixed points of the sine: the
// hi-hat 0xD0 or 0x34 (by the phase bits and the noise), the snare 0 or 0x100, the cymbal 0x80,
// each in either half. At full level (log values 16, 425; 2137, 0; 127) the outputs are:
TEST(YmfFm, RhythmPhasesGiveTheirFixedLevels) {
    struct Row {
        int slot;
        std::vector<int> values; // sorted
    };
    const Row rows[] = {
        {13, {-3913, -1293, 1292, 3912}}, {16, {-4085, -13, 12, 4084}}, {17, {-2897, 2896}}};
    std::vector<RegWrite> w;
    for (int c = 6; c < 9; c++) {
        op_regs(w, 0, kOp1[c], 0x21, 0x00, 0xF0, 0x00, 0);
        op_regs(w, 0, kOp1[c] + 3, 0x21, 0x00, 0xF0, 0x00, 0);
        note(w, 0, c, static_cast<uint16_t>(0x155 + 0x63 * c), 3 + c % 3, false);
    }
    w.push_back({0, 0xBD, 0x2F});
    const FmRun r = run_both(w, 20000);
    for (const Row& row : rows) {
        std::vector<int> seen(r.ours_op[row.slot].begin() + 100, r.ours_op[row.slot].end());
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(seen, row.values) << "slot " << row.slot;
    }
}

// A one-channel tone on bus A in compatibility mode: exact, one sample behind the reference,
// and heard on both buses whatever C0 says.
TEST(YmfFm, CompatibilityModeFeedsBothBuses) {
    std::vector<RegWrite> w;
    op_regs(w, 0, 0x00, 0x21, 0x10, 0xF0, 0x04, 0);
    op_regs(w, 0, 0x03, 0x21, 0x00, 0xF0, 0x04, 0);
    w.push_back({0, 0xC0, 0x00}); // no bus bits: ignored outside OPL3 mode
    note(w, 0, 0, 0x244, 4, true);
    const FmRun r = run_both(w, 8000);
    const Agreement a = compare(r.ours_a, r.ref_a);
    EXPECT_EQ(a.lag, 1);
    EXPECT_EQ(a.exact, 1.0);
    int peak = 0;
    for (size_t n = 0; n < r.ours_a.size(); n++) {
        EXPECT_EQ(r.ours_a[n], r.ours_b[n]);
        peak = std::max(peak, std::abs(int(r.ours_a[n])));
    }
    EXPECT_EQ(peak, 4085); // full-scale carrier: +4084 / -4085
}

} // namespace
