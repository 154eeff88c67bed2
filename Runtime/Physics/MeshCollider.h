#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Collider.h"

class Matrix4x4f;
class MemoryStream;

namespace PhysicsKit
{
class KitTriangleMesh;
class KitConvexMesh;
} // namespace PhysicsKit

// Collides with a mesh's triangles, or with their convex hull. Unscaled colliders share the mesh's one
// cooked kit mesh of each kind; scaled and mirrored ones cook their own with the scale baked in.
class MeshCollider : public Collider
{
    ZANTH_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit MeshCollider(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MeshCollider() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void CreateShape(Rigidbody* ignored) override;
    void Cleanup() override;
    void ReCreate() override;
    void TransformChanged(int mask) override;
    void ScaleChanged() override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetConvex(bool convex);
    void MeshChanged();
    bool UsesSharedKitMesh() const { return m_SharedKitMeshInUse; }

    bool m_SmoothSphereCollisions = false;
    bool m_Convex = false;
    PPtr<Mesh> m_Mesh;

private:
    void MakeShapeFromKitMesh(void* kitMesh, bool convex, Rigidbody* ignored);

    bool m_SharedKitMeshInUse = false;
    InstanceID m_CurrentMesh = 0;
    MeshUserNode m_MeshNode;
};

// The cooker's input from a mesh: positions, 16-bit triangles and the welding remap. False (and logged)
// for meshes without vertices, not readable or with non-triangle submeshes.
bool ExtractCollisionData(Mesh& mesh, DynamicArray<Vector3f>& vertices, DynamicArray<uint16_t>& indices,
                          DynamicArray<uint16_t>& remap);
// Cooks the mesh (transformed by the matrix when the type is not 0; bit 2 of the type flips the
// triangles of a mirroring scale) into the stream.
bool CookCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformType, MemoryStream& stream);
MemoryStream* CookCollisionMeshToNewStream(Mesh& mesh, bool convex);
// A kit mesh cooked for the mesh: KitConvexMesh* when convex, KitTriangleMesh* otherwise; null on failure.
void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformType);
void ReleaseCollisionMesh(void* kitMesh, bool convex);
// The mesh's shared unscaled kit mesh of the kind, cooked on first use; each call takes a reference.
void* AcquireSharedCollisionMesh(Mesh& mesh, bool convex);
void ReleaseSharedCollisionMesh(void* kitMesh, bool convex);
// The mesh changed: its next acquisition cooks anew (shapes keep the old one until released).
void ForgetSharedCollisionMeshes(InstanceID mesh);
// How many shared kit meshes are alive, for tests.
int CountSharedCollisionMeshes();
