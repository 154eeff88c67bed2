#pragma once

#include "Runtime/Textures/Texture.h"

class GfxDevice;
struct TextureCaps;

// A texture that cameras, image effects and grab passes draw into. Its settings change only while it
// has no device surfaces; Create makes them, shrinking an oversized power-of-two request.
class RenderTexture : public Texture
{
    ZANTH_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit RenderTexture(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~RenderTexture() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    int GetRuntimeMemorySize() const override;
    int GetDimension() const override { return m_Dimension; }
    bool CopyToImage(ImageReference&, int) const override { return false; }
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    bool HasMipMaps() const override { return m_MipMap; }
    int GetMipCount() const override { return 1; }
    void ApplySettings() override;
    void ReleaseDeviceTexture(bool) override {}
    void RecreateDeviceTexture() override {}

    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetDimension(int dimension);
    void SetMipMap(bool mipMap);
    void SetSRGBReadWrite(bool sRGB);
    void SetGenerateMips(bool generate) { m_GenerateMips = generate; }
    void SetDepthOption(bool option) { m_DepthOption = option; }
    void SetPooledHint(bool hint) { m_PooledHint = hint; }
    void SetSurfaceOption(bool option) { m_SurfaceOption = option; }
    void SetFlipWhenBound(bool flip) { m_FlipWhenBound = flip; }
    // Stored as the screen stores its pixels where the device can, so that copying it to the screen is
    // a plain copy; drawn into and copied as any other, it may read upside down as a texture.
    void SetScreenLayout(bool screenLayout) { m_ScreenLayout = screenLayout; }

    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetSRGB() const { return m_SRGB; }
    bool GetDepthOption() const { return m_DepthOption; }
    bool GetFlipWhenBound() const { return m_FlipWhenBound; }
    bool GetScreenLayout() const { return m_ScreenLayout; }
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    RenderSurfaceHandle GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceHandle GetResolveSurface() const { return m_ResolveSurface; }
    RenderSurfaceHandle GetDepthSurface() const { return m_DepthSurface; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }

    bool Create();
    void DestroySurfaces();
    void UpdateTexelSize();

    // Binding (the device keeps the surfaces, this records the engine objects).
    static RenderTexture* CreateIfNeeded(RenderTexture* rt);
    static bool SetActive(RenderTexture* rt, int mipLevel = 0, int face = -1, uint32_t flags = 0);
    static bool SetActiveMultiple(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                  RenderTexture** rts, int mipLevel, int face, uint32_t flags);
    static RenderTexture* GetActive(int index = 0);
    static void ResolveAntiAliasedSurface(RenderTexture* rt);
    static void DiscardContents(RenderTexture* rt, bool color, bool depth);
    static void DiscardContents(RenderTexture* rt);
    static void Release(RenderTexture* rt);
    static void ReleaseAll();
    static void GrabPixels(RenderTexture* rt, int x, int y, int width, int height);
    static bool CorrectVerticalTexelSize(RenderTexture* rt, bool positive);
    static void SetSRGBWrite(RenderTexture* rt);
    // The device went away: forget the active textures.
    static void ResetActive();
    // Until cleared (null), making target active binds this depth surface in place of its own: an
    // image filter drawing into its stage's destination still tests against the scene's depth.
    static void SetDepthSubstitute(RenderTexture* target, RenderSurfaceHandle depth);

private:
    // The create steps: the size and formats checked and fitted to the device, then the surfaces.
    bool FitSettingsToDevice(const TextureCaps& caps, GfxDevice& device);
    bool CreateSurfaces(const TextureCaps& caps, GfxDevice& device);

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = 2;
    int32_t m_Dimension = kTexDim2D;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_SurfaceOption = false;
    bool m_PooledHint = false;
    bool m_DepthOption = false;
    bool m_FlipWhenBound = true;
    bool m_ScreenLayout = false;
    TextureID m_SecondaryTexID;
    RenderSurfaceHandle m_ColorSurface = nullptr;
    RenderSurfaceHandle m_ResolveSurface = nullptr;
    RenderSurfaceHandle m_DepthSurface = nullptr;
    int m_CountedBytes = 0;
    bool m_DepthSampled = false;
    bool m_Linked = false;
    RenderTexture* m_Prev = nullptr;
    RenderTexture* m_Next = nullptr;
};

int EstimateRenderTextureSize(int width, int height, int volumeDepth, int colorFormat, int depthFormat, int dimension,
                              bool mipMap);
// Bytes counted for created render textures.
int64_t GetRenderTextureMemory();

// Binds a texture to a global shader property with an unscaled entry.
void SetTextureGlobalProperty(Texture* texture, int propertyID);
