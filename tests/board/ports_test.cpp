/*
 * Checks how board state is packed into the two port words the game reads: board_input_port turns
 * pressed inputs into cleared bits, and board_eeprom_port combines the region with the EEPROM's
 * data-out line.
 */
#include <gtest/gtest.h>

#include "board_fixture.h"

namespace {

TEST(Ports, InputWordToActiveLowPortBits) {
    struct Case {
        uint32_t word;
        uint8_t debug;
        uint32_t port;
    };
    const Case cases[] = {
        {0, 0, 0xFFFFFFFF},          {0x4, 0, 0xEFFFFFFF},     // P1 Left
        {0x8, 0, 0xDFFFFFFF},        {0x1, 0, 0x7FFFFFFF},     // P1 Right, P1 Up
        {0x0, 1, 0xFFFFFFBF},        {0x400, 0, 0xFFEFFFFF},   // debug, P2 Left
        {0x800, 0, 0xFFDFFFFF},      {0x8000, 0, 0xFFFEFFFF},  // P2 Right, P2 Start
        {0x10000, 0, 0xFFFFFFFE},    {0x20000, 0, 0xFFFFFFFD}, // coins
        {0x40000, 0, 0xFFFFFFEF},    {0x80000, 0, 0xFFFFFFDF}, // service coin, test
        {0xFFF00000, 0, 0xFFFFFFFF},                           // bits 20-31 ignored
        {0x000FFFFF, 1, 0x0000FF8C},                           // bits 2, 3 and 7-15 always read 1
    };
    BoardPtr b = make_board();
    // Both inputs are overwritten for every case, so one board serves them all.
    for (const Case& c : cases) {
        b->input_word = c.word;
        b->debug_switch = c.debug;
        EXPECT_EQ(board_input_port(*b), c.port) << std::hex << c.word;
    }
}

// The region value sits from bit 24 up and data out is bit 28, so region 2 reads 0x12000000 while
// the line is 1 and 0x02000000 once a reading chip shifts out 0.
TEST(Ports, RegionAndEepromDataOut) {
    BoardPtr b = make_board();
    eeprom_reset(b->eeprom);
    b->region = 2u << 24;
    EXPECT_EQ(board_eeprom_port(*b), 0x12000000u) << "deselected EEPROM reads 1";
    b->eeprom.state = kEepromReading;
    b->eeprom.shift = 0;
    EXPECT_EQ(board_eeprom_port(*b), 0x02000000u);
}

} // namespace
