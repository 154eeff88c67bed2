/*
 * Keeps a video frame in processor memory, carries it to a device texture and lists the live video
 * textures for the passes over all of them. AllocateFrameBuffer settles three sizes, those of the
 * image, the device texture and the padded frame between them, and then has CreateFrameTexture
 * make the device texture. After that, new pixels are written into the frame and UploadFrameBuffer
 * sends them. The sizes are shared by all these steps, so they must describe the buffer at hand
 * whenever a frame is copied or uploaded.
 */
#include "Runtime/Audio/VideoTexture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Pixels/ImageReference.h"

namespace
{
// In order of construction; main thread only.
std::vector<BaseVideoTexture*>& VideoTextures()
{
    static std::vector<BaseVideoTexture*> textures;
    return textures;
}

// Stored little-endian, 255 is the bytes 255, 0, 0, 0: full alpha first, then black, as the ARGB32
// frame format has it.
const uint32_t kOpaqueBlackARGB = 255;

// Copies the highest set bit of value - 1 into all lower bits and adds one: 640 gives 639, then
// 1023, then 1024. Taking one off first keeps exact powers as they are, so 512 stays 512. Zero
// wraps round and comes back as zero.
int RoundUpToPowerOfTwo(int value)
{
    uint32_t v = uint32_t(value) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int(v + 1);
}
} // namespace

BaseVideoTexture::BaseVideoTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    VideoTextures().push_back(this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    // In a destructor a virtual call reaches this class's version, not a subclass's, so a subclass
    // must release whatever else it holds in its own destructor.
    FreeFrameBuffer();
    auto& textures = VideoTextures();
    auto it = std::find(textures.begin(), textures.end(), this);
    if (it != textures.end())
        textures.erase(it);
    GetGfxDevice().DeleteTexture(m_TexID);
}

bool BaseVideoTexture::CopyToImage(ImageReference& image, int) const
{
    // Fetched before the sizes are read, because an override may read back a new frame here and
    // change them. That is also why it isn't const and needs the cast.
    uint32_t* frame = const_cast<BaseVideoTexture*>(this)->GetFrameBuffer();
    if (frame == nullptr)
        return false;
    // The image leaves out the spare column, but the row stride must count it, or each row would
    // start one pixel further off.
    ImageReference source(m_ImageWidth, m_ImageHeight, m_PaddedWidth * 4, GetFrameFormat(), frame);
    image.BlitImage(source, 0);
    return true;
}

// Overwrites m_FrameAllocation without freeing it, so an existing buffer must be released first.
void BaseVideoTexture::AllocateFrameBuffer(int width, int height)
{
    m_ImageWidth = width;
    m_ImageHeight = height;
    if (gGraphicsCaps.npotLevel > 0)
    {
        m_TextureWidth = width;
        m_TextureHeight = height;
    }
    else
    {
        m_TextureWidth = RoundUpToPowerOfTwo(width);
        m_TextureHeight = RoundUpToPowerOfTwo(height);
    }
    // One spare column and row are added only where the device texture has room. A 640x480 image
    // in a 1024x512 texture is padded to 641x481; where the device takes 640x480 as it is, nothing
    // is added.
    m_PaddedWidth = width >= m_TextureWidth ? m_TextureWidth : width + 1;
    m_PaddedHeight = height >= m_TextureHeight ? m_TextureHeight : height + 1;
    if (m_IsReadable)
    {
        if (m_PaddedHeight == INT32_MAX)
        {
            ZANTH_LOG_ERROR("integer overflow in addition");
            return;
        }
        // One row more than the padded height, for the row ahead of the frame: 641 * 482 is 308962
        // pixels.
        const uint64_t count = uint64_t(uint32_t(m_PaddedWidth)) * uint64_t(uint32_t(m_PaddedHeight + 1));
        // The two top bits must be clear so that the size in bytes, four times the count, still
        // fits in 32 bits.
        if (m_PaddedWidth < 0 || m_PaddedHeight < 0 || count > UINT32_MAX || (count & 0xC0000000u) != 0)
        {
            ZANTH_LOG_ERROR("integer overflow in multiplication");
            return;
        }
        uint32_t* block = static_cast<uint32_t*>(ZANTH_MALLOC_ALIGNED(GetMemoryLabel(), size_t(count) * 4, 16));
        // The row ahead of the first keeps the allocation's base one row before the frame.
        m_FrameAllocation = block;
        m_FrameBuffer = block + m_PaddedWidth;
        std::fill_n(m_FrameBuffer, size_t(m_PaddedWidth) * size_t(m_PaddedHeight), kOpaqueBlackARGB);
    }
    CreateFrameTexture(false);
}

void BaseVideoTexture::FreeFrameBuffer() { ReleaseFrameAllocation(); }

void BaseVideoTexture::ReleaseFrameAllocation()
{
    // The padded width may have changed since the allocation (a camera's frames set it without one).
    if (m_FrameAllocation != nullptr)
        ZANTH_FREE(GetMemoryLabel(), m_FrameAllocation);
    m_FrameAllocation = nullptr;
    m_FrameBuffer = nullptr;
}

