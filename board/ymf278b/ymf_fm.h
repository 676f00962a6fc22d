// The FM half of the sound chip: an OPL3-compatible engine of 36 operators in 18 channels,
// computing one sample of its four output buses (A, B, C, D) per call, every 684 chip clocks.
// Timers, status and the host ports live in the chip layer (ymf278b.cpp); this engine only
// holds the synthesis state and its registers 0x000-0x1FF.
#pragma once

#include <cstdint>

#include "board/ymf278b/ymf_state.h"

constexpr int kFmSlots = 36;
constexpr int kFmChannels = 18;

enum FmEnvelopeState : uint8_t { kFmAttack, kFmDecay, kFmSustain, kFmRelease };

struct FmOperator {
    uint32_t phase;   // accumulator; bits 18-9 are the waveform phase
    uint16_t env;     // 9-bit attenuation, 0 = loudest, 511 = silent
    uint8_t eg_state; // FmEnvelopeState
    uint8_t drum_key; // key from the rhythm register
    int16_t out;      // output of the latest sample
    int16_t prev_out; // output of the sample before (feedback)
    // Register fields.
    uint8_t am, vib, egt, ksr, mult, ksl, tl, ar, dr, sl, rr, ws;
    // Derived from the registers and the channel frequency; not saved.
    uint32_t inc;     // phase increment without vibrato
    uint16_t level;   // total level plus key-scale level, envelope units
    uint8_t rates[4]; // effective rate (4 x register + key scale, at most 63) per envelope
                      // state, 0 when the state's rate register is 0
};

struct FmChannel {
    uint16_t fnum; // 10 bits
    uint8_t block; // 3 bits
    uint8_t key;   // KEY-ON of B0
    uint8_t fb;    // feedback depth 0-7
    uint8_t cnt;   // connection bit
    uint8_t buses; // bus enables latched at the C0 write: bit 0 A, 1 B, 2 C, 3 D
};

struct FmEngine {
    FmOperator op[kFmSlots];
    FmChannel ch[kFmChannels];
    uint8_t regs[512]; // every byte written, for read-back
    uint8_t new_mode;  // NEW (OPL3 mode)
    uint8_t four_op;   // 0x104 bits 5-0
    uint8_t rhythm;    // 0xBD
    uint8_t nts;       // 0x08 bit 6

    // Shared low-frequency and envelope clocks.
    uint32_t noise;      // 23-bit noise shift register
    uint32_t lfo_clock;  // free-running FM sample counter
    uint8_t trem_pos;    // 0-209
    uint8_t trem_value;  // tremolo attenuation used by the next sample
    uint8_t vib_pos;     // 0-7
    uint8_t eg_toggle;   // flips every sample
    uint64_t eg_counter; // advances every second sample
    uint8_t eg_add;      // trailing-zero rate class of the counter
    uint8_t eg_low;      // counter mod 4 at its last step
    uint8_t rm_bits;     // rhythm phase bits: hi-hat 2, 3, 7, 8 and cymbal 3, 5

    // Connection tables derived from the registers; rebuilt after restore and on writes.
    bool routing_dirty;
    int8_t mod_src[kFmSlots];      // -1 none, -2 own feedback, else slot whose output modulates
    uint8_t freq_ch[kFmSlots];     // channel giving frequency and key
    uint8_t own_ch[kFmSlots];      // channel the slot belongs to (feedback depth)
    uint8_t heard[kFmChannels][4]; // operators summed into the channel's output
    uint8_t heard_count[kFmChannels];
};

struct FmOutput {
    int32_t a, b, c, d; // each clipped to 16 bits, operators at full scale +/-4084
};

void fm_reset(FmEngine& fm);
// Writes the 9-bit register address reg (bank in bit 8).
void fm_write(FmEngine& fm, uint16_t reg, uint8_t value);
// Computes one FM sample.
FmOutput fm_clock(FmEngine& fm);
// Walks the state for saving (write or measure) and restoring; a restored state is made
// consistent (field ranges, connection tables).
void fm_state(FmEngine& fm, YmfStream& s);
