// Tooling of the differential tests against qemu-sh4eb: a minimal static big-endian SH Linux
// executable written from an image, running it under qemu-sh4eb with its standard output
// captured, and loading the same image into the board's work RAM.
//
// Under qemu the program ends with the Linux system calls write (r3 = 4, r4 = fd, r5 = buffer,
// r6 = length) and exit (r3 = 1), each through TRAPA #0x13. On the board, vector 0x13 holds
// 0xFFFFFFFF, so the first TRAPA stops the core and the test reads the buffer from work RAM.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/board/sh2_harness.h"

namespace sh2diff {

constexpr uint32_t kImageBase = 0x06000000; // work RAM on the board, a plain mapping under qemu
constexpr uint32_t kCodeOffset = 0x100;     // after the ELF and program headers
constexpr uint32_t kSyscallTrap = 0x13;

inline bool have_tool(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline void put_be32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 24);
    b[at + 1] = static_cast<uint8_t>(v >> 16);
    b[at + 2] = static_cast<uint8_t>(v >> 8);
    b[at + 3] = static_cast<uint8_t>(v);
}
inline void put_be16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
inline uint32_t get_be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Fills in the ELF header and the one loadable segment (the whole image, read, write and
// execute, at kImageBase) in the first bytes of the image, and writes it to path.
inline bool write_elf(const std::string& path, std::vector<uint8_t> image, uint32_t entry) {
    const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        image[i] = ident[i];
    put_be16(image, 16, 2);  // ET_EXEC
    put_be16(image, 18, 42); // EM_SH
    put_be32(image, 20, 1);
    put_be32(image, 24, entry);
    put_be32(image, 28, 52); // program headers
    put_be32(image, 32, 0);
    put_be32(image, 36, 0);
    put_be16(image, 40, 52);
    put_be16(image, 42, 32);
    put_be16(image, 44, 1);
    put_be16(image, 46, 40);
    put_be16(image, 48, 0);
    put_be16(image, 50, 0);
    put_be32(image, 52, 1); // PT_LOAD
    put_be32(image, 56, 0);
    put_be32(image, 60, kImageBase);
    put_be32(image, 64, kImageBase);
    put_be32(image, 68, static_cast<uint32_t>(image.size()));
    put_be32(image, 72, static_cast<uint32_t>(image.size()));
    put_be32(image, 76, 7);
    put_be32(image, 80, 0x1000);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    return std::fclose(f) == 0 && ok && chmod(path.c_str(), 0755) == 0;
}

// Runs an SH Linux executable under qemu-sh4eb; returns its standard output, or sets ok false.
inline std::vector<uint8_t> run_qemu(const std::string& path, bool* ok) {
    std::vector<uint8_t> out;
    const std::string cmd = "qemu-sh4eb " + path;
    FILE* p = popen(cmd.c_str(), "r");
    *ok = p != nullptr;
    if (!p)
        return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.insert(out.end(), buf, buf + n);
    const int status = pclose(p);
    *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// Loads the image into work RAM from kImageBase on, points vector 0x13 at the stop address and
// runs the core from entry until it stops at the first TRAPA; false if it did not stop there.
inline bool run_on_core(Sh2Harness& h, const std::vector<uint8_t>& image, uint32_t entry,
                        uint64_t cycle_limit) {
    for (size_t i = 0; i + 4 <= image.size() && i < kWorkRamBytes; i += 4)
        h.board->work_ram[i / 4] = get_be32(&image[i]);
    h.put32(4 * kSyscallTrap, 0xFFFFFFFF);
    h.cpu.pc = entry;
    h.cpu.sr = 0xF0;
    h.cpu.r[15] = 0x060FFF00;
    if (sh2_run(h.cpu, cycle_limit) != -1)
        return false;
    const uint32_t stop = sh2_stop_pc(h.cpu);
    return (h.get32(stop & ~3u) >> ((stop & 2) ? 0 : 16) & 0xFF00) == 0xC300;
}

// Bytes of work RAM as the SH-2 sees them.
inline std::vector<uint8_t> core_bytes(Sh2Harness& h, uint32_t address, size_t size) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = bus_fast_read8(*h.board, address + static_cast<uint32_t>(i));
    return out;
}

} // namespace sh2diff
