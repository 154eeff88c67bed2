/*
 * Uploads a chain of mip levels to the texture already bound on the given target, by one of four
 * routes. A table built on first use maps a format number to its kind and GL enums.
 * UploadTextureLevelsGLES30 picks a level loop from that kind and, for compressed formats, the
 * driver's capability flag: compressed as is, decompressed to RGBA32, converted to another format,
 * or plain. The loops share one shape: walk down from the base size, stop before a level the
 * remaining data cannot fill, and add to the caller's count of uploaded levels.
 */
#include "Runtime/GfxDevice/opengles/TextureUploadGLES30.h"

#include <algorithm>
#include <vector>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Pixels/TextureDecompression.h"

namespace
{
// Extension formats the ES 3 headers leave out.
enum : uint32_t
{
    kGLCompressedRGBDXT1 = 0x83F0,
    kGLCompressedRGBADXT3 = 0x83F2,
    kGLCompressedRGBADXT5 = 0x83F3,
    kGLCompressedSRGBDXT1 = 0x8C4C,
    kGLCompressedSRGBADXT3 = 0x8C4E,
    kGLCompressedSRGBADXT5 = 0x8C4F,
    kGLCompressedRGBPVRTC4 = 0x8C00,
    kGLCompressedRGBPVRTC2 = 0x8C01,
    kGLCompressedRGBAPVRTC4 = 0x8C02,
    kGLCompressedRGBAPVRTC2 = 0x8C03,
    kGLATCRGB = 0x8C92,
    kGLATCRGBAInterpolated = 0x87EE,
    kGLBGRA = 0x80E1,
    kGLASTC4x4 = 0x93B0,
    kGLASTC5x5 = 0x93B2,
    kGLASTC6x6 = 0x93B4,
    kGLASTC8x8 = 0x93B7,
    kGLASTC10x10 = 0x93BB,
    kGLASTC12x12 = 0x93BD,
};

enum
{
    // Must stay above the highest row the constructor writes, which is 54 + 5 = 59 from the ASTC
    // loop.
    kFormatRows = 60
};

// Rows the constructor does not fill stay zero. Their kind is then kTexFormatNoGL, which the
// upload switch answers with an error.
struct FormatTable
{
    TextureFormatInfoGLES30 rows[kFormatRows] = {};

