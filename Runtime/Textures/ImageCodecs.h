#pragma once

#include <cstddef>
#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"

class ImageReference;
class Texture2D;

// PNG and JPEG in and out. Decoders write the file's top row into the image's last row; encoders feed
// the last row first. The libraries' own headers stay inside the codec sources.

// Decodes JPEG or PNG bytes into the texture and uploads it. Bytes that neither decoder takes leave the
// 8 x 8 placeholder (a red question mark on white) in the texture and return false.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress = false,
                          bool markNonReadable = false);
// The two decoders. `temporary` receives a buffer allocated for a compressed request (freed by the caller
// with delete[]).
bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compressed, uint8_t*& temporary);
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compressed, uint8_t*& temporary);

// Appends the encoded bytes; true when at least one byte was produced.
bool ConvertImageToPNGBuffer(const ImageReference& image, DynamicArray<uint8_t>& output);
// Quality 0 to 100. A library error fails this image only.
bool ConvertImageToJPGBuffer(const ImageReference& image, DynamicArray<uint8_t>& output, int quality);
bool SaveImageToPNGFile(const ImageReference& image, const char* path);

// The 8 x 8 RGB24 placeholder, row 0 first.
const uint8_t* GetPlaceholderImageRGB24();
