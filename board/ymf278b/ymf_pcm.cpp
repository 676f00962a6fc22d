// The wave-table engine: register decoding, wave header loads, sample decoding with linear
// interpolation, pitch and loop stepping, the envelope generator, the LFO (tremolo, vibrato),
// the total-level glide and panning into the mix and external buses.
#include "board/ymf278b/ymf_pcm.h"

#include <cstring>

namespace {

constexpr uint32_t kAddressMask = 0x3FFFFF;
// In 3/32 dB units 640 steps make 60 dB. An attack starts at kStartLevel, above this limit, so a
// voice stays inaudible until its attenuation drops below 640.
constexpr int kSilent = 0x280; // envelope and level stages are silent from -60 dB
constexpr int kStartLevel = 0x3FF;
constexpr uint8_t kLoadSamples = 13; // header load flag, about 10,000 chip clocks

// LFO counter steps per output sample by LFO speed.
constexpr uint8_t kLfoStep[8] = {1, 12, 19, 25, 31, 35, 37, 42};
// Tremolo depth and vibrato depth (F-number units at the triangle's peak of 12).
constexpr uint8_t kAmDepth[8] = {0, 20, 32, 40, 48, 64, 80, 128};
constexpr uint8_t kVibDepth[8] = {0, 2, 3, 4, 6, 12, 24, 48};

// Gains in 1/32768 for 0, -3, ..., -18 dB and off.
constexpr uint16_t kStepGain[8] = {32768, 24576, 16384, 12288, 8192, 6144, 4096, 0};
// Pan position to the attenuation step of each side.
constexpr uint8_t kPanLeft[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 0, 0, 0, 0, 0, 0, 0};
// Position 0 leaves both sides at full gain and 8 turns both off. From 1 to 7 only the left side
// fades, from 9 to 15 only the right; position 9 mutes the right and 15 takes one step off it.
constexpr uint8_t kPanRight[16] = {0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 6, 5, 4, 3, 2, 1};

// Envelope increments of eight consecutive updates by rate.
constexpr uint8_t kEgRows[12][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2},
    {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2},
    {2, 2, 2, 4, 2, 2, 2, 4}, {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4},
};

// Attenuation (3/32 dB units) to a gain in 1/32768: halving per 64 units, linear between.
struct GainTable {
    uint16_t g[kSilent];
    constexpr GainTable() : g() {
        // Bits above 5 select the halving and the low six bits move along the line. Attenuation 32
        // gives 96 * 256 = 24576, 64 gives 16384, and 96 gives 24576 >> 1 = 12288.
        for (int a = 0; a < kSilent; a++)
            g[a] = static_cast<uint16_t>(((128 - (a & 63)) * 256) >> (a >> 6));
    }
};
constexpr GainTable kGain;

// The table ends at kSilent, so larger sums of envelope and tremolo, or a level stage of 255, give
// 0 here. The argument must not be negative.
inline unsigned gain_of(int att) {
    return att >= kSilent ? 0u : kGain.g[att];
}

// Addresses wrap at 4 MB before the lookup. With a direct view, bytes past its size read as 0;
// without one, each read goes through the callback.
inline uint8_t rd(const PcmMemory& mem, uint32_t address) {
    address &= kAddressMask;
    if (mem.view)
        return address < mem.view_size ? mem.view[address] : 0;
    return mem.read(mem.ctx, address);
}

