/*
 * Provides views of pixel rectangles, images that own their storage, and reads and writes of
 * single colours. Blits, flips and fills skip empty views and pass a surface description to the
 * blitter, which does the pixel work. An image's view fields describe its storage, so the two must
 * change together. The colour accessors take another path: they check the format, wrap or refuse
 * coordinates, then use shared one-pixel helpers or the DXT block decoder. Accessors given a raw
 * pointer assume rows without gaps, while the one given a view follows its pitch.
 */
#include "Runtime/Pixels/ImageReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Pixels/ImageBlitter.h"
#include "Runtime/Pixels/TextureDecompression.h"

namespace
{
const char* const kSetPixelUnsupported = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char* const kGetPixelUnsupported =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
const char* const kSizeNotPositive = "Width and height must be positive";

const ColorRGBA32 kOpaqueWhite(255, 255, 255, 255);

// A range test, so it relies on the enumerators from DXT1 through DXT5 being consecutive DXT
// formats.
inline bool IsDXTFormat(TextureFormat format) { return format >= DXT1 && format <= DXT5; }
// Meaningful only after IsDXTFormat: anything other than DXT1 is answered with 16.
inline int DXTBlockBytes(TextureFormat format) { return format == DXT1 ? 8 : 16; }
// Blocks of a DXT row: the rounded-up count, so widths that are not a multiple of 4 find their blocks.
inline int DXTBlocksPerRow(int width) { return (width + 3) / 4; }

// Formats for which "bytes per pixel times x" is no address. The accessors must refuse them, or
// decode DXT, before forming a pixel pointer.
inline bool IsBlockCompressed(TextureFormat format)
{
    return IsDXTFormat(format) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}

// Result lies in [0, size) for a positive size. With size 4, repeating turns -1 into 3 and 5 into
// 1, while clamping turns them into 0 and 3.
inline int WrapCoordinate(int c, int size, bool repeat)
{
    if (size <= 0)
        return 0;
    // Clamping needs size - 1 to be at least 0, which the size check above ensures.
    if (!repeat)
        return std::clamp(c, 0, size - 1);
    // A remainder first: no step can overflow, whatever the coordinate.
    const int wrapped = c % size;
    // The C++ remainder takes the sign of the dividend: -5 % 4 is -1, and adding 4 gives 3.
    return wrapped < 0 ? wrapped + size : wrapped;
}

inline void WrapPixel(int& x, int& y, int width, int height, int wrapMode)
{
    // Pixels inside the image skip the divisions. When just one coordinate is outside, both are
    // passed on, which is harmless because an in-range coordinate comes back unchanged in either
    // mode.
    if (x < 0 || y < 0 || x >= width || y >= height)
    {
        x = WrapCoordinate(x, width, wrapMode == 0);
        y = WrapCoordinate(y, height, wrapMode == 0);
    }
}

// Rounds to nearest by adding a half and truncating: 0.5 gives 128 for full = 255 and 16 for full
// = 31. The range checks come first because converting an out-of-range float to int is undefined.
inline uint8_t FloatToByte(float c, int full = 255)
{
    // Written so that not-a-number gives 0.
    if (!(c > 0.0f))
        return 0;
    if (c > 1.0f)
        return uint8_t(full);
    return uint8_t(int(c * float(full) + 0.5f));
}

// The division by 255 matches the scale in FloatToByte, so a byte read as a float and written back
// unchanged keeps its value.
inline float ByteToFloat(uint8_t b) { return float(b) / 255.0f; }
inline ColorRGBAf ToFloat(ColorRGBA32 c) { return ColorRGBAf(ByteToFloat(c.r), ByteToFloat(c.g), ByteToFloat(c.b), ByteToFloat(c.a)); }

// Repeats the top bits in the free low bits so that the full range is reached: 31 becomes 248 | 7
// = 255, where a plain shift would stop at 248.
inline uint8_t Widen5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
inline uint8_t Widen6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }
// Multiplying by 17 writes the nibble twice: 0xA becomes 0xAA and 0xF becomes 0xFF.
inline uint8_t Widen4(uint32_t v) { return uint8_t(v * 17); }
// Assembles the value low byte first, whatever the host's byte order or the pointer's alignment.
inline uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// Reads one pixel of a plain format by the layout table; false for formats it does not know.
bool ReadPlainPixel(const uint8_t* p, TextureFormat format, ColorRGBA32& out)
{
    switch (format)
    {
    // Alpha8 has no colour, so it reads as white carrying the stored alpha. Formats without alpha
    // read as opaque.
    case Alpha8: out = ColorRGBA32(255, 255, 255, p[0]); return true;
    case RGB24: out = ColorRGBA32(p[0], p[1], p[2], 255); return true;
    case RGBA32: out = ColorRGBA32(p[0], p[1], p[2], p[3]); return true;
    case ARGB32: out = ColorRGBA32(p[1], p[2], p[3], p[0]); return true;
    case BGRA32: out = ColorRGBA32(p[2], p[1], p[0], p[3]); return true;
    case RGB565:
    {
        const uint32_t v = Read16(p);
        // Red sits in the top five bits and blue in the lowest five: 0xF800 reads as (255, 0, 0,
        // 255).
        out = ColorRGBA32(Widen5(v >> 11), Widen6((v >> 5) & 0x3F), Widen5(v & 0x1F), 255);
        return true;
    }
    case ARGB4444:
    {
        const uint32_t v = Read16(p);
        out = ColorRGBA32(Widen4((v >> 8) & 0xF), Widen4((v >> 4) & 0xF), Widen4(v & 0xF), Widen4(v >> 12));
        return true;
    }
    case RGBA4444:
    {
        const uint32_t v = Read16(p);
        out = ColorRGBA32(Widen4(v >> 12), Widen4((v >> 8) & 0xF), Widen4((v >> 4) & 0xF), Widen4(v & 0xF));
        return true;
    }
    default:
        return false;
    }
}

