#pragma once

// A link between two points of the navigation mesh that the walkable surface does not join (a jump, a
// ladder, a door), given by two transforms. A baked link names its connection in the tile set; any other
// link, or one that follows its ends, is a runtime connection of the mesh, rebuilt when an end leaves
// the connection's snap radius and after every mesh load or carve.

#include <cstdint>

#include "Runtime/NavMesh/NavMeshTypes.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"

class Transform;

class OffMeshLink : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(OffMeshLink, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    // The layer "Not Walkable": a link on it is never built.
    static constexpr uint32_t kNotWalkableLayer = 1;

    explicit OffMeshLink(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~OffMeshLink() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Takes the runtime connection out of the mesh (and the link out of the manager when asked).
    void RemoveConnection(bool unregister);
    void AddConnection();
    // Builds the runtime connection again when the game object is active.
    void Rebuild();
    // The manager's per-frame call: rebuilds a dirty link, or one whose ends moved when it follows them.
    void UpdatePositions();
    bool EndpointsMoved() const;
    // The mesh went away: the connection is forgotten without touching it.
    void ClearConnection() { m_Connection = 0; }
    // The mesh was loaded or carved: the connection is built again at the next pass.
    void ResetConnection()
    {
        m_Connection = 0;
        m_Dirty = true;
    }

    dtPolyRef GetConnection() const { return m_Connection; }
    bool IsRegistered() const { return m_ManagerIndex != -1; }
    int& ManagerIndex() { return m_ManagerIndex; }
    // Passes the activation to the baked connection or rebuilds the runtime one.
    void SetActivated(bool activated);
    void SetCostOverride(float cost);
    // A changed end, direction or layer: the next pass builds the connection again.
    void MarkDirty() { m_Dirty = true; }
    bool IsOccupied() const;

    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    uint32_t m_NavMeshLayer = 0;
    bool m_AutoUpdatePositions = false;
    uint32_t m_DtPolyRef = 0;
    float m_CostOverride = -1.0f;
    bool m_BiDirectional = true;
    bool m_Activated = true;

private:
    void Register();
    void PassActivationToBaked();

    bool m_Dirty = false;
    dtPolyRef m_Connection = 0;
    int m_ManagerIndex = -1;
};
