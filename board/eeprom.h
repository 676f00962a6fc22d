// Serial EEPROM (256 bytes, three-wire serial protocol in 8-bit organisation) behind the
// board's EEPROM port: chip select, clock and data-in come from port writes, data-out goes to
// port reads. Write and erase times are counted in SH-2 cycles.
#pragma once

#include <cstddef>
#include <cstdint>

// Serial states.
enum : uint8_t {
    kEepromDeselected = 0,
    kEepromWaitStart = 1,
    kEepromCommand = 2,
    kEepromReading = 3,
    kEepromDataIn = 4,
    kEepromDone = 5,
};

// Commands being carried out.
enum : uint8_t {
    kEepromNone = 0,
    kEepromRead = 1,
    kEepromWrite = 2,
    kEepromErase = 3,
    kEepromEwds = 4,
    kEepromEwen = 5,
    kEepromWral = 6,
    kEepromEral = 7,
};

// Busy times of the programming commands, in SH-2 cycles (about 1, 1.75 and 8 ms).
constexpr uint64_t kEepromEraseCycles = 28637;
constexpr uint64_t kEepromWriteCycles = 50114;
constexpr uint64_t kEepromAllCycles = 229091;
constexpr size_t kEepromBytes = 256;

struct SerialEeprom {
    uint8_t data[kEepromBytes]; // byte n is the byte the device addresses as n
    uint8_t state;
    uint8_t cs, clk, di; // last levels seen on the lines
    uint8_t locked;      // 1: writes and erases refused (after EWDS and reset)
    uint8_t command;
    uint32_t bit_count;    // bits received or sent in the current phase
    uint32_t shift_in;     // command bits received
    uint32_t address;      // 9-bit address field; bytes use its low 8 bits
    uint32_t shift;        // data shift register; data-out is bit 31
    uint64_t ready_time;   // cycle at which the last write or erase completes
    uint64_t cs_rise_time; // cycle of the last rising edge of chip select
    uint8_t dirty;         // contents changed since the last NVRAM copy-out or copy-in
};

// Serial state to power-on (deselected, locked); the contents and the dirty mark stay.
void eeprom_reset(SerialEeprom& e);
// One write to the port: the levels (0 or 1) of the three lines at the given cycle.
void eeprom_write_lines(SerialEeprom& e, uint64_t cycle, int cs, int clk, int di);
// The data-out line at the given cycle, 0 or 1.
int eeprom_data_out(const SerialEeprom& e, uint64_t cycle);

// NVRAM copy-out and copy-in. Both clear the dirty mark and leave the serial state alone.
// eeprom_nvram_get answers 0 when the capacity is below 256, else copies and answers 256;
// eeprom_nvram_put accepts exactly 256 bytes and answers false for any other size.
size_t eeprom_nvram_get(SerialEeprom& e, void* buf, size_t capacity);
bool eeprom_nvram_put(SerialEeprom& e, const void* data, size_t size);

struct SnapshotStream;
// The snapshot's "EEPR" body: every field but the dirty mark.
void eeprom_snapshot(SnapshotStream& s, SerialEeprom& e);
