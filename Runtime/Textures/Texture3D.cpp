/*
 * Keeps volume textures in memory, sends them to the device and serializes them, and manages the
 * device texture of sparse textures, which transfer a description but no pixels. A volume gets its
 * storage from InitTexture or from a reading Transfer, and both check the description through
 * VolumeDataSize. Apply then rebuilds the mips if asked and calls Upload. m_Uploaded and m_Created
 * record whether a device texture exists, so releasing twice does no harm.
 */
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Pixels/ImageBlitter.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Textures/TextureCaps.h"

// Passes the member's own name as the field name, so renaming a member also changes its name in
// the transfer.
#define TRANSFER_META(x, flags) transfer.Transfer(x, #x, flags)

namespace
{
// Bytes of every level of a volume, or -1 when the description is not one a volume can have.
int64_t VolumeDataSize(int width, int height, int depth, uint32_t format, bool mipMap)
{
    // The format may come straight from loaded data, so its range is tested before it is cast and
    // looked up.
    if (format < 1 || format > 9 || !IsValidTextureFormat(TextureFormat(format)) || width < 0 || width > 1024 ||
        height < 0 || height > 1024 || depth < 0 || depth > 1024)
        return -1;
    int levels = mipMap ? CalculateMipMapCount3D(width, height, depth) : 1;
    // Summed in 64 bits, as 1024 x 1024 x 1024 at 4 bytes is 4 GiB. A 4 x 4 x 4 volume at 4 bytes
    // with three levels needs 256 + 32 + 4 = 292 bytes.
    int64_t size = 0;
    for (int i = 0; i < levels; ++i)
        size += int64_t(GetBytesFromTextureFormat(TextureFormat(format))) * std::max(1, width >> i) *
                std::max(1, height >> i) * std::max(1, depth >> i);
    return size;
}
} // namespace

void Texture3D::RegisterClass() { RegisterObjectClass<Texture3D>(false); }

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture3D::~Texture3D()
{
    FreePixelData();
    ReleaseDeviceTexture(true);
}

void Texture3D::FreePixelData()
{
    if (m_Data)
        ZANTH_FREE(kMemTexture, m_Data);
    // Cleared so that a second call, or a null test elsewhere, does not meet a freed block.
    m_Data = nullptr;
}

void Texture3D::MainThreadCleanup()
{
    ReleaseDeviceTexture(true);
    Texture::MainThreadCleanup();
}

void Texture3D::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

void Texture3D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    // A volume made from code has no pixels until InitTexture runs, so there is nothing to upload
    // yet.
    if ((mode == kAwakeFromLoadManagerFromCode || mode == kAwakeFromLoadCreatedFromCode) && m_Data == nullptr)
        return;
    Upload(false);
}

int Texture3D::GetMipCount() const { return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1; }

void Texture3D::ReleaseDeviceTexture(bool)
{
    // The device is touched only if an upload took place, so this also works when there is no
    // device.
    if (m_Uploaded)
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

bool Texture3D::CopyToImage(ImageReference& image, int) const
{
    if (m_Data == nullptr)
        return false;
    TextureFormat format = TextureFormat(m_Format);
    // Slices are stored in order, so a view at m_Data with one slice's size shows the first slice.
    // The blit stretches it to the target's size.
    ImageReference slice(m_Width, m_Height, GetRowBytesFromWidthAndFormat(m_Width, format), format, m_Data);
    image.BlitImage(slice, kBlitModeBilinear);
    return true;
}

// Every check and the allocation come before any change, so a failed call leaves the old volume
// and its device texture intact.
bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMap)
{
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height) || !IsPowerOfTwoSize(depth))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Texture3D has non-power of two size");
        return false;
    }
    if (format > 9 || !IsValidTextureFormat(format))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Invalid texture format for Texture3D");
        return false;
    }
    if (width > 1024 || height < 0 || height > 1024 || depth < 0 || depth > 1024 || width < 0)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Texture3D has out of range width / height / depth");
        return false;
    }
    int64_t size = VolumeDataSize(width, height, depth, uint32_t(format), mipMap);
    // Upload passes the byte count as an int, so larger volumes are refused.
    if (size < 0 || size > INT32_MAX)
        return false;
    // One texel more than the volume needs is allocated; m_DataSize leaves it out.
    uint8_t* storage = static_cast<uint8_t*>(AllocateWithLabel(size_t(size) + size_t(GetBytesFromTextureFormat(format)),
                                                               32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory,
                                                               __FILE__, __LINE__));
    if (storage == nullptr)
        return false;
    // Gives texels that are not yet written a fixed value instead of whatever the heap held.
    std::memset(storage, 0xCD, size_t(size));
    FreePixelData();
    // Clears m_Uploaded as well, so the next Upload does not treat a texture of the old size as
    // its target.
    ReleaseDeviceTexture(true);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = uint32_t(format);
    m_MipMap = mipMap;
    m_Data = storage;
    m_DataSize = uint32_t(size);
    SetTexelSize(1.0f / float(std::max(1, width)), 1.0f / float(std::max(1, height)));
    return true;
}

