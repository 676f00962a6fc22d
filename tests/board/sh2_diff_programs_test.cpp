// Differential test (b): C programs compiled for the SH-2 (integer arithmetic, 64-bit
// multiplies, division through the cartridge runtime's helpers, a jump-table switch, recursion,
// calls through pointers, byte and halfword sign extension, struct copies) run three ways: as a
// cartridge on this core, as a static Linux executable under qemu-sh4eb, and compiled for the
// host. All three result lists must agree. The programs are built with the test cartridges
// (carts/sh2_diff); they avoid the places where qemu differs from the SH-2 by construction, as
// compiled C code never uses MAC, ADDV, SUBV, ROTL/ROTR for their T, or misaligned accesses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/board/sh2_diff_util.h"

// The programs themselves, compiled for the host. They are written in the common subset of C
// and C++.
namespace prog_arith {
#include "carts/sh2_diff/arith.c"
}
namespace prog_control {
#include "carts/sh2_diff/control.c"
}
namespace prog_memory {
#include "carts/sh2_diff/memory.c"
}

namespace {

using namespace sh2diff;

constexpr uint32_t kResults = 0x060C0000; // where cart_main.c puts the count and the results

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Runs a cartridge's flat program image on the core from reset until the program stops.
bool run_cart(Sh2Harness& h, const std::vector<uint8_t>& bin, std::vector<uint32_t>* results,
              uint64_t* instructions) {
    std::vector<uint8_t> padded = bin;
    padded.resize((padded.size() + 3) & ~size_t{3});
    if (padded.size() > kProgramBytes)
        return false;
    for (size_t i = 0; i < padded.size(); i += 4)
        h.board->program[i / 4] = get_be32(&padded[i]);
    sh2_reset(h.cpu);
    if (sh2_run(h.cpu, 2000000000ull) != -1)
        return false;
    const uint32_t count = h.get32(kResults);
    if (count != h.cpu.r[0] || count > 1024)
        return false;
    results->clear();
    for (uint32_t i = 0; i < count; ++i)
        results->push_back(h.get32(kResults + 4 + 4 * i));
    *instructions = h.cpu.instructions;
    return true;
}

struct ProgramCase {
    const char* name;
    uint32_t (*native)(uint32_t*);
};

TEST(Sh2DiffPrograms, CompiledProgramsAgreeOnCoreQemuAndHost) {
    const ProgramCase cases[] = {{"arith", prog_arith::program_main},
                                 {"control", prog_control::program_main},
                                 {"memory", prog_memory::program_main}};
    const bool have_qemu = have_tool("qemu-sh4eb");
    for (const ProgramCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> bin;
        const std::string dir = AW_CARTS_DIR;
        if (!read_file(dir + "/sh2_" + k.name + ".dir/sh2_" + k.name + ".bin", &bin))
            GTEST_SKIP() << "the SH-2 C toolchain is not installed (no " << k.name << " cart)";

        uint32_t native_buf[1024] = {};
        const uint32_t native_count = k.native(native_buf);
        const std::vector<uint32_t> native(native_buf, native_buf + native_count);

        Sh2Harness h;
        std::vector<uint32_t> ours;
        uint64_t instructions = 0;
        ASSERT_TRUE(run_cart(h, bin, &ours, &instructions));
        EXPECT_GT(instructions, 1000u);
        EXPECT_EQ(ours.size(), native.size());
        for (size_t i = 0; i < ours.size() && i < native.size(); ++i)
            EXPECT_EQ(ours[i], native[i]) << "result " << i;

        if (!have_qemu)
            continue;
        bool ok = false;
        const std::vector<uint8_t> out = run_qemu(dir + "/sh2_diff/" + k.name + ".elf", &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(out.size() % 4, 0u);
        std::vector<uint32_t> reference;
        for (size_t i = 0; i < out.size(); i += 4)
            reference.push_back(get_be32(&out[i]));
        EXPECT_EQ(ours, reference);
    }
    if (!have_qemu)
        GTEST_SKIP() << "qemu-sh4eb is not installed; compared with the host only";
}

} // namespace
