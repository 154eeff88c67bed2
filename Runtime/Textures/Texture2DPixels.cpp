/*
 * Reads, writes, decodes and encodes the pixels a texture holds in memory, and copies pixels from
 * the device back into that memory. The pixel accessors confirm that pixels exist, check the image
 * index, then find an image at its index times m_CompleteImageSize, plus a mip offset where a
 * level is given. When an argument is bad they log an error and return a neutral result. Edits
 * change the memory copy, and Apply is the step that hands it to Upload.
 */
#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/Pixels/ImageBlitter.h"
#include "Runtime/Pixels/ImageCodecs.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCaps.h"
#include "Runtime/Pixels/TextureDecompression.h"

namespace
{
// What GetPixel and GetPixelBilinear return on failure. A caller cannot tell it from a pixel that
// really is white.
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Maps 0-255 bytes to 0-1 floats, so 255 gives exactly 1.0 and 51 gives 0.2.
ColorRGBAf ToFloat(ColorRGBA32 c) { return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

// Size of one side at a mip level, never below 1: 5 at mip 1 gives 2, and 4 at mip 3 gives 1. The
// shift is capped at 31 because shifting a 32-bit int by 32 or more is undefined.
int Shifted(int size, int mip) { return std::max(1, size >> std::min(mip, 31)); }
} // namespace

// The data pointer alone decides the result; m_IsReadable only picks which error is logged.
bool Texture2D::CheckReadable() const
{
    if (m_Data)
        return true;
    if (m_IsReadable)
        ZANTH_LOG_ERROR("Texture '%s' has no data", GetName());
    else
        ZANTH_LOG_ERROR("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                        "make the texture readable in the Texture Import Settings.",
                        GetName());
    return false;
}

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& colour)
{
    if (!CheckReadable())
        return;
    if (image < 0 || image >= m_ImageCount)
    {
        ZANTH_LOG_ERROR("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
        return;
    }
    // The view points into m_Data, so writing through it changes the texture's own pixels. It
    // cannot be made for compressed formats, which is why the error text depends on the format.
    ImageReference view;
    if (!GetImageReference(&view, image, 0))
    {
        ZANTH_LOG_ERROR("%s", IsCompressedTextureFormat(m_TextureFormat)
                                  ? "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"
                                  : "Unable to retrieve image reference");
        return;
    }
    // The wrap mode is passed along so that the pixel helper can deal with coordinates outside the
    // image.
    SetImagePixel(view, x, y, m_TextureSettings.m_WrapMode, colour);
}

ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckReadable())
        return kWhite;
    if (image < 0 || image >= m_ImageCount)
    {
        ZANTH_LOG_ERROR("GetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
        return kWhite;
    }
    // Images lie one after another, each with its whole mip chain: with 1000 bytes per image,
    // image 2 starts at byte 2000. The product is done in size_t so that large textures do not
    // overflow an int.
    return ToFloat(GetImagePixel(m_Data + size_t(image) * size_t(m_CompleteImageSize), m_Width, m_Height,
                                 m_TextureFormat, m_TextureSettings.m_WrapMode, x, y));
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckReadable())
        return kWhite;
    if (image < 0 || image >= m_ImageCount)
    {
        ZANTH_LOG_ERROR("GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                        m_ImageCount - 1);
        return kWhite;
    }
    return GetImagePixelBilinear(m_Data + size_t(image) * size_t(m_CompleteImageSize), m_Width, m_Height,
                                 m_TextureFormat, m_TextureSettings.m_WrapMode, u, v);
}

