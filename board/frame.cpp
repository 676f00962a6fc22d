// Board reset and the frame driver. A frame is a fixed span of SH-2 cycles; the processor runs
// in slices that end at the next timed event (the free-running timer, the sound chip's two
// timers), each event is served, and at the frame's end the sound is brought up to date, the
// picture rendered, the vertical-blank interrupt raised and the sprite list latched.
#include "board/frame.h"

#include <cstring>

#include "board/board.h"
#include "board/bus.h"

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr uint64_t kAttosPerSecond = 1000000000000000000ull;
constexpr int kVblankLine = 4;
constexpr int kSoundIrqLine = 12;

uint64_t hook_now(void* ctx) {
    const Board& b = *static_cast<Board*>(ctx);
    // While a sound timer expiry is served the chip sees the exact deadline.
    return b.event_time >= 0 ? static_cast<uint64_t>(b.event_time) : b.cpu.cycles;
}

void hook_set_timer_deadline(void* ctx, int timer, int64_t deadline) {
    Board& b = *static_cast<Board*>(ctx);
    b.sound_deadline[timer & 1] = deadline;
    // A deadline before the end of the running slice must end the slice.
    // (irq_check makes the core look at it before its next instruction.)
    if (deadline >= 0 && static_cast<uint64_t>(deadline) < b.slice_end && b.slice_end != 0) {
        b.slice_end = static_cast<uint64_t>(deadline);
        b.cpu.irq_check = 1;
    }
}

void hook_set_irq(void* ctx, bool asserted) {
    sh2_set_irq_line(static_cast<Board*>(ctx)->cpu, kSoundIrqLine, asserted);
}

void serve_sound_timer(Board& board, int timer) {
    int64_t deadline = board.sound_deadline[timer];
    if (deadline < 0 || board.cpu.cycles < static_cast<uint64_t>(deadline))
        return;
    board.event_time = deadline;
    board.sound_deadline[timer] = -1;
    if (board.sound)
        sound_timer_expired(board.sound, timer);
    board.event_time = -1;
}

void generate(Board& board, int32_t* out, int n) {
    if (board.sound)
        sound_generate(board.sound, out, n);
    else
        std::memset(out, 0, sizeof(int32_t) * static_cast<size_t>(n));
}

} // namespace

uint64_t frame_end_cycle(uint64_t n) {
    return static_cast<uint64_t>(static_cast<U128>(n + 1) * kFrameAttos / kCycleAttos);
}

uint64_t samples_due(uint64_t cycle) {
    U128 t = static_cast<U128>(cycle) * kCycleAttos;
    uint64_t q = static_cast<uint64_t>(t / kAttosPerSecond);
    uint64_t r = static_cast<uint64_t>(t % kAttosPerSecond);
    return q * kSampleRate + (r + kSampleAttos - 1) / kSampleAttos;
}

void board_sound_catch_up(Board& board, uint64_t cycle) {
    uint64_t due = samples_due(cycle);
    while (board.samples_produced < due) {
        uint64_t left = due - board.samples_produced;
        int chunk = left < kSoundChunk ? static_cast<int>(left) : kSoundChunk;
        if (kSampleBufferSize - board.sample_count < chunk) {
            // Full: keep the newest half and drop the rest.
            int keep = board.sample_count / 2;
            std::memmove(board.sample_buffer, board.sample_buffer + (board.sample_count - keep),
                         sizeof(int32_t) * static_cast<size_t>(keep));
            board.sample_count = keep;
            continue;
        }
        generate(board, board.sample_buffer + board.sample_count, chunk);
        board.sample_count += chunk;
        board.samples_produced += static_cast<uint64_t>(chunk);
    }
}

SoundBoardHooks board_sound_hooks(Board& board) {
    return SoundBoardHooks{&board, hook_now, hook_set_timer_deadline, hook_set_irq};
}

void board_reset(Board& board) {
    bus_set_board(&board);
    std::memset(board.work_ram, 0, sizeof board.work_ram);
    std::memset(board.sprite_ram, 0, sizeof board.sprite_ram);
    std::memset(board.palette_ram, 0, sizeof board.palette_ram);
    std::memset(board.zoom_ram, 0, sizeof board.zoom_ram);
    std::memset(board.vregs, 0, sizeof board.vregs);
    std::memset(board.palette_cache, 0, sizeof board.palette_cache);
    video_palette_rebuild(board);
    onchip_reset(board.onchip);
    video_reset(board);
    // The EEPROM keeps its contents and lines, but its two cycle stamps belong to the cycle
    // count that starts again from 0: a busy deadline or chip-select edge kept from before would
    // refuse start bits until the new count passed it.
    board.eeprom.ready_time = 0;
    board.eeprom.cs_rise_time = 0;
    board.event_time = -1;
    board.cpu.held_lines = (1u << kVblankLine) | (1u << kSoundIrqLine);
    board.sound_deadline[0] = -1;
    board.sound_deadline[1] = -1;
    sh2_reset(board.cpu);
    if (board.sound)
        sound_reset(board.sound);
    board.samples_produced = 0;
    board.frame_counter = 0;
    board.sample_count = 0;
    board.slice_end = 0;
}

int board_run_frame(Board& board, int16_t* samples, int* sample_count) {
    bus_set_board(&board);
    board.sample_count = 0;
    const uint64_t end = frame_end_cycle(board.frame_counter);
    int stopped = 0;
    Sh2Cpu& cpu = board.cpu;
    for (;;) {
        if (cpu.cycles >= end)
            break;
        uint64_t target = end;
        // Compared as unsigned, so "no event" (-1) never wins.
        uint64_t frt = static_cast<uint64_t>(board.onchip.frt_next_event);
        if (frt < target)
            target = frt;
        for (int64_t deadline : board.sound_deadline)
            if (deadline >= 0 && static_cast<uint64_t>(deadline) < target)
                target = static_cast<uint64_t>(deadline);
        board.slice_end = target;
        int run = cpu.cycles < target ? sh2_run(cpu, target) : 0;
        board.slice_end = 0;
        if (run != 0) {
            stopped = 1;
            break;
        }
        serve_sound_timer(board, 0);
        serve_sound_timer(board, 1);
        if (board.onchip.frt_next_event >= 0 &&
            cpu.cycles >= static_cast<uint64_t>(board.onchip.frt_next_event))
            frt_service(board);
    }
    if (!stopped) {
        board_sound_catch_up(board, end);
        video_render_frame(board);
        sh2_set_irq_line(cpu, kVblankLine, true);
        video_latch_sprites(board);
        board.frame_counter++;
    }
    int n = board.sample_count < kMaxFrameSamples ? board.sample_count : kMaxFrameSamples;
    if (samples) {
        for (int i = 0; i < n; ++i) {
            int32_t v = board.sample_buffer[i];
            samples[i] = static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
        }
    }
    if (sample_count)
        *sample_count = n;
    return stopped;
}
