// Screenshots: rotated capture of the native frame, file naming, and the PNG write with the
// outcome texts the toast shows.
#include "persist/screenshot.h"

#include <cstdio>
#include <cstdlib>

#include "persist/png_writer.h"
#include "platform/files.h"
#include "platform/local_time.h"

// Only the lowest bit of rotation matters: an odd number of quarter turns swaps the sides, so a
// 320 x 240 frame gives 240 x 320 at rotation 1 or 3.
void screenshot_capture_size(int width, int height, int rotation, int* out_w, int* out_h) {
    const bool quarter = (rotation & 1) != 0;
    *out_w = quarter ? height : width;
    *out_h = quarter ? width : height;
}

void screenshot_capture(const uint32_t* native, int width, int height, int rotation, uint8_t* out) {
    // Masking keeps the two low bits, so 5 acts as 1 and -1 as 3, and the switch below covers each
    // possible value.
    const int r = rotation & 3;
    int out_w = 0;
    int out_h = 0;
    screenshot_capture_size(width, height, r, &out_w, &out_h);
    uint8_t* p = out;
    // Walks the output in row order and looks up the source pixel for each position, so out is
    // filled front to back without gaps at any rotation.
    for (int y = 0; y < out_h; ++y) {
        for (int x = 0; x < out_w; ++x) {
            // Source column sx and row sy shown at output pixel (x, y) after r clockwise turns.
            int sx = x;
            int sy = y;
            // For a 4 x 3 frame at r = 1 the output is 3 x 4: pixel (0, 0) reads column 0, row 2,
            // the bottom left corner, and pixel (2, 0) reads the top left one.
            switch (r) {
            case 1:
                sx = y;
                sy = height - 1 - x;
                break;
            case 2:
                sx = width - 1 - x;
                sy = height - 1 - y;
                break;
            case 3:
                sx = width - 1 - y;
                sy = x;
                break;
            default: break;
            }
            // The row is widened to size_t before the multiplication, so the index is not computed
            // in int.
            const uint32_t w = native[static_cast<size_t>(sy) * width + sx];
            *p++ = static_cast<uint8_t>(w >> 16);
            *p++ = static_cast<uint8_t>(w >> 8);
            *p++ = static_cast<uint8_t>(w);
        }
    }
}

void screenshot_file_name(char* out, size_t size, const std::tm& local_time,
                          uint64_t frame_counter) {
    char stamp[64];
    // strftime returns 0 when the text does not fit and leaves the buffer contents unspecified, so
    // the stamp is emptied before it is printed.
    if (std::strftime(stamp, sizeof stamp, "shot-%Y%m%d-%H%M%S", &local_time) == 0)
        stamp[0] = '\0';
    // The remainder tells apart shots taken within one second: frame 61234 ends in "-234".
    std::snprintf(out, size, "%s-%03u.png", stamp, static_cast<unsigned>(frame_counter % 1000));
}

ScreenshotOutcome take_screenshot(const char* folder, const uint32_t* native, int width, int height,
                                  int rotation, uint64_t frame_counter, char* message,
                                  size_t message_size) {
    const std::tm local = local_time_now();
    char name[96];
    screenshot_file_name(name, sizeof name, local, frame_counter);
    char path[kPathBytes];
    // A path too long for the buffer would be cut short and name some other file: a failure.
    const bool path_fits = path_join(path, sizeof path, folder, name);

    int out_w = 0;
    int out_h = 0;
    screenshot_capture_size(width, height, rotation, &out_w, &out_h);
    uint8_t* rgb = static_cast<uint8_t*>(std::malloc(size_t(out_w) * size_t(out_h) * 3));
    // This return leaves message untouched, so the caller must check the outcome before using the
    // text.
    if (!rgb)
        return ScreenshotOutcome::no_memory;
    screenshot_capture(native, width, height, rotation, rgb);
    // The path test comes first, so a cut path never reaches the writer; the failure text below
    // then shows that cut path.
    const bool ok = path_fits && write_png(path, rgb, out_w, out_h);
    std::free(rgb);
    if (ok) {
        std::snprintf(message, message_size, "Screenshot saved: %s", name);
        return ScreenshotOutcome::saved;
    }
    std::snprintf(message, message_size, "Screenshot failed: %s", path);
    return ScreenshotOutcome::failed;
}

bool write_exit_screenshot(const char* path, const uint32_t* native, int width, int height) {
    if (!path || !native || width <= 0 || height <= 0)
        return false;
    uint8_t* rgb = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 3));
    if (!rgb)
        return false;
    // Rotation 0 keeps the sides unswapped, so width and height go to the writer as they are.
    screenshot_capture(native, width, height, 0, rgb);
    const bool ok = write_png(path, rgb, width, height);
    std::free(rgb);
    return ok;
}