// Returns sample n of the voice scaled to signed 16 bits, whatever the stored width. The caller
// applies the loop rule to n first.
int32_t fetch(const PcmVoice& v, const PcmMemory& mem, unsigned n) {
    switch (v.format) {
    case 0: return static_cast<int8_t>(rd(mem, v.start + n)) * 256;
    // Two 12-bit samples share three bytes: the outer bytes hold the upper eight bits of each, and
    // the middle byte holds the even sample's low nibble in bits 3-0 and the odd one's in bits
    // 7-4. Sample 3 takes byte 5 and the high nibble of byte 4.
    case 1: {
        const uint32_t a = v.start + 3 * (n >> 1);
        const unsigned mid = rd(mem, a + 1);
        const unsigned top = (n & 1) ? rd(mem, a + 2) : rd(mem, a);
        const unsigned nib = (n & 1) ? (mid >> 4) : (mid & 15);
        return static_cast<int16_t>((top << 8) | (nib << 4));
    }
    case 2: {
        const uint32_t a = v.start + 2 * n;
        return static_cast<int16_t>((rd(mem, a) << 8) | rd(mem, a + 1));
    }
    default: return 0;
    }
}

// The index after advancing k samples from p, with the loop rule checked once.
inline unsigned advance(const PcmVoice& v, unsigned p, unsigned k) {
    p = (p + k) & 0xFFFF;
    // The end is stored negated, so reaching it shows as a carry out of 16 bits. With end 0xFF00
    // and loop 16, position 255 plus 3 gives 258, which becomes 2 + 16 = 18, keeping the
    // overshoot. An end of 0 never carries, and the position then simply wraps at 65536.
    if (p + v.end >= 0x10000)
        p = (p + v.end + v.loop) & 0xFFFF;
    return p;
}

// Bits 17-12 of the LFO counter give 64 steps: up from 0 to 15, back to 0, down to -15 and back to
// 0. Each extreme is held for two steps.
inline int triangle_vibrato(uint32_t lfo) {
    const int t = static_cast<int>(lfo >> 12) & 63;
    if (t < 16)
        return t;
    if (t < 32)
        return 31 - t;
    if (t < 48)
        return -(t - 32);
    return -(63 - t);
}

// Folds bits 17-10 of the LFO counter into a 0-127-0 triangle and scales it by depth. At depth 7
// the peak is 127 envelope units, at depth 1 it is 127 * 20 >> 7 = 19.
inline unsigned tremolo_att(const PcmVoice& v) {
    if (v.lfo_reset || v.am == 0)
        return 0;
    unsigned a = (v.lfo_counter >> 10) & 0xFF;
    if (a >= 128)
        a = 255 - a;
    return (a * kAmDepth[v.am]) >> 7;
}

// Register values 0 and 15 bypass key scaling, giving a stopped and a maximum rate. Otherwise
// higher notes run faster unless rc is 15. For x = 8, rc = 2, octave 1 and fnum 512, k is 3, c is
// 7 and the rate is 39.
int effective_rate(const PcmVoice& v, unsigned x) {
    if (x == 0)
        return 0;
    if (x == 15)
        return 63;
    int c = 0;
    if (v.rc != 15) {
        int k = v.octave + v.rc;
        k = k < 0 ? 0 : k > 15 ? 15 : k;
        c = 2 * k + ((v.fnum >> 9) & 1);
    }
    const int r = 4 * static_cast<int>(x) + c;
    return r > 63 ? 63 : r;
}

// Envelope increment for rate r at counter c, 0 when no update falls on this sample.
inline int eg_increment(int r, uint32_t c) {
    if (r < 4)
        return 0;
    if (r >= 60)
        return 4;
    // Every four rates halve the update interval until, from 48 on, each sample updates. Rate 22
    // gives shift 7 and row 2: one update per 128 samples, adding 6 units over eight updates.
    const int shift = r >= 48 ? 0 : 12 - r / 4;
    if (c & ((1u << shift) - 1))
        return 0;
    const int row = r < 52 ? (r & 3) : 4 + (r - 52);
    return kEgRows[row][(c >> shift) & 7];
}

