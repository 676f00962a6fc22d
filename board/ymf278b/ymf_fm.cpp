// The FM engine: operators (phase generator, envelope generator, waveforms), channel
// connections (2-operator, 4-operator, rhythm), the shared tremolo, vibrato, noise and envelope
// clocks, and the sum of the channels into the four output buses.
#include "board/ymf278b/ymf_fm.h"

#include <cstring>

namespace {

// Quarter sine in log form: -256 * log2(sin(pi * (i + 0.5) / 512)), rounded.
constexpr uint16_t kLogSin[256] = {
    2137, 1731, 1543, 1419, 1326, 1252, 1190, 1137, 1091, 1050, 1013, 979, 949, 920, 894, 869,
    846,  825,  804,  785,  767,  749,  732,  717,  701,  687,  672,  659, 646, 633, 621, 609,
    598,  587,  576,  566,  556,  546,  536,  527,  518,  509,  501,  492, 484, 476, 468, 461,
    453,  446,  439,  432,  425,  418,  411,  405,  399,  392,  386,  380, 375, 369, 363, 358,
    352,  347,  341,  336,  331,  326,  321,  316,  311,  307,  302,  297, 293, 289, 284, 280,
    276,  271,  267,  263,  259,  255,  251,  248,  244,  240,  236,  233, 229, 226, 222, 219,
    215,  212,  209,  205,  202,  199,  196,  193,  190,  187,  184,  181, 178, 175, 172, 169,
    167,  164,  161,  159,  156,  153,  151,  148,  146,  143,  141,  138, 136, 134, 131, 129,
    127,  125,  122,  120,  118,  116,  114,  112,  110,  108,  106,  104, 102, 100, 98,  96,
    94,   92,   91,   89,   87,   85,   83,   82,   80,   78,   77,   75,  74,  72,  70,  69,
    67,   66,   64,   63,   62,   60,   59,   57,   56,   55,   53,   52,  51,  49,  48,  47,
    46,   45,   43,   42,   41,   40,   39,   38,   37,   36,   35,   34,  33,  32,  31,  30,
    29,   28,   27,   26,   25,   24,   23,   23,   22,   21,   20,   20,  19,  18,  17,  17,
    16,   15,   15,   14,   13,   13,   12,   12,   11,   10,   10,   9,   9,   8,   8,   7,
    7,    7,    6,    6,    5,    5,    5,    4,    4,    4,    3,    3,   3,   2,   2,   2,
    2,    1,    1,    1,    1,    1,    1,    1,    0,    0,    0,    0,   0,   0,   0,   0,
};

// Exponent: 1024 * 2^((255 - i) / 256), rounded.
constexpr uint16_t kExp[256] = {
    2042, 2037, 2031, 2026, 2020, 2015, 2010, 2004, 1999, 1993, 1988, 1983, 1977, 1972, 1966, 1961,
    1956, 1951, 1945, 1940, 1935, 1930, 1924, 1919, 1914, 1909, 1904, 1898, 1893, 1888, 1883, 1878,
    1873, 1868, 1863, 1858, 1853, 1848, 1843, 1838, 1833, 1828, 1823, 1818, 1813, 1808, 1803, 1798,
    1794, 1789, 1784, 1779, 1774, 1769, 1765, 1760, 1755, 1750, 1746, 1741, 1736, 1732, 1727, 1722,
    1717, 1713, 1708, 1704, 1699, 1694, 1690, 1685, 1681, 1676, 1672, 1667, 1663, 1658, 1654, 1649,
    1645, 1640, 1636, 1631, 1627, 1623, 1618, 1614, 1609, 1605, 1601, 1596, 1592, 1588, 1584, 1579,
    1575, 1571, 1566, 1562, 1558, 1554, 1550, 1545, 1541, 1537, 1533, 1529, 1525, 1520, 1516, 1512,
    1508, 1504, 1500, 1496, 1492, 1488, 1484, 1480, 1476, 1472, 1468, 1464, 1460, 1456, 1452, 1448,
    1444, 1440, 1436, 1433, 1429, 1425, 1421, 1417, 1413, 1409, 1406, 1402, 1398, 1394, 1391, 1387,
    1383, 1379, 1376, 1372, 1368, 1364, 1361, 1357, 1353, 1350, 1346, 1342, 1339, 1335, 1332, 1328,
    1324, 1321, 1317, 1314, 1310, 1307, 1303, 1300, 1296, 1292, 1289, 1286, 1282, 1279, 1275, 1272,
    1268, 1265, 1261, 1258, 1255, 1251, 1248, 1244, 1241, 1238, 1234, 1231, 1228, 1224, 1221, 1218,
    1214, 1211, 1208, 1205, 1201, 1198, 1195, 1192, 1188, 1185, 1182, 1179, 1176, 1172, 1169, 1166,
    1163, 1160, 1157, 1154, 1150, 1147, 1144, 1141, 1138, 1135, 1132, 1129, 1126, 1123, 1120, 1117,
    1114, 1111, 1108, 1105, 1102, 1099, 1096, 1093, 1090, 1087, 1084, 1081, 1078, 1075, 1072, 1069,
    1066, 1064, 1061, 1058, 1055, 1052, 1049, 1046, 1044, 1041, 1038, 1035, 1032, 1030, 1027, 1024,
};

// Frequency multiple, doubled.
constexpr uint8_t kMult2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// Key-scale level by the top four F-number bits.
constexpr uint8_t kKslRom[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};
// KSL field 0, 1, 2, 3 = none, 3, 1.5, 6 dB/octave.
constexpr uint8_t kKslShift[4] = {8, 1, 2, 0};
// Extra envelope steps of the fast rates by rate low bits and counter mod 4.
constexpr uint8_t kEgInc[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};
// First operator slot of channels 0-8 of a bank; the second is three further.
constexpr uint8_t kChannelSlot[9] = {0, 1, 2, 6, 7, 8, 12, 13, 14};

constexpr int8_t kModNone = -1;
constexpr int8_t kModFeedback = -2;
constexpr unsigned kSilentLog = 0x1000;

// Register offset 0x00-0x1F of the operator groups to a slot within the bank, or -1.
int slot_of_offset(unsigned off) {
    if (off >= 0x16 || (off & 7) >= 6)
        return -1;
    return static_cast<int>((off >> 3) * 6 + (off & 7));
}

constexpr unsigned sine_log(unsigned phase) {
    return (phase & 0x100) ? kLogSin[(phase & 0xFF) ^ 0xFF] : kLogSin[phase & 0xFF];
}

// Log magnitude of a waveform at a 10-bit phase, with bit 15 set for a negative half.
constexpr uint16_t wave_log(unsigned ws, unsigned phase) {
    unsigned log = 0;
    bool neg = false;
    switch (ws) {
    case 0:
        log = sine_log(phase);
        neg = phase & 0x200;
        break;
    case 1: log = (phase & 0x200) ? kSilentLog : sine_log(phase); break;
    case 2: log = sine_log(phase); break;
    case 3: log = (phase & 0x100) ? kSilentLog : kLogSin[phase & 0xFF]; break;
    case 4:
    case 5:
        if (phase & 0x200) {
            log = kSilentLog;
        } else {
            log = (phase & 0x80) ? kLogSin[((phase ^ 0xFF) << 1) & 0xFF]
                                 : kLogSin[(phase << 1) & 0xFF];
            neg = ws == 4 && (phase & 0x100);
        }
        break;
    case 6:
        log = 0;
        neg = phase & 0x200;
        break;
    default: {
        unsigned p = phase & 0x1FF;
        if (phase & 0x200) {
            p ^= 0x1FF;
            neg = true;
        }
        log = p << 3;
        break;
    }
    }
    return static_cast<uint16_t>(log | (neg ? 0x8000u : 0u));
}

struct WaveTable {
    uint16_t log[8][1024];
    constexpr WaveTable() : log() {
        for (unsigned ws = 0; ws < 8; ws++)
            for (unsigned p = 0; p < 1024; p++)
                log[ws][p] = wave_log(ws, p);
    }
};
constexpr WaveTable kWaves;

// One operator's output for a 10-bit phase and an attenuation in envelope units.
inline int16_t wave_out(unsigned ws, unsigned phase, unsigned att) {
    const unsigned w = kWaves.log[ws][phase & 0x3FF];
    unsigned level = (w & 0x7FFF) + (att << 3);
    if (level > 0x1FFF)
        level = 0x1FFF;
    const int m = static_cast<int>((kExp[level & 0xFF] << 1) >> (level >> 8));
    return static_cast<int16_t>((w & 0x8000) ? ~m : m);
}

// One envelope step; answers whether the operator restarted from release (key on).
inline bool eg_step(const FmEngine& fm, FmOperator& op, bool key) {
    const bool restart = key && op.eg_state == kFmRelease;
    const unsigned r = op.rates[restart ? unsigned{kFmAttack} : unsigned{op.eg_state}];
    unsigned s = 0;
    unsigned rh = 0;
    if (r != 0) {
        rh = r >> 2;
        const unsigned rl = r & 3;
        if (rh < 12) {
            if (fm.eg_toggle) {
                const unsigned k = rh + fm.eg_add;
                s = k == 12 ? 1 : k == 13 ? (rl >> 1) & 1 : k == 14 ? rl & 1 : 0;
            }
        } else {
            s = (rh - 12) + kEgInc[rl][fm.eg_low];
            if (s >= 4)
                s = 3;
            if (s == 0)
                s = fm.eg_toggle;
        }
    }
    const int e = op.env;
    int next = e;
    if (restart && rh == 15)
        next = 0;
    const bool off = e >= 504;
    if (op.eg_state != kFmAttack && !restart && off)
        next = 511;
    int d = 0;
    switch (op.eg_state) {
    case kFmAttack:
        if (e == 0)
            op.eg_state = kFmDecay;
        else if (key && s > 0 && rh != 15)
            d = (~e) >> (4 - s);
        break;
    case kFmDecay:
        if ((e >> 4) == (op.sl == 15 ? 31 : op.sl))
            op.eg_state = kFmSustain;
        else if (!off && !restart && s > 0)
            d = 1 << (s - 1);
        break;
    default:
        if (!off && !restart && s > 0)
            d = 1 << (s - 1);
        break;
    }
    op.env = static_cast<uint16_t>((next + d) & 511);
    if (restart)
        op.eg_state = kFmAttack;
    if (!key)
        op.eg_state = kFmRelease;
    return restart;
}

// Recomputes the operator's values that depend on its registers and channel frequency.
void update_operator(FmEngine& fm, int s) {
    FmOperator& op = fm.op[s];
    const FmChannel& fc = fm.ch[fm.freq_ch[s]];
    const unsigned fnum = fc.fnum;
    const unsigned block = fc.block;
    int ksl = (kKslRom[fnum >> 6] << 2) - ((8 - static_cast<int>(block)) << 5);
    if (ksl < 0)
        ksl = 0;
    op.level =
        static_cast<uint16_t>((op.tl << 2) + (static_cast<unsigned>(ksl) >> kKslShift[op.ksl]));
    const unsigned ks = ((block << 1) | ((fnum >> (9 - fm.nts)) & 1)) >> (op.ksr ? 0 : 2);
    const unsigned regs[4] = {op.ar, op.dr, op.egt ? 0u : op.rr, op.rr};
    for (int i = 0; i < 4; i++) {
        const unsigned r = (regs[i] << 2) + ks;
        op.rates[i] = static_cast<uint8_t>(regs[i] == 0 ? 0 : r > 63 ? 63 : r);
    }
    op.inc = (((fnum << block) >> 1) * kMult2[op.mult]) >> 1;
}

void update_channel_operators(FmEngine& fm, int c) {
    for (int s = 0; s < kFmSlots; s++)
        if (fm.freq_ch[s] == c)
            update_operator(fm, s);
}

void rebuild_routing(FmEngine& fm) {
    for (int c = 0; c < kFmChannels; c++) {
        const int s1 = (c / 9) * 18 + kChannelSlot[c % 9];
        const int s2 = s1 + 3;
        fm.freq_ch[s1] = fm.freq_ch[s2] = static_cast<uint8_t>(c);
        fm.own_ch[s1] = fm.own_ch[s2] = static_cast<uint8_t>(c);
        fm.mod_src[s1] = kModFeedback;
        if (fm.ch[c].cnt) {
            fm.mod_src[s2] = kModNone;
            fm.heard[c][0] = static_cast<uint8_t>(s1);
            fm.heard[c][1] = static_cast<uint8_t>(s2);
            fm.heard_count[c] = 2;
        } else {
            fm.mod_src[s2] = static_cast<int8_t>(s1);
            fm.heard[c][0] = static_cast<uint8_t>(s2);
            fm.heard_count[c] = 1;
        }
    }
    if (fm.new_mode) {
        static constexpr uint8_t kPairFirst[6] = {0, 1, 2, 9, 10, 11};
        for (int i = 0; i < 6; i++) {
            if (!((fm.four_op >> i) & 1))
                continue;
            const int n = kPairFirst[i];
            const int m = n + 3;
            const int a = (n / 9) * 18 + kChannelSlot[n % 9];
            const int b = a + 3;
            const int c3 = (m / 9) * 18 + kChannelSlot[m % 9];
            const int d = c3 + 3;
            fm.freq_ch[c3] = fm.freq_ch[d] = static_cast<uint8_t>(n);
            fm.mod_src[a] = kModFeedback;
            fm.mod_src[c3] = static_cast<int8_t>(b);
            fm.mod_src[d] = static_cast<int8_t>(c3);
            uint8_t* heard = fm.heard[m];
            switch ((fm.ch[n].cnt << 1) | fm.ch[m].cnt) {
            case 0: // op1 -> op2 -> op3 -> op4
                fm.mod_src[b] = static_cast<int8_t>(a);
                heard[0] = static_cast<uint8_t>(d);
                fm.heard_count[m] = 1;
                break;
            case 1: // (op1 -> op2) + (op3 -> op4)
                fm.mod_src[b] = static_cast<int8_t>(a);
                fm.mod_src[c3] = kModNone;
                heard[0] = static_cast<uint8_t>(b);
                heard[1] = static_cast<uint8_t>(d);
                fm.heard_count[m] = 2;
                break;
            case 2: // op1 + (op2 -> op3 -> op4)
                fm.mod_src[b] = kModNone;
                heard[0] = static_cast<uint8_t>(a);
                heard[1] = static_cast<uint8_t>(d);
                fm.heard_count[m] = 2;
                break;
            default: // op1 + (op2 -> op3) + op4
                fm.mod_src[b] = kModNone;
                fm.mod_src[d] = kModNone;
                heard[0] = static_cast<uint8_t>(a);
                heard[1] = static_cast<uint8_t>(c3);
                heard[2] = static_cast<uint8_t>(d);
                fm.heard_count[m] = 3;
                break;
            }
            fm.heard_count[n] = 0;
        }
    }
    if (fm.rhythm & 0x20) {
        // Bass drum on channel 6 (slots 12, 15), doubled; hi-hat 13, snare 16, tom 14 and
        // cymbal 17 unmodulated, each doubled.
        fm.mod_src[15] = fm.ch[6].cnt ? kModNone : 12;
        fm.heard[6][0] = fm.heard[6][1] = 15;
        fm.heard_count[6] = 2;
        fm.mod_src[13] = fm.mod_src[16] = fm.mod_src[14] = fm.mod_src[17] = kModNone;
        const uint8_t ch7[4] = {13, 13, 16, 16};
        const uint8_t ch8[4] = {14, 14, 17, 17};
        std::memcpy(fm.heard[7], ch7, 4);
        std::memcpy(fm.heard[8], ch8, 4);
        fm.heard_count[7] = fm.heard_count[8] = 4;
    }
    for (int s = 0; s < kFmSlots; s++)
        update_operator(fm, s);
    fm.routing_dirty = false;
}

void set_drum_keys(FmEngine& fm) {
    const uint8_t r = fm.rhythm;
    const bool on = r & 0x20;
    fm.op[12].drum_key = fm.op[15].drum_key = on && (r & 0x10);
    fm.op[16].drum_key = on && (r & 0x08);
    fm.op[14].drum_key = on && (r & 0x04);
    fm.op[17].drum_key = on && (r & 0x02);
    fm.op[13].drum_key = on && (r & 0x01);
}

inline int32_t clip16(int32_t v) {
    return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}

} // namespace

