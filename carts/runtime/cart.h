/* What a C cartridge needs beyond the freestanding headers: the board's addresses and small
   helpers around the SH-2 instructions C cannot express. */
#ifndef CART_H
#define CART_H

#include <stddef.h>
#include <stdint.h>

#define CART_WORK_RAM 0x06000000u
#define CART_INPUT_PORT 0x03000000u
#define CART_EEPROM_PORT 0x03000004u
#define CART_SOUND_PORTS 0x03100000u
#define CART_SPRITE_RAM 0x04000000u
#define CART_PALETTE_RAM 0x04040000u
#define CART_ZOOM_RAM 0x04050000u
#define CART_IRQ_ACK 0x0405FFDCu
#define CART_VIDEO_REGS 0x0405FFE0u
#define CART_GRAPHICS_WINDOW 0x04060000u

#define CART_REG32(a) (*(volatile uint32_t*)(uintptr_t)(a))
#define CART_REG16(a) (*(volatile uint16_t*)(uintptr_t)(a))
#define CART_REG8(a) (*(volatile uint8_t*)(uintptr_t)(a))

void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int c, size_t n);

/* Vector base and interrupt mask (SR bits 4-7). */
static inline void cart_set_vbr(const void* table) {
    __asm__ volatile("ldc %0,vbr" : : "r"(table));
}
static inline uint32_t cart_get_sr(void) {
    uint32_t sr;
    __asm__ volatile("stc sr,%0" : "=r"(sr));
    return sr;
}
static inline void cart_set_sr(uint32_t sr) {
    __asm__ volatile("ldc %0,sr" : : "r"(sr) : "memory");
}
static inline void cart_set_imask(unsigned level) {
    cart_set_sr((cart_get_sr() & ~0xF0u) | ((level & 15u) << 4));
}
static inline void cart_sleep(void) {
    __asm__ volatile("sleep" ::: "memory");
}

#endif
