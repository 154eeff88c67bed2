// Texture data from a header: size arithmetic, software decoding and the scripts' pixel access.
// Input: format (1 byte), width, height, x, y (4 bytes each), wrap mode (1 byte), u, v (floats), block
// width and height (2 bytes each), then the pixel data.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Pixels/TextureDecompression.h"
#include "Runtime/Pixels/TextureFormat.h"

void ZanthFuzzInitialize() { EnsureEngineMemoryInitialized(); }

namespace
{
// What a caller of these functions may ask of one input: sizes past it are refused up front.
constexpr int64_t kMaxDecodedBytes = 1 << 20;

void AddSeed(FuzzSeeds& seeds, const char* name, TextureFormat format, int32_t width, int32_t height, int32_t x,
             int32_t y, const std::vector<uint8_t>& pixels)
{
    FuzzInputWriter input;
    input.Put(uint8_t(format)).Put(width).Put(height).Put(x).Put(y).Put(uint8_t(0)).Put(0.3f).Put(0.7f);
    input.Put(uint16_t(2)).Put(uint16_t(2)).Append(pixels.data(), pixels.size());
    seeds.Add(name, input.Bytes().data(), input.Bytes().size());
}
} // namespace

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    // Plain formats written by the engine's blitter from one gradient.
    Image gradient(8, 8, RGBA32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            uint8_t* pixel = gradient.GetRowPtr(y) + x * 4;
            pixel[0] = uint8_t(x * 32), pixel[1] = uint8_t(y * 32), pixel[2] = uint8_t(255 - x * 16), pixel[3] = 200;
        }
    for (TextureFormat format : {Alpha8, ARGB4444, RGB24, RGBA32, ARGB32, RGB565, BGRA32, RGBA4444})
    {
        Image converted(8, 8, format);
        converted.BlitImage(gradient);
        std::vector<uint8_t> pixels(converted.GetImageData(), converted.GetImageData() + CalculateImageSize(8, 8, format));
        AddSeed(seeds, ("plain-" + std::to_string(int(format))).c_str(), format, 8, 8, 3, -2, pixels);
    }
    // Block formats: patterned blocks, with edges that are not multiples of 4.
    for (TextureFormat format : {DXT1, DXT5, ETC2_RGB, ETC2_RGBA1, ETC2_RGBA8, PVRTC_RGB2, PVRTC_RGBA4})
    {
        std::vector<uint8_t> blocks(static_cast<size_t>(CalculateImageSize(13, 9, format)));
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i] = uint8_t(i * 53 + 7);
        AddSeed(seeds, ("blocks-" + std::to_string(int(format))).c_str(), format, 13, 9, 12, 8, blocks);
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const TextureFormat format = TextureFormat(input.Take<uint8_t>());
    const int32_t width = input.Take<int32_t>();
    const int32_t height = input.Take<int32_t>();
    const int32_t x = input.Take<int32_t>();
    const int32_t y = input.Take<int32_t>();
    const int wrapMode = input.Take<uint8_t>() & 1;
    const float u = input.Take<float>();
    const float v = input.Take<float>();
    const int blockWidth = input.Take<uint16_t>() % 65;
    const int blockHeight = input.Take<uint16_t>() % 65;
    const uint8_t* pixels = input.Rest();
    const size_t pixelBytes = input.RestSize();

    const int64_t imageSize = CalculateImageSize(width, height, format);
    CalculateUploadImageSize(width, height, format);
    CalculateImageMipMapSize(width, height, format);
    CalculateMipMapOffset(width, height, format, x);
    GetRowBytesFromWidthAndFormat(width, format);

    // Decoding writes width x height pixels: refused when that is more than a caller would hold.
    if (width > 0 && height > 0 && int64_t(width) <= kMaxDecodedBytes / 4 / height)
    {
        std::vector<uint8_t> decoded(size_t(width) * size_t(height) * 4);
        DecompressNativeTextureFormat(format, width, height, pixels, pixelBytes, width, height, decoded.data());
    }

    // The pixel accessors read a tightly packed image: only with all its bytes at hand.
    if (width <= 0 || height <= 0 || imageSize <= 0 || imageSize > int64_t(pixelBytes))
        return 0;
    std::vector<uint8_t> image(pixels, pixels + imageSize);
    GetImagePixel(image.data(), width, height, format, wrapMode, x, y);
    GetImagePixelBilinear(image.data(), width, height, format, wrapMode, u, v);
    std::vector<ColorRGBAf> colours(size_t(blockWidth) * size_t(blockHeight) + 1);
    GetImagePixelBlock(image.data(), width, height, format, x, y, blockWidth, blockHeight, colours.data());
    SetImagePixelBlock(image.data(), width, height, format, x, y, blockWidth, blockHeight, int(colours.size()),
                       colours.data());
    const int64_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    if (rowBytes > 0 && rowBytes <= INT32_MAX)
    {
        const ImageReference view(width, height, int(rowBytes), format, image.data());
        SetImagePixel(view, x, y, wrapMode, ColorRGBAf(u, v, 0.5f, 1.0f));
    }
    return 0;
}
