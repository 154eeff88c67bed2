/*
 * Copies, converts, scales, clips, flips and fills pixel surfaces that live in plain memory.
 * BlitSurface is the hub: it compares formats and sizes, then takes a byte copy, the float path,
 * or a row converter that is set up once and run for each destination row. BlitSurfaceAt reduces a
 * placed copy to two equally sized windows onto the same pixels and passes them to BlitSurface.
 * Fills go through the same converter setup, with BGRA32 as the source layout. Empty surfaces are
 * turned away before a pixel is touched.
 */
#include "Runtime/Pixels/ImageBlitter.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Pixels/FloatImageBlit.h"
#include "Runtime/Pixels/PixelConverters.h"

void GetMaskBitRange(uint32_t mask, uint8_t& width, uint8_t& top)
{
    // The bit-scan builtins are undefined for 0, so an empty mask must leave here.
    if (mask == 0)
    {
        width = 0;
        top = 0xFF;
        return;
    }
    // For 0x00FF0000 the highest bit is 23 and the lowest 16, which gives top 23 and width 8.
    const int high = 31 - __builtin_clz(mask);
    const int low = __builtin_ctz(mask);
    top = uint8_t(high);
    width = uint8_t(high - low + 1);
}

PixelFormatDescription CreatePixelFormatDescription(uint32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                                                    uint32_t blueMask, uint32_t alphaMask, uint32_t kindFlag)
{
    PixelFormatDescription d = {};
    d.kind = bitsPerPixel | kindFlag | kImageFormatColor;
    d.redMask = redMask;
    d.greenMask = greenMask;
    d.blueMask = blueMask;
    d.alphaMask = alphaMask;
    GetMaskBitRange(redMask, d.redWidth, d.redTop);
    GetMaskBitRange(greenMask, d.greenWidth, d.greenTop);
    GetMaskBitRange(blueMask, d.blueWidth, d.blueTop);
    GetMaskBitRange(alphaMask, d.alphaWidth, d.alphaTop);
    return d;
}

bool PixelFormatsEqual(const PixelFormatDescription& a, const PixelFormatDescription& b)
{
    // The widths and tops follow from the masks, so comparing them as well would add nothing.
    return a.kind == b.kind && a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask &&
           a.alphaMask == b.alphaMask;
}

const PixelFormatDescription& GetBGRA32PixelFormat()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const PixelFormatDescription bgra32 =
        CreatePixelFormatDescription(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, kImageFormatInteger);
    return bgra32;
}

ScratchSurface::ScratchSurface(int32_t width_, int32_t height_, const PixelFormatDescription& format_)
{
    const int bpp = format_.GetBytesPerPixel();
    // The format is stored even when the surface ends up empty, while the sizes stay 0 until there
    // is storage, so a failed allocation leaves IsEmpty true.
    format = format_;
    if (width_ <= 0 || height_ <= 0 || bpp == 0)
        return;
    // The cast comes first so that the product is worked out in size_t. A 3 by 2 surface of 4-byte
    // pixels asks for 24 + 4 = 28 bytes.
    const size_t bytes = size_t(width_) * bpp * height_ + bpp;
    data = static_cast<uint8_t*>(AllocateWithLabel(bytes, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                                                   __FILE__, __LINE__));
    if (data == nullptr)
        return;
    width = width_;
    height = height_;
    rowBytes = width_ * bpp;
}

ScratchSurface::~ScratchSurface()
{
    if (data != nullptr)
        FreeWithLabel(data, kMemTempAlloc);
}

namespace
{
// 16.16 step and start of one axis. Worked in 64 bits so that edges past 32767 pixels do not overflow.
void ScaleStep(int sourceSize, int destinationSize, bool bilinear, uint32_t& step, uint32_t& start)
{
    const int64_t src = int64_t(sourceSize) << 16;
    if (bilinear)
    {
        if (destinationSize < sourceSize)
        {
            // Going from 4 pixels to 2 gives step 0x20000 and start 0x8000: positions 0.5 and 2.5,
            // each halfway between the two pixels it stands for. The step is at least 0x10000
            // here, so the subtraction cannot go below zero.
            step = uint32_t(src / destinationSize);
            start = (step >> 1) - 0x8000;
        }
        else
        {
            // Going from 2 pixels to 4 gives 0x10000 / 3 = 0x5555, so the last position is 0xFFFF,
            // just short of pixel 1. The max avoids a division by zero for a single destination
            // pixel. Equal sizes give a step of exactly one pixel.
            step = uint32_t((src - 0x10000) / std::max(destinationSize - 1, 1));
            start = 0;
        }
    }
    else
    {
        // Starting half a step in samples the middle of each span. Going from 2 pixels to 4 gives
        // positions 0.25, 0.75, 1.25 and 1.75, hence columns 0, 0, 1, 1.
        step = uint32_t(src / destinationSize);
        start = step >> 1;
    }
}
} // namespace

