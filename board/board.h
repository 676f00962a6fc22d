// The board record: every piece of emulated state of one board, held by value. The ROM images
// are allocated by each load and freed by unload; everything else lives in the record itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/eeprom.h"
#include "board/onchip.h"
#include "board/sh2_cpu.h"
#include "board/video/video.h"
#include "board/ymf_glue.h"

constexpr uint32_t kProgramBufferBytes = 0x180000; // 1 MiB program + 512 KiB upper area
constexpr uint32_t kProgramBytes = 0x100000;
constexpr uint32_t kGraphicsBytes = 0x2C00000; // 44 MiB
constexpr uint32_t kSoundRomBytes = 0x400000;  // 4 MiB
constexpr uint32_t kWorkRamBytes = 0x100000;
constexpr uint32_t kSpriteRamBytes = 0x10000;
constexpr uint32_t kPaletteWords = 5120;
constexpr uint32_t kZoomRamBytes = 0x200;
constexpr int kVideoRegs = 8;
constexpr int kSampleBufferSize = 2048;
constexpr size_t kBoardMessageSize = 512;

struct Board {
    Sh2Cpu cpu; // must stay the first member

    // ROM images, owned by the loaded game.
    uint32_t* program;  // kProgramBufferBytes / 4 native words
    uint8_t* graphics;  // kGraphicsBytes
    uint8_t* sound_rom; // kSoundRomBytes
    uint32_t fingerprint;

    // Memories the SH-2 sees, as native 32-bit words.
    uint32_t work_ram[kWorkRamBytes / 4];
    uint32_t sprite_ram[kSpriteRamBytes / 4];
    uint32_t palette_ram[kPaletteWords];
    uint32_t zoom_ram[kZoomRamBytes / 4];
    uint32_t vregs[kVideoRegs];
    uint32_t palette_cache[kPaletteWords];

    OnChip onchip;
    SerialEeprom eeprom;
    VideoState video;
    YmfGlue* sound; // the sound chip, created by each load

    // Ports.
    uint32_t input_word; // last set_inputs
    uint32_t region;     // DIP word bits 0-1, shifted to port bits 24-25
    uint8_t debug_switch;

    // Frame driver.
    uint64_t frame_counter;
    uint64_t samples_produced;
    int64_t sound_deadline[2];
    int64_t event_time;
    // End of the processor's current run slice, 0 while none runs. A timer re-armed during the
    // slice to an earlier cycle lowers it, so that the core can end the slice there and the
    // event is not passed by.
    uint64_t slice_end;
    int32_t sample_buffer[kSampleBufferSize];
    int32_t sample_count;

    char message[kBoardMessageSize]; // last loader message
};
