// Serial EEPROM (256 bytes) behind the board's EEPROM port.
#pragma once

#include <cstdint>

struct SerialEeprom {
    uint8_t data[256];
    uint8_t dirty;
};

void eeprom_reset(SerialEeprom& e);
void eeprom_write_lines(SerialEeprom& e, uint64_t cycle, int cs, int clk, int di);
int eeprom_data_out(SerialEeprom& e, uint64_t cycle);