void Texture2D::SetPixels(int x, int y, int width, int height, int colourCount, const ColorRGBAf* colours, int mip,
                          int image)
{
    // An empty rectangle returns before the readability check, so it logs nothing even on a
    // texture without pixels.
    if (width == 0 || height == 0)
        return;
    if (!CheckReadable())
        return;
    if (mip < 0 || mip >= GetMipCount())
    {
        ZANTH_LOG_ERROR("Invalid mip level");
        return;
    }
    if (image < 0 || image >= m_ImageCount)
    {
        ZANTH_LOG_ERROR("SetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
        return;
    }
    // The mip offset is counted from the start of an image, so adding the image stride reaches the
    // same level in a later image.
    uint8_t* level = m_Data + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mip) +
                     size_t(image) * size_t(m_CompleteImageSize);
    SetImagePixelBlock(level, Shifted(m_Width, mip), Shifted(m_Height, mip), m_TextureFormat, x, y, width, height,
                       colourCount, colours);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colours, int image) const
{
    // Reading nothing counts as success, and the colours buffer is left untouched.
    if (width == 0 || height == 0)
        return true;
    if (!CheckReadable())
        return false;
    if (mip < 0 || mip >= GetMipCount())
    {
        ZANTH_LOG_ERROR("Invalid mip level");
        return false;
    }
    if (image < 0 || image >= m_ImageCount)
    {
        ZANTH_LOG_ERROR("GetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
        return false;
    }
    const uint8_t* level = m_Data + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mip) +
                           size_t(image) * size_t(m_CompleteImageSize);
    return GetImagePixelBlock(level, Shifted(m_Width, mip), Shifted(m_Height, mip), m_TextureFormat, x, y, width,
                              height, colours);
}