void fm_reset(FmEngine& fm) {
    std::memset(&fm, 0, sizeof(fm));
    for (FmOperator& op : fm.op) {
        op.env = 511;
        op.eg_state = kFmRelease;
    }
    for (FmChannel& ch : fm.ch)
        ch.buses = 3;
    fm.noise = 1;
    fm.routing_dirty = true;
}

void fm_write(FmEngine& fm, uint16_t reg, uint8_t v) {
    reg &= 0x1FF;
    fm.regs[reg] = v;
    const unsigned bank = reg >> 8;
    const unsigned r = reg & 0xFF;
    switch (r & 0xE0) {
    case 0x00:
        if (bank == 0 && r == 0x08) {
            fm.nts = (v >> 6) & 1;
            for (int s = 0; s < kFmSlots; s++)
                update_operator(fm, s);
        } else if (bank == 1 && r == 0x04) {
            fm.four_op = v & 0x3F;
            fm.routing_dirty = true;
        } else if (bank == 1 && r == 0x05) {
            fm.new_mode = v & 1;
            fm.routing_dirty = true;
        }
        return;
    case 0x20:
    case 0x40:
    case 0x60:
    case 0x80:
    case 0xE0: {
        const int p = slot_of_offset(r & 0x1F);
        if (p < 0)
            return;
        const int slot = static_cast<int>(bank) * 18 + p;
        FmOperator& op = fm.op[slot];
        switch (r & 0xE0) {
        case 0x20:
            op.am = v >> 7;
            op.vib = (v >> 6) & 1;
            op.egt = (v >> 5) & 1;
            op.ksr = (v >> 4) & 1;
            op.mult = v & 15;
            break;
        case 0x40:
            op.ksl = v >> 6;
            op.tl = v & 63;
            break;
        case 0x60:
            op.ar = v >> 4;
            op.dr = v & 15;
            break;
        case 0x80:
            op.sl = v >> 4;
            op.rr = v & 15;
            break;
        default: op.ws = fm.new_mode ? (v & 7) : (v & 3); break;
        }
        // Level, rates and increment follow the new fields from the next sample on.
        update_operator(fm, slot);
        return;
    }
    default: break;
    }
    const unsigned c9 = r & 0x0F;
    if (bank == 0 && r == 0xBD) {
        fm.rhythm = v;
        set_drum_keys(fm);
        fm.routing_dirty = true;
        return;
    }
    if (c9 >= 9)
        return;
    const int channel = static_cast<int>(bank * 9 + c9);
    FmChannel& ch = fm.ch[channel];
    switch (r & 0xF0) {
    case 0xA0:
        ch.fnum = static_cast<uint16_t>((ch.fnum & 0x300) | v);
        update_channel_operators(fm, channel);
        break;
    case 0xB0:
        ch.fnum = static_cast<uint16_t>((ch.fnum & 0xFF) | ((v & 3) << 8));
        ch.block = (v >> 2) & 7;
        ch.key = (v >> 5) & 1;
        update_channel_operators(fm, channel);
        break;
    case 0xC0:
        ch.fb = (v >> 1) & 7;
        ch.cnt = v & 1;
        ch.buses = fm.new_mode ? ((v >> 4) & 15) : 3;
        fm.routing_dirty = true;
        break;
    default: break;
    }
}

