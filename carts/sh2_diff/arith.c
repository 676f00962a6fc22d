/* Integer arithmetic for the differential test: 32-bit products, quotients and remainders
   through the division helpers, 64-bit products and sums, variable and constant shifts,
   comparisons and carries. Written in the common subset of C and C++ so the host runs it too. */
#include <stdint.h>

__attribute__((noinline)) static uint32_t arith_next(uint32_t* s) {
    *s = *s * 1103515245u + 12345u;
    return *s ^ (*s >> 15);
}

uint32_t program_main(uint32_t* out) {
    uint32_t n = 0;
    uint32_t seed = 0x2468ACE1u;
    uint64_t acc = 0;
    uint64_t sacc = 0; /* wraps: the negated sum of the signed products */
    for (int i = 0; i < 24; ++i) {
        const uint32_t a = arith_next(&seed);
        uint32_t b = arith_next(&seed) >> (i % 29);
        if (b == 0)
            b = 7;
        const int32_t sa = (int32_t)a;
        int32_t sb = (int32_t)((i & 1) ? 0u - b : b);
        if (sb == -1 && sa == INT32_MIN)
            sb = 3;
        out[n++] = a * b;
        out[n++] = a / b;
        out[n++] = a % b;
        out[n++] = (uint32_t)(sa / sb);
        out[n++] = (uint32_t)(sa % sb);
        const uint64_t p = (uint64_t)a * b;
        const int64_t sp = (int64_t)sa * sb;
        out[n++] = (uint32_t)(p >> 32);
        out[n++] = (uint32_t)p;
        out[n++] = (uint32_t)((uint64_t)sp >> 32);
        acc += p;
        sacc -= (uint64_t)sp;
        out[n++] = a << (b & 31);
        out[n++] = a >> (b & 31);
        out[n++] = (uint32_t)(sa >> (b & 31));
        out[n++] = (uint32_t)(sa < sb) | (uint32_t)(a < b) << 1 | (uint32_t)(sa >= 0) << 2;
    }
    out[n++] = (uint32_t)(acc >> 32);
    out[n++] = (uint32_t)acc;
    out[n++] = (uint32_t)(sacc >> 32);
    out[n++] = (uint32_t)sacc;
    /* A 64-bit product of full 64-bit operands and a carry chain. */
    const uint64_t x = ((uint64_t)0x0123456789ABCDEFull) * 0xFEDCBA9876543210ull;
    out[n++] = (uint32_t)(x >> 32);
    out[n++] = (uint32_t)x;
    out[n++] = (uint32_t)((acc + 0xFFFFFFFFFFFFull) >> 16);
    return n;
}
