/*
 * Holds the pixels of a 2D texture in memory and hands them to the graphics device. InitTexture or
 * a serialized read sets size, format and storage; Upload then sends the pixels under the main id,
 * stretched where the device cannot take the size, and may send an unstretched copy under a second
 * id. Loader threads put textures into a queue guarded by a mutex, and ProcessUploadQueue drains
 * it. Textures that are not readable lose their pixels after the upload, so recreating their
 * device texture means reading them from disk again.
 */
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/PersistentObjectProvider.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Pixels/ImageBlitter.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Textures/TextureCaps.h"
#include "Runtime/Pixels/TextureDecompression.h"

// The stored name is the member's own name, so renaming a member passed here changes the
// serialized layout.
#define TRANSFER_META(x, flags) transfer.Transfer(x, #x, flags)

namespace
{
// Inclusive bound for both sides, applied to new textures and to sizes read from stored data.
constexpr int kMaxTextureSide = 10000;

// Position of the highest set bit: 5 and 4 give 2, 1 gives 0, and zero or less gives -1.
int FloorLog2(int v)
{
    int r = -1;
    while (v > 0)
    {
        v >>= 1;
        ++r;
    }
    return r;
}

// Side of a mip level, never below 1: a side of 5 gives 5, 2, 1, 1. The shift is capped at 31
// because shifting an int by 32 or more is undefined.
int Shifted(int size, int mip) { return std::max(1, size >> std::min(mip, 31)); }

// Held for every access to g_UploadQueue, which loader threads fill while another thread drains
// it.
std::mutex g_UploadQueueMutex;
std::vector<Texture2D*> g_UploadQueue;
} // namespace

void Texture2D::RegisterClass() { RegisterObjectClass<Texture2D>(false); }

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_UnstretchedTexID(GfxDevice::CreateTextureID())
{
}

Texture2D::~Texture2D()
{
    // Destroyed before the main thread's drain: it leaves the queue rather than be uploaded after it is gone.
    {
        std::lock_guard<std::mutex> lock(g_UploadQueueMutex);
        g_UploadQueue.erase(std::remove(g_UploadQueue.begin(), g_UploadQueue.end(), this), g_UploadQueue.end());
    }
    FreePixelData();
    // Has to run here, while the upload flags and the second id still exist; the base destructor
    // can only clean up its own part.
    Texture2D::MainThreadCleanup();
}

void Texture2D::MainThreadCleanup()
{
    // Device textures are deleted first, since that call needs the ids that are given back below.
    DeleteDeviceTextures();
    if (m_UnstretchedTexID.IsValid())
    {
        EraseTextureID(m_UnstretchedTexID);
        GfxDevice::FreeTextureID(m_UnstretchedTexID);
        m_UnstretchedTexID = TextureID();
    }
    Texture::MainThreadCleanup();
}

void Texture2D::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

// Reserves one extra pixel for uncompressed formats and one more byte for all: 64 bytes of RGBA32
// pixels become 64 + 4 + 1 = 69. The extra room follows m_TextureFormat, so that member must
// already hold the format of the new data. Returns null when memory runs out.
uint8_t* Texture2D::AllocatePixels(size_t bytes) const
{
    MemoryLabel label = GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
    size_t spare = IsCompressedTextureFormat(m_TextureFormat) ? 0 : size_t(GetBytesFromTextureFormat(m_TextureFormat));
    return static_cast<uint8_t*>(AllocateWithLabel(bytes + spare + 1, 32, label, kAllocateOptionReturnNullIfOutOfMemory,
                                                   __FILE__, __LINE__));
}

void Texture2D::FreePixelData()
{
    // The label must be chosen just as in AllocatePixels, so that memory goes back to the label it
    // came from.
    if (m_Data)
        FreeWithLabel(m_Data, GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture);
    m_Data = nullptr;
}

// Keeps both ids, so a later Upload can fill them again; only the flags say whether the device
// holds anything for them.
void Texture2D::DeleteDeviceTextures()
{
    if (m_Uploaded)
        GetGfxDevice().DeleteTexture(m_TexID);
    if (m_UnstretchedUploaded)
        GetGfxDevice().DeleteTexture(m_UnstretchedTexID);
    m_Uploaded = m_UnstretchedUploaded = false;
}