FmOutput fm_clock(FmEngine& fm) {
    if (fm.routing_dirty)
        rebuild_routing(fm);
    const unsigned trem = fm.trem_value;
    const bool rhythm = fm.rhythm & 0x20;
    const unsigned vib_shift = (fm.rhythm & 0x40) ? 0 : 1;
    const unsigned vp = fm.vib_pos;
    uint32_t noise = fm.noise;
    for (int s = 0; s < kFmSlots; s++) {
        FmOperator& op = fm.op[s];
        const FmChannel& fc = fm.ch[fm.freq_ch[s]];

        // Feedback comes from this operator's two latest outputs.
        const int32_t fb_sum = op.prev_out + op.out;
        op.prev_out = op.out;

        // Envelope: the attenuation of this sample comes from the level before the step.
        const unsigned att = op.env + op.level + (op.am ? trem : 0);
        const bool restart = eg_step(fm, op, fc.key | op.drum_key);

        // Phase: this sample uses the phase before the increment.
        uint32_t inc = op.inc;
        if (op.vib) {
            const unsigned fnum = fc.fnum;
            int range = (fnum >> 7) & 7;
            if (!(vp & 3))
                range = 0;
            else if (vp & 1)
                range >>= 1;
            range >>= vib_shift;
            if (vp & 4)
                range = -range;
            const unsigned f = static_cast<unsigned>(static_cast<int>(fnum) + range);
            inc = (((f << fc.block) >> 1) * kMult2[op.mult]) >> 1;
        }
        unsigned phase = (op.phase >> 9) & 0x3FF;
        if (restart)
            op.phase = 0;
        op.phase += inc;

        if (s >= 13 && s <= 17 && s != 15) {
            if (s == 13) {
                fm.rm_bits = static_cast<uint8_t>(
                    (fm.rm_bits & 0x30) | ((phase >> 2) & 1) | (((phase >> 3) & 1) << 1) |
                    (((phase >> 7) & 1) << 2) | (((phase >> 8) & 1) << 3));
            } else if (s == 17 && rhythm) {
                fm.rm_bits = static_cast<uint8_t>((fm.rm_bits & 0x0F) | (((phase >> 3) & 1) << 4) |
                                                  (((phase >> 5) & 1) << 5));
            }
            if (rhythm && s != 14) {
                const unsigned b = fm.rm_bits;
                const unsigned h2 = b & 1, h3 = (b >> 1) & 1, h7 = (b >> 2) & 1;
                const unsigned h8 = (b >> 3) & 1, t3 = (b >> 4) & 1, t5 = (b >> 5) & 1;
                const unsigned x = (h2 ^ h7) | (h3 ^ t5) | (t3 ^ t5);
                const unsigned nb = noise & 1;
                if (s == 13)
                    phase = (x << 9) | ((x ^ nb) ? 0xD0 : 0x34);
                else if (s == 16)
                    phase = (h8 << 9) | ((h8 ^ nb) << 8);
                else
                    phase = (x << 9) | 0x80;
            }
        }
        noise = (noise >> 1) | ((((noise >> 14) ^ noise) & 1) << 22);

        const int src = fm.mod_src[s];
        int32_t mod = 0;
        if (src >= 0) {
            mod = fm.op[src].out;
        } else if (src == kModFeedback) {
            const unsigned fb = fm.ch[fm.own_ch[s]].fb;
            mod = fb ? fb_sum >> (9 - fb) : 0;
        }
        op.out = wave_out(op.ws, static_cast<unsigned>(static_cast<int32_t>(phase) + mod), att);
    }
    fm.noise = noise;

    int32_t a = 0, b = 0, c = 0, d = 0;
    for (int ch = 0; ch < kFmChannels; ch++) {
        const int n = fm.heard_count[ch];
        if (n == 0)
            continue;
        int32_t sum = 0;
        for (int i = 0; i < n; i++)
            sum += fm.op[fm.heard[ch][i]].out;
        const unsigned m = fm.ch[ch].buses;
        if (m & 1)
            a += sum;
        if (m & 2)
            b += sum;
        if (m & 4)
            c += sum;
        if (m & 8)
            d += sum;
    }

    // Shared clocks for the next sample.
    if ((fm.lfo_clock & 63) == 63)
        fm.trem_pos = static_cast<uint8_t>((fm.trem_pos + 1) % 210);
    const unsigned tp = fm.trem_pos;
    fm.trem_value =
        static_cast<uint8_t>((tp < 105 ? tp : 210 - tp) >> ((fm.rhythm & 0x80) ? 2 : 4));
    if ((fm.lfo_clock & 1023) == 1023)
        fm.vib_pos = (fm.vib_pos + 1) & 7;
    fm.lfo_clock++;
    if (fm.eg_toggle) {
        const uint64_t t = fm.eg_counter;
        if ((t & 0x1FFF) == 0) {
            fm.eg_add = 0;
        } else {
            unsigned tz = 0;
            while (!((t >> tz) & 1))
                tz++;
            fm.eg_add = static_cast<uint8_t>(1 + tz);
        }
        fm.eg_low = t & 3;
        fm.eg_counter = (t + 1) & ((uint64_t{1} << 36) - 1);
    }
    fm.eg_toggle ^= 1;

    return FmOutput{clip16(a), clip16(b), clip16(c), clip16(d)};
}

