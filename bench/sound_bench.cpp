// Sound chip speed: one frame's 622 samples with all 18 FM channels and all 24 wave-table
// voices playing, through the glue as the frame driver calls it. Prints the time per frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "board/ymf_glue.h"

namespace {

// Sets up one sound chip over a 4 MiB sample memory, programs it entirely through its write ports,
// and times how fast it makes samples. start_everything puts wave headers and sample data into
// that memory and then issues register writes through fm and pcm. The Clock is the state behind
// the chip's hooks; its cycle count stays 0 here, and the deadlines handed back are only stored.
// main then calls sound_generate untimed to warm up and again under the timer, and sums the timed
// output.
struct Clock {
    uint64_t cycles = 0;
    int64_t deadline[2] = {-1, -1};
};

// Bit 8 of reg picks the address port, 2 when set and 0 when clear, while the data goes to port 1
// either way. For 0x105 this writes 5 to port 2, then v to port 1. The address has to go first,
// since the data write carries no register number.
void fm(YmfGlue* g, uint16_t reg, uint8_t v) {
    sound_write(g, reg & 0x100 ? 2 : 0, static_cast<uint8_t>(reg));
    sound_write(g, 1, v);
}

void pcm(YmfGlue* g, uint8_t reg, uint8_t v) {
    sound_write(g, 4, reg);
    sound_write(g, 5, v);
}

void start_everything(YmfGlue* g, std::vector<uint8_t>& mem) {
    // Three looping tones, one per sample format.
    for (int w = 0; w < 3; w++) {
        uint8_t* h = &mem[12 * w];
        const uint32_t start = 0x10000 * (w + 1);
        // 4095 is stored inverted, so end is 0xF000 and goes into the header high byte first.
        const uint16_t end = 0xFFFF ^ 4095;
        const uint8_t hdr[12] = {static_cast<uint8_t>((w << 6) | (start >> 16)),
                                 static_cast<uint8_t>(start >> 8),
                                 static_cast<uint8_t>(start),
                                 0,
                                 64,
                                 static_cast<uint8_t>(end >> 8),
                                 static_cast<uint8_t>(end),
                                 0x2B,
                                 0xF2,
                                 0x02,
                                 0x34,
                                 0x03};
        for (int i = 0; i < 12; i++)
            h[i] = hdr[i];
        // The starts are 64 KiB apart and each fill is 32 KiB, so the tones do not overlap; the
        // last one ends below 0x38000.
        for (uint32_t i = 0; i < 0x8000; i++)
            mem[start + i] = static_cast<uint8_t>((i * 73) ^ (i >> 3));
    }
    fm(g, 0x105, 0x03);
    for (int bank = 0; bank < 2; bank++) {
        for (int c = 0; c < 9; c++) {
            const uint16_t b = static_cast<uint16_t>(bank << 8);
            // Channels come in groups of three, with the groups 8 registers apart. Channel 4 gives
            // 8 + 1 = 9, and its two operators sit at offsets 9 and 12.
            const int op = (c / 3) * 8 + c % 3;
            for (int k : {0, 3}) {
                fm(g, static_cast<uint16_t>(b | (0x20 + op + k)), 0xE1);
                fm(g, static_cast<uint16_t>(b | (0x40 + op + k)), k ? 0x04 : 0x1C);
                fm(g, static_cast<uint16_t>(b | (0x60 + op + k)), 0xF3);
                fm(g, static_cast<uint16_t>(b | (0x80 + op + k)), 0x24);
                fm(g, static_cast<uint16_t>(b | (0xE0 + op + k)), static_cast<uint8_t>(c & 7));
            }
            fm(g, static_cast<uint16_t>(b | (0xC0 + c)), 0xFC);
            fm(g, static_cast<uint16_t>(b | (0xA0 + c)), static_cast<uint8_t>(0x30 + 11 * c));
            fm(g, static_cast<uint16_t>(b | (0xB0 + c)), static_cast<uint8_t>(0x20 | (3 << 2) | 1));
        }
    }
    fm(g, 0xBD, 0xC0);
    // The five register blocks are 24 apart and run without a gap from 0x08 to 0x7F, one register
    // per voice in each.
    for (int v = 0; v < 24; v++) {
        pcm(g, static_cast<uint8_t>(0x38 + v), static_cast<uint8_t>(((v % 3) << 4) | (v % 8)));
        pcm(g, static_cast<uint8_t>(0x20 + v), static_cast<uint8_t>(v * 10));
        pcm(g, static_cast<uint8_t>(0x50 + v), 0x11);
        pcm(g, static_cast<uint8_t>(0x08 + v), static_cast<uint8_t>(v % 3));
        pcm(g, static_cast<uint8_t>(0x68 + v), static_cast<uint8_t>(0x80 | (v % 16)));
    }
}

} // namespace

int main() {
    Clock clock;
    const SoundBoardHooks hooks{
        &clock, [](void* p) { return static_cast<Clock*>(p)->cycles; },
        [](void* p, int t, int64_t d) { static_cast<Clock*>(p)->deadline[t & 1] = d; },
        [](void*, bool) {}};
    std::vector<uint8_t> mem(0x400000, 0);
    // The chip is given a raw pointer into mem, so the vector must not be resized while the chip
    // is in use; start_everything fills it in place.
    YmfGlue* glue = sound_create(mem.data(), static_cast<uint32_t>(mem.size()), hooks);
    if (!glue) {
        std::fprintf(stderr, "out of memory\n");
        return 1;
    }
    start_everything(glue, mem);

    constexpr int kFrames = 600;
    constexpr int kSamples = 622;
    int32_t out[kSamples];
    int64_t check = 0;
    for (int f = 0; f < 20; f++)
        sound_generate(glue, out, kSamples);
    std::vector<double> times;
    double total = 0;
    for (int f = 0; f < kFrames; f++) {
        const auto t0 = std::chrono::steady_clock::now();
        // One frame is split into 256 + 256 + 110 samples.
        sound_generate(glue, out, 256);
        sound_generate(glue, out + 256, 256);
        sound_generate(glue, out + 512, kSamples - 512);
        const auto t1 = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        // The vector may grow here, after t1 is taken, so that cost stays out of the measurement.
        times.push_back(ms);
        total += ms;
        for (int i = 0; i < kSamples; i++)
            check += out[i];
    }
    std::printf("sound: %d samples per frame, 18 FM channels + 24 PCM voices\n", kSamples);
    // Median, best and percentile are read by position (300, 0 and 540) and need sorted times.
    std::sort(times.begin(), times.end());
    std::printf("  per frame: median %.4f ms, mean %.4f ms, best %.4f ms, 90th percentile "
                "%.4f ms (target <= 0.6 ms)\n",
                times[kFrames / 2], total / kFrames, times[0], times[kFrames * 9 / 10]);
    std::printf("  output checksum %lld\n", static_cast<long long>(check));
    sound_destroy(glue);
    return 0;
}