void Texture2D::UpdatePowerOfTwo()
{
    m_PowerOfTwo = IsPowerOfTwoSize(m_Width) && IsPowerOfTwoSize(m_Height);
    // At npotLevel 1 a texture of other sizes without mips can keep its size, but is made to
    // clamp. One with mips is stretched to powers of two instead, so its wrap mode is left alone.
    if (!m_PowerOfTwo && !m_MipMap && GetTextureCaps().npotLevel == 1)
        m_TextureSettings.m_WrapMode = 1;
}

// Rounds the side up to whole blocks, then to a power of two where the device needs it. With
// blocks of 4, a side of 130 becomes 132, and 256 if only powers of two are allowed. With mips,
// other sizes need npotLevel 2; without them, level 1 is enough.
int Texture2D::GetGLSizeFor(int size, TextureFormat format) const
{
    const TextureCaps& caps = GetTextureCaps();
    int block = GetTextureFormatBlockSize(format);
    int s = (size + block - 1) / block * block;
    if (caps.compressedNeedsPowerOfTwo && IsCompressedTextureFormat(format) && caps.npotLevel < 2)
        s = NextPowerOfTwo(s);
    bool allowed = m_MipMap ? caps.npotLevel == 2 : caps.npotLevel > 0;
    return allowed ? s : NextPowerOfTwo(s);
}

// Tells whether sides that are not powers of two can go to the device unchanged. Level 0 refuses,
// level 2 accepts, and level 1 accepts only textures without mips whose format does not need
// powers of two. Upload tests m_PowerOfTwo and block alignment separately.
bool Texture2D::CanUseOwnSize() const
{
    const TextureCaps& caps = GetTextureCaps();
    if (caps.npotLevel == 0)
        return false;
    if (caps.npotLevel == 1 && caps.compressedNeedsPowerOfTwo && IsCompressedTextureFormat(m_TextureFormat))
        return false;
    return m_MipMap ? caps.npotLevel == 2 : caps.npotLevel > 0;
}

// Counts the mips of the device size, which can be more than the stored data has: a side of 100
// halves to 1 in six steps, the 128 it may be stretched to in seven.
int Texture2D::GetMipCount() const { return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1; }

int Texture2D::GetDataMipCount() const { return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1; }

TextureID Texture2D::GetUnstretchedTextureID() const { return m_UnstretchedUploaded ? m_UnstretchedTexID : m_TexID; }

// Checks the arguments and allocates the new storage before it gives up anything old, so a false
// return leaves the texture with its former pixels, size and format. The new pixels reach the
// device only with a later Upload.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount,
                            intptr_t nativeTexture)
{
    if (width < 0 || width > kMaxTextureSide || height < 0 || height > kMaxTextureSide)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Texture has out of range width / height");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "TextureFormat is invalid!");
        return false;
    }
    if (imageCount < 0)
        return false;
    int64_t imageSize = (flags & kMipMapFlag) ? CalculateImageMipMapSize(width, height, format)
                                              : CalculateImageSize(width, height, format);
    // Computed in 64 bits, because many images or large sides can pass the 32-bit range that the
    // size members and the device call use.
    int64_t total = imageSize * imageCount;
    int64_t spare = IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
    if (imageSize < 0 || total + spare > INT32_MAX)
        return false;

    uint8_t* storage = nullptr;
    TextureFormat oldFormat = m_TextureFormat;
    if (nativeTexture != 0)
    {
        GetGfxDevice().RegisterNativeTexture(m_TexID, GetGfxDevice().GetNativeTexturePointer(nativeTexture));
    }
    else
    {
        m_TextureFormat = format; // the spare room follows the new format
        storage = AllocatePixels(size_t(total));
        // Put back at once, so a failed allocation leaves the old pixels described by their own
        // format.
        m_TextureFormat = oldFormat;
        if (storage == nullptr)
            return false;
        // The fill is not zero: pixels have no useful content until the caller writes them.
        std::memset(storage, 0xCD, size_t(total));
    }
    // The old pixels are freed in both branches. With kKeepStorageFlag the device textures and
    // their uploaded flags stay, so the next upload may update the existing texture instead of
    // making a new one.
    if (!(flags & kKeepStorageFlag))
    {
        FreePixelData();
        DeleteDeviceTextures();
    }
    else if (m_Data && m_Data != storage)
        FreePixelData();

    m_TextureDimension = kTexDim2D;
    m_TextureFormat = format;
    m_CompleteImageSize = int32_t(imageSize);
    m_Data = storage;
    m_Width = width;
    m_Height = height;
    m_MipMap = (flags & kMipMapFlag) != 0;
    m_CreationFlags = flags;
    m_ImageCount = imageCount;
    // Needs the new size and mip flag, so it follows their assignment.
    UpdatePowerOfTwo();
    m_GLWidth = GetGLSize(width);
    m_GLHeight = GetGLSize(height);
    // A side of zero is allowed, hence the lower bound of 1 before dividing.
    SetTexelSize(1.0f / float(std::max(1, m_GLWidth)), 1.0f / float(std::max(1, m_GLHeight)));
    return true;
}

