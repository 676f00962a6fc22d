// Zoomed sprites. The unflipped sprite is first unpacked into the 256 x 256 scratch (tile row r,
// column c at 16r, 16c); the destination is then sampled from it with fixed-point accumulators
// in 1/1024 pixel, stepping by the zoom factor per destination column and row (1024 = 1:1,
// larger shrinks, smaller enlarges).
#include <algorithm>
#include <cstring>

#include "board/board.h"
#include "board/video/video.h"
#include "board/video/video_internal.h"

using namespace video_detail;

namespace {

void assemble(Board& board, const VideoSprite& s) {
    uint8_t* scratch = board.video.scratch;
    for (int r = 0; r < s.height; ++r) {
        for (int c = 0; c < s.width; ++c) {
            const uint32_t tile = s.tile + static_cast<uint32_t>(r * s.width + c);
            for (int ty = 0; ty < 16; ++ty) {
                uint8_t* out = scratch + (16 * r + ty) * kSpriteScratchSize + 16 * c;
                if (!tile_row(board.graphics, tile, s.bpp8, ty, out))
                    std::memset(out, 0, 16);
            }
        }
    }
}

// Destination size for `tiles` tiles at zoom z: (tiles * 2^24 / z + 512) >> 10, rounded.
int64_t zoomed_size(uint32_t tiles, uint32_t z) {
    return ((static_cast<int64_t>(tiles) << 24) / z + 512) >> 10;
}

// Scratch index (0-255) sampled by destination index i of `size`, stepping by z; a flip runs
// the accumulator down from z * (size - 1).
uint32_t sample(int64_t i, int64_t size, uint32_t z, bool flip) {
    const int64_t acc =
        flip ? static_cast<int64_t>(z) * (size - 1 - i) : static_cast<int64_t>(z) * i;
    return static_cast<uint32_t>(acc >> 10) & 255;
}

} // namespace

void video_draw_zoomed_sprite(Board& board, const VideoSprite& s, uint16_t k, uint32_t zx,
                              uint32_t zy, bool per_pixel, uint32_t alpha) {
    // Every zoomed sprite is assembled, also one that turns out empty or off screen: the
    // scratch is kept in the saved state and holds the last zoomed sprite drawn.
    assemble(board, s);
    const int64_t dw = zoomed_size(s.width, zx);
    const int64_t dh = zoomed_size(s.height, zy);
    if (dw == 0 || dh == 0)
        return;
    // Destination columns left of the screen are skipped; those at 320 or more are not drawn.
    const int64_t i0 = s.x < 0 ? -static_cast<int64_t>(s.x) : 0;
    const int64_t i1 = std::min<int64_t>(dw, kScreenWidth - s.x);
    const int64_t r0 = s.y < 0 ? -static_cast<int64_t>(s.y) : 0;
    const int64_t r1 = std::min<int64_t>(dh, kScreenHeight - s.y);
    if (i0 >= i1 || r0 >= r1)
        return;

    const int n = static_cast<int>(i1 - i0);
    uint8_t columns[kScreenWidth];
    for (int i = 0; i < n; ++i)
        columns[i] = static_cast<uint8_t>(sample(i0 + i, dw, zx, s.flip_x));

    VideoState& v = board.video;
    const uint32_t* pal = board.palette_cache + (s.colour & 0xFF) * 16;
    const int x0 = static_cast<int>(s.x + i0);
    // At 1:1 across and unflipped, destination column i is scratch column i0 + i; otherwise
    // the columns are gathered through the table.
    const bool direct = zx == 1024 && !s.flip_x;
    const SpanWriter write = pick_span_writer(per_pixel, alpha, k > 0, !direct);
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* src = v.scratch + sample(r, dh, zy, s.flip_y) * kSpriteScratchSize;
        const int off = static_cast<int>(s.y + r) * kColourStride + x0;
        write(v.colour + off, v.depth + off, direct ? src + i0 : src, columns, n, pal, alpha, k);
    }
}
