// The program's own PNG encoder: 8-bit RGB images as one IHDR, one IDAT and one IEND chunk,
// rows unfiltered, the image stream compressed with zlib at level 6.
#pragma once

#include <cstddef>
#include <cstdint>

// Encodes width x height RGB triplets (rows top to bottom, packed) into a complete PNG file
// image. On success *out holds a malloc'd buffer the caller frees and *out_size its length.
// Fails on empty or oversized images, allocation failure or a compression error.
bool png_encode(const uint8_t* rgb, int width, int height, uint8_t** out, size_t* out_size);

// Encodes the image and writes it atomically to path, replacing an existing file. On failure no
// file and no temporary file is left behind.
bool write_png(const char* path, const uint8_t* rgb, int width, int height);
