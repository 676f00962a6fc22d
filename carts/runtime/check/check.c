/* The compiler-path check: what C cartridges compile to, run under qemu-sh4eb and compared
   with the host's results by tests/tools/c_path_test.cpp. Every result goes into `output` as
   records (kind, a, b, result); the kinds are listed in the test. Shifts by variable and by
   constant counts, 64-bit shifts, the division helpers, the memory helpers and struct copies,
   plus the register-level shift checks of shift_regs.s. */
#include "cart.h"

/* Runs groups of operations on fixed operands and logs each outcome in one global block of 32-bit
   words. The C groups append records through a shared counter, so their order in main is the order
   of the records. Operands are kept unknown to the compiler by non-inlined functions or an empty
   assembly statement, otherwise the answers could be computed at build time. The memory and struct
   groups judge themselves and log 1 or 0, while the others log raw results. The assembly routine
   skips the records and fills its own two arrays. */
struct Rec {
    uint32_t kind, a, b, r;
};

/* The groups below write 4648 records: 3888 from shifts, 574 from divisions, 168 from memory, 7
   from struct copies and 11 from the T-bit tests. Recount when adding cases. */
#define MAX_RECS 8192
#define MAX_CASES 256

/* Every member is made of 32-bit words, so there is no padding and a reader can find each array by
   word offset. Each case has room for 32 dump words. */
struct Output {
    uint32_t rec_count;
    uint32_t case_count;
    struct Rec recs[MAX_RECS];
    uint32_t cases[MAX_CASES];
    uint32_t dumps[MAX_CASES * 32];
};

struct Output output;
const uint32_t output_size = sizeof output;

/* Returns the position just past the last case written; main derives the case count from it. */
uint32_t* shift_reg_checks(uint32_t* dumps, uint32_t* cases);

static void put(uint32_t kind, uint32_t a, uint32_t b, uint32_t r) {
    /* Once the array is full, further records are dropped and the count stays at MAX_RECS, so a
       full count may mean lost results. */
    if (output.rec_count < MAX_RECS) {
        struct Rec* p = &output.recs[output.rec_count++];
        p->kind = kind;
        p->a = a;
        p->b = b;
        p->r = r;
    }
}

/* Hides a value from the optimiser, so operations on it are really executed. */
static inline uint32_t opaque(uint32_t x) {
    /* Emits no instruction. The "+r" operand tells the compiler that x may have changed, so it
       can't fold later arithmetic on it. */
    __asm__ volatile("" : "+r"(x));
    return x;
}

static const uint32_t values[] = {0,          1,          2,          0x7F,
                                  0x80,       0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                  0x12345678, 0x87654321, 0xDEADBEEF, 0x00FF00FF};
#define NVALUES (sizeof values / sizeof values[0])

/* Not inlined, so each body sees an unknown operand and count and must use the general
   variable-count code. Counts must stay below the operand width, which the loops in shifts()
   respect. */
__attribute__((noinline)) static uint32_t shl(uint32_t a, int s) { return a << s; }
__attribute__((noinline)) static uint32_t lsr(uint32_t a, int s) { return a >> s; }
__attribute__((noinline)) static int32_t asr(int32_t a, int s) { return a >> s; }
__attribute__((noinline)) static uint64_t shl64(uint64_t a, int s) { return a << s; }
__attribute__((noinline)) static uint64_t lsr64(uint64_t a, int s) { return a >> s; }
__attribute__((noinline)) static int64_t asr64(int64_t a, int s) { return a >> s; }
/* The same holds for division: an unknown divisor rules out the shortcuts for constants. The
   caller never passes 0. */
__attribute__((noinline)) static uint32_t udiv(uint32_t a, uint32_t b) { return a / b; }
__attribute__((noinline)) static uint32_t umod(uint32_t a, uint32_t b) { return a % b; }
__attribute__((noinline)) static int32_t sdiv(int32_t a, int32_t b) { return a / b; }
__attribute__((noinline)) static int32_t smod(int32_t a, int32_t b) { return a % b; }

/* Uses the caller's loop variable i. Kinds are 100, 200 or 300 plus the count, so a logical right
   shift by 4 is kind 204. The value passes through opaque() again before each shift, so no shift
   can reuse what is known from the one before. For 0x80000000 and count 4, the right shifts give
   0x08000000 and 0xF8000000. */
#define CONST_SHIFT(c)                                                                     \
    do {                                                                                   \
        uint32_t v = opaque(values[i]);                                                    \
        put(100 + (c), v, (c), v << (c));                                                  \
        v = opaque(values[i]);                                                             \
        put(200 + (c), v, (c), v >> (c));                                                  \
        v = opaque(values[i]);                                                             \
        put(300 + (c), v, (c), (uint32_t)((int32_t)v >> (c)));                             \
    } while (0)

