// Screenshots: the native frame turned upright the way it is displayed, converted to RGB and
// written as a PNG named after the local time and the frame counter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// Size of the capture of a width x height frame at rotation (quarter turns clockwise).
void screenshot_capture_size(int width, int height, int rotation, int* out_w, int* out_h);

// Writes the rotated capture of the native frame (0x00RRGGBB words) as RGB triplets into out,
// which holds 3 x width x height bytes. Rotation is taken modulo 4.
void screenshot_capture(const uint32_t* native, int width, int height, int rotation, uint8_t* out);

// Forms "shot-%Y%m%d-%H%M%S-%03u.png" from the local time and the frame counter mod 1000.
void screenshot_file_name(char* out, size_t size, const std::tm& local_time,
                          uint64_t frame_counter);

enum class ScreenshotOutcome {
    saved,     // message: "Screenshot saved: <file name>"
    failed,    // message: "Screenshot failed: <full path>"
    no_memory, // the capture buffer could not be allocated: nothing written, nothing to report
};

// Takes a screenshot into folder and fills message with the toast text for the outcome.
ScreenshotOutcome take_screenshot(const char* folder, const uint32_t* native, int width, int height,
                                  int rotation, uint64_t frame_counter, char* message,
                                  size_t message_size);

// The exit screenshot: the native frame unrotated, written to path as given. Failures are only
// reported through the result.
bool write_exit_screenshot(const char* path, const uint32_t* native, int width, int height);
