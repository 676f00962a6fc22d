// Benchmark of ROM set verification and loading: builds a full 24-file set whose contents
// compress about as well as real ROM data (deflated like a common zip), then, in a fresh
// process, times verify and load and reports the peak memory they add.
//
//   bench_romset [--runs N] [--keep]      (the set goes to the system's temporary folder)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "romset/romset.h"
#include "tools/romset_pack.h"

namespace {

// Blocks of noise, runs and repeated short patterns: roughly what graphics and sample data look
// like to deflate.
std::vector<uint8_t> rom_like(size_t size, uint32_t seed) {
    // The same seed gives the same bytes, so runs can be compared. Each 64-byte block draws a
    // kind: 0 and 1 are noise, about half of the blocks, 2 repeats one byte, and 3 repeats four
    // bytes, lowest first, so a fill of 0x11223344 becomes 44 33 22 11. The last block is shorter
    // when size is not a multiple of 64.
    std::vector<uint8_t> out(size);
    // The generator below would stay at zero forever if it started there; the seeds used in main
    // all give a nonzero start.
    uint32_t x = seed * 2654435761u + 1u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (size_t at = 0; at < size; at += 64) {
        size_t n = std::min<size_t>(64, size - at);
        uint32_t kind = next() % 4;
        uint32_t fill = next();
        for (size_t i = 0; i < n; ++i) {
            if (kind < 2)
                out[at + i] = static_cast<uint8_t>(next());
            else if (kind == 2)
                out[at + i] = static_cast<uint8_t>(fill);
            else
                out[at + i] = static_cast<uint8_t>(fill >> (8 * (i % 4)));
        }
    }
    return out;
}

// Reads the highest resident memory this process has reached, in KiB, or -1 when it cannot be
// read. The kernel's figure does not fall when memory is freed.
long peak_rss_kib() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

int measure(const char* path, int runs) {
    // Taken before the board is allocated, so that the board counts towards the added memory.
    long base = peak_rss_kib();
    Board* board = static_cast<Board*>(std::calloc(1, sizeof(Board)));
    if (!board) {
        std::fprintf(stderr, "out of memory\n");
        return 1;
    }
    std::vector<double> verify_ms;
    std::vector<double> load_ms;
    char err[512];
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        if (!romset_verify(path, err, sizeof err)) {
            std::fprintf(stderr, "verify failed: %s\n", err);
            return 1;
        }
        verify_ms.push_back(ms_since(t0));
        t0 = std::chrono::steady_clock::now();
        if (!romset_load(*board, path)) {
            std::fprintf(stderr, "load failed: %s\n", board->message);
            return 1;
        }
        load_ms.push_back(ms_since(t0));
    }
    // Read after the last run, so it covers the highest point of all the verifies and loads.
    long peak = peak_rss_kib();
    // Sorting puts the best time at index 0 and the median at size / 2: index 2 of 5 runs. An even
    // count takes the upper of the two middle values. Both vectors need at least one entry, which
    // main ensures by raising the run count to 1 or more.
    std::sort(verify_ms.begin(), verify_ms.end());
    std::sort(load_ms.begin(), load_ms.end());
    // The expected memory, printed next to the measured figure: the board with its ROM buffers,
    // plus one graphics file held while it is unpacked.
    const double buffers_mib =
        (kProgramBufferBytes + kGraphicsBytes + kSoundRomBytes + sizeof(Board)) / 1048576.0;
    const double entry_mib = kRomsetGraphicsFileBytes / 1048576.0;
    std::printf("fingerprint            %08X\n", romset_fingerprint(*board));
    std::printf("verify  median %8.2f ms   best %8.2f ms   (%d runs)\n",
                verify_ms[verify_ms.size() / 2], verify_ms[0], runs);
    std::printf("load    median %8.2f ms   best %8.2f ms   (verify included)\n",
                load_ms[load_ms.size() / 2], load_ms[0]);
    std::printf("verify + load median   %8.2f ms   (target 500 ms)\n",
                verify_ms[verify_ms.size() / 2] + load_ms[load_ms.size() / 2]);
    std::printf("peak memory added      %8.2f MiB  (board buffers %.2f MiB + one entry %.2f MiB "
                "= %.2f MiB)\n",
                (peak - base) / 1024.0, buffers_mib, entry_mib, buffers_mib + entry_mib);
    romset_free(*board);
    std::free(board);
    return 0;
}

} // namespace

// Works in two roles. Started normally, it builds the set and starts itself again with --measure;
// that second process does the timing and prints the results. An option that lacks its value is
// ignored.
int main(int argc, char** argv) {
    int runs = 5;
    bool keep = false;
    const char* measure_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else if (!std::strcmp(argv[i], "--measure") && i + 1 < argc)
            measure_path = argv[++i];
    }
    if (measure_path)
        return measure(measure_path, runs);

    // The process id keeps benchmarks running at the same time from writing the same file.
    std::filesystem::path zip = std::filesystem::temp_directory_path() /
                                ("aw_romset_bench_" + std::to_string(getpid()) + ".zip");
    {
        // The inner block releases the images and packed files before the measuring process
        // starts.
        PackImages in;
        in.program = rom_like(kPackProgramLimit, 1);
        // Every image gets its own seed, so no two have the same contents.
        for (int n = 0; n < kRomsetGraphicsPairs; ++n)
            in.graphics[n] = rom_like(kPackGraphicsLimit, 10 + n);
        in.sound = rom_like(kPackSoundLimit, 2);
        in.eeprom = rom_like(kPackEepromLimit, 3);
        std::vector<PackFile> files;
        std::string err;
        auto t0 = std::chrono::steady_clock::now();
        if (!pack_romset(in, files, err) || !pack_write_zip(zip.string(), files, err, "", 6)) {
            std::fprintf(stderr, "cannot build the set: %s\n", err.c_str());
            return 1;
        }
        std::printf("set built              %8.2f ms   %s, %.2f MiB compressed\n", ms_since(t0),
                    zip.string().c_str(), std::filesystem::file_size(zip) / 1048576.0);
    }
    // Without the flush, output sent to a file or pipe could show this line after the results of
    // the second process.
    std::fflush(stdout);

    // Measured in a fresh process, so that building the set does not count towards the peak.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The program's path is resolved before this point because /proc/self/exe, read inside the
    // shell, would name the shell. The quotes keep paths with spaces in one piece.
    std::string cmd =
        "\"" + self + "\" --runs " + std::to_string(runs) + " --measure \"" + zip.string() + "\"";
    int rc = std::system(cmd.c_str());
    if (!keep)
        std::filesystem::remove(zip);
    // The result of system is a wait status, not an exit code. A child that exits with 1 gives 256
    // on Linux, whose low byte is 0, so returning it directly would report success.
    return rc == 0 ? 0 : 1;
}