void BilinearScaleSteps(int sourceSize, int destinationSize, uint32_t& step, uint32_t& start)
{
    ScaleStep(sourceSize, destinationSize, true, step, start);
}

void BlitSurface(const PixelSurface& destination, const PixelSurface& source, int mode)
{
    GetLuminanceTable();
    if (destination.IsEmpty() || source.IsEmpty())
        return;

    const bool formatsDiffer = !PixelFormatsEqual(destination.format, source.format);
    const bool sizesDiffer = destination.width != source.width || destination.height != source.height;
    // Bit 0 asks for scaling, bit 1 for format conversion and bit 2 for bilinear filtering.
    // Bilinear with equal formats and unequal sizes gives 5, point with both unequal gives 3. Copy
    // mode never sets the scaling bits, so unequal sizes are cropped instead.
    uint32_t type = (formatsDiffer ? 2u : 0u) | (mode == kBlitModeBilinear && sizesDiffer ? 5u : 0u) |
                    (mode == kBlitModePoint && sizesDiffer ? 1u : 0u);

    if (type == 0)
    {
        const int rows = std::min(source.height, destination.height);
        const size_t bytes = size_t(std::min(source.width, destination.width)) * source.format.GetBytesPerPixel();
        for (int i = 0; i < rows; ++i)
            memmove(destination.data + ptrdiff_t(i) * destination.rowBytes, source.data + ptrdiff_t(i) * source.rowBytes, bytes);
        return;
    }

    // The masks of half and float layouts name elements, not bits, so one such side is enough to
    // rule out the bit-field converters below.
    if (!destination.format.IsInteger() || !source.format.IsInteger())
    {
        BlitFloatSurface(destination, source, mode);
        return;
    }

    // Between different formats a bilinear request samples the nearest pixel.
    if (formatsDiffer)
        type &= ~4u;

    PixelConverter converter;
    SetupPixelConverter(converter, destination.format, source.format, type);
    // Without a row function the destination is left as it was.
    if (converter.rowFunction == nullptr)
        return;

    BlitRow row;
    if (type & 1)
    {
        // Read after bit 2 may have been cleared above: type 7 has become 3 by now, and the steps
        // must then be the nearest-sample ones.
        const bool bilinear = (type & 4) != 0;
        uint32_t xStep, xStart, yStep, yStart;
        ScaleStep(source.width, destination.width, bilinear, xStep, xStart);
        ScaleStep(source.height, destination.height, bilinear, yStep, yStart);
        const uint8_t* lastRow = source.data + ptrdiff_t(source.height - 1) * source.rowBytes;
        uint32_t y = yStart;
        for (int r = 0; r < destination.height; ++r, y += yStep)
        {
            // The clamp keeps the row index inside the source whatever the steps add up to.
            const int yi = std::min<int>(int(y >> 16), source.height - 1);
            const uint8_t* first = source.data + ptrdiff_t(yi) * source.rowBytes;
            row.destination = destination.data + ptrdiff_t(r) * destination.rowBytes;
            row.source = first;
            // The last source row has no row below it, so it is paired with itself and blending
            // cannot read past the image.
            row.source2 = first + source.rowBytes > lastRow ? first : first + source.rowBytes;
            row.count = destination.width;
            row.x = xStart;
            row.xStep = xStep;
            row.yFraction = y & 0xFFFF;
            converter.rowFunction(converter, row);
        }
        return;
    }

    const int rows = std::min(source.height, destination.height);
    row.count = std::min(source.width, destination.width);
    row.x = 0;
    // One whole column per pixel and no fraction: the converter walks the source unscaled, and
    // both source rows are the same.
    row.xStep = 0x10000;
    row.yFraction = 0;
    for (int i = 0; i < rows; ++i)
    {
        row.destination = destination.data + ptrdiff_t(i) * destination.rowBytes;
        row.source = row.source2 = source.data + ptrdiff_t(i) * source.rowBytes;
        converter.rowFunction(converter, row);
    }
}

bool IntersectRects(const BlitRect& a, const BlitRect& b, BlitRect& out)
{
    if (b.x >= a.x + a.width || b.y >= a.y + a.height || b.x + b.width - 1 < a.x || b.y + b.height - 1 < a.y)
        return false;
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    // Right and bottom are inclusive. {0, 0, 10, 10} with {8, -2, 5, 5} gives left 8, top 0, right
    // 9, bottom 2, so out is {8, 0, 2, 3}. An empty rectangle lying inside the other passes the
    // first test but is caught by the next one, and out stays unwritten.
    const int right = std::min(a.x + a.width, b.x + b.width) - 1;
    const int bottom = std::min(a.y + a.height, b.y + b.height) - 1;
    if (right < left || bottom < top)
        return false;
    out = BlitRect {left, top, right - left + 1, bottom - top + 1};
    return true;
}