// Writes one pixel of Alpha8, RGB24, RGBA32, ARGB32 or RGB565.
void WritePlainPixel(uint8_t* p, TextureFormat format, const ColorRGBAf& c)
{
    // Channels that the format lacks are dropped. An unlisted format writes nothing and reports
    // nothing, so callers test IsWritableFormat first.
    switch (format)
    {
    case Alpha8: p[0] = FloatToByte(c.a); break;
    case RGB24: p[0] = FloatToByte(c.r); p[1] = FloatToByte(c.g); p[2] = FloatToByte(c.b); break;
    case RGBA32: p[0] = FloatToByte(c.r); p[1] = FloatToByte(c.g); p[2] = FloatToByte(c.b); p[3] = FloatToByte(c.a); break;
    case ARGB32: p[0] = FloatToByte(c.a); p[1] = FloatToByte(c.r); p[2] = FloatToByte(c.g); p[3] = FloatToByte(c.b); break;
    case RGB565:
    {
        // Each channel is rounded at its own depth rather than through 8 bits. Colour (1, 0.5, 0)
        // gives 31, 32 and 0, packed as 0xFC00 and stored as bytes 0x00, 0xFC.
        const uint32_t v = uint32_t(FloatToByte(c.r, 31)) << 11 | uint32_t(FloatToByte(c.g, 63)) << 5 | FloatToByte(c.b, 31);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        break;
    }
    default: break;
    }
}

// Must list the same formats as the switch in WritePlainPixel; a format added only here would be
// accepted and then silently not written.
inline bool IsWritableFormat(TextureFormat format)
{
    return format == Alpha8 || format == RGB24 || format == RGBA32 || format == ARGB32 || format == RGB565;
}

