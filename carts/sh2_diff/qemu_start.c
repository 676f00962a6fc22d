/* The Linux side of a differential-test program, for qemu-sh4eb: runs the program, writes its
   results to standard output as big-endian words and exits. */
#include <stdint.h>

uint32_t program_main(uint32_t* out);

static uint32_t qemu_results[1024];

static long qemu_syscall3(long number, long a, long b, long c) {
    register long r3 __asm__("r3") = number;
    register long r4 __asm__("r4") = a;
    register long r5 __asm__("r5") = b;
    register long r6 __asm__("r6") = c;
    register long r0 __asm__("r0");
    __asm__ volatile("trapa #0x13" : "=r"(r0) : "r"(r3), "r"(r4), "r"(r5), "r"(r6) : "memory", "t");
    return r0;
}

void _start(void) {
    const uint32_t n = program_main(qemu_results);
    qemu_syscall3(4, 1, (long)qemu_results, (long)(n * 4));
    qemu_syscall3(1, 0, 0, 0);
    for (;;) {
    }
}