// Gives a view into m_Data, not a copy, so it is valid only until the pixels are freed or
// replaced. Compressed formats have no rows to point at and give false. The caller must pass an
// image and a mip that the stored data contains.
bool Texture2D::GetImageReference(ImageReference* image, int imageIndex, int mip) const
{
    if (m_Data == nullptr || IsCompressedTextureFormat(m_TextureFormat))
        return false;
    int w = Shifted(m_Width, mip), h = Shifted(m_Height, mip);
    uint8_t* data = m_Data + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mip) +
                    size_t(imageIndex) * size_t(m_CompleteImageSize);
    *image = ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, m_TextureFormat), m_TextureFormat, data);
    return !image->IsEmpty();
}

// Fills the destination from the stored mip nearest to its size, decoding compressed formats on
// the way. With stretch the mip is scaled to the whole destination; without it the pixels are
// copied as they are and the edges padded. Returns false when there are no pixels or the decoding
// fails.
bool Texture2D::ExtractImage(ImageReference* destination, int imageIndex, bool stretch) const
{
    if (m_Data == nullptr)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Texture is not accessible.");
        return false;
    }
    // The axis that shrinks more decides the level. For 256 x 64 into 64 x 64 the differences are
    // 8 - 6 = 2 and 0, so level 2 is read, 64 x 16 in size. A larger destination gives level 0.
    int level = std::max(0, std::max(FloorLog2(m_Width) - FloorLog2(destination->GetWidth()),
                                     FloorLog2(m_Height) - FloorLog2(destination->GetHeight())));
    // Without mips only level 0 exists; with them the level stops at the last stored one.
    level = std::min(level, m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) - 1 : 0);
    int w = Shifted(m_Width, level), h = Shifted(m_Height, level);
    auto blit = [&](const ImageReference& source) {
        if (stretch)
            destination->BlitImage(source, kBlitModeBilinear);
        else
        {
            destination->BlitImage(source, kBlitModeCopy);
            // Fills what lies beyond the copied w x h area, so filtering at the border does not
            // pick up blank pixels.
            PadImageEdges(*destination, w, h);
        }
    };
    if (!IsCompressedTextureFormat(m_TextureFormat))
    {
        ImageReference source;
        if (!GetImageReference(&source, imageIndex, level))
            return false;
        blit(source);
        return true;
    }
    // Decoding works on whole 4 x 4 blocks, so a 10 x 6 level is decoded into 12 x 8 and cut back
    // to 10 x 6 before the blit.
    int rw = (w + 3) / 4 * 4, rh = (h + 3) / 4 * 4;
    Image decoded(rw, rh, RGBA32);
    const uint8_t* source = m_Data + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level) +
                            size_t(imageIndex) * size_t(m_CompleteImageSize);
    // Bytes from this mip to the end of the last image, which tells the decoder how far it may
    // read.
    size_t available = size_t(int64_t(m_CompleteImageSize) * m_ImageCount - (source - m_Data));
    if (decoded.IsEmpty() || !DecompressNativeTextureFormat(m_TextureFormat, w, h, source, available, rw, rh,
                                                            decoded.GetImageData()))
        return false;
    blit(decoded.ClipImage(0, 0, w, h));
    return true;
}

bool Texture2D::CopyToImage(ImageReference& image, int imageIndex) const { return ExtractImage(&image, imageIndex, true); }

int Texture2D::UploadFlags(bool dontUseSubImage, bool uploaded) const
{
    // Creation flag 8 moves to bit 2 of the result (8 >> 2 = 2). Bit 1 is set for an id that was
    // never uploaded, as there is no existing image to update, or when the caller rules out a
    // partial update.
    return int((m_CreationFlags >> 2) & 2) | ((dontUseSubImage || !uploaded) ? 1 : 0);
}

