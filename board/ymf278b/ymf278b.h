// The sound chip: an FM engine and a wave-table engine behind the chip's eight host ports, with
// its two timers, status register, busy and load flags, and the mixing of both engines into the
// chip's six output channels. The chip keeps no clock of its own: it asks its host for timer
// deadlines, the busy time and the interrupt line, and for bytes of the sound memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/ymf278b/ymf_fm.h"
#include "board/ymf278b/ymf_pcm.h"

// What the chip needs from the board. Durations are in chip clocks.
struct Ymf278bHost {
    void* ctx;
    uint8_t (*external_read)(void* ctx, uint32_t address); // 22-bit sound memory address
    void (*external_write)(void* ctx, uint32_t address, uint8_t data);
    void (*set_timer)(void* ctx, int timer, int64_t duration); // negative stops the timer
    void (*set_busy_end)(void* ctx, uint32_t duration);
    bool (*is_busy)(void* ctx);
    void (*update_irq)(void* ctx, bool asserted);
    // Optional flat view of the sound memory for sample reads (null: external_read only).
    const uint8_t* memory;
    uint32_t memory_size;
};

// Output channels of one sample, in pin order: DO0 (FM buses C, D), DO1 (PCM external left,
// right), DO2 (the mix left, right).
constexpr int kYmfOutputs = 6;
// Chip clocks per output sample and per FM sample.
constexpr uint32_t kYmfClocksPerSample = 768;
constexpr uint32_t kYmfClocksPerFmSample = 684;
// Chip clocks per timer count.
constexpr int64_t kYmfTimerAClocks = 4 * 684;
constexpr int64_t kYmfTimerBClocks = 16 * 684;
// Chip clocks the chip is busy after a data write.
constexpr uint32_t kYmfFmBusyClocks = 56;
constexpr uint32_t kYmfPcmBusyClocks = 88;

struct Ymf278b {
    Ymf278bHost host;
    PcmMemory mem;
    FmEngine fm;
    PcmEngine pcm;
    uint16_t fm_addr;  // latched FM register address, bank in bit 8
    uint8_t pcm_addr;  // latched PCM register address
    uint8_t new2;      // OPL4 mode: wave-table part reachable
    uint8_t timer_a;   // preset of timer A (0x02)
    uint8_t timer_b;   // preset of timer B (0x03)
    uint8_t timer_ctl; // 0x04 bits 6-5 (masks) and 1-0 (run)
    uint8_t flags;     // status bits 6 (timer A) and 5 (timer B)
    uint8_t irq;       // interrupt output
    uint8_t new2_seen; // NEW2 was set once since reset
    uint8_t ld_once;   // the next status read shows the load flag
    uint32_t fm_clock; // chip clocks gathered toward the next FM sample
    FmOutput fm_last;  // newest FM sample
};

// Sets up the chip over its host and resets it.
void ymf278b_init(Ymf278b& chip, const Ymf278bHost& host);
// Power-on state: all registers 0 (FM mix level -9 dB), timers stopped, interrupt withdrawn.
void ymf278b_reset(Ymf278b& chip);
uint8_t ymf278b_read(Ymf278b& chip, int port);
void ymf278b_write(Ymf278b& chip, int port, uint8_t value);
// Timer 0 (A) or 1 (B) reached the deadline the chip asked for.
void ymf278b_timer_expired(Ymf278b& chip, int timer);
// Produces n output samples of six channels each; allocates nothing.
void ymf278b_generate(Ymf278b& chip, int32_t (*out)[kYmfOutputs], int n);
// The chip's state as bytes: writes it to buf if given and answers its size.
size_t ymf278b_save(Ymf278b& chip, uint8_t* buf);
// Restores a state saved by ymf278b_save; on any mismatch fails and leaves the chip unchanged.
bool ymf278b_restore(Ymf278b& chip, const uint8_t* data, size_t size);
