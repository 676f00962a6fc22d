/* A video scene set up through the bus the way a game does it, then held on screen: the
   program sets up the palette, two block layers and a line-mode layer with per-line scroll,
   zoom and per-pixel alpha, the per-line background and blend tables, twelve sprites with
   flips, zoom and alpha, the zoom table and the video registers, reads the first graphics word
   through the graphics window, leaves a marker in work RAM and sleeps.

   Sprite RAM plan (512-word banks): sprite attributes in banks 0-6, the display list at
   0x04003800 (bank 7), layer tables in banks 1 (block words 252-255 and 508-511) and 3 (line
   mode), the picture table in bank 2, tilemaps in banks 10, 12 and 14. Sprites 0-11 use words
   0-47, clear of the tables. Tiles come from graphics pair 1 (see make_tiles.py). */
#include "cart.h"

#define SPRITE_WORD(i) CART_REG32(CART_SPRITE_RAM + 4u * (uint32_t)(i))
#define PALETTE(i) CART_REG32(CART_PALETTE_RAM + 4u * (uint32_t)(i))
#define ZOOM(i) CART_REG16(CART_ZOOM_RAM + 2u * (uint32_t)(i))
#define VREG(i) CART_REG32(CART_VIDEO_REGS + 4u * (uint32_t)(i))
#define LIST(k) CART_REG16(CART_SPRITE_RAM + 0x3800u + 2u * (uint32_t)(k))

/* Where a test finds that the scene is complete, and the graphics word read back. */
#define MARKER (CART_WORK_RAM + 0x80000u)
#define WINDOW_WORD (CART_WORK_RAM + 0x80004u)
#define SCENE_READY 0x5CE9E001u

#define TILE4 0x8000u /* first 4-bit tile of graphics pair 1 */
#define TILE8 0x4010u /* first 8-bit tile, 0x1000 bytes into the pair */

static uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return (r & 255u) << 24 | (g & 255u) << 16 | (b & 255u) << 8;
}

static uint32_t control(uint32_t bank, uint32_t priority, uint32_t level, uint32_t per_pixel,
                        uint32_t zoom) {
    return priority << 24 | zoom << 16 | (per_pixel ? 0x8000u : 0u) | level << 8 | bank;
}

static void map_entry(uint32_t bank, uint32_t row, uint32_t col, uint32_t tile,
                      uint32_t colour) {
    SPRITE_WORD(bank * 512u + row * 32u + col) = colour << 24 | tile;
}

static void set_palette(void) {
    /* Colours 0-15 for the 4-bit tiles: value v of colour c. */
    for (uint32_t c = 0; c < 16; ++c)
        for (uint32_t v = 0; v < 16; ++v)
            PALETTE(c * 16u + v) = rgb(v * 17u, c * 16u, 255u - v * 17u);
    /* Colour 32 for the 8-bit tiles: entries 512-767. */
    for (uint32_t v = 0; v < 256; ++v)
        PALETTE(512u + v) = rgb(v, 255u - v, 128u);
}

static void set_picture_table(void) {
    /* Bank 2: background ramp, white bar on lines 0-3, lines 200-223 darkening. */
    for (uint32_t y = 0; y < 224; ++y) {
        SPRITE_WORD(2u * 512u + y) = rgb(0x20, 0x10, y);
        uint32_t blend = 0;
        if (y < 4)
            blend = rgb(255, 255, 255) | 0x80u;
        else if (y >= 200)
            blend = (y - 200u) * 4u + 1u;
        SPRITE_WORD(2u * 512u + 256u + y) = blend;
    }
}

