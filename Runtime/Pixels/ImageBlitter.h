#pragma once

#include <cstdint>

// Kind flags of a pixel format description's kind word; bits 0 to 15 hold the bits per pixel.
enum : uint32_t
{
    kImageFormatAlphaOnly = 0x08000000, // grey in the blue slot, alpha in the alpha slot
    kImageFormatColor = 0x10000000,
    kImageFormatFloat = 0x20000000,     // four 32-bit floats
    kImageFormatHalf = 0x40000000,      // four 16-bit half floats
    kImageFormatInteger = 0x80000000,   // bit fields of one little-endian pixel of up to 32 bits
};

// Scaling when source and destination sizes differ.
enum BlitMode
{
    kBlitModeCopy = 0,     // no scaling: only the overlapping top-left region
    kBlitModePoint = 1,    // nearest sample
    kBlitModeBilinear = 2, // bilinear
};

// Bit layout of one pixel format. For half and float kinds each mask is one bit naming the element
// (0 to 3) of that channel. An all-zero description stands for no format.
struct PixelFormatDescription
{
    uint32_t kind;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
    uint8_t blueWidth, greenWidth, redWidth, alphaWidth; // bits from lowest to highest mask bit; 0 if empty
    uint8_t blueTop, greenTop, redTop, alphaTop;         // highest mask bit; 0xFF if empty

    int GetBitsPerPixel() const { return int(kind & 0xFFFF); }
    int GetBytesPerPixel() const { return int((kind >> 3) & 0x1FFF); }
    bool IsInteger() const { return (kind & kImageFormatInteger) != 0; }
    bool IsHalf() const { return (kind & kImageFormatHalf) != 0; }
    bool IsFloat() const { return (kind & kImageFormatFloat) != 0; }
    bool IsAlphaOnly() const { return (kind & kImageFormatAlphaOnly) != 0; }
};

// Highest set bit of mask (0xFF when mask is 0) and the number of bits from the lowest set bit up to it.
void GetMaskBitRange(uint32_t mask, uint8_t& width, uint8_t& top);
// A description with kind word bitsPerPixel | kindFlag | kImageFormatColor and the channel ranges derived.
PixelFormatDescription CreatePixelFormatDescription(uint32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                                                    uint32_t blueMask, uint32_t alphaMask, uint32_t kindFlag);
// Equal kind words and masks.
bool PixelFormatsEqual(const PixelFormatDescription& a, const PixelFormatDescription& b);
// The BGRA32 layout (32-bit integer, alpha in the top byte) that fills and the float road convert through.
const PixelFormatDescription& GetBGRA32PixelFormat();

// An image as the blitter sees it; does not own its pixels. Row y starts at data + y * rowBytes.
struct PixelSurface
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    PixelFormatDescription format = {};
    uint8_t* data = nullptr;

    PixelSurface() = default;
    PixelSurface(int32_t width_, int32_t height_, int32_t rowBytes_, const PixelFormatDescription& format_, void* data_)
        : width(width_), height(height_), rowBytes(rowBytes_), format(format_), data(static_cast<uint8_t*>(data_)) {}
    bool IsEmpty() const { return width <= 0 || height <= 0 || data == nullptr; }
};

// A tightly packed surface owning its storage (one pixel spare) for the length of one blit; empty when
// the storage cannot be had.
struct ScratchSurface : PixelSurface
{
    ScratchSurface(int32_t width, int32_t height, const PixelFormatDescription& format);
    ~ScratchSurface();
    ScratchSurface(const ScratchSurface&) = delete;
    ScratchSurface& operator=(const ScratchSurface&) = delete;
};

// The row context a row converter works on. Positions are 16.16 fixed point.
struct BlitRow
{
    uint8_t* destination;
    const uint8_t* source;
    const uint8_t* source2; // the row below, for bilinear scaling
    int32_t count;          // pixels to write
    uint32_t x;             // source column << 16 | fraction
    uint32_t xStep;
    uint32_t yFraction;     // low 16 bits: position between source and source2, 0 = source
};

// Integer rectangle.
struct BlitRect
{
    int x, y, width, height;
};

// Converts the source into the destination, scaling by mode when the sizes differ. Writes only the
// destination's pixels; empty surfaces make it a no-op.
void BlitSurface(const PixelSurface& destination, const PixelSurface& source, int mode);
// Copies the source with its pixel (0, 0) at (x, y) of the destination, converting formats, clipped to both.
void BlitSurfaceAt(const PixelSurface& destination, int x, int y, const PixelSurface& source);
// 16.16 step and start of bilinear scaling along one axis: downscaling samples the centres of the source
// spans, upscaling maps the first and last destination pixels onto the first and last source pixels.
void BilinearScaleSteps(int sourceSize, int destinationSize, uint32_t& step, uint32_t& start);
// Intersection of two rectangles; false when it is empty.
bool IntersectRects(const BlitRect& a, const BlitRect& b, BlitRect& out);
// Reverses the order of the rows in place.
void FlipSurfaceVertically(const PixelSurface& surface);
// Sets chosen channels of every pixel to one colour 0xAARRGGBB; channels bit 0 selects colour (for an
// alpha-only layout the grey slot), bit 1 alpha. Integer layouts only.
void FillSurface(const PixelSurface& surface, uint32_t colour, int channels);
