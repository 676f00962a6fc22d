// SH7604 on-chip modules: the 512-byte register file of 0xFFFFFE00-0xFFFFFFFF, the 16-bit
// free-running timer (FRT) and the division unit (DIVU). Every other on-chip register is plain
// storage. The FRT's interrupt level and vectors come from the register file (IPRB, VCRC, VCRD).
#pragma once

#include <cstdint>

struct Board;

// FRT registers (offsets from 0xFFFFFE00):
//   0x10 TIER   bit 7 ICIE, bit 3 OCIAE, bit 2 OCIBE, bit 1 OVIE
//   0x11 FTCSR  bit 7 ICF, bit 3 OCFA, bit 2 OCFB, bit 1 OVF, bit 0 CCLRA
//   0x12 FRC    16-bit counter, upper byte first
//   0x14 OCRA / OCRB, selected by TOCR bit 4 (1 = OCRB)
//   0x16 TCR    bits 0-1 clock select: /8, /32, /128, external (never supplied here)
//   0x17 TOCR
// DIVU registers (32-bit): 0x100 DVSR, 0x104 DVDNT, 0x108 DVCR (bit 0 OVF, bit 1 OVFIE),
//   0x10C VCRDIV, 0x110 DVDNTH, 0x114 DVDNTL, 0x118/0x11C mirrors of DVDNTH/DVDNTL.
struct OnChip {
    uint8_t regs[512]; // byte n is address 0xFFFFFE00 + n, big-endian; FRT bytes unused

    int32_t divu_divisor;
    int32_t divu_quotient;
    int32_t divu_remainder;
    uint8_t divu_ovf;
    uint8_t divu_ovfie;

    uint8_t frt_tier;
    uint8_t frt_ftcsr;
    uint8_t frt_tcr;
    uint8_t frt_tocr;
    uint16_t frt_frc;
    uint16_t frt_ocra;
    uint16_t frt_ocrb;
    uint64_t frt_last_update; // cycle at which FRC was last advanced
    int64_t frt_next_event;   // cycle of the next service, -1 for none
};

// Register file, FRT and DIVU to their reset state (all zero, no timer event).
void onchip_reset(OnChip& oc);

// Accesses to 0xFFFFFE00-0xFFFFFFFF; size is 1, 2 or 4 bytes, the address aligned to it.
// Reads of 8 and 16 bits above 0xFFFFFEFF are answered from the containing 32-bit word.
uint32_t onchip_read(Board& board, uint32_t address, int size);
void onchip_write(Board& board, uint32_t address, uint32_t value, int size);
// Serves the free-running timer once the cycle counter has reached frt_next_event.
void frt_service(Board& board);

// FRT internals shared by the register file and the service.
void frt_catch_up(OnChip& oc, uint64_t cycles);
uint8_t frt_read_byte(OnChip& oc, uint32_t offset, uint64_t cycles);
void frt_write_byte(OnChip& oc, uint32_t offset, uint8_t v, uint64_t cycles);
void frt_reschedule(OnChip& oc, uint64_t cycles);
// Recomputes the FRT's interrupt request into the processor's on-chip request.
void frt_update_request(Board& board);

// Division unit: acts on a write of the 32-bit word W at DIVU offset (0x100-0x11F).
void divu_write(OnChip& oc, uint32_t offset, uint32_t w);
// 32-bit read of a DIVU offset; false when the register file's word is the answer.
bool divu_read(const OnChip& oc, uint32_t offset, uint32_t& value);

struct SnapshotStream;
// The snapshot's "ONCH" body: the register file, the divider and the timer.
void onchip_snapshot(SnapshotStream& s, OnChip& oc);
