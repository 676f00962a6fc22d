// Board reset and the frame driver: the board's power-on state, one video frame of SH-2
// cycles run in slices between the timed events, the sound catch-up and the timing arithmetic
// (attosecond periods with 128-bit products; no floating point).
#pragma once

#include <cstdint>

#include "board/ymf_glue.h"

struct Board;

// Timing in attoseconds (1e-18 s), truncated.
constexpr uint64_t kCpuClockHz = 28636350;
constexpr uint64_t kCycleAttos = 34920651549ull;
constexpr uint64_t kFrameAttos = 16666666666666666ull;
constexpr uint64_t kSampleRate = 37286;
constexpr uint64_t kSampleAttos = 26819717856568ull;
constexpr int kMaxFrameSamples = 1024;
constexpr int kSoundChunk = 256;

// Cycle at which frame n (counting from 0 after reset) ends.
uint64_t frame_end_cycle(uint64_t n);
// Number of sound samples due by the given cycle.
uint64_t samples_due(uint64_t cycle);

// Generates the sound samples due up to the given cycle into the frame's sample buffer.
void board_sound_catch_up(Board& board, uint64_t cycle);
// Power-on state of a loaded board.
void board_reset(Board& board);
// Emulates one video frame; writes up to 1024 mono samples and their count (either may be
// null). Returns 1 if the program stopped during the frame, else 0.
int board_run_frame(Board& board, int16_t* samples, int* sample_count);
// The board's side of the sound chip: its clock, timer deadlines and interrupt line 12.
SoundBoardHooks board_sound_hooks(Board& board);