bool Texture3D::Upload(bool dontUseSubImage)
{
    if (!GetTextureCaps().has3DTextures || !HasGfxDevice() || m_Data == nullptr)
        return false;
    // The last argument is 1 for the first upload or when the caller rules out a partial update,
    // and 0 when an existing device texture may be updated.
    GetGfxDevice().UploadTexture3D(m_TexID, m_Data, int(m_DataSize), m_Width, m_Height, m_Depth, TextureFormat(m_Format),
                                   GetMipCount(), (dontUseSubImage || !m_Uploaded) ? 1u : 0u);
    EnterTextureID(m_TexID, this);
    ApplySettings();
    m_Uploaded = true;
    return true;
}

void Texture3D::RebuildMipMaps()
{
    // Without m_MipMap the block holds level 0 only, and writing smaller levels would run past its
    // end.
    if (!m_MipMap || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(TextureFormat(m_Format)))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, TextureFormat(m_Format));
}

void Texture3D::Apply(bool updateMipmaps)
{
    // Mips are rebuilt first so that the upload carries the new levels.
    if (updateMipmaps)
        RebuildMipMaps();
    Upload(false);
}

// The stored byte count must be what the description needs, or the data is dropped.
template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so moving one breaks data already saved.
    Super::Transfer(transfer);
    TRANSFER_META(m_Width, 0x10);
    TRANSFER_META(m_Height, 0x10);
    TRANSFER_META(m_Depth, 0x10);
    TRANSFER_META(m_Format, 0x10);
    TRANSFER_META(m_MipMap, 0x10);
    transfer.Align();
    TRANSFER_META(m_DataSize, 0x10);
    TRANSFER(m_TextureSettings);
    // A volume without pixels writes a count of zero, whatever m_DataSize says.
    uint32_t byteCount = m_Data ? m_DataSize : 0;
    transfer.TransferTypeless(&byteCount, "image data", 0x1);
    if constexpr (TransferFunction::kIsReading)
    {
        // The old pixels belong to the previous description, which the fields read above have just
        // replaced.
        FreePixelData();
        ReleaseDeviceTexture(true);
        int64_t expected = VolumeDataSize(m_Width, m_Height, m_Depth, m_Format, m_MipMap);
        // The count must match exactly: a 4 x 4 x 4 volume at 4 bytes without mips needs 256, so
        // 292 is rejected. A count of zero is also invalid, but is dropped without an error.
        bool valid = expected > 0 && expected == int64_t(byteCount) && IsPowerOfTwoSize(m_Width) &&
                     IsPowerOfTwoSize(m_Height) && IsPowerOfTwoSize(m_Depth);
        if (!valid)
        {
            if (byteCount != 0)
                ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Texture3D data size does not match its size and format");
            transfer.TransferTypelessData(byteCount, nullptr);
            // With no pixels kept, the sizes are zeroed so that they do not describe data that is
            // absent.
            m_Width = m_Height = m_Depth = 0;
            m_DataSize = 0;
        }
        else
        {
            // Replaces the value read from the m_DataSize field, so the size always matches the
            // block allocated next.
            m_DataSize = byteCount;
            m_Data = static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemTexture, size_t(byteCount) + 16, 32));
            transfer.TransferTypelessData(byteCount, m_Data);
        }
        // Texel size is derived, not stored. The lower bound of 1 avoids dividing by zero after a
        // rejected load.
        SetTexelSize(1.0f / float(std::max(1, int(m_Width))), 1.0f / float(std::max(1, int(m_Height))));
    }
    else
        transfer.TransferTypelessData(byteCount, m_Data);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Texture3D)

void SparseTexture::RegisterClass() { RegisterObjectClass<SparseTexture>(false); }

SparseTexture::SparseTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

// Does nothing more if MainThreadCleanup has already released the texture, because m_Created is
// false by then.
SparseTexture::~SparseTexture() { ReleaseDeviceTexture(true); }

void SparseTexture::MainThreadCleanup()
{
    ReleaseDeviceTexture(true);
    Texture::MainThreadCleanup();
}

void SparseTexture::ReleaseDeviceTexture(bool)
{
    if (m_Created)
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Created = false;
}

template<class TransferFunction>
void SparseTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Width);
    TRANSFER(m_Height);
    TRANSFER(m_MipCount);
    TRANSFER(m_Format);
    TRANSFER(m_ColorSpace);
    TRANSFER(m_TextureSettings);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(SparseTexture)
