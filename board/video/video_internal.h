// Pieces shared by the renderer's files: the alpha and zoom tables, colour blending, tile pixel
// fetching and the span writer that puts a row of pixel values into the colour buffer. On x86
// the pixel loops use SSE2, four pixels at a time; defining AW_VIDEO_SCALAR builds the plain
// loops instead, which give the same pictures.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "board/board.h"

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(AW_VIDEO_SCALAR)
#include <emmintrin.h>
#define AW_VIDEO_SSE2 1
#else
#define AW_VIDEO_SSE2 0
#endif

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
constexpr uint32_t pixel_alpha(uint32_t v) {
    const uint32_t x = 255 - v;
    return v < 192 ? 255 : 4 * x + (x >> 4);
}

constexpr std::array<uint8_t, 256> make_pixel_alpha() {
    std::array<uint8_t, 256> t{};
    for (uint32_t v = 0; v < 256; ++v)
        t[v] = static_cast<uint8_t>(pixel_alpha(v));
    return t;
}
inline constexpr std::array<uint8_t, 256> kPixelAlpha = make_pixel_alpha();

// The factor blend() uses for an alpha: 255 (opaque) becomes 256, so blending gives the
// source colour exactly and opaque pixels need no separate path.
constexpr uint32_t blend_factor(uint32_t alpha) {
    return alpha == 255 ? 256 : alpha;
}

// blend_factor of the per-pixel alpha, by pixel value.
constexpr std::array<uint16_t, 256> make_pixel_factor() {
    std::array<uint16_t, 256> t{};
    for (uint32_t v = 0; v < 256; ++v)
        t[v] = static_cast<uint16_t>(blend_factor(pixel_alpha(v)));
    return t;
}
inline constexpr std::array<uint16_t, 256> kPixelFactor = make_pixel_factor();

// blend_factor of an alpha byte, by value.
constexpr std::array<uint16_t, 256> make_alpha_factor() {
    std::array<uint16_t, 256> t{};
    for (uint32_t a = 0; a < 256; ++a)
        t[a] = static_cast<uint16_t>(blend_factor(a));
    return t;
}
inline constexpr std::array<uint16_t, 256> kAlphaFactor = make_alpha_factor();

// Line zoom reciprocals: a zoom z widens a line by (64 + z) / 64.
constexpr std::array<uint32_t, 256> make_line_zoom() {
    std::array<uint32_t, 256> t{};
    for (uint32_t z = 0; z < 256; ++z)
        t[z] = 65536 / (64 + z);
    return t;
}
inline constexpr std::array<uint32_t, 256> kLineZoom = make_line_zoom();

// Source S over destination D with factor A (0-256): each channel (S*A + D*(256-A)) >> 8,
// which is the blending rule for alphas 0-254 and plain replacement for A = 256. Red and blue
// are computed together in one word; no lane carries into the next.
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

// Fetches row `row` (0-15) of a tile as 16 pixel values, mirrored left to right when
// `reversed` is set. Returns false when the row is all transparent (out is then untouched).
inline bool tile_row(const uint8_t* graphics, uint32_t tile, bool bpp8, int row, uint8_t* out,
                     bool reversed = false) {
#if AW_VIDEO_SSE2
    __m128i px;
    if (bpp8) {
        const uint8_t* src = graphics + static_cast<size_t>(tile % kTiles8) * 256 + row * 16;
        px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(px, _mm_setzero_si128())) == 0xFFFF)
            return false;
    } else {
        const uint8_t* src = graphics + static_cast<size_t>(tile % kTiles4) * 128 + row * 8;
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_setzero_si128())) == 0xFFFF)
            return false;
        // Upper nibbles to even bytes, lower nibbles to odd bytes.
        const __m128i low = _mm_set1_epi8(15);
        px = _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(b, 4), low), _mm_and_si128(b, low));
    }
    if (reversed) {
        px = _mm_shuffle_epi32(px, _MM_SHUFFLE(0, 1, 2, 3));
        px = _mm_shufflelo_epi16(px, _MM_SHUFFLE(2, 3, 0, 1));
        px = _mm_shufflehi_epi16(px, _MM_SHUFFLE(2, 3, 0, 1));
        px = _mm_or_si128(_mm_slli_epi16(px, 8), _mm_srli_epi16(px, 8));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), px);
    return true;
