#include "Runtime/Textures/TextureImageLoading.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Pixels/ImageCodecs.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Makes the texture hold width x height pixels of the format (one image, its own mip flag) and returns
// the view of mip 0, or an empty view when the texture refused or the view does not have that size.
// Decoders write only through a view checked this way.
ImageReference PrepareTarget(Texture2D& texture, int width, int height, TextureFormat format)
{
    if (texture.GetWidth() != width || texture.GetHeight() != height || texture.GetTextureFormat() != format ||
        texture.GetRawImageData() == nullptr || texture.GetImageCount() < 1)
    {
        uint32_t flags = texture.HasMipMaps() ? Texture2D::kMipMapFlag : 0;
        if (!texture.InitTexture(width, height, format, flags, 1))
            return ImageReference();
    }
    ImageReference view;
    if (!texture.GetImageReference(&view, 0, 0) || view.GetWidth() != width || view.GetHeight() != height ||
        view.GetFormat() != format)
        return ImageReference();
    return view;
}

// The RGBA32 buffer of the compressed road: the whole mip chain when the texture has one.
uint8_t* AllocateCompressedBuffer(const Texture2D& texture, int width, int height)
{
    int64_t bytes = texture.HasMipMaps() ? CalculateImageMipMapSize(width, height, RGBA32)
                                         : CalculateImageSize(width, height, RGBA32);
    if (bytes <= 0 || bytes > INT32_MAX)
        return nullptr;
    return new (std::nothrow) uint8_t[size_t(bytes)];
}

// Where a decoder writes into a texture: its own storage, or for a compressed request the RGBA32
// buffer of the compressed road after the texture took the compressed format.
class TextureDecodeTarget : public ImageDecodeTarget
{
public:
    TextureDecodeTarget(Texture2D& texture, TextureFormat compressedFormat, bool compressed, uint8_t*& temporary)
        : m_Texture(texture), m_CompressedFormat(compressedFormat), m_Compressed(compressed), m_Temporary(temporary)
    {
    }
    ImageReference Prepare(int width, int height, TextureFormat format) override
    {
        if (!m_Compressed)
            return PrepareTarget(m_Texture, width, height, format);
        m_Texture.InitTexture(width, height, m_CompressedFormat, m_Texture.HasMipMaps() ? Texture2D::kMipMapFlag : 0, 1);
        m_Temporary = AllocateCompressedBuffer(m_Texture, width, height);
        if (m_Temporary == nullptr)
            return ImageReference();
        return ImageReference(width, height, width * 4, RGBA32, m_Temporary);
    }

private:
    Texture2D& m_Texture;
    TextureFormat m_CompressedFormat;
    bool m_Compressed;
    uint8_t*& m_Temporary;
};
} // namespace

bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compressed, uint8_t*& temporary)
{
    TextureDecodeTarget target(texture, DXT1, compressed, temporary);
    return DecodeJPEG(data, size, compressed ? RGBA32 : RGB24, target);
}

bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compressed, uint8_t*& temporary)
{
    TextureDecodeTarget target(texture, DXT5, compressed, temporary);
    return DecodePNG(data, size, compressed ? RGBA32 : ARGB32, target);
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    // No compressor exists: a compressed request decodes to the uncompressed format, which the device
    // accepts everywhere.
    (void)compress;
    uint8_t* temporary = nullptr;
    bool decoded = LoadJPEGIntoTexture(texture, data, size, false, temporary);
    delete[] temporary;
    temporary = nullptr;
    if (!decoded)
    {
        decoded = LoadPNGIntoTexture(texture, data, size, false, temporary);
        delete[] temporary;
    }
    if (!decoded)
    {
        ImageReference view;
        if (!texture.InitTexture(8, 8, RGB24, 0, 1) || !texture.GetImageReference(&view, 0, 0) ||
            view.GetWidth() != 8 || view.GetHeight() != 8)
            return false;
        std::memcpy(view.GetImageData(), GetPlaceholderImageRGB24(), 8 * 8 * 3);
    }
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetNotReloadable(true);
    }
    texture.ApplyWithMips();
    return decoded;
}

