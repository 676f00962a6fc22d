/* A moving scene driven by the vertical-blank interrupt (line 4), the way a game runs its
   frames: the program sets up a palette, a block layer holding one marker tile and eight
   sprites, then sleeps; each vertical blank the handler acknowledges the interrupt and counts
   the frame, and the main loop moves the layer (scroll 3n, 2n after n blanks) and the sprites
   (sprite s at x = 4n + 40s, y = 150 - 8s) in sprite RAM. The layer moves at once; the sprites
   show a frame later, when the list latched at the frame's end is drawn. The number of blanks
   seen is kept in work RAM at 0x06080000. */
#include "cart.h"

#define SPRITE_WORD(i) CART_REG32(CART_SPRITE_RAM + 4u * (uint32_t)(i))
#define PALETTE(i) CART_REG32(CART_PALETTE_RAM + 4u * (uint32_t)(i))
#define VREG(i) CART_REG32(CART_VIDEO_REGS + 4u * (uint32_t)(i))
#define FRAMES_SEEN CART_REG32(CART_WORK_RAM + 0x80000u)

enum { kVblankVector = 64 + 4 / 2, kSprites = 8 };
#define TILE4 0x8000u /* first 4-bit tile of graphics pair 1: solid value 1 */

extern void __unhandled(void);
static void (*vectors[128])(void);
static volatile uint32_t blanks;

__attribute__((interrupt_handler)) static void vblank(void) {
    blanks++;
    CART_REG16(CART_IRQ_ACK + 2u) = 0; /* any halfword here withdraws line 4 */
}

static void place(uint32_t n) {
    /* Layer 0 scroll (block mode, table bank 1). */
    SPRITE_WORD(512u + 252u) = ((2u * n) & 255u) << 16 | ((3u * n) & 511u);
    for (uint32_t s = 0; s < kSprites; ++s) {
        const uint32_t x = (4u * n + 40u * s) % 320u;
        const uint32_t y = 150u - 8u * s;
        SPRITE_WORD(4u * s) = y << 16 | x;
    }
    FRAMES_SEEN = n;
}

int main(void) {
    for (int i = 0; i < 128; i++)
        vectors[i] = __unhandled;
    vectors[kVblankVector] = vblank;
    cart_set_vbr(vectors);

    /* Colour C, value 1: entry 16 C + 1. */
    for (uint32_t c = 0; c < 16; ++c)
        PALETTE(c * 16u + 1u) = (c * 16u) << 24 | (255u - c * 16u) << 16 | 0x4000u;
    /* Picture table bank 2: dark background, no blend. */
    for (uint32_t y = 0; y < 224; ++y) {
        SPRITE_WORD(1024u + y) = 0x10101000u;
        SPRITE_WORD(1024u + 256u + y) = 0;
    }
    /* Layer 0: map bank 10 with one marker tile at (0, 0), colour 6. */
    for (uint32_t i = 0; i < 512; ++i)
        SPRITE_WORD(10u * 512u + i) = 0;
    SPRITE_WORD(10u * 512u) = 6u << 24 | TILE4;
    SPRITE_WORD(512u + 508u) = 10; /* bank 10, priority 0, opaque */
    /* Sprites 0-7: one tile each, colour 5 + s, group 0, zoom index 0 (1:1). */
    CART_REG16(CART_ZOOM_RAM) = 1024;
    for (uint32_t s = 0; s < kSprites; ++s) {
        SPRITE_WORD(4u * s + 1u) = 0;
        SPRITE_WORD(4u * s + 2u) = (5u + s) << 24 | TILE4;
        CART_REG16(CART_SPRITE_RAM + 0x3800u + 2u * s) =
            (uint16_t)(s | (s == kSprites - 1 ? 0x4000u : 0u));
    }
    VREG(2) = 0x1000000Fu; /* sprites in pass 1, no line blend */
    VREG(6) = 0x01000000u; /* layer 0: block mode, table bank 1 */
    VREG(7) = 2u << 24 | 0x8000u;
    place(0);

    cart_set_imask(3); /* let line 4 in */
    for (;;) {
        const uint32_t seen = blanks;
        while (blanks == seen)
            cart_sleep();
        place(blanks);
    }
    return 0;
}
