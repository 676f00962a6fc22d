/* Sound test cartridge. Sets the chip into OPL4 mode, checks its device ID, plays three FM
   notes and a looping 8-bit sample (wave 0 of its sound ROM), then lets timer A interrupt on
   line 12 and counts the interrupts, acknowledging each by resetting the timer flags. After
   kTicks interrupts it returns (stopping the board) with the notes still sounding; its
   results stay in work RAM at RESULTS:
     [0] device ID bits of PCM register 0x02 (1)
     [1] interrupts counted
     [2] PCM key register of voice 0 read back
     [3] status right after the wave number write (load flag set)
     [4] 0x600D when every step completed */
#include "cart.h"

#define SND ((volatile uint8_t*)CART_SOUND_PORTS)
#define RESULTS ((volatile uint32_t*)CART_WORK_RAM + 0x4000)

enum { kTicks = 20, kTimerPreset = 0x80, kIrqVector = 64 + 12 / 2 };

static volatile uint32_t ticks;

static void wait_ready(void) {
    while (SND[0] & 0x01)
        ;
}

static void fm_write(int bank, uint8_t reg, uint8_t value) {
    wait_ready();
    SND[bank ? 2 : 0] = reg;
    SND[1] = value;
}

static void pcm_write(uint8_t reg, uint8_t value) {
    wait_ready();
    SND[4] = reg;
    SND[5] = value;
}

static uint8_t pcm_read(uint8_t reg) {
    wait_ready();
    SND[4] = reg;
    return SND[5];
}

__attribute__((interrupt_handler)) static void timer_interrupt(void) {
    ticks++;
    fm_write(0, 0x04, 0x80); /* clear the flags: the chip withdraws line 12 */
}

extern void __unhandled(void);

static void (*vectors[128])(void);

static void fm_note(int ch, uint16_t fnum, int block) {
    static const uint8_t op1[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    const uint8_t o = op1[ch];
    fm_write(0, 0x20 + o, 0x21); /* sustained, multiple 1 */
    fm_write(0, 0x23 + o, 0x21);
    fm_write(0, 0x40 + o, 0x1A); /* modulator level */
    fm_write(0, 0x43 + o, 0x04); /* carrier loud */
    fm_write(0, 0x60 + o, 0xF2);
    fm_write(0, 0x63 + o, 0xF2);
    fm_write(0, 0x80 + o, 0x24);
    fm_write(0, 0x83 + o, 0x24);
    fm_write(0, 0xC0 + ch, 0x36); /* left and right, feedback 3 */
    fm_write(0, 0xA0 + ch, fnum & 0xFF);
    fm_write(0, 0xB0 + ch, 0x20 | (block << 2) | (fnum >> 8));
}

int main(void) {
    for (int i = 0; i < 128; i++)
        vectors[i] = __unhandled;
    vectors[kIrqVector] = timer_interrupt;
    cart_set_vbr(vectors);

    fm_write(1, 0x05, 0x03); /* OPL3 + OPL4 modes */
    RESULTS[0] = pcm_read(0x02) >> 5;

    fm_note(0, 0x244, 4);
    fm_note(1, 0x2DB, 4);
    fm_note(2, 0x244, 5);

    /* PCM voice 0: wave 0 at F-number 0, octave 1 (one source sample per output sample). */
    pcm_write(0xF9, 0x00); /* PCM mix at 0 dB */
    pcm_write(0x50, 0x01); /* TL 0, direct */
    pcm_write(0x38, 0x10); /* octave 1, F-number bits 9-7 = 0 */
    pcm_write(0x20, 0x00); /* F-number bits 6-0, wave bit 8 */
    pcm_write(0x08, 0x00); /* wave 0: loads the header */
    RESULTS[3] = SND[0];   /* status: the load flag is up while the header loads */
    pcm_write(0x68, 0x80); /* key on, centre */
    RESULTS[2] = pcm_read(0x68);

    /* Timer A with interrupts accepted at level 12 and above. */
    fm_write(0, 0x02, kTimerPreset);
    fm_write(0, 0x04, 0x80);
    fm_write(0, 0x04, 0x21); /* timer B masked, timer A running */
    cart_set_imask(11);
    while (ticks < kTicks)
        cart_sleep();
    cart_set_imask(15);
    fm_write(0, 0x04, 0x00); /* stop the timer */
    RESULTS[1] = ticks;
    RESULTS[4] = 0x600D;
    return 0;
}
