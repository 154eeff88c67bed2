#pragma once

#include <mutex>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Textures/Texture.h"

// A texture that keeps its pixels in memory: m_ImageCount images (six for a cube map), each with an
// optional mip chain. Uploads stretch or pad a copy when the device cannot take the texture's own size.
class Texture2D : public Texture
{
    ZANTH_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum
    {
        kMipMapFlag = 1,
        kKeepStorageFlag = 4,
        kUploadFlag2 = 8,
    };

    explicit Texture2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture2D() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    int GetRuntimeMemorySize() const override { return int(sizeof(Texture2D)); }

    int GetDimension() const override { return m_TextureDimension; }
    bool CopyToImage(ImageReference& image, int imageIndex) const override;
    TextureID GetUnstretchedTextureID() const override;
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    bool CanUseOwnSize() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMaps() const override { return m_MipMap; }
    int GetMipCount() const override;
    void ApplySettings() override;
    void ReleaseDeviceTexture(bool force) override;
    void RecreateDeviceTexture() override;

    virtual void Upload(bool dontUseSubImage);
    virtual bool InitTexture(int width, int height, TextureFormat format, uint32_t flags = kMipMapFlag,
                             int imageCount = 1, intptr_t nativeTexture = 0);
    void ApplyWithMips() { RebuildMipMap(); Upload(false); }
    void ApplyKeepMips() { Upload(false); }
    virtual void RebuildMipMap();

    int GetDataMipCount() const;
    // A view of one mip level of one image; false for no data or a compressed format.
    bool GetImageReference(ImageReference* image, int imageIndex = 0, int mip = 0) const;
    bool ExtractImage(ImageReference* destination, int imageIndex, bool stretch) const;
    int GetGLSize(int size) const { return GetGLSizeFor(size, m_TextureFormat); }
    int GetGLSizeFor(int size, TextureFormat format) const;

    // Pixel access (errors logged, neutral results).
    bool CheckReadable() const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& colour);
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    void SetPixels(int x, int y, int width, int height, int colourCount, const ColorRGBAf* colours, int mip = 0,
                   int image = 0);
    bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colours, int image = 0) const;
    bool CopyLevelToRGBA32(int mip, uint8_t* destination) const;
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                    bool rebuildMips);
    bool EncodeTo(DynamicArray<uint8_t>& buffer, int encoding, int quality = 75);
    bool EncodeToPNG(DynamicArray<uint8_t>& buffer) { return EncodeTo(buffer, 0, 0); }
    bool ResizeWithFormat(int width, int height, TextureFormat format, bool mipMap);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    // The preload thread's queue, drained on the main thread.
    static void ProcessUploadQueue();

    uint8_t* GetRawImageData() const { return m_Data; }
    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    bool IsReadable() const { return m_IsReadable; }
    // How many times the pixels went to the device: more than once, they may differ from those loaded.
    uint32_t GetUploadCount() const { return m_UploadCount; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUnloadable() const { return !m_NotReloadable; }
    void SetNotReloadable(bool value) { m_NotReloadable = value; }
    // Pixels kept by partial device uploads alone (a dynamic font's texture): once uploaded, the texture's
    // own uploads apply only its settings and never overwrite them with its memory copy.
    void SetDeviceUploadsOnly(bool value) { m_DeviceUploadsOnly = value; }
    bool IsDeviceUploadsOnly() const { return m_DeviceUploadsOnly; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsUnstretchedUploaded() const { return m_UnstretchedUploaded; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    TextureID GetUnstretchedID() const { return m_UnstretchedTexID; }

protected:
    void FreePixelData();
    void UpdatePowerOfTwo();
    void DeleteDeviceTextures();
    uint8_t* AllocatePixels(size_t bytes) const;
    int UploadFlags(bool dontUseSubImage, bool uploaded) const;

    uint8_t* m_Data = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    TextureFormat m_TextureFormat = ARGB32;
    int32_t m_CompleteImageSize = 0;
    TextureID m_UnstretchedTexID;
    int32_t m_ImageCount = 0;
    int32_t m_TextureDimension = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    uint32_t m_CreationFlags = 0;
    bool m_MipMap = false;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_UnstretchedUploaded = false;
    bool m_IsReadable = true;
    uint32_t m_UploadCount = 0;
    bool m_ReadAllowed = true;
    bool m_NotReloadable = false;
    bool m_DeviceUploadsOnly = false;
};

// A Texture2D made from code: produced, reset and awoken with the mode.
Texture2D* NewTexture2DObject(AwakeFromLoadMode mode = kAwakeFromLoadCreatedFromCode,
                              MemoryLabel label = kMemBaseObject);