// Recomputes the values the voice derives from its registers.
void refresh(PcmVoice& v) {
    // The order must match the envelope state values, because eg_step indexes rates by eg_state.
    const unsigned regs[4] = {v.ar, v.d1r, v.d2r, v.rr};
    for (int i = 0; i < 4; i++)
        v.rates[i] = static_cast<uint8_t>(effective_rate(v, regs[i]));
    v.gain_l = kStepGain[kPanLeft[v.pan]];
    v.gain_r = kStepGain[kPanRight[v.pan]];
    // The step is in 1/65536 samples. Octave 1 with fnum 0 gives (1024 << 9) >> 3 = 65536, exactly
    // one sample per output; octave 0 gives half of that.
    v.step = v.octave == -8 ? 0 : (static_cast<uint32_t>(1024 + v.fnum) << (8 + v.octave)) >> 3;
}

void key_on(PcmVoice& v) {
    v.pos = 0;
    v.frac = 0;
    // A wave load changes the envelope registers just before calling this, so the rates must be
    // recomputed before the attack rate is tested.
    refresh(v);
    if (v.rates[kPcmAttack] == 63) {
        v.env = 0;
        v.eg_state = v.dl == 0 ? kPcmSustain : kPcmDecay;
    } else {
        v.env = kStartLevel;
        v.eg_state = kPcmAttack;
    }
}

void eg_step(PcmVoice& v, uint32_t c) {
    if (v.eg_state == kPcmOff)
        return;
    if (v.eg_state == kPcmAttack) {
        const int r = v.rates[kPcmAttack];
        if (r == 63)
            return; // a rate raised to the maximum mid-attack holds the level
        const int inc = eg_increment(r, c);
        if (inc == 0)
            return;
        int e = v.env;
        // The attack is exponential: the step shrinks with the remaining attenuation. From 1023 an
        // increment of 1 gives -1024 >> 4 = -64, so 959. The shift rounds down, so even from 1 the
        // level moves by one and the attack always finishes.
        e += ((-e - 1) * inc) >> 4;
        if (e <= 0) {
            e = 0;
            v.eg_state = v.dl == 0 ? kPcmSustain : kPcmDecay;
        }
        v.env = static_cast<int16_t>(e);
        return;
    }
    int r;
    // Damping overrides the pseudo-reverb and the programmed rates, but not an attack, which
    // returned above. It falls gently for the first 12 dB, then at the fastest rate.
    if (v.damp) {
        r = v.env < 128 ? 48 : 63;
    } else if (v.reverb && v.env >= 192) {
        r = 20;
    } else {
        r = v.rates[v.eg_state];
    }
    int e = v.env + eg_increment(r, c);
    if (v.eg_state == kPcmDecay) {
        // Each decay level step is 32 units, or 3 dB. Level 15 gives 992, beyond kSilent, so such
        // a voice decays until it switches off and never reaches sustain.
        const int dl_att = v.dl == 15 ? 32 * 31 : 32 * v.dl;
        if (e >= dl_att)
            v.eg_state = kPcmSustain;
    }
    // This also ends a voice released early in its attack, when its attenuation is still at or
    // above the limit.
    if (e >= kSilent) {
        e = kSilent;
        v.eg_state = kPcmOff;
    }
    v.env = static_cast<int16_t>(e);
}

void load_header(PcmEngine& pcm, const PcmMemory& mem, int i) {
    PcmVoice& v = pcm.voice[i];
    const unsigned bank = (pcm.regs[2] >> 2) & 7;
    // Headers are 12 bytes each. Only waves from 384 up move with a nonzero bank: wave 385 in bank
    // 2 is read at 0x100000 + 12.
    const uint32_t base =
        (v.wave >= 384 && bank) ? bank * 0x80000u + 12u * (v.wave - 384u) : 12u * v.wave;
    uint8_t h[12];
    for (int k = 0; k < 12; k++)
        h[k] = rd(mem, base + static_cast<uint32_t>(k));
    v.format = h[0] >> 6;
    v.start = (static_cast<uint32_t>(h[0] & 0x3F) << 16) | (h[1] << 8) | h[2];
    v.loop = static_cast<uint16_t>((h[3] << 8) | h[4]);
    v.end = static_cast<uint16_t>((h[5] << 8) | h[6]);
    // The last five header bytes replace the voice's LFO, envelope and tremolo registers, so
    // read-back shows the loaded values. Writes to those registers must come after the wave number
    // to survive.
    pcm.regs[0x80 + i] = h[7];
    pcm.regs[0x98 + i] = h[8];
    pcm.regs[0xB0 + i] = h[9];
    pcm.regs[0xC8 + i] = h[10];
    pcm.regs[0xE0 + i] = h[11];
    v.lfo = (h[7] >> 3) & 7;
    v.vib = h[7] & 7;
    v.ar = h[8] >> 4;
    v.d1r = h[8] & 15;
    v.dl = h[9] >> 4;
    v.d2r = h[9] & 15;
    v.rc = h[10] >> 4;
    v.rr = h[10] & 15;
    v.am = h[11] & 7;
    pcm.load_wait = kLoadSamples;
}

