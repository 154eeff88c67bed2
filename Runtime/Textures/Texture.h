#pragma once

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Pixels/TextureFormat.h"

class ImageReference;

// Sampling settings of a texture, stored as m_TextureSettings by each texture class.
struct GLTextureSettings
{
    int32_t m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = 0; // 0 repeat, 1 clamp

    void Reset() { *this = GLTextureSettings(); }
    // The one road by which settings reach the device.
    void Apply(TextureID texture, int dimension, bool hasMipMaps, int colorSpace) const;
    // The anisotropy the device gets under the global mode and limits.
    int EffectiveAniso() const;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// Base of every texture: its device id, sampling settings, the texture entries that show it, and the
// process-wide texture state (master texture limit, anisotropy mode and limits, the id map).
class Texture : public NamedObject, public ShaderTexture
{
    ZANTH_DECLARE_OBJECT_CLASS(Texture, NamedObject)
public:
    explicit Texture(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture() override;

    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;

    virtual int GetDimension() const = 0;
    virtual bool CopyToImage(ImageReference& image, int imageIndex) const = 0;
    virtual TextureID GetUnstretchedTextureID() const { return m_TexID; }
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual bool CanUseOwnSize() const { return false; }
    virtual int GetGLWidth() const { return GetWidth(); }
    virtual int GetGLHeight() const { return GetHeight(); }
    virtual bool HasMipMaps() const = 0;
    virtual int GetMipCount() const = 0;
    virtual void ApplySettings();
    virtual void ReleaseDeviceTexture(bool force) = 0;
    virtual void RecreateDeviceTexture() = 0;

    TextureID GetTextureID() const { return m_TexID; }
    // Counts every upload and settings change of any texture: a drawing kept from an earlier frame is
    // stale once it moved.
    static uint32_t GetContentChangeCount();
    static void NoteContentChange();
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }

    // Each stores the value and reaches the device only on a change.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetMipBias(float bias);
    void SetLightmapFormat(int format);
    void SetColorSpace(int colorSpace);
    void SetStoredColorSpace(int colorSpace) { m_ColorSpace = colorSpace; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    int GetColorSpace() const { return m_ColorSpace; }
    // The colour space the device is told: the texture's under a linear project, else 0.
    int GetUploadColorSpace() const;

    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y) { m_TexelSizeX = x; m_TexelSizeY = y; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    void SetUVScale(float x, float y) { m_UVScaleX = x; m_UVScaleY = y; }

    // Texture entries that show this texture.
    int AddTexEnvUser(TexEnv* user) override;
    void RemoveTexEnvUser(int index) override;
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();
    void DetachAllTexEnvUsers();
    int GetTexEnvUserCount() const { return m_UserCount; }

    // ShaderTexture
    int GetShaderTextureID() const override { return int(m_TexID.m_ID); }
    int GetShaderTextureDimension() const override { return GetDimension(); }
    float GetShaderTexelSizeX() const override { return m_TexelSizeX; }
    float GetShaderTexelSizeY() const override { return m_TexelSizeY; }
    int GetShaderTextureWidth() const override { return GetGLWidth(); }
    int GetShaderTextureHeight() const override { return GetGLHeight(); }
    float GetShaderUVScaleX() const override { return m_UVScaleX; }
    float GetShaderUVScaleY() const override { return m_UVScaleY; }
    float GetShaderMipBias() const override { return m_TextureSettings.m_MipBias; }

    // Process-wide state.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit, bool reload = true);
    static void ReloadAll(bool unload, bool load, bool forceUnloadAll);
    static int GetAnisotropicFilteringMode();
    static void SetAnisotropicFilteringMode(int mode, bool force = false);
    static void SetUserAnisoLimits(int minimum, int maximum);
    static void GetUserAnisoLimits(int& minimum, int& maximum);
    // The texture behind a device id (entered after a successful upload).
    static Texture* FindTextureByID(TextureID id);
    static void EnterTextureID(TextureID id, Texture* texture);
    static void EraseTextureID(TextureID id);
    // Drops the process-wide state (tests, shut-down).
    static void ResetGlobalState();

protected:
    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    float m_UVScaleX = 1.0f, m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f, m_TexelSizeY = 1.0f;

private:
    TexEnv** m_Users = nullptr;
    int m_UserCount = 0;
    int m_UserCapacity = 0;
};

// Sizes as texture classes store them: a power of two (0 counts as one).
inline bool IsPowerOfTwoSize(int x) { return (x & (x - 1)) == 0; }
int NextPowerOfTwo(int x);
