// Scene building for the video tests: a board with a zeroed graphics memory, and helpers that
// write palette entries, tiles, tilemap entries, layer tables and sprites the way the game
// program lays them out in the video memories. Also the comparison of a rendered frame with an
// expected picture and with its golden image.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"
#include "board/video/video.h"

struct VideoBoardDeleter {
    void operator()(Board* b) const;
};
using VideoBoard = std::unique_ptr<Board, VideoBoardDeleter>;

// A zero-filled board with a zeroed 44 MiB graphics memory and a reset video state.
VideoBoard make_video_board();

// Palette entry n = 0xRRGGBB (stored as the SH-2 word, cache refreshed).
void set_colour(Board& b, uint32_t n, uint32_t rgb);
// Pixel (x, y) of a 4-bit tile / of an 8-bit tile.
void set_tile4(Board& b, uint32_t tile, int x, int y, uint8_t v);
void set_tile8(Board& b, uint32_t tile, int x, int y, uint8_t v);
// Every pixel of a 4-bit tile set to v.
void fill_tile4(Board& b, uint32_t tile, uint8_t v);
// Tilemap entry (row, column) of the map at bank `bank`.
void set_map(Board& b, uint32_t bank, int row, int col, uint32_t tile, uint32_t colour);

// Control word of a layer or line: map bank, priority, alpha level, per-pixel alpha, line zoom.
uint32_t layer_control(uint32_t bank, uint32_t priority, uint32_t level = 0, bool per_pixel = false,
                       uint32_t zoom = 0);

// Enables layer i with its VR6 byte (line mode, table bank) and VR7 nibble bits.
void enable_layer(Board& b, int layer, uint32_t table_bank, bool line_mode, bool bpp8 = false,
                  bool tall = false);
// Block mode: the layer's scroll and control words in its table bank.
void set_block_words(Board& b, int layer, uint32_t table_bank, uint32_t sx, uint32_t sy,
                     uint32_t control);
// Line mode: line y's scroll and control words.
void set_line_words(Board& b, uint32_t table_bank, int y, uint32_t sx, uint32_t sy,
                    uint32_t control);
// The picture's table bank P (VR7 bits 24-31) and the per-line background colour.
void set_picture_bank(Board& b, uint32_t bank);
void set_background(Board& b, int y, uint32_t rgb);

struct SpriteDesc {
    int x = 0, y = 0;
    int width = 1, height = 1; // tiles
    uint32_t tile = 0;
    uint32_t colour = 0;
    bool flip_x = false, flip_y = false, bpp8 = false;
    uint32_t group = 0;
    uint32_t alpha = 0;              // alpha setting 0-7
    uint32_t zoom_x = 0, zoom_y = 0; // zoom RAM indexes
};
// Writes sprite n's attribute words.
void set_sprite(Board& b, uint32_t n, const SpriteDesc& s);
// Display list entry k.
void set_list_entry(Board& b, int k, uint32_t sprite, bool last);
// Zoom RAM halfword n.
void set_zoom(Board& b, uint32_t n, uint16_t factor);

// A 320 x 224 picture, initialised to one colour.
std::vector<uint32_t> solid_picture(uint32_t rgb);
// Per-line background picture: line y has colour bg(y).
template <typename F> std::vector<uint32_t> line_picture(F bg) {
    std::vector<uint32_t> p(kScreenWidth * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            p[y * kScreenWidth + x] = bg(y);
    return p;
}
void fill_rect(std::vector<uint32_t>& p, int x0, int y0, int x1, int y1, uint32_t rgb);

// The frame equals the expected picture (reports the first differences).
::testing::AssertionResult frame_equals(const Board& b, const std::vector<uint32_t>& expected);
// The frame equals tests/golden/<name>.png. A mismatch writes <name>.actual.png and
// <name>.diff.png into the build folder's golden_out. With AW_REBASELINE_GOLDEN set in the
// environment the golden image is rewritten from the frame instead.
::testing::AssertionResult frame_matches_golden(const Board& b, const std::string& name);
// The comparison behind it, with the golden file and the output folder given.
::testing::AssertionResult frame_matches_image(const Board& b, const std::string& golden,
                                               const std::string& out_dir, const std::string& name);
