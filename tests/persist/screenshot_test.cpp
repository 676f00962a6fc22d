// The rotated capture and the file name of screenshots.
#include "persist/screenshot.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/files.h"

namespace {

// A frame whose pixel (x, y) holds its own coordinates: red = x, green = y, blue = x + y.
std::vector<uint32_t> coordinate_frame(int w, int h) {
    // The top byte is filled with 0xAA to show that a capture leaves it out. From x = 256 on red
    // keeps only the low byte: 319 is 0x13F, so red becomes 0x3F and the extra bit lands in the
    // top byte. Wide frames are therefore compared with & 255.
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
    // The sides differ, so a mix-up of width and height cannot pass. Output pixel (0, 0) comes
    // from source (0, 0), (0, 4), (6, 4) and (6, 0) for rotations 0 to 3; rotation 7 must act like
    // 3, as only the value modulo 4 counts.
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
                // Output rows are ow pixels apart, which is the source height for the odd
                // rotations, with three bytes to a pixel and no padding.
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
    // Wider than 256 on purpose, so the red value of the last column has already wrapped.
    const std::vector<uint32_t> frame = coordinate_frame(w, h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
    screenshot_capture(frame.data(), w, h, 3, out.data());
    // Runs to h because the turned picture is 224 wide. Green counts 0 to 223 along the row, which
    // fits a byte without wrapping.
    for (int x = 0; x < h; ++x) {
        EXPECT_EQ(out[x * 3 + 0], 319 & 255);
        EXPECT_EQ(out[x * 3 + 1], x);
    }
}

TEST(Screenshot, FileNameCarriesTimeAndFrameCountModuloThousand) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    // Months count from 0 in std::tm, so 11 must come out as 12 in the name, just as the year is
    // stored less 1900.
    t.tm_mon = 11;
    t.tm_mday = 18;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    char name[128];
    // 12345 modulo 1000 is 345; the 7 further down must be padded to 007 so that names keep their
    // length.
    screenshot_file_name(name, sizeof name, t, 12345);
    EXPECT_STREQ(name, "shot-20261218-090507-345.png");
    screenshot_file_name(name, sizeof name, t, 7);
    EXPECT_STREQ(name, "shot-20261218-090507-007.png");
}

namespace {

namespace fs = std::filesystem;

// A folder of its own for each instance: the process id separates parallel runs and the counter
// separates instances in one run. The removal before creation clears what an earlier process with
// the same id may have left.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("aw_shot_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    static int& counter() {
        static int n = 0;
        return n;
    }
};

// Decodes the whole file, so a damaged picture fails even if its header can be read. The format is
// set before PNG_IMAGE_SIZE is used, because the buffer size is worked out from it.
bool read_png_size(const fs::path& p, int* w, int* h, std::vector<uint8_t>* rgb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, p.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    *w = int(image.width);
    *h = int(image.height);
    rgb->resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

} // namespace

TEST(Screenshot, TakenShotIsTheRotatedFrameNamedInTheToast) {
    TempDir dir;
    const std::vector<uint32_t> frame = coordinate_frame(320, 224);
    char message[512];
    ASSERT_EQ(
        take_screenshot(dir.path.c_str(), frame.data(), 320, 224, 3, 1234, message, sizeof message),
        ScreenshotOutcome::saved);
    const std::string text = message;
    ASSERT_EQ(text.rfind("Screenshot saved: shot-", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 8), "-234.png");
    // The path is taken from the message, so reading the file also proves that the message names
    // the file really written.
    const fs::path file = dir.path / text.substr(std::strlen("Screenshot saved: "));
    int w = 0;
    int h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png_size(file, &w, &h, &rgb));
    EXPECT_EQ(w, 224);
    EXPECT_EQ(h, 320);
    // Top-left of the upright picture: the source's top-right pixel.
    EXPECT_EQ(rgb[0], 319 & 255);
    EXPECT_EQ(rgb[1], 0);
    // Nothing but the picture in the folder.
    int files = 0;
    // Counts every entry, so a temporary file left beside the picture would make it two.
    for (const auto& e : fs::directory_iterator(dir.path)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(Screenshot, UnwritableFolderReportsTheFullPathAndLeavesNothing) {
    TempDir dir;
    // Three levels are absent. The check for the first one at the end shows that taking a shot
    // does not create folders.
    const fs::path missing = dir.path / "no" / "such" / "folder";
    const std::vector<uint32_t> frame = coordinate_frame(8, 4);
    char message[512];
    ASSERT_EQ(take_screenshot(missing.c_str(), frame.data(), 8, 4, 0, 5, message, sizeof message),
              ScreenshotOutcome::failed);
    const std::string text = message;
    ASSERT_EQ(text.rfind("Screenshot failed: " + missing.string() + "/shot-", 0), 0u) << text;
    EXPECT_FALSE(fs::exists(dir.path / "no"));
}

TEST(Screenshot, PathTooLongForItsBufferFailsAndWritesNothing) {
    // A real folder so deep that its path and the file name exceed the path buffer: cut short,
    // the path would still name a writable file ("<folder>/shot-2026" and the like).
    TempDir dir;
    fs::path folder = dir.path;
    // A path buffer holds kPathBytes - 1 characters and this leaves 10 of them free, while a
    // separator and a name such as shot-20261218-090507-345.png need 29.
    const size_t want = kPathBytes - 1 - 10;
    while (folder.string().size() < want) {
        // The 1 is for the separator that /= inserts. If just one character is lacking, left is 0
        // and appending an empty name adds only the separator, so the length still comes out
        // exact. Parts stop at 200 because file systems commonly limit a name to 255 bytes.
        const size_t left = want - folder.string().size() - 1;
        folder /= std::string(left < 200 ? left : 200, 'd');
    }
    ASSERT_EQ(folder.string().size(), want);
    fs::create_directories(folder);
    const std::vector<uint32_t> frame = coordinate_frame(8, 4);
    // Larger than the path buffer, so there is room for the words in front of a long path.
    char message[kPathBytes + 64];
    EXPECT_EQ(take_screenshot(folder.c_str(), frame.data(), 8, 4, 0, 5, message, sizeof message),
              ScreenshotOutcome::failed);
    EXPECT_EQ(std::string(message).rfind("Screenshot failed: ", 0), 0u);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(Screenshot, ExitShotIsUnrotatedAndReplacesAnExistingFile) {
    TempDir dir;
    const fs::path target = dir.path / "exit.png";
    {
        // The old file is shorter than any PNG and is not one, so decoding the target later proves
        // that it was replaced.
        std::FILE* f = std::fopen(target.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("old contents", f);
        std::fclose(f);
    }
    const std::vector<uint32_t> frame = coordinate_frame(320, 224);
    ASSERT_TRUE(write_exit_screenshot(target.c_str(), frame.data(), 320, 224));
    int w = 0;
    int h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png_size(target, &w, &h, &rgb));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 224);
    const size_t px = (size_t(10) * 320 + 300) * 3; // (300, 10)
    // Column 300 wraps to 44 in red, and row 10 stays 10 in green. Had the picture been turned,
    // its size would already have differed above.
    EXPECT_EQ(rgb[px], 300 & 255);
    EXPECT_EQ(rgb[px + 1], 10);
    EXPECT_FALSE(fs::exists(dir.path / "exit.png.tmp"));
}
