// The renderer against a plain reference: random scenes (every register, table and sprite field
// drawn at random, including banks past the end of sprite RAM, huge and zero zooms, flips and
// screen edges) rendered by the renderer and by a slow pixel-by-pixel transcription of the
// drawing rules below, which must agree exactly. The reference decodes whole line-mode strips,
// tests every pixel one at a time and has no fast paths, so it checks the renderer's caching,
// clipping and four- and sixteen-pixel loops.
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "video_scene.h"

namespace {

// ---- the reference ----

struct Ref {
    // The board is held by reference and only read, so a Ref must not outlive it, and the renderer
    // can draw the same memories again afterwards.
    const Board& b;
    std::vector<uint32_t> colour = std::vector<uint32_t>(kScreenWidth * kScreenHeight);
    // For each pixel, the number of the last record above 0 that drew there. It starts at 0, which
    // blocks nothing, and is kept across all eight passes.
    std::vector<uint16_t> depth = std::vector<uint16_t>(kScreenWidth * kScreenHeight);
    // Decoded line-mode pixels in 32 strips of 16 rows: alpha in the top byte, colour below, and
    // 0x00FF00FF for a transparent pixel.
    std::vector<uint32_t> bitmap = std::vector<uint32_t>(512 * 512);

    // Sprite RAM ends at word 0x3FFF, so bank 32 (word 0x4000) is the first past the end. Such
    // reads give 0 instead of indexing outside the array.
    uint32_t word(uint32_t i) const { return i <= 0x3FFF ? b.sprite_ram[i] : 0; }

    // Turns a 6-bit level into a weight, where a higher level is more transparent: 0 gives 4 * 63
    // + 3 = 255, 31 gives 128 + 2 = 130, and 63 gives 0. Callers mask the level to 63, since a
    // larger one would wrap the subtraction.
    static uint32_t level_alpha(uint32_t a) {
        const uint32_t x = 63 - a;
        return 4 * x + (x >> 4);
    }
    // The per-pixel form: values below 192 are opaque, then the weight falls from 255 at 192 to 0
    // at 255. A 4-bit pixel is at most 15, so it is opaque here.
    static uint32_t value_alpha(uint32_t v) {
        if (v < 192)
            return 255;
        const uint32_t x = 255 - v;
        return 4 * x + (x >> 4);
    }
    // The weights add up to 256, so a channel cannot overflow into its neighbour. For 200 over 100
    // at weight 130: (26000 + 12600) >> 8 = 150. Weight 0 returns the destination unchanged.
    // Weight 255 has to be a case of its own, because the formula would still let 1/256 of the
    // destination through.
    static uint32_t mix(uint32_t s, uint32_t d, uint32_t a) {
        if (a == 255)
            return s & 0xFFFFFF;
        uint32_t out = 0;
        for (int sh = 0; sh <= 16; sh += 8) {
            const uint32_t c = (((s >> sh) & 255) * a + ((d >> sh) & 255) * (256 - a)) >> 8;
            out |= c << sh;
        }
        return out;
    }
    // Both depths cover the same 44 MiB (0x2C000 * 256 = 0x58000 * 128), and a tile number past
    // the end wraps to the start. In 4-bit tiles the even x is the upper half of the byte. x and y
    // must be 0-15.
    uint32_t pixel(uint32_t tile, bool bpp8, int x, int y) const {
        if (bpp8)
            return b.graphics[(tile % 0x2C000) * 256 + y * 16 + x];
        const uint8_t byte = b.graphics[(tile % 0x58000) * 128 + y * 8 + x / 2];
        return (x & 1) ? byte & 15 : byte >> 4;
    }
    void put(int x, int y, uint32_t c) { colour[y * kScreenWidth + x] = c; }
    uint32_t get(int x, int y) const { return colour[y * kScreenWidth + x]; }

