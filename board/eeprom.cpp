// Serial EEPROM state machine: a start bit, a 2-bit opcode and a 9-bit address field, then the
// data phase of READ, WRITE and WRAL. Programming takes effect in the contents at once; only the
// ready/busy answer on data-out waits for the programming time to pass.
#include "board/eeprom.h"

#include <cstring>

#include "board/snapshot_stream.h"

namespace {

// Command phase complete: decode the opcode (bits 10-9) and, for the extended group, the top
// two address bits.
void decode_command(SerialEeprom& e, uint64_t t) {
    e.command = kEepromNone;
    e.address = e.shift_in & 0x1FF;
    switch (e.shift_in >> 9) {
    case 2: // READ: data-out shows the dummy 0 first
        e.command = kEepromRead;
        e.bit_count = 0;
        e.shift = 0;
        e.state = kEepromReading;
        break;
    case 1: // WRITE
        e.command = kEepromWrite;
        e.bit_count = 0;
        e.shift = 0;
        e.state = kEepromDataIn;
        break;
    case 3: // ERASE
        e.command = kEepromErase;
        e.bit_count = 0;
        if (e.locked) {
            e.state = kEepromDeselected;
        } else {
            e.data[e.address & 0xFF] = 0xFF;
            e.ready_time = t + kEepromEraseCycles;
            e.dirty = 1;
            e.state = kEepromDone;
        }
        break;
    default: // extended commands
        switch (e.address >> 7) {
        case 3: // EWEN
            e.locked = 0;
            e.command = kEepromEwen;
            e.address = 0;
            e.bit_count = 0;
            e.state = kEepromDeselected;
            break;
        case 0: // EWDS
            e.locked = 1;
            e.command = kEepromEwds;
            e.address = 0;
            e.bit_count = 0;
            e.state = kEepromDeselected;
            break;
        case 2: // ERAL
            e.command = kEepromEral;
            e.address = 0;
            e.bit_count = 0;
            if (e.locked) {
                e.state = kEepromDeselected;
            } else {
                std::memset(e.data, 0xFF, sizeof e.data);
                e.ready_time = t + kEepromAllCycles;
                e.dirty = 1;
                e.state = kEepromDone;
            }
            break;
        default: // WRAL
            e.command = kEepromWral;
            e.address = 0;
            e.bit_count = 0;
            e.shift = 0;
            e.state = kEepromDataIn;
            break;
        }
        break;
    }
}

// Eight data bits received: program them.
void finish_data(SerialEeprom& e, uint64_t t) {
    uint8_t b = static_cast<uint8_t>(e.shift);
    if (e.command == kEepromWrite) {
        if (e.locked) {
            e.state = kEepromDeselected;
            return;
        }
        e.data[e.address & 0xFF] = b;
        e.ready_time = t + kEepromWriteCycles;
    } else if (e.command == kEepromWral) {
        if (e.locked) {
            e.state = kEepromDeselected;
            return;
        }
        for (uint8_t& byte : e.data)
            byte &= b;
        e.ready_time = t + kEepromAllCycles;
    } else {
        e.state = kEepromDeselected;
        return;
    }
    e.dirty = 1;
    e.state = kEepromDone;
}

void clock_rise(SerialEeprom& e, uint64_t t) {
    switch (e.state) {
    case kEepromWaitStart:
        // A start bit needs no programming in progress and chip select raised strictly before.
        if (e.di == 1 && t >= e.ready_time && e.cs_rise_time < t) {
            e.bit_count = 0;
            e.shift_in = 0;
            e.state = kEepromCommand;
        }
        break;
    case kEepromCommand:
        e.shift_in = e.shift_in * 2 + e.di;
        if (++e.bit_count == 11)
            decode_command(e, t);
        break;
    case kEepromReading:
        // The address does not advance: after the eight data bits the device shifts out ones,
        // so the bits below the data byte start as ones.
        if (e.bit_count == 0)
            e.shift = static_cast<uint32_t>(e.data[e.address & 0xFF]) << 24 | 0x00FFFFFFu;
        else
            e.shift = e.shift * 2 + 1;
        e.bit_count++;
        break;
    case kEepromDataIn:
        e.shift = e.shift * 2 + e.di;
        if (++e.bit_count == 8)
            finish_data(e, t);
        break;
    default: break;
    }
}

} // namespace

void eeprom_reset(SerialEeprom& e) {
    e.state = kEepromDeselected;
    e.cs = e.clk = e.di = 0;
    e.command = kEepromNone;
    e.bit_count = 0;
    e.shift_in = 0;
    e.address = 0;
    e.shift = 0;
    e.ready_time = 0;
    e.cs_rise_time = 0;
    e.locked = 1;
}

void eeprom_write_lines(SerialEeprom& e, uint64_t cycle, int cs, int clk, int di) {
    e.di = static_cast<uint8_t>(di & 1);
    cs &= 1;
    clk &= 1;
    if (cs != e.cs) {
        e.cs = static_cast<uint8_t>(cs);
        if (cs) {
            e.cs_rise_time = cycle;
            if (e.state == kEepromDeselected)
                e.state = kEepromWaitStart;
        } else {
            e.state = kEepromDeselected;
        }
    }
    if (clk != e.clk) {
        e.clk = static_cast<uint8_t>(clk);
        if (clk)
            clock_rise(e, cycle);
    }
}

int eeprom_data_out(const SerialEeprom& e, uint64_t cycle) {
    if (e.state == kEepromReading)
        return static_cast<int>(e.shift >> 31);
    if (e.state == kEepromWaitStart)
        return cycle >= e.ready_time ? 1 : 0;
    return 1;
}

size_t eeprom_nvram_get(SerialEeprom& e, void* buf, size_t capacity) {
    if (!buf || capacity < kEepromBytes)
        return 0;
    std::memcpy(buf, e.data, kEepromBytes);
    e.dirty = 0;
    return kEepromBytes;
}

bool eeprom_nvram_put(SerialEeprom& e, const void* data, size_t size) {
    if (!data || size != kEepromBytes)
        return false;
    std::memcpy(e.data, data, kEepromBytes);
    e.dirty = 0;
    return true;
}

void eeprom_snapshot(SnapshotStream& s, SerialEeprom& e) {
    snap_raw(s, e.data, sizeof e.data);
    snap_u8(s, e.state);
    snap_u8(s, e.cs);
    snap_u8(s, e.clk);
    snap_u8(s, e.di);
    snap_u8(s, e.locked);
    snap_u8(s, e.command);
    snap_u32(s, e.bit_count);
    snap_u32(s, e.shift_in);
    snap_u32(s, e.address);
    snap_u32(s, e.shift);
    snap_u64(s, e.ready_time);
    snap_u64(s, e.cs_rise_time);
}