#else
    uint8_t values[16];
    if (bpp8) {
        const uint8_t* src = graphics + static_cast<size_t>(tile % kTiles8) * 256 + row * 16;
        std::memcpy(values, src, 16);
    } else {
        const uint8_t* src = graphics + static_cast<size_t>(tile % kTiles4) * 128 + row * 8;
        for (int i = 0; i < 8; ++i) {
            values[2 * i] = src[i] >> 4;
            values[2 * i + 1] = src[i] & 15;
        }
    }
    uint8_t any = 0;
    for (int i = 0; i < 16; ++i)
        any |= values[i];
    if (!any)
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = values[reversed ? 15 - i : i];
    return true;
#endif
}

// How a span is written: replaced, blended with one alpha, or blended by pixel value.
enum class AlphaMode { Opaque, Constant, PerPixel };

#if AW_VIDEO_SSE2
// Four-pixel forms of the colour arithmetic (SSE2). The top byte of a blended pixel is not
// meaningful; the frame copy clears it.

// Blend factors (32-bit lanes f0..f3) spread to the 16-bit channel lanes of pixels 0-1 (lo)
// and 2-3 (hi).
inline void spread_factors(__m128i f, __m128i& lo, __m128i& hi) {
    const __m128i f16 = _mm_or_si128(f, _mm_slli_epi32(f, 16));
    lo = _mm_unpacklo_epi32(f16, f16);
    hi = _mm_unpackhi_epi32(f16, f16);
}

// blend() on four pixels with factors spread by spread_factors.
inline __m128i blend4(__m128i s, __m128i d, __m128i flo, __m128i fhi) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i lo =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), flo),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, flo)));
    const __m128i hi =
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), fhi),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, fhi)));
    return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

// Where mask lanes are all ones take a, else b.
inline __m128i select4(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
#endif

// Writes n pixel values to a colour buffer row through a palette slice (value v uses pal[v]);
// value 0 is transparent. The values are values[0..n), or with Gather values[cols[0..n)].
// Sprites pass their depth row and record index k (drawn where k >= depth, which then becomes
// k); layers pass none. `factor` is the blend factor of the constant alpha. Written without
// branches on the pixel data, which is noisy.
template <AlphaMode Mode, bool Depth, bool Gather>
void write_span(uint32_t* dst, uint16_t* depth, const uint8_t* values, const uint8_t* cols, int n,
                const uint32_t* pal, uint32_t factor, uint16_t k) {
    auto value_at = [&](int x) -> uint32_t { return Gather ? values[cols[x]] : values[x]; };
    int x = 0;
#if AW_VIDEO_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i fc = _mm_set1_epi16(static_cast<short>(factor));
    // Colours of four pixels (values v[0..3]) where the 32-bit lanes of draw are set.
    auto put4 = [&](uint32_t* out, const uint32_t v0, const uint32_t v1, const uint32_t v2,
                    const uint32_t v3, __m128i draw) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
        __m128i c = _mm_set_epi32(static_cast<int>(pal[v3]), static_cast<int>(pal[v2]),
                                  static_cast<int>(pal[v1]), static_cast<int>(pal[v0]));
        if constexpr (Mode == AlphaMode::Constant) {
            c = blend4(c, d, fc, fc);
        } else if constexpr (Mode == AlphaMode::PerPixel) {
            __m128i flo, fhi;
            spread_factors(_mm_set_epi32(kPixelFactor[v3], kPixelFactor[v2], kPixelFactor[v1],
                                         kPixelFactor[v0]),
                           flo, fhi);
            c = blend4(c, d, flo, fhi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), select4(draw, c, d));
    };
    if constexpr (!Gather) {
        // Sixteen pixels at a time: one test skips a transparent run, the masks (and the
        // depth test, on 16-bit lanes) are made for all sixteen at once.
        const __m128i k16 = _mm_set1_epi16(static_cast<short>(k));
        for (; x + 16 <= n; x += 16) {
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + x));
            const __m128i clear = _mm_cmpeq_epi8(vb, zero);
            if (_mm_movemask_epi8(clear) == 0xFFFF)
                continue;
            const __m128i opaque = _mm_xor_si128(clear, ones);
            __m128i draw_lo = _mm_unpacklo_epi8(opaque, opaque);
            __m128i draw_hi = _mm_unpackhi_epi8(opaque, opaque);
            if constexpr (Depth) {
                __m128i* dp = reinterpret_cast<__m128i*>(depth + x);
                const __m128i dep_lo = _mm_loadu_si128(dp);
                const __m128i dep_hi = _mm_loadu_si128(dp + 1);
                draw_lo = _mm_andnot_si128(_mm_cmpgt_epi16(dep_lo, k16), draw_lo);
                draw_hi = _mm_andnot_si128(_mm_cmpgt_epi16(dep_hi, k16), draw_hi);
                _mm_storeu_si128(dp, select4(draw_lo, k16, dep_lo));
                _mm_storeu_si128(dp + 1, select4(draw_hi, k16, dep_hi));
            }
            const uint8_t* v = values + x;
            put4(dst + x, v[0], v[1], v[2], v[3], _mm_unpacklo_epi16(draw_lo, draw_lo));
            put4(dst + x + 4, v[4], v[5], v[6], v[7], _mm_unpackhi_epi16(draw_lo, draw_lo));
            put4(dst + x + 8, v[8], v[9], v[10], v[11], _mm_unpacklo_epi16(draw_hi, draw_hi));
            put4(dst + x + 12, v[12], v[13], v[14], v[15], _mm_unpackhi_epi16(draw_hi, draw_hi));
        }
    }
    const __m128i kv = _mm_set1_epi32(k);
    for (; x + 4 <= n; x += 4) {
        const uint32_t v0 = value_at(x), v1 = value_at(x + 1), v2 = value_at(x + 2),
                       v3 = value_at(x + 3);
        if ((v0 | v1 | v2 | v3) == 0)
            continue;
        const __m128i vv = _mm_set_epi32(static_cast<int>(v3), static_cast<int>(v2),
                                         static_cast<int>(v1), static_cast<int>(v0));
        __m128i draw = _mm_xor_si128(_mm_cmpeq_epi32(vv, zero), ones);
        if constexpr (Depth) {
            const __m128i dep = _mm_unpacklo_epi16(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth + x)), zero);
            draw = _mm_andnot_si128(_mm_cmpgt_epi32(dep, kv), draw);
            const __m128i nd = select4(draw, kv, dep);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(depth + x), _mm_packs_epi32(nd, nd));
        }
        put4(dst + x, v0, v1, v2, v3, draw);
    }
