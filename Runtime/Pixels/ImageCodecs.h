#pragma once

#include <cstddef>
#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Pixels/TextureFormat.h"

class ImageReference;

// PNG and JPEG in and out. Decoders write the file's top row into the image's last row; encoders feed
// the last row first. The libraries' own headers stay inside the codec sources.

// Where a decoder writes: asked once the image's size is known, it answers the view of that size and
// format to fill, or an empty view to refuse the image.
class ImageDecodeTarget
{
public:
    virtual ImageReference Prepare(int width, int height, TextureFormat format) = 0;

protected:
    ~ImageDecodeTarget() = default;
};

// Decode JPEG into RGB24 or RGBA32 (alpha 255), PNG into ARGB32 or RGBA32; false for bytes the decoder
// does not take, a side over 10000 pixels, another format or a refused target.
bool DecodeJPEG(const uint8_t* data, size_t size, TextureFormat format, ImageDecodeTarget& target);
bool DecodePNG(const uint8_t* data, size_t size, TextureFormat format, ImageDecodeTarget& target);

// Appends the encoded bytes; true when at least one byte was produced.
bool ConvertImageToPNGBuffer(const ImageReference& image, DynamicArray<uint8_t>& output);
// Quality 0 to 100. A library error fails this image only.
bool ConvertImageToJPGBuffer(const ImageReference& image, DynamicArray<uint8_t>& output, int quality);
bool SaveImageToPNGFile(const ImageReference& image, const char* path);

// The 8 x 8 RGB24 placeholder (a red question mark on white), row 0 first.
const uint8_t* GetPlaceholderImageRGB24();
