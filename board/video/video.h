// Video chip state: the decoded sprite list, the renderer's work buffers and the finished frame,
// plus the renderer's entry points. The video memories themselves (sprite, palette and zoom RAM,
// the video registers and the palette cache) live in the board record.
#pragma once

#include <cstdint>

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 224;
constexpr int kColourStride = 512;      // line stride of the colour and depth buffers
constexpr int kLineBitmapSize = 512;    // the line-mode tilemap bitmap is 512 x 512
constexpr int kSpriteScratchSize = 256; // the zoom scratch is 256 x 256 pixel values
constexpr int kMaxSprites = 1024;

// One entry of the decoded sprite list, latched from sprite RAM at the end of a frame.
struct VideoSprite {
    int32_t y;            // signed, -512..511
    int32_t x;            // signed, -512..511
    uint8_t height;       // in tiles, 1-16
    uint8_t width;        // in tiles, 1-16
    uint8_t flip_y;       // 0/1
    uint8_t flip_x;       // 0/1
    uint8_t latched_bits; // attribute word 1 bits 28-29, kept but not drawn
    uint8_t group;        // 0-3, selects a priority nibble of VR2
    uint8_t zoom_y;       // vertical zoom index into zoom RAM
    uint8_t zoom_x;       // horizontal zoom index
    uint32_t tile;        // first tile number
    uint16_t colour;      // palette colour C
    uint8_t bpp8;         // 1 = 8 bits per pixel
    uint16_t alpha;       // alpha setting 0-7 (a byte of VR0/VR1)
};

struct VideoState {
    // Decoded sprite list, drawn by the next render.
    int32_t sprite_count;
    VideoSprite sprites[kMaxSprites];

    // Work buffers: rebuilt by every render, cleared at reset.
    uint8_t scratch[kSpriteScratchSize * kSpriteScratchSize]; // zoomed sprite assembly
    uint16_t depth[kScreenHeight * kColourStride];            // sprite depth (record index)
    uint32_t colour[kScreenHeight * kColourStride];           // picture being composed
    uint32_t line_bitmap[kLineBitmapSize * kLineBitmapSize];  // decoded line-mode strips
    uint16_t pass_order[kMaxSprites]; // sprite records sorted by pass, for one render
    uint16_t pass_start[9];           // pass p draws pass_order[pass_start[p]..pass_start[p+1])

    uint32_t frame[kScreenWidth * kScreenHeight]; // finished picture, 0x00RRGGBB
};

struct Board;

// Clears the renderer's work state (board reset).
void video_reset(Board& board);
// Composes the frame from the video memories into VideoState::frame.
void video_render_frame(Board& board);
// Latches the sprite list from sprite RAM for the next frame.
void video_latch_sprites(Board& board);

// Refreshes palette cache entry n (n < 5120) from palette RAM word n.
void video_palette_refresh(Board& board, uint32_t n);
// Rebuilds all 5120 palette cache entries (reset, state restore).
void video_palette_rebuild(Board& board);