#endif
    for (; x < n; ++x) {
        const uint32_t v = value_at(x);
        uint32_t draw = v != 0;
        if constexpr (Depth) {
            draw &= k >= depth[x];
            const uint16_t m16 = static_cast<uint16_t>(0u - draw);
            depth[x] = static_cast<uint16_t>((k & m16) | (depth[x] & ~m16));
        }
        const uint32_t mask = 0u - draw;
        const uint32_t d = dst[x];
        uint32_t c = pal[v];
        if constexpr (Mode == AlphaMode::Constant)
            c = blend(c, d, factor);
        else if constexpr (Mode == AlphaMode::PerPixel)
            c = blend(c, d, kPixelFactor[v]);
        dst[x] = (c & mask) | (d & ~mask);
    }
}

// Function pointer form of write_span, picked once per layer or sprite.
using SpanWriter = void (*)(uint32_t*, uint16_t*, const uint8_t*, const uint8_t*, int,
                            const uint32_t*, uint32_t, uint16_t);

template <bool Depth, bool Gather> SpanWriter pick_span_writer_for(bool per_pixel, uint32_t alpha) {
    if (per_pixel)
        return write_span<AlphaMode::PerPixel, Depth, Gather>;
    if (alpha == 255)
        return write_span<AlphaMode::Opaque, Depth, Gather>;
    return write_span<AlphaMode::Constant, Depth, Gather>;
}

// The span writer for an alpha setting: per_pixel, else the alpha A (255 = opaque).
inline SpanWriter pick_span_writer(bool per_pixel, uint32_t alpha, bool depth, bool gather) {
    if (depth)
        return gather ? pick_span_writer_for<true, true>(per_pixel, alpha)
                      : pick_span_writer_for<true, false>(per_pixel, alpha);
    return gather ? pick_span_writer_for<false, true>(per_pixel, alpha)
                  : pick_span_writer_for<false, false>(per_pixel, alpha);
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
                              uint32_t zy, bool per_pixel, uint32_t alpha);
