/*
 * Turns render meshes into cooked kit meshes and hangs collider shapes on them. Geometry is
 * extracted, welded, cooked into a MemoryStream and read back by the SDK. Colliders without scale
 * share one reference-counted kit mesh per mesh and kind through gShared; a scaled collider cooks
 * its own, with the scale baked into the vertices. m_SharedKitMeshInUse records which applies and
 * must match the live shape, since it selects how the kit mesh is released. Changes of mesh, kind
 * or scale go through CreateShape, which starts with Cleanup.
 */
#include "Runtime/Physics/MeshCollider.h"

#include <unordered_map>

#include "Foundation/Logging/LogAssert.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/VertexWelding.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Textures/TriangleStrips.h"

using namespace PhysicsKit;

namespace
{
void HandleMeshDeleted(Object* receiver, int, MessageData&) { static_cast<MeshCollider*>(receiver)->Cleanup(); }
void HandleMeshModified(Object* receiver, int, MessageData&) { static_cast<MeshCollider*>(receiver)->MeshChanged(); }

// Shared kit meshes: the current one per mesh and kind, and a count of the shapes on each.
struct SharedMeshes
{
    // Index 1 holds convex meshes, index 0 triangle meshes. An entry here is only a lookup for new
    // users and keeps no count of its own.
    std::unordered_map<InstanceID, void*> current[2];
    // A kit mesh stays here until its last user releases it, even after its entry in current was
    // dropped.
    std::unordered_map<void*, int> references;
};
SharedMeshes gShared;

// The void pointer hides which kit type was made, so the same convex value has to accompany it to
// its release.
void* CreateFromStream(MemoryStream& stream, bool convex)
{
    KitSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    return convex ? static_cast<void*>(sdk->CreateConvexMesh(stream)) : static_cast<void*>(sdk->CreateTriangleMesh(stream));
}
} // namespace

// Fills one vertex array and one triangle list for the whole mesh, appending submesh after
// submesh. On false the outputs may be partly filled. A mesh without vertices fails silently; the
// other failures are logged.
bool ExtractCollisionData(Mesh& mesh, DynamicArray<Vector3f>& vertices, DynamicArray<uint16_t>& indices,
                          DynamicArray<uint16_t>& remap)
{
    if (mesh.GetVertexCount() == 0)
        return false;
    if (!mesh.GetIsReadable())
    {
        ZANTH_LOG_ERROR_FOR(mesh.GetInstanceID(),
                            "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible");
        return false;
    }
    std::vector<Vector3f> positions;
    mesh.ExtractVertexArray(positions);
    vertices.assign(positions.begin(), positions.end());
    indices.clear();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        const uint16_t* source = mesh.GetSubMeshIndexPointer(s);
        // A null pointer is accepted for a submesh with no indices, as nothing is read from it.
        if (source == nullptr && sub.indexCount > 0)
        {
            ZANTH_LOG_ERROR("Failed getting triangles. Submesh index is out of bounds.");
            return false;
        }
        if (sub.topology == kMeshTopologyTriangles)
            for (uint32_t i = 0; i < sub.indexCount; ++i)
                indices.push_back(source[i]);
        else if (sub.topology == kMeshTopologyTriangleStrip)
        {
            // Triangles are counted first so the list grows by exactly three indices each, and the
            // strip is then unpacked behind the earlier submeshes: with 12 indices present and 4
            // triangles in the strip, it writes 12 to 23.
            const int count = CountTrianglesInStrip(source, int(sub.indexCount));
            const size_t at = indices.size();
            indices.resize(at + size_t(count) * 3);
            Destripify(source, int(sub.indexCount), indices.data() + at);
        }
        else
        {
            ZANTH_LOG_ERROR("Failed to extract collision data: non-triangle mesh.");
            return false;
        }
    }
    // Indices past the vertices would make the cooker read outside them.
    for (uint16_t index : indices)
        if (index >= vertices.size())
        {
            ZANTH_LOG_ERROR("Failed getting triangles. Submesh index is out of bounds.");
            return false;
        }
    WeldVertices(vertices, indices, remap);
    return true;
}

