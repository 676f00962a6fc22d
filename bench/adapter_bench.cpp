// Whole-board speed through the adapter, as the host drives it: for each test cartridge (all of
// the built ones, or those named on the command line), load it, reset, and time run_frame plus
// the frame fetch over a few thousand frames. Prints emulated frames per second and the multiple
// of real time (60 frames per second).
//
// Usage: bench_adapter [frames] [cart.zip ...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "adapter/game_adapter.h"

namespace {

struct Result {
    std::string name;
    bool ok = false;
    char message[kRomMessageSize] = {};
    int frames = 0;
    double seconds = 0.0;
    bool stopped = false;
};

Result run_cart(const GameAdapter& a, const std::string& path, int frames) {
    Result r;
    r.name = std::filesystem::path(path).filename().string();
    if (!a.load_rom(path.c_str(), r.message, sizeof r.message))
        return r;
    r.ok = true;
    std::vector<int16_t> audio(2 * size_t(a.audio_max_frames) + 16);
    std::vector<uint32_t> pixels(size_t(a.width) * size_t(a.height));
    char stop[kStopMessageSize];
    // A short warm-up so that caches and the game's own start-up are out of the figure.
    for (int i = 0; i < 30; ++i) {
        int n = 0;
        if (a.run_frame(audio.data(), &n, stop, sizeof stop)) {
            r.stopped = true;
            break;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    while (!r.stopped && done < frames) {
        int n = 0;
        std::memset(stop, 0, sizeof stop);
        if (a.run_frame(audio.data(), &n, stop, sizeof stop))
            r.stopped = true;
        a.get_frame_xrgb8888(pixels.data());
        ++done;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.frames = done;
    if (a.unload)
        a.unload();
    return r;
}

} // namespace

int main(int argc, char** argv) {
    int frames = 3000;
    std::vector<std::string> carts;
    for (int i = 1; i < argc; ++i) {
        if (std::strstr(argv[i], ".zip"))
            carts.emplace_back(argv[i]);
        else
            frames = std::atoi(argv[i]) > 0 ? std::atoi(argv[i]) : frames;
    }
    if (carts.empty()) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(AW_CARTS_DIR, ec))
            if (e.path().extension() == ".zip")
                carts.push_back(e.path().string());
        std::sort(carts.begin(), carts.end());
    }
    const GameAdapter& a = ashnwing_adapter();
    std::printf("whole board through the adapter, %d frames per cartridge\n", frames);
    std::printf("%-24s %10s %12s %10s\n", "cartridge", "frames", "frames/s", "x realtime");
    for (const std::string& path : carts) {
        const Result r = run_cart(a, path, frames);
        if (!r.ok) {
            std::printf("%-24s not loaded: %s\n", r.name.c_str(), r.message);
            continue;
        }
        const double fps = r.seconds > 0 ? r.frames / r.seconds : 0.0;
        std::printf("%-24s %10d %12.1f %10.2f%s\n", r.name.c_str(), r.frames, fps, fps / 60.0,
                    r.stopped ? "  (program stopped)" : "");
    }
    return 0;
}