// Decodes the DXT block holding pixel (x, y) of a tightly packed level.
ColorRGBA32 ReadDXTPixel(const uint8_t* data, int width, TextureFormat format, int x, int y)
{
    // With width 10 there are 3 blocks per row, so pixel (9, 5) is in block 1 * 3 + 2 = 5, at
    // entry 1 * 4 + 1 = 5 of the decoded 16. The coordinates must already be inside the image.
    const size_t block = size_t(y / 4) * DXTBlocksPerRow(width) + x / 4;
    ColorRGBA32 decoded[16];
    DecodeDXTBlock(format, data + block * DXTBlockBytes(format), decoded);
    return decoded[(y % 4) * 4 + x % 4];
}

// Float coordinates far outside any image are pinned so that the integer arithmetic stays defined.
inline int FloorToInt(float v)
{
    // The bound is 2 to the power 30, which leaves room for the caller's x0 + 1. The negated
    // comparison also sends not-a-number here, because any comparison with it is false.
    if (!(v > -1073741824.0f))
        return -1073741824;
    if (v > 1073741824.0f)
        return 1073741824;
    return int(std::floor(v));
}
} // namespace

bool IsImageFormat(TextureFormat format)
{
    // A format accepted here also needs a case in GetPixelFormatDescription, otherwise the blitter
    // would be handed an all-zero description.
    return (format >= Alpha8 && format <= BGR24) || format == RGBA4444 || format == BGRA32 || format == RGBAHalf;
}

PixelFormatDescription GetPixelFormatDescription(TextureFormat format)
{
    // Integer masks apply to the pixel loaded as a little-endian number, so the first byte in
    // memory is the lowest: RGB24 has red at 0x0000FF and BGR24 has it at 0xFF0000. The float and
    // half formats pass one bit per channel instead, in the order of the components.
    switch (format)
    {
    case Alpha8:
    {
        // Filled by hand because the byte is alpha, not grey: with blueMask left at 0, the pixel
        // converters move the source alpha into it instead of computing a luminance.
        PixelFormatDescription d = {};
        d.kind = kImageFormatInteger | kImageFormatAlphaOnly | 8;
        d.alphaMask = 0xFF;
        d.alphaWidth = 8;
        d.alphaTop = 7;
        d.redTop = d.greenTop = d.blueTop = 0xFF;
        return d;
    }
    case ARGB4444: return CreatePixelFormatDescription(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kImageFormatInteger);
    case RGB24: return CreatePixelFormatDescription(24, 0x0000FF, 0x00FF00, 0xFF0000, 0, kImageFormatInteger);
    case RGBA32: return CreatePixelFormatDescription(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, kImageFormatInteger);
    case ARGB32: return CreatePixelFormatDescription(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF, kImageFormatInteger);
    case ARGBFloat: return CreatePixelFormatDescription(128, 2, 4, 8, 1, kImageFormatFloat);
    case RGB565: return CreatePixelFormatDescription(16, 0xF800, 0x07E0, 0x001F, 0, kImageFormatInteger);
    case BGR24: return CreatePixelFormatDescription(24, 0xFF0000, 0x00FF00, 0x0000FF, 0, kImageFormatInteger);
    case RGBA4444: return CreatePixelFormatDescription(16, 0xF000, 0x0F00, 0x00F0, 0x000F, kImageFormatInteger);
    case BGRA32: return CreatePixelFormatDescription(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, kImageFormatInteger);
    case RGBAHalf: return CreatePixelFormatDescription(64, 1, 2, 4, 8, kImageFormatHalf);
    default: return PixelFormatDescription {};
    }
}

// The surface points at the view's own pixels and carries its pitch, so drawing through it changes
// the image and works on clipped views too. Callers rule out empty views first.
static PixelSurface ToSurface(const ImageReference& image)
{
    return PixelSurface(image.GetWidth(), image.GetHeight(), image.GetRowBytes(),
                        GetPixelFormatDescription(image.GetFormat()), image.GetImageData());
}

