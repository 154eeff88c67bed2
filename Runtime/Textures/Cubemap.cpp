/*
 * Builds a cube texture on top of Texture2D by storing six faces one after another in m_Data, each
 * m_CompleteImageSize bytes long with its own mip chain. InitTexture lets through only square
 * power-of-two sizes and fixes the face count at six, which Upload and RebuildMipMap check again
 * before the data is used. After a pixel change RebuildMipMap has to run before Upload, since
 * Upload frees the pixels of a texture that is not readable.
 */
#include "Runtime/Textures/Cubemap.h"

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void Cubemap::RegisterClass() { RegisterObjectClass<Cubemap>(false); }

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(6) {}

// The image count passed in is ignored. Both checks come before the base call, so a refused size
// leaves the texture as it was.
bool Cubemap::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int, intptr_t nativeTexture)
{
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Texture has non-power of two size");
        return false;
    }
    if (width != height)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Cubemap faces must be square");
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6, nativeTexture);
}

void Cubemap::Upload(bool dontUseSubImage)
{
    // The device reads six faces of m_CompleteImageSize bytes: anything else would read past the data.
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
        return;
    }
    if (m_Data == nullptr)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "No Texture memory available to upload");
        return;
    }
    // Batch mode uploads nothing, and the texture stays not uploaded.
    if (!HasGfxDevice())
        return;
    // The flag is 1 for a first upload even when the caller allows a sub-image update, as there is
    // no earlier upload to update.
    GetGfxDevice().UploadTextureCube(m_TexID, m_Data, 6 * m_CompleteImageSize, m_CompleteImageSize, GetGLWidth(),
                                     m_TextureFormat, GetMipCount(), (dontUseSubImage || !m_Uploaded) ? 1u : 0u,
                                     GetUploadColorSpace());
    EnterTextureID(m_TexID, this);
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_Uploaded = true;
    // A texture that is not readable gives up its pixels here, so a second Upload without new data
    // stops at the null check above.
    if (!m_IsReadable)
    {
        FreePixelData();
        m_CompleteImageSize = 0;
    }
}

void Cubemap::RebuildMipMap()
{
    if (m_Data == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    if (m_ImageCount != 6)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Cubemap must have 6 faces");
        return;
    }
    for (int face = 0; face < 6; ++face)
        CreateMipMap(m_Data + size_t(face) * size_t(m_CompleteImageSize), m_Width, m_Width, 1, m_TextureFormat);
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_SourceTextures);
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Cubemap)
