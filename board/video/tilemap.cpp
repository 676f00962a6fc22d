// Tilemap layers. A layer is a 32-tile-wide map (16 or 32 tiles high) of sprite RAM words drawn
// either whole with one scroll and control word (block mode) or line by line with a scroll and
// control word per screen line (line mode, with horizontal zoom). Line mode reads its map from
// a bitmap into which each needed 16-line strip of the map is decoded once per layer and pass.
#include <cstring>

#include "board/board.h"
#include "board/video/video.h"
#include "board/video/video_internal.h"

using namespace video_detail;

namespace {

// VR6 byte i / VR7 nibble i (both counted from the most significant end) describe layer i.
struct LayerSetup {
    uint32_t table_bank; // T: where the layer's scroll and control words live
    bool bpp8;
    int map_height; // 256 or 512 pixels
};

LayerSetup layer_setup(const Board& board, int layer) {
    const uint32_t mode = (board.vregs[6] >> (24 - 8 * layer)) & 0xFF;
    const uint32_t nib = (board.vregs[7] >> (12 - 4 * layer)) & 15;
    return {mode & 0x7F, (nib & 4) != 0, (nib & 1) ? 512 : 256};
}

// Control word: bits 0-7 map bank, 8-13 alpha level, 15 per-pixel alpha, 16-23 line zoom,
// 24-31 priority.
struct Control {
    uint32_t priority;
    uint32_t bank;
    uint32_t alpha;
    bool per_pixel;
    uint32_t zoom;
};

Control decode_control(uint32_t word) {
    return {word >> 24, word & 0xFF, alpha_from_level((word >> 8) & 63), (word & 0x8000) != 0,
            (word >> 16) & 0xFF};
}

bool bank_drawn(uint32_t bank) {
    return bank >= 10 && bank <= 31;
}

} // namespace

void video_draw_block_layer(Board& board, int layer, int pass) {
    const LayerSetup setup = layer_setup(board, layer);
    const uint32_t scroll_index = setup.table_bank * 512 + 252 + layer;
    if (scroll_index >= kSpriteRamBytes / 4)
        return;
    const uint32_t scroll = board.sprite_ram[scroll_index];
    const Control ctl = decode_control(sprite_word(board, setup.table_bank * 512 + 508 + layer));
    if (ctl.priority != static_cast<uint32_t>(pass) || !bank_drawn(ctl.bank))
        return;
    if (!ctl.per_pixel && ctl.alpha == 0)
        return; // fully transparent: the picture stays as it is

    const SpanWriter write = pick_span_writer(ctl.per_pixel, ctl.alpha, false);
    const uint32_t sx = scroll & 0x1FF;
    const uint32_t sy = (scroll >> 16) & 0x1FF;
    const uint32_t hmask = static_cast<uint32_t>(setup.map_height) - 1;
    uint8_t values[16];

    for (int y = 0; y < kScreenHeight; ++y) {
        const uint32_t my = (static_cast<uint32_t>(y) - sy) & hmask;
        const uint32_t row_base = ctl.bank * 512 + (my >> 4) * 32;
        const int ty = static_cast<int>(my & 15);
        uint32_t* dst = board.video.colour + y * kColourStride;
        uint32_t mx = (0u - sx) & 511;
        int x = 0;
        while (x < kScreenWidth) {
            const int off = static_cast<int>(mx & 15);
            int n = 16 - off;
            if (n > kScreenWidth - x)
                n = kScreenWidth - x;
            const uint32_t entry = sprite_word(board, row_base + (mx >> 4));
            if (tile_row(board.graphics, entry & 0x7FFFF, setup.bpp8, ty, values))
                write(dst + x, nullptr, values + off, n, board.palette_cache + (entry >> 24) * 16,
                      ctl.alpha, 0);
            x += n;
            mx = (mx + static_cast<uint32_t>(n)) & 511;
        }
    }
}

