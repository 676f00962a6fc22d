// Sprites: the latch of the display list into decoded records at the end of a frame, the
// per-frame sort of the records into the eight priority passes, and the drawing of one pass.
// Unzoomed sprites are drawn straight from the tile data; zoomed ones go through the scratch
// (sprite_zoom.cpp). A depth buffer of record indexes keeps later records in front of earlier
// ones across passes.
#include <cstring>

#include "board/board.h"
#include "board/video/video.h"
#include "board/video/video_internal.h"

using namespace video_detail;

namespace {

constexpr uint32_t kListWord = 0xE00; // the display list starts at sprite RAM word 0xE00

int32_t sign_extend10(uint32_t v) {
    return static_cast<int32_t>((v & 0x3FF) ^ 0x200) - 0x200;
}

// Attribute words of sprite n (4n, 4n + 1, 4n + 2):
//   word 0: bits 16-25 Y, bits 0-9 X (signed)
//   word 1: 31 flip Y, 28-29 latched, 24-27 height-1, 16-23 zoom Y index, 15 flip X,
//           12-13 group, 8-11 width-1, 0-7 zoom X index
//   word 2: 24-31 colour, 23 8 bits per pixel, 20-22 alpha setting, 0-18 first tile
VideoSprite decode_sprite(const Board& board, uint32_t n) {
    const uint32_t w0 = board.sprite_ram[4 * n];
    const uint32_t w1 = board.sprite_ram[4 * n + 1];
    const uint32_t w2 = board.sprite_ram[4 * n + 2];
    VideoSprite s{};
    s.y = sign_extend10(w0 >> 16);
    s.x = sign_extend10(w0);
    s.height = static_cast<uint8_t>(((w1 >> 24) & 15) + 1);
    s.width = static_cast<uint8_t>(((w1 >> 8) & 15) + 1);
    s.flip_y = static_cast<uint8_t>(w1 >> 31);
    s.flip_x = static_cast<uint8_t>((w1 >> 15) & 1);
    s.latched_bits = static_cast<uint8_t>((w1 >> 28) & 3);
    s.group = static_cast<uint8_t>((w1 >> 12) & 3);
    s.zoom_y = static_cast<uint8_t>(w1 >> 16);
    s.zoom_x = static_cast<uint8_t>(w1);
    s.tile = w2 & 0x7FFFF;
    s.colour = static_cast<uint16_t>(w2 >> 24);
    s.bpp8 = static_cast<uint8_t>((w2 >> 23) & 1);
    s.alpha = static_cast<uint16_t>((w2 >> 20) & 7);
    return s;
}

// Zoom RAM halfword n: the upper half of word n / 2 for even n, the lower half for odd n.
uint32_t zoom_factor(const Board& board, uint32_t n) {
    const uint32_t word = board.zoom_ram[(n & 0xFF) >> 1];
    return (n & 1) ? (word & 0xFFFF) : (word >> 16);
}

// Priority pass of a group: VR2 bits 28-31 for group 0 down to bits 16-19 for group 3.
uint32_t group_pass(const Board& board, uint32_t group) {
    return (board.vregs[2] >> (28 - 4 * group)) & 15;
}

void draw_unzoomed(Board& board, const VideoSprite& s, uint16_t k, SpanWriter write,
                   uint32_t alpha) {
    const int w = s.width * 16;
    const int h = s.height * 16;
    const int x0 = s.x < 0 ? 0 : s.x;
    const int x1 = s.x + w > kScreenWidth ? kScreenWidth : s.x + w;
    const int y0 = s.y < 0 ? 0 : s.y;
    const int y1 = s.y + h > kScreenHeight ? kScreenHeight : s.y + h;
    if (x0 >= x1 || y0 >= y1)
        return;
    // Displayed tile columns that reach the screen.
    const int c0 = (x0 - s.x) >> 4;
    const int c1 = (x1 - 1 - s.x) >> 4;
    const uint32_t* pal = board.palette_cache + (s.colour & 0xFF) * 16;
    VideoState& v = board.video;
    uint8_t values[256 + 16];

    for (int sy = y0; sy < y1; ++sy) {
        const int r = sy - s.y;
        const int src_row = s.flip_y ? h - 1 - r : r;
        const uint32_t tile_base = s.tile + static_cast<uint32_t>(src_row >> 4) * s.width;
        bool any = false;
        for (int dc = c0; dc <= c1; ++dc) {
            uint8_t* out = values + dc * 16;
            const int c = s.flip_x ? s.width - 1 - dc : dc;
            if (tile_row(board.graphics, tile_base + c, s.bpp8, src_row & 15, out, s.flip_x))
                any = true;
            else
                std::memset(out, 0, 16);
        }
        if (!any)
            continue;
        const int off = sy * kColourStride + x0;
        write(v.colour + off, v.depth + off, values + (x0 - s.x), nullptr, x1 - x0, pal, alpha, k);
    }
}

} // namespace