static void shifts(void) {
    for (unsigned i = 0; i < NVALUES; ++i) {
        for (int s = 0; s < 32; ++s) {
            uint32_t v = values[i];
            put(1, v, (uint32_t)s, shl(v, s));
            put(2, v, (uint32_t)s, lsr(v, s));
            put(3, v, (uint32_t)s, (uint32_t)asr((int32_t)v, s));
        }
        /* Steps of 3 from 0 to 63 cover counts on both sides of 32, where bits start to move
           wholly from one word into the other. */
        for (int s = 0; s < 64; s += 3) {
            /* The low word differs from the high one, so swapped halves show up: value 1 gives
               0x000000015A5A5A5B. */
            uint64_t v = (uint64_t)values[i] << 32 | (values[i] ^ 0x5A5A5A5Au);
            uint64_t r1 = shl64(v, s), r2 = lsr64(v, s);
            int64_t r3 = asr64((int64_t)v, s);
            /* Each 64-bit result takes two records, low word first. Only the high input word is
               logged; the low one has to be rebuilt with the same XOR. */
            put(4, values[i], (uint32_t)s, (uint32_t)r1);
            put(5, values[i], (uint32_t)s, (uint32_t)(r1 >> 32));
            put(6, values[i], (uint32_t)s, (uint32_t)r2);
            put(7, values[i], (uint32_t)s, (uint32_t)(r2 >> 32));
            put(8, values[i], (uint32_t)s, (uint32_t)r3);
            put(9, values[i], (uint32_t)s, (uint32_t)((uint64_t)r3 >> 32));
        }
        /* Written out one by one because the count must be a literal to get constant-shift code; a
           loop variable would not guarantee that. */
        CONST_SHIFT(0);  CONST_SHIFT(1);  CONST_SHIFT(2);  CONST_SHIFT(3);
        CONST_SHIFT(4);  CONST_SHIFT(5);  CONST_SHIFT(6);  CONST_SHIFT(7);
        CONST_SHIFT(8);  CONST_SHIFT(9);  CONST_SHIFT(10); CONST_SHIFT(11);
        CONST_SHIFT(12); CONST_SHIFT(13); CONST_SHIFT(14); CONST_SHIFT(15);
        CONST_SHIFT(16); CONST_SHIFT(17); CONST_SHIFT(18); CONST_SHIFT(19);
        CONST_SHIFT(20); CONST_SHIFT(21); CONST_SHIFT(22); CONST_SHIFT(23);
        CONST_SHIFT(24); CONST_SHIFT(25); CONST_SHIFT(26); CONST_SHIFT(27);
        CONST_SHIFT(28); CONST_SHIFT(29); CONST_SHIFT(30); CONST_SHIFT(31);
    }
}

static void divisions(void) {
    static const uint32_t divisors[] = {1,          2,          3,          7,
                                        10,         0x10000,    0x7FFFFFFF, 0x80000000,
                                        0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFF9, 0x12345};
    for (unsigned i = 0; i < NVALUES; ++i) {
        for (unsigned j = 0; j < sizeof divisors / sizeof divisors[0]; ++j) {
            uint32_t a = values[i], b = divisors[j];
            put(10, a, b, udiv(a, b));
            put(11, a, b, umod(a, b));
            /* The quotient 2^31 does not fit in int32_t, which is undefined in C. The unsigned
               results for this pair are already logged, so just the signed two are skipped. */
            if (a == 0x80000000u && b == 0xFFFFFFFFu)
                continue; /* overflows */
            put(12, a, b, (uint32_t)sdiv((int32_t)a, (int32_t)b));
            put(13, a, b, (uint32_t)smod((int32_t)a, (int32_t)b));
        }
    }
}

/* Kind 20: memcpy, memmove both ways and memset over a range of lengths and offsets; result 1
   when the buffer matches a byte-by-byte model, else 0. */
static uint8_t buf[96], model[96];

/* Both arrays get the same bytes: 3, 10, 17 and so on. As 7 is odd, no value repeats within 96
   bytes, so a byte copied from the wrong place is noticed. */
static void fill(void) {
    for (unsigned i = 0; i < sizeof buf; ++i)
        buf[i] = model[i] = (uint8_t)(i * 7 + 3);
}

/* Compares the whole buffer, not just the target range, so a write before or after it also fails. */
static uint32_t same(void) {
    for (unsigned i = 0; i < sizeof buf; ++i)
        if (buf[i] != model[i])
            return 0;
    return 1;
}

