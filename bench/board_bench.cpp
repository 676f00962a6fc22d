// Board benchmark: one emulated frame of a busy-looping program (no sound chip, blank
// picture), save_state, and check_state plus load_state, with the heap calls counted during
// the frames. Prints its figures.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/frame.h"
#include "board/snapshot.h"

// Counts heap calls while `counting` is set. glibc lets a program interpose these (not under
// the address sanitizer, which owns them).
namespace {
bool counting = false;
unsigned long heap_calls = 0;
} // namespace
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}
extern "C" void* malloc(size_t n) {
    heap_calls += counting;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
    heap_calls += counting;
    return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
    heap_calls += counting;
    return __libc_realloc(p, n);
}
extern "C" void free(void* p) {
    __libc_free(p);
}
#endif

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The minimal test cartridge's program (a loop counting in work RAM) when it has been built,
// else reset vectors and "bra $ / nop" at 0x100: either way the processor spins all frame.
const char* load_busy_loop(Board& b) {
    b.program = static_cast<uint32_t*>(std::calloc(kProgramBufferBytes / 4, 4));
    b.fingerprint = 0x12345678;
    static uint8_t image[kProgramBytes];
    size_t n = 0;
    if (std::FILE* f = std::fopen(AW_CARTS_DIR "/minimal.dir/minimal.bin", "rb")) {
        n = std::fread(image, 1, sizeof image, f);
        std::fclose(f);
    }
    if (n > 8) {
        for (size_t i = 0; i + 3 < n; i += 4)
            b.program[i / 4] = static_cast<uint32_t>(image[i]) << 24 | image[i + 1] << 16 |
                               image[i + 2] << 8 | image[i + 3];
        return "minimal cartridge";
    }
    b.program[0] = 0x00000100;
    b.program[1] = 0x06100000;
    b.program[0x100 / 4] = 0xAFFE0009;
    return "built-in spin loop";
}

} // namespace

int main() {
    Board* b = static_cast<Board*>(std::calloc(1, sizeof(Board)));
    if (!b)
        return 1;
    const char* program = load_busy_loop(*b);
    board_reset(*b);
    int16_t samples[kMaxFrameSamples];
    int n = 0;
    for (int i = 0; i < 10; ++i)
        board_run_frame(*b, samples, &n);

    const int frames = 600;
    counting = true;
    auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i)
        board_run_frame(*b, samples, &n);
    double frame_ms = ms_since(t0) / frames;
    counting = false;
    unsigned long frame_heap = heap_calls;
    std::printf("frame (%s, no sound): %.3f ms per frame, %.0f SH-2 instructions, "
                "%lu heap calls in %d frames\n",
                program, frame_ms, static_cast<double>(b->cpu.instructions) / (frames + 10),
                frame_heap, frames);

    const int reps = 200;
    size_t size = 0;
    t0 = Clock::now();
    for (int i = 0; i < reps; ++i)
        std::free(snapshot_save(*b, &size));
    double save_ms = ms_since(t0) / reps;
    std::printf("save_state: %.3f ms (%zu bytes)\n", save_ms, size);

    uint8_t* state = snapshot_save(*b, &size);
    char msg[300];
    t0 = Clock::now();
    int ok = 1;
    for (int i = 0; i < reps; ++i) {
        ok &= snapshot_check(*b, state, size, msg, sizeof msg);
        ok &= snapshot_load(*b, state, size, msg, sizeof msg);
    }
    double load_ms = ms_since(t0) / reps;
    std::printf("check_state + load_state: %.3f ms%s\n", load_ms, ok ? "" : " (FAILED)");
    std::free(state);
    std::free(b->program);
    std::free(b);
    return ok ? 0 : 1;
}
