// Serial EEPROM (256 bytes) behind the board's EEPROM port.
#pragma once

#include <cstdint>

struct SerialEeprom {
    uint8_t data[256];
};