namespace
{
// An image the upload hands the device: the texture's own pixels, or a copy at the device's sizes.
struct UploadImage
{
    uint8_t* data = nullptr;
    int width = 0, height = 0;
    TextureFormat format = ARGB32;
    int size = 0; // one image's bytes, with its mips
    // Set only for memory the upload allocated. Copying the record copies this flag too, so two
    // records can claim one buffer until FreeUploadImages sorts it out.
    bool owned = false;
};

// The texture's own pixels, as the copies read them.
struct UploadSource
{
    const Texture2D& texture;
    const uint8_t* data;
    int width, height;
    TextureFormat format;
    // The first two describe the stored pixels, while mipCount belongs to the device size and can
    // exceed the stored chain.
    int completeImageSize, imageCount, mipCount;
    bool mipMap;
};

// A zeroed image at the device's size for `format`; none when its bytes do not fit.
void AllocateUploadImage(const UploadSource& source, UploadImage& image, TextureFormat format)
{
    image.format = format;
    image.width = source.texture.GetGLSizeFor(source.width, format);
    image.height = source.texture.GetGLSizeFor(source.height, format);
    int64_t one = source.mipMap ? CalculateImageMipMapSize(image.width, image.height, format)
                                : CalculateImageSize(image.width, image.height, format);
    int64_t all = one * source.imageCount;
    image.size = int(one);
    // A size that is zero, negative or too large gives no buffer, and the fill steps then pass
    // over this image. The size members are set even so; data alone tells whether there is a
    // buffer.
    image.data = all > 0 && all < INT32_MAX ? static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemTexture, size_t(all) + 16, 32))
                                            : nullptr;
    // Zeroed so that parts no copy reaches, such as a mip whose extraction fails, have a defined
    // content.
    if (image.data)
        std::memset(image.data, 0, size_t(all));
    image.owned = image.data != nullptr;
}

// One mip of one image into the unstretched copy: compressed blocks copied as they are, other formats
// extracted unstretched.
void CopyUnstretchedMip(const UploadSource& source, const UploadImage& unstretched, int image, int mip)
{
    int w = Shifted(unstretched.width, mip), h = Shifted(unstretched.height, mip);
    uint8_t* dst = unstretched.data + size_t(image) * size_t(unstretched.size) +
                   CalculateMipMapOffset(unstretched.width, unstretched.height, source.format, mip);
    if (!IsCompressedTextureFormat(source.format))
    {
        // A view straight into the copy, so ExtractImage writes the mip in place and pads it up to
        // the device size.
        ImageReference view(w, h, GetRowBytesFromWidthAndFormat(w, source.format), source.format, dst);
        source.texture.ExtractImage(&view, image, false);
        return;
    }
    int dataMips = source.mipMap ? CalculateMipMapCount3D(source.width, source.height, 1) : 1;
    // The device chain can be longer than the stored one; its extra small mips repeat the last
    // stored level.
    int level = std::min(mip, dataMips - 1);
    const size_t offset = size_t(image) * size_t(source.completeImageSize) +
                          size_t(CalculateMipMapOffset(source.width, source.height, source.format, level));
    const size_t total = size_t(source.completeImageSize) * size_t(source.imageCount);
    // Space left in the whole buffer from this mip on, which bounds the write just as the
    // remaining source bytes bound the read. The comparison of offset and total below keeps the
    // unsigned subtraction from wrapping round.
    const size_t room = size_t(unstretched.size) * size_t(source.imageCount) - size_t(dst - unstretched.data);
    CopyCompressedBlocks(source.format, source.data + offset, offset < total ? total - offset : 0,
                         Shifted(source.width, level), Shifted(source.height, level), dst, room, w, h, true);
}

// The device-size copies of every mip of every image: the main one stretched (none for padded
// lightmaps), the unstretched one at the texture's own size.
void FillUploadImages(const UploadSource& source, UploadImage& main, UploadImage& unstretched, bool padded)
{
    // Stretching needs single pixels, so a compressed source becomes RGBA32 in the main copy. The
    // unstretched copy keeps the compressed format.
    if (!padded)
        AllocateUploadImage(source, main, IsCompressedTextureFormat(source.format) ? RGBA32 : source.format);
    AllocateUploadImage(source, unstretched, source.format);
    for (int image = 0; image < source.imageCount; ++image)
        for (int mip = 0; mip < source.mipCount; ++mip)
        {
            // Each copy is filled only if its buffer exists, so one failed allocation does not
            // stop the other.
            if (!padded && main.data && main.width > 0 && main.height > 0)
            {
                int w = Shifted(main.width, mip), h = Shifted(main.height, mip);
                ImageReference view(w, h, GetRowBytesFromWidthAndFormat(w, main.format), main.format,
                                    main.data + size_t(image) * size_t(main.size) +
                                        CalculateMipMapOffset(main.width, main.height, main.format, mip));
                source.texture.ExtractImage(&view, image, true);
            }
            if (unstretched.data && unstretched.width > 0 && unstretched.height > 0)
                CopyUnstretchedMip(source, unstretched, image, mip);
        }
}

