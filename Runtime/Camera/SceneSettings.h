#pragma once

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"

class OcclusionData;
class OcclusionPortal;
class Renderer;

// A level's baked occlusion data: the data blob, the renderers it was baked for and its portals.
class SceneSettings : public LevelGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(SceneSettings, LevelGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit SceneSettings(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SceneSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    // Builds the data from a blob (the bake's side and tests); an empty blob leaves none.
    void SetOcclusionBytes(const uint8_t* bytes, size_t size);
    const DynamicArray<PPtr<Renderer>>& GetPVSObjectsArray() const { return m_PVSObjectsArray; }
    const DynamicArray<PPtr<OcclusionPortal>>& GetPVSPortalsArray() const { return m_PVSPortalsArray; }
    DynamicArray<PPtr<Renderer>>& GetPVSObjectsArray() { return m_PVSObjectsArray; }
    DynamicArray<PPtr<OcclusionPortal>>& GetPVSPortalsArray() { return m_PVSPortalsArray; }

private:
    void ReleaseOcclusionData();

    OcclusionData* m_OcclusionData = nullptr;
    uint32_t m_OcclusionDataSize = 0;
    DynamicArray<PPtr<Renderer>> m_PVSObjectsArray{kMemRenderer};
    DynamicArray<PPtr<OcclusionPortal>> m_PVSPortalsArray{kMemRenderer};
};

SceneSettings* GetSceneSettingsPtr();