// A transformType of 0 means the matrix is ignored. The transform is applied after welding, on the
// extracted copy, so the mesh keeps its own vertices.
bool CookCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformType, MemoryStream& stream)
{
    DynamicArray<Vector3f> vertices;
    DynamicArray<uint16_t> indices;
    DynamicArray<uint16_t> remap;
    if (!ExtractCollisionData(mesh, vertices, indices, remap))
        return false;
    if (transformType != 0)
        for (Vector3f& v : vertices)
            v = transform.MultiplyPoint3(v);
    // The cooker takes one triangle as two identical ones.
    if (indices.size() == 3)
    {
        // Copied out first, because appending may move the array's storage. The list ends with 6
        // indices, which gives numTriangles = 2 below.
        const uint16_t a = indices[0], b = indices[1], c = indices[2];
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    if (convex)
    {
        // Only the points are handed over; the triangle list is unused because the cooker computes
        // the hull itself.
        KitConvexMeshDesc desc;
        desc.numVertices = uint32_t(vertices.size());
        desc.pointStrideBytes = 12;
        desc.points = vertices.data();
        desc.flags = kConvexComputeHull;
        return CookConvexMesh(desc, stream);
    }
    KitTriangleMeshDesc desc;
    desc.numVertices = uint32_t(vertices.size());
    desc.numTriangles = uint32_t(indices.size() / 3);
    desc.pointStrideBytes = 12;
    // Three 16-bit indices make 6 bytes per triangle, matching kMesh16BitIndices; the point stride
    // of 12 is three floats.
    desc.triangleStrideBytes = 6;
    desc.points = vertices.data();
    desc.triangles = indices.data();
    desc.flags = kMesh16BitIndices | ((transformType & 4) ? kMeshFlipNormals : 0u);
    desc.convexEdgeThreshold = 255;
    desc.heightFieldVerticalExtent = 0.001f;
    return CookTriangleMesh(desc, stream);
}

// The caller owns the returned stream. It is never null, and a failed cook shows only in its
// contents: if extraction fails, its size is 0.
MemoryStream* CookCollisionMeshToNewStream(Mesh& mesh, bool convex)
{
    auto* stream = new MemoryStream(nullptr, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    CookCollisionMesh(mesh, convex, identity, 0, *stream);
    return stream;
}

void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformType)
{
    MemoryStream stream(nullptr, 0);
    if (!CookCollisionMesh(mesh, convex, transform, transformType, stream))
        return nullptr;
    // The reader borrows the buffer of stream, so stream has to outlive it.
    MemoryStream reader(stream.GetData(), stream.GetSize());
    return CreateFromStream(reader, convex);
}

// The convex flag must be the one the mesh was created with, since it picks the cast. Without an
// SDK nothing is released.
void ReleaseCollisionMesh(void* kitMesh, bool convex)
{
    KitSDK* sdk = GetPhysicsSDK();
    if (kitMesh == nullptr || sdk == nullptr)
        return;
    if (convex)
        sdk->ReleaseConvexMesh(*static_cast<KitConvexMesh*>(kitMesh));
    else
        sdk->ReleaseTriangleMesh(*static_cast<KitTriangleMesh*>(kitMesh));
}

// Each successful call adds one reference and needs one ReleaseSharedCollisionMesh. Two users
// bring the count to 2; the first release leaves 1, the second frees the mesh.
void* AcquireSharedCollisionMesh(Mesh& mesh, bool convex)
{
    void*& current = gShared.current[convex ? 1 : 0][mesh.GetInstanceID()];
    if (current == nullptr)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        current = CreateCollisionMesh(mesh, convex, identity, 0);
        if (current == nullptr)
        {
            // The lookup above inserted an empty entry; it is removed so that a failed cook leaves
            // nothing behind and the next call tries again.
            gShared.current[convex ? 1 : 0].erase(mesh.GetInstanceID());
            return nullptr;
        }
    }
    ++gShared.references[current];
    return current;
}

// A pointer without a count, null included, is ignored.
void ReleaseSharedCollisionMesh(void* kitMesh, bool convex)
{
    auto it = gShared.references.find(kitMesh);
    if (it == gShared.references.end() || --it->second > 0)
        return;
    gShared.references.erase(it);
    // Searched by value because the mesh's ID isn't known here. The entry must go before the kit
    // mesh is freed, or a later acquire would hand out a dead pointer. None is found if the mesh
    // was forgotten earlier.
    for (auto& kind : gShared.current)
        for (auto entry = kind.begin(); entry != kind.end(); ++entry)
            if (entry->second == kitMesh)
            {
                kind.erase(entry);
                break;
            }
    ReleaseCollisionMesh(kitMesh, convex);
}

