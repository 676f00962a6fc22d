// A small PNG reader and writer for the video tests' golden images: 8-bit RGB, with every row
// filter accepted on reading so an image saved by another tool still loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, row-major
};

// Writes an RGB PNG; returns false when the file cannot be written.
bool test_png_write(const std::string& path, const TestImage& image);
// Reads an 8-bit RGB or RGBA PNG (alpha dropped); returns false with a reason otherwise.
bool test_png_read(const std::string& path, TestImage& image, std::string& error);