// ---------------------------------------------------------------------------------------------------------
// ImageReference

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(uint32_t(format)), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // Size, pitch and format are stored even when the pointer is refused, so a non-zero width does
    // not prove that there are pixels; IsEmpty has to be asked.
    if (data != nullptr && width > 0 && height > 0 && IsImageFormat(format))
        m_Image = static_cast<uint8_t*>(data);
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (IsEmpty())
        return ImageReference(0, 0, 0, GetFormat(), nullptr);
    // The size is counted from the clamped corner. In a view 10 pixels wide, x = 8 with width 5
    // leaves columns 8 and 9, and x = -2 with width 5 gives columns 0 to 4.
    const int left = std::clamp(x, 0, m_Width);
    const int top = std::clamp(y, 0, m_Height);
    // 64-bit sums so that huge requests clamp instead of wrapping.
    const int right = int(std::min<int64_t>(int64_t(left) + width, m_Width));
    const int bottom = int(std::min<int64_t>(int64_t(top) + height, m_Height));
    // A negative request, or a corner on the far edge, ends as a zero size, and the constructor
    // then makes the view empty.
    const int w = std::max(right - left, 0), h = std::max(bottom - top, 0);
    const int bpp = GetBytesFromTextureFormat(GetFormat());
    // The parent's pitch is kept, since the next row of the clipped view is still one full parent
    // row away. The cast makes the row offset a pointer-sized product.
    return ImageReference(w, h, m_RowBytes, GetFormat(), m_Image + left * bpp + ptrdiff_t(top) * m_RowBytes);
}

void ImageReference::BlitImage(const ImageReference& source, int mode) const
{
    // Blitting from or into nothing is a no-op, which lets ReformatImage call this even when its
    // new storage was refused.
    if (IsEmpty() || source.IsEmpty())
        return;
    BlitSurface(ToSurface(*this), ToSurface(source), mode);
}

void ImageReference::BlitImageAt(int x, int y, const ImageReference& source) const
{
    if (IsEmpty() || source.IsEmpty())
        return;
    BlitSurfaceAt(ToSurface(*this), x, y, ToSurface(source));
}

void ImageReference::FlipImageY() const
{
    if (!IsEmpty())
        FlipSurfaceVertically(ToSurface(*this));
}

void ImageReference::FillImage(ColorRGBA32 colour, int channels) const
{
    if (IsEmpty())
        return;
    // The fill colour is packed as ARGB whatever the view's format is: opaque red becomes
    // 0xFFFF0000.
    const uint32_t argb = uint32_t(colour.a) << 24 | uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | colour.b;
    FillSurface(ToSurface(*this), argb, channels);
}

// ---------------------------------------------------------------------------------------------------------
// Image

Image::Image(int width, int height, TextureFormat format) { Allocate(width, height, format); }

// The base view has no ownership, so the storage is released here and not in ImageReference.
Image::~Image() { Free(); }

// Overwrites the pointer without freeing it, so old storage must be released by Free beforehand,
// as Reallocate does.
void Image::Allocate(int width, int height, TextureFormat format)
{
    m_Format = uint32_t(format);
    m_Width = width;
    m_Height = height;
    m_Image = nullptr;
    // Computed in 64 bits so that large sizes reach the checks below with their true byte count.
    const int64_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    const int64_t bytes = rowBytes * std::max(height, 0) + GetImagePadding();
    if (width <= 0 || height <= 0 || !IsImageFormat(format))
    {
        // The requested size and format stay readable on an image without storage; only the pitch
        // has to be squeezed into 32 bits.
        m_RowBytes = int32_t(std::clamp<int64_t>(rowBytes, INT32_MIN, INT32_MAX));
        return;
    }
    // Refused before allocating: an empty image that keeps no size that could address memory.
    if (!CheckTextureDataSize("Image", width, height, format, bytes))
    {
        m_Width = m_Height = m_RowBytes = 0;
        return;
    }
    m_RowBytes = int32_t(rowBytes);
    // The label must match the one in Free. The bytes are not initialised here.
    m_Image = static_cast<uint8_t*>(AllocateWithLabel(size_t(bytes), 16, kMemNewDelete, kAllocateOptionNone, __FILE__, __LINE__));
}

