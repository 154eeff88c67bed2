#pragma once

#include <cstdint>
#include <vector>

// Image files made by code independent of the engine's codecs: PNG chunks written by hand over zlib and
// crc32, JPEG written by the JPEG library itself. Pixels are given top row first, as the files store them.

// colorType 6 (RGBA, 4 bytes a pixel), 2 (RGB, 3 bytes) or 0 (grey, 1 byte); bit depth 8; no interlace.
std::vector<uint8_t> MakePNG(int width, int height, int colorType, const std::vector<uint8_t>& pixels);
// components 1 (grey), 3 (RGB) or 4 (CMYK).
std::vector<uint8_t> MakeJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels,
                              int quality = 95);
