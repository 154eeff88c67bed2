#pragma once

#include <vector>

#include "Runtime/Physics/Collider.h"

// The persistent pointer to the terrain data, stored under its class's name although the terrain
// classes live in another module (they are reached through the terrain manager's door).
struct TerrainDataPPtr
{
    InstanceID id = 0;
    Object* Get() const;
    static const char* GetTypeString() { return "PPtr<TerrainData>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A terrain made solid: a height-field shape of the terrain data's heightmap on a static actor, and
// while playing a static capsule for each tree whose prefab carries a capsule collider.
class TerrainCollider : public Collider
{
    ZANTH_DECLARE_OBJECT_CLASS(TerrainCollider, Collider)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit TerrainCollider(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Collider(label, mode) {}
    ~TerrainCollider() override;

    static void InitializeClass();

    bool SupportsMaterial() const override { return false; }
    void CreateShape(Rigidbody* ignored) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;

    // Stores the terrain data and makes the shape anew when it changed.
    void SetTerrainData(Object* terrainData);
    Object* GetTerrainData() const { return m_TerrainData.Get(); }
    void TerrainChanged(int flags);
    const std::vector<PhysicsKit::KitShape*>& GetTreeShapes() const { return m_TreeShapes; }

    TerrainDataPPtr m_TerrainData;
    bool m_CreateTreeColliders = true;

private:
    void CreateTreeColliders();
    void ReleaseTreeColliders();
    void Unlink();

    std::vector<PhysicsKit::KitShape*> m_TreeShapes;
    Vector3f m_InverseTerrainSize{1, 1, 1};
    InstanceID m_LinkedData = 0;
};