namespace {

// Decodes map strip `strip` (16 lines of 32 tiles) of bank `bank` into the line bitmap, with
// palette colours resolved. The top byte holds each pixel's alpha by value when per_pixel is
// set, else 255; transparent pixels (and all of tile 0) become kLineTransparent.
void decode_strip(Board& board, uint32_t bank, uint32_t strip, bool bpp8, bool per_pixel) {
    uint32_t* out = board.video.line_bitmap + strip * 16 * kLineBitmapSize;
    uint8_t values[16];
    for (uint32_t col = 0; col < 32; ++col) {
        const uint32_t entry = sprite_word(board, bank * 512 + strip * 32 + col);
        const uint32_t tile = entry & 0x7FFFF;
        const uint32_t* pal = board.palette_cache + (entry >> 24) * 16;
        for (int ty = 0; ty < 16; ++ty) {
            uint32_t* dst = out + ty * kLineBitmapSize + col * 16;
            if (tile == 0 || !tile_row(board.graphics, tile, bpp8, ty, values)) {
                for (int i = 0; i < 16; ++i)
                    dst[i] = kLineTransparent;
                continue;
            }
            for (int i = 0; i < 16; ++i) {
                const uint32_t v = values[i];
                const uint32_t a = per_pixel ? kPixelAlpha[v] : 255u;
                dst[i] = v == 0 ? kLineTransparent : ((pal[v] & 0x00FFFFFF) | (a << 24));
            }
        }
    }
}

// Writes screen line `dst` from bitmap line `src`: pixel j takes column (j - sx) mod 512, or
// with a zoom reciprocal rz, column (j * rz / 1024 - sx) mod 512.
template <AlphaMode Mode, bool Zoom>
void write_line(uint32_t* dst, const uint32_t* src, uint32_t sx, uint32_t rz, uint32_t alpha) {
    for (uint32_t j = 0; j < static_cast<uint32_t>(kScreenWidth); ++j) {
        const uint32_t col = ((Zoom ? (j * rz) >> 10 : j) - sx) & 511;
        const uint32_t p = src[col];
        if (p == kLineTransparent)
            continue;
        if constexpr (Mode == AlphaMode::Opaque) {
            dst[j] = p;
        } else if constexpr (Mode == AlphaMode::Constant) {
            dst[j] = blend(p, dst[j], alpha);
        } else {
            const uint32_t a = p >> 24;
            dst[j] = a == 255 ? p : blend(p, dst[j], a);
        }
    }
}

template <bool Zoom>
void write_line_mode(const Control& ctl, uint32_t* dst, const uint32_t* src, uint32_t sx,
                     uint32_t rz) {
    if (ctl.per_pixel)
        write_line<AlphaMode::PerPixel, Zoom>(dst, src, sx, rz, 0);
    else if (ctl.alpha == 255)
        write_line<AlphaMode::Opaque, Zoom>(dst, src, sx, rz, 255);
    else
        write_line<AlphaMode::Constant, Zoom>(dst, src, sx, rz, ctl.alpha);
}

} // namespace

void video_draw_line_layer(Board& board, int layer, int pass) {
    const LayerSetup setup = layer_setup(board, layer);
    const uint32_t base = setup.table_bank * 512;
    const uint32_t hmask = static_cast<uint32_t>(setup.map_height) - 1;
    // Bank each strip of the bitmap was decoded from during this call; 0 = not yet (0 is
    // never a drawn bank).
    uint32_t strip_bank[32] = {};

    for (int y = 0; y < kScreenHeight; ++y) {
        const Control ctl = decode_control(sprite_word(board, base + 256 + y));
        if (ctl.priority != static_cast<uint32_t>(pass) || !bank_drawn(ctl.bank))
            continue;
        if (!ctl.per_pixel && ctl.alpha == 0)
            continue;
        const uint32_t scroll = sprite_word(board, base + y);
        const uint32_t sx = scroll & 0x1FF;
        const uint32_t sy = (scroll >> 16) & 0x3FF;
        const uint32_t m = (static_cast<uint32_t>(y) - sy) & hmask;
        const uint32_t strip = m >> 4;
        if (strip_bank[strip] != ctl.bank) {
            decode_strip(board, ctl.bank, strip, setup.bpp8, ctl.per_pixel);
            strip_bank[strip] = ctl.bank;
        }
        const uint32_t* src = board.video.line_bitmap + m * kLineBitmapSize;
        uint32_t* dst = board.video.colour + y * kColourStride;
        if (ctl.zoom == 0)
            write_line_mode<false>(ctl, dst, src, sx, 0);
        else
            write_line_mode<true>(ctl, dst, src, sx, kLineZoom[ctl.zoom]);
    }
}
