/*
 * Keeps the scene's lightmaps together with a parallel list of their device texture ids. The id
 * list is derived data: it is not serialized, and it is rebuilt after loading and after lightmaps
 * are appended. The free functions find the settings through the manager context, and the light
 * probes are reached through the settings.
 */
#include "Runtime/Lighting/LightmapSettings.h"

#include <algorithm>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
int32_t TextureIDOf(const PPtr<Texture2D>& reference)
{
    // The reference is resolved once into a raw pointer, so the null test and the id read see the
    // same texture.
    Texture2D* texture = reference;
    return texture != nullptr ? int32_t(texture->GetTextureID().m_ID) : 0;
}
} // namespace

template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
}

// ----- LightmapSettings -----

void LightmapSettings::RegisterClass() { RegisterObjectClass<LightmapSettings>(kConcreteClass); }

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_Lightmaps(label), m_LightmapTextureIDs(label)
{
}

LightmapSettings::~LightmapSettings() = default;

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    // The last field is a lone bool; aligning pads the stream so that whatever follows starts on a
    // boundary.
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(LightmapSettings)

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateLightmapTextures();
}

LightProbes* LightmapSettings::GetLightProbes() const { return m_LightProbes; }

void LightmapSettings::AppendLightmaps(const LightmapData* lightmaps, int count)
{
    const int n = int(m_Lightmaps.size());
    int k = count;
    if (n + k > kMaxLightmaps)
    {
        // With 250 lightmaps present and 10 to add, 4 are allowed: the first 4 are taken and the
        // other 6 dropped. The max keeps the result at 0 when the list is already longer than the
        // limit, since loading does not cap it.
        const int allowed = std::max(kMaxLightmaps - n, 0);
        ZANTH_LOG_ERROR("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only %i "
                        "lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.",
                        k, int(kMaxLightmaps), allowed);
        k = allowed;
    }
    if (k <= 0)
        return;
    // The resize can move the storage, so lightmaps must not point into m_Lightmaps itself.
    m_Lightmaps.resize(size_t(n + k));
    for (int i = 0; i < k; ++i)
        m_Lightmaps[size_t(n + i)] = lightmaps[i];
    UpdateLightmapTextures();
}

// Entry i of the ids belongs to entry i of m_Lightmaps, with 0 standing in for missing textures so
// that the positions still match. The ids are a snapshot: code that changes the public m_Lightmaps
// directly has to call this afterwards.
void LightmapSettings::UpdateLightmapTextures()
{
    m_LightmapTextureIDs.clear();
    m_LightmapTextureIDs.reserve(m_Lightmaps.size());
    for (const LightmapData& data : m_Lightmaps)
    {
        LightmapTextureIDs ids;
        ids.lightmap = TextureIDOf(data.m_Lightmap);
        ids.indirect = TextureIDOf(data.m_IndirectLightmap);
        ids.third = TextureIDOf(data.m_ThirdLightmap);
        m_LightmapTextureIDs.push_back(ids);
    }
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return ObjectCast<LightmapSettings>(GetManagerPtrFromContext(ManagerContext::kLightmapSettings));
}

// Dereferences without a test, so it is for callers that know the level has lightmap settings;
// others use the pointer version.
LightmapSettings& GetLightmapSettings() { return *GetLightmapSettingsPtr(); }

LightProbes* GetLightProbes()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

// ----- LightProbeGroup -----

void LightProbeGroup::RegisterClass() { RegisterObjectClass<LightProbeGroup>(kConcreteClass); }

LightProbeGroup::LightProbeGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

LightProbeGroup::~LightProbeGroup() = default;

template<class TransferFunction>
void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(LightProbeGroup)
