/*
 * Answers size and layout questions about texture formats and holds the pixel and block operations
 * that build on them. CalculateImageSize is the base: mip offsets add up its results level by
 * level, and the size of a whole chain is the offset of the level after the last. Byte sizes are
 * 64-bit and stop at INT64_MAX instead of wrapping, so they can be passed to CheckTextureDataSize
 * as they are. Several predicates compare raw format numbers, so they must be revised together
 * when TextureFormat changes.
 */
#include "Runtime/Pixels/TextureFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Pixels/ImageBlitter.h"
#include "Runtime/Pixels/ImageReference.h"

namespace
{
// Meant for a value of 0 or more: 5 over 4 gives 2, and 0 gives 0. With 64 bits the addition
// cannot overflow for int sizes.
inline int64_t CeilDiv(int64_t value, int64_t divisor) { return (value + divisor - 1) / divisor; }

// Sizes from a hostile header can pass even 64 bits (16 bytes x 2^31 x 2^31): products and sums stop
// at INT64_MAX, far above anything a caller accepts.
inline int64_t Product(int64_t a, int64_t b, int64_t c)
{
    int64_t ab, abc;
    // The factors passed in this code are never negative, so an overflow can only mean too large
    // and one upper limit is enough.
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc))
        return INT64_MAX;
    return abc;
}
inline int64_t Sum(int64_t a, int64_t b)
{
    int64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}
// INT64_MAX stands for a size that did not fit and is passed on unchanged. Adding 7 would
// overflow, and dividing it would lose the mark.
inline int64_t BitsToBytes(int64_t bits) { return bits == INT64_MAX ? bits : (bits + 7) / 8; }

// floor(log2(v)) from a nibble table after shifting by 16, 8 and 4; -1 for 0.
int HighestBit(uint32_t v)
{
    static const int kNibbleLog[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int result = 0;
    if (v >> 16) { v >>= 16; result += 16; }
    if (v >> 8) { v >>= 8; result += 8; }
    if (v >> 4) { v >>= 4; result += 4; }
    // For 300 the shift by 8 leaves 1 and a result of 8; the table adds 0, so the answer is 8.
    // After the shifts v is 0 only if it was 0 at the start.
    return v ? result + kNibbleLog[v] : -1;
}

int CompressedBlockBytes(TextureFormat format)
{
    // A format that is not listed gets 16, uncompressed ones included, so the result has a meaning
    // only for block formats.
    switch (format)
    {
    case DXT1: case ETC_RGB4: case ATC_RGB4: case EAC_R: case EAC_R_SIGNED: case ETC2_RGB: case ETC2_RGBA1:
        return 8;
    default:
        return 16;
    }
}
} // namespace

bool IsValidTextureFormat(TextureFormat format)
{
    // Rejects zero, negative numbers and the gaps 15, 16, 18 to 29 and 37.
    return (format >= 1 && format <= 14) || format == 17 || (format >= 30 && format <= 36) ||
           (format >= 38 && format <= 59);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}

int GetBytesFromTextureFormat(TextureFormat format)
{
    switch (format)
    {
    case Alpha8: return 1;
    case ARGB4444: case RGB565: case Alpha16: case RGBA4444: return 2;
    case RGB24: case BGR24: return 3;
    case RGBA32: case ARGB32: case BGRA32: return 4;
    case RGBAHalf: return 8;
    case ARGBFloat: return 16;
    // 0 marks a format without a byte size per pixel. CreateMipMap and PadImageEdges test for it
    // and do nothing.
    default: return 0;
    }
}

int64_t GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    // Gives 0 for compressed formats, which have no byte size per pixel.
    return int64_t(width) * GetBytesFromTextureFormat(format);
}

int GetImagePadding() { return 16; }

int GetTextureFormatBlockSize(TextureFormat format)
{
    // The numbers 30 to 33 are compressed but still give 1, so a result of 1 does not mean that a
    // format is uncompressed.
    if ((format >= 10 && format <= 12) || (format >= 34 && format <= 36) || (format >= 41 && format <= 47))
        return 4;
    return 1;
}

