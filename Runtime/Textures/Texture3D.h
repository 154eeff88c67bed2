/*
 * Declares two textures that differ in where their pixels live. One keeps a pointer and a byte
 * count for pixel memory next to its upload flag, so a lost device texture can be filled again
 * through Upload. The other holds sizes, tile sizes and a format, and its overrides that would
 * need pixel memory do nothing or report failure. Code that works on a Texture pointer must
 * therefore check the result of CopyToImage.
 */
#pragma once

#include "Runtime/Textures/Texture.h"

// A volume texture: width x height x depth pixels of an uncompressed format with an optional 3D mip chain.
class Texture3D : public Texture
{
    ZANTH_DECLARE_OBJECT_CLASS(Texture3D, Texture)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Texture3D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture3D() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // Counts the bytes of the pixel memory, not those of the device copy.
    int GetRuntimeMemorySize() const override { return int(m_DataSize); }

    int GetDimension() const override { return kTexDim3D; }
    bool CopyToImage(ImageReference& image, int imageIndex) const override;
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    int GetDepth() const { return m_Depth; }
    bool HasMipMaps() const override { return m_MipMap; }
    int GetMipCount() const override;
    void ReleaseDeviceTexture(bool force) override;
    // Asks for a full upload, since a fresh device texture has no storage that a sub-image update
    // could write into.
    void RecreateDeviceTexture() override { Upload(true); }

    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMap);
    void Apply(bool updateMipmaps);
    bool Upload(bool dontUseSubImage);
    void RebuildMipMaps();

    // Null until storage is set; the caller gets the live memory, not a copy.
    uint8_t* GetImageDataPointer() const { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    TextureFormat GetFormat() const { return TextureFormat(m_Format); }
    bool IsUploaded() const { return m_Uploaded; }

private:
    void FreePixelData();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    uint32_t m_Format = 5;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_MipMap = false;
    bool m_Uploaded = false;
};

// A texture whose pixels live only on the device: the object keeps and serializes its description.
class SparseTexture : public Texture
{
    ZANTH_DECLARE_OBJECT_CLASS(SparseTexture, Texture)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit SparseTexture(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SparseTexture() override;

    void MainThreadCleanup() override;
    int GetDimension() const override { return kTexDim2D; }
    // There is no pixel memory to copy from, so the request is refused.
    bool CopyToImage(ImageReference&, int) const override { return false; }
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    // The count includes the base level: 1 means no mips, 2 means one smaller level.
    bool HasMipMaps() const override { return m_MipCount > 1; }
    int GetMipCount() const override { return m_MipCount; }
    void ReleaseDeviceTexture(bool force) override;
    // Empty because no pixels are kept that could be uploaded again.
    void RecreateDeviceTexture() override {}

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_MipCount = 1;
    int32_t m_TileWidth = 1;
    int32_t m_TileHeight = 1;
    uint32_t m_Format = 5;
    bool m_Created = false;
};
