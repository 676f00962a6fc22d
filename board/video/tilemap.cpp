// Tilemap layers. A layer is a 32-tile-wide map (16 or 32 tiles high) of sprite RAM words drawn
// either whole with one scroll and control word (block mode) or line by line with a scroll and
// control word per screen line (line mode, with horizontal zoom). Line mode reads its map from
// a bitmap holding 16-line strips of the map with colours resolved, each decoded at most once
// per layer and pass (line by line, as lines need them).
#include <bit>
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

namespace {

// Screen pixel (x, y) shows map pixel ((x - sx) mod 512, (y - sy) mod map height), drawn tile
// row by tile row, clipped to the screen.
template <AlphaMode Mode>
void draw_block_rows(Board& board, const LayerSetup& setup, uint32_t bank, uint32_t sx, uint32_t sy,
                     uint32_t factor) {
    const uint32_t hmask = static_cast<uint32_t>(setup.map_height) - 1;
    uint8_t values[16];
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint32_t my = (static_cast<uint32_t>(y) - sy) & hmask;
        const uint32_t row_base = bank * 512 + (my >> 4) * 32;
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
                write_span<Mode, false, false>(dst + x, nullptr, values + off, nullptr, n,
                                               board.palette_cache + (entry >> 24) * 16, factor, 0);
            x += n;
            mx = (mx + static_cast<uint32_t>(n)) & 511;
        }
    }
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

    const uint32_t sx = scroll & 0x1FF;
    const uint32_t sy = (scroll >> 16) & 0x1FF;
    // 4-bit pixels (values below 192) are all opaque under per-pixel alpha.
    if (ctl.per_pixel && setup.bpp8)
        draw_block_rows<AlphaMode::PerPixel>(board, setup, ctl.bank, sx, sy, 0);
    else if (ctl.per_pixel || ctl.alpha == 255)
        draw_block_rows<AlphaMode::Opaque>(board, setup, ctl.bank, sx, sy, 256);
    else
        draw_block_rows<AlphaMode::Constant>(board, setup, ctl.bank, sx, sy, ctl.alpha);
}

namespace {

// Decodes the tiles of line `line` of the map (bank `bank`) selected by the bits of `tiles`
// (bit c = tile column c) into the line bitmap, with palette colours resolved. The top byte
// holds each pixel's alpha by value when per_pixel is set, else 255; transparent pixels (and
// all of tile 0) become kLineTransparent.
void decode_map_line(Board& board, uint32_t bank, uint32_t line, bool bpp8, bool per_pixel,
                     uint32_t tiles) {
    uint32_t* row = board.video.line_bitmap + line * kLineBitmapSize;
    const uint32_t row_base = bank * 512 + (line >> 4) * 32;
    const int ty = static_cast<int>(line & 15);
    const uint32_t alpha_or = per_pixel ? 0 : 0xFF000000u;
    uint8_t values[16];
    while (tiles) {
        const int col = std::countr_zero(tiles);
        tiles &= tiles - 1;
        uint32_t* out = row + col * 16;
        const uint32_t entry = sprite_word(board, row_base + static_cast<uint32_t>(col));
        const uint32_t tile = entry & 0x7FFFF;
        if (tile == 0 || !tile_row(board.graphics, tile, bpp8, ty, values)) {
            for (int i = 0; i < 16; ++i)
                out[i] = kLineTransparent;
            continue;
        }
        const uint32_t* pal = board.palette_cache + (entry >> 24) * 16;
        int i = 0;
#if AW_VIDEO_SSE2
        const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
        const __m128i marker = _mm_set1_epi32(static_cast<int>(kLineTransparent));
        for (; i < 16; i += 4) {
            const uint32_t v0 = values[i], v1 = values[i + 1], v2 = values[i + 2],
                           v3 = values[i + 3];
            const __m128i vv = _mm_set_epi32(static_cast<int>(v3), static_cast<int>(v2),
                                             static_cast<int>(v1), static_cast<int>(v0));
            const __m128i a = per_pixel
                                  ? _mm_set_epi32(static_cast<int>(uint32_t{kPixelAlpha[v3]} << 24),
                                                  static_cast<int>(uint32_t{kPixelAlpha[v2]} << 24),
                                                  static_cast<int>(uint32_t{kPixelAlpha[v1]} << 24),
                                                  static_cast<int>(uint32_t{kPixelAlpha[v0]} << 24))
                                  : _mm_set1_epi32(static_cast<int>(alpha_or));
            const __m128i c = _mm_set_epi32(static_cast<int>(pal[v3]), static_cast<int>(pal[v2]),
                                            static_cast<int>(pal[v1]), static_cast<int>(pal[v0]));
            const __m128i p = _mm_or_si128(_mm_and_si128(c, rgb), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             select4(_mm_cmpeq_epi32(vv, _mm_setzero_si128()), marker, p));
        }
#endif
        for (; i < 16; ++i) {
            const uint32_t v = values[i];
            const uint32_t a = per_pixel ? uint32_t{kPixelAlpha[v]} << 24 : alpha_or;
            out[i] = v == 0 ? kLineTransparent : ((pal[v] & 0x00FFFFFF) | a);
        }
    }
}

// Which parts of the line bitmap hold what, during one layer's pass. A strip (16 map lines)
// counts as decoded for a bank, with the per-pixel alpha choice of the line that first needed
// it; its lines are then decoded tile by tile as lines need them, which gives the same
// bitmap as decoding the whole strip at once.
struct StripCache {
    uint32_t bank[32];        // 0 = not decoded (bank 0 is never drawn)
    bool per_pixel[32];       // alpha byte choice of the strip's decode
    uint32_t epoch[32];       // changes whenever the strip is decoded again
    uint32_t line_epoch[512]; // strip decode that the tiles of a bitmap line belong to
    uint32_t line_tiles[512]; // tile columns of the line decoded under that epoch
    uint32_t next_epoch;
};

// The tile columns (bits) a screen line reads: columns (j * rz / 1024 - sx) mod 512 for
// j = 0 to 319 are one run modulo 512.
uint32_t tiles_needed(uint32_t sx, uint32_t rz) {
    const uint32_t first = (0u - sx) & 511;
    const uint32_t span = ((static_cast<uint32_t>(kScreenWidth - 1) * rz) >> 10) + 1;
    const uint32_t t0 = first >> 4;
    const uint32_t count = ((first + span - 1) >> 4) - t0 + 1;
    if (count >= 32)
        return 0xFFFFFFFFu;
    const uint32_t run = (1u << count) - 1;
    return (run << t0) | (t0 ? run >> (32 - t0) : 0);
}

// Pixel j of a screen line takes bitmap column (j - sx) mod 512, or with a zoom reciprocal
// rz, column (j * rz / 1024 - sx) mod 512 (rz = 1024 without zoom). Transparent pixels are
// skipped; the others are written or blended with the line's alpha or, per pixel, the alpha
// byte of the bitmap.
template <AlphaMode Mode>
void write_line(uint32_t* dst, const uint32_t* src, uint32_t sx, uint32_t rz, uint32_t factor) {
    uint32_t j = 0;
#if AW_VIDEO_SSE2
    const __m128i marker = _mm_set1_epi32(static_cast<int>(kLineTransparent));
    const __m128i fc = _mm_set1_epi16(static_cast<short>(factor));
    for (; j < static_cast<uint32_t>(kScreenWidth); j += 4) {
        const __m128i p = _mm_set_epi32(static_cast<int>(src[((((j + 3) * rz) >> 10) - sx) & 511]),
                                        static_cast<int>(src[((((j + 2) * rz) >> 10) - sx) & 511]),
                                        static_cast<int>(src[((((j + 1) * rz) >> 10) - sx) & 511]),
                                        static_cast<int>(src[(((j * rz) >> 10) - sx) & 511]));
        const __m128i skip = _mm_cmpeq_epi32(p, marker);
        if (_mm_movemask_epi8(skip) == 0xFFFF)
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + j));
        __m128i c = p;
        if constexpr (Mode == AlphaMode::Constant) {
            c = blend4(p, d, fc, fc);
        } else if constexpr (Mode == AlphaMode::PerPixel) {
            // Factor = alpha byte, with 255 (opaque) counted as 256.
            const __m128i a = _mm_srli_epi32(p, 24);
            const __m128i f = _mm_sub_epi32(a, _mm_cmpeq_epi32(a, _mm_set1_epi32(255)));
            __m128i flo, fhi;
            spread_factors(f, flo, fhi);
            c = blend4(p, d, flo, fhi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), select4(skip, d, c));
    }