int GetMinimumTextureMipSize(TextureFormat format)
{
    if (format == PVRTC_RGB2 || format == PVRTC_RGBA2)
        return 16;
    if (format == PVRTC_RGB4 || format == PVRTC_RGBA4)
        return 8;
    return GetTextureFormatBlockSize(format);
}

int64_t CalculateImageSize(int width, int height, TextureFormat format)
{
    // Negative sizes count as empty images.
    const int64_t w = std::max(width, 0);
    const int64_t h = std::max(height, 0);
    switch (format)
    {
    case DXT1: case ATC_RGB4:
        return Product(8, CeilDiv(w, 4), CeilDiv(h, 4));
    case DXT3: case DXT5: case ATC_RGBA8: case ASTC_RGB_4x4: case ASTC_RGBA_4x4:
        return Product(16, CeilDiv(w, 4), CeilDiv(h, 4));
    case ASTC_RGB_5x5: case ASTC_RGBA_5x5: return Product(16, CeilDiv(w, 5), CeilDiv(h, 5));
    case ASTC_RGB_6x6: case ASTC_RGBA_6x6: return Product(16, CeilDiv(w, 6), CeilDiv(h, 6));
    case ASTC_RGB_8x8: case ASTC_RGBA_8x8: return Product(16, CeilDiv(w, 8), CeilDiv(h, 8));
    case ASTC_RGB_10x10: case ASTC_RGBA_10x10: return Product(16, CeilDiv(w, 10), CeilDiv(h, 10));
    case ASTC_RGB_12x12: case ASTC_RGBA_12x12: return Product(16, CeilDiv(w, 12), CeilDiv(h, 12));
    case PVRTC_RGB2: case PVRTC_RGBA2:
        // The minimum of 16 x 8 pixels at 2 bits is 32 bytes, the four blocks of the smallest grid
        // that PvrtcDecoder uses.
        return BitsToBytes(Product(2, std::max<int64_t>(w, 16), std::max<int64_t>(h, 8)));
    case PVRTC_RGB4: case PVRTC_RGBA4:
        return BitsToBytes(Product(4, std::max<int64_t>(w, 8), std::max<int64_t>(h, 8)));
    case ETC_RGB4: case EAC_R: case EAC_R_SIGNED: case ETC2_RGB: case ETC2_RGBA1:
        // Raised to one block but not rounded up to whole ones: 6 x 6 pixels give 144 bits or 18
        // bytes, while four blocks hold 32.
        return BitsToBytes(Product(4, std::max<int64_t>(w, 4), std::max<int64_t>(h, 4)));
    case EAC_RG: case EAC_RG_SIGNED: case ETC2_RGBA8:
        return Product(1, std::max<int64_t>(w, 4), std::max<int64_t>(h, 4));
    case ATF_RGB_DXT1: case ATF_RGBA_JPG: case ATF_RGB_JPG:
        return 0;
    default:
        // Formats unknown to GetBytesFromTextureFormat end up with size 0.
        return Product(GetBytesFromTextureFormat(format), w, h);
    }
}

int64_t CalculateUploadImageSize(int width, int height, TextureFormat format)
{
    // Three-byte pixels are counted as four bytes each. Only the size of the substitute format
    // matters here, not its channel order.
    if (format == RGB24 || format == BGR24)
        format = ARGB32;
    return CalculateImageSize(width, height, format);
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    // Raising depth to 0 keeps the maximum from being negative, which the cast below would turn
    // into a huge number. 256 x 64 x 1 gives 1 + 8 = 9 levels, and all zeros give none.
    const int largest = std::max(std::max(width, height), std::max(depth, 0));
    return 1 + HighestBit(uint32_t(largest));
}

int64_t CalculateMipMapOffset(int width, int height, TextureFormat format, int level)
{
    if (width == 0 || height == 0 || level <= 0)
        return 0;
    int64_t offset = 0;
    // Each side halves until it reaches 1. For 8 x 2 pixels in RGBA32, level 2 starts at 64 + 16 =
    // 80 bytes. The limit of 32 keeps the shift at 31 or less, the most a 32-bit int allows.
    for (int i = 0; i < std::min(level, 32); ++i)
        offset = Sum(offset, CalculateImageSize(std::max(1, width >> i), std::max(1, height >> i), format));
    // Every level past the 32nd is 1 x 1: counted at once, so a huge level number cannot spin.
    if (level > 32)
        offset = Sum(offset, Product(level - 32, CalculateImageSize(1, 1, format), 1));
    return offset;
}

