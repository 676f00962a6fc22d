// This game's descriptor: identity texts, picture and audio format, the input, DIP switch and
// score tables, and the operation table.
#include "adapter/ashnwing_ops.h"
#include "adapter/game_adapter.h"

namespace {

// SDL scancodes and game controller buttons used by the default bindings.
enum : int32_t {
    kNone = -1,
    kKeyA = 4,
    kKeyC = 6,
    kKeyD = 7,
    kKeyI = 12,
    kKeyJ = 13,
    kKeyK = 14,
    kKeyL = 15,
    kKeyO = 18,
    kKeyS = 22,
    kKeyU = 24,
    kKeyW = 26,
    kKeyX = 27,
    kKeyZ = 29,
    kKey1 = 30,
    kKey2 = 31,
    kKey5 = 34,
    kKey6 = 35,
    kKey9 = 38,
    kKeyReturn = 40,
    kKeyComma = 54,
    kKeyF2 = 59,
    kKeyRight = 79,
    kKeyLeft = 80,
    kKeyDown = 81,
    kKeyUp = 82,
    kKeyKp1 = 89,
    kKeyKp2 = 90,
    kKeyKp3 = 91,
};
// Buttons are numbered apart from keys, so one number means different things in the two columns: 4
// is the A key above and Back here.
enum : int32_t {
    kPadA = 0,
    kPadB = 1,
    kPadX = 2,
    kPadBack = 4,
    kPadStart = 6,
    kPadUp = 11,
    kPadDown = 12,
    kPadLeft = 13,
    kPadRight = 14,
};

// Player 2's bits are player 1's shifted left by 8: shot is 0x00000010 for player 1 and 0x00001000
// for player 2. Coins, service and test follow from bit 16 up. The last column is the pulse
// length, so a coin press lasts 5 frames however long the key is held. Player 2's directions avoid
// J, K and L, which are already player 1's second keys.
const AdapterInput kInputs[] = {
    {"p1_up", "P1 Up", 1, 0x00000001, kKeyUp, kKeyW, kPadUp, 0},
    {"p1_down", "P1 Down", 1, 0x00000002, kKeyDown, kKeyS, kPadDown, 0},
    {"p1_left", "P1 Left", 1, 0x00000004, kKeyLeft, kKeyA, kPadLeft, 0},
    {"p1_right", "P1 Right", 1, 0x00000008, kKeyRight, kKeyD, kPadRight, 0},
    {"p1_b1", "P1 Shot (Button 1)", 1, 0x00000010, kKeyZ, kKeyJ, kPadA, 0},
    {"p1_b2", "P1 Bomb (Button 2)", 1, 0x00000020, kKeyX, kKeyK, kPadB, 0},
    {"p1_b3", "P1 Button 3", 1, 0x00000040, kKeyC, kKeyL, kPadX, 0},
    {"p1_start", "P1 Start", 1, 0x00000080, kKeyReturn, kKey1, kPadStart, 0},
    {"p2_up", "P2 Up", 2, 0x00000100, kKeyI, kNone, kPadUp, 0},
    {"p2_down", "P2 Down", 2, 0x00000200, kKeyComma, kNone, kPadDown, 0},
    {"p2_left", "P2 Left", 2, 0x00000400, kKeyU, kNone, kPadLeft, 0},
    {"p2_right", "P2 Right", 2, 0x00000800, kKeyO, kNone, kPadRight, 0},
    {"p2_b1", "P2 Shot (Button 1)", 2, 0x00001000, kKeyKp1, kNone, kPadA, 0},
    {"p2_b2", "P2 Bomb (Button 2)", 2, 0x00002000, kKeyKp2, kNone, kPadB, 0},
    {"p2_b3", "P2 Button 3", 2, 0x00004000, kKeyKp3, kNone, kPadX, 0},
    {"p2_start", "P2 Start", 2, 0x00008000, kKey2, kNone, kPadStart, 0},
    {"coin1", "Coin 1", 1, 0x00010000, kKey5, kNone, kPadBack, 5},
    {"coin2", "Coin 2", 2, 0x00020000, kKey6, kNone, kPadBack, 5},
    {"service1", "Service Coin", 0, 0x00040000, kKey9, kNone, kNone, 5},
    {"test", "Service Mode (Test)", 0, 0x00080000, kKeyF2, kNone, kNone, 0},
};

// Both switches share DIP word 0, so their masks must not overlap: region takes bits 0 and 1,
// debug takes bit 2. The defaults combine to 0x0001, the value AdapterState starts with, and the
// two must be changed together. The choice array has more room than the lists need, so
// choice_count must match the entries written here.
const AdapterDip kDips[] = {
    {"region",
     "Region (JP4, applies after reset)",
     0,
     0x0003,
     1,
     3,
     {{"Japan", 0}, {"International Ver. A", 2}, {"International Ver. B", 1}}},
    {"debug", "Debug switch (MAME: Tilt / Debug Mode)", 0, 0x0004, 0, 2, {{"Off", 0}, {"On", 4}}},
};

const AdapterScore kScores[] = {
    {"score_p1", "Score (Player 1)", aw_read_score_p1},
    {"score_p2", "Score (Player 2)", aw_read_score_p2},
};

// The version number is typed into this text by hand and has to change together with the version
// field of kAdapter.
const char kAbout[] =
    "Ashen Wings (Korvane, 2000). Arcade board with a Hitachi SH-2 (SH7604) processor, a custom "
    "video chip and a Yamaha YMF278B (OPL4) sound chip.\n"
    "\n"
    "Native port 0.1.0. The game's own SH-2 program runs on a built-in SH-2 core: an "
    "interpreter driven by a pre-decoded instruction table, which any faster path shares for "
    "its decoder, timing and instruction semantics. The board's video chip (sprites and "
    "tilemaps with zoom and alpha, line effects), its serial EEPROM and the SH7604's timer and "
    "divider are emulated natively, as is the YMF278B.\n"
    "\n"
    "Your own MAME \"ashnwing\" ROM set of 24 files is required; no game data is distributed "
    "with this program.\n"
    "\n"
    "Built with SDL2 (zlib licence), zlib (zlib licence), libzip (BSD licence), FreeType "
    "(FreeType licence) and the Inter typeface (SIL Open Font License 1.1).";

// Values are matched to the fields of GameAdapter by position, so a field moved in the header must
// move here too; neighbours of the same type would swap without a compiler error. At 37286 samples
// per second and 60 frames per second a frame brings about 621 samples, well under the declared
// 1024. The nullptr is the get_frame_rgb555 slot: the picture goes out through get_frame_xrgb8888.
const GameAdapter kAdapter = {
    "ashnwing",
    "Ashen Wings",
    "native port",
    kAbout,
    "ashnwing.zip",
    320,
    224,
    4.0 / 3.0,
    3,
    60.0,
    37286.0,
    1024,
    1,
    2,
    kInputs,
    static_cast<int32_t>(sizeof kInputs / sizeof kInputs[0]),
    kDips,
    static_cast<int32_t>(sizeof kDips / sizeof kDips[0]),
    kScores,
    static_cast<int32_t>(sizeof kScores / sizeof kScores[0]),
    aw_verify_rom,
    aw_load_rom,
    aw_unload,
    aw_reset,
    aw_set_dips,
    aw_set_inputs,
    aw_run_frame,
    nullptr,
    aw_get_frame_xrgb8888,
    aw_save_state,
    aw_check_state,
    aw_load_state,
    aw_rom_fingerprint,
    "0.1.0",
    aw_nvram_get,
    aw_nvram_put,
    aw_nvram_dirty,
    "ashnwing",
};

} // namespace

const GameAdapter& ashnwing_adapter() {
    return kAdapter;
}