// Frees the copies the upload made, never the texture's own pixels, and a shared copy once.
void FreeUploadImages(UploadImage& main, UploadImage& unstretched, const uint8_t* own)
{
    for (UploadImage* record : {&main, &unstretched})
        if (record->owned && record->data != own)
        {
            ZANTH_FREE(kMemTexture, record->data);
            // When both records share a buffer, the second gives up its claim before the loop
            // reaches it, which prevents a double free.
            if (record == &main && unstretched.data == main.data)
                unstretched.owned = false;
            record->owned = false;
        }
}
} // namespace

// Sends the pixels as they are if the device accepts the size, and otherwise builds copies that it
// does accept. Without pixels it logs an error and leaves the device texture alone. On the way it
// updates the texel size, the id map and the uploaded flags, and at the end it may free the
// pixels.
void Texture2D::Upload(bool dontUseSubImage)
{
    NoteContentChange();
    ++m_UploadCount;
    // Once such a texture is on the device its stored pixels are not sent again; only the settings
    // are refreshed.
    if (m_DeviceUploadsOnly && m_Uploaded)
    {
        ApplySettings();
        return;
    }
    if (m_Data == nullptr)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "No Texture memory available to upload");
        return;
    }
    // Batch mode uploads nothing, and the texture stays not uploaded.
    if (m_Width == 0 || m_Height == 0 || !HasGfxDevice())
        return;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;

    const UploadImage own{m_Data, m_Width, m_Height, m_TextureFormat, m_CompleteImageSize * m_ImageCount, false};
    // Both start as unowned views of m_Data, so the direct path copies and frees nothing.
    UploadImage main = own, unstretched = own;
    int block = GetTextureFormatBlockSize(m_TextureFormat);
    // A compressed texture must fill whole blocks to go up unchanged: with blocks of 4 a width of
    // 10 leaves 2 over and takes the copying path, even where other sizes are allowed.
    bool blockAligned = m_Width % block == 0 && m_Height % block == 0;
    if (blockAligned && (m_PowerOfTwo || CanUseOwnSize()))
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
    else
    {
        const bool padded = m_LightmapFormat == 6;
        const UploadSource source{*this, m_Data, m_Width, m_Height, m_TextureFormat,
                                  m_CompleteImageSize, m_ImageCount, GetMipCount(), m_MipMap};
        FillUploadImages(source, main, unstretched, padded);
        if (padded)
        {
            // A padded lightmap has no stretched version: its unstretched copy becomes the main
            // image, and no second texture is sent.
            main = unstretched;
            unstretched = own;
        }
    }
    if (m_LightmapFormat == 6)
    {
        // The device size follows the image really sent, and the texel size must match it for
        // lookups to hit the right pixels.
        m_GLWidth = main.width;
        m_GLHeight = main.height;
        SetTexelSize(1.0f / float(m_GLWidth), 1.0f / float(m_GLHeight));
    }

    GfxDevice& device = GetGfxDevice();
    int mipCount = GetMipCount();
    // At least one mip always remains: with 8 mips a limit of 3 skips 3 and a limit of 10 skips 7;
    // a texture without mips skips none.
    int skip = std::max(0, std::min(GetMasterTextureLimit(), mipCount - 1));
    int colorSpace = GetUploadColorSpace();
    if (main.data)
        device.UploadTexture2D(m_TexID, TextureDimension(m_TextureDimension), main.data,
                               main.size * m_ImageCount, main.width, main.height, main.format, mipCount,
                               uint32_t(UploadFlags(dontUseSubImage, m_Uploaded)), skip, m_LightmapFormat, colorSpace);
    EnterTextureID(m_TexID, this);
    m_TextureSettings.Apply(m_TexID, m_TextureDimension, m_MipMap, colorSpace);
    m_Uploaded = true;

    // The second texture exists only where the main one was stretched, so GetUnstretchedTextureID
    // can offer the pixels at their own scale.
    if ((m_Width != m_GLWidth || m_Height != m_GLHeight) && m_LightmapFormat != 6 && unstretched.data)
    {
        // Read before the flag is set, because UploadFlags must know whether this id was on the
        // device before this call.
        bool wasUploaded = m_UnstretchedUploaded;
        m_UnstretchedUploaded = true;
        device.UploadTexture2D(m_UnstretchedTexID, TextureDimension(m_TextureDimension), unstretched.data,
                               unstretched.size * m_ImageCount, unstretched.width, unstretched.height,
                               unstretched.format, mipCount, uint32_t(UploadFlags(dontUseSubImage, wasUploaded)), skip,
                               m_LightmapFormat, colorSpace);
        EnterTextureID(m_UnstretchedTexID, this);
        m_TextureSettings.Apply(m_UnstretchedTexID, m_TextureDimension, m_MipMap, colorSpace);
    }
    FreeUploadImages(main, unstretched, m_Data);
    // The size is cleared along with the pixels, so later byte counts come out as zero. From here
    // on RecreateDeviceTexture has to go back to disk.
    if (!m_IsReadable)
    {
        FreePixelData();
        m_CompleteImageSize = 0;
    }
}

