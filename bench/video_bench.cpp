// Video renderer benchmark: renders a stress scene (four layers, two of them in line mode with
// per-line zoom and per-pixel alpha, 1024 sprites of mixed sizes with zoom and alpha) and a
// typical scene (two block layers, 150 small sprites), and prints the time per frame and the
// number of heap allocations made while rendering (expected: none).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "board/board.h"
#include "board/video/video.h"

namespace {

// Measures the renderer on two synthetic scenes, and counts calls to the replaced global operator
// new along the way. The build functions write tiles, maps, layer registers and sprites straight
// into a zeroed Board, without going through the bus. main resets the board, builds a scene and
// latches its sprites before run takes over, because run renders first and latches afterwards. run
// samples this counter around its timed loop, and main turns a nonzero difference into a failing
// exit status. The counter is atomic so that allocations from several threads would also add up.
std::atomic<long> g_allocations{0};

} // namespace

// Replacing this one function also catches array allocations, because the default operator new[]
// forwards to it. Direct calloc calls, such as those in main, are not counted.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-size request must still yield a non-null pointer, and malloc(0) may return null, so
    // at least one byte is asked for.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both delete forms have to hand it to
// free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// A linear congruential generator whose state wraps modulo 2^32. next drops the low 8 bits, the
// least random ones, and returns 24 bits. The fixed seeds repeat the same number stream on every
// run, and an added draw shifts all the values after it.
struct Rng {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Gives 0 to n - 1; n must not be 0.
    uint32_t below(uint32_t n) { return next() % n; }
};

constexpr uint32_t kTiles4 = 4096; // 4-bit tiles 1..4095 carry graphics
constexpr uint32_t kTiles8 = 2048; // 8-bit tiles 4096..6143 (past the 4-bit ones)
// Counted in 256-byte tiles, while a 4-bit tile takes 128 bytes: 2048 * 256 = 4096 * 128, so the
// 8-bit tiles start right behind the 4-bit ones.
constexpr uint32_t kTile8Base = kTiles4 / 2;