void BlitSurfaceAt(const PixelSurface& destination, int x, int y, const PixelSurface& source)
{
    if (destination.IsEmpty() || source.IsEmpty())
        return;
    BlitRect overlap;
    if (!IntersectRects(BlitRect {0, 0, destination.width, destination.height}, BlitRect {x, y, source.width, source.height}, overlap))
        return;
    const PixelSurface dst(overlap.width, overlap.height, destination.rowBytes, destination.format,
                           destination.data + ptrdiff_t(overlap.x) * destination.format.GetBytesPerPixel() +
                               ptrdiff_t(overlap.y) * destination.rowBytes);
    // The overlap is in destination coordinates, so subtracting x and y gives the source offset.
    // With x = -3 the overlap starts at column 0 and the source at column 3.
    const PixelSurface src(overlap.width, overlap.height, source.rowBytes, source.format,
                           source.data + ptrdiff_t(overlap.x - x) * source.format.GetBytesPerPixel() +
                               ptrdiff_t(overlap.y - y) * source.rowBytes);
    BlitSurface(dst, src, kBlitModeCopy);
}

void FlipSurfaceVertically(const PixelSurface& surface)
{
    if (surface.IsEmpty() || surface.height < 2)
        return;
    const int bpp = surface.format.GetBytesPerPixel();
    // Pixel layouts other than these are left unflipped.
    const bool handled = surface.format.IsInteger() ? (bpp >= 1 && bpp <= 4)
                                                    : (surface.format.IsHalf() && bpp == 8) || (surface.format.IsFloat() && bpp == 16);
    if (!handled)
        return;
    const size_t bytes = size_t(surface.width) * bpp;
    uint8_t buffer[1024];
    uint8_t* top = surface.data;
    uint8_t* bottom = surface.data + ptrdiff_t(surface.height - 1) * surface.rowBytes;
    // Rows are swapped in pairs from the outside in, through a fixed stack buffer; the middle row
    // of an odd height stays put. A 2500-byte row moves in pieces of 1024, 1024 and 452, and
    // padding after the pixels is not touched.
    while (top < bottom)
    {
        for (size_t done = 0; done < bytes; done += sizeof(buffer))
        {
            const size_t n = std::min(sizeof(buffer), bytes - done);
            memcpy(buffer, top + done, n);
            memcpy(top + done, bottom + done, n);
            memcpy(bottom + done, buffer, n);
        }
        top += surface.rowBytes;
        bottom -= surface.rowBytes;
    }
}

void FillSurface(const PixelSurface& surface, uint32_t colour, int channels)
{
    GetLuminanceTable();
    if (!surface.format.IsInteger())
    {
        ZANTH_LOG_ERROR("%s", "Clearing float images not supported in player");
        return;
    }
    if (surface.IsEmpty())
        return;
    const PixelFormatDescription& f = surface.format;
    // Bits outside the selection keep their old value. For BGRA32 with channels = 2 the selection
    // is 0xFF000000, so the colour bits survive.
    const uint32_t selection = ((channels & 1) ? (f.IsAlphaOnly() ? f.blueMask : f.redMask | f.greenMask | f.blueMask) : 0) |
                               ((channels & 2) ? f.alphaMask : 0);
    PixelConverter converter;
    SetupPixelConverter(converter, f, GetBGRA32PixelFormat(), kPixelConvert);
    const uint32_t value = ConvertPixelGeneric(converter, colour) & selection;
    const uint32_t keep = ~selection;
    const int bpp = f.GetBytesPerPixel();
    if (bpp < 1 || bpp > 4)
        return;
    for (int y = 0; y < surface.height; ++y)
    {
        uint8_t* p = surface.data + ptrdiff_t(y) * surface.rowBytes;
        for (int x = 0; x < surface.width; ++x, p += bpp)
        {
            // Going byte by byte suits 3-byte pixels and unaligned rows, and keeps the
            // little-endian layout on any machine.
            uint32_t pixel = 0;
            for (int b = 0; b < bpp; ++b)
                pixel |= uint32_t(p[b]) << (8 * b);
            pixel = value | (pixel & keep);
            for (int b = 0; b < bpp; ++b)
                p[b] = uint8_t(pixel >> (8 * b));
        }
    }
}
