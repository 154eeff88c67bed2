/*
 * Connects the scene's stored mesh asset to the navigation manager. Waking up creates the asset's
 * runtime mesh and hands it to the manager with its height query; destruction stops the crowd. The
 * off-mesh link calls are forwarded to the runtime mesh and tolerate its absence.
 */
#include "Runtime/Navigation/NavMeshSettings.h"

#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void NavMeshSettings::RegisterClass() { RegisterObjectClass<NavMeshSettings>(kConcreteClass); }

NavMeshSettings::NavMeshSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

NavMeshSettings::~NavMeshSettings()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->ClearNavMesh();
}

// Tied to the class, not to a settings object, so one manager serves successive settings.
void NavMeshSettings::InitializeClass() { CreateNavMeshManager(); }

void NavMeshSettings::CleanupClass() { DestroyNavMeshManager(); }

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(NavMeshSettings)

void NavMeshSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NavMeshManager* manager = GetNavMeshManager();
    if (NavMesh* asset = m_NavMesh)
    {
        // Comes before the two getters below, whose results go straight to the manager.
        asset->Create();
        if (manager)
            manager->LoadNavMesh(asset->GetInternalNavMesh(), asset->GetHeightQuery());
    }
    else if (manager)
    {
        manager->ClearNavMesh();
        // With no mesh this starts no crowd, but it makes the carving scheduler if there is none
        // yet, so obstacles can still register for carving.
        manager->LoadNavMesh(nullptr, nullptr);
    }
}

dtNavMesh* NavMeshSettings::GetInternalNavMesh() const
{
    const NavMesh* asset = m_NavMesh;
    return asset ? asset->GetInternalNavMesh() : nullptr;
}

// Not a pure question: it writes the instance id onto the connection and reports whether that
// worked.
bool NavMeshSettings::IsOffMeshLinkOwnedBy(dtPolyRef ref, int instanceID) const
{
    dtNavMesh* mesh = GetInternalNavMesh();
    return mesh && !NavFailed(SetOffMeshUserId(mesh, ref, uint32_t(instanceID)));
}

dtStatus NavMeshSettings::SetOffMeshLinkCostOverride(dtPolyRef ref, float cost) const
{
    dtNavMesh* mesh = GetInternalNavMesh();
    return mesh ? SetOffMeshCostOverride(mesh, ref, cost) : 0;
}

dtStatus NavMeshSettings::SetOffMeshLinkActivated(dtPolyRef ref, bool activated) const
{
    dtNavMesh* mesh = GetInternalNavMesh();
    return mesh ? SetOffMeshActive(mesh, ref, activated) : 0;
}

// For callers that know the settings exist; others use the pointer form and test for null.
NavMeshSettings& GetNavMeshSettings()
{
    return static_cast<NavMeshSettings&>(GetManagerFromContext(ManagerContext::kNavMeshSettings));
}

NavMeshSettings* GetNavMeshSettingsPtr()
{
    return static_cast<NavMeshSettings*>(GetManagerPtrFromContext(ManagerContext::kNavMeshSettings));
}
