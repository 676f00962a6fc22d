// Board reset and the frame driver.
#pragma once

#include <cstdint>

struct Board;

// Generates the sound samples due up to the given cycle.
void board_sound_catch_up(Board& board, uint64_t cycle);
// Power-on state of a loaded board.
void board_reset(Board& board);
// Emulates one video frame; writes up to 1024 mono samples. Returns 1 if the program stopped.
int board_run_frame(Board& board, int16_t* samples, int* sample_count);
