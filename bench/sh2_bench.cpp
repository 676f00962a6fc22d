// Processor benchmark: runs the compiled integer workload (carts/sh2_diff/bench.c: CRC-32,
// sieve, insertion sort, matrix product, division loop) on the core from reset to its stop and
// prints SH-2 instructions and cycles per second; then times the same program under qemu-sh4eb
// when it is installed. Usage: bench_sh2_bench [repetitions]
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/sh2_cpu.h"

namespace {

// Where the workload leaves its results: a word holding the count 5, then five result words.
// Masked to an offset of 0xC0000, it is index 0x30000 of work_ram.
constexpr uint32_t kResults = 0x060C0000;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Replaces the contents of out with the whole file. It fails when the file cannot be opened; an
// empty file counts as loaded.
bool load(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string bin_path = std::string(AW_CARTS_DIR) + "/sh2_bench.dir/sh2_bench.bin";
    const std::string elf_path = std::string(AW_CARTS_DIR) + "/sh2_diff/bench.elf";
    std::vector<uint8_t> bin;
    if (!load(bin_path, &bin) || bin.size() > kProgramBytes) {
        std::fprintf(stderr, "bench_sh2_bench: %s is missing (the SH-2 C toolchain builds it)\n",
                     bin_path.c_str());
        return 1;
    }
    // Rounds the size up to a multiple of four with zero bytes, 10 becoming 12, so that the loop
    // below can read whole words to the end.
    bin.resize((bin.size() + 3) & ~size_t{3});

    Board* board = static_cast<Board*>(std::calloc(1, sizeof(Board)));
    uint32_t* program = static_cast<uint32_t*>(std::calloc(kProgramBufferBytes, 1));
    if (!board || !program)
        return 1;
    board->program = program;
    // The SH-2 is big-endian, so the first byte goes to the top: 12 34 56 78 becomes 0x12345678
    // whatever the host's byte order.
    for (size_t i = 0; i < bin.size(); i += 4)
        program[i / 4] =
            static_cast<uint32_t>(bin[i]) << 24 | bin[i + 1] << 16 | bin[i + 2] << 8 | bin[i + 3];
    // sh2_reset and sh2_run are given just the processor, so the bus has to know the board before
    // the first run.
    bus_set_board(board);

    double best = 1e30, best_cpu = 1e30;
    uint64_t instructions = 0, cycles = 0;
    uint32_t checksum[5] = {};
    for (int rep = 0; rep < repetitions; ++rep) {
        // Clearing work RAM removes the count of 5 left by the previous repetition, which would
        // otherwise let an unfinished run pass the check below. This and the reset stay outside
        // the timed part.
        std::memset(board->work_ram, 0, sizeof board->work_ram);
        sh2_reset(board->cpu);
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpu_start = std::clock();
        // The limit is the largest 64-bit value, so that the run lasts until the program stops by
        // itself.
        const int rc = sh2_run(board->cpu, ~0ull);
        const double t = seconds_since(start);
        const double t_cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
        // A run too short for the clock's resolution measures 0 and is skipped, as it would make
        // the rate infinite.
        if (t_cpu > 0 && t_cpu < best_cpu)
            best_cpu = t_cpu;
        // A stop alone does not prove success: the program must also have written its count of 5.
        if (rc != -1 || board->work_ram[(kResults & 0xFFFFF) / 4] != 5) {
            std::fprintf(stderr, "bench_sh2_bench: the workload did not finish (pc %08X)\n",
                         static_cast<unsigned>(board->cpu.pc));
            return 1;
        }
        if (t < best)
            best = t;
        // The rates below divide these by the time of a single run, so they have to be the totals
        // of one run and not a sum over repetitions.
        instructions = board->cpu.instructions;
        cycles = board->cpu.cycles;
        for (int i = 0; i < 5; ++i)
            checksum[i] = board->work_ram[(kResults & 0xFFFFF) / 4 + 1 + i];
    }
    std::printf("core: %llu SH-2 instructions, %llu cycles, best of %d runs %.3f s\n",
                static_cast<unsigned long long>(instructions),
                static_cast<unsigned long long>(cycles), repetitions, best);
    // Real time is a clock of 28636350 cycles per second, so 57272700 cycles per second would
    // print as 2.00.
    std::printf("core: %.1f million instructions/s, %.1f million cycles/s (%.2f x real time "
                "at 28.636 MHz)\n",
                instructions / best / 1e6, cycles / best / 1e6, cycles / best / 28636350.0);
    std::printf("core: %.1f million instructions/s by processor time (%.3f s)\n",
                instructions / best_cpu / 1e6, best_cpu);
    std::printf("results: %08X %08X %08X %08X %08X\n", checksum[0], checksum[1], checksum[2],
                checksum[3], checksum[4]);

#if defined(_WIN32)
    std::printf("qemu-sh4eb: not available on this system\n");
    (void)elf_path;
    return 0;
#else
    // The comparison is optional: a system without qemu still ends with success, as the core's
    // figures are already printed.
    if (std::system("command -v qemu-sh4eb >/dev/null 2>&1") != 0) {
        std::printf("qemu-sh4eb: not installed\n");
        return 0;
    }
    double qbest = 1e30;
    bool same = false;
    for (int rep = 0; rep < repetitions; ++rep) {
        const auto start = std::chrono::steady_clock::now();
        FILE* p = popen(("qemu-sh4eb " + elf_path).c_str(), "r");
        if (!p)
            break;
        uint8_t out[20] = {};
        const size_t n = std::fread(out, 1, sizeof out, p);
        // pclose waits for the process to end, so the time taken after it includes qemu's start
        // and exit.
        const int status = pclose(p);
        const double t = seconds_since(start);
        // A failed run ends the comparison, but the best time of earlier runs is kept and still
        // reported.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || n != sizeof out)
            break;
        if (t < qbest)
            qbest = t;
        // Starts afresh on each repetition, so the verdict printed is that of the last run that
        // succeeded.
        same = true;
        for (int i = 0; i < 5; ++i)
            same = same && (static_cast<uint32_t>(out[4 * i]) << 24 | out[4 * i + 1] << 16 |
                            out[4 * i + 2] << 8 | out[4 * i + 3]) == checksum[i];
    }
    // The time is still at its starting value of 1e30 when no run succeeded.
    if (qbest > 1e29) {
        std::printf("qemu-sh4eb: could not run %s\n", elf_path.c_str());
        return 0;
    }
    // qemu reports no instruction count here, so its rate is an estimate from the number the core
    // executed.
    std::printf("qemu-sh4eb: same workload %.3f s (process start included), about %.1f million "
                "instructions/s; results %s\n",
                qbest, instructions / qbest / 1e6, same ? "agree" : "DIFFER");
    // The program buffer was allocated separately and the board merely points to it, so each needs
    // its own free.
    std::free(program);
    std::free(board);
    return 0;
#endif
}