    void block_layer(int i, int pass, uint32_t t, bool bpp8, int h) {
        // Table banks of 32 and up draw nothing. Testing the scroll word is enough: in bank 31 the
        // last control word is 31 * 512 + 511 = 0x3FFF, still inside.
        if (t * 512 + 252 + i > 0x3FFF)
            return;
        const uint32_t scroll = word(t * 512 + 252 + i), ctl = word(t * 512 + 508 + i);
        const uint32_t bank = ctl & 255;
        // The whole priority byte is compared with the pass, so a layer with priority 8-255 is
        // never drawn.
        if ((ctl >> 24) != static_cast<uint32_t>(pass) || bank < 10 || bank > 31)
            return;
        const bool ppa = ctl & 0x8000;
        const uint32_t a = level_alpha((ctl >> 8) & 63);
        const int sx = scroll & 0x1FF, sy = (scroll >> 16) & 0x1FF;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                // The remainder of a negative number is negative in C++, hence the second wrap: x
                // = 0 with scroll 1 gives -1, then 511.
                const int mx = ((x - sx) % 512 + 512) % 512, my = ((y - sy) % h + h) % h;
                const uint32_t e = word(bank * 512 + (my / 16) * 32 + mx / 16);
                // Tile 0 is decoded like any other tile here, whereas line_layer treats it as
                // blank.
                const uint32_t v = pixel(e & 0x7FFFF, bpp8, mx % 16, my % 16);
                if (v == 0)
                    continue;
                const uint32_t c = b.palette_cache[(e >> 24) * 16 + v];
                put(x, y, mix(c, get(x, y), ppa ? value_alpha(v) : a));
            }
    }

    // Each screen line has its own scroll and control word. Its map row is decoded into the bitmap
    // as a strip on first use, and the line is then sampled from there.
    void line_layer(int pass, uint32_t t, bool bpp8, int h) {
        int strip_bank[32];
        // No bank is -1, so each strip is decoded afresh in every call. The bitmap may still hold
        // another layer's pixels from an earlier call.
        for (int& s : strip_bank)
            s = -1;
        for (int y = 0; y < kScreenHeight; ++y) {
            const uint32_t scroll = word(t * 512 + y), ctl = word(t * 512 + 256 + y);
            const uint32_t bank = ctl & 255;
            const bool ppa = ctl & 0x8000;
            const uint32_t a = level_alpha((ctl >> 8) & 63);
            if ((ctl >> 24) != static_cast<uint32_t>(pass) || bank < 10 || bank > 31)
                continue;
            // Skipping an invisible line before the decode matters, as it must not decide which
            // alpha bytes a strip is given.
            if (!ppa && a == 0)
                continue;
            // The tenth scroll bit has no effect after the wrap, because h is 256 or 512 and
            // divides 512.
            const int sx = scroll & 0x1FF, sy = (scroll >> 16) & 0x3FF;
            const int m = ((y - sy) % h + h) % h;
            const int r = m / 16;
            // Strips are keyed by bank alone, so their alpha bytes come from the line that caused
            // the decode. If that line used a fixed level, a later per-pixel line with the same
            // bank finds 255 everywhere and draws opaque. The renderer has to agree on this.
            if (strip_bank[r] != static_cast<int>(bank)) {
                strip_bank[r] = static_cast<int>(bank);
                for (int ly = 0; ly < 16; ++ly)
                    for (int col = 0; col < 512; ++col) {
                        const uint32_t e = word(bank * 512 + r * 32 + col / 16);
                        const uint32_t tile = e & 0x7FFFF;
                        const uint32_t v = tile ? pixel(tile, bpp8, col % 16, ly) : 0;
                        // Opaque magenta has 0xFF in its top byte and so differs from the marker.
                        // Per-pixel magenta of alpha 0 equals it, but would leave the picture
                        // unchanged anyway.
                        bitmap[(r * 16 + ly) * 512 + col] =
                            v == 0 ? 0x00FF00FFu
                                   : ((b.palette_cache[(e >> 24) * 16 + v] & 0xFFFFFF) |
                                      (ppa ? value_alpha(v) : 255) << 24);
                    }
            }
            const uint32_t z = (ctl >> 16) & 255;
            for (int j = 0; j < kScreenWidth; ++j) {
                // The step is in 1/1024 source pixels and is truncated before the multiplication.
                // With z = 64 it is 65536 / 128 = 512, so screen pixel 100 reads source pixel 50.
                // Scroll is subtracted after the zoom and thus counts source pixels.
                const int src = z ? static_cast<int>((j * (65536 / (64 + z))) / 1024) : j;
                const uint32_t p = bitmap[m * 512 + ((src - sx) % 512 + 512) % 512];
                if (p == 0x00FF00FFu)
                    continue;
                put(j, y, mix(p, get(j, y), ppa ? p >> 24 : a));
            }
        }
    }

