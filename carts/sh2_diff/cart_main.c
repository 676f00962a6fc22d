/* The cartridge side of a differential-test program: the results go to work RAM at
   0x060C0000 (count first), and main returns the count. */
#include "cart.h"

uint32_t program_main(uint32_t* out);

int main(void) {
    uint32_t* results = (uint32_t*)(uintptr_t)0x060C0000u;
    results[0] = program_main(results + 1);
    return (int)results[0];
}
