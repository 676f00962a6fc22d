// The renderer's frame: the palette cache, reset of the work state, and the composition of one
// picture: per-line background, the eight priority passes of sprites and layers, the per-line
// blend and the copy to the frame buffer.
#include <cstring>

#include "board/board.h"
#include "board/video/video.h"
#include "board/video/video_internal.h"

using namespace video_detail;

void video_palette_refresh(Board& board, uint32_t n) {
    if (n < kPaletteWords)
        board.palette_cache[n] = 0xFF000000u | (board.palette_ram[n] >> 8);
}

void video_palette_rebuild(Board& board) {
    for (uint32_t n = 0; n < kPaletteWords; ++n)
        board.palette_cache[n] = 0xFF000000u | (board.palette_ram[n] >> 8);
}

void video_reset(Board& board) {
    VideoState& v = board.video;
    v.sprite_count = 0;
    std::memset(v.sprites, 0, sizeof v.sprites);
    std::memset(v.scratch, 0, sizeof v.scratch);
    std::memset(v.depth, 0, sizeof v.depth);
    std::memset(v.colour, 0, sizeof v.colour);
    std::memset(v.line_bitmap, 0, sizeof v.line_bitmap);
    std::memset(v.pass_order, 0, sizeof v.pass_order);
    std::memset(v.pass_start, 0, sizeof v.pass_start);
    std::memset(v.frame, 0, sizeof v.frame);
}

namespace {

// VR7 bits 24-31: the table bank holding per-line background and blend words.
uint32_t picture_bank(const Board& board) {
    return board.vregs[7] >> 24;
}

void fill_background(Board& board) {
    const uint32_t base = picture_bank(board) * 512;
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint32_t c = sprite_word(board, base + y) >> 8;
        uint32_t* row = board.video.colour + y * kColourStride;
        for (int x = 0; x < kScreenWidth; ++x)
            row[x] = c;
    }
}

// Blend word per line: bits 8-31 colour, bit 7 fill, bits 0-6 strength s (toward the colour
// by 2s/256).
void line_blend(Board& board) {
    const uint32_t base = picture_bank(board) * 512 + 256;
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint32_t index = base + y;
        if (index >= kSpriteRamBytes / 4)
            continue;
        const uint32_t word = board.sprite_ram[index];
        const uint32_t c = word >> 8;
        uint32_t* row = board.video.colour + y * kColourStride;
        if (word & 0x80) {
            for (int x = 0; x < kScreenWidth; ++x)
                row[x] = c;
        } else if (const uint32_t s = word & 0x7F; s != 0) {
            for (int x = 0; x < kScreenWidth; ++x)
                row[x] = blend(c, row[x], 2 * s);
        }
    }
}

} // namespace

void video_render_frame(Board& board) {
    VideoState& v = board.video;
    std::memset(v.depth, 0, sizeof v.depth);
    fill_background(board);
    video_sort_sprites(board);

    const uint32_t vr6 = board.vregs[6];
    const uint32_t vr7 = board.vregs[7];
    const int blend_pass = static_cast<int>(board.vregs[2] & 15);
    for (int pass = 0; pass < 8; ++pass) {
        video_draw_sprites(board, pass);
        for (int layer = 0; layer < 4; ++layer) {
            if (!((vr7 >> (12 - 4 * layer)) & 8))
                continue;
            if ((vr6 >> (24 - 8 * layer)) & 0x80)
                video_draw_line_layer(board, layer, pass);
            else
                video_draw_block_layer(board, layer, pass);
        }
        if (pass == blend_pass)
            line_blend(board);
    }

    for (int y = 0; y < kScreenHeight; ++y) {
        const uint32_t* src = v.colour + y * kColourStride;
        uint32_t* dst = v.frame + y * kScreenWidth;
        for (int x = 0; x < kScreenWidth; ++x)
            dst[x] = src[x] & 0x00FFFFFF;
    }
}