#endif
    for (; j < static_cast<uint32_t>(kScreenWidth); ++j) {
        const uint32_t p = src[(((j * rz) >> 10) - sx) & 511];
        const uint32_t d = dst[j];
        uint32_t c = p;
        if constexpr (Mode == AlphaMode::Constant)
            c = blend(p, d, factor);
        else if constexpr (Mode == AlphaMode::PerPixel)
            c = blend(p, d, kAlphaFactor[p >> 24]);
        const uint32_t mask = 0u - static_cast<uint32_t>(p != kLineTransparent);
        dst[j] = (c & mask) | (d & ~mask);
    }
}

} // namespace

void video_draw_line_layer(Board& board, int layer, int pass) {
    const LayerSetup setup = layer_setup(board, layer);
    const uint32_t base = setup.table_bank * 512;
    const uint32_t hmask = static_cast<uint32_t>(setup.map_height) - 1;
    StripCache cache;
    std::memset(cache.bank, 0, sizeof cache.bank);
    std::memset(cache.line_epoch, 0, sizeof cache.line_epoch);
    cache.next_epoch = 1;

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
        if (cache.bank[strip] != ctl.bank) {
            cache.bank[strip] = ctl.bank;
            cache.per_pixel[strip] = ctl.per_pixel;
            cache.epoch[strip] = cache.next_epoch++;
        }
        if (cache.line_epoch[m] != cache.epoch[strip]) {
            cache.line_epoch[m] = cache.epoch[strip];
            cache.line_tiles[m] = 0;
        }
        // Zoom z: each column widened by (64 + z) / 64 through the reciprocal 65536 / (64 + z)
        // (1024 for z = 0).
        const uint32_t rz = kLineZoom[ctl.zoom];
        const uint32_t missing = tiles_needed(sx, rz) & ~cache.line_tiles[m];
        if (missing) {
            decode_map_line(board, ctl.bank, m, setup.bpp8, cache.per_pixel[strip], missing);
            cache.line_tiles[m] |= missing;
        }
        const uint32_t* src = board.video.line_bitmap + m * kLineBitmapSize;
        uint32_t* dst = board.video.colour + y * kColourStride;
        if (ctl.per_pixel)
            write_line<AlphaMode::PerPixel>(dst, src, sx, rz, 0);
        else if (ctl.alpha == 255)
            write_line<AlphaMode::Opaque>(dst, src, sx, rz, 256);
        else
            write_line<AlphaMode::Constant>(dst, src, sx, rz, ctl.alpha);
    }
}
