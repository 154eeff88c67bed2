/*
 * Joins two transforms with a connection that agents can cross. A link with a baked reference in
 * m_DtPolyRef and fixed ends only passes its settings to that baked connection. Other links own a
 * runtime connection, kept in m_Connection, where 0 means none. Changes to these mark the link
 * dirty, and the manager's Update calls UpdatePositions, which removes the old connection and adds
 * a new one.
 */
#include "Runtime/Navigation/OffMeshLink.h"

#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/NavMesh/Crowd.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
dtNavMesh* SceneMesh()
{
    const NavMeshSettings* settings = GetNavMeshSettingsPtr();
    return settings ? settings->GetInternalNavMesh() : nullptr;
}
} // namespace

void OffMeshLink::RegisterClass() { RegisterObjectClass<OffMeshLink>(kConcreteClass); }

OffMeshLink::OffMeshLink(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

OffMeshLink::~OffMeshLink() { RemoveConnection(true); }

template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_DtPolyRef, "m_DtPolyRef", 1);
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(OffMeshLink)

void OffMeshLink::Register()
{
    if (IsRegistered())
        return;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterOffMeshLink(*this);
}

// Sends m_Activated as it stands, so a caller changing the flag stores it first.
void OffMeshLink::PassActivationToBaked()
{
    if (const NavMeshSettings* settings = GetNavMeshSettingsPtr())
        settings->SetOffMeshLinkActivated(m_DtPolyRef, m_Activated);
}

void OffMeshLink::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_DtPolyRef == 0 || m_AutoUpdatePositions)
    {
        // Only marks the link; the connection itself is made by a later Rebuild, from AddToManager
        // or the manager's Update.
        m_Dirty = true;
        Register();
        return;
    }
    // A baked link that keeps its ends: its connection takes this link's settings.
    RemoveConnection(true);
    const NavMeshSettings* settings = GetNavMeshSettingsPtr();
    // The test also writes this link's instance id onto the connection. If that fails, cost and
    // activation are not passed on.
    if (settings && settings->IsOffMeshLinkOwnedBy(m_DtPolyRef, GetInstanceID()))
    {
        settings->SetOffMeshLinkCostOverride(m_DtPolyRef, m_CostOverride);
        settings->SetOffMeshLinkActivated(m_DtPolyRef, m_Activated);
    }
}

void OffMeshLink::AddToManager()
{
    if (m_DtPolyRef == 0)
        Rebuild();
    else
        PassActivationToBaked();
}

void OffMeshLink::RemoveFromManager()
{
    if (m_DtPolyRef != 0)
        PassActivationToBaked();
    RemoveConnection(true);
}

// A rebuild passes false, so the link keeps its place in the manager's list while only the
// connection is replaced. The reference is zeroed even when the mesh is already gone.
void OffMeshLink::RemoveConnection(bool unregister)
{
    if (unregister && IsRegistered())
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterOffMeshLink(*this);
    if (m_Connection != 0)
        if (dtNavMesh* mesh = SceneMesh())
            RemoveRuntimeOffMeshLink(mesh, m_Connection);
    m_Connection = 0;
}

void OffMeshLink::AddConnection()
{
    // Done before the checks below, so a link that can't be connected yet is still visited by the
    // manager's Update.
    Register();
    if (m_Connection != 0)
        return;
    Transform* start = m_Start;
    Transform* end = m_End;
    if (!m_Activated || !start || !end || m_NavMeshLayer == kNotWalkableLayer)
        return;
    dtNavMesh* mesh = SceneMesh();
    if (!mesh)
        return;
    // The instance id goes in as the user id; NavMeshManager::Update reads it back to find this
    // link for an agent that is half-way across.
    m_Connection = AddRuntimeOffMeshLink(mesh, start->GetPosition(), end->GetPosition(), uint32_t(GetInstanceID()),
                                         m_BiDirectional ? 1 : 0, int(m_NavMeshLayer));
    if (m_Connection != 0)
        SetOffMeshCostOverride(mesh, m_Connection, m_CostOverride);
}

void OffMeshLink::Rebuild()
{
    // Returns with m_Dirty untouched, so a rebuild asked for while inactive is still due later.
    if (!IsActive())
        return;
    // The baked connection is switched off because a runtime one takes over between the same ends.
    if (m_DtPolyRef != 0)
        if (dtNavMesh* mesh = SceneMesh())
            SetOffMeshActive(mesh, m_DtPolyRef, false);
    // Must come first: AddConnection returns early while m_Connection is not 0.
    RemoveConnection(false);
    AddConnection();
    m_Dirty = false;
}

void OffMeshLink::UpdatePositions()
{
    if (!m_Dirty)
    {
        if (!m_AutoUpdatePositions)
            return;
        m_Dirty = EndpointsMoved();
        if (!m_Dirty)
            return;
    }
    Rebuild();
}

bool OffMeshLink::EndpointsMoved() const
{
    const Transform* start = m_Start;
    const Transform* end = m_End;
    if (!start || !end)
        return false;
    const dtNavMesh* mesh = SceneMesh();
    const NavRuntimeConnection* connection = m_Connection && mesh ? RuntimeOffMeshLinkOf(mesh, m_Connection) : nullptr;
    // No connection counts as moved, so a link that updates its positions tries again every frame
    // until one can be made.
    if (!connection)
        return true;
    // The ends are compared with the positions stored in the connection, so slow drift adds up.
    // With radius 0.5 the limit is 0.25: an end 0.3 away (0.09) stays, one 0.5 away (0.25)
    // triggers a rebuild.
    const float r2 = connection->radius * connection->radius;
    return SqrMagnitude(start->GetPosition() - connection->start) >= r2 ||
           SqrMagnitude(end->GetPosition() - connection->end) >= r2;
}

// A fixed baked link switches at once. Others wait for the next UpdatePositions; when switched
// off, the rebuild removes the connection and AddConnection adds none.
void OffMeshLink::SetActivated(bool activated)
{
    m_Activated = activated;
    if (m_DtPolyRef != 0 && !m_AutoUpdatePositions)
        PassActivationToBaked();
    else
        m_Dirty = true;
}

void OffMeshLink::SetCostOverride(float cost)
{
    m_CostOverride = cost;
    // The runtime connection goes first because it replaces the baked one. With neither, the cost
    // is just stored and AddConnection applies it later.
    const dtPolyRef ref = m_Connection ? m_Connection : m_DtPolyRef;
    if (const NavMeshSettings* settings = GetNavMeshSettingsPtr(); settings && ref)
        settings->SetOffMeshLinkCostOverride(ref, cost);
}

bool OffMeshLink::IsOccupied() const
{
    NavMeshManager* manager = GetNavMeshManager();
    const dtPolyRef ref = m_Connection ? m_Connection : m_DtPolyRef;
    return manager && manager->GetCrowd() && ref && IsOffMeshConnectionReserved(*manager->GetCrowd(), ref);
}