// Drops the lookup but not the counts: shapes still on the old kit mesh keep it alive until they
// release it, while the next acquire cooks a new one.
void ForgetSharedCollisionMeshes(InstanceID mesh)
{
    for (auto& kind : gShared.current)
        kind.erase(mesh);
}

// Counts distinct shared kit meshes, forgotten ones still in use included, but not the scaled ones
// that colliders own.
int CountSharedCollisionMeshes() { return int(gShared.references.size()); }

void MeshCollider::RegisterClass() { RegisterObjectClass<MeshCollider>(kConcreteClass); }

MeshCollider::MeshCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode), m_MeshNode(this) {}

// Has to happen here: by the time the base destructor runs, this class's Cleanup can no longer be
// reached by a virtual call.
MeshCollider::~MeshCollider() { Cleanup(); }

void MeshCollider::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &HandleMeshDeleted, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMesh, &HandleMeshModified, 0);
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(MeshCollider)

void MeshCollider::Reset()
{
    Super::Reset();
    m_SmoothSphereCollisions = false;
    GameObject* gameObject = GetGameObjectPtr();
    // An assigned mesh is kept; only an empty reference is filled from the object's MeshFilter.
    if (gameObject == nullptr || m_Mesh.GetInstanceID() != 0)
        return;
    if (MeshFilter* filter = gameObject->QueryComponent<MeshFilter>())
    {
        const PPtr<Mesh> mesh = filter->GetSharedMesh();
        if (mesh.GetInstanceID() != m_Mesh.GetInstanceID())
        {
            m_Mesh = mesh;
            if (gameObject->IsActive() && m_Shape != nullptr)
                CreateShape(nullptr);
        }
    }
}

void MeshCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // The loaded fields may differ from what the live shape was built with, so the shape
        // itself is asked for its kind and smoothing.
        const bool convex = m_Shape->GetType() == KitShapeType::kConvex;
        const bool smooth = (m_Shape->GetMeshFlags() & kMeshSmoothSphereCollisions) != 0;
        if (convex != m_Convex || smooth != m_SmoothSphereCollisions)
            CreateShape(nullptr);
        // Catches a changed mesh reference. If the rebuild above succeeded, m_CurrentMesh already
        // matches and this returns at once.
        SetSharedMesh(m_Mesh);
    }
    Super::AwakeFromLoad(mode);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Compares with the mesh last built, not with m_Mesh, which loading may already have
    // overwritten. If m_CurrentMesh is 10 and m_Mesh was loaded as 12, the shape is still rebuilt.
    if (mesh.GetInstanceID() == m_CurrentMesh && m_Shape != nullptr)
        return;
    m_Mesh = mesh;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive() && m_Enabled)
        CreateShape(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    // May change ahead of the rebuild, since Cleanup takes the old kind from the shape and not
    // from this field.
    m_Convex = convex;
    if (m_Shape != nullptr)
        CreateShape(nullptr);
}

void MeshCollider::MeshChanged()
{
    // Must precede CreateShape, which could otherwise pick up the shared kit mesh cooked from the
    // old geometry.
    ForgetSharedCollisionMeshes(m_CurrentMesh);
    if (m_Shape != nullptr)
        CreateShape(nullptr);
}