void BaseVideoTexture::CreateFrameTexture(bool uploadNow)
{
    if (m_IsReadable)
    {
        // When the frame fills the device texture it can be handed over directly. Otherwise the
        // texture is first made at full size in black, and the frame is later uploaded into its
        // corner.
        if (m_TextureWidth == m_PaddedWidth && m_TextureHeight == m_PaddedHeight)
            CreateDeviceTexture(m_FrameBuffer);
        else
        {
            const size_t words = size_t(m_TextureWidth) * size_t(m_TextureHeight);
            uint32_t small[500];
            std::vector<uint32_t> large;
            uint32_t* black = small;
            // Up to 499 pixels fit the stack array's test: 16x16 is 1024 bytes and stays there,
            // while 32x16 is 2048 bytes and goes to the vector.
            if (words * 4 >= sizeof(small))
            {
                large.assign(words, kOpaqueBlackARGB);
                black = large.data();
            }
            else
                std::fill_n(small, words, kOpaqueBlackARGB);
            CreateDeviceTexture(black);
            if (uploadNow)
                UploadFrameBuffer();
        }
        m_UpdatedThisFrame = true;
    }
    GetGfxDevice().SetTextureParams(m_TexID, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false,
                                    GetUploadColorSpace());
    // Tells which part of the device texture holds the image: 640x480 in 1024x512 gives 0.625 and
    // 0.9375.
    SetUVScale(float(m_ImageWidth) / float(m_TextureWidth), float(m_ImageHeight) / float(m_TextureHeight));
    NotifyUVScaleChanged();
}

// The pixels must cover the whole device texture, not just the padded frame. The old texture is
// deleted first and the new one takes the same ID.
void BaseVideoTexture::CreateDeviceTexture(const uint32_t* pixels)
{
    GfxDevice& device = GetGfxDevice();
    device.DeleteTexture(m_TexID);
    device.UploadTexture2D(m_TexID, kTexDim2D, reinterpret_cast<const uint8_t*>(pixels),
                           m_TextureWidth * m_TextureHeight * 4, m_TextureWidth, m_TextureHeight, GetFrameFormat(), 1, 1,
                           0, 0, GetUploadColorSpace());
    EnterTextureID(m_TexID, this);
}

void BaseVideoTexture::UploadFrameBuffer()
{
    if (m_FrameBuffer == nullptr)
    {
        // With no buffer there is nothing to send. A texture that isn't readable still counts as
        // updated, since its pixels don't come through this buffer.
        m_UpdatedThisFrame = !m_IsReadable;
        return;
    }
    // Repeats the last image row in the spare row, so that bilinear filtering at the edge doesn't
    // blend in black. For 640x480, row 479 is copied to row 480.
    if (m_PaddedHeight > m_ImageHeight && m_PaddedHeight >= 2 && m_PaddedWidth > 0)
        std::memcpy(m_FrameBuffer + size_t(m_ImageHeight) * m_PaddedWidth,
                    m_FrameBuffer + size_t(m_ImageHeight - 1) * m_PaddedWidth, size_t(m_PaddedWidth) * 4);
    // Then the last column is repeated, 639 into 640. The loop covers the spare row too, so
    // running after the row copy it also fills the corner.
    if (m_PaddedWidth > m_ImageWidth && m_PaddedWidth > 1)
        for (int y = 0; y < m_PaddedHeight; ++y)
        {
            uint32_t* row = m_FrameBuffer + size_t(y) * m_PaddedWidth;
            row[m_ImageWidth] = row[m_ImageWidth - 1];
        }
    GetGfxDevice().UploadTextureSubData2D(m_TexID, reinterpret_cast<const uint8_t*>(m_FrameBuffer),
                                          m_PaddedWidth * m_PaddedHeight * 4, 0, 0, 0, m_PaddedWidth, m_PaddedHeight,
                                          GetFrameFormat(), GetUploadColorSpace());
    m_UpdatedThisFrame = true;
    NoteContentChange();
}

void BaseVideoTexture::UpdateAllVideoTextures()
{
    // A texture's update may not add or remove textures, but copy the list all the same.
    std::vector<BaseVideoTexture*> textures = VideoTextures();
    for (BaseVideoTexture* texture : textures)
    {
        // Cleared for paused textures as well, and before UpdateFrame, which sets it again if a
        // new frame came.
        texture->m_UpdatedThisFrame = false;
        if (texture->m_IsPlaying)
            texture->UpdateFrame();
    }
}

void BaseVideoTexture::PauseAllVideoTextures()
{
    std::vector<BaseVideoTexture*> textures = VideoTextures();
    for (BaseVideoTexture* texture : textures)
        texture->Pause();
}

void BaseVideoTexture::StopAllVideoTextures()
{
    std::vector<BaseVideoTexture*> textures = VideoTextures();
    for (BaseVideoTexture* texture : textures)
    {
        texture->Stop();
        // Both calls do nothing in this class; they are there for subclasses that hold a device
        // texture of their own.
        texture->ReleaseDeviceTexture(false);
        texture->RecreateDeviceTexture();
    }
}

int BaseVideoTexture::GetVideoTextureCount() { return int(VideoTextures().size()); }
// The index isn't checked and must be below the count. Destroying a texture moves the later ones
// down by one.
BaseVideoTexture* BaseVideoTexture::GetVideoTexture(int index) { return VideoTextures()[size_t(index)]; }
