// Video chip renderer.
#include "board/video/video.h"

#include "board/board.h"

// Reset, render and latch do nothing here and leave the board unchanged.
void video_reset(Board&) {}
void video_render_frame(Board&) {}
void video_latch_sprites(Board&) {}
