// The bus: folding and mirrors, lanes and merges, every region's read and write rules, the
// interrupt acknowledge, the ports and the I/O and on-chip traces.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/board/sh2_harness.h"

namespace {

// The harness has to be declared before the reference, because members are initialised in order
// and b binds to the harness's board.
struct Bus : ::testing::Test {
    Sh2Harness h;
    Board& b = *h.board;
};

// Bits 27 and 29 of an address are ignored, so 0x0E000010, 0x26000010 and 0x2E000010 all reach
// work RAM word 4. Bits 28, 30 and 31 are not: an address with one of them set does not reach work
// RAM. Unmapped reads give 0, as does 0x06100010, just past the 1 MB of work RAM.
TEST_F(Bus, FoldingAndMirrors) {
    b.work_ram[4] = 0x11223344;
    const struct {
        uint32_t address, value;
    } cases[] = {
        {0x06000010, 0x11223344}, {0x26000010, 0x11223344}, {0x0E000010, 0x11223344},
        {0x2E000010, 0x11223344}, {0x46000010, 0},          {0x16000010, 0},
        {0x86000010, 0},          {0xFFFFFD00, 0},          {0x06100010, 0},
        {0x02000000, 0},          {0x04010000, 0},          {0x07000000, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(bus_read32(k.address), k.value) << std::hex << k.address;
    bus_write32(0x26000020, 0xAABBCCDD); // mirrors write too
    EXPECT_EQ(b.work_ram[8], 0xAABBCCDDu);
    // The value 0 differs from what word 8 holds, so a write that folded onto it by mistake would
    // show.
    bus_write32(0x46000020, 0); // outside the folded space: ignored
    EXPECT_EQ(b.work_ram[8], 0xAABBCCDDu);
}

// Memory words are big-endian: byte 0 is the top lane, bits 24 to 31. Misaligned accesses drop the
// low address bits instead of faulting, and narrow writes replace their own lanes and keep the
// rest of the word.
TEST_F(Bus, LanesAlignmentAndMerges) {
    b.work_ram[0] = 0x11223344;
    EXPECT_EQ(bus_read16(0x06000000), 0x1122u);
    EXPECT_EQ(bus_read16(0x06000003), 0x3344u); // bit 0 ignored
    EXPECT_EQ(bus_read32(0x06000003), 0x11223344u);
    EXPECT_EQ(bus_read8(0x06000000), 0x11u);
    EXPECT_EQ(bus_read8(0x06000001), 0x22u);
    EXPECT_EQ(bus_read8(0x06000003), 0x44u);
    bus_write8(0x06000001, 0xAB);
    EXPECT_EQ(b.work_ram[0], 0x11AB3344u);
    bus_write16(0x06000003, 0xBEEF); // aligned down to 0x06000002
    EXPECT_EQ(b.work_ram[0], 0x11ABBEEFu);
    bus_write32(0x06000006, 0xCAFEF00D); // aligned down to 0x06000004
    EXPECT_EQ(b.work_ram[1], 0xCAFEF00Du);
    // The same merges on the slow-path memories.
    b.sprite_ram[1] = 0x11223344;
    // Offset 6 is word 1, lane 2, so only 0x33 changes to 0x99.
    bus_write8(0x04000006, 0x99);
    EXPECT_EQ(b.sprite_ram[1], 0x11229944u);
    EXPECT_EQ(bus_read16(0x04000006), 0x9944u);
    bus_write16(0x04050000, 0x5566);
    EXPECT_EQ(b.zoom_ram[0], 0x55660000u);
    // The video registers start at 0x0405FFE0, so offset 0x10 is register 4; the byte read after
    // it takes lane 1 of 0x01620000, which is 0x62.
    bus_write32(0x0405FFF0, 0x01620000);
    EXPECT_EQ(b.vregs[4], 0x01620000u);
    EXPECT_EQ(bus_read8(0x0405FFF1), 0x62u);
}

TEST_F(Bus, RomAreasAreReadOnly) {
    b.program[0x40] = 0x12345678;
    // Both ROM areas share one buffer: the area at 0x05000000 begins right after the kProgramBytes
    // that are seen at address 0.
    b.program[kProgramBytes / 4 + 1] = 0x9ABCDEF0; // the upper area's backing
    EXPECT_EQ(bus_read32(0x00000100), 0x12345678u);
    EXPECT_EQ(bus_read32(0x20000100), 0x12345678u);
    EXPECT_EQ(bus_read16(0x00000102), 0x5678u);
    EXPECT_EQ(bus_read32(0x05000004), 0x9ABCDEF0u);
    EXPECT_EQ(bus_read8(0x05000005), 0xBCu);
    // Past the end of the upper area reads give 0 and do not wrap round to its start.
    EXPECT_EQ(bus_read32(0x05080000), 0u);
    bus_write32(0x00000100, 0);
    bus_write8(0x05000004, 0);
    EXPECT_EQ(b.program[0x40], 0x12345678u);
    EXPECT_EQ(b.program[kProgramBytes / 4 + 1], 0x9ABCDEF0u);
}

// A palette word holds red, green and blue in its upper three bytes. The cache entry is that word
// shifted right by 8 with the top byte set to 0xFF, so 0x12345678 becomes 0xFF123456. Writes of
// each width must refresh the entry, since the cache is separate from the palette RAM.
TEST_F(Bus, PaletteWritesRefreshTheCache) {
    bus_write32(0x04040008, 0x12345678);
    EXPECT_EQ(b.palette_cache[2], 0xFF123456u);
    // This replaces the low half of word 2. Its upper 0xFF is the blue byte and its lower 0xFF
    // does not reach the cache.
    bus_write16(0x0404000A, 0xFFFF);
    EXPECT_EQ(b.palette_ram[2], 0x1234FFFFu);
    EXPECT_EQ(b.palette_cache[2], 0xFF1234FFu);
    bus_write8(0x04044FFC, 0xAA); // the last word
    EXPECT_EQ(b.palette_cache[kPaletteWords - 1], 0xFFAA0000u);
    EXPECT_EQ(bus_read32(0x04044FFC), 0xAA000000u);
    bus_write32(0x04045000, 1); // past the palette: unmapped
    EXPECT_EQ(bus_read32(0x04045000), 0u);
}

// Register 4 selects which 0x20000-byte bank of the graphics ROM shows at 0x04060000. The bytes of
// each word come out reversed: the lowest ROM address lands in the lowest lane, so a byte read at
// offset 0 returns the fourth ROM byte.
TEST_F(Bus, GraphicsWindowFollowsVr4) {
    std::unique_ptr<uint8_t[]> gfx(new uint8_t[kGraphicsBytes]());
    b.graphics = gfx.get();
    gfx[0x40000] = 0x01;
    gfx[0x40001] = 0x02;
    gfx[0x40002] = 0x03;
    gfx[0x40003] = 0x04;
    gfx[0x20004] = 0x7F;
    b.vregs[4] = 0x0162; // 0x162 * 0x20000 = 0x2C40000, wraps to 0x40000
    EXPECT_EQ(bus_read32(0x04060000), 0x04030201u);
    EXPECT_EQ(bus_read8(0x04060000), 0x04u);
    EXPECT_EQ(bus_read16(0x04060002), 0x0201u);
    // 0xF001 is cut to bank 1, so offset 4 reads ROM byte 0x20004.
    b.vregs[4] = 0xF001; // only the low 12 bits count
    EXPECT_EQ(bus_read32(0x04060004), 0x0000007Fu);
    // The window is read-only, so the ROM byte must survive this write.
    bus_write32(0x04060004, 0);
    EXPECT_EQ(gfx[0x20004], 0x7F);
    // The buffer belongs to this test and is freed at the end of its scope, so the board must not
    // keep a pointer to it.
    b.graphics = nullptr;
}

TEST_F(Bus, InterruptAcknowledge) {
    const struct {
        uint32_t address;
        int size;
        uint32_t value;
        bool clears;
    } cases[] = {
        {0x0405FFDD, 1, 0x80, false},       {0x0405FFDD, 1, 0x00, true},
        {0x0405FFDC, 1, 0x00, true},        {0x0405FFDE, 2, 0xFFFF, true},
        {0x0405FFDC, 2, 0x0040, false},     {0x0405FFDC, 2, 0x0100, true},
        {0x0405FFDC, 4, 0x00400000, false}, {0x0405FFDC, 4, 0xFF3FFFFF, true},
    };
    for (const auto& k : cases) {
        // The line is raised afresh for each case, since the case before may have cleared it.
        sh2_set_irq_line(b.cpu, 4, true);
        if (k.size == 1)
            bus_write8(k.address, static_cast<uint8_t>(k.value));
        else if (k.size == 2)
            bus_write16(k.address, static_cast<uint16_t>(k.value));
        else
            bus_write32(k.address, k.value);
        EXPECT_EQ((b.cpu.irq_lines >> 4) & 1, k.clears ? 0u : 1u)
            << std::hex << k.address << " " << k.value;
        // The register is write-only in effect: whatever was written, it reads 0.
        EXPECT_EQ(bus_read32(0x0405FFDC), 0u);
    }
}

// The ports are active low: a pressed input clears its port bit. Input bits 0 to 15 fill the upper
// half, with bit 2 at port bit 28, and bits 16 to 19 go to port bits 0, 1, 4 and 5, so all twenty
// give 0x0000FFCC. Higher input bits are ignored, and the debug switch clears port bit 6.
TEST_F(Bus, InputAndRegionPorts) {
    const struct {
        uint32_t inputs;
        uint8_t debug;
        uint32_t port;
    } cases[] = {
        {0, 0, 0xFFFFFFFF},          {1u << 2, 0, 0xEFFFFFFF},    {1u << 3, 0, 0xDFFFFFFF},
        {0, 1, 0xFFFFFFBF},          {1u << 16, 0, 0xFFFFFFFE},   {1u << 19, 0, 0xFFFFFFDF},
        {0xFFF00000, 0, 0xFFFFFFFF}, {0x000FFFFF, 0, 0x0000FFCC},
    };
    for (const auto& k : cases) {
        b.input_word = k.inputs;
        b.debug_switch = k.debug;
        EXPECT_EQ(bus_read32(0x03000000), k.port) << std::hex << k.inputs;
        EXPECT_EQ(bus_read8(0x03000003), k.port & 0xFF);
    }
    b.region = 2u << 24;
    // Bit 28 carries the EEPROM's data-out line, so it is masked off here.
    EXPECT_EQ(bus_read32(0x03000004) & ~(1u << 28), 0x02000000u);
    EXPECT_EQ(bus_read8(0x03000004) & 0x03, 0x02u);
}

TEST_F(Bus, OnchipRange) {
    bus_write32(0xFFFFFF40, 0x11223344); // storage-only register: the containing word
    EXPECT_EQ(bus_read8(0xFFFFFF41), 0x22u);
    EXPECT_EQ(bus_read16(0xFFFFFF42), 0x3344u);
    EXPECT_EQ(bus_read32(0xFFFFFF40), 0x11223344u);
    bus_write8(0xFFFFFE91, 0x5A); // byte-wise range
    EXPECT_EQ(bus_read8(0xFFFFFE91), 0x5Au);
    // This address lies just below the on-chip registers and is unmapped.
    EXPECT_EQ(bus_read32(0xFFFFFDFC), 0u);
}

// An unopenable file yields an empty string, so a missing trace fails as a text mismatch.
std::string read_all(const char* path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A trace line holds the frame number (the counter plus one), the direction, the address, the
// value and the cycle count. Accesses to the sound chip are split into bytes, while the interrupt
// register is logged as its containing word with the unwritten lanes zero.
TEST_F(Bus, IoTraceLinesAndFrameRange) {
    const std::string path = std::string(AW_BINARY_DIR) + "/bus_test_trace.txt";
    setenv("AW_TRACE_IO", path.c_str(), 1);
    setenv("AW_TRACE_FRAMES", "2-3", 1);
    // The trace settings live outside the board, and a restart is needed before changed variables
    // count.
    bus_trace_restart();
    b.cpu.cycles = 77;
    b.frame_counter = 0; // frame 1: outside 2-3
    bus_read32(0x03000000);
    b.frame_counter = 1; // frame 2
    bus_read32(0x03000000);
    bus_read16(0x03100000); // two chip reads, ports 0 and 1
    bus_write16(0x03100004, 0x1234);
    bus_write8(0x0405FFDD, 0x80);
    bus_write16(0x0405FFDE, 0x0102);
    bus_write16(0x03000004, 0xE000); // EEPROM writes are not traced
    b.region = 1u << 24;
    // The value includes the data-out bit, so the expected line is built from what this read
    // returned.
    const uint32_t eeprom = bus_read32(0x03000004);
    // TAS.B on a chip port: a read, then a write, each on the bus and in the trace.
    b.cpu.r[4] = 0x03100003;
    // The opcode is TAS.B @R4, which writes back the byte with bit 7 set: 00 is read and 80 is
    // written.
    h.code(0x1000, {0x441B});
    sh2_step(b.cpu, 0x1000);
    b.frame_counter = 3; // frame 4: outside
    bus_read32(0x03000000);
    // The close has to come before the file is read, or buffered lines could be missing.
    bus_trace_restart(); // closes the file
    unsetenv("AW_TRACE_IO");
    unsetenv("AW_TRACE_FRAMES");
    char eeprom_line[64];
    std::snprintf(eeprom_line, sizeof eeprom_line, "2 r 03000004 %08X 77\n", eeprom);
    EXPECT_EQ(read_all(path.c_str()), std::string("2 r 03000000 FFFFFFFF 77\n"
                                                  "2 r 03100000 00000000 77\n"
                                                  "2 r 03100001 00000000 77\n"
                                                  "2 w 03100004 00000012 77\n"
                                                  "2 w 03100005 00000034 77\n"
                                                  "2 w 0405FFDC 00800000 77\n"
                                                  "2 w 0405FFDC 00000102 77\n") +
                                          eeprom_line +
                                          "2 r 03100003 00000000 77\n"
                                          "2 w 03100003 00000080 77\n");
    std::remove(path.c_str());
}

TEST_F(Bus, IoTraceOpenEndedRangeAndUnopenableFile) {
    const std::string path = std::string(AW_BINARY_DIR) + "/bus_test_trace2.txt";
    setenv("AW_TRACE_IO", path.c_str(), 1);
    // A single number sets the first frame and leaves the end open: counter 10 is frame 11 and is
    // skipped, counter 1000 is frame 1001 and is logged.
    setenv("AW_TRACE_FRAMES", "12", 1);
    bus_trace_restart();
    b.frame_counter = 10;
    bus_read32(0x03000000);
    b.frame_counter = 1000;
    bus_read32(0x03000000);
    bus_trace_restart();
    EXPECT_EQ(read_all(path.c_str()), "1001 r 03000000 FFFFFFFF 0\n");
    std::remove(path.c_str());
    // A range that does not parse keeps the defaults: every frame.
    setenv("AW_TRACE_FRAMES", "soon", 1);
    bus_trace_restart();
    b.frame_counter = 0;
    bus_read32(0x03000000);
    bus_trace_restart();
    EXPECT_EQ(read_all(path.c_str()), "1 r 03000000 FFFFFFFF 0\n");
    std::remove(path.c_str());
    setenv("AW_TRACE_IO", "/nonexistent-dir/trace.txt", 1);
    unsetenv("AW_TRACE_FRAMES");
    bus_trace_restart();
    bus_read32(0x03000000); // nothing traced, nothing fails
    unsetenv("AW_TRACE_IO");
    // Restarting with the variables gone leaves tracing off for the tests that follow.
    bus_trace_restart();
}

TEST_F(Bus, OnchipWriteTrace) {
    setenv("AW_TRACE_ONCHIP", "", 1);
    bus_trace_restart();
    b.cpu.pc = 0x00001234;
    testing::internal::CaptureStderr();
    // The log gives the aligned address, so a halfword write to 0xFFFFFE93 appears at FFFFFE92.
    // Values are padded to eight digits whatever the width.
    bus_write16(0xFFFFFE93, 0xABCD);
    bus_write8(0xFFFFFF41, 0x7E);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("AW_TRACE_ONCHIP");
    bus_trace_restart();
    EXPECT_EQ(err, "onchip w16 FFFFFE92 = 0000ABCD pc=00001234\n"
                   "onchip w8 FFFFFF41 = 0000007E pc=00001234\n");
}

} // namespace