// Adds the voice's sample to its bus and steps its position.
inline void produce(PcmVoice& v, const PcmMemory& mem, PcmOutput& out) {
    const int env_att = v.env + static_cast<int>(tremolo_att(v));
    const unsigned vol = (gain_of(env_att) * gain_of(4 * v.tl)) >> 15;
    // Silence skips only the memory reads and the mixing. The position below still advances, so a
    // voice that becomes audible again is at the right place.
    if (vol != 0 && v.format != 3) {
        const int32_t s0 = fetch(v, mem, v.pos);
        int32_t sample = s0;
        if (v.frac) {
            // The neighbour is found with the loop rule, so interpolation at the end blends into
            // the loop start. The product needs 64 bits, as a difference of 65535 times a fraction
            // near 65536 exceeds 32.
            const int32_t s1 = fetch(v, mem, advance(v, v.pos, 1));
            sample += static_cast<int32_t>(((s1 - s0) * int64_t{v.frac}) >> 16);
        }
        const int32_t left = static_cast<int32_t>((vol * v.gain_l) >> 15);
        const int32_t right = static_cast<int32_t>((vol * v.gain_r) >> 15);
        // At full gain a voice contributes at most 8192 in magnitude, which leaves headroom for
        // summing the voices.
        const int32_t l = (sample * left) >> 17;
        const int32_t r = (sample * right) >> 17;
        if (v.ext_out) {
            out.ext_l += l;
            out.ext_r += r;
        } else {
            out.mix_l += l;
            out.mix_r += r;
        }
    }
    // Pitch step: 1/65536 samples per output sample; octave -8 holds the position.
    if (v.octave != -8) {
        uint32_t inc = v.step;
        if (v.vib && !v.lfo_reset) {
            // Vibrato shifts the F-number, not the step, so its depth in pitch is the same in
            // every octave. The sum stays positive, as the largest swing is 15 * 48 / 12 = 60
            // against a base of 1024.
            const int f = 1024 + v.fnum + triangle_vibrato(v.lfo_counter) * kVibDepth[v.vib] / 12;
            inc = (static_cast<uint32_t>(f) << (8 + v.octave)) >> 3;
        }
        // The upper half is the count of whole samples to move and the lower half is the new
        // fraction: 0xC000 + 0x8000 = 0x14000 moves one sample and keeps 0x4000.
        const uint32_t total = v.frac + inc;
        v.pos = static_cast<uint16_t>(advance(v, v.pos, total >> 16));
        v.frac = static_cast<uint16_t>(total);
    }
}

} // namespace

void pcm_reset(PcmEngine& pcm) {
    std::memset(&pcm, 0, sizeof(pcm));
    for (PcmVoice& v : pcm.voice) {
        v.eg_state = kPcmOff;
        v.env = kSilent;
        v.format = 3;
        refresh(v);
    }
    pcm.regs[0xF8] = 0x1B;
}