void fm_state(FmEngine& fm, YmfStream& s) {
    for (FmOperator& op : fm.op) {
        ymf_field(s, op.phase);
        ymf_field(s, op.env);
        ymf_field(s, op.eg_state);
        ymf_field(s, op.drum_key);
        ymf_field(s, op.out);
        ymf_field(s, op.prev_out);
        uint8_t* fields[] = {&op.am, &op.vib, &op.egt, &op.ksr, &op.mult, &op.ksl,
                             &op.tl, &op.ar,  &op.dr,  &op.sl,  &op.rr,   &op.ws};
        for (uint8_t* f : fields)
            ymf_field(s, *f);
    }
    for (FmChannel& ch : fm.ch) {
        ymf_field(s, ch.fnum);
        ymf_field(s, ch.block);
        ymf_field(s, ch.key);
        ymf_field(s, ch.fb);
        ymf_field(s, ch.cnt);
        ymf_field(s, ch.buses);
    }
    ymf_array(s, fm.regs);
    ymf_field(s, fm.new_mode);
    ymf_field(s, fm.four_op);
    ymf_field(s, fm.rhythm);
    ymf_field(s, fm.nts);
    ymf_field(s, fm.noise);
    ymf_field(s, fm.lfo_clock);
    ymf_field(s, fm.trem_pos);
    ymf_field(s, fm.trem_value);
    ymf_field(s, fm.vib_pos);
    ymf_field(s, fm.eg_toggle);
    ymf_field(s, fm.eg_counter);
    ymf_field(s, fm.eg_add);
    ymf_field(s, fm.eg_low);
    ymf_field(s, fm.rm_bits);
    if (!s.in)
        return;
    // Keep every restored field within the range the engine indexes with.
    for (FmOperator& op : fm.op) {
        op.env &= 511;
        op.eg_state &= 3;
        op.drum_key &= 1;
        op.am &= 1;
        op.vib &= 1;
        op.egt &= 1;
        op.ksr &= 1;
        op.mult &= 15;
        op.ksl &= 3;
        op.tl &= 63;
        op.ar &= 15;
        op.dr &= 15;
        op.sl &= 15;
        op.rr &= 15;
        op.ws &= 7;
    }
    for (FmChannel& ch : fm.ch) {
        ch.fnum &= 0x3FF;
        ch.block &= 7;
        ch.key &= 1;
        ch.fb &= 7;
        ch.cnt &= 1;
        ch.buses &= 15;
    }
    fm.new_mode &= 1;
    fm.four_op &= 0x3F;
    fm.nts &= 1;
    fm.noise &= 0x7FFFFF;
    fm.trem_pos = static_cast<uint8_t>(fm.trem_pos % 210);
    fm.vib_pos &= 7;
    fm.eg_toggle &= 1;
    fm.eg_counter &= (uint64_t{1} << 36) - 1;
    if (fm.eg_add > 13)
        fm.eg_add = 13;
    fm.eg_low &= 3;
    fm.rm_bits &= 0x3F;
    fm.routing_dirty = true;
}
