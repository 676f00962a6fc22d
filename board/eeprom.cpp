// Serial EEPROM.
#include "board/eeprom.h"

void eeprom_reset(SerialEeprom&) {}
void eeprom_write_lines(SerialEeprom&, uint64_t, int, int, int) {}
int eeprom_data_out(SerialEeprom&, uint64_t) {
    return 1;
}