void pcm_write(PcmEngine& pcm, const PcmMemory& mem, uint8_t reg, uint8_t data) {
    if (reg < 8) {
        switch (reg) {
        case 2: pcm.regs[2] = data; break;
        case 3: pcm.regs[3] = data & 0x3F; break;
        case 4: pcm.regs[4] = data; break;
        case 5:
            pcm.regs[5] = data;
            // The address takes effect only on this write, so registers 3 and 4 must be set first.
            pcm.mem_addr = (static_cast<uint32_t>(pcm.regs[3]) << 16) | (pcm.regs[4] << 8) | data;
            break;
        case 6:
            if (pcm.regs[2] & 1) {
                mem.write(mem.ctx, pcm.mem_addr, data);
                pcm.mem_addr = (pcm.mem_addr + 1) & kAddressMask;
            }
            break;
        default: pcm.regs[reg] = data; break;
        }
        return;
    }
    pcm.regs[reg] = data;
    // These registers lie past the last voice group and would otherwise be decoded as writes to
    // group 9's default case.
    if (reg >= 0xF8)
        return;
    const int group = (reg - 8) / kPcmVoices;
    const int i = (reg - 8) % kPcmVoices;
    PcmVoice& v = pcm.voice[i];
    switch (group) {
    case 0: // wave number bits 7-0; bit 8 was written before
        v.wave = static_cast<uint16_t>(((pcm.regs[0x20 + i] & 1) << 8) | data);
        load_header(pcm, mem, i);
        if (v.key) {
            key_on(v);
        } else {
            v.pos = 0;
            v.frac = 0;
        }
        break;
    case 1: v.fnum = static_cast<uint16_t>((v.fnum & 0x380) | (data >> 1)); break;
    case 2:
        // The high nibble is signed, so 0xF0 gives octave -1 and 0x80 gives -8, which stops the
        // pitch step.
        v.octave = static_cast<int8_t>(static_cast<int8_t>(data) >> 4);
        v.reverb = (data >> 3) & 1;
        v.fnum = static_cast<uint16_t>((v.fnum & 0x7F) | ((data & 7) << 7));
        break;
    case 3: {
        const unsigned t = data >> 1;
        // A target of 127 becomes 255 because 4 * 127 = 508 is still audible, while anything from
        // 160 up is silent. Bit 0 applies the target at once; otherwise pcm_clock glides to it.
        v.tl_target = static_cast<uint8_t>(t == 127 ? 255 : t);
        if (data & 1)
            v.tl = v.tl_target;
        break;
    }
    case 4: {
        const uint8_t key = data >> 7;
        v.damp = (data >> 6) & 1;
        v.lfo_reset = (data >> 5) & 1;
        if (v.lfo_reset)
            v.lfo_counter = 0;
        v.ext_out = (data >> 4) & 1;
        v.pan = data & 15;
        // Only a change of the key bit acts, so rewriting this register to alter pan or damping
        // does not restart the note. The stored key must be updated after these tests.
        if (key && !v.key)
            key_on(v);
        else if (!key && v.key && v.eg_state != kPcmOff)
            v.eg_state = kPcmRelease;
        v.key = key;
        break;
    }
    case 5:
        v.lfo = (data >> 3) & 7;
        v.vib = data & 7;
        break;
    case 6:
        v.ar = data >> 4;
        v.d1r = data & 15;
        break;
    case 7:
        v.dl = data >> 4;
        v.d2r = data & 15;
        break;
    case 8:
        v.rc = data >> 4;
        v.rr = data & 15;
        break;
    default: v.am = data & 7; break;
    }
    refresh(v);
}

// Reading register 6 advances the address it shares with memory writes, so the engine cannot be
// const here.
uint8_t pcm_read(PcmEngine& pcm, const PcmMemory& mem, uint8_t reg) {
    switch (reg) {
    case 2: return static_cast<uint8_t>((pcm.regs[2] & 0x1F) | 0x20);
    case 6:
        if (pcm.regs[2] & 1) {
            const uint8_t b = rd(mem, pcm.mem_addr);
            pcm.mem_addr = (pcm.mem_addr + 1) & kAddressMask;
            return b;
        }
        return 0xFF;
    default: return pcm.regs[reg];
    }
}

