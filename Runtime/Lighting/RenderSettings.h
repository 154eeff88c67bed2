#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"

class Material;
class Texture2D;

// The scene's fog, ambient light, skybox material and halo and flare settings. Fog and the halo
// texture reach the shaders when the settings load; the loops hand the ambient to the device.
class RenderSettings : public LevelGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit RenderSettings(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~RenderSettings() override;

    // The class's start-up: the "m_Ambient" rename and the light manager; then the built-in textures;
    // clean-up destroys the light manager.
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The ambient colour (linear in a linear project) times 0.5 to the device.
    void SetupAmbient() const;
    // The fog mode and the fog vectors of the shaders.
    void ApplyFogParams() const;
    // "_HaloFalloff": the halo texture or the built-in one.
    void ApplyHaloTexture() const;
    // The spot cookie, else the built-in "Soft.psd"; null when neither exists.
    Texture2D* GetSpotCookie() const;
    // 1 − exp(−(distance · density)²) with fog on, whatever the mode; 0 with fog off.
    float CalcFogFactor(float distance) const;

    bool m_Fog = false;
    ColorRGBAf m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    int32_t m_FogMode = 3;
    float m_FogDensity = 0.01f;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    ColorRGBAf m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
};

// The scene's render settings (manager slot 18); null when the level has none.
RenderSettings* GetRenderSettingsPtr();
RenderSettings& GetRenderSettings();
