/*
 * Sends the mip levels of a texture to GL with the calls ES 2 offers. A table indexed by format
 * number gives the GL enums and a fallback, and ChooseUploadFormatGLES20 weighs it against the
 * device capabilities. UploadTextureLevelsGLES20 then walks the source data level by level and
 * sends the pixels as they are, decompressed to RGBA bytes or converted by a blit. Skipped and
 * oversized levels are stepped over, and the others are numbered from zero.
 */
#include "Runtime/GfxDevice/opengles/TextureUploadGLES20.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES30.h"
#include "Runtime/Pixels/ImageReference.h"

namespace
{
// Extension enums the ES 3 headers leave out or name differently.
enum : int
{
    kGLSRGB = 0x8C40,
    kGLSRGBAlpha = 0x8C42,
    kGLHalfFloatOES = 0x8D61,
    kGLBGRA = 0x80E1,
    kGLDXT1 = 0x83F0,
    kGLDXT3 = 0x83F2,
    kGLDXT5 = 0x83F3,
    kGLSRGBDXT1 = 0x8C4C,
    kGLSRGBDXT3 = 0x8C4E,
    kGLSRGBDXT5 = 0x8C4F,
    kGLPVRTCRGB2 = 0x8C01,
    kGLPVRTCRGBA2 = 0x8C03,
    kGLPVRTCRGB4 = 0x8C00,
    kGLPVRTCRGBA4 = 0x8C02,
    kGLETC1 = 0x8D64,
    kGLATCRGB = 0x8C92,
    kGLATCRGBAInterpolated = 0x87EE,
    kGLTextureMaxLevelApple = 0x813D,
};

// Covers format numbers 0 to 36; others get the empty entry in GetTextureFormatInfoGLES20.
constexpr int kRows = 37;

// A row holds the plain GL format, the sRGB format, the GL type and the fallback format number.
// Minus one means no such format, and a fallback of 0 means none is named. Compressed rows have
// type 0 because glCompressedTexImage2D takes none.
struct FormatTableGLES20
{
    TextureFormatInfoGLES20 rows[kRows];
    FormatTableGLES20()
    {
        // Rows 0 and 15 to 29 are not set below and stay empty, so those formats are uploaded as
        // format 4.
        for (TextureFormatInfoGLES20& row : rows)
            row = {-1, -1, -1, 0};
        rows[1] = {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
        rows[2] = {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
        rows[3] = {GL_RGB, kGLSRGB, GL_UNSIGNED_BYTE, 0};
        rows[4] = {GL_RGBA, kGLSRGBAlpha, GL_UNSIGNED_BYTE, 0};
        rows[5] = {-1, -1, -1, 4};
        rows[6] = {GL_RGBA, kGLSRGBAlpha, kGLHalfFloatOES, 4};
        // Unlike row 5, this one has a GL format as well as a fallback: it becomes format 4 only
        // where the capabilities lack it.
        rows[7] = {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
        rows[8] = {-1, -1, -1, 3};
        rows[9] = {-1, -1, -1, 1};
        rows[10] = {kGLDXT1, kGLSRGBDXT1, 0, 0};
        rows[11] = {kGLDXT3, kGLSRGBDXT3, 0, 0};
        rows[12] = {kGLDXT5, kGLSRGBDXT5, 0, 0};
        rows[13] = {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
        rows[14] = {kGLBGRA, kGLBGRA, GL_UNSIGNED_BYTE, 0};
        rows[30] = {kGLPVRTCRGB2, -1, 0, 0};
        rows[31] = {kGLPVRTCRGBA2, -1, 0, 0};
        rows[32] = {kGLPVRTCRGB4, -1, 0, 0};
        rows[33] = {kGLPVRTCRGBA4, -1, 0, 0};
        rows[34] = {kGLETC1, -1, 0, 0};
        rows[35] = {kGLATCRGB, -1, 0, 0};
        rows[36] = {kGLATCRGBAInterpolated, -1, 0, 0};
    }
};

const FormatTableGLES20& Table()
{
    // Built on the first call; C++ runs this initialisation once even when several threads arrive
    // together.
    static const FormatTableGLES20 table;
    return table;
}

// Returns null for a format without a message, such as 38, and the caller then prints nothing.
const char* DecompressionWarning(int format)
{
    if (format >= 30 && format <= 33)
        return "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    if (format >= 10 && format <= 12)
        return "WARNING: DXT texture format is not supported, decompressing texture\n";
    if (format == 34)
        return "WARNING: ETC texture format is not supported, decompressing texture\n";
    if (format == 35 || format == 36)
        return "WARNING: ATC texture format is not supported, decompressing texture\n";
    return nullptr;
}

int64_t SourceLevelSize(int w, int h, TextureFormat format)
{
    return IsCompressedFormatGLES20(format) ? CompressedImageSizeGLES20(w, h, format) : CalculateImageSize(w, h, format);
}
} // namespace

const TextureFormatInfoGLES20& GetTextureFormatInfoGLES20(TextureFormat format)
{
    static const TextureFormatInfoGLES20 kNone = {-1, -1, -1, 0};
    const int index = int(format);
    return index >= 0 && index < kRows ? Table().rows[index] : kNone;
}

bool IsCompressedFormatGLES20(TextureFormat format)
{
    const int f = int(format);
    // Formats 38 to 59 count as compressed but have no table row, so an upload decompresses them.
    return (f >= 10 && f <= 12) || (f >= 30 && f <= 36) || (f >= 38 && f <= 59);
}

TextureFormat ChooseUploadFormatGLES20(TextureFormat format)
{
    const int f = int(format);
    const TextureFormatInfoGLES20& row = GetTextureFormatInfoGLES20(format);
    if (row.glFormat > 0 && f >= 0 && f < kCapsTextureFormatCount && gGraphicsCaps.supportsTextureFormat[f])
        return format;
    // Format 8 becomes 3 through its row, while format 10 names no fallback and becomes 4.
    return TextureFormat(row.fallback > 0 ? row.fallback : 4);
}

int64_t CompressedImageSizeGLES20(int w, int h, TextureFormat format)
{
    // Partial blocks count as whole: 5 x 5 pixels take 2 x 2 blocks, which is 32 bytes at 8 bytes
    // a block.
    const int64_t blocks = int64_t((w + 3) / 4) * ((h + 3) / 4);
    switch (int(format))
    {
    case 10: case 34: case 35:
        return blocks * 8;
    case 11: case 12: case 36:
        return blocks * 16;
    case 30: case 31:
        // Two bits a pixel, with at least 16 x 8 pixels: a 4 x 4 level still takes 256 / 8 = 32
        // bytes.
        return (int64_t(std::max(w, 16)) * 2 * std::max(h, 8) + 7) / 8;
    case 32: case 33:
        // Four bits a pixel, with at least 8 x 8 pixels, again 32 bytes at the smallest.
        return (int64_t(std::max(w, 8)) * 4 * std::max(h, 8) + 7) / 8;
    default:
        return CalculateImageSize(w, h, format);
    }
}

int64_t UploadTextureLevelsGLES20(const TextureUploadGLES20& upload, const uint8_t* data, int64_t dataSize,
                                  int* glLevels)
{
    const TextureFormat source = upload.format;
    const TextureFormat to = ChooseUploadFormatGLES20(source);
    // No compressed format names a fallback, so decompression always leads to format 4, whose RGBA
    // bytes are what the decoder writes.
    const bool decompress = to != source && IsCompressedFormatGLES20(source);
    const bool convert = to != source && !decompress;
    if (decompress)
        if (const char* warning = DecompressionWarning(int(source)))
            PrintConsole("%s", warning);
    const TextureFormatInfoGLES20& row = GetTextureFormatInfoGLES20(to);
    const bool srgb = upload.colorSpace == 1 || upload.colorSpace == 2;
    const int glFormat = srgb ? row.srgbFormat : row.glFormat;
    // ES 2 expects the internal format to equal the format. Format 14 is the exception: its BGRA
    // pixels go into an RGBA texture.
    const int internalFormat = int(to) == 14 ? GL_RGBA : glFormat;

    const int mipCount = std::max(upload.mipCount, 1);
    // Clamped so that the last level is never skipped: 3 levels with a skip of 5 give 2.
    const int skip = std::max(0, std::min(upload.skipMipLevels, mipCount - 1));
    const int maxSize = gGraphicsCaps.maxTextureSize;
    auto edge = [](int size, int level) { return std::max(1, size >> level); };

    // Which levels go to GL: the skipped ones and those over the size limit stay out.
    int uploadCount = 0;
    // Counted ahead because the maximum level is set before the upload, so this condition must
    // match the one in the loop below. With a limit of 2048, a 4096-wide level 0 stays out and
    // level 1 becomes GL level 0.
    for (int i = 0; i < mipCount; ++i)
    {
        const int lw = edge(upload.width, i), lh = edge(upload.height, i);
        if (i < skip || (upload.limitToMaxSize && maxSize > 0 && (lw > maxSize || lh > maxSize)))
            continue;
        ++uploadCount;
    }
    // Tells GL where the chain ends, so a chain that stops before 1 x 1 can still be complete.
    if (gGraphicsCaps.hasMipMaxLevel && upload.target == GL_TEXTURE_2D)
        gGL.glTexParameteri(GL_TEXTURE_2D, kGLTextureMaxLevelApple, std::max(uploadCount - 1, 0));

    std::vector<uint8_t> buffer;
    int64_t offset = 0;
    int glLevel = 0;
    for (int i = 0; i < mipCount; ++i)
    {
        const int lw = edge(upload.width, i), lh = edge(upload.height, i);
        const int64_t size = SourceLevelSize(lw, lh, source);
        // Tested before the bytes are touched, and also for levels that are then left out.
        if (size <= 0 || offset + size > dataSize)
        {
            ZANTH_LOG_ERROR("Texture data ends before level %d!", i);
            break;
        }
        const uint8_t* level = data + offset;
        // Left-out levels occupy the source data too, so the offset moves past them.
        offset += size;
        if (i < skip || (upload.limitToMaxSize && maxSize > 0 && (lw > maxSize || lh > maxSize)))
            continue;
        // An sRGB upload in a format without an sRGB enum, such as 34, ends here.
        if (glFormat <= 0)
        {
            ZANTH_LOG_ERROR("Format not supported: %u!", unsigned(to));
            break;
        }
        const uint8_t* pixels = level;
        if (decompress)
        {
            // Decoded into whole blocks, then the rows are packed to the level's width: ES 2 has no row length.
            const int rw = std::max(4, (lw + 3) & ~3), rh = std::max(4, (lh + 3) & ~3);
            // A 5 x 3 level is decoded as 8 x 4 pixels, 128 bytes, and packed to 60 bytes below.
            std::vector<uint8_t> decoded(size_t(rw) * rh * 4);
            if (!DecompressToRGBA32GLES30(source, lw, lh, level, size, rw, rh, decoded.data()))
                ZANTH_LOG_ERROR("Decompressing level %d failed!", i);
            // The decoder writes RGBA32, the upload format: no channel swap.
            buffer.resize(size_t(lw) * lh * 4);
            for (int y = 0; y < lh; ++y)
                std::memcpy(buffer.data() + size_t(y) * lw * 4, decoded.data() + size_t(y) * rw * 4, size_t(lw) * 4);
            pixels = buffer.data();
        }
        else if (convert)
        {
            buffer.resize(size_t(CalculateImageSize(lw, lh, to)));
            const ImageReference from(lw, lh, int(GetRowBytesFromWidthAndFormat(lw, source)), source,
                                      const_cast<uint8_t*>(level));
            const ImageReference into(lw, lh, int(GetRowBytesFromWidthAndFormat(lw, to)), to, buffer.data());
            into.BlitImage(from);
            pixels = buffer.data();
        }
        // Rows carry no padding. Under GL's default alignment of 4, a 15-byte row of five RGB
        // pixels would be read as 16.
        gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // No fallback is compressed, so a compressed target means the source is sent unchanged and
        // pixels still points into data.
        if (IsCompressedFormatGLES20(to))
            gGL.glCompressedTexImage2D(upload.target, glLevel, GLenum(glFormat), lw, lh, 0,
                                       GLsizei(CompressedImageSizeGLES20(lw, lh, to)), pixels);
        else
            gGL.glTexImage2D(upload.target, glLevel, internalFormat, lw, lh, 0, GLenum(glFormat), GLenum(row.glType),
                             pixels);
        // GL has copied the pixels by now, so the next level can reuse buffer.
        ++glLevel;
    }
    if (glLevels)
        *glLevels = glLevel;
    // The bytes walked over, with left-out levels included. A level cut short by the end of the
    // data is not counted.
    return offset;
}