// Replaces the base version instead of calling it, so that the second id gets the same settings
// while the change is counted and the entries are notified just once.
void Texture2D::ApplySettings()
{
    NoteContentChange();
    int colorSpace = GetUploadColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMaps(), colorSpace);
    if (m_UnstretchedUploaded)
        m_TextureSettings.Apply(m_UnstretchedTexID, GetDimension(), HasMipMaps(), colorSpace);
    NotifyMipBiasChanged();
}

void Texture2D::ReleaseDeviceTexture(bool force)
{
    // RecreateDeviceTexture refuses these textures, so dropping their device copy without force
    // would lose it.
    if (m_NotReloadable && !force)
        return;
    DeleteDeviceTextures();
}

void Texture2D::RecreateDeviceTexture()
{
    if (m_NotReloadable)
        return;
    // With pixels in memory a full upload is enough. A readable texture takes this path even
    // without pixels, and Upload then logs the error.
    if (m_Data || m_IsReadable)
    {
        Upload(true);
        return;
    }
    // Reading the object again overwrites the settings with the stored ones, so changes made at
    // run time are kept aside and applied afterwards.
    GLTextureSettings saved = m_TextureSettings;
    ReloadPersistentObjectFromDisk(this);
    m_TextureSettings = saved;
    ApplySettings();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    // A texture just created from code has no pixels until InitTexture gives it storage; leaving
    // here avoids the error Upload would log.
    if ((mode == kAwakeFromLoadManagerFromCode || mode == kAwakeFromLoadCreatedFromCode) && m_Data == nullptr)
        return;
    // The queue may have uploaded this texture already, and a second upload would repeat the work.
    if ((mode & 2) && m_Uploaded)
        return;
    Upload(false);
}

// Only queues the texture and leaves the device alone; ProcessUploadQueue does the upload. The
// queue holds a plain pointer, which the destructor takes out again.
void Texture2D::AwakeFromLoadThreaded()
{
    {
        std::lock_guard<std::mutex> lock(g_UploadQueueMutex);
        g_UploadQueue.push_back(this);
    }
    // The loader yields so that the main thread's drain keeps pace.
    struct timespec pause = {0, 1000000};
    // One million nanoseconds, so each queued texture costs its loader thread at least about a
    // millisecond, unless a signal ends the sleep early.
    nanosleep(&pause, nullptr);
}

void Texture2D::ProcessUploadQueue()
{
    std::unique_lock<std::mutex> lock(g_UploadQueueMutex);
    std::vector<Texture2D*> queued;
    // Swapping empties the shared queue in one step; textures queued from now on wait for the next
    // drain.
    queued.swap(g_UploadQueue);
    int64_t total = 0;
    for (Texture2D* texture : queued)
        total += texture->m_CompleteImageSize;
    // Up to 524288 bytes (512 KiB) the lock is released before uploading. Above that it stays
    // held, so loader threads block in AwakeFromLoadThreaded until the backlog is on the device.
    if (total <= 0x80000)
        lock.unlock();
    for (Texture2D* texture : queued)
        if (texture->m_Data)
            texture->Upload(false);
}