static void memory(void) {
    for (unsigned len = 0; len < 40; len += 3) {
        for (unsigned off = 0; off < 8; off += 3) {
            fill();
            /* Source and target never overlap: the source ends at 6 + 39 = 45 at most, below 50.
               The last target byte is index 94, inside the 96. */
            memcpy(buf + 50 + off, buf + off, len);
            for (unsigned i = 0; i < len; ++i)
                model[50 + off + i] = model[off + i];
            put(20, 1, len << 8 | off, same());

            fill();
            memmove(buf + off + 5, buf + off, len); /* overlapping, upwards */
            /* Copies from the top down because the target lies 5 bytes higher; going upwards would
               overwrite source bytes not yet read once len exceeds 5. */
            for (unsigned i = len; i-- > 0;)
                model[off + 5 + i] = model[off + i];
            put(20, 2, len << 8 | off, same());

            fill();
            memmove(buf + off, buf + off + 5, len); /* overlapping, downwards */
            for (unsigned i = 0; i < len; ++i)
                model[off + i] = model[off + 5 + i];
            put(20, 3, len << 8 | off, same());

            fill();
            memset(buf + off, 0xA5, len);
            for (unsigned i = 0; i < len; ++i)
                model[off + i] = 0xA5;
            put(20, 4, len << 8 | off, same());
        }
    }
}

/* Kind 21: struct copies of word-aligned blocks of 2 to 33 words (the compiler's block moves);
   result 1 when every word arrived and nothing beyond. */
#define COPY_FN(words)                                                                     \
    struct B##words {                                                                      \
        uint32_t w[words];                                                                 \
    };                                                                                     \
    __attribute__((noinline)) static void copy##words(struct B##words* d,                 \
                                                      const struct B##words* s) {          \
        *d = *s;                                                                           \
    }
/* Each size gets its own struct type and non-inlined function, so the copy is a plain assignment
   of fixed size through unknown pointers. */
COPY_FN(2)
COPY_FN(3)
COPY_FN(4)
COPY_FN(5)
COPY_FN(20)
COPY_FN(21)
COPY_FN(33)

static uint32_t words_src[40], words_dst[40];

/* Source words carry the size and their index, for example 0x5002 for word 2 of size 5. The target
   starts at zero and has 40 words, so even the 33-word copy leaves 7 that must stay zero. */
#define COPY_CHECK(words)                                                                  \
    do {                                                                                   \
        for (unsigned i = 0; i < 40; ++i) {                                                \
            words_src[i] = 0x1000u * (words) + i;                                          \
            words_dst[i] = 0;                                                              \
        }                                                                                  \
        copy##words((struct B##words*)words_dst, (const struct B##words*)words_src);       \
        uint32_t ok = 1;                                                                   \
        for (unsigned i = 0; i < 40; ++i)                                                  \
            ok &= words_dst[i] == (i < (words) ? 0x1000u * (words) + i : 0);               \
        put(21, (words), 0, ok);                                                           \
    } while (0)

static void struct_copies(void) {
    COPY_CHECK(2);
    COPY_CHECK(3);
    COPY_CHECK(4);
    COPY_CHECK(5);
    COPY_CHECK(20);
    COPY_CHECK(21);
    COPY_CHECK(33);
}

/* Kind 30-32: T-bit tests the compiler likes to combine; the passes the plugin switches off
   drop loads in exactly these (both: the load of *q and its test vanish). */
__attribute__((noinline)) static int both(const int* p, const int* q) {
    int a = *p != 0;
    int b = *q != 0;
    return a && b ? 1 : (a ? 2 : 3);
}
/* One comparison drives two opposite branches and the return value. With x = 0 and cleared cells,
   *p = 1 gives 100 + 50 + 0 = 150, while 0 and -1 give 7. */
__attribute__((noinline)) static int store_by_test(int* p, int x) {
    int c = (*p > x);
    if (c)
        p[1] = 5;
    if (!c)
        p[2] = 7;
    return c * 100 + p[1] * 10 + p[2];
}
/* Gathers the test over all n cells without leaving early. With the cells 9, 1, 3, 4 the result is
   -1 for n = 1 or 2 and 9 for n = 3 or 4. */
__attribute__((noinline)) static int any_three(const int* p, int n) {
    int any = 0;
    for (int i = 0; i < n; i++)
        any |= (p[i] == 3);
    return any ? p[0] : -1;
}

static void t_bit_tests(void) {
    static int cells[4];
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            cells[0] = opaque((uint32_t)a);
            cells[1] = opaque((uint32_t)b);
            put(30, (uint32_t)a, (uint32_t)b, (uint32_t)both(&cells[0], &cells[1]));
        }
    }
    for (int v = -1; v <= 1; ++v) {
        cells[0] = v;
        /* Cleared on every pass because store_by_test writes one of these two cells, and a
           leftover would change the next sum. */
        cells[1] = 0;
        cells[2] = 0;
        put(31, (uint32_t)v, 0, (uint32_t)store_by_test(cells, 0));
    }
    for (int n = 1; n <= 4; ++n) {
        cells[0] = 9;
        cells[1] = 1;
        cells[2] = 3;
        cells[3] = 4;
        put(32, 0, (uint32_t)n, (uint32_t)any_three(cells, n));
    }
}

int main(void) {
    shifts();
    divisions();
    memory();
    struct_copies();
    t_bit_tests();
    uint32_t* end = shift_reg_checks(output.dumps, output.cases);
    /* Pointer subtraction counts words, not bytes, so this is the number of cases. */
    output.case_count = (uint32_t)(end - output.cases);
    return 0;
}
