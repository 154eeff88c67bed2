// Image blits between any two image formats and sizes: conversion, scaling, clipping, placement,
// flipping and filling. Input: source and destination format and size (1 byte each), row padding,
// blit mode, placement and clip rectangle, fill colour, then source pixels (repeated as needed).

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Pixels/TextureFormat.h"

void ZanthFuzzInitialize() { EnsureEngineMemoryInitialized(); }

namespace
{
const TextureFormat kFormats[] = {Alpha8, ARGB4444, RGB24, RGBA32, ARGB32, ARGBFloat, RGB565, BGR24,
                                  RGBA4444, BGRA32, RGBAHalf, Alpha16, DXT1};

struct View
{
    std::vector<uint8_t> bytes;
    ImageReference image;
};

// A view of width x height (negative sizes give empty views) whose rows are padded by padding bytes.
void MakeView(View& view, TextureFormat format, int width, int height, int padding, const uint8_t* fill, size_t fillSize)
{
    const int bpp = GetBytesFromTextureFormat(format);
    const int rowBytes = (width > 0 ? width : 0) * bpp + padding;
    view.bytes.assign(size_t(rowBytes) * size_t(height > 0 ? height : 0) + 16, 0);
    for (size_t i = 0; fillSize > 0 && i < view.bytes.size(); ++i)
        view.bytes[i] = fill[i % fillSize];
    view.image = ImageReference(width, height, rowBytes, format, view.bytes.data());
}

void AddSeed(FuzzSeeds& seeds, const char* name, uint8_t source, int8_t sw, int8_t sh, uint8_t destination, int8_t dw,
             int8_t dh, uint8_t mode)
{
    FuzzInputWriter input;
    input.Put(source).Put(sw).Put(sh).Put(destination).Put(dw).Put(dh).Put(uint8_t(1)).Put(mode);
    input.Put(int8_t(-2)).Put(int8_t(1)).Put(int8_t(1)).Put(int8_t(1)).Put(int8_t(5)).Put(int8_t(4));
    input.Put(uint32_t(0x80FF4020)).Put(uint8_t(3));
    // Source pixels written by the engine: a gradient converted into the source format.
    Image gradient(sw, sh, RGBA32);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
        {
            uint8_t* pixel = gradient.GetRowPtr(y) + x * 4;
            pixel[0] = uint8_t(x * 17), pixel[1] = uint8_t(y * 17), pixel[2] = uint8_t(x * y), pixel[3] = uint8_t(255 - x);
        }
    Image converted(sw, sh, kFormats[source % std::size(kFormats)]);
    converted.BlitImage(gradient);
    if (!converted.IsEmpty())
        input.Append(converted.GetImageData(), size_t(CalculateImageSize(sw, sh, converted.GetFormat())));
    seeds.Add(name, input.Bytes().data(), input.Bytes().size());
}
} // namespace

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    AddSeed(seeds, "rgba32-to-rgb565-bilinear-half", 3, 16, 16, 6, 8, 8, 2);
    AddSeed(seeds, "rgb24-to-argb32-copy", 2, 7, 5, 4, 7, 5, 0);
    AddSeed(seeds, "alpha8-to-float-point-up", 0, 3, 3, 5, 9, 6, 1);
    AddSeed(seeds, "half-to-bgra32-bilinear", 10, 6, 4, 9, 12, 8, 2);
    AddSeed(seeds, "float-to-float-bilinear", 5, 8, 8, 5, 3, 3, 2);
    AddSeed(seeds, "rgba4444-to-alpha8-point-down", 8, 12, 10, 0, 5, 3, 1);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const TextureFormat sourceFormat = kFormats[input.Take<uint8_t>() % std::size(kFormats)];
    const int sourceWidth = input.Take<int8_t>(), sourceHeight = input.Take<int8_t>();
    const TextureFormat destinationFormat = kFormats[input.Take<uint8_t>() % std::size(kFormats)];
    const int destinationWidth = input.Take<int8_t>(), destinationHeight = input.Take<int8_t>();
    // Rows stay 4-byte aligned, as every image the engine makes is (float pixels are read as floats).
    const int padding = (input.Take<uint8_t>() % 4) * 4;
    const int mode = input.Take<uint8_t>() % 4;
    const int atX = input.Take<int8_t>(), atY = input.Take<int8_t>();
    const int clipX = input.Take<int8_t>(), clipY = input.Take<int8_t>();
    const int clipWidth = input.Take<int8_t>(), clipHeight = input.Take<int8_t>();
    const uint32_t colour = input.Take<uint32_t>();
    const int channels = input.Take<uint8_t>() % 4;

    View source, destination;
    MakeView(source, sourceFormat, sourceWidth, sourceHeight, padding, input.Rest(), input.RestSize());
    MakeView(destination, destinationFormat, destinationWidth, destinationHeight, padding * 2, data, size);

    destination.image.BlitImage(source.image, mode);
    destination.image.BlitImageAt(atX, atY, source.image);
    const ImageReference clipped = source.image.ClipImage(clipX, clipY, clipWidth, clipHeight);
    destination.image.BlitImage(clipped, mode);
    destination.image.BlitImageAt(-atX, -atY, clipped);
    destination.image.FlipImageY();
    destination.image.FillImage(ColorRGBA32(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)),
                                channels);
    // Blits that may run in place.
    source.image.BlitImage(source.image, mode);
    Image owned(destinationWidth, destinationHeight, destinationFormat);
    owned.ReformatImage(source.image, sourceWidth / 2 + 1, sourceHeight / 2 + 1, destinationFormat, mode);
    return 0;
}
