// The wave-table half of the sound chip: 24 voices playing 8-, 12- or 16-bit samples from the
// external sound memory, each with its pitch, loop, envelope, LFO, total level and panning, and
// the global registers (memory access, header bank, mix levels). One call produces one output
// sample (every 768 chip clocks) of the two PCM buses: the mix (left, right) and the external
// output (left, right).
#pragma once

#include <cstdint>

#include "board/ymf278b/ymf_state.h"

constexpr int kPcmVoices = 24;

enum PcmEnvelopeState : uint8_t { kPcmAttack, kPcmDecay, kPcmSustain, kPcmRelease, kPcmOff };

// Reads one byte of the 22-bit sound memory space.
using PcmMemoryRead = uint8_t (*)(void* ctx, uint32_t address);
using PcmMemoryWrite = void (*)(void* ctx, uint32_t address, uint8_t data);

// The sound memory: read through the host, or straight from a flat view when the host offers
// one (bytes at or beyond view_size read 0).
struct PcmMemory {
    void* ctx;
    PcmMemoryRead read;
    PcmMemoryWrite write;
    const uint8_t* view;
    uint32_t view_size;
};

struct PcmVoice {
    // Tone from the wave header.
    uint16_t wave;  // 9-bit wave number
    uint8_t format; // 0 8-bit, 1 12-bit, 2 16-bit, 3 silent
    uint32_t start; // byte address
    uint16_t loop;  // loop point in samples
    uint16_t end;   // end field as stored (inverted end)
    // Pitch and position.
    uint16_t fnum; // 10 bits
    int8_t octave; // -8..7
    uint16_t pos;  // sample index
    uint16_t frac; // 16-bit fraction
    // Levels.
    uint8_t tl_target; // 0-127, 127 meaning silence (255 internally)
    uint8_t tl;        // current level, glides toward the target
    uint8_t pan;
    uint8_t ext_out; // 1 = external output, 0 = mix
    // Key, envelope and LFO.
    uint8_t key, damp, lfo_reset, reverb;
    uint8_t lfo, vib, am;
    uint8_t ar, d1r, dl, d2r, rc, rr;
    uint8_t eg_state;     // PcmEnvelopeState
    int16_t env;          // 10-bit attenuation, 0 = loudest; silent from 0x280
    uint32_t lfo_counter; // 18 bits
    // Derived from the registers; not saved.
    uint8_t rates[4]; // effective envelope rate of attack, decay, sustain, release
    uint16_t gain_l;  // pan gains in 1/32768
    uint16_t gain_r;
    uint32_t step; // position step without vibrato, 1/65536 samples
};

struct PcmEngine {
    PcmVoice voice[kPcmVoices];
    uint8_t regs[256]; // bytes written (or loaded from headers), for read-back
    uint32_t mem_addr; // memory access address, 22 bits
    uint32_t eg_counter;
    uint8_t load_wait; // output samples until the header load completes
};

struct PcmOutput {
    int32_t mix_l, mix_r, ext_l, ext_r;
};

void pcm_reset(PcmEngine& pcm);
void pcm_write(PcmEngine& pcm, const PcmMemory& mem, uint8_t reg, uint8_t value);
uint8_t pcm_read(PcmEngine& pcm, const PcmMemory& mem, uint8_t reg);
// Computes one output sample and advances every voice.
PcmOutput pcm_clock(PcmEngine& pcm, const PcmMemory& mem);
void pcm_state(PcmEngine& pcm, YmfStream& s);