    void sprite_pixel(int x, int y, uint32_t v, uint32_t k, uint32_t colour_base, bool ppa,
                      uint32_t a) {
        // This must come before the depth lookup, which would index outside the array. Transparent
        // pixels also leave here and do not touch the depth.
        if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight || v == 0)
            return;
        uint16_t& d = depth[y * kScreenWidth + x];
        // Depth outlives a pass: once record 5 has drawn in pass 1, record 3 is rejected there in
        // pass 2. Record 0 ignores the depth and does not change it, so it draws over whatever is
        // there.
        if (k > 0 && k < d)
            return;
        put(x, y, mix(b.palette_cache[colour_base + v], get(x, y), ppa ? value_alpha(v) : a));
        if (k > 0)
            d = static_cast<uint16_t>(k);
    }

    void sprites(int pass) {
        for (int k = 0; k < b.video.sprite_count; ++k) {
            const VideoSprite& s = b.video.sprites[k];
            // Group 0 takes its pass from bits 28-31 and group 3 from bits 16-19. A value of 8-15
            // matches no pass and hides the group.
            if (((b.vregs[2] >> (28 - 4 * s.group)) & 15) != static_cast<uint32_t>(pass))
                continue;
            auto zoom = [&](uint32_t n) {
                const uint32_t w = b.zoom_ram[n / 2];
                return (n & 1) ? w & 0xFFFF : w >> 16;
            };
            const uint32_t zx = zoom(s.zoom_x), zy = zoom(s.zoom_y);
            if (zx == 0 || zy == 0)
                continue;
            // Settings 0-3 are the bytes of register 0 and 4-7 those of register 1, highest byte
            // first: setting 5 is bits 16-23 of register 1.
            const uint32_t byte = (b.vregs[s.alpha / 4] >> (24 - 8 * (s.alpha % 4))) & 255;
            const bool ppa = byte & 0x80;
            const uint32_t a = level_alpha(byte & 63);
            const uint32_t cb = s.colour * 16;
            auto src = [&](int ux, int uy) {
                // Tiles are numbered row by row: in a sprite 3 tiles wide, pixel (20, 17) lies in
                // tile + 3 + 1.
                return pixel(s.tile + (uy / 16) * s.width + ux / 16, s.bpp8, ux % 16, uy % 16);
            };
            const int w = s.width * 16, h = s.height * 16;
            if (zx == 1024 && zy == 1024) {
                for (int dy = 0; dy < h; ++dy)
                    for (int dx = 0; dx < w; ++dx)
                        sprite_pixel(s.x + dx, s.y + dy,
                                     src(s.flip_x ? w - 1 - dx : dx, s.flip_y ? h - 1 - dy : dy), k,
                                     cb, ppa, a);
                continue;
            }
            // Size in 1/1024 pixels, rounded to whole pixels. One tile at factor 700 gives
            // 16777216 / 700 = 23967, and (23967 + 512) >> 10 = 23. A large factor can round to 0,
            // which draws nothing.
            const int64_t dw = ((int64_t{s.width} << 24) / zx + 512) >> 10;
            const int64_t dh = ((int64_t{s.height} << 24) / zy + 512) >> 10;
            for (int64_t r = 0; r < dh && s.y + r < kScreenHeight; ++r) {
                // A flip counts back from the last destination row, not the last source row, so
                // the sampled rows are those of the unflipped sprite in reverse.
                const int64_t ay = s.flip_y ? int64_t{zy} * (dh - 1 - r) : int64_t{zy} * r;
                for (int64_t i = 0; i < dw && s.x + i < kScreenWidth; ++i) {
                    const int64_t ax = s.flip_x ? int64_t{zx} * (dw - 1 - i) : int64_t{zx} * i;
                    sprite_pixel(
                        static_cast<int>(s.x + i), static_cast<int>(s.y + r),
                        src(static_cast<int>((ax >> 10) & 255), static_cast<int>((ay >> 10) & 255)),
                        k, cb, ppa, a);
                }
            }
        }
    }

    void render() {
        // A picture bank of 32 or more reads as zero words, giving a black background.
        const uint32_t p = b.vregs[7] >> 24;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                put(x, y, word(p * 512 + y) >> 8);
        // Within a pass the sprites come first, then layers 0 to 3, each over what is already
        // there.
        for (int pass = 0; pass < 8; ++pass) {
            sprites(pass);
            for (int i = 0; i < 4; ++i) {
                const uint32_t nib = (b.vregs[7] >> (12 - 4 * i)) & 15;
                const uint32_t mode = (b.vregs[6] >> (24 - 8 * i)) & 255;
                if (!(nib & 8))
                    continue;
                const int h = (nib & 1) ? 512 : 256;
                if (mode & 0x80)
                    line_layer(pass, mode & 0x7F, nib & 4, h);
                else
                    block_layer(i, pass, mode & 0x7F, nib & 4, h);
            }
            // The blend runs at most once, after the chosen pass, so later passes are drawn over
            // it untouched. A value of 8-15 means no blend at all.
            if (static_cast<uint32_t>(pass) != (b.vregs[2] & 15))
                continue;
            for (int y = 0; y < kScreenHeight; ++y) {
                if (p * 512 + 256 + y > 0x3FFF)
                    continue;
                // Bit 7 replaces the line with the colour. Otherwise strength 1-127 is doubled
                // into a weight, so 64 mixes half and half and 127 reaches 254.
                const uint32_t bw = word(p * 512 + 256 + y), s = bw & 0x7F;
                for (int x = 0; x < kScreenWidth; ++x) {
                    if (bw & 0x80)
                        put(x, y, bw >> 8);
                    else if (s)
                        put(x, y, mix(bw >> 8, get(x, y), 2 * s));
                }
            }
        }
    }
};