static void set_layers(void) {
    /* Layer 0: block mode, bank 10, tiles 0-3 in diagonals, colours by row, scrolled by (3, 5),
       priority 0. Its words are in table bank 1. */
    for (uint32_t r = 0; r < 16; ++r)
        for (uint32_t c = 0; c < 32; ++c)
            map_entry(10, r, c, TILE4 + (r + c) % 4u, r % 4u);
    SPRITE_WORD(512u + 252u) = 5u << 16 | 3u;
    SPRITE_WORD(512u + 508u) = control(10, 0, 0, 0, 0);

    /* Layer 1: line mode, 8-bit tiles, bank 12: the alpha ramp tile on a checkerboard. Per-line
       scroll, zoom on lines 100-139, per-pixel alpha, priority 2; lines 180-199 not drawn. */
    for (uint32_t r = 0; r < 16; ++r)
        for (uint32_t c = 0; c < 32; ++c)
            map_entry(12, r, c, (r + c) % 2u ? 0u : TILE8, 32);
    for (uint32_t y = 0; y < 224; ++y) {
        const uint32_t zoom = (y >= 100 && y < 140) ? y - 100u : 0u;
        SPRITE_WORD(3u * 512u + y) = (y / 2u) << 16 | ((y * 3u) & 511u);
        SPRITE_WORD(3u * 512u + 256u + y) =
            control(12, (y >= 180 && y < 200) ? 9u : 2u, 0, 1, zoom);
    }

    /* Layer 2: block mode, bank 14, a few discs and rings at alpha level 20, priority 4. */
    for (uint32_t i = 0; i < 12; ++i)
        map_entry(14, 1u + (i * 5u) % 13u, (i * 7u) % 20u, TILE4 + 2u + (i & 2u), 1u + i);
    SPRITE_WORD(512u + 254u) = 0;
    SPRITE_WORD(512u + 510u) = control(14, 4, 20, 0, 0);
}

static void set_sprites(void) {
    /* Zoom table: 1:1, half size, double size, 4/3, 2/3 and 0 (hidden). */
    static const uint16_t zooms[6] = {1024, 2048, 512, 768, 1536, 0};
    for (uint32_t n = 0; n < 6; ++n)
        ZOOM(n) = zooms[n];
    for (uint32_t n = 0; n < 12; ++n) {
        const uint32_t x = 12u + n * 25u;
        const uint32_t y = 130u + (n % 3u) * 28u;
        const uint32_t w = n % 3u;        /* width - 1 */
        const uint32_t h = (n / 3u) % 2u; /* height - 1 */
        const uint32_t zoom = n == 11 ? 5u : n % 5u;
        const uint32_t flip_x = n & 1u, flip_y = (n >> 1) & 1u;
        SPRITE_WORD(4u * n) = (y & 0x3FFu) << 16 | (x & 0x3FFu);
        SPRITE_WORD(4u * n + 1u) = flip_y << 31 | h << 24 | zoom << 16 | flip_x << 15 |
                                   (n % 4u) << 12 | w << 8 | zoom;
        SPRITE_WORD(4u * n + 2u) = (4u + n) << 24 | (n % 8u) << 20 | (TILE4 + 4u + (n % 4u));
    }
    /* Sprite 12: an 8-bit sprite of the value tile with colour 32, per-pixel alpha. */
    SPRITE_WORD(48) = 20u << 16 | 280u;
    SPRITE_WORD(49) = 0;
    SPRITE_WORD(50) = 32u << 24 | 0x800000u | 2u << 20 | (TILE8 + 1u);
    /* The display list, one halfword per entry as the game writes it: 0-12, the last marked. */
    for (uint32_t k = 0; k < 13; ++k)
        LIST(k) = (uint16_t)(k | (k == 12 ? 0x4000u : 0u));
}

static void set_registers(void) {
    /* Alpha settings 0-7: opaque, level 16, per pixel, level 32 / level 63, level 8,
       opaque, per pixel. */
    VREG(0) = 0x00108020u;
    VREG(1) = 0x3F080080u;
    /* Sprite groups 0-3 in passes 1, 3, 5, 6; the line blend after pass 3. */
    VREG(2) = 0x13560003u;
    /* Layer modes and table banks, one byte each: block in bank 1, line in bank 3, block in
       bank 1, unused. */
    CART_REG8(CART_VIDEO_REGS + 24u) = 0x01;
    CART_REG8(CART_VIDEO_REGS + 25u) = 0x83;
    CART_REG8(CART_VIDEO_REGS + 26u) = 0x01;
    CART_REG8(CART_VIDEO_REGS + 27u) = 0x00;
    /* Picture table bank 2; layers 0 and 2 enabled, layer 1 enabled with 8-bit tiles. */
    VREG(7) = 2u << 24 | 0x8C80u;
}

int main(void) {
    set_palette();
    set_picture_table();
    set_layers();
    set_sprites();
    set_registers();
    /* The graphics window at bank 0x20 shows graphics memory from 0x400000. */
    VREG(4) = 0x20;
    CART_REG32(WINDOW_WORD) = CART_REG32(CART_GRAPHICS_WINDOW);
    CART_REG32(MARKER) = SCENE_READY;
    for (;;)
        cart_sleep(); /* interrupts stay masked: the scene holds */
    return 0;
}