void Texture2D::RebuildMipMap()
{
    if (m_Data == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    // Works on the pixels in memory only, so a later Upload must bring the new mips to the device.
    // Each image has its own chain, m_CompleteImageSize bytes after the one before.
    for (int i = 0; i < m_ImageCount; ++i)
        CreateMipMap(m_Data + size_t(i) * size_t(m_CompleteImageSize), m_Width, m_Height, 1, m_TextureFormat);
}

// Serialization: the byte count of the image data must match what the size, format, mip flag and image
// count describe, or the stored data is dropped.
template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER_META(m_Width, 0x10);
    TRANSFER_META(m_Height, 0x10);
    TRANSFER_META(m_CompleteImageSize, 0x10);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", 0x1);
    TRANSFER_META(m_MipMap, 0x10);
    TRANSFER(m_IsReadable);
    TRANSFER_META(m_ReadAllowed, 0x10);
    // The order of these calls and the place of this alignment define the stored layout; reading
    // and writing share them, so a change breaks existing data.
    transfer.Align();
    TRANSFER_META(m_ImageCount, 0x10);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 0x1);
    TRANSFER(m_TextureSettings);
    TRANSFER(m_LightmapFormat);
    TRANSFER(m_ColorSpace);

    uint32_t byteCount = uint32_t(int64_t(m_CompleteImageSize) * m_ImageCount);
    if constexpr (TransferFunction::kIsReading)
    {
        transfer.TransferTypeless(&byteCount, "image data", 0x1);
        // Whatever the object held before must go before its storage pointer is replaced, as in a
        // reload from disk.
        FreePixelData();
        DeleteDeviceTextures();
        int64_t expected = -1;
        // Sides, format and image count are checked before the size functions see them, so damaged
        // data cannot lead to absurd sizes. If a check fails, expected stays -1, which no byte
        // count equals.
        if (m_Width >= 0 && m_Width <= kMaxTextureSide && m_Height >= 0 && m_Height <= kMaxTextureSide &&
            IsValidTextureFormat(m_TextureFormat) && m_ImageCount >= 0 && m_ImageCount <= 6)
        {
            int64_t one = m_MipMap ? CalculateImageMipMapSize(m_Width, m_Height, m_TextureFormat)
                                   : CalculateImageSize(m_Width, m_Height, m_TextureFormat);
            // A 4 x 4 RGBA32 texture without mips takes 64 bytes, so six images must come with
            // 384. The stored size of one image must agree as well, because image offsets are
            // computed from it.
            expected = one * m_ImageCount;
            if (one != m_CompleteImageSize)
                expected = -1;
        }
        if (expected != int64_t(byteCount) || byteCount == 0)
        {
            // An empty texture, with zero bytes both stored and expected, is accepted without a
            // message.
            if (byteCount != 0 || expected != 0)
                ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Texture data size does not match its size and format");
            transfer.TransferTypelessData(byteCount, nullptr);
            m_Width = m_Height = m_CompleteImageSize = m_ImageCount = 0;
            m_Data = nullptr;
        }
        else
        {
            m_Data = AllocatePixels(byteCount);
            transfer.TransferTypelessData(byteCount, m_Data);
        }
        // These values are not stored but derived from the size, format and device capabilities,
        // so they are worked out anew on each read.
        m_GLWidth = GetGLSize(m_Width);
        m_GLHeight = GetGLSize(m_Height);
        SetTexelSize(1.0f / float(std::max(1, m_GLWidth)), 1.0f / float(std::max(1, m_GLHeight)));
        // Follows the reading of the settings, because it may replace the stored wrap mode with
        // clamp on this device.
        UpdatePowerOfTwo();
    }
    else
    {
        // A texture whose pixels are not in memory writes a count of zero, so the count agrees
        // with the bytes that follow it.
        if (m_Data == nullptr)
            byteCount = 0;
        transfer.TransferTypeless(&byteCount, "image data", 0x1);
        transfer.TransferTypelessData(byteCount, m_Data);
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Texture2D)

Texture2D* NewTexture2DObject(AwakeFromLoadMode mode, MemoryLabel label)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, label, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    // Defaults must be in place before the object awakes, since awaking may already upload and
    // apply the settings. In the two modes for creation from code it returns without an upload, as
    // there are no pixels yet.
    texture->Reset();
    texture->AwakeFromLoad(mode);
    return texture;
}