// Writes one level of the first image as tightly packed RGBA32, so the destination needs width *
// height * 4 bytes. Uncompressed levels are converted by a blit, compressed ones are decoded.
bool Texture2D::CopyLevelToRGBA32(int mip, uint8_t* destination) const
{
    ImageReference level;
    if (GetImageReference(&level, 0, mip))
    {
        ImageReference target(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, RGBA32, destination);
        target.BlitImage(level, kBlitModeCopy);
        return true;
    }
    if (m_Data == nullptr || !IsCompressedTextureFormat(m_TextureFormat))
        return false;
    int e = GetMinimumTextureMipSize(m_TextureFormat);
    // Small levels are raised to the format's minimum size: with a minimum of 4, a width of 8 at
    // mip 2 is 4 here, not 2. The destination must be sized from these raised values.
    int w = std::max(e, m_Width >> std::min(mip, 31)), h = std::max(e, m_Height >> std::min(mip, 31));
    const uint8_t* source = m_Data + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mip);
    // Bytes from the start of this level to the end of the stored images, clamped at zero, given
    // to the decoder as the size of its source.
    size_t available = size_t(std::max<int64_t>(0, int64_t(m_CompleteImageSize) * m_ImageCount - (source - m_Data)));
    if (w % e == 0 && h % e == 0)
        return DecompressNativeTextureFormat(m_TextureFormat, w, h, source, available, w, h, destination);
    // Rounds up to whole multiples of the minimum: with 4, a width of 10 becomes 12. The level is
    // decoded into a temporary image of that size and the extra columns and rows are cut off,
    // since the destination has room only for w by h.
    int rw = (w + e - 1) / e * e, rh = (h + e - 1) / e * e;
    Image decoded(rw, rh, RGBA32);
    if (decoded.IsEmpty() || !DecompressNativeTextureFormat(m_TextureFormat, w, h, source, available, rw, rh, decoded.GetImageData()))
        return false;
    ImageReference target(w, h, w * 4, RGBA32, destination);
    target.BlitImage(decoded.ClipImage(0, 0, w, h), kBlitModeCopy);
    return true;
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool rebuildMips)
{
    if (destX < 0 || destY < 0 || destX >= GetWidth() || destY >= GetHeight())
    {
        ZANTH_LOG_ERROR("Trying to read pixels out of bounds");
        return;
    }
    if (width < 0 || height < 0)
    {
        ZANTH_LOG_ERROR("Negative read pixels rectangle width|height");
        return;
    }
    // Nothing to read in batch mode.
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // With no active render texture the source is the window. Being outside a frame then logs an
    // error, but the read goes on.
    RenderTexture* active = RenderTexture::GetActive();
    if (!device.IsInsideFrame() && active == nullptr)
        ZANTH_LOG_ERROR("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    if (image < 0 || image >= m_ImageCount)
    {
        ZANTH_LOG_ERROR("ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                        m_ImageCount - 1);
        return;
    }
    // Alpha8 is accepted as a target only on the three renderers named here; RGB24 and ARGB32 pass
    // on all of them.
    GfxDeviceRenderer renderer = device.GetRenderer();
    bool alphaAllowed = m_TextureFormat == Alpha8 && (renderer == kGfxRendererOpenGLES20 ||
                                                      renderer == kGfxRendererOpenGLES30 || renderer == kGfxRendererMetal);
    if (m_TextureFormat != RGB24 && m_TextureFormat != ARGB32 && !alphaAllowed)
    {
        ZANTH_LOG_ERROR("Unsupported image format - the texture needs to be ARGB32 or RGB24");
        return;
    }
    ImageReference view;
    if (!GetImageReference(&view, image, 0))
    {
        ZANTH_LOG_ERROR("Unable to retrieve image reference");
        return;
    }
    if (active == nullptr)
    {
        int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
        GetIRendering().GetWindowRect(windowX, windowY, windowWidth, windowHeight);
        // Without a render texture the coordinates are relative to the window, so its position is
        // added before the clipping below.
        x += windowX;
        y += windowY;
    }
    if (x < 0)
    {
        // The width must shrink before x is cleared: x = -10 with width 50 becomes x = 0 with
        // width 40.
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Keeps the block inside the texture: with a width of 64 and destX 50, a request for 20
    // columns is cut to 14. The result can be zero or negative after the clipping above, hence the
    // test that follows.
    width = std::min(width, GetWidth() - destX);
    height = std::min(height, GetHeight() - destY);
    if (width <= 0 || height <= 0)
        return;
    device.ReadbackImage(view, x, y, width, height, destX, destY);
    // Only the block just read is flipped; the pixels around it keep their place.
    if (flip)
        view.ClipImage(destX, destY, width, height).FlipImageY();
    // Level 0 has changed, so the smaller levels are remade from it on request. Nothing is
    // uploaded here; that takes a later Apply.
    if (rebuildMips && m_MipMap)
        RebuildMipMap();
}

bool Texture2D::EncodeTo(DynamicArray<uint8_t>& buffer, int encoding, int quality)
{
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ZANTH_LOG_ERROR("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8");
        return false;
    }
    ImageReference view;
    if (!GetImageReference(&view, 0, 0))
    {
        ZANTH_LOG_ERROR("Unable to retrieve image reference");
        return false;
    }
    // Any encoding other than 0 or 1 leaves this false and ends in the error below. Quality
    // matters only for encoding 1.
    bool ok = false;
    if (encoding == 0)
        ok = ConvertImageToPNGBuffer(view, buffer);
    else if (encoding == 1)
        ok = ConvertImageToJPGBuffer(view, buffer, quality);
    if (!ok)
        ZANTH_LOG_ERROR("Failed to encode to %s", encoding == 0 ? "PNG" : "JPG");
    return ok;
}

bool Texture2D::ResizeWithFormat(int width, int height, TextureFormat format, bool mipMap)
{
    if (!m_IsReadable)
    {
        ZANTH_LOG_ERROR("Texture is not readable.");
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Can't resize to a compressed texture format");
        return false;
    }
    // The result has one image, whatever the count was before, and mipMap is the only creation
    // flag passed on.
    return InitTexture(width, height, format, mipMap ? kMipMapFlag : 0, 1);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Both flags are set before the upload runs, so Upload already sees the texture as unreadable.
    // From here on IsUnloadable returns false.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_NotReloadable = true;
    }
    // Compressed pixels cannot have their mips rebuilt, so they are uploaded with the levels they
    // have, even when an update was asked for.
    if (!IsCompressedTextureFormat(m_TextureFormat) && updateMipmaps)
        ApplyWithMips();
    else
        ApplyKeepMips();
}