void video_latch_sprites(Board& board) {
    VideoState& v = board.video;
    int k = 0;
    while (k < kMaxSprites) {
        const uint32_t word = board.sprite_ram[kListWord + k / 2];
        const uint32_t entry = (k & 1) ? (word & 0xFFFF) : (word >> 16);
        v.sprites[k] = decode_sprite(board, entry & 0x3FF);
        ++k;
        if (entry & 0x4000)
            break;
    }
    v.sprite_count = k;
}

void video_sort_sprites(Board& board) {
    VideoState& v = board.video;
    const int count =
        v.sprite_count < 0 ? 0 : (v.sprite_count > kMaxSprites ? kMaxSprites : v.sprite_count);
    uint16_t per_pass[9] = {};
    for (int k = 0; k < count; ++k) {
        const uint32_t p = group_pass(board, v.sprites[k].group & 3);
        if (p < 8)
            ++per_pass[p + 1];
    }
    v.pass_start[0] = 0;
    for (int p = 0; p < 8; ++p)
        v.pass_start[p + 1] = static_cast<uint16_t>(v.pass_start[p] + per_pass[p + 1]);
    uint16_t fill[8];
    std::memcpy(fill, v.pass_start, sizeof fill);
    for (int k = 0; k < count; ++k) {
        const uint32_t p = group_pass(board, v.sprites[k].group & 3);
        if (p < 8)
            v.pass_order[fill[p]++] = static_cast<uint16_t>(k);
    }
}

void video_draw_sprites(Board& board, int pass) {
    VideoState& v = board.video;
    for (int i = v.pass_start[pass]; i < v.pass_start[pass + 1]; ++i) {
        const uint16_t k = v.pass_order[i];
        const VideoSprite& s = v.sprites[k];
        // Records come from the latch or a restored state; sizes outside 1-16 and positions
        // outside -512..511 (which the latch never makes) are not drawn.
        if (s.width < 1 || s.width > 16 || s.height < 1 || s.height > 16 || s.x < -512 ||
            s.x > 511 || s.y < -512 || s.y > 511)
            continue;
        const uint32_t zx = zoom_factor(board, s.zoom_x);
        const uint32_t zy = zoom_factor(board, s.zoom_y);
        if (zx == 0 || zy == 0)
            continue;
        // Alpha setting s is byte s mod 4 (from the top) of VR0 for s < 4, of VR1 otherwise:
        // bit 7 = alpha by pixel value, else bits 0-5 an alpha level.
        const uint32_t setting = s.alpha & 7;
        const uint32_t byte = (board.vregs[setting >> 2] >> (24 - 8 * (setting & 3))) & 0xFF;
        // 4-bit pixels (values below 192) are all opaque under per-pixel alpha.
        const bool per_pixel = (byte & 0x80) != 0 && s.bpp8;
        const uint32_t alpha = (byte & 0x80) ? 255 : alpha_from_level(byte & 63);
        if (zx == 1024 && zy == 1024)
            draw_unzoomed(board, s, k, pick_span_writer(per_pixel, alpha, k > 0, false), alpha);
        else
            video_draw_zoomed_sprite(board, s, k, zx, zy, per_pixel, alpha);
    }
}
