/* The smallest C cartridge: exercises what C code compiles to here (variable and constant
   shifts, division, struct copies, initialised and zeroed data), leaves its results in work
   RAM and returns their checksum, which stops the program with the checksum in r0. */
#include "cart.h"

struct Block {
    uint32_t words[10];
};

static const struct Block source = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
static struct Block copy;
static int32_t divisors[4] = {7, -3, 1000, -65536};

#define RESULTS ((volatile uint32_t*)CART_WORK_RAM + 0x4000)

__attribute__((noinline)) static uint32_t mix(uint32_t value, int shift) {
    return (value << shift) ^ (value >> (31 - shift)) ^ (uint32_t)((int32_t)value >> shift);
}

int main(void) {
    uint32_t sum = 0;
    int n = 0;
    for (int s = 0; s < 32; s += 3)
        RESULTS[n++] = mix(0x87654321u, s);
    for (int i = 0; i < 4; ++i) {
        RESULTS[n++] = (uint32_t)(-1234567 / divisors[i]);
        RESULTS[n++] = (uint32_t)(-1234567 % divisors[i]);
        RESULTS[n++] = 0xFEDCBA98u / (uint32_t)divisors[i];
    }
    copy = source;
    for (int i = 0; i < 10; ++i)
        RESULTS[n++] = copy.words[i];
    for (int i = 0; i < n; ++i)
        sum = (sum << 1 | sum >> 31) + RESULTS[i];
    RESULTS[n] = sum;
    return (int)sum;
}
