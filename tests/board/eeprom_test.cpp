/*
 * Clocks commands into the serial EEPROM model one line change at a time and checks its answers,
 * stored bytes and timing. A command starts by raising chip select, then shifts in a start bit, an
 * opcode and an address, followed by a data byte where the command takes one. The helper advances
 * its own clock with every line write, so the tests can work out when programming ends. The chip
 * starts locked, so a test that stores data must send the enabling command first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/eeprom.h"

namespace {

// Drives the three lines the way the game program does, one port write per level change.
struct Wire {
    SerialEeprom e{};
    uint64_t t = 1000;

    Wire() { eeprom_reset(e); }
    // Time moves on by one after each write, so t - 1 is the time of the latest write.
    void lines(int cs, int clk, int di) { eeprom_write_lines(e, t++, cs, clk, di); }
    void select() { lines(1, 0, 0); }
    void deselect() { lines(0, 0, 0); }
    // The data line is set while the clock is low, and the rising edge in the second write shifts
    // the bit in.
    void bit(int b) {
        lines(1, 0, b);
        lines(1, 1, b);
    }
    // Sends the highest bit first.
    void bits(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    // Start bit, 2-bit opcode, 9-bit address field.
    void command(uint32_t opcode, uint32_t address) {
        select();
        bit(1);
        bits(opcode, 2);
        bits(address, 9);
    }
    // Sampling the output does not advance the time.
    int out() const { return eeprom_data_out(e, t); }
    // With opcode 0 the top two address bits select the command: 0x180 unlocks, 0x000 locks, 0x080
    // writes the whole array and 0x100 erases it.
    void ewen() {
        command(0, 0x180);
        deselect();
    }
};

TEST(Eeprom, ReadShowsDummyZeroThenByteThenOnes) {
    Wire w;
    w.e.data[5] = 0xA5;
    w.command(2, 0x005);
    EXPECT_EQ(w.out(), 0) << "dummy bit";
    std::vector<int> seen;
    for (int i = 0; i < 40; ++i) {
        w.bit(0);
        seen.push_back(w.out());
    }
    std::vector<int> expected{1, 0, 1, 0, 0, 1, 0, 1};
    // The read does not run on into the next byte, which is 0 and would show here as zeros.
    expected.resize(40, 1); // ones for as long as the clock runs on
    EXPECT_EQ(seen, expected);
}

TEST(Eeprom, WriteIsRefusedWhileLockedAndStoredAfterEwen) {
    Wire w;
    w.command(1, 0x105);
    w.bits(0x5A, 8);
    // A refused write drops the chip out of the command although chip select is still high.
    EXPECT_EQ(w.e.state, kEepromDeselected);
    EXPECT_EQ(w.e.data[5], 0);
    EXPECT_EQ(w.e.dirty, 0);
    w.deselect();

    w.ewen();
    EXPECT_EQ(w.e.locked, 0);
    // The array has 256 bytes, so 0x105 lands on byte 5.
    w.command(1, 0x105); // address bit 8 is ignored
    w.bits(0x5A, 8);
    EXPECT_EQ(w.e.data[5], 0x5A);
    EXPECT_EQ(w.e.dirty, 1);
    EXPECT_EQ(w.e.state, kEepromDone);

    // EWDS locks again.
    w.deselect();
    w.command(0, 0x000);
    w.deselect();
    w.command(1, 0x006);
    w.bits(0x11, 8);
    EXPECT_EQ(w.e.data[6], 0);
}

TEST(Eeprom, BusyAfterWriteUntilProgrammingTimeHasPassed) {
    Wire w;
    w.ewen();
    w.command(1, 0x005);
    w.bits(0x5A, 8);
    // The programming time counts from the rising clock of the last data bit, which was the latest
    // write.
    uint64_t last_clock = w.t - 1;
    EXPECT_EQ(w.out(), 1) << "state 5 answers 1 until chip select is cycled";
    w.deselect();
    w.select();
    EXPECT_EQ(w.out(), 0);
    // The busy period excludes its end: one cycle earlier still reads 0, the exact cycle reads 1.
    EXPECT_EQ(eeprom_data_out(w.e, last_clock + kEepromWriteCycles - 1), 0);
    EXPECT_EQ(eeprom_data_out(w.e, last_clock + kEepromWriteCycles), 1);

    // A start bit while busy is ignored.
    w.bit(1);
    EXPECT_EQ(w.e.state, kEepromWaitStart);
    w.t = last_clock + kEepromWriteCycles;
    w.bit(1);
    EXPECT_EQ(w.e.state, kEepromCommand);
}

// Writing the whole array does not erase it first, so new data can only clear bits: 0x33 & 0x0F
// gives 0x03 and 0xAA & 0x0F gives 0x0A. Erasing sets bytes to 0xFF and needs no data phase, so it
// takes effect on the last address bit.
TEST(Eeprom, WholeArrayAndSingleByteProgramming) {
    struct Case {
        const char* name;
        uint32_t opcode, address;
        bool data_phase;
        uint8_t data_byte;
        uint8_t expect0, expect5;
        uint64_t busy;
    };
    const Case cases[] = {
        {"WRAL 0x0F", 0, 0x080, true, 0x0F, 0x03, 0x0A, kEepromAllCycles},
        {"ERAL", 0, 0x100, false, 0, 0xFF, 0xFF, kEepromAllCycles},
        {"ERASE 5", 3, 0x005, false, 0, 0x33, 0xFF, kEepromEraseCycles},
    };
    for (const Case& c : cases) {
        Wire w;
        std::memset(w.e.data, 0x33, sizeof w.e.data);
        w.e.data[5] = 0xAA;
        w.ewen();
        w.command(c.opcode, c.address);
        if (c.data_phase)
            w.bits(c.data_byte, 8);
        EXPECT_EQ(w.e.data[0], c.expect0) << c.name;
        EXPECT_EQ(w.e.data[5], c.expect5) << c.name;
        EXPECT_EQ(w.e.data[255], c.expect0) << c.name;
        EXPECT_EQ(w.e.dirty, 1) << c.name;
        // The ready time is the time of the last line write plus the busy time of that command.
        EXPECT_EQ(w.e.ready_time, w.t - 1 + c.busy) << c.name;
    }
}

TEST(Eeprom, ProgrammingCommandsAreRefusedWhileLocked) {
    for (uint32_t address : {0x080u, 0x100u}) { // WRAL, ERAL
        Wire w;
        std::memset(w.e.data, 0x33, sizeof w.e.data);
        w.command(0, address);
        // The whole-array write is refused only after its data byte, so the byte has to be sent.
        // Zero would clear 0x33 if the lock failed.
        if (address == 0x080)
            w.bits(0x00, 8);
        EXPECT_EQ(w.e.data[7], 0x33);
        EXPECT_EQ(w.e.dirty, 0);
        EXPECT_EQ(w.e.state, kEepromDeselected);
    }
}

// The clock must rise while the chip is already selected; a level that comes up together with chip
// select does not count as an edge.
TEST(Eeprom, ClockInTheWriteThatRaisesChipSelectIsNoStartBit) {
    Wire w;
    w.lines(1, 1, 1); // chip select, clock and data-in all rise together
    EXPECT_EQ(w.e.state, kEepromWaitStart);
    w.lines(1, 0, 1);
    w.lines(1, 1, 1);
    EXPECT_EQ(w.e.state, kEepromCommand);
}

TEST(Eeprom, ChipSelectFallAbortsAnyPhase) {
    Wire w;
    w.command(2, 0x005);
    // The read is now partway through a zero byte, so the 1 seen after the deselect comes from the
    // idle output.
    w.bit(0);
    w.deselect();
    EXPECT_EQ(w.e.state, kEepromDeselected);
    EXPECT_EQ(w.out(), 1);
}

TEST(Eeprom, NvramCopyAcceptsExactlyTheImageSize) {
    SerialEeprom e{};
    eeprom_reset(e);
    e.dirty = 1;
    uint8_t buf[300];
    // A buffer that is too small gets nothing and leaves the dirty flag set, so the change is
    // still known to need saving.
    EXPECT_EQ(eeprom_nvram_get(e, buf, 255), 0u);
    EXPECT_EQ(e.dirty, 1);
    EXPECT_EQ(eeprom_nvram_get(e, buf, 256), 256u);
    EXPECT_EQ(e.dirty, 0);

    std::memset(buf, 0x77, sizeof buf);
    EXPECT_FALSE(eeprom_nvram_put(e, buf, 255));
    EXPECT_FALSE(eeprom_nvram_put(e, buf, 257));
    EXPECT_EQ(e.data[0], 0);
    // A successful put clears the flag, because the chip then matches the caller's image.
    e.dirty = 1;
    EXPECT_TRUE(eeprom_nvram_put(e, buf, 256));
    EXPECT_EQ(e.data[255], 0x77);
    EXPECT_EQ(e.dirty, 0);
}

} // namespace