int64_t CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

bool CheckTextureDataSize(const char* what, int width, int height, TextureFormat format, int64_t bytes)
{
    // A negative count is refused with the same message as one that is too large.
    if (bytes >= 0 && bytes <= kMaxTextureDataSize)
        return true;
    ZANTH_LOG_ERROR("%s of %d x %d pixels in format %d is too large (%lld bytes).", what, width, height,
                    int(format), (long long)bytes);
    return false;
}

void CreateMipMap(uint8_t* data, int width, int height, int depth, TextureFormat format)
{
    const int bpp = GetBytesFromTextureFormat(format);
    // From here on data must hold a finished level 0 with room for the whole chain behind it, as
    // the levels are written one after another without gaps.
    if (data == nullptr || bpp == 0 || !IsImageFormat(format) || width <= 0 || height <= 0 || depth <= 0)
        return;

    const int levels = CalculateMipMapCount3D(width, height, depth);
    uint8_t* scratch = nullptr;
    uint8_t* level = data;
    int w = width, h = height, d = depth;
    for (int i = 0; i < levels - 1; ++i)
    {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        // The size_t cast comes first so that the whole product is computed in that type.
        const size_t sliceBytes = size_t(w) * h * bpp;
        const size_t nextSliceBytes = size_t(nw) * nh * bpp;
        uint8_t* next = level + sliceBytes * d;
        // A single slice needs one blit and no scratch memory. Once depth has come down to 1 it
        // stays there, so the remaining levels of a volume also pass through here.
        if (d < 2)
        {
            ImageReference(nw, nh, nw * bpp, format, next).BlitImage(ImageReference(w, h, w * bpp, format, level), kBlitModeBilinear);
        }
        else
        {
            // Sized at the first volume level, which has the largest next slice.
            if (scratch == nullptr)
            {
                scratch = static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemTempAlloc, bpp + nextSliceBytes, 16));
                // The request falls in the first pass of the loop, so on failure no level below
                // the first has been written.
                if (scratch == nullptr)
                    return;
            }
            const ImageReference scratchView(nw, nh, nw * bpp, format, scratch);
            for (int k = 0; k < nd; ++k)
            {
                uint8_t* out = next + nextSliceBytes * k;
                const ImageReference outView(nw, nh, nw * bpp, format, out);
                // Slices 2k and 2k + 1 of this level make slice k of the next: the first is scaled
                // straight into place, the second into scratch, and the loop below averages them.
                // With an odd depth such as 5 the last slice is not used.
                outView.BlitImage(ImageReference(w, h, w * bpp, format, level + sliceBytes * (2 * k)), kBlitModeBilinear);
                scratchView.BlitImage(ImageReference(w, h, w * bpp, format, level + sliceBytes * (2 * k + 1)), kBlitModeBilinear);
                for (size_t b = 0; b < nextSliceBytes; ++b)
                    out[b] = uint8_t((out[b] + scratch[b]) >> 1);
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch != nullptr)
        ZANTH_FREE(kMemTempAlloc, scratch);
}

