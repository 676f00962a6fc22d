// Video chip state: the renderer's work buffers and the finished frame.
#pragma once

#include <cstdint>

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 224;

struct VideoState {
    uint32_t frame[kScreenWidth * kScreenHeight]; // finished picture, 0x00RRGGBB
};

struct Board;

// Clears the renderer's work state (board reset).
void video_reset(Board& board);
// Composes the frame from the video memories into VideoState::frame.
void video_render_frame(Board& board);
// Latches the sprite list from sprite RAM for the next frame.
void video_latch_sprites(Board& board);
