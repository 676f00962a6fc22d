// Pieces shared by the renderer's files: the alpha and zoom tables, colour blending, tile pixel
// fetching and the span writer that puts a row of pixel values into the colour buffer.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "board/board.h"

namespace video_detail {

// A decoded line-mode pixel with this value is transparent.
constexpr uint32_t kLineTransparent = 0x00FF00FF;

// 4-bit tiles occupy 128 bytes, 8-bit tiles 256; tile numbers wrap at the graphics size.
constexpr uint32_t kTiles4 = 0x58000;
constexpr uint32_t kTiles8 = 0x2C000;

// Alpha from a 6-bit level: level 0 is opaque (255), level 63 invisible (0).
constexpr uint32_t alpha_from_level(uint32_t level) {
    const uint32_t x = 63 - (level & 63);
    return 4 * x + (x >> 4);
}

// Per-pixel alpha by pixel value: opaque below 192, then fading to 0 at 255.
constexpr std::array<uint8_t, 256> make_pixel_alpha() {
    std::array<uint8_t, 256> t{};
    for (uint32_t v = 0; v < 256; ++v) {
        if (v < 192) {
            t[v] = 255;
        } else {
            const uint32_t x = 255 - v;
            t[v] = static_cast<uint8_t>(4 * x + (x >> 4));
        }
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> kPixelAlpha = make_pixel_alpha();

// Line zoom reciprocals: a zoom z widens a line by (64 + z) / 64.
constexpr std::array<uint32_t, 256> make_line_zoom() {
    std::array<uint32_t, 256> t{};
    for (uint32_t z = 0; z < 256; ++z)
        t[z] = 65536 / (64 + z);
    return t;
}
inline constexpr std::array<uint32_t, 256> kLineZoom = make_line_zoom();

// Source S over destination D with alpha A (0-256): each channel (S*A + D*(256-A)) >> 8.
// Red and blue are computed together in one word; no lane carries into the next.
inline uint32_t blend(uint32_t s, uint32_t d, uint32_t a) {
    const uint32_t na = 256 - a;
    const uint32_t rb = (((s & 0xFF00FF) * a + (d & 0xFF00FF) * na) >> 8) & 0xFF00FF;
    const uint32_t g = (((s & 0x00FF00) * a + (d & 0x00FF00) * na) >> 8) & 0x00FF00;
    return rb | g;
}

// Sprite RAM word by index; indexes past the end read as 0.
inline uint32_t sprite_word(const Board& board, uint32_t index) {
    return index < kSpriteRamBytes / 4 ? board.sprite_ram[index] : 0;
}

// Fetches row `row` (0-15) of a tile as 16 pixel values. Returns false when the row is all
// transparent (out is then undefined).
inline bool tile_row(const uint8_t* graphics, uint32_t tile, bool bpp8, int row, uint8_t* out) {
    if (bpp8) {
        const uint8_t* src = graphics + static_cast<size_t>(tile % kTiles8) * 256 + row * 16;
        uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + 8, 8);
        if ((a | b) == 0)
            return false;
        std::memcpy(out, src, 16);
        return true;
    }
    const uint8_t* src = graphics + static_cast<size_t>(tile % kTiles4) * 128 + row * 8;
    uint64_t packed;
    std::memcpy(&packed, src, 8);
    if (packed == 0)
        return false;
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = src[i] >> 4;
        out[2 * i + 1] = src[i] & 15;
    }
    return true;
}

// How a span is written: replaced, blended with one alpha, or blended by pixel value.
enum class AlphaMode { Opaque, Constant, PerPixel };

// Writes n pixel values to a colour buffer row through a palette slice (value v uses pal[v]);
// value 0 is transparent. Sprites pass their depth row and record index; layers pass none.
template <AlphaMode Mode, bool Depth>
inline void write_span(uint32_t* dst, uint16_t* depth, const uint8_t* values, int n,
                       const uint32_t* pal, uint32_t alpha, uint16_t k) {
    for (int x = 0; x < n; ++x) {
        const uint32_t v = values[x];
        if (v == 0)
            continue;
        if constexpr (Depth) {
            if (k < depth[x])
                continue;
            depth[x] = k;
        }
        if constexpr (Mode == AlphaMode::Opaque) {
            dst[x] = pal[v];
        } else if constexpr (Mode == AlphaMode::Constant) {
            dst[x] = blend(pal[v], dst[x], alpha);
        } else {
            const uint32_t a = kPixelAlpha[v];
            dst[x] = a == 255 ? pal[v] : blend(pal[v], dst[x], a);
        }
    }
}

// Function pointer form of write_span, picked once per layer or sprite.
using SpanWriter = void (*)(uint32_t*, uint16_t*, const uint8_t*, int, const uint32_t*, uint32_t,
                            uint16_t);

// The span writer for an alpha setting: per_pixel, else the alpha A (255 = opaque).
inline SpanWriter pick_span_writer(bool per_pixel, uint32_t alpha, bool depth) {
    if (per_pixel)
        return depth ? write_span<AlphaMode::PerPixel, true>
                     : write_span<AlphaMode::PerPixel, false>;
    if (alpha == 255)
        return depth ? write_span<AlphaMode::Opaque, true> : write_span<AlphaMode::Opaque, false>;
    return depth ? write_span<AlphaMode::Constant, true> : write_span<AlphaMode::Constant, false>;
}

} // namespace video_detail

// Layers (tilemap.cpp): draw layer i's parts of priority `pass`.
void video_draw_block_layer(Board& board, int layer, int pass);
void video_draw_line_layer(Board& board, int layer, int pass);
// Sprites (sprite.cpp): sort the decoded list by pass, then draw one pass.
void video_sort_sprites(Board& board);
void video_draw_sprites(Board& board, int pass);
// Zoomed sprites (sprite_zoom.cpp).
void video_draw_zoomed_sprite(Board& board, const VideoSprite& s, uint16_t k, uint32_t zx,
                              uint32_t zy, video_detail::SpanWriter write, uint32_t alpha);
