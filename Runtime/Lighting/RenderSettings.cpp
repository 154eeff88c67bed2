/*
 * Holds the scene's fog, ambient, halo and flare settings and pushes them into global shader and
 * device state. Loading applies the fog vectors and the halo texture and, depending on the mode,
 * refreshes the existing lights; the ambient colour waits for a separate SetupAmbient call.
 * Because the fields are public and the pushed values are copies, a changed fog field or halo
 * texture has no effect on shaders until it is applied again. The class hooks tie the light
 * manager's lifetime to this class.
 */
#include "Runtime/Lighting/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingShaderParams.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kTexture2DClassID = 28;
}

void RenderSettings::RegisterClass() { RegisterObjectClass<RenderSettings>(kConcreteClass); }

void RenderSettings::InitializeClass()
{
    // Data saved under the old name "m_Ambient" is read into the field that Transfer calls
    // "m_AmbientLight".
    RegisterNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    CreateLightManager();
}

void RenderSettings::PostInitializeClass() { InitBuiltinTextures(); }

void RenderSettings::CleanupClass() { DestroyLightManager(); }

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

RenderSettings::~RenderSettings() = default;

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", 2048);
    // The bool before this takes less than a full word, so the stream is padded before the colour.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 2048);
    transfer.Transfer(m_FogMode, "m_FogMode", 2048);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 2048);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 2048);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 2048);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", 2048);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 2048);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(RenderSettings)

void RenderSettings::Reset()
{
    // These values repeat the member initialisers in the header; a changed default has to be
    // changed in both places.
    Super::Reset();
    m_Fog = false;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = 3;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_SkyboxMaterial = PPtr<Material>();
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture = PPtr<Texture2D>();
    m_SpotCookie = PPtr<Texture2D>();
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Limits the two values to 0 to 1, so a density of 1.5 becomes 1; the fog distances and flare
    // values pass through as they are.
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
}

void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Without an attenuation texture the property keeps whatever it held before.
    if (Texture2D* attenuation = GetLightAttenuationTexture())
        GetGlobalProperties().SetTexture(LightingParams().lightTextureB0, attenuation);
    ApplyFogParams();
    ApplyHaloTexture();
    // The argument is the first light index to switch off, so 0 leaves no device light on from
    // before.
    GetGfxDevice().DisableLights(0);
    // Edited halo and flare settings reach the lights.
    if ((mode & 1) == 0)
    {
        // Runs when bit 0 of the mode is clear. The search is by Light's class id, which is what
        // the static casts below rely on.
        DynamicArray<Object*, alignof(Object*)> lights(kMemTempAlloc);
        Object::FindObjectsOfType(Light::kClassID, &lights, false);
        for (Object* object : lights)
        {
            static_cast<Light*>(object)->UpdateHalo();
            static_cast<Light*>(object)->UpdateFlare();
        }
    }
}

void RenderSettings::SetupAmbient() const
{
    const ColorRGBAf c = ToActiveColorSpace(m_AmbientLight);
    // The halving comes after the colour space conversion, as the two do not commute when the
    // conversion is a curve. Alpha is halved too: a converted 0.2, 0.2, 0.2, 1 reaches the device
    // as 0.1, 0.1, 0.1, 0.5.
    const float ambient[4] = {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f};
    GetGfxDevice().SetAmbient(ambient);
}

void RenderSettings::ApplyFogParams() const
{
    const int mode = m_Fog ? m_FogMode : 0;
    SetGlobalFogMode(mode);
    const LightingShaderParams& p = LightingParams();
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    // With fog off the vectors are still written, with harmless values: linear fog would start
    // only at 10000 units, and density 0 makes an exponential term exp(0) = 1, which is no fog.
    // Values from an earlier scene therefore do not linger.
    const float start = mode != 0 ? m_LinearFogStart : 10000.0f;
    const float end = mode != 0 ? m_LinearFogEnd : 20000.0f;
    const float density = mode != 0 ? m_FogDensity : 0.0f;
    // The scalar fills all four components, so a shader can read it from whichever one it likes.
    values.SetVector(p.fogStart, start, start, start, start);
    values.SetVector(p.fogEnd, end, end, end, end);
    values.SetVector(p.fogDensity, density, density, density, density);
    const ColorRGBAf color = ToActiveColorSpace(m_FogColor);
    values.SetVector(p.fogColor, color.r, color.g, color.b, color.a);
}

void RenderSettings::ApplyHaloTexture() const
{
    Texture2D* texture = m_HaloTexture;
    if (texture == nullptr)
        texture = GetHaloFalloffTexture();
    if (texture != nullptr)
        GetGlobalProperties().SetTexture(LightingParams().haloFalloff, texture);
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    if (Texture2D* cookie = m_SpotCookie)
        return cookie;
    // The built-in cookie is shared by all instances and looked up on first need. The flag is
    // separate from the pointer so that a failed lookup is remembered too and not repeated on each
    // call.
    static PPtr<Texture2D> builtin;
    static bool lookedUp = false;
    if (!lookedUp)
    {
        lookedUp = true;
        builtin = static_cast<Texture2D*>(GetBuiltinResourceTable().GetResource(kTexture2DClassID, EngineString("Soft.psd")));
    }
    return builtin;
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // At density 0.01 and distance 100, x is 1 and the factor is 1 − exp(−1), about 0.632; at
    // distance 0 it is 0.
    const float x = distance * m_FogDensity;
    return 1.0f - std::exp(-(x * x));
}

RenderSettings* GetRenderSettingsPtr()
{
    return ObjectCast<RenderSettings>(GetManagerPtrFromContext(ManagerContext::kRenderSettings));
}

RenderSettings& GetRenderSettings() { return *GetRenderSettingsPtr(); }