void Image::Free()
{
    if (m_Image != nullptr)
        FreeWithLabel(m_Image, kMemNewDelete);
    // Clearing the pointer makes a second Free, such as the one in the destructor, do nothing.
    // Size and format are left as they were.
    m_Image = nullptr;
}

void Image::Reallocate(int width, int height, TextureFormat format, bool exactSize)
{
    // Compares the current size, not the capacity of the storage: an image shrunk in place and
    // then grown back is allocated anew. Each side adds one pixel of its own format, so 4 x 4
    // RGBA32 counts 68 bytes and 8 x 4 RGB565 counts 66, which keeps the storage unless exactSize
    // is set.
    const int64_t oldSize = int64_t(m_RowBytes) * m_Height + GetBytesFromTextureFormat(GetFormat());
    const int64_t newSize = GetRowBytesFromWidthAndFormat(width, format) * height + GetBytesFromTextureFormat(format);
    const bool isImage = width > 0 && height > 0 && IsImageFormat(format);
    // Storage that is missing, or a size that is no image, is never kept.
    if (m_Image == nullptr || !isImage || (exactSize ? newSize != oldSize : newSize > oldSize))
    {
        Free();
        Allocate(width, height, format);
        return;
    }
    // The kept bytes are not converted: they are simply read under the new layout, so the caller
    // should treat the pixels as undefined and fill them.
    m_Format = uint32_t(format);
    m_Width = width;
    m_Height = height;
    m_RowBytes = int32_t(GetRowBytesFromWidthAndFormat(width, format));
}

void Image::ReformatImage(const ImageReference& source, int width, int height, TextureFormat format, int mode)
{
    // The source may be a view of this image, so the new pixels are finished in separate storage
    // before Free releases the old ones.
    Image fresh(width, height, format);
    fresh.BlitImage(source, mode);
    Free();
    *static_cast<ImageReference*>(this) = fresh;
    // Ownership has moved to this image. If fresh kept the pointer, its destructor would free
    // storage still in use.
    fresh.m_Image = nullptr;
}

void Image::ReformatIfNeeded(int width, int height, TextureFormat format, int mode)
{
    // A match returns early, leaving pixels and storage address untouched.
    if (width == m_Width && height == m_Height && format == GetFormat())
        return;
    ReformatImage(*this, width, height, format, mode);
}

// ---------------------------------------------------------------------------------------------------------
// Pixel accessors

void SetImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& colour)
{
    if (image.IsEmpty())
        return;
    const TextureFormat format = image.GetFormat();
    // Tested before any address is formed, since bytes per pixel is meaningless for
    // block-compressed formats.
    if (!IsWritableFormat(format))
    {
        ZANTH_LOG_ERROR("%s", kSetPixelUnsupported);
        return;
    }
    WrapPixel(x, y, image.GetWidth(), image.GetHeight(), wrapMode);
    // The row address uses the view's pitch, so this also works on clipped views.
    WritePlainPixel(image.GetRowPtr(y) + x * GetBytesFromTextureFormat(format), format, colour);
}

ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode, int x, int y)
{
    // No data or no size is answered with white and, unlike an unsupported format, without
    // logging.
    if (data == nullptr || width <= 0 || height <= 0)
        return kOpaqueWhite;
    WrapPixel(x, y, width, height, wrapMode);
    // Must come before the IsBlockCompressed test, which is true for DXT as well.
    if (IsDXTFormat(format))
        return ReadDXTPixel(data, width, format, x, y);
    ColorRGBA32 result;
    const int bpp = GetBytesFromTextureFormat(format);
    // The first test short-circuits, so no byte is read for a compressed format. The size_t
    // product keeps y * width from overflowing int.
    if (IsBlockCompressed(format) || !ReadPlainPixel(data + (size_t(y) * width + x) * bpp, format, result))
    {
        ZANTH_LOG_ERROR("%s", kGetPixelUnsupported);
        return kOpaqueWhite;
    }
    return result;
}

ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode,
                                 float u, float v)
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (data == nullptr || width <= 0 || height <= 0)
        return white;
    // Texel n sits exactly at n / width. With width 4, u = 0.5 gives 2.0 and returns texel 2
    // alone, while u = 0.625 gives 2.5 and mixes texels 2 and 3 equally.
    const float fxy[2] = {u * float(width), v * float(height)};
    const int x0 = FloorToInt(fxy[0]), y0 = FloorToInt(fxy[1]);
    const float fx = fxy[0] - float(x0), fy = fxy[1] - float(y0);

    ColorRGBAf s[4];
    // Sample order is lower x before higher x, row y0 before row y0 + 1. The 2 x 2 block read
    // fills s in the same order, and mix depends on it.
    const int sx[4] = {x0, x0 + 1, x0, x0 + 1};
    const int sy[4] = {y0, y0, y0 + 1, y0 + 1};
    if (IsDXTFormat(format))
    {
        // Inside the image the four texels come from one block read, which decodes each touched
        // DXT block once. That read refuses rectangles over the edge, so border samples go one by
        // one through the wrapping read.
        if (x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
        {
            if (!GetImagePixelBlock(data, width, height, format, x0, y0, 2, 2, s))
                return white;
        }
        else
        {
            for (int i = 0; i < 4; ++i)
                s[i] = ToFloat(GetImagePixel(data, width, height, format, wrapMode, sx[i], sy[i]));
        }
    }
    else
    {
        // This list is narrower than what ReadPlainPixel knows, and so the result of that call
        // needs no check in the loop.
        const bool readable = format == Alpha8 || format == RGB24 || format == RGBA32 || format == ARGB32 || format == BGRA32;
        if (!readable)
        {
            ZANTH_LOG_ERROR("%s", kGetPixelUnsupported);
            return white;
        }
        const int bpp = GetBytesFromTextureFormat(format);
        for (int i = 0; i < 4; ++i)
        {
            // Each neighbour is wrapped by itself: with width 4 and x0 = 3, the right neighbour 4
            // becomes column 0 when repeating and column 3 when clamping.
            int x = sx[i], y = sy[i];
            WrapPixel(x, y, width, height, wrapMode);
            ColorRGBA32 c;
            ReadPlainPixel(data + (size_t(y) * width + x) * bpp, format, c);
            s[i] = ToFloat(c);
        }
    }
    // Mixes along x in both rows, then between the rows by fy. The member pointer lets one formula
    // serve all four channels.
    const auto mix = [&](float ColorRGBAf::*channel) {
        return (s[0].*channel * (1.0f - fx) + s[1].*channel * fx) * (1.0f - fy) +
               (s[2].*channel * (1.0f - fx) + s[3].*channel * fx) * fy;
    };
    return ColorRGBAf(mix(&ColorRGBAf::r), mix(&ColorRGBAf::g), mix(&ColorRGBAf::b), mix(&ColorRGBAf::a));
}

bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, ColorRGBAf* colours)
{
    if (blockWidth < 1 || blockHeight < 1)
    {
        ZANTH_LOG_ERROR("%s", kSizeNotPositive);
        return false;
    }
    // Every failing check formats into one buffer; the last one is what gets logged.
    EngineString message;
    if (x < 0)
        message = Format("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        message = Format("Texture rectangle is out of bounds (%d < 0)", y);
    // The sum is taken in 64 bits; in int, a large x plus blockWidth could overflow and slip past
    // the test.
    if (int64_t(x) + blockWidth > width)
        message = Format("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
    if (int64_t(y) + blockHeight > height)
        message = Format("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
    if (!message.empty())
    {
        ZANTH_LOG_ERROR("%s", message.c_str());
        return false;
    }
    // Null pointers fail without a log entry, after the rectangle has been checked.
    if (data == nullptr || colours == nullptr)
        return false;

    if (IsDXTFormat(format))
    {
        // Each 4x4 block that the rectangle touches is decoded once, on the stack.
        const int blocksPerRow = DXTBlocksPerRow(width);
        const int blockBytes = DXTBlockBytes(format);
        // The last block is included: rows 3 and 4 (y = 3, blockHeight = 2) touch block rows 0 and
        // 1.
        for (int by = y / 4; by <= (y + blockHeight - 1) / 4; ++by)
        {
            for (int bx = x / 4; bx <= (x + blockWidth - 1) / 4; ++bx)
            {
                ColorRGBA32 decoded[16];
                DecodeDXTBlock(format, data + (size_t(by) * blocksPerRow + bx) * blockBytes, decoded);
                // Intersects the block with the rectangle. Columns 3 to 6 take pixel 3 from block
                // 0 and pixels 4 to 6 from block 1, and the output index is relative to (x, y).
                const int px0 = std::max(bx * 4, x), px1 = std::min(bx * 4 + 4, x + blockWidth);
                const int py0 = std::max(by * 4, y), py1 = std::min(by * 4 + 4, y + blockHeight);
                for (int py = py0; py < py1; ++py)
                    for (int px = px0; px < px1; ++px)
                        colours[size_t(py - y) * blockWidth + (px - x)] = ToFloat(decoded[(py % 4) * 4 + px % 4]);
            }
        }
        return true;
    }

    const bool readable = format == Alpha8 || format == RGB24 || format == RGBA32 || format == ARGB32 ||
                          format == RGB565 || format == BGRA32;
    if (!readable)
    {
        ZANTH_LOG_ERROR("%s", kGetPixelUnsupported);
        return false;
    }
    const int bpp = GetBytesFromTextureFormat(format);
    for (int r = 0; r < blockHeight; ++r)
    {
        // Rows are taken as width * bpp bytes apart, so data with padded rows cannot be passed in.
        const uint8_t* row = data + (size_t(y + r) * width + x) * bpp;
        for (int c = 0; c < blockWidth; ++c)
        {
            ColorRGBA32 pixel;
            ReadPlainPixel(row + c * bpp, format, pixel);
            *colours++ = ToFloat(pixel);
        }
    }
    return true;
}

bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                        int blockHeight, int colourCount, const ColorRGBAf* colours)
{
    // Placed ahead of the size checks, so a compressed format is reported as such even when the
    // rectangle is wrong too.
    if (IsBlockCompressed(format))
    {
        ZANTH_LOG_ERROR("%s", kSetPixelUnsupported);
        return false;
    }
    if (blockWidth < 1 || blockHeight < 1)
    {
        ZANTH_LOG_ERROR("%s", kSizeNotPositive);
        return false;
    }
    // The 64-bit product keeps a huge rectangle from wrapping to a small count. More colours than
    // needed are accepted and the surplus is ignored.
    if (int64_t(colourCount) < int64_t(blockWidth) * blockHeight)
    {
        ZANTH_LOG_ERROR("%s", "Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        ZANTH_LOG_ERROR("%s", "Texture rectangle is out of bounds");
        return false;
    }
    if (!IsWritableFormat(format))
    {
        ZANTH_LOG_ERROR("%s", kSetPixelUnsupported);
        return false;
    }
    // By now format, size, count and bounds have passed, so from here on a false result means a
    // null pointer, and no pixel was touched.
    if (data == nullptr || colours == nullptr)
        return false;
    const int bpp = GetBytesFromTextureFormat(format);
    const size_t rowBytes = size_t(width) * bpp;
    for (int r = 0; r < blockHeight; ++r)
    {
        // Colour row r goes to image row y + r, the same order in which GetImagePixelBlock returns
        // them.
        uint8_t* row = data + size_t(y + r) * rowBytes + size_t(x) * bpp;
        for (int c = 0; c < blockWidth; ++c)
            WritePlainPixel(row + c * bpp, format, colours[size_t(r) * blockWidth + c]);
    }
    return true;
}