// ---- random scenes ----

struct Rng {
    // The state is the whole generator, so a seed replays its scene. Adding or reordering draws
    // changes every scene after that point.
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }
    bool chance(uint32_t percent) { return below(100) < percent; }
};

// Tiles 1-63 (4-bit) and 32-63 (8-bit, overlapping the 4-bit ones) carry patterns with
// transparent runs; pixel values favour the per-pixel alpha range.
void random_graphics(Board& b, Rng& rng) {
    // Starting at byte 128 leaves 4-bit tile 0 blank. 8-bit tile 0 covers bytes 0-255, so its
    // lower half does get pixels.
    for (uint32_t i = 128; i < 64 * 256; ++i) {
        const uint32_t kind = rng.below(10);
        b.graphics[i] = kind < 3   ? 0
                        : kind < 5 ? static_cast<uint8_t>(192 + rng.below(64))
                                   : static_cast<uint8_t>(rng.next());
    }
    // Some all-transparent rows.
    for (int n = 0; n < 40; ++n)
        for (int i = 0; i < 16; ++i)
            b.graphics[128 + rng.below(63 * 128 / 16) * 16 + i] = 0;
}

uint32_t random_tile(Rng& rng) {
    // Numbers from 0x58000 wrap to tiles 0-63 at both depths. 0x58000 itself decodes tile 0's
    // pixels without being tile 0, so line mode does not blank it.
    return rng.chance(10) ? 0 : rng.chance(5) ? 0x58000 + rng.below(64) : rng.below(64);
}

