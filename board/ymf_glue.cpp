// Glue between the board and the YMF278B sound chip: the chip's host in the board's time base
// (SH-2 cycles; chip clocks are added unchanged), sample memory reads, the two timer deadlines,
// the busy end and interrupt line 12, and the operations the bus, the frame driver and the
// snapshot use.
#include "board/ymf_glue.h"

#include <new>

#include "board/ymf278b/ymf278b.h"

namespace {

// Connects the chip core to the board in both directions. Bus and frame calls go down into the
// embedded chip, and the chip calls back through a host table whose context pointer is the glue
// object. The callbacks turn the chip's relative durations into absolute times on the board clock,
// so timers and the busy flag share one time base. Sound leaves in blocks folded to mono, and a
// snapshot is the busy end followed by the chip's own state.
constexpr uint32_t kSoundAddressMask = 0x3FFFFF;
constexpr int kChunk = 256;
constexpr size_t kBusyBytes = 8;

} // namespace

// The sound memory is borrowed: destroying the glue does not free it. The host table given to the
// chip holds this object's address, so the object must stay where it was allocated.
struct YmfGlue {
    uint8_t* sound_mem;
    uint32_t sound_mem_size;
    SoundBoardHooks board_hooks;
    uint64_t busy_end;
    Ymf278b chip;
};

namespace {

uint64_t glue_now(YmfGlue* g) {
    return g->board_hooks.now(g->board_hooks.board);
}

// The mask wraps the address first, so 0x400005 reads byte 5; whatever then lies beyond the
// supplied memory reads 0.
uint8_t glue_external_read(void* ctx, uint32_t address) {
    YmfGlue* g = static_cast<YmfGlue*>(ctx);
    const uint32_t a = address & kSoundAddressMask;
    return a < g->sound_mem_size ? g->sound_mem[a] : 0;
}

// The sound memory is ROM on this board.
void glue_external_write(void*, uint32_t, uint8_t) {}

// A negative duration becomes deadline -1 instead of a time. Otherwise, at clock 1000 a duration
// of 500 gives deadline 1500.
void glue_set_timer(void* ctx, int timer, int64_t duration) {
    YmfGlue* g = static_cast<YmfGlue*>(ctx);
    const int64_t deadline = duration < 0 ? -1 : static_cast<int64_t>(glue_now(g)) + duration;
    g->board_hooks.set_timer_deadline(g->board_hooks.board, timer & 1, deadline);
}

void glue_set_busy_end(void* ctx, uint32_t duration) {
    YmfGlue* g = static_cast<YmfGlue*>(ctx);
    g->busy_end = glue_now(g) + duration;
}

bool glue_is_busy(void* ctx) {
    YmfGlue* g = static_cast<YmfGlue*>(ctx);
    // The end itself is no longer busy: set at 1000 for 88 cycles, the chip is busy through 1087
    // and free at 1088.
    return glue_now(g) < g->busy_end;
}

void glue_update_irq(void* ctx, bool asserted) {
    YmfGlue* g = static_cast<YmfGlue*>(ctx);
    g->board_hooks.set_irq(g->board_hooks.board, asserted);
}

} // namespace

uint8_t sound_read(YmfGlue* glue, int port) {
    return ymf278b_read(glue->chip, port & 7);
}

void sound_write(YmfGlue* glue, int port, uint8_t value) {
    ymf278b_write(glue->chip, port & 7, value);
}

YmfGlue* sound_create(uint8_t* sound_mem, uint32_t size, const SoundBoardHooks& hooks) {
    YmfGlue* glue = new (std::nothrow) YmfGlue;
    if (!glue)
        return nullptr;
    glue->sound_mem = sound_mem;
    // A null memory forces size 0, so the bounds check in glue_external_read fails before the
    // pointer is used.
    glue->sound_mem_size = sound_mem ? size : 0;
    glue->board_hooks = hooks;
    glue->busy_end = 0;
    const Ymf278bHost host{glue,
                           glue_external_read,
                           glue_external_write,
                           glue_set_timer,
                           glue_set_busy_end,
                           glue_is_busy,
                           glue_update_irq,
                           glue->sound_mem,
                           glue->sound_mem_size};
    ymf278b_init(glue->chip, host);
    return glue;
}

void sound_destroy(YmfGlue* glue) {
    delete glue;
}

void sound_reset(YmfGlue* glue) {
    ymf278b_reset(glue->chip);
}

void sound_timer_expired(YmfGlue* glue, int timer) {
    ymf278b_timer_expired(glue->chip, timer & 1);
}

void sound_generate(YmfGlue* glue, int32_t* out, int n) {
    // The fixed buffer bounds stack use whatever n is: 600 samples run as 256, 256 and 88, and n
    // of zero or less writes nothing.
    int32_t frame[kChunk][kYmfOutputs];
    while (n > 0) {
        const int chunk = n < kChunk ? n : kChunk;
        ymf278b_generate(glue->chip, frame, chunk);
        for (int i = 0; i < chunk; i++) {
            int32_t sum = 0;
            for (int k = 0; k < kYmfOutputs; k++)
                sum += frame[i][k];
            out[i] = sum;
        }
        out += chunk;
        n -= chunk;
    }
}

// Returns the size needed in every case, so a call with a null buffer measures. A buffer that is
// too small is left untouched.
size_t sound_save(YmfGlue* glue, uint8_t* buf, size_t capacity) {
    const size_t size = kBusyBytes + ymf278b_save(glue->chip, nullptr);
    if (buf && capacity >= size) {
        for (size_t i = 0; i < kBusyBytes; i++)
            buf[i] = static_cast<uint8_t>(glue->busy_end >> (8 * i));
        ymf278b_save(glue->chip, buf + kBusyBytes);
    }
    return size;
}

bool sound_restore(YmfGlue* glue, const uint8_t* data, size_t size) {
    if (!data || size != kBusyBytes + ymf278b_save(glue->chip, nullptr))
        return false;
    if (!ymf278b_restore(glue->chip, data + kBusyBytes, size - kBusyBytes))
        return false;
    uint64_t busy = 0;
    for (size_t i = 0; i < kBusyBytes; i++)
        busy |= static_cast<uint64_t>(data[i]) << (8 * i);
    // Set only after the chip accepted its part, so a refused restore keeps the old value. It is
    // an absolute board time and makes sense only with the board clock of the same snapshot.
    glue->busy_end = busy;
    return true;
}
