/* Memory access for the differential test: signed and unsigned bytes and halfwords, struct
   copies and struct arguments, arrays of structs, byte-wise packing and memset/memcpy. */
#include <stdint.h>
#include <string.h>

/* Stores 42 words in out: 32 from mixed bytes and halfwords, six record weights, one folded word
   and three fields read back. Records are built on the stack, copied into memory_table and passed
   by value to memory_weigh. The table has to be filled before the weights and the fold read it. */
struct memory_record {
    int8_t tag;
    uint8_t flags;
    int16_t delta;
    uint16_t count;
    int32_t value;
    uint32_t words[9];
};

static struct memory_record memory_table[6];

static int32_t memory_weigh(struct memory_record r) {
    int32_t sum = r.tag * 3 + r.flags + r.delta * 5 + r.count + r.value;
    for (int i = 0; i < 9; ++i)
        sum += (int32_t)(r.words[i] >> i);
    return sum;
}

uint32_t program_main(uint32_t* out) {
    uint32_t n = 0;
    int8_t bytes[32];
    int16_t halves[32];
    for (int i = 0; i < 32; ++i) {
        /* Values outside the type's range are narrowed: -300 is stored as -44 and -263 as -7. */
        bytes[i] = (int8_t)(i * 37 - 300);
        halves[i] = (int16_t)(i * 4099 - 60000);
    }
    for (int i = 0; i < 32; i += 2) {
        /* One byte is sign-extended and its neighbour zero-extended: 0xFFFFFFD4 ^ 0xF900 gives
           0xFFFF06D4. */
        out[n++] = (uint32_t)(int32_t)bytes[i] ^ ((uint32_t)(uint8_t)bytes[i + 1] << 8);
        out[n++] = (uint32_t)(int32_t)halves[i] + (uint32_t)(uint16_t)halves[i + 1];
    }
    for (int i = 0; i < 6; ++i) {
        struct memory_record r;
        /* Every field is assigned below, so this clear matters only for padding bytes. */
        memset(&r, 0, sizeof r);
        r.tag = (int8_t)(-i * 40);
        r.flags = (uint8_t)(0xF0 + i);
        r.delta = (int16_t)(-1000 * i);
        r.count = (uint16_t)(65000 + i);
        r.value = -123456 * i;
        for (int k = 0; k < 9; ++k)
            r.words[k] = (uint32_t)(k * 0x01010101u) ^ (uint32_t)i;
        memory_table[i] = r;
    }
    /* Entry 3 stays as it was, because the increment touches only the local copy; entry 5 loses
       its own values. */
    struct memory_record copy = memory_table[3];
    copy.words[8] += 1;
    memory_table[5] = copy;
    for (int i = 0; i < 6; ++i)
        out[n++] = (uint32_t)memory_weigh(memory_table[i]);
    uint32_t words[9];
    memcpy(words, memory_table[2].words, sizeof words);
    int8_t moved[32];
    memcpy(moved, bytes, sizeof moved);
    /* Source and destination overlap, so memcpy would not do; bytes 0-2 and 23-31 keep their
       values. */
    memmove(moved + 3, moved, 20);
    uint32_t folded = 0;
    for (int i = 0; i < 9; ++i)
        folded = (folded << 3 | folded >> 29) ^ words[i];
    for (int i = 0; i < 32; ++i)
        folded = (folded << 3 | folded >> 29) ^ (uint32_t)(int32_t)moved[i];
    out[n++] = folded;
    /* For i = 4 the tag -160 was narrowed to 96, while delta is -4000 and reads back as
       0xFFFFF060. */
    out[n++] = (uint32_t)(int32_t)memory_table[4].tag;
    out[n++] = (uint32_t)(int32_t)memory_table[4].delta;
    out[n++] = memory_table[4].count;
    return n;
}
