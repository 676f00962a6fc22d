// The board's input and EEPROM/region ports as the SH-2 reads them. The host's input word
// (one bit per input) is mapped to the active-low bits of the player and system inputs.
#include "board/board.h"

namespace {

// Port bit cleared by each of the input word's bits 0-19.
constexpr uint8_t kPortBit[20] = {
    31, 30, 28, 29, 27, 26, 25, 24, // P1 up, down, left, right, buttons 1-3, start
    23, 22, 20, 21, 19, 18, 17, 16, // P2 the same
    0,  1,  4,  5,                  // coin 1, coin 2, service coin, service mode (test)
};
constexpr uint32_t kDebugBit = 1u << 6;
constexpr uint32_t kEepromDataOutBit = 28;

} // namespace

uint32_t board_input_port(const Board& board) {
    uint32_t v = 0xFFFFFFFF;
    uint32_t held = board.input_word;
    for (int i = 0; i < 20; ++i)
        if (held >> i & 1)
            v &= ~(1u << kPortBit[i]);
    if (board.debug_switch)
        v &= ~kDebugBit;
    return v;
}

uint32_t board_eeprom_port(const Board& board) {
    uint32_t out = static_cast<uint32_t>(eeprom_data_out(board.eeprom, board.cpu.cycles));
    return out << kEepromDataOutBit | (board.region & 0x03000000u);
}