PcmOutput pcm_clock(PcmEngine& pcm, const PcmMemory& mem) {
    PcmOutput out{0, 0, 0, 0};
    // The envelope and level counter steps after every voice produced this sample; voices do
    // not depend on each other, so each voice steps right after producing.
    const uint32_t c = ++pcm.eg_counter;
    // The level moves at most one step per 9 samples. Of every three slots one raises attenuation
    // and two lower it, so fading out takes 27 samples per step and fading in averages 13.5.
    const bool glide = c % 9 == 0;
    const unsigned glide_phase = (c / 9) % 3;
    for (PcmVoice& v : pcm.voice) {
        // A switched-off voice keeps its position, but its level glide and LFO run on.
        if (v.eg_state != kPcmOff)
            produce(v, mem, out);
        if (glide) {
            if (glide_phase == 0 && v.tl < v.tl_target)
                v.tl++;
            else if (glide_phase != 0 && v.tl > v.tl_target)
                v.tl--;
        }
        if (v.lfo_reset)
            v.lfo_counter = 0;
        else
            v.lfo_counter = (v.lfo_counter + kLfoStep[v.lfo]) & 0x3FFFF;
        eg_step(v, c);
    }
    if (pcm.load_wait)
        pcm.load_wait--;
    return out;
}

// The order of the calls fixes the saved layout. Rates, pan gains and pitch step are not stored,
// since refresh rebuilds them from the registers.
void pcm_state(PcmEngine& pcm, YmfStream& s) {
    for (PcmVoice& v : pcm.voice) {
        ymf_field(s, v.wave);
        ymf_field(s, v.format);
        ymf_field(s, v.start);
        ymf_field(s, v.loop);
        ymf_field(s, v.end);
        ymf_field(s, v.fnum);
        ymf_field(s, v.octave);
        ymf_field(s, v.pos);
        ymf_field(s, v.frac);
        uint8_t* bytes[] = {&v.tl_target, &v.tl,     &v.pan, &v.ext_out, &v.key, &v.damp,
                            &v.lfo_reset, &v.reverb, &v.lfo, &v.vib,     &v.am,  &v.ar,
                            &v.d1r,       &v.dl,     &v.d2r, &v.rc,      &v.rr,  &v.eg_state};
        for (uint8_t* b : bytes)
            ymf_field(s, *b);
        ymf_field(s, v.env);
        ymf_field(s, v.lfo_counter);
    }
    ymf_array(s, pcm.regs);
    ymf_field(s, pcm.mem_addr);
    ymf_field(s, pcm.eg_counter);
    ymf_field(s, pcm.load_wait);
    if (!s.in)
        return;
    // Restored values index tables and set shift counts, so they are forced into range before
    // refresh uses them. An octave below -8, for example, would give a negative shift.
    for (PcmVoice& v : pcm.voice) {
        v.wave &= 0x1FF;
        v.format &= 3;
        v.start &= kAddressMask;
        v.fnum &= 0x3FF;
        v.octave = static_cast<int8_t>(v.octave < -8 ? -8 : v.octave > 7 ? 7 : v.octave);
        if (v.tl_target > 127)
            v.tl_target = 255;
        v.pan &= 15;
        v.lfo &= 7;
        v.vib &= 7;
        v.am &= 7;
        v.ar &= 15;
        v.d1r &= 15;
        v.dl &= 15;
        v.d2r &= 15;
        v.rc &= 15;
        v.rr &= 15;
        if (v.eg_state > kPcmOff)
            v.eg_state = kPcmOff;
        v.env = static_cast<int16_t>(v.env < 0 ? 0 : v.env > kStartLevel ? kStartLevel : v.env);
        v.lfo_counter &= 0x3FFFF;
        refresh(v);
    }
    pcm.mem_addr &= kAddressMask;
}
