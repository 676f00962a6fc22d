// Board reset and the frame driver.
#include "board/frame.h"

#include "board/board.h"

void board_sound_catch_up(Board&, uint64_t) {}
