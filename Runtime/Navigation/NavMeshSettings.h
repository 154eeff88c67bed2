#pragma once

#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"

// The scene's navigation: the navigation mesh asset it walks on. Loading it starts the manager's crowd
// on the asset's runtime mesh; its class callbacks bracket the manager's lifetime.
class NavMeshSettings : public LevelGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit NavMeshSettings(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~NavMeshSettings() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override {}

    NavMesh* GetNavMeshAsset() const { return m_NavMesh; }
    // The asset's runtime mesh, null without one.
    dtNavMesh* GetInternalNavMesh() const;
    // Whether the baked connection could be given the instance id as its owner.
    bool IsOffMeshLinkOwnedBy(dtPolyRef ref, int instanceID) const;
    // The runtime mesh's answers; 0 without a mesh.
    dtStatus SetOffMeshLinkCostOverride(dtPolyRef ref, float cost) const;
    dtStatus SetOffMeshLinkActivated(dtPolyRef ref, bool activated) const;

    PPtr<NavMesh> m_NavMesh;
};

// The scene's navigation settings (manager-context slot 21); the pointer form is null before they exist.
NavMeshSettings& GetNavMeshSettings();
NavMeshSettings* GetNavMeshSettingsPtr();
