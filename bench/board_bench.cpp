// Board benchmark: one emulated frame of a busy-looping cartridge, save_state, and check_state
// plus load_state, with the heap calls counted during the frames. Prints its figures.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/frame.h"
#include "board/snapshot.h"
#include "board/ymf_glue.h"
#include "romset/romset.h"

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

// Runs frames on the board and prints the time per frame and the heap calls made meanwhile.
void time_frames(Board& b, const char* what) {
    int16_t samples[kMaxFrameSamples];
    int n = 0;
    for (int i = 0; i < 10; ++i)
        board_run_frame(b, samples, &n);
    const int frames = 600;
    uint64_t instructions = b.cpu.instructions;
    heap_calls = 0;
    counting = true;
    auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i)
        board_run_frame(b, samples, &n);
    double frame_ms = ms_since(t0) / frames;
    counting = false;
    std::printf("frame (%s): %.3f ms, %.0f SH-2 instructions per frame, %lu heap calls in %d "
                "frames\n",
                what, frame_ms, static_cast<double>(b.cpu.instructions - instructions) / frames,
                heap_calls, frames);
}

void time_states(Board& b) {
    const int reps = 200;
    size_t size = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < reps; ++i)
        std::free(snapshot_save(b, &size));
    std::printf("save_state: %.3f ms (%zu bytes)\n", ms_since(t0) / reps, size);

    uint8_t* state = snapshot_save(b, &size);
    char msg[300] = "";
    int ok = 1;
    t0 = Clock::now();
    for (int i = 0; i < reps; ++i) {
        ok &= snapshot_check(b, state, size, msg, sizeof msg);
        ok &= snapshot_load(b, state, size, msg, sizeof msg);
    }
    std::printf("check_state + load_state: %.3f ms%s%s\n", ms_since(t0) / reps,
                ok ? "" : " FAILED: ", ok ? "" : msg);
    std::free(state);
}

} // namespace

int main() {
    Board* b = static_cast<Board*>(std::calloc(1, sizeof(Board)));
    if (!b)
        return 1;
    // The minimal cartridge (a loop counting in work RAM) as the loader sets it up, with its
    // sound chip idle and the picture empty.
    if (romset_load(*b, AW_CARTS_DIR "/minimal.zip")) {
        time_frames(*b, "minimal cartridge, idle sound chip, empty picture");
        time_states(*b);
        // The same without the sound chip: the processor, the timers and the empty render.
        sound_destroy(b->sound);
        b->sound = nullptr;
        board_reset(*b);
        time_frames(*b, "minimal cartridge, no sound chip, empty picture");
        romset_free(*b);
    } else {
        std::printf("minimal cartridge not built: %s\n", b->message);
    }
    std::free(b);
    return 0;
}
