/*
 * Pins the constants that the adapter's descriptor hands to its host: identity, picture format,
 * DIP defaults and input bits. The tests only read the descriptor and need no loaded game.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "adapter/game_adapter.h"

namespace {

TEST(Descriptor, IdentityAndFormat) {
    const GameAdapter& a = ashnwing_adapter();
    EXPECT_STREQ(a.id, "ashnwing");
    EXPECT_STREQ(a.title, "Ashen Wings");
    EXPECT_STREQ(a.rom_hint, "ashnwing.zip");
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 224);
    EXPECT_EQ(a.rotation, 3);
    EXPECT_EQ(a.audio_max_frames, 1024);
    EXPECT_EQ(a.get_frame_rgb555, nullptr);
    EXPECT_NE(a.get_frame_xrgb8888, nullptr);
}

TEST(Descriptor, DefaultDipWordFromHostStartValue) {
    const GameAdapter& a = ashnwing_adapter();
    uint16_t words[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    for (int i = 0; i < a.dip_count; ++i) {
        const AdapterDip& d = a.dips[i];
        // Replaces just the bits under the mask and keeps the rest, so bits that no DIP entry
        // covers stay 1.
        words[d.word] = (d.mask & d.default_value) | (~d.mask & words[d.word]);
    }
    EXPECT_EQ(words[0], 0xFFF9);
}

TEST(Descriptor, InputBitsAreDistinctAndCoverTwentyInputs) {
    const GameAdapter& a = ashnwing_adapter();
    ASSERT_EQ(a.input_count, 20);
    uint32_t all = 0;
    for (int i = 0; i < a.input_count; ++i) {
        EXPECT_EQ(all & a.inputs[i].bit, 0u) << a.inputs[i].id;
        all |= a.inputs[i].bit;
    }
    // Twenty inputs without overlap fill exactly bits 0 to 19.
    EXPECT_EQ(all, 0x000FFFFFu);
}

} // namespace