void CopyCompressedBlocks(TextureFormat format, const uint8_t* source, size_t sourceBytes, int width, int height,
                          uint8_t* destination, size_t destinationBytes, int destinationWidth, int destinationHeight,
                          bool clear)
{
    if (source == nullptr || destination == nullptr)
        return;
    const size_t blockBytes = size_t(CompressedBlockBytes(format));
    const int blocksX = CeilDiv(std::max(width, 0), 4), blocksY = CeilDiv(std::max(height, 0), 4);
    const int destBlocksX = CeilDiv(std::max(destinationWidth, 0), 4);
    const int destBlocksY = CeilDiv(std::max(destinationHeight, 0), 4);
    // A source wider or taller than the destination is cut to it, so no write leaves the destination.
    const int copyX = std::min(blocksX, destBlocksX), copyY = std::min(blocksY, destBlocksY);
    // Each side has its own row length in blocks, so source and destination may differ in width
    // and the rows still line up.
    const size_t srcPitch = blockBytes * blocksX, dstPitch = blockBytes * destBlocksX;
    // The byte counts bound both sides too: where a format's image is smaller than its 4x4 blocks of
    // this size, whole block rows would run past the source and the destination.
    for (int row = 0; row < destBlocksY && dstPitch * row < destinationBytes; ++row)
    {
        uint8_t* dst = destination + dstPitch * row;
        // Less than a full row only where the destination bytes end inside the row.
        const size_t room = std::min(dstPitch, destinationBytes - dstPitch * row);
        const size_t start = srcPitch * row;
        size_t copied = 0;
        // Rows below the source copy nothing, so with clear set they are zeroed in full.
        if (row < copyY && start < sourceBytes)
            copied = std::min({blockBytes * copyX, sourceBytes - start, room});
        memcpy(dst, source + start, copied);
        // Clears only what was not copied. With 8-byte blocks, a source 2 blocks wide and a
        // destination of 4, each shared row copies 16 bytes and zeroes 16. Without clear the old
        // bytes stay.
        if (clear)
            memset(dst + copied, 0, room - copied);
    }
}

void ExpandDXT1ToDXT5(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth)
{
    if (source == nullptr || destination == nullptr)
        return;
    const int blocksX = CeilDiv(std::max(width, 0), 4), blocksY = CeilDiv(std::max(height, 0), 4);
    const size_t dstPitch = size_t(16) * CeilDiv(std::max(destinationWidth, 0), 4);
    // Only the width is cut to the destination. The destination must have at least as many block
    // rows as the source.
    const int copyX = std::min<int>(blocksX, int(dstPitch / 16));
    for (int row = 0; row < blocksY; ++row)
    {
        const uint8_t* src = source + size_t(8) * blocksX * row;
        uint8_t* dst = destination + dstPitch * row;
        for (int bx = 0; bx < copyX; ++bx)
        {
            // Eight bytes of 0xFF form an opaque DXT5 alpha half: both end values are 255 and each
            // index is 7, which stands for 255 when the first end value is not the greater.
            memset(dst + 16 * bx, 0xFF, 8);
            memcpy(dst + 16 * bx + 8, src + 8 * bx, 8);
        }
    }
}

void PadImageEdges(ImageReference& image, int usedWidth, int usedHeight)
{
    const int bpp = GetBytesFromTextureFormat(image.GetFormat());
    const int W = image.GetWidth(), H = image.GetHeight();
    // Nothing to repeat from an empty used rectangle.
    if (image.IsEmpty() || bpp == 0 || usedWidth < 1 || usedHeight < 1)
        return;
    // A used size beyond the image counts as the full image, and the loops for that direction then
    // do nothing.
    const int uw = std::min(usedWidth, W), uh = std::min(usedHeight, H);
    for (int y = 0; y < uh; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* edge = row + (uw - 1) * bpp;
        for (int x = uw; x < W; ++x)
            memcpy(row + x * bpp, edge, bpp);
    }
    // The rows below repeat the last used row, and right of it its last pixel. With 3 x 2 pixels
    // used in a 4 x 4 image, pixel (3, 3) takes the colour of (2, 1).
    const uint8_t* last = image.GetRowPtr(uh - 1);
    for (int y = uh; y < H; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        memcpy(row, last, size_t(uw) * bpp);
        for (int x = uw; x < W; ++x)
            memcpy(row + x * bpp, last + (uw - 1) * bpp, bpp);
    }
}

bool IsDepthRenderTextureFormat(int renderTextureFormat)
{
    return renderTextureFormat == kRTFormatDepth || renderTextureFormat == kRTFormatShadowMap;
}

bool IsNonFilterableRenderTextureFormat(int renderTextureFormat)
{
    switch (renderTextureFormat)
    {
    case kRTFormatDepth:
    case kRTFormatARGBHalf:
    case kRTFormatShadowMap:
    case kRTFormatRGHalf:
    case kRTFormatRHalf:
        return true;
    // Unlisted numbers, unknown ones included, are reported as filterable.
    default:
        return false;
    }
}
