/* Control flow for the differential test: a dense switch (a jump table), recursion, calls
   through function pointers and loops with early exits. */
#include <stdint.h>

/* Stores 72 words in out and returns that count. In the first 40 steps, and again in the function
   pointer loop, each result is the next operand, so an error in one step can carry into later
   words. Unsigned arithmetic wraps, which keeps overflowing products and sums defined, and the
   order of the stores fixes the index of each word. */
static uint32_t control_dispatch(uint32_t op, uint32_t x) {
    switch (op) {
    case 0: return x + 1;
    case 1: return x * 3;
    case 2: return x ^ 0x5A5A5A5Au;
    case 3: return x >> 3;
    case 4: return x - 77;
    case 5: return ~x;
    case 6: return x << 5;
    case 7: return x | 0x80000001u;
    case 8: return x & 0x00FFFF00u;
    case 9: return x * x;
    case 10: return (x << 16) | (x >> 16);
    case 11: return x + (x >> 1);
    default: return 0xC0FFEEu;
    }
}

static uint32_t control_fib(uint32_t k) {
    return k < 2 ? k : control_fib(k - 1) + control_fib(k - 2);
}

static uint32_t control_ackermann(uint32_t m, uint32_t k) {
    if (m == 0)
        return k + 1;
    /* m is nonzero here, so m - 1 cannot wrap; testing k first would turn (0, 0) into a call with
       m = 0xFFFFFFFF. */
    if (k == 0)
        return control_ackermann(m - 1, 1);
    return control_ackermann(m - 1, control_ackermann(m, k - 1));
}

static void control_quicksort(int32_t* v, int lo, int hi) {
    if (lo >= hi)
        return;
    const int32_t pivot = v[(lo + hi) / 2];
    int i = lo, j = hi;
    while (i <= j) {
        /* The strict comparisons stop both scans at a value equal to the pivot, which keeps i and
           j within lo..hi without a bounds test. */
        while (v[i] < pivot)
            ++i;
        while (v[j] > pivot)
            --j;
        if (i <= j) {
            const int32_t t = v[i];
            v[i] = v[j];
            v[j] = t;
            ++i;
            --j;
        }
    }
    /* The scans have crossed: lo..j holds values no greater than the pivot, i..hi values no less,
       and a slot left between them is already in place. */
    control_quicksort(v, lo, j);
    control_quicksort(v, i, hi);
}

typedef uint32_t (*control_fn)(uint32_t);
static uint32_t control_twice(uint32_t x) {
    return x * 2;
}
static uint32_t control_square(uint32_t x) {
    return x * x;
}
static uint32_t control_negate(uint32_t x) {
    return 0u - x;
}

uint32_t program_main(uint32_t* out) {
    uint32_t n = 0;
    uint32_t x = 0x13579BDFu;
    for (uint32_t i = 0; i < 40; ++i) {
        /* Remainders 12 and 13 take the default case, which restarts x at 0xC0FFEE. At i = 0 the
           remainder is 7, so x becomes 0x93579BDF. */
        x = control_dispatch((x ^ i) % 14u, x);
        out[n++] = x;
    }
    out[n++] = control_fib(20);
    out[n++] = control_ackermann(2, 3);
    out[n++] = control_ackermann(3, 3);
    int32_t v[48];
    uint32_t s = 99;
    for (int i = 0; i < 48; ++i) {
        s = s * 69069u + 1u;
        /* The cast binds before the shift, so the shift is signed; the first value is 6837832 >> 7
           = 53420. */
        v[i] = (int32_t)s >> 7;
    }
    control_quicksort(v, 0, 47);
    for (int i = 0; i < 48; i += 3)
        out[n++] = (uint32_t)v[i];
    static const control_fn fns[3] = {control_twice, control_square, control_negate};
    uint32_t y = 5;
    for (uint32_t i = 0; i < 12; ++i) {
        /* y runs 5, 10, 101, then 0xFFFFFF9D, as negating 101 wraps before 2 is added. */
        y = fns[i % 3](y) + i;
        out[n++] = y;
    }
    uint32_t found = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < 1000; ++i) {
        /* The search stops at i = 776: 776 % 12 is 8, and 776 & 0x00FFFF00 is 0x300. */
        if (control_dispatch(i % 12u, i) == 0x00000300u) {
            found = i;
            break;
        }
    }
    out[n++] = found;
    return n;
}
