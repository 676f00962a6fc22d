/* Shows which inputs are held and plays a tone.

   Picture: no layers and no sprites; only the per-line background colours. Input bit k of the
   host's input word (0-19) owns lines 11k to 11k + 10: white while the input is held, a dim
   colour otherwise (red for player 1, green for player 2, blue for the system inputs). The last
   four lines stay black.

   Sound: FM channel 0 in compatibility mode, operator 2 a sustained sine at full level, operator
   1 silent (attack rate 0), F-number 783 in block 5: 783 x 16 x (28636350 / 684) / 2^19 = about
   1000.4 Hz. */
#include "cart.h"

#define SPRITE_RAM ((volatile uint32_t*)CART_SPRITE_RAM)
#define VIDEO_REG(n) CART_REG32(CART_VIDEO_REGS + 4u * (n))
#define SOUND_PORT(p) CART_REG8(CART_SOUND_PORTS + (p))

/* The picture table sits in sprite-RAM bank 1: background words at 512 + y, blend words at
   768 + y (left zero: no blend). The sprite list starts at word 0xE00. */
#define PICTURE_BANK 1u
#define BAND_LINES 11
#define INPUTS 20
#define LINES 224

/* Port bit cleared by input word bit k. */
static const uint8_t port_bit[INPUTS] = {31, 30, 28, 29, 27, 26, 25, 24, 23, 22,
                                         20, 21, 19, 18, 17, 16, 0,  1,  4,  5};

static uint32_t lines_colour[LINES];
volatile uint32_t frames_seen; /* work RAM: how many input words were shown */

static void wait_a_little(void) {
    for (volatile int i = 0; i < 40; ++i) {
    }
}

static void fm_write(unsigned reg, unsigned value) {
    SOUND_PORT(0) = (uint8_t)reg;
    wait_a_little();
    SOUND_PORT(1) = (uint8_t)value;
    wait_a_little();
}

static void start_tone(void) {
    /* Operator offsets of channel 0: operator 1 at 0x00, operator 2 at 0x03. */
    fm_write(0x01, 0x00);
    fm_write(0x20, 0x01); /* op1: MULT 1 */
    fm_write(0x40, 0x3F); /* op1: TL 63 */
    fm_write(0x60, 0x00); /* op1: AR 0, never sounds */
    fm_write(0x80, 0x0F);
    fm_write(0xE0, 0x00);
    fm_write(0x23, 0x21); /* op2: sustained, MULT 1 */
    fm_write(0x43, 0x00); /* op2: TL 0, full level */
    fm_write(0x63, 0xF0); /* op2: AR 15, DR 0 */
    fm_write(0x83, 0x00); /* op2: SL 0, RR 0 */
    fm_write(0xE3, 0x00); /* op2: sine */
    fm_write(0xC0, 0x30); /* both output buses, FB 0, CNT 0 */
    fm_write(0xA0, 783 & 0xFF);
    fm_write(0xB0, 0x20 | (5 << 2) | (783 >> 8)); /* key on, block 5 */
}

static uint32_t band_colour(int k, int held) {
    if (held)
        return 0xFFFFFFu;
    if (k < 8 || k == 16)
        return 0x600000u;
    if (k < 16 || k == 17)
        return 0x006000u;
    return 0x000060u;
}

int main(void) {
    SPRITE_RAM[0xE00] = 0x40000000u; /* a one-entry sprite list; zoom RAM 0 hides sprite 0 */
    VIDEO_REG(2) = 0;
    VIDEO_REG(7) = PICTURE_BANK << 24; /* no layers enabled */
    start_tone();
    for (;;) {
        const uint32_t port = CART_REG32(CART_INPUT_PORT);
        for (int y = 0; y < LINES; ++y)
            lines_colour[y] = 0;
        for (int k = 0; k < INPUTS; ++k) {
            const int held = (port & (1u << port_bit[k])) == 0;
            const uint32_t colour = band_colour(k, held);
            for (int j = 0; j < BAND_LINES; ++j)
                lines_colour[k * BAND_LINES + j] = colour;
        }
        for (int y = 0; y < LINES; ++y)
            SPRITE_RAM[PICTURE_BANK * 512u + (uint32_t)y] = lines_colour[y] << 8;
        ++frames_seen;
    }
    return 0;
}