void fill_graphics(Board& b, Rng& rng) {
    // 4-bit tiles: about a quarter of the pixels transparent.
    for (uint32_t i = 128; i < kTiles4 * 128; ++i) {
        uint8_t hi = static_cast<uint8_t>(rng.below(16));
        uint8_t lo = static_cast<uint8_t>(rng.below(16));
        // A pixel becomes 0 here one time in four, and some are 0 from the draw already: 1/4 + 3/4
        // * 1/16 is about 30 percent.
        if (rng.below(4) == 0)
            hi = 0;
        if (rng.below(4) == 0)
            lo = 0;
        b.graphics[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    // 8-bit tiles: values over the whole range, including the per-pixel alpha ramp.
    for (uint32_t i = 0; i < kTiles8 * 256; ++i)
        b.graphics[(kTile8Base + 0) * 256 + i] =
            rng.below(5) == 0 ? 0 : static_cast<uint8_t>(rng.below(256));
}

void fill_palette(Board& b, Rng& rng) {
    for (uint32_t n = 0; n < kPaletteWords; ++n)
        b.palette_ram[n] = rng.next() << 8;
    // The words above were stored directly, bypassing the bus write that keeps palette_cache in
    // step, so the cache has to be rebuilt.
    video_palette_rebuild(b);
}

void fill_map(Board& b, uint32_t bank, bool tall, bool bpp8, Rng& rng) {
    // A row has 32 entries, so 16 rows fill one 512-word bank and a tall map also takes the bank
    // after it.
    const int rows = tall ? 32 : 16;
    for (int i = 0; i < rows * 32; ++i) {
        const uint32_t tile = bpp8 ? kTile8Base + rng.below(kTiles8) : 1 + rng.below(kTiles4 - 1);
        b.sprite_ram[bank * 512 + i] = rng.below(240) << 24 | tile;
    }
}

// Merges the layer's fields with OR, so they must be zero beforehand, and a plain assignment to
// vregs[7] has to come before the first call. Layer 0 has the highest byte of vregs[6] and bits
// 12-15 of vregs[7]. Layer 1 with bank 8, 8-bit and tall adds 0x00080000 and 0xD00.
void set_layer(Board& b, int layer, uint32_t table_bank, bool line_mode, bool bpp8, bool tall) {
    b.vregs[6] |= ((line_mode ? 0x80u : 0u) | table_bank) << (24 - 8 * layer);
    b.vregs[7] |= (8u | (bpp8 ? 4u : 0u) | (tall ? 1u : 0u)) << (12 - 4 * layer);
}

// The fields are not masked, so each argument must fit: level stays below 128 because bit 15 is
// the per-pixel flag. control(12, 2, 20, false, 0) gives 0x0200140C.
uint32_t control(uint32_t bank, uint32_t priority, uint32_t level, bool per_pixel, uint32_t zoom) {
    return priority << 24 | zoom << 16 | (per_pixel ? 0x8000u : 0u) | level << 8 | bank;
}

void set_sprite(Board& b, uint32_t n, int x, int y, int w, int h, uint32_t tile, bool bpp8,
                uint32_t group, uint32_t alpha, uint32_t zoom_x, uint32_t zoom_y, bool fx, bool fy,
                uint32_t colour) {
    // Positions are kept as 10-bit two's complement, so x = -40 is stored as 0x3D8. Sizes are
    // stored less one, which lets 1 to 4 tiles be written as 0 to 3.
    b.sprite_ram[4 * n] =
        (static_cast<uint32_t>(y) & 0x3FF) << 16 | (static_cast<uint32_t>(x) & 0x3FF);
    b.sprite_ram[4 * n + 1] = (fy ? 0x80000000u : 0u) | static_cast<uint32_t>(h - 1) << 24 |
                              zoom_y << 16 | (fx ? 0x8000u : 0u) | group << 12 |
                              static_cast<uint32_t>(w - 1) << 8 | zoom_x;
    b.sprite_ram[4 * n + 2] = colour << 24 | (bpp8 ? 0x800000u : 0u) | alpha << 20 | tile;
}

void set_list(Board& b, int count) {
    for (int k = 0; k < count; ++k) {
        // Two entries share a word, the even one in the upper half. The last carries 0x4000 as end
        // mark: with 150 sprites, entry 149 is 0x4095.
        uint32_t& word = b.sprite_ram[0xE00 + k / 2];
        const uint32_t entry = static_cast<uint32_t>(k) | (k == count - 1 ? 0x4000u : 0u);
        word = (k & 1) ? (word & 0xFFFF0000u) | entry : (word & 0xFFFFu) | entry << 16;
    }
}

void set_zoom(Board& b, uint32_t n, uint32_t factor) {
    uint32_t& word = b.zoom_ram[n / 2];
    word = (n & 1) ? (word & 0xFFFF0000u) | factor : (word & 0xFFFFu) | factor << 16;
}

// Memory plan: sprite attributes words 0-4095 (banks 0-7, list in bank 7), tables in banks
// 8 and 9, maps in banks 10-31.
void build_stress(Board& b) {
    Rng rng{12345};
    fill_graphics(b, rng);
    fill_palette(b, rng);
    // Assigned before any set_layer call, which would otherwise lose its bits in this register.
    b.vregs[7] = 9u << 24; // picture table in bank 9
    for (int y = 0; y < kScreenHeight; ++y) {
        b.sprite_ram[9 * 512 + y] = rng.next() << 8;
        b.sprite_ram[9 * 512 + 256 + y] = (rng.next() << 8) | (y % 3 == 0 ? 40u : 0u);
    }
    b.vregs[2] = 0x1357u << 16 | 3; // sprite groups in passes 1, 3, 5, 7; blend after pass 3
    b.vregs[0] = 0x00108020;        // alpha settings: opaque, A = 190, per pixel, A = 125
    b.vregs[1] = 0x00300880;

    // Layers 0 and 1: block mode (4-bit opaque, 8-bit with alpha), tables in bank 8.
    set_layer(b, 0, 8, false, false, false);
    set_layer(b, 1, 8, false, true, true);
    fill_map(b, 10, false, false, rng);
    fill_map(b, 12, true, true, rng);
    // A block layer has one scroll word at 252 plus its number and one control word 256 words
    // further on. Line mode keeps the same distance but indexes by screen line.
    b.sprite_ram[8 * 512 + 252] = 17u << 16 | 5;
    b.sprite_ram[8 * 512 + 508] = control(10, 0, 0, false, 0);
    b.sprite_ram[8 * 512 + 253] = 300u << 16 | 100;
    b.sprite_ram[8 * 512 + 509] = control(12, 2, 20, false, 0);

    // Layers 2 and 3: line mode with per-line scroll and zoom, per-pixel alpha, tables in
    // banks 20 (layer 2) and 22 (layer 3); maps in banks 14-17 and 24-27.
    set_layer(b, 2, 20, true, true, false);
    set_layer(b, 3, 22, true, false, true);
    fill_map(b, 14, false, true, rng);
    fill_map(b, 15, false, true, rng);
    fill_map(b, 24, true, false, rng);
    // The map before this one is tall and fills banks 24 and 25, so the second starts at 26.
    fill_map(b, 26, true, false, rng);
    for (int y = 0; y < kScreenHeight; ++y) {
        b.sprite_ram[20 * 512 + y] = static_cast<uint32_t>(y / 2) << 16 | (y * 3 & 511);
        b.sprite_ram[20 * 512 + 256 + y] =
            control(y < 112 ? 14 : 15, 4, 0, true, static_cast<uint32_t>(y % 128));
        b.sprite_ram[22 * 512 + y] = static_cast<uint32_t>(400 - y) << 16 | (y * 7 & 511);
        b.sprite_ram[22 * 512 + 256 + y] = control(y % 2 ? 24 : 26, 6, y % 4 == 0 ? 10 : 0,
                                                   y % 4 != 0, static_cast<uint32_t>(64 - y % 64));
    }

    // Zoom factors 512..2048 and 1:1.
    for (uint32_t n = 0; n < 256; ++n)
        set_zoom(b, n, n < 64 ? 1024 : 512 + (n * 6));
    for (uint32_t n = 0; n < kMaxSprites; ++n) {
        const int w = 1 + static_cast<int>(rng.below(4));
        const int h = 1 + static_cast<int>(rng.below(4));
        const bool bpp8 = rng.below(3) == 0;
        // The limits leave room for a 4 by 4 sprite: the highest start is tile 4079 in either
        // format, and 15 more tiles stay inside the filled graphics.
        const uint32_t tile =
            bpp8 ? kTile8Base + rng.below(kTiles8 - 16) : 1 + rng.below(kTiles4 - 17);
        // Entries 0-63 hold the 1:1 factor, so about 1/2 + 1/2 * 1/4 = 62.5 percent of the sprites
        // are not zoomed across.
        const uint32_t zoom_x = rng.below(2) ? rng.below(64) : rng.below(256);
        const uint32_t zoom_y = rng.below(2) ? zoom_x : rng.below(256);
        set_sprite(b, n, static_cast<int>(rng.below(380)) - 40,
                   static_cast<int>(rng.below(280)) - 40, w, h, tile, bpp8, rng.below(4),
                   rng.below(8), zoom_x, zoom_y, rng.below(2), rng.below(2), rng.below(240));
    }
    // Must follow the sprite loop: the list lives in bank 7, where the words of sprites 896 and up
    // also fall, and a later set_sprite would overwrite it.
    set_list(b, kMaxSprites);
}

void build_typical(Board& b) {
    Rng rng{777};
    fill_graphics(b, rng);
    fill_palette(b, rng);
    b.vregs[7] = 9u << 24;
    for (int y = 0; y < kScreenHeight; ++y)
        b.sprite_ram[9 * 512 + y] = 0x10203000;
    b.vregs[2] = 0x1111u << 16 | 15;
    set_layer(b, 0, 8, false, false, false);
    set_layer(b, 1, 8, false, false, false);
    fill_map(b, 10, false, false, rng);
    fill_map(b, 12, false, false, rng);
    b.sprite_ram[8 * 512 + 252] = 40u << 16 | 3;
    b.sprite_ram[8 * 512 + 508] = control(10, 0, 0, false, 0);
    b.sprite_ram[8 * 512 + 253] = 7u << 16 | 200;
    b.sprite_ram[8 * 512 + 509] = control(12, 2, 0, false, 0);
    // The only factor this scene sets; its sprites all use index 0 on both axes and so keep their
    // size.
    set_zoom(b, 0, 1024);
    for (uint32_t n = 0; n < 150; ++n) {
        const int size = 1 + static_cast<int>(rng.below(2));
        set_sprite(b, n, static_cast<int>(rng.below(320)) - 16,
                   static_cast<int>(rng.below(224)) - 16, size, size, 1 + rng.below(kTiles4 - 5),
                   false, 0, 0, 0, 0, rng.below(2), 0, rng.below(240));
    }
    set_list(b, 150);
}

// Screen pixels covered by the latched sprites (clipped), the sprite work of one frame.
long sprite_area(const Board& b) {
    long area = 0;
    for (int k = 0; k < b.video.sprite_count; ++k) {
        const VideoSprite& s = b.video.sprites[k];
        auto factor = [&](uint32_t n) {
            const uint32_t w = b.zoom_ram[(n & 0xFF) >> 1];
            return (n & 1) ? (w & 0xFFFF) : (w >> 16);
        };
        const uint32_t zx = factor(s.zoom_x), zy = factor(s.zoom_y);
        // A zero factor would divide by zero below, so such a sprite counts as no area.
        if (!zx || !zy)
            continue;
        // Width is in 16-pixel tiles and 1024 means 1:1, with rounding to the nearest pixel. Two
        // tiles at 1024 give 32 pixels, at 2048 they give 16.
        const long w = ((static_cast<long>(s.width) << 24) / zx + 512) >> 10;
        const long h = ((static_cast<long>(s.height) << 24) / zy + 512) >> 10;
        const long x0 = std::max<long>(0, s.x), x1 = std::min<long>(kScreenWidth, s.x + w);
        const long y0 = std::max<long>(0, s.y), y1 = std::min<long>(kScreenHeight, s.y + h);
        // A sprite wholly off the screen ends up with x1 <= x0 or y1 <= y0. Overlapping sprites
        // each add their full area, so the sum can exceed the screen.
        if (x1 > x0 && y1 > y0)
            area += (x1 - x0) * (y1 - y0);
    }
    return area;
}

struct Result {
    double mean_ms;
    double median_ms;
    double best_ms;
    long allocations;
};

constexpr int kMaxFrames = 10000;
double g_times[kMaxFrames]; // per-frame times, kept out of the heap

// Renders and latches `frames` frames after a warm-up; times each frame.
Result run(Board& b, int frames) {
    for (int i = 0; i < 20; ++i) {
        video_render_frame(b);
        video_latch_sprites(b);
    }
    // Read after the warm-up, so allocations made on first use do not count.
    const long before = g_allocations.load();
    double total = 0;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        video_render_frame(b);
        video_latch_sprites(b);
        const auto t1 = std::chrono::steady_clock::now();
        g_times[i] = std::chrono::duration<double, std::milli>(t1 - t0).count();
        total += g_times[i];
    }
    // Taken before the sort, which keeps the count to the timed loop alone.
    const long allocations = g_allocations.load() - before;
    std::sort(g_times, g_times + frames);
    return {total / frames, g_times[frames / 2], g_times[0], allocations};
}

void report(const char* scene, const Board& b, const Result& r, double target) {
    std::printf("%s: %d sprites covering %ld pixels; %.3f ms/frame median, %.3f mean, %.3f "
                "best; %ld allocations while rendering (target %.1f ms)\n",
                scene, b.video.sprite_count, sprite_area(b), r.median_ms, r.mean_ms, r.best_ms,
                r.allocations, target);
}

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, which the clamp turns into 1. The upper bound
    // keeps run inside g_times.
    const int frames = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, kMaxFrames) : 600;
    // calloc provides the zeroed registers that set_layer relies on.
    Board* b = static_cast<Board*>(std::calloc(1, sizeof(Board)));
    if (!b) {
        std::fprintf(stderr, "out of memory\n");
        return 1;
    }
    b->graphics = static_cast<uint8_t*>(std::calloc(kGraphicsBytes, 1));
    if (!b->graphics) {
        std::fprintf(stderr, "out of memory\n");
        return 1;
    }

    video_reset(*b);
    build_stress(*b);
    video_latch_sprites(*b);
    const Result stress = run(*b, frames);
    report("stress scene (4 layers, 2 in line mode)", *b, stress, 2.0);

    // The second scene gets a fresh board, so no register bits, maps or sprites carry over from
    // the first.
    std::free(b->graphics);
    std::free(b);
    b = static_cast<Board*>(std::calloc(1, sizeof(Board)));
    if (b)
        b->graphics = static_cast<uint8_t*>(std::calloc(kGraphicsBytes, 1));
    if (!b || !b->graphics) {
        std::fprintf(stderr, "out of memory\n");
        return 1;
    }
    video_reset(*b);
    build_typical(*b);
    video_latch_sprites(*b);
    const Result typical = run(*b, frames);
    report("typical scene (2 block layers)", *b, typical, 0.4);
    std::free(b->graphics);
    std::free(b);
    // Only allocations affect the exit status; missing a time target does not.
    return (stress.allocations || typical.allocations) ? 1 : 0;
}
