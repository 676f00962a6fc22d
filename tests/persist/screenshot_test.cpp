// The rotated capture and the file name of screenshots.
#include "persist/screenshot.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A frame whose pixel (x, y) holds its own coordinates: red = x, green = y, blue = x + y.
std::vector<uint32_t> coordinate_frame(int w, int h) {
    std::vector<uint32_t> f(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f[static_cast<size_t>(y) * w + x] =
                0xAA000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8) | uint32_t((x + y) & 255);
    return f;
}

} // namespace

TEST(Screenshot, RotatedCaptureMapsEveryPixel) {
    const int w = 7;
    const int h = 5;
    const std::vector<uint32_t> frame = coordinate_frame(w, h);
    struct Case {
        int rotation;
        int out_w, out_h;
        // Source coordinates of output pixel (x, y).
        int (*sx)(int x, int y, int w, int h);
        int (*sy)(int x, int y, int w, int h);
    };
    const Case cases[] = {
        {0, 7, 5, [](int x, int, int, int) { return x; }, [](int, int y, int, int) { return y; }},
        {1, 5, 7, [](int, int y, int, int) { return y; },
         [](int x, int, int, int hh) { return hh - 1 - x; }},
        {2, 7, 5, [](int x, int, int ww, int) { return ww - 1 - x; },
         [](int, int y, int, int hh) { return hh - 1 - y; }},
        {3, 5, 7, [](int, int y, int ww, int) { return ww - 1 - y; },
         [](int x, int, int, int) { return x; }},
        {7, 5, 7, [](int, int y, int ww, int) { return ww - 1 - y; },
         [](int x, int, int, int) { return x; }},
    };
    for (const Case& c : cases) {
        int ow = 0;
        int oh = 0;
        screenshot_capture_size(w, h, c.rotation, &ow, &oh);
        ASSERT_EQ(ow, c.out_w);
        ASSERT_EQ(oh, c.out_h);
        std::vector<uint8_t> out(static_cast<size_t>(ow) * oh * 3);
        screenshot_capture(frame.data(), w, h, c.rotation, out.data());
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                const uint8_t* p = &out[(static_cast<size_t>(y) * ow + x) * 3];
                const int sx = c.sx(x, y, w, h);
                const int sy = c.sy(x, y, w, h);
                ASSERT_EQ(p[0], sx) << "rotation " << c.rotation << " at " << x << "," << y;
                ASSERT_EQ(p[1], sy);
                ASSERT_EQ(p[2], (sx + sy) & 255);
            }
    }
}

TEST(Screenshot, QuarterTurnBackTopRowIsRightmostColumn) {
    // At rotation 3 the top row of the capture is the source's rightmost column, top to bottom.
    const int w = 320;
    const int h = 224;
    const std::vector<uint32_t> frame = coordinate_frame(w, h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
    screenshot_capture(frame.data(), w, h, 3, out.data());
    for (int x = 0; x < h; ++x) {
        EXPECT_EQ(out[x * 3 + 0], 319 & 255);
        EXPECT_EQ(out[x * 3 + 1], x);
    }
}

TEST(Screenshot, FileNameCarriesTimeAndFrameCountModuloThousand) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 18;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    char name[128];
    screenshot_file_name(name, sizeof name, t, 12345);
    EXPECT_STREQ(name, "shot-20261218-090507-345.png");
    screenshot_file_name(name, sizeof name, t, 7);
    EXPECT_STREQ(name, "shot-20261218-090507-007.png");
}
