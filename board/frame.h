// Board reset and the frame driver.
#pragma once

#include <cstdint>

struct Board;

// Generates the sound samples due up to the given cycle.
void board_sound_catch_up(Board& board, uint64_t cycle);