void random_scene(Board& b, Rng& rng) {
    random_graphics(b, rng);
    for (uint32_t n = 0; n < kPaletteWords; ++n)
        b.palette_ram[n] = rng.next();
    // The words above were written straight to palette RAM, and drawing takes its colours from the
    // cache.
    video_palette_rebuild(b);
    // Sprite RAM: banks 8-31 hold maps and tables at random; sprite words stay below.
    for (uint32_t i = 8 * 512; i < 16384; ++i)
        b.sprite_ram[i] = rng.next();
    for (uint32_t bank = 10; bank < 32; ++bank)
        for (uint32_t e = 0; e < 512; ++e)
            b.sprite_ram[bank * 512 + e] = rng.below(256) << 24 | random_tile(rng);
    auto control = [&](uint32_t bank) {
        const uint32_t prio = rng.chance(10) ? rng.below(256) : rng.below(8);
        const uint32_t level = rng.chance(30) ? 0 : rng.chance(10) ? 63 : rng.below(64);
        const uint32_t zoom = rng.chance(40) ? 0 : rng.below(256);
        return prio << 24 | zoom << 16 | (rng.chance(30) ? 0x8000u : 0u) | level << 8 | bank;
    };
    // One bank in ten is drawn from 0-39, to reach the banks on both sides of 10-31 that must be
    // rejected.
    auto bank = [&]() { return rng.chance(10) ? rng.below(40) : 10 + rng.below(22); };
    // Table banks 8 and 9 (and random ones) hold layer words; 8 also the picture's.
    for (uint32_t t : {8u, 9u})
        for (int i = 0; i < 4; ++i) {
            b.sprite_ram[t * 512 + 252 + i] = rng.next() & 0x03FF03FF;
            b.sprite_ram[t * 512 + 508 + i] = control(bank());
        }
    for (uint32_t t = 20; t < 24; ++t)
        for (int y = 0; y < kScreenHeight; ++y) {
            // Runs of lines sharing a bank, so strips are reused, with occasional changes.
            b.sprite_ram[t * 512 + y] = rng.next() & 0x03FF03FF;
            b.sprite_ram[t * 512 + 256 + y] = control(y % 37 < 30 ? 10 + t : bank());
        }
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint32_t kind = rng.below(10);
        b.sprite_ram[8 * 512 + 256 + y] = (rng.next() << 8) | (kind == 0  ? 0x80u
                                                               : kind < 4 ? rng.below(128)
                                                                          : 0u);
    }
    b.vregs[6] = 0;
    // This assignment sets the picture bank and clears the layer nibbles, which the loop below
    // then ORs in.
    b.vregs[7] = (rng.chance(90) ? 8u : rng.below(64)) << 24;
    for (int i = 0; i < 4; ++i) {
        const bool line = rng.chance(50);
        const uint32_t t = line ? (rng.chance(90) ? 20 + rng.below(4) : rng.below(128))
                                : (rng.chance(90) ? 8 + rng.below(2) : 32 + rng.below(96));
        b.vregs[6] |= ((line ? 0x80u : 0u) | t) << (24 - 8 * i);
        b.vregs[7] |= ((rng.chance(85) ? 8u : 0u) | rng.below(8)) << (12 - 4 * i);
    }
    b.vregs[0] = rng.next();
    b.vregs[1] = rng.next();
    b.vregs[2] = rng.below(8) << 28 | rng.below(8) << 24 | rng.below(8) << 20 |
                 (rng.chance(80) ? rng.below(8) : 8 + rng.below(8)) << 16 | rng.below(16);
    // Zoom table: 1:1, zero, shrinking and enlarging factors.
    for (uint32_t n = 0; n < 256; ++n) {
        const uint32_t kind = rng.below(10);
        const uint32_t f = kind < 4 ? 1024 : kind == 4 ? 0 : 128 + rng.below(4096);
        b.zoom_ram[n / 2] = (n & 1) ? (b.zoom_ram[n / 2] & 0xFFFF0000u) | f
                                    : (b.zoom_ram[n / 2] & 0xFFFFu) | f << 16;
    }
    // Sprites 0-1023 in words 0-4095, then the list at word 0xE00 (which overlaps sprites
    // 896 onwards, as in the hardware).
    for (uint32_t n = 0; n < 1024; ++n) {
        const bool near = rng.chance(80);
        // Near positions run from -40, stored as 10-bit two's complement: -40 becomes 0x3D8.
        const uint32_t x = near ? static_cast<uint32_t>(rng.below(400) - 40) : rng.next();
        const uint32_t y = near ? static_cast<uint32_t>(rng.below(300) - 40) : rng.next();
        const uint32_t zx = rng.chance(50) ? 0 : rng.below(256);
        const uint32_t zy = rng.chance(50) ? zx : rng.below(256);
        const uint32_t h = rng.chance(80) ? rng.below(3) : rng.below(16);
        const uint32_t w = rng.chance(80) ? rng.below(3) : rng.below(16);
        b.sprite_ram[4 * n] = (y & 0x3FF) << 16 | (x & 0x3FF);
        b.sprite_ram[4 * n + 1] =
            (rng.next() & 0xB0008000u) | h << 24 | zy << 16 | rng.below(4) << 12 | w << 8 | zx;
        b.sprite_ram[4 * n + 2] = (rng.next() & 0xFFF00000u) | random_tile(rng);
    }
    const uint32_t count = 1 + rng.below(rng.chance(20) ? 1024 : 120);
    for (uint32_t k = 0; k < count && k < 1024; ++k) {
        uint32_t& w = b.sprite_ram[0xE00 + k / 2];
        // Only the last entry carries the end bit. The list is written after the sprites, whose
        // words would otherwise overwrite it.
        const uint32_t e = rng.below(1024) | (k + 1 == count ? 0x4000u : 0u);
        w = (k & 1) ? (w & 0xFFFF0000u) | e : (w & 0xFFFFu) | e << 16;
    }
}

} // namespace

TEST(VideoReference, RandomScenesMatchThePlainRules) {
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        VideoBoard vb = make_video_board();
        Board& b = *vb;
        Rng rng{seed * 0x9E3779B97F4A7C15ull};
        random_scene(b, rng);
        // Latching has to follow the scene: the reference reads the latched records too, not the
        // sprite words.
        video_latch_sprites(b);
        video_render_frame(b);
        Ref ref{b};
        ref.render();
        EXPECT_TRUE(frame_equals(b, ref.colour)) << "seed " << seed;
        // A second frame with the same memories gives the same picture (the line bitmap and the
        // scratch keep nothing that shows).
        video_render_frame(b);
        EXPECT_TRUE(frame_equals(b, ref.colour)) << "seed " << seed << ", second frame";
    }
}
