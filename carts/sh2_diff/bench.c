/* The processor benchmark's workload: table-driven CRC-32, a byte sieve, an insertion sort,
   a small integer matrix product and a division-heavy digit loop, repeated BENCH_ROUNDS times.
   The results are checksums of each part. */
#include <stdint.h>

#ifndef BENCH_ROUNDS
/* Used only when the build has not already defined the round count; the checksums depend on it. */
#define BENCH_ROUNDS 600
#endif

/* Builds its input tables once, then runs five independent kernels per round and folds each
   kernel's result into its own checksum. All data comes from fixed formulas and the round number,
   so the same round count gives the same five words. */
static uint32_t bench_crc_table[256];
static uint8_t bench_buffer[4096];
static uint8_t bench_sieve[8192];
static int32_t bench_sort[400];
static int32_t bench_a[16][16], bench_b[16][16], bench_c[16][16];

static void bench_init(void) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        /* Bitwise CRC of one byte, lowest bit first, so bench_crc can later handle a byte per
           lookup. */
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        bench_crc_table[i] = c;
    }
    uint32_t s = 1;
    for (int i = 0; i < 4096; ++i) {
        s = s * 1664525u + 1013904223u;
        /* Takes the top byte because the low bits of such a generator repeat after short periods. */
        bench_buffer[i] = (uint8_t)(s >> 24);
    }
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            bench_a[i][j] = (i * 7 + j * 3) % 19 - 9;
            bench_b[i][j] = (i * 5 + j * 11) % 23 - 11;
        }
}

static uint32_t bench_crc(uint32_t seed) {
    uint32_t c = ~seed;
    for (int i = 0; i < 4096; ++i)
        c = bench_crc_table[(c ^ bench_buffer[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

static uint32_t bench_primes(void) {
    for (int i = 0; i < 8192; ++i)
        bench_sieve[i] = 1;
    uint32_t count = 0;
    for (int i = 2; i < 8192; ++i) {
        if (!bench_sieve[i])
            continue;
        ++count;
        /* Composites are struck out from 2i on, so an entry still set when i reaches it is prime.
           Each round finds 1028. */
        for (int k = i + i; k < 8192; k += i)
            bench_sieve[k] = 0;
    }
    return count;
}

static uint32_t bench_insertion(uint32_t seed) {
    uint32_t s = seed;
    for (int i = 0; i < 400; ++i) {
        s = s * 69069u + 1u;
        /* The shift keeps the sign, giving values from -8388608 to 8388607, so the sort compares
           negative numbers too. */
        bench_sort[i] = (int32_t)s >> 8;
    }
    for (int i = 1; i < 400; ++i) {
        const int32_t v = bench_sort[i];
        int j = i - 1;
        /* The index test must come first, or the loop would read element -1 when v is the smallest
           so far. */
        while (j >= 0 && bench_sort[j] > v) {
            bench_sort[j + 1] = bench_sort[j];
            --j;
        }
        bench_sort[j + 1] = v;
    }
    uint32_t h = 0;
    for (int i = 0; i < 400; i += 7)
        h = h * 31u + (uint32_t)bench_sort[i];
    return h;
}

static uint32_t bench_matrix(void) {
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            int32_t sum = 0;
            for (int k = 0; k < 16; ++k)
                sum += bench_a[i][k] * bench_b[k][j];
            bench_c[i][j] = sum;
        }
    uint32_t h = 0;
    for (int i = 0; i < 16; ++i)
        h ^= (uint32_t)bench_c[i][(i * 5) & 15] << (i & 7);
    /* Changes row 3 of the next product, so rounds differ; bench_init restores the matrix when the
       program starts again. */
    bench_a[3][4] += 1;
    return h;
}

static uint32_t bench_digits(uint32_t x) {
    uint32_t sum = 0;
    for (int i = 0; i < 200; ++i) {
        uint32_t v = x + (uint32_t)i * 7919u;
        /* A zero v adds nothing; 7919 adds 9 + 1 + 9 + 7 = 26 in four divisions. */
        while (v) {
            sum += v % 10u;
            v /= 10u;
        }
    }
    return sum;
}

uint32_t program_main(uint32_t* out) {
    bench_init();
    uint32_t crc = 0, primes = 0, sorted = 0, matrix = 0, digits = 0;
    for (uint32_t round = 0; round < BENCH_ROUNDS; ++round) {
        crc = crc * 33u + bench_crc(round);
        primes += bench_primes();
        sorted ^= bench_insertion(round + 1);
        matrix += bench_matrix();
        digits += bench_digits(round * 12345u);
    }
    out[0] = crc;
    out[1] = primes;
    out[2] = sorted;
    out[3] = matrix;
    out[4] = digits;
    return 5;
}
