// Board reset and the frame driver.
#include "board/frame.h"

#include "board/board.h"

void board_sound_catch_up(Board&, uint64_t) {}
void board_reset(Board& board) {
    sh2_reset(board.cpu);
}
int board_run_frame(Board& board, int16_t*, int* sample_count) {
    if (sample_count)
        *sample_count = 0;
    board.frame_counter++;
    return 0;
}
