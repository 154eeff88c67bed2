#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;
struct SubstanceOutput;

// Size and format of a texture's kept pixels; width 0 means there are none.
struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 60;

    static const char* GetTypeString() { return "TextureParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// One output texture of a procedural material: a one-pixel placeholder, the pixels kept in the asset,
// or whatever the material last generated for it.
class ProceduralTexture : public Texture
{
    ZANTH_DECLARE_OBJECT_CLASS(ProceduralTexture, Texture)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum UploadState : int32_t
    {
        kUploadNothing = 0,
        kUploadPlaceholder = 1,
        kUploadBaked = 3,
        kUploadGenerated = 4,
    };
    enum RuntimeFlags : uint32_t
    {
        kFlagHasDeviceTexture = 0x2,
        kFlagBindOnUpload = 0x4,
    };
    // A format that matches no real one: the first generated upload always creates the device texture.
    static constexpr int32_t kNoFormat = 60;

    explicit ProceduralTexture(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ProceduralTexture() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    int GetDimension() const override { return kTexDim2D; }
    bool CopyToImage(ImageReference&, int) const override { return false; }
    int GetWidth() const override { return m_UploadedWidth.load(std::memory_order_relaxed); }
    int GetHeight() const override { return m_UploadedHeight; }
    bool HasMipMaps() const override { return m_UploadedMipCount != 1; }
    int GetMipCount() const override { return m_UploadedMipCount; }
    void ReleaseDeviceTexture(bool force) override;
    void RecreateDeviceTexture() override;

    // A copy for an instantiated material: it starts with the placeholder and points the material's
    // properties at itself on its first generated upload.
    static ProceduralTexture* Clone(const ProceduralTexture& source, ProceduralMaterial* material);
    // Uploads a generated output (mip count 0 becomes the full chain); the caller keeps the buffer.
    void UploadSubstanceTexture(SubstanceOutput& output);
    void SetOwnerMaterial(ProceduralMaterial* material);
    ProceduralMaterial* GetOwnerMaterial() const { return m_CachedMaterial; }
    // The material the texture names, when it is alive.
    ProceduralMaterial* FindLiveMaterial() const;
    void ResetUploadedSize();

    // High half: the output's UID in the package (names its cache file); low half: in the linked graph.
    uint32_t GetPackageUID() const { return uint32_t(m_SubstanceTextureUID >> 32); }
    uint32_t GetLinkedUID() const { return uint32_t(m_SubstanceTextureUID); }
    void SetLinkedUID(uint32_t uid) { m_SubstanceTextureUID = (m_SubstanceTextureUID & 0xFFFFFFFF00000000ull) | uid; }
    uint32_t GetAlphaPackageUID() const { return uint32_t(m_AlphaSourceUID >> 32); }
    uint32_t GetAlphaLinkedUID() const { return uint32_t(m_AlphaSourceUID); }
    void SetAlphaLinkedUID(uint32_t uid) { m_AlphaSourceUID = (m_AlphaSourceUID & 0xFFFFFFFF00000000ull) | uid; }
    void SetAlphaPackageUID(uint32_t uid) { m_AlphaSourceUID = (m_AlphaSourceUID & 0xFFFFFFFFull) | (uint64_t(uid) << 32); }

    int32_t GetUploadState() const { return m_UploadState; }
    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    void SetBakedPixels(std::vector<uint8_t> data, const TextureParameters& parameters);
    void SetFormat(int32_t format);
    TextureID GetSourceTextureID() const { return m_SourceTextureID; }
    void SetMaterialReference(ProceduralMaterial* material);
    PPtr<ProceduralMaterial> GetMaterialReference() const { return m_SubstanceMaterial; }

    uint64_t m_SubstanceTextureUID = 0;
    uint32_t m_UIDBeforeShuffle = 0;
    int32_t m_Type = 0;
    int32_t m_AlphaSource = 0;
    uint64_t m_AlphaSourceUID = 0;
    bool m_AlphaSourceIsGrayscale = true;
    int32_t m_Mipmaps = 0;

private:
    void UpdateTextureFormat();
    void UploadPlaceholder();
    void UploadBaked();
    void BindToMaterial();

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_CachedMaterial = nullptr;
    uint32_t m_RuntimeFlags = 0;
    int32_t m_UploadState = kUploadNothing;
    int32_t m_Format = 0;
    TextureFormat m_TextureFormat = TextureFormat(0);
    std::atomic<int32_t> m_UploadedWidth{0}; // the worker asks whether pixels ever arrived
    int32_t m_UploadedHeight = 0;
    int32_t m_UploadedMipCount = 0;
    int32_t m_UploadedFormat = kNoFormat;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_SourceTextureID;
};

// Output format code of a procedural texture to its texture format: 0 PVRTC_RGBA4, 2 PVRTC_RGB4, any
// other RGBA32.
TextureFormat GetProceduralTextureFormat(int32_t format);
// Bytes of a mip chain of mipCount levels; -1 when the chain has no size (bad values, or past int64_t).
int64_t ProceduralChainBytes(int width, int height, TextureFormat format, int mipCount);
// Levels of a full chain down to 1 × 1.
int ProceduralFullChainCount(int width, int height);