void MeshCollider::CreateShape(Rigidbody* ignored)
{
    // Comes first because it still needs the old m_SharedKitMeshInUse, which is overwritten below.
    Cleanup();
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
    {
        m_CurrentMesh = 0;
        return;
    }
    // Recorded even if no shape follows, which is why SetSharedMesh checks m_Shape as well as the
    // ID.
    m_CurrentMesh = mesh->GetInstanceID();
    if (mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return;
    Matrix4x4f scale;
    const int type = GetGameObject().GetTransform().GetWorldScaleMatrix(scale);
    void* kitMesh = nullptr;
    // A scaled mesh fits only this collider, so it isn't shared. Ten unscaled colliders on one
    // mesh use one kit mesh with a count of 10; an eleventh with a scale cooks its own.
    if (type != 0)
    {
        m_SharedKitMeshInUse = false;
        kitMesh = CreateCollisionMesh(*mesh, m_Convex, scale, type);
    }
    else
    {
        m_SharedKitMeshInUse = true;
        kitMesh = AcquireSharedCollisionMesh(*mesh, m_Convex);
    }
    if (kitMesh == nullptr)
        return;
    m_MeshNode.InsertInList(*mesh);
    MakeShapeFromKitMesh(kitMesh, m_Convex, ignored);
}

// Takes over the caller's hold on kitMesh, be it a shared reference or sole ownership: the shape
// carries it until Cleanup, or it is given up here if no shape results.
void MeshCollider::MakeShapeFromKitMesh(void* kitMesh, bool convex, Rigidbody* ignored)
{
    KitShapeDesc desc;
    desc.type = convex ? KitShapeType::kConvex : KitShapeType::kTriangleMesh;
    if (convex)
        desc.convexMesh = static_cast<KitConvexMesh*>(kitMesh);
    else
        desc.triangleMesh = static_cast<KitTriangleMesh*>(kitMesh);
    if (m_SmoothSphereCollisions)
        desc.meshFlags |= kMeshSmoothSphereCollisions;
    FinalizeCreate(desc, true, ignored);
    if (m_Shape == nullptr)
    {
        // No shape took the mesh: it goes with the attempt.
        if (m_SharedKitMeshInUse)
            ReleaseSharedCollisionMesh(kitMesh, convex);
        else
            ReleaseCollisionMesh(kitMesh, convex);
    }
}

void MeshCollider::Cleanup()
{
    m_MeshNode.RemoveFromList();
    if (m_Shape == nullptr)
        return;
    // Kind and pointer are read while the shape exists. The shape is then removed before the kit
    // mesh it refers to.
    const bool convex = m_Shape->GetType() == KitShapeType::kConvex;
    void* kitMesh = convex ? static_cast<void*>(m_Shape->GetConvexMesh()) : static_cast<void*>(m_Shape->GetTriangleMesh());
    Collider::Cleanup();
    if (m_SharedKitMeshInUse)
        ReleaseSharedCollisionMesh(kitMesh, convex);
    else
        ReleaseCollisionMesh(kitMesh, convex);
}

// Makes a new shape on the same kit mesh without cooking. The base Cleanup is called directly, so
// the reference, m_SharedKitMeshInUse and the link to the mesh carry over.
void MeshCollider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    const bool convex = m_Shape->GetType() == KitShapeType::kConvex;
    void* kitMesh = convex ? static_cast<void*>(m_Shape->GetConvexMesh()) : static_cast<void*>(m_Shape->GetTriangleMesh());
    Collider::Cleanup(); // the kit mesh stays alive for the new shape
    MakeShapeFromKitMesh(kitMesh, convex, nullptr);
}

void MeshCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    // A collider left without a shape, for example after a failed cook, gets another attempt on
    // each transform change while active and enabled.
    if (m_Shape == nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActive() && m_Enabled)
            CreateShape(nullptr);
        return;
    }
    // On a dynamic actor the shape is placed relative to the body; otherwise its pose is taken
    // from the transform.
    if (m_Shape->GetActor().IsDynamic())
    {
        Rigidbody* body = GetAttachedRigidbody();
        PhysicsKit::KitPose pose;
        if (body != nullptr && GetRelativePose(GetGameObject().GetTransform(), body->GetGameObject().GetTransform(), pose))
            m_Shape->SetLocalPose(pose);
        // Moving a child collider shifts its mass relative to the body. A collider on the body's
        // own object moves along with it, so there only mask bit 8 calls for new mass.
        if (body != nullptr && (body->GetGameObjectPtr() != GetGameObjectPtr() || (mask & 8)))
            body->UpdateMassFromShapes();
    }
    else
        FetchPoseFromTransform();
    // The scale is part of the cooked vertices, so posing the shape isn't enough and it is built
    // anew.
    if (mask & 8)
        ScaleChanged();
}

// A new scale bakes into a new cooked mesh.
void MeshCollider::ScaleChanged() { CreateShape(nullptr); }
