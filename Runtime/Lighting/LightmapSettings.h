#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"

class LightProbes;
class Texture2D;

// One lightmap: the textures bound as "zanth_Lightmap", "zanth_LightmapInd" and (not serialized)
// "zanth_LightmapThird".
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    PPtr<Texture2D> m_ThirdLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The device texture ids of one lightmap's three textures; 0 for a missing texture.
struct LightmapTextureIDs
{
    int32_t lightmap = 0;
    int32_t indirect = 0;
    int32_t third = 0;
};

enum
{
    kMaxLightmaps = 254, // lightmap indices 254 and 255 mark a renderer as not lightmapped
};

// The scene's baked lightmaps, how they were baked, and its light probes.
class LightmapSettings : public LevelGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit LightmapSettings(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LightmapSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    LightProbes* GetLightProbes() const;
    bool UseDualLightmapsInForward() const { return m_LightmapsMode == 1 && m_UseDualLightmapsInForward; }
    // The lightmaps of a scene loaded on top of this one, up to the limit of 254.
    void AppendLightmaps(const LightmapData* lightmaps, int count);
    // The device texture ids of every entry again.
    void UpdateLightmapTextures();

    const DynamicArray<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    const DynamicArray<LightmapTextureIDs>& GetLightmapTextureIDs() const { return m_LightmapTextureIDs; }

    PPtr<LightProbes> m_LightProbes;
    DynamicArray<LightmapData> m_Lightmaps;
    int32_t m_LightmapsMode = 1; // 0 single, 1 dual, 2 directional
    int32_t m_BakedColorSpace = 0;
    bool m_UseDualLightmapsInForward = false;

private:
    DynamicArray<LightmapTextureIDs> m_LightmapTextureIDs;
};

// The scene's lightmap settings (manager slot 20); null when the level has none.
LightmapSettings* GetLightmapSettingsPtr();
LightmapSettings& GetLightmapSettings();
// The scene's light probes, null when none.
LightProbes* GetLightProbes();

// Marks where probes were placed when baking; carries nothing at run time.
class LightProbeGroup : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(LightProbeGroup, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit LightProbeGroup(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LightProbeGroup() override;

    void AddToManager() override {}
    void RemoveFromManager() override {}
};