    void Plain(int format, uint32_t internal, uint32_t srgb, uint32_t layout, uint32_t type)
    {
        rows[format] = {kTexFormatPlain, internal, srgb, layout, type, TextureFormat(0)};
    }
    // Leaving srgb at 0 marks a format without an sRGB form, so an sRGB request for it uses the
    // linear internal format.
    void Compressed(int format, uint32_t internal, uint32_t srgb = 0)
    {
        rows[format] = {kTexFormatCompressed, internal, srgb, 0, 0, TextureFormat(0)};
    }
    FormatTable()
    {
        // The unsized alpha and luminance formats need the same enum as internal format and as
        // pixel layout, unlike the sized ones below.
        Plain(1, GL_ALPHA, 0, GL_ALPHA, GL_UNSIGNED_BYTE);
        Plain(2, GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        Plain(3, GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE);
        Plain(4, GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
        // A converted row carries no GL enums of its own. The format it names must have a plain
        // row, because LevelsConverted takes the pixel layout and type from there.
        rows[5] = {kTexFormatConverted, 0, 0, 0, 0, RGBA32};
        Plain(6, GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT);
        Plain(7, GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        rows[8] = {kTexFormatConverted, 0, 0, 0, 0, RGB24};
        Plain(9, GL_LUMINANCE_ALPHA, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE);
        Compressed(10, kGLCompressedRGBDXT1, kGLCompressedSRGBDXT1);
        Compressed(11, kGLCompressedRGBADXT3, kGLCompressedSRGBADXT3);
        Compressed(12, kGLCompressedRGBADXT5, kGLCompressedSRGBADXT5);
        Plain(13, GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        // BGRA is no core ES 3 format and its extension is optional: swizzled to RGBA, it loads anywhere
        rows[14] = {kTexFormatConverted, 0, 0, 0, 0, RGBA32};
        Compressed(30, kGLCompressedRGBPVRTC2);
        Compressed(31, kGLCompressedRGBAPVRTC2);
        Compressed(32, kGLCompressedRGBPVRTC4);
        Compressed(33, kGLCompressedRGBAPVRTC4);
        // ETC1 has no enum of its own here: an ETC2 decoder reads ETC1 blocks, so this row shares
        // its internal format with row 45.
        Compressed(34, GL_COMPRESSED_RGB8_ETC2);
        Compressed(35, kGLATCRGB);
        Compressed(36, kGLATCRGBAInterpolated);
        Plain(37, kGLBGRA, 0, kGLBGRA, GL_UNSIGNED_BYTE);
        Compressed(41, GL_COMPRESSED_R11_EAC);
        Compressed(42, GL_COMPRESSED_SIGNED_R11_EAC);
        Compressed(43, GL_COMPRESSED_RG11_EAC);
        Compressed(44, GL_COMPRESSED_SIGNED_RG11_EAC);
        Compressed(45, GL_COMPRESSED_RGB8_ETC2);
        Compressed(46, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2);
        Compressed(47, GL_COMPRESSED_RGBA8_ETC2_EAC);
        // The order of this array is the order of the engine's format numbers. Two runs of six
        // share it: for i = 2, both row 50 and row 56 get the 6x6 block format.
        const uint32_t astc[6] = {kGLASTC4x4, kGLASTC5x5, kGLASTC6x6, kGLASTC8x8, kGLASTC10x10, kGLASTC12x12};
        for (int i = 0; i < 6; ++i)
        {
            Compressed(48 + i, astc[i]);
            Compressed(54 + i, astc[i]);
        }
    }
};

const FormatTable& Table()
{
    // Built once, on the first call, and then only read, so references to its rows stay valid
    // while the program runs.
    static const FormatTable table;
    return table;
}

// With srgb set, row 3 gives GL_SRGB8, while row 7 has 0 there and stays GL_RGB565.
uint32_t ChooseInternalFormat(const TextureFormatInfoGLES30& row, bool srgb)
{
    return srgb && row.srgbInternalFormat ? row.srgbInternalFormat : row.internalFormat;
}

// The shorter edge reaches zero before the longer one does, hence the clamp: a 256 x 64 image has
// 256 >> 7 = 2 and 64 >> 7 = 0 at level 7, which makes it 2 x 1.
int LevelEdge(int size, int level)
{
    return std::max(1, size >> level);
}

// Passes the blocks through untouched, so the source offset is also the number of device bytes
// returned.
int64_t LevelsCompressed(uint32_t target, TextureFormat format, const TextureFormatInfoGLES30& row, bool srgb, int w,
                         int h, int levels, const uint8_t* data, int64_t dataSize, int& uploaded)
{
    const uint32_t internal = ChooseInternalFormat(row, srgb);
    int64_t offset = 0;
    for (int i = 0; i < levels; ++i)
    {
        const int lw = LevelEdge(w, i), lh = LevelEdge(h, i);
        const int64_t size = CalculateImageSize(lw, lh, format);
        // Tested before the GL call so that GL never reads past the end of the data. Levels
        // already uploaded stay, and the caller reports the shortfall.
        if (offset + size > dataSize)
            break;
        gGL.glCompressedTexImage2D(target, i, internal, lw, lh, 0, GLsizei(size), data + offset);
        offset += size;
        ++uploaded;
    }
    return offset;
}

// Software path for compressed formats the driver cannot sample. The return value counts the
// RGBA32 bytes, not the smaller compressed source.
int64_t LevelsDecompressed(uint32_t target, TextureFormat format, bool srgb, int w, int h, int levels,
                           const uint8_t* data, int64_t dataSize, int& uploaded)
{
    PrintConsole("WARNING: %s compressed texture format not supported, decompressing!\n",
                 GetCompressedFormatFamilyName(format));
    const GLint internal = srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
    // Blocks are 4 x 4, so edges round up to a multiple of 4: 5 becomes (5 + 3) & ~3 = 8. The
    // buffer is sized for the base level and reused, since later levels are never larger.
    const int roundedW = (w + 3) & ~3, roundedH = (h + 3) & ~3;
    std::vector<uint8_t> rgba(size_t(roundedW) * size_t(roundedH) * 4);
    int64_t offset = 0, total = 0;
    for (int i = 0; i < levels; ++i)
    {
        const int lw = LevelEdge(w, i), lh = LevelEdge(h, i);
        const int64_t size = CalculateImageSize(lw, lh, format);
        if (offset + size > dataSize)
            break;
        const int rw = (lw + 3) & ~3, rh = (lh + 3) & ~3;
        if (!DecompressToRGBA32GLES30(format, lw, lh, data + offset, size, rw, rh, rgba.data()))
            ZANTH_LOG_ERROR("Decompressing level %d failed!", i);
        // The decoded rows are rw pixels apart; the level itself is lw wide.
        gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, rw);
        gGL.glTexImage2D(target, i, internal, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // The row length is context state, not texture state. Left set, it would skew later
        // uploads whose rows are tightly packed.
        gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        offset += size;
        // Counts the padded size: a 5 x 5 level adds 8 * 8 * 4 = 256 bytes.
        total += int64_t(rw) * rh * 4;
        ++uploaded;
    }
    return total;
}

// Blits each level into a scratch image of the row's convertTo format and uploads that. Offsets
// advance by the source size, while the returned total adds up converted sizes.
int64_t LevelsConverted(uint32_t target, TextureFormat format, const TextureFormatInfoGLES30& row, bool srgb, int w,
                        int h, int levels, const uint8_t* data, int64_t dataSize, int& uploaded)
{
    const TextureFormat to = row.convertTo;
    PrintConsole("WARNING: no native support for texture format %d, converting to %d!\n", int(format), int(to));
    const TextureFormatInfoGLES30& target_row = GetTextureFormatInfoGLES30(to);
    // The sRGB choice is made on the target's row, because a converted row has zeros for its own
    // internal formats.
    const uint32_t internal = ChooseInternalFormat(target_row, srgb);
    // Sized for the base level in the target format; smaller levels overwrite the front of it.
    std::vector<uint8_t> converted(size_t(CalculateImageSize(w, h, to)));
    int64_t offset = 0, total = 0;
    for (int i = 0; i < levels; ++i)
    {
        const int lw = LevelEdge(w, i), lh = LevelEdge(h, i);
        const int64_t size = CalculateImageSize(lw, lh, format);
        if (offset + size > dataSize)
            break;
        // The cast is there because ImageReference takes a non-const pointer; this image serves
        // only as the blit's source.
        const ImageReference source(lw, lh, int(GetRowBytesFromWidthAndFormat(lw, format)), format,
                                    const_cast<uint8_t*>(data + offset));
        const ImageReference destination(lw, lh, int(GetRowBytesFromWidthAndFormat(lw, to)), to, converted.data());
        destination.BlitImage(source);
        gGL.glTexImage2D(target, i, GLint(internal), lw, lh, 0, target_row.pixelFormat, target_row.pixelType,
                         converted.data());
        offset += size;
        total += CalculateImageSize(lw, lh, to);
        ++uploaded;
    }
    return total;
}

// The engine's memory layout already matches the row's pixel format and type, so levels go to GL
// straight from the source data.
int64_t LevelsPlain(uint32_t target, TextureFormat format, const TextureFormatInfoGLES30& row, bool srgb, int w, int h,
                    int levels, const uint8_t* data, int64_t dataSize, int& uploaded)
{
    const uint32_t internal = ChooseInternalFormat(row, srgb);
    int64_t offset = 0;
    for (int i = 0; i < levels; ++i)
    {
        const int lw = LevelEdge(w, i), lh = LevelEdge(h, i);
        const int64_t size = CalculateImageSize(lw, lh, format);
        if (offset + size > dataSize)
            break;
        gGL.glTexImage2D(target, i, GLint(internal), lw, lh, 0, row.pixelFormat, row.pixelType, data + offset);
        offset += size;
        ++uploaded;
    }
    return offset;
}
} // namespace

const TextureFormatInfoGLES30& GetTextureFormatInfoGLES30(TextureFormat format)
{
    static const TextureFormatInfoGLES30 kNone = {};
    const int index = int(format);
    // The range check keeps a format number from outside, such as one read from data, from
    // indexing past the table.
    return index >= 0 && index < kFormatRows ? Table().rows[index] : kNone;
}

// Goes by the engine's format numbers, not by the table. The results are string literals, so
// callers have nothing to free.
const char* GetCompressedFormatFamilyName(TextureFormat format)
{
    const int f = int(format);
    if (f >= 30 && f <= 33)
        return "PVRTC";
    if (f >= 10 && f <= 12)
        return "DXT";
    if (f == 34)
        return "ETC1";
    if (f == 35 || f == 36)
        return "ATC";
    if (f >= 41 && f <= 44)
        return "EAC";
    if (f >= 45 && f <= 47)
        return "ETC2";
    return "UNKNOWN";
}

bool IsTextureFormatSupportedGLES30(TextureFormat format)
{
    // Plain, converted and empty rows all answer true, so this alone does not prove a format can
    // be uploaded. The test also bounds the index below: only formats with a compressed row reach
    // the capability array.
    if (GetTextureFormatInfoGLES30(format).kind != kTexFormatCompressed)
        return true;
    return gGraphicsCaps.supportsTextureFormat[int(format)];
}

// DXT blocks are decoded here one at a time; other formats go to the shared native decoder. The
// destination must hold destinationWidth * destinationHeight * 4 bytes.
bool DecompressToRGBA32GLES30(TextureFormat format, int width, int height, const uint8_t* source, int64_t sourceSize,
                              int destinationWidth, int destinationHeight, uint8_t* destination)
{
    if (format == DXT1 || format == DXT3 || format == DXT5)
    {
        const int blockBytes = format == DXT1 ? 8 : 16;
        const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
        // Checks the whole level before decoding anything. A 5 x 5 DXT1 level has 2 x 2 blocks and
        // needs 4 * 8 = 32 bytes. The 64-bit product keeps large sizes from overflowing.
        if (int64_t(blocksX) * blocksY * blockBytes > sourceSize)
            return false;
        ColorRGBA32 texels[16];
        for (int by = 0; by < blocksY; ++by)
            for (int bx = 0; bx < blocksX; ++bx)
            {
                DecodeDXTBlock(format, source + (int64_t(by) * blocksX + bx) * blockBytes, texels);
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                    {
                        const int px = bx * 4 + x, py = by * 4 + y;
                        // Edge blocks still decode to 16 texels; those beyond the destination are
                        // dropped instead of running into the next row or past the buffer.
                        if (px >= destinationWidth || py >= destinationHeight)
                            continue;
                        const ColorRGBA32& c = texels[y * 4 + x];
                        uint8_t* out = destination + (size_t(py) * destinationWidth + px) * 4;
                        out[0] = c.r;
                        out[1] = c.g;
                        out[2] = c.b;
                        out[3] = c.a;
                    }
            }
        return true;
    }
    // ETC1 data is a subset of ETC2 RGB.
    const TextureFormat decoded = format == ETC_RGB4 ? ETC2_RGB : format;
    // A negative size would turn into a huge size_t, so it is clamped to zero first.
    return DecompressNativeTextureFormat(decoded, width, height, source, size_t(std::max<int64_t>(sourceSize, 0)),
                                         destinationWidth, destinationHeight, destination);
}

int64_t UploadTextureLevelsGLES30(uint32_t target, TextureFormat format, bool srgb, int width, int height, int levels,
                                  const uint8_t* data, int64_t dataSize, int* uploadedLevels)
{
    const TextureFormatInfoGLES30& row = GetTextureFormatInfoGLES30(format);
    int uploaded = 0;
    int64_t bytes = 0;
    // Null data counts as empty: the loops then stop at their first size test, before they touch
    // the pointer.
    if (!data)
        dataSize = 0;
    switch (row.kind)
    {
    case kTexFormatCompressed:
        bytes = IsTextureFormatSupportedGLES30(format)
                    ? LevelsCompressed(target, format, row, srgb, width, height, levels, data, dataSize, uploaded)
                    : LevelsDecompressed(target, format, srgb, width, height, levels, data, dataSize, uploaded);
        break;
    case kTexFormatConverted:
        bytes = LevelsConverted(target, format, row, srgb, width, height, levels, data, dataSize, uploaded);
        break;
    case kTexFormatPlain:
        bytes = LevelsPlain(target, format, row, srgb, width, height, levels, data, dataSize, uploaded);
        break;
    default:
        ZANTH_LOG_ERROR("Texture format %d cannot be uploaded by this device", int(format));
        break;
    }
    // Formats without a GL form are left out because the switch has already logged them.
    if (uploaded < levels && row.kind != kTexFormatNoGL)
        ZANTH_LOG_ERROR("Texture data of %d bytes holds %d of its %d mip levels", int(dataSize), uploaded,
                        levels);
    if (uploadedLevels)
        *uploadedLevels = uploaded;
    return bytes;
}
