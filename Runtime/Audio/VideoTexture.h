#pragma once

#include <cstdint>

#include "Runtime/Textures/Texture.h"

// The base of textures fed frame by frame from a video source: the frame and device sizes (rounded up to
// powers of two where the device needs it), an optional processor frame buffer with a spare row and
// column for filtering at the edges, the play state, and the registry of live video textures that the
// player loop updates, pauses and stops.
class BaseVideoTexture : public Texture
{
public:
    typedef Texture Super;
    explicit BaseVideoTexture(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~BaseVideoTexture() override;

    int GetRuntimeMemorySize() const override { return m_TextureWidth * m_TextureHeight * 4; }
    int GetDimension() const override { return kTexDim2D; }
    bool CopyToImage(ImageReference& image, int imageIndex) const override;
    int GetWidth() const override { return m_ImageWidth; }
    int GetHeight() const override { return m_ImageHeight; }
    bool HasMipMaps() const override { return false; }
    int GetMipCount() const override { return 1; }
    void ReleaseDeviceTexture(bool) override {}
    void RecreateDeviceTexture() override {}

    virtual void AllocateFrameBuffer(int width, int height);
    virtual void FreeFrameBuffer();
    // The processor frame (paddedHeight rows of paddedWidth pixels), null when none.
    virtual uint32_t* GetFrameBuffer() { return m_FrameBuffer; }
    virtual void UpdateFrame() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsVideoPlaying() const { return m_IsPlaying; }
    virtual int GetRotationAngle() { return 0; }
    virtual bool IsVerticallyMirrored() { return false; }
    virtual TextureFormat GetFrameFormat() const { return ARGB32; }
    virtual bool CanChangeReadable(bool readable) { return readable; }

    void CreateFrameTexture(bool uploadNow);
    void CreateDeviceTexture(const uint32_t* pixels);
    void UploadFrameBuffer();

    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    int GetPaddedWidth() const { return m_PaddedWidth; }
    int GetPaddedHeight() const { return m_PaddedHeight; }
    bool IsUpdatedThisFrame() const { return m_UpdatedThisFrame; }
    bool IsReadable() const { return m_IsReadable; }

    // The registry passes: each frame, at level loads, at shut-down.
    static void UpdateAllVideoTextures();
    static void PauseAllVideoTextures();
    static void StopAllVideoTextures();
    static int GetVideoTextureCount();
    static BaseVideoTexture* GetVideoTexture(int index);

protected:
    // Frees the frame buffer's allocation (its base, not the frame), when there is one.
    void ReleaseFrameAllocation();

    uint32_t* m_FrameBuffer = nullptr;
    uint32_t* m_FrameAllocation = nullptr;
    int m_ImageWidth = 16, m_ImageHeight = 16;
    int m_TextureWidth = 16, m_TextureHeight = 16;
    int m_PaddedWidth = 0, m_PaddedHeight = 0;
    bool m_IsPlaying = false;
    bool m_UpdatedThisFrame = false;
    bool m_IsReadable = true;
};
