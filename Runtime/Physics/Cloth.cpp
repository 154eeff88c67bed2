/*
 * Runs cloth on the physics kit: a base with the shared settings and mesh set-up, InteractiveCloth
 * simulated in world space, and SkinnedCloth tied to a skinned renderer. SetupMeshData welds the
 * mesh into arrays whose addresses FillCommonDesc hands to the kit, which writes its results and
 * counts straight into them, so they must not be resized while a kit cloth lives. AfterStepUpdate
 * turns those results into render data; SkinnedCloth instead takes vertices in HandOver and
 * returns them in WriteBack. Setters store a value, pass it to a live cloth and usually note that
 * it must wake.
 */
#include "Runtime/Physics/Cloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Utilities/GlobalCallbacks.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"

using namespace PhysicsKit;

namespace
{
constexpr float kWakeCounter = 0.39999998f;

// xorshift128, one state for every cloth of the process; its start is the seeding with seed 1.
struct ClothRandom
{
    // The four words are the whole state, so assigning a fresh ClothRandom restarts the sequence.
    uint32_t x = 1, y = 0x6C078966u, z = 0x714ACB3Fu, w = 0xDBFFE6DCu;
    float Next()
    {
        // The old words move down one place and a mix of the first and last becomes the new last.
        // Its low 23 bits, scaled by about 1 / 2^23, give a value from 0 to about 1.
        const uint32_t t = x ^ (x << 11);
        x = y, y = z, z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return float(w & 0x7FFFFFu) * 1.192093e-7f;
    }
};
ClothRandom gRandom;

const char* kGreaterThanZero = "value must be greater than 0";
const char* kAtLeastZero = "value must be greater than or equal to 0";
const char* kAtMostOne = "value must be smaller than or equal to 1";
const char* kFinite = "value must be a finite number";

// Not a number and the infinities never reach the kit: refused with the message, the previous value stays.
bool AcceptFinite(const Object& object, bool finite)
{
    if (!finite)
        ZANTH_LOG_ERROR_FOR(object.GetInstanceID(), "%s", kFinite);
    return finite;
}
bool AcceptFinite(const Object& object, float value) { return AcceptFinite(object, bool(std::isfinite(value))); }
bool AcceptFinite(const Object& object, const Vector3f& value)
{
    return AcceptFinite(object, std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z));
}

// [0, 1] with the two messages; the bound is used.
float ClampUnit(const Object& object, float value)
{
    // -0.5 becomes 0 and 1.5 becomes 1, both with a message. Not-a-number would pass both tests,
    // so callers run AcceptFinite first.
    if (value < 0)
    {
        ZANTH_LOG_ERROR_FOR(object.GetInstanceID(), "%s", kAtLeastZero);
        return 0;
    }
    if (value > 1)
    {
        ZANTH_LOG_ERROR_FOR(object.GetInstanceID(), "%s", kAtMostOne);
        return 1;
    }
    return value;
}

// Like ClampUnit without the upper bound: a negative value is logged and 0 is used, so the setter
// goes on instead of refusing.
float ClampNonNegative(const Object& object, float value)
{
    if (value < 0)
    {
        ZANTH_LOG_ERROR_FOR(object.GetInstanceID(), "%s", kAtLeastZero);
        return 0;
    }
    return value;
}

// Above 0: a value of 0 or less is refused with the message and the previous value stays (a stiffness,
// thickness or density of 0 would stop the cloth or break its mass).
bool AcceptPositive(const Object& object, float value)
{
    // Written as a negation so that not-a-number is refused as well.
    if (!(value > 0))
    {
        ZANTH_LOG_ERROR_FOR(object.GetInstanceID(), "%s", kGreaterThanZero);
        return false;
    }
    return true;
}

// Runs when a level has loaded, so the random pushes start from the same sequence in each level.
void ResetRandomAfterLevelLoad() { Cloth::ResetRandom(); }

// Gives the constant plus or minus up to the amplitude on each axis. With constant 2, amplitude
// 0.5 and a draw of 0.25: 2 + 0.5 * (1 - 0.5) = 2.25. Three numbers are drawn even when the
// amplitude is 0, so one cloth's calls shift the sequence the others see.
Vector3f RandomAcceleration(const Vector3f& constant, const Vector3f& amplitude)
{
    Vector3f r;
    // Reads x, y and z as three floats in a row.
    for (int i = 0; i < 3; ++i)
        (&r.x)[i] = (&constant.x)[i] + (&amplitude.x)[i] * (1.0f - 2.0f * Cloth::RandomUnit());
    return r;
}
} // namespace

// ---------------------------------------------------------------- base

void Cloth::RegisterClass()
{
    // Abstract with pure virtual members: no factory can be named.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    // The parent class is registered just above if it wasn't yet, because this record names it.
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(Cloth)), &ProduceAbstractObject,
                          kAbstractClass);
}

void Cloth::InitializeClass() { GlobalCallbacks::Get().levelLoaded.Register(&ResetRandomAfterLevelLoad); }
void Cloth::CleanupClass() { GlobalCallbacks::Get().levelLoaded.Unregister(&ResetRandomAfterLevelLoad); }
void Cloth::ResetRandom() { gRandom = ClothRandom(); }
float Cloth::RandomUnit() { return gRandom.Next(); }

Cloth::Cloth(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_UpdateNode(this) {}

Cloth::~Cloth()
{
    // In a destructor this call reaches the base version, as the derived part is already gone.
    // SkinnedCloth clears its own state in its own destructor.
    Release();
    // The manager's list must not keep a node that lives inside this object.
    BaseBehaviourManager::RemoveBehaviour(m_UpdateNode);
}

template<class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_SelfCollision, "m_SelfCollision");
    // The two flags before it are single bytes; this brings the stream back into alignment for the
    // vectors. The order of these lines is the stored layout.
    transfer.Align();
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(Cloth)

void Cloth::Reset()
{
    Super::Reset();
    m_BendingStiffness = 0, m_StretchingStiffness = 1, m_Damping = 0, m_Thickness = 0.2f;
    m_UseGravity = true, m_SelfCollision = false;
    m_ExternalAcceleration = m_RandomAcceleration = Vector3f(0, 0, 0);
}

void Cloth::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Cloth != nullptr)
    {
        // After new field values arrive, each field goes through its own setter, which checks or
        // clamps it and passes it to the live cloth. As a setter compares the value with the field
        // it came from, an unchanged value asks for no wake-up. Without a cloth this is skipped,
        // and Create reads the fields instead.
        SetThickness(m_Thickness);
        SetBendingStiffness(m_BendingStiffness);
        SetStretchingStiffness(m_StretchingStiffness);
        SetDamping(m_Damping);
        SetExternalAcceleration(m_ExternalAcceleration);
        SetRandomAcceleration(m_RandomAcceleration);
        SetUseGravity(m_UseGravity);
        SetSelfCollision(m_SelfCollision);
    }
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    // An inactive object keeps no kit cloth. An active one keeps the cloth it has and wakes it, or
    // builds one.
    if (gameObject == nullptr || !gameObject->IsActive())
        Release();
    else if (m_Cloth != nullptr)
        m_NeedsWake = true;
    else
        Create();
    // Comes after Create, so that a cloth built on a disabled component is put to sleep at once.
    if (!(GetEnabled() && m_PauseCount == 0))
        Pause();
}

void Cloth::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // The simulation state is lost here; waking on an active object builds a new cloth from the
    // mesh.
    Release();
}

// The fixed-step manager drives FixedUpdate. SkinnedCloth replaces both methods to run late in the
// frame instead.
void Cloth::AddToManager() { GetFixedBehaviourManager().AddBehaviour(m_UpdateNode, -1); }
void Cloth::RemoveFromManager() { BaseBehaviourManager::RemoveBehaviour(m_UpdateNode); }

// Changes one flag, or several combined, and leaves the others as they are. Without a cloth
// nothing is lost, since the flags are worked out again from the fields when one is made.
void Cloth::SetKitFlag(uint32_t flag, bool raised)
{
    if (m_Cloth != nullptr)
        m_Cloth->SetFlags(raised ? (m_Cloth->GetFlags() | flag) : (m_Cloth->GetFlags() & ~flag));
}

void Cloth::Wake()
{
    if (m_Cloth != nullptr)
        m_Cloth->WakeUp(kWakeCounter);
}

void Cloth::SetBendingStiffness(float value)
{
    if (!AcceptFinite(*this, value))
        return;
    value = ClampUnit(*this, value);
    // The request is only ever raised here, so a later setter that changes nothing can't cancel
    // it. FixedUpdate clears it.
    m_NeedsWake = m_NeedsWake || value != m_BendingStiffness;
    m_BendingStiffness = value;
    if (m_Cloth == nullptr)
        return;
    // A stiffness of 0 is expressed by taking the flag away; the kit isn't given the 0 itself.
    if (value > 0)
        m_Cloth->SetBendingStiffness(value);
    SetKitFlag(kClothBending, value > 0);
}

void Cloth::SetStretchingStiffness(float value)
{
    if (!AcceptFinite(*this, value))
        return;
    // Too low is refused and too high is clamped: 0 keeps the previous value, 2 becomes 1.
    if (!AcceptPositive(*this, value))
        return;
    if (value > 1)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "%s", kAtMostOne);
        value = 1;
    }
    m_NeedsWake = m_NeedsWake || value != m_StretchingStiffness;
    m_StretchingStiffness = value;
    if (m_Cloth != nullptr)
        m_Cloth->SetStretchingStiffness(value);
}

void Cloth::SetDamping(float value)
{
    if (!AcceptFinite(*this, value))
        return;
    value = ClampUnit(*this, value);
    m_NeedsWake = m_NeedsWake || value != m_Damping;
    m_Damping = value;
    if (m_Cloth == nullptr)
        return;
    // Same rule as for bending: 0 switches damping off by its flag.
    if (value > 0)
        m_Cloth->SetDampingCoefficient(value);
    SetKitFlag(kClothDamping, value > 0);
}

void Cloth::SetThickness(float value)
{
    if (!AcceptFinite(*this, value))
        return;
    if (!AcceptPositive(*this, value))
        return;
    m_NeedsWake = m_NeedsWake || value != m_Thickness;
    m_Thickness = value;
    if (m_Cloth == nullptr)
        return;
    m_Cloth->SetThickness(value);
    // Self-collision uses the same thickness, as it does when the cloth is made.
    m_Cloth->SetSelfCollisionThickness(value);
}

void Cloth::SetUseGravity(bool value)
{
    m_NeedsWake = m_NeedsWake || value != m_UseGravity;
    m_UseGravity = value;
    SetKitFlag(kClothGravity, value);
}

void Cloth::SetSelfCollision(bool value)
{
    m_NeedsWake = m_NeedsWake || value != m_SelfCollision;
    m_SelfCollision = value;
    SetKitFlag(kClothSelfCollision, value);
}

// The value is only stored. It reaches the kit with the next update, which adds the random part
// and sends the sum.
void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    if (!AcceptFinite(*this, value))
        return;
    m_NeedsWake = m_NeedsWake || !(value == m_ExternalAcceleration);
    m_ExternalAcceleration = value;
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    if (!AcceptFinite(*this, value))
        return;
    m_NeedsWake = m_NeedsWake || !(value == m_RandomAcceleration);
    m_RandomAcceleration = value;
}

void Cloth::FixedUpdate()
{
    if (m_Cloth == nullptr)
        return;
    // A new random push is drawn for each fixed step, so the cloth flutters instead of leaning one
    // way.
    m_Cloth->SetExternalAcceleration(ToKit(RandomAcceleration(m_ExternalAcceleration, m_RandomAcceleration)));
    if (m_NeedsWake && !m_Paused)
        Wake();
    // Dropped even while paused, because Resume wakes the cloth by itself.
    m_NeedsWake = false;
}

void Cloth::SetEnabled(bool enabled)
{
    // Without this test a repeated call would change the pause count again, and it would no longer
    // return to 0.
    if (enabled == GetEnabled())
        return;
    Super::SetEnabled(enabled);
    ChangePauseCount(enabled ? -1 : 1);
}

// The cloth runs while the count is 0. Disabled (+1) and paused by one more caller (+1) gives 2;
// enabling brings it to 1, and the cloth stays paused. The count is kept even when there is no
// cloth yet.
void Cloth::ChangePauseCount(int delta)
{
    m_PauseCount += delta;
    if (m_Cloth == nullptr)
        return;
    if (m_PauseCount != 0)
        Pause();
    else
        Resume();
}

// A cloth that already sleeps is not marked as paused, so a later Resume leaves it asleep.
void Cloth::Pause()
{
    if (m_Cloth == nullptr || m_Cloth->IsSleeping())
        return;
    m_Paused = true;
    m_Cloth->PutToSleep();
}

void Cloth::Resume()
{
    if (!m_Paused)
        return;
    m_Paused = false;
    Wake();
}

// Frees the kit cloth and its mesh and sets the counts to 0. It may be called with nothing to
// free, which Create relies on.
void Cloth::Release()
{
    if (m_Cloth != nullptr)
    {
        // Fetched first, since the cloth can't be asked once it is released. The mesh is freed
        // after the cloth that uses it.
        KitClothMesh* mesh = m_Cloth->GetClothMesh();
        // The scene is the one the cloth was made in, which for skinned cloth need not be the main
        // one.
        if (m_Scene != nullptr)
            m_Scene->ReleaseCloth(*m_Cloth);
        if (mesh != nullptr && GetPhysicsSDK() != nullptr)
            GetPhysicsSDK()->ReleaseClothMesh(*mesh);
    }
    m_Cloth = nullptr;
    m_Scene = nullptr;
    m_SimulatedVertexCount = m_KitVertexCount = m_RenderVertexCount = 0;
    m_SimulatedIndexCount = m_KitIndexCount = m_RenderIndexCount = m_KitParentCount = 0;
    m_RenderIndicesUpdated = 0;
}

namespace
{
// The mesh's per-vertex attributes, each empty where the mesh has none.
struct ClothMeshAttributes
{
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colours;
    std::vector<Vector4f> tangents;
    std::vector<Vector3f> normals;
};

ClothMeshAttributes ReadAttributes(Mesh& mesh)
{
    ClothMeshAttributes a;
    // Channels the mesh lacks are not extracted, so their arrays stay empty and later code can
    // tell by the size.
    const uint32_t channels = mesh.GetAvailableChannels();
    if (channels & (1u << 3))
        mesh.ExtractUVArray(0, a.uv0);
    if (channels & (1u << 4))
        mesh.ExtractUVArray(1, a.uv1);
    if (channels & (1u << 2))
        mesh.ExtractColorArray(a.colours);
    if (channels & (1u << 5))
        mesh.ExtractTangentArray(a.tangents);
    if (channels & (1u << 1))
        mesh.ExtractNormalArray(a.normals);
    return a;
}

// Whether welding joined vertices whose texture coordinates or colours differ.
bool WeldJoinsDifferentVertices(const DynamicArray<uint16_t>& remap, const ClothMeshAttributes& a, uint32_t meshVertices)
{
    // Compares each mesh vertex with the first one welded into the same simulated vertex: if
    // vertices 3 and 7 both map to 2 and their coordinates differ, the answer is true. Normals and
    // tangents don't count. The inner search makes the time grow with the square of the vertex
    // count, which is spent when a cloth is built.
    for (uint32_t i = 0; i < meshVertices; ++i)
    {
        const uint32_t j = remap[i];
        // The first mesh vertex that welded into j stands for it.
        uint32_t first = i;
        for (uint32_t k = 0; k < i; ++k)
            if (remap[k] == j)
            {
                first = k;
                break;
            }
        // The vertex is the first of its group, so there is nothing to compare with yet.
        if (first == i)
            continue;
        if ((!a.uv0.empty() && !(a.uv0[i] == a.uv0[first])) || (!a.uv1.empty() && !(a.uv1[i] == a.uv1[first])) ||
            (!a.colours.empty() && !(a.colours[i] == a.colours[first])))
            return true;
    }
    return false;
}

// An attribute of the render vertices: the mesh's own when they stay apart, else one a simulated vertex.
template<class Target, class Source>
void CopyAttribute(Target& target, const Source& source, const DynamicArray<uint16_t>& remap, uint32_t meshVertices,
                   uint32_t simulatedVertices, bool skinned, bool perRender)
{
    // Cleared before the early return, so a rebuild leaves nothing from the previous mesh.
    target.clear();
    // Skinned cloth keeps no attributes of its own. A channel that is missing or of the wrong
    // length stays empty.
    if (skinned || source.size() != meshVertices)
        return;
    if (perRender)
        target.assign(source.begin(), source.end());
    else
    {
        target.resize(simulatedVertices);
        // Where several mesh vertices share a simulated one, the last one wins. For coordinates
        // and colours the choice makes no difference, as vertices that differ there would have
        // been kept apart.
        for (uint32_t i = 0; i < meshVertices; ++i)
            target[remap[i]] = source[i];
    }
}
} // namespace

// Fills the simulation, render and attribute arrays from m_Mesh. It has to run before
// CookClothMesh and FillCommonDesc, which read the arrays and take their addresses. It returns
// false without a mesh, without at least one triangle, or when the remap doesn't cover the mesh's
// vertices.
bool Cloth::SetupMeshData(bool worldSpace, bool skinned, int tearMultiplier)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
        return false;
    // welded holds the joined vertices, indices the triangles over them, and remap gives the
    // welded vertex for each mesh vertex.
    DynamicArray<Vector3f> welded(kMemTempAlloc);
    DynamicArray<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    if (!ExtractCollisionData(*mesh, welded, indices, remap) || welded.empty() || indices.size() < 3 ||
        remap.size() != mesh->GetVertexCount())
        return false;
    const uint32_t meshVertices = uint32_t(mesh->GetVertexCount());
    m_SimulatedVertexCount = uint32_t(welded.size());
    m_SimulatedIndexCount = uint32_t(indices.size());
    const ClothMeshAttributes attributes = ReadAttributes(*mesh);

    // Render vertices stay apart from the simulated ones when welding joined vertices whose attributes differ.
    m_Split = skinned || WeldJoinsDifferentVertices(remap, attributes, meshVertices);
    // Tearing adds vertices while the kit holds the arrays, so the room is made now: 100 vertices
    // with a multiplier of 2 get 200 slots. Anything below 1 counts as 1.
    const uint32_t multiplier = uint32_t(std::max(1, tearMultiplier));
    const uint32_t vertexCapacity = std::max(std::max(m_SimulatedVertexCount, m_KitVertexCount), m_SimulatedVertexCount * multiplier);
    const uint32_t indexCapacity = m_SimulatedIndexCount * multiplier;
    m_Positions.assign(vertexCapacity, Vector3f(0, 0, 0));
    m_Normals.assign(vertexCapacity, Vector3f(0, 0, 0));
    m_Indices.assign(indexCapacity, 0);
    std::copy(welded.begin(), welded.end(), m_Positions.begin());
    std::copy(indices.begin(), indices.end(), m_Indices.begin());
    // Parents are needed to trace vertices made by tearing, so a cloth without spare room has
    // none.
    m_ParentIndices.assign(multiplier >= 2 ? vertexCapacity : 0, 0);
    SetupRenderArrays(*mesh, remap, skinned, multiplier);
    // Missing normals bring a warning, not a failure: the cloth is still built, starting with zero
    // normals. Otherwise the last mesh vertex welded into a simulated one supplies its normal.
    if (attributes.normals.size() != meshVertices)
        ZANTH_LOG_WARNING_FOR(GetInstanceID(), "Cloth simulation requires normals!");
    else
        for (uint32_t i = 0; i < meshVertices; ++i)
            m_Normals[remap[i]] = attributes.normals[i];
    const bool perRender = m_Split;
    CopyAttribute(m_UV0, attributes.uv0, remap, meshVertices, m_SimulatedVertexCount, skinned, perRender);
    CopyAttribute(m_UV1, attributes.uv1, remap, meshVertices, m_SimulatedVertexCount, skinned, perRender);
    CopyAttribute(m_Colors, attributes.colours, remap, meshVertices, m_SimulatedVertexCount, skinned, perRender);
    CopyAttribute(m_Tangents, attributes.tangents, remap, meshVertices, m_SimulatedVertexCount, skinned, perRender);
    // Must follow the copying of the attributes, because it turns the tangents as well.
    if (worldSpace)
        MoveSimulationToWorld();
    // The kit changes its own counts through pointers. They start equal to ours, so a kit count
    // above ours later means that the cloth tore.
    m_KitVertexCount = m_SimulatedVertexCount;
    m_KitIndexCount = m_SimulatedIndexCount;
    m_RenderIndicesUpdated = m_SimulatedIndexCount;
    return true;
}

void Cloth::SetupRenderArrays(Mesh& mesh, const DynamicArray<uint16_t>& remap, bool skinned, uint32_t multiplier)
{
    // Render vertices get arrays of their own when welding joined vertices that look different, at
    // a seam in the texture for example. Two render vertices then follow one simulated vertex.
    if (m_Split && !skinned)
    {
        const uint32_t meshVertices = uint32_t(mesh.GetVertexCount());
        m_RenderToSimulation.assign(remap.begin(), remap.end());
        // The mesh's own triangles over its own vertices.
        std::vector<uint32_t> triangles;
        m_RenderIndices.clear();
        for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
        {
            mesh.ExtractTriangles(triangles, s);
            m_RenderIndices.insert(m_RenderIndices.end(), triangles.begin(), triangles.end());
        }
        m_RenderIndexCount = uint32_t(m_RenderIndices.size());
        // Spare room for triangles added by tearing: 600 simulated indices with a multiplier of 2
        // add 600 slots. m_RenderIndexCount was taken before, so the spare part isn't drawn.
        m_RenderIndices.resize(m_RenderIndices.size() + size_t(multiplier - 1) * m_SimulatedIndexCount);
        m_RenderVertexCount = meshVertices;
        m_RenderPositions.assign(meshVertices, Vector3f(0, 0, 0));
        m_RenderNormals.assign(meshVertices, Vector3f(0, 0, 0));
        m_RenderPositionsPtr = &m_RenderPositions;
        m_RenderNormalsPtr = &m_RenderNormals;
        m_RenderIndicesPtr = &m_RenderIndices;
        return;
    }
    // Skinned cloth needs the map to exchange vertices with its renderer. In the shared case
    // render and simulated vertices are the same, so no map is kept.
    if (!skinned)
        m_RenderToSimulation.clear();
    else
        m_RenderToSimulation.assign(remap.begin(), remap.end());
    m_RenderPositions.clear();
    m_RenderNormals.clear();
    m_RenderIndices.clear();
    // Rendering reads the simulation arrays directly, so what the kit writes needs no copy.
    m_RenderPositionsPtr = &m_Positions;
    m_RenderNormalsPtr = &m_Normals;
    m_RenderIndicesPtr = &m_Indices;
    m_RenderVertexCount = m_SimulatedVertexCount;
    m_RenderIndexCount = m_SimulatedIndexCount;
}

// Interactive cloth is simulated in world coordinates, so its start pose is moved there once, when
// it is built.
void Cloth::MoveSimulationToWorld()
{
    const Matrix4x4f toWorld = GetGameObject().GetTransform().GetLocalToWorldMatrix();
    for (uint32_t i = 0; i < m_SimulatedVertexCount; ++i)
    {
        m_Positions[i] = toWorld.MultiplyPoint3(m_Positions[i]);
        m_Normals[i] = toWorld.MultiplyVector3(m_Normals[i]);
        const float length = Magnitude(m_Normals[i]);
        // The matrix may scale, so the length is brought back to 1: at scale 2 the normal is
        // divided by 2. A normal of almost no length becomes zero, which avoids dividing by it.
        m_Normals[i] = length > 1e-5f ? m_Normals[i] / length : Vector3f(0, 0, 0);
    }
    for (Vector4f& t : m_Tangents)
    {
        Vector3f d = toWorld.MultiplyVector3(Vector3f(t.x, t.y, t.z));
        const float length = Magnitude(d);
        d = length > 1e-5f ? d / length : Vector3f(0, 0, 0);
        // w is not part of the direction and passes through unchanged.
        t = Vector4f(d.x, d.y, d.z, t.w);
    }
}

// Cooks the simulation arrays into memory and makes a kit mesh from them. The caller owns the
// result until a cloth is made with it; from then on Release frees both. Null means that there is
// no SDK or the cooking or creation failed.
KitClothMesh* Cloth::CookClothMesh(bool tearable)
{
    KitSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    KitClothMeshDesc desc;
    desc.numVertices = m_SimulatedVertexCount;
    desc.numTriangles = m_SimulatedIndexCount / 3;
    // 12 bytes are three floats, and 6 bytes below are three 16-bit indices.
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 6;
    desc.points = m_Positions.data();
    desc.triangles = m_Indices.data();
    desc.flags = kClothMesh16BitIndices | (tearable ? kClothMeshTearable : 0u);
    MemoryStream stream(nullptr, 0);
    if (!PhysicsKit::CookClothMesh(desc, stream))
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Failed cooking cloth");
        return nullptr;
    }
    return sdk->CreateClothMesh(stream);
}

void Cloth::FillCommonDesc(KitClothDesc& desc, KitClothMesh* mesh)
{
    KitMeshData& data = desc.meshData;
    // The kit gets the addresses of the vectors' storage and of the counters below, so both must
    // stay where they are until Release.
    data.positions = reinterpret_cast<KitVec3*>(m_Positions.data());
    data.normals = reinterpret_cast<KitVec3*>(m_Normals.data());
    // The whole capacity with the spare slots, not the number in use; the count goes through the
    // pointer on the next line.
    data.maxVertices = uint32_t(m_Positions.size());
    data.numVerticesPtr = &m_KitVertexCount;
    data.indices = m_Indices.data();
    data.maxIndices = uint32_t(m_Indices.size());
    data.numIndicesPtr = &m_KitIndexCount;
    if (!m_ParentIndices.empty())
    {
        data.parentIndices = m_ParentIndices.data();
        data.maxParentIndices = uint32_t(m_ParentIndices.size());
        data.numParentIndicesPtr = &m_KitParentCount;
    }
    desc.collisionGroup = uint16_t(GetGameObject().GetLayer());
    desc.clothMesh = mesh;
    desc.bendingStiffness = m_BendingStiffness;
    desc.stretchingStiffness = m_StretchingStiffness;
    desc.dampingCoefficient = m_Damping;
    desc.thickness = m_Thickness;
    desc.selfCollisionThickness = m_Thickness;
    // Lets code that holds the kit cloth find its way back to this component.
    desc.userData = this;
    // The same rule as in the setters: a coefficient of 0 means that its flag is off.
    desc.flags = (m_BendingStiffness > 0 ? kClothBending : 0u) | (m_Damping > 0 ? kClothDamping : 0u) |
                 (m_UseGravity ? kClothGravity : 0u) | (m_SelfCollision ? kClothSelfCollision : 0u);
}

// Runs after the kit's step and brings counts, attributes and render arrays up to what the kit
// wrote.
void Cloth::AfterStepUpdate()
{
    if (m_KitVertexCount > m_SimulatedVertexCount)
    {
        // Vertices made by tearing take the attributes of the vertex they came from.
        const uint32_t added = m_KitVertexCount - m_SimulatedVertexCount;
        // One pass for each vertex made by tearing. If 100 were known and the kit now has 102,
        // vertices 100 and 101 are handled, and when the parent of 100 is 7 it gets the attributes
        // of 7.
        for (uint32_t v = m_SimulatedVertexCount; v < m_KitVertexCount; ++v)
        {
            const uint32_t parent = v < m_ParentIndices.size() ? m_ParentIndices[v] : v;
            uint32_t from = parent;
            if (m_Split)
            {
                // The render vertex of the parent: the first that maps to it.
                auto it = std::find(m_RenderToSimulation.begin(), m_RenderToSimulation.end(), uint16_t(parent));
                from = it != m_RenderToSimulation.end() ? uint32_t(it - m_RenderToSimulation.begin()) : 0;
                // The new simulated vertex gets a render vertex of its own at the end of the map,
                // in step with the attributes that grow below.
                m_RenderToSimulation.push_back(uint16_t(v));
            }
            auto grow = [&](auto& attribute) {
                // Attributes the mesh never had stay empty. Growing these arrays is allowed, as
                // the kit holds no pointers to them.
                if (!attribute.empty() && from < attribute.size())
                    attribute.push_back(attribute[from]);
            };
            grow(m_UV0);
            grow(m_UV1);
            grow(m_Colors);
            grow(m_Tangents);
        }
        // From here on the tear no longer shows in the counts, so code that looks for it has to
        // run earlier.
        m_SimulatedVertexCount = m_KitVertexCount;
        m_RenderVertexCount += added;
        if (m_Split)
        {
            m_RenderPositions.resize(m_RenderVertexCount);
            m_RenderNormals.resize(m_RenderVertexCount);
        }
    }
    // With shared arrays the positions are already in place and only the index counts may have
    // changed.
    if (!m_Split)
    {
        if (m_KitIndexCount > m_SimulatedIndexCount || m_KitIndexCount != m_RenderIndexCount)
            m_SimulatedIndexCount = m_RenderIndexCount = m_KitIndexCount;
        return;
    }
    // Copies each render vertex from the simulated one it follows; vertices split at a seam get
    // the same position and normal.
    for (uint32_t r = 0; r < m_RenderVertexCount && r < m_RenderToSimulation.size(); ++r)
    {
        m_RenderPositions[r] = m_Positions[m_RenderToSimulation[r]];
        m_RenderNormals[r] = m_Normals[m_RenderToSimulation[r]];
    }
    // Triangles the kit added since the last update: simulated vertices that are new map to their own
    // render vertex, the others through the map.
    if (m_KitIndexCount > m_RenderIndicesUpdated)
    {
        // The second bound stops at the room reserved when the cloth was built.
        // m_RenderIndicesUpdated remembers how far the kit's indices were taken, so each is
        // appended once.
        for (uint32_t i = m_RenderIndicesUpdated; i < m_KitIndexCount && m_RenderIndexCount < m_RenderIndices.size(); ++i)
        {
            const uint16_t simulated = m_Indices[i];
            // Looks for the first render vertex that follows this simulated one and writes its
            // place in the map; 0 stands in when none is found.
            auto it = std::find(m_RenderToSimulation.begin(), m_RenderToSimulation.end(), simulated);
            m_RenderIndices[m_RenderIndexCount++] = uint16_t(it != m_RenderToSimulation.end() ? it - m_RenderToSimulation.begin() : 0);
        }
        m_RenderIndicesUpdated = m_KitIndexCount;
    }
}

// ---------------------------------------------------------------- interactive

void InteractiveCloth::RegisterClass() { RegisterObjectClass<InteractiveCloth>(kConcreteClass); }

template<class TransferFunction>
void InteractiveCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Pressure, "m_Pressure");
    transfer.Transfer(m_CollisionResponse, "m_CollisionResponse");
    transfer.Transfer(m_AttachmentTearFactor, "m_AttachmentTearFactor");
    transfer.Transfer(m_AttachmentResponse, "m_AttachmentResponse");
    transfer.Transfer(m_TearFactor, "m_TearFactor");
    transfer.Transfer(m_AttachedColliders, "m_AttachedColliders");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(InteractiveCloth)

void InteractiveCloth::Reset()
{
    Super::Reset();
    m_Friction = 0.5f, m_Density = 1, m_Pressure = 0, m_CollisionResponse = 0, m_TearFactor = 0;
    m_AttachmentTearFactor = 0.5f, m_AttachmentResponse = 0.2f;
}

void InteractiveCloth::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Cloth != nullptr)
    {
        // A changed mesh means a rebuild. It comes before the setters, which then act on the new
        // cloth or, if the rebuild failed, just check and store the values.
        if (!(m_Mesh == m_MeshAtCreation))
            Create();
        SetFriction(m_Friction);
        SetPressure(m_Pressure);
        SetCollisionResponse(m_CollisionResponse);
        SetAttachmentTearFactor(m_AttachmentTearFactor);
        SetAttachmentResponse(m_AttachmentResponse);
        SetTearFactor(m_TearFactor);
        SetDensity(m_Density);
    }
    // The base comes last, so it sees whether a cloth exists after the possible rebuilds above,
    // and creates one if not.
    Super::AwakeFromLoad(mode);
}

void InteractiveCloth::SetMesh(Mesh* mesh)
{
    m_Mesh = mesh;
    // On an inactive object the mesh is only stored. Passing null with a live cloth ends in
    // Create, which releases it and makes no new one.
    if (m_Cloth != nullptr || (GetGameObjectPtr() != nullptr && GetGameObject().IsActive()))
        Create();
}

void InteractiveCloth::SetFriction(float value)
{
    if (!AcceptFinite(*this, value))
        return;
    value = ClampUnit(*this, value);
    m_NeedsWake = m_NeedsWake || value != m_Friction;
    m_Friction = value;
    if (m_Cloth != nullptr)
        m_Cloth->SetFriction(value);
}

void InteractiveCloth::SetDensity(float value)
{
    if (!AcceptFinite(*this, value))
        return;
    if (!AcceptPositive(*this, value))
        return;
    m_NeedsWake = m_NeedsWake || value != m_Density;
    m_Density = value;
    // Density goes in when the cloth is made, so a change means building it anew from the mesh
    // pose. Comparing with the kit's value avoids that when AwakeFromLoad passes the same density
    // again.
    if (m_Cloth != nullptr && m_Cloth->GetDensity() != m_Density)
        Create();
}

void InteractiveCloth::SetPressure(float value)
{
    if (!AcceptFinite(*this, value))
        return;
    value = ClampNonNegative(*this, value);
    m_NeedsWake = m_NeedsWake || value != m_Pressure;
    m_Pressure = value;
    if (m_Cloth == nullptr)
        return;
    // A torn cloth isn't inflated, but the value is still stored and takes effect when a rebuild
    // clears m_Torn.
    if (value > 0 && !m_Torn)
        m_Cloth->SetPressure(value);
    SetKitFlag(kClothPressure, value > 0 && !m_Torn);
}

void InteractiveCloth::SetCollisionResponse(float value)
{
    if (!AcceptFinite(*this, value))
        return;
    value = ClampNonNegative(*this, value);
    m_NeedsWake = m_NeedsWake || value != m_CollisionResponse;
    m_CollisionResponse = value;
    if (m_Cloth == nullptr)
        return;
    if (value > 0)
        m_Cloth->SetCollisionResponseCoefficient(value);
    // The flag lets the cloth push back on what it touches; with 0 the bodies push the cloth
    // alone.
    SetKitFlag(kClothCollisionTwoWay, value > 0);
}

void InteractiveCloth::SetTearFactor(float value)
{
    if (!AcceptFinite(*this, value))
        return;
    value = ClampNonNegative(*this, value);
    m_NeedsWake = m_NeedsWake || value != m_TearFactor;
    m_TearFactor = value;
    if (m_Cloth == nullptr)
        return;
    // Whether the cloth can tear decides how much room its arrays have, so switching between 0 and
    // above 0 needs a rebuild. A change from one positive value to another is just passed on.
    const bool tearable = (m_Cloth->GetFlags() & kClothTearable) != 0;
    if (tearable != (value > 0))
        Create();
    else if (value > 0)
        m_Cloth->SetTearFactor(1 + value);
}

void InteractiveCloth::SetAttachmentTearFactor(float value)
{
    if (!AcceptFinite(*this, value))
        return;
    value = ClampNonNegative(*this, value);
    m_NeedsWake = m_NeedsWake || value != m_AttachmentTearFactor;
    m_AttachmentTearFactor = value;
    if (m_Cloth != nullptr && value > 0)
        m_Cloth->SetAttachmentTearFactor(1 + value);
}

void InteractiveCloth::SetAttachmentResponse(float value)
{
    if (!AcceptFinite(*this, value))
        return;
    value = ClampUnit(*this, value);
    m_NeedsWake = m_NeedsWake || value != m_AttachmentResponse;
    m_AttachmentResponse = value;
    if (m_Cloth != nullptr)
        m_Cloth->SetAttachmentResponseCoefficient(value);
}

// Needs a live cloth. A collider that yields no shape is passed over without a message.
void InteractiveCloth::AttachToCollider(Collider* collider, bool tearable, bool twoWay)
{
    if (collider == nullptr || m_Cloth == nullptr)
        return;
    // Asks the collider to make its shape if needed, as it may not have one yet when the cloth is
    // built.
    PhysicsKit::KitShape* shape = collider->CreateIfActiveAndEnabled();
    if (shape == nullptr)
        return;
    m_Cloth->AttachToShape(*shape, (twoWay ? kClothAttachmentTwoWay : 0u) | (tearable ? kClothAttachmentTearable : 0u));
    m_NeedsWake = true;
}

// Builds the kit cloth from the mesh and the fields, replacing the present one. If a step fails,
// the component is left without a cloth, and a later change or wake-up can try again.
void InteractiveCloth::Create()
{
    Release();
    // Recorded before the checks, so AwakeFromLoad can tell whether the mesh was changed since.
    m_MeshAtCreation = m_Mesh;
    if (static_cast<Mesh*>(m_Mesh) == nullptr || GetGameObjectPtr() == nullptr)
        return;
    m_Torn = false;
    // World space, not skinned, and double room only if the cloth may tear.
    if (!SetupMeshData(true, false, m_TearFactor > 0 ? 2 : 1))
        return;
    KitScene* scene = GetMainPhysicsScene();
    // The mesh is cooked only when there is a scene, so that without one there is nothing to free.
    KitClothMesh* mesh = scene != nullptr ? CookClothMesh(true) : nullptr;
    if (mesh == nullptr)
        return;
    KitClothDesc desc;
    FillCommonDesc(desc, mesh);
    desc.density = m_Density;
    desc.pressure = m_Pressure;
    desc.friction = m_Friction;
    if (m_TearFactor > 0)
        desc.tearFactor = 1 + m_TearFactor;
    desc.collisionResponseCoefficient = m_CollisionResponse;
    desc.attachmentTearFactor = 1 + m_AttachmentTearFactor;
    desc.attachmentResponseCoefficient = m_AttachmentResponse;
    desc.flags |= (m_Pressure > 0 ? kClothPressure : 0u) | (m_CollisionResponse > 0 ? kClothCollisionTwoWay : 0u) |
                  (m_TearFactor > 0 ? kClothTearable : 0u);
    m_Cloth = scene->CreateCloth(desc);
    // No cloth took over the mesh, and Release couldn't reach it, so it is freed here.
    if (m_Cloth == nullptr)
    {
        GetPhysicsSDK()->ReleaseClothMesh(*mesh);
        return;
    }
    m_Scene = scene;
    // Attachments come last because AttachToCollider needs m_Cloth. Entries whose collider is gone
    // are skipped.
    for (const ClothAttachment& attachment : m_AttachedColliders)
        if (Collider* collider = attachment.m_Collider)
            AttachToCollider(collider, attachment.m_Tearable, attachment.m_TwoWayInteraction);
}

// Tearing shows as a kit vertex count above the known one.
void InteractiveCloth::CheckTearing()
{
    if (m_Cloth == nullptr || m_KitVertexCount <= m_SimulatedVertexCount)
        return;
    // A torn cloth is no longer inflated.
    m_Torn = true;
    SetKitFlag(kClothPressure, false);
}

void InteractiveCloth::FixedUpdate()
{
    Super::FixedUpdate();
    CheckTearing();
}

void InteractiveCloth::AfterStepUpdate()
{
    // Has to come before the base call, which raises the known count to the kit's and so hides the
    // tear.
    CheckTearing();
    Super::AfterStepUpdate();
}

void InteractiveCloth::Pause()
{
    Super::Pause();
    // Sleep alone could be ended by a contact, so a paused cloth is also made static and taken out
    // of collision. The flags are set even if the cloth was already asleep.
    SetKitFlag(kClothStatic | kClothDisableCollision, true);
}

void InteractiveCloth::Resume()
{
    Super::Resume();
    // Lifts both flags after the base has woken the cloth, provided it was marked as paused.
    SetKitFlag(kClothStatic | kClothDisableCollision, false);
}

// ---------------------------------------------------------------- skinned

ListNodeOf<SkinnedCloth>& AllSkinnedCloths()
{
    // Made on first use, so the head exists before the first cloth's constructor links itself in.
    // The second static runs MakeHead just once, and it follows the head so that the head is built
    // first.
    static ListNodeOf<SkinnedCloth> head;
    static const bool made = (head.MakeHead(), true);
    (void)made;
    return head;
}

void SkinnedCloth::RegisterClass() { RegisterObjectClass<SkinnedCloth>(kConcreteClass); }

SkinnedCloth::SkinnedCloth(MemoryLabel label, ObjectCreationMode mode) : Cloth(label, mode), m_AllNode(this)
{
    m_AllNode.InsertAtEnd(AllSkinnedCloths());
}

SkinnedCloth::~SkinnedCloth()
{
    // Not our Release: when the whole game object goes, its renderer may already be freed while its
    // component list still names it. Deactivation unlinked the renderer, and the renderer knows the
    // cloth only by instance ID.
    Cloth::Release();
    // These point into the renderer's buffers, not into memory of this object, so they are dropped
    // and not freed.
    m_OutPositions = m_OutNormals = m_OutTangents = nullptr;
    m_AllNode.RemoveFromList();
}

template<class TransferFunction>
void SkinnedCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Coefficients, "m_Coefficients", 1);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(SkinnedCloth)

void SkinnedCloth::Reset()
{
    Super::Reset();
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1;
}

// LateUpdate drives this kind instead of the base's FixedUpdate.
void SkinnedCloth::AddToManager() { GetLateBehaviourManager().AddBehaviour(m_UpdateNode, -1); }
void SkinnedCloth::RemoveFromManager() { BaseBehaviourManager::RemoveBehaviour(m_UpdateNode); }

SkinnedMeshRenderer* SkinnedCloth::FindRenderer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<SkinnedMeshRenderer>() : nullptr;
}

// Without a renderer the object's own position stands in for the root bone's.
Vector3f SkinnedCloth::RootPosition() const
{
    SkinnedMeshRenderer* renderer = FindRenderer();
    return renderer != nullptr ? renderer->GetActualRootBone().GetPosition() : GetGameObject().GetTransform().GetPosition();
}

void SkinnedCloth::LinkRenderer(bool linked)
{
    SkinnedMeshRenderer* renderer = FindRenderer();
    if (renderer == nullptr)
        return;
    if (linked)
        renderer->SetSkinnedCloth(this);
    else if (renderer->GetSkinnedCloth() == this)
        renderer->SetSkinnedCloth(nullptr);
}

// The buffer pointers go as well, so a WriteBack after this returns at once.
void SkinnedCloth::Release()
{
    Cloth::Release();
    m_OutPositions = m_OutNormals = m_OutTangents = nullptr;
    LinkRenderer(false);
}

// Builds the cloth from the renderer's mesh. Without a renderer, a mesh or a physics manager, the
// component stays without one.
void SkinnedCloth::Create()
{
    Release();
    SkinnedMeshRenderer* renderer = FindRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (mesh == nullptr || manager == nullptr)
        return;
    // Starting from the present root position makes the first velocity depend on movement after
    // this point.
    m_PreviousRootPosition = RootPosition();
    m_RootVelocity = Vector3f(0, 0, 0);
    // Release took the link away, so it is made again here.
    renderer->SetSkinnedCloth(this);
    m_Mesh = mesh;
    // Not moved to world space, since HandOver supplies the positions each time; skinned, so the
    // vertex map is kept; and without spare room, as this kind doesn't tear.
    if (!SetupMeshData(false, true, 1))
        return;
    KitClothMesh* clothMesh = CookClothMesh(false);
    if (clothMesh == nullptr)
        return;
    KitClothDesc desc;
    FillCommonDesc(desc, clothMesh);
    // The cloth is held by its limits around the skinned vertices and doesn't collide with the
    // scene.
    desc.flags |= kClothDisableCollision;
    // Skinned cloths are spread over scenes by load, so the choice is kept in m_Scene for Release.
    KitScene* scene = manager->GetLeastLoadedClothScene();
    m_Cloth = scene != nullptr ? scene->CreateCloth(desc) : nullptr;
    if (m_Cloth == nullptr)
    {
        GetPhysicsSDK()->ReleaseClothMesh(*clothMesh);
        return;
    }
    m_Scene = scene;
    ApplyCoefficients();
    m_OutPositions = m_OutNormals = m_OutTangents = nullptr;
}

void SkinnedCloth::ApplyCoefficients()
{
    // One record for each simulated vertex, whatever number was stored; surplus records are cut
    // off.
    m_Coefficients.resize(m_SimulatedVertexCount);
    if (m_Cloth == nullptr)
        return;
    // Scaled in a copy, so that fading doesn't wear down the stored values. A distance of 0.4 at
    // scale 0.5 is sent as 0.2; the other fields go unscaled.
    std::vector<ClothConstrainCoefficients> scaled = m_Coefficients;
    if (m_CoefficientScale != 1.0f)
        for (ClothConstrainCoefficients& c : scaled)
            c.maxDistance *= m_CoefficientScale;
    static_assert(sizeof(ClothConstrainCoefficients) == 16, "the kit reads 16-byte records");
    m_Cloth->SetConstrainCoefficients(reinterpret_cast<const float*>(scaled.data()), uint32_t(scaled.size()));
}

// Takes the vertices the renderer has skinned and gives them to the kit as the pose to stay near.
// The buffers' addresses are kept for WriteBack, so they must stay valid until it has run. The
// stride is in bytes from one vertex to the next.
void SkinnedCloth::HandOver(void* positions, void* normals, void* tangents, int stride)
{
    SkinnedMeshRenderer* renderer = FindRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (positions == nullptr || stride < int(sizeof(Vector3f)))
        return;
    // The renderer may have been given another mesh since the cloth was built; its vertices would
    // then no longer fit the map.
    if (mesh == nullptr || !(PPtr<Mesh>(mesh) == m_Mesh) || mesh->GetVertexCount() != m_RenderToSimulation.size())
        Create();
    if (m_Cloth == nullptr)
        return;
    // The renderer can't be null here: without one, the Create above would have released the
    // cloth. For a unit quaternion the conjugate is the inverse, so the matrix undoes the root
    // bone's rotation.
    QuaternionToMatrix(Conjugate(renderer->GetActualRootBone().GetRotation()), m_InverseRootRotation);
    const size_t count = m_RenderToSimulation.size();
    auto* p = static_cast<uint8_t*>(positions);
    auto* n = static_cast<uint8_t*>(normals);
    for (size_t i = 0; i < count; ++i)
    {
        const uint16_t s = m_RenderToSimulation[i];
        // Vertices lie interleaved in the buffer, hence the byte offsets. Mesh vertices welded
        // together write to the same slot and the last one stays.
        std::memcpy(&m_Positions[s], p + i * size_t(stride), sizeof(Vector3f));
        if (n != nullptr)
            std::memcpy(&m_Normals[s], n + i * size_t(stride), sizeof(Vector3f));
    }
    const KitVec3* kitPositions = reinterpret_cast<const KitVec3*>(m_Positions.data());
    // On the first frame the cloth itself is placed on the skinned pose; otherwise it would be
    // pulled there from wherever it was. Afterwards only its targets move.
    if (m_FirstFrame)
    {
        m_FirstFrame = false;
        m_Cloth->SetPositions(kitPositions, m_SimulatedVertexCount);
    }
    m_Cloth->SetConstrainPositions(kitPositions, m_SimulatedVertexCount);
    if (n != nullptr)
        m_Cloth->SetConstrainNormals(reinterpret_cast<const KitVec3*>(m_Normals.data()), m_SimulatedVertexCount);
    m_OutPositions = p;
    m_OutNormals = n;
    m_OutTangents = static_cast<uint8_t*>(tangents);
    m_OutStride = stride;
}

// Runs after the step and overwrites the renderer's buffers with the simulated shape. Without a
// HandOver since the last build or release there is nowhere to write, and it returns.
void SkinnedCloth::WriteBack()
{
    if (m_OutPositions == nullptr || m_Cloth == nullptr)
        return;
    // The kit wrote its positions and normals into the simulation arrays after the step, oriented as
    // the world; the renderer draws them turned with its root bone.
    const Matrix3x3f& m = m_InverseRootRotation;
    // The matrix is stored by columns: m[0], m[1] and m[2] are the first column, so x contributes
    // to the three results through them.
    const auto rotate = [&m](const Vector3f& v) {
        return Vector3f(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                        m[2] * v.x + m[5] * v.y + m[8] * v.z);
    };
    for (size_t i = 0; i < m_RenderToSimulation.size(); ++i)
    {
        const uint16_t s = m_RenderToSimulation[i];
        const Vector3f position = rotate(m_Positions[s]);
        std::memcpy(m_OutPositions + i * size_t(m_OutStride), &position, sizeof(Vector3f));
        if (m_OutNormals != nullptr)
        {
            const Vector3f normal = rotate(m_Normals[s]);
            std::memcpy(m_OutNormals + i * size_t(m_OutStride), &normal, sizeof(Vector3f));
        }
        if (m_OutTangents != nullptr)
        {
            // The kit doesn't simulate tangents, so the skinned one in the buffer is just turned.
            // Three floats are copied, so a fourth component after them keeps its value.
            Vector3f tangent;
            uint8_t* at = m_OutTangents + i * size_t(m_OutStride);
            std::memcpy(&tangent, at, sizeof(Vector3f));
            tangent = rotate(tangent);
            std::memcpy(at, &tangent, sizeof(Vector3f));
        }
    }
}

// Turns the root bone's movement into a push on the cloth, then moves the fade on by one frame.
void SkinnedCloth::LateUpdate()
{
    if (m_Cloth == nullptr)
        return;
    const Vector3f random = RandomAcceleration(m_ExternalAcceleration, m_RandomAcceleration);
    TimeManager* time = GetTimeManagerPtr();
    const float inverse = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const Vector3f root = RootPosition();
    // Previous minus present, so it points against the movement, as air drag does. Without a time
    // manager it is 0.
    const Vector3f velocity = (m_PreviousRootPosition - root) * inverse;
    m_PreviousRootPosition = root;
    const Vector3f acceleration = (m_RootVelocity - velocity) * inverse;
    m_RootVelocity = velocity;
    // The drag grows with the square of the speed. Root moving 0.1 in x from rest at 50 frames a
    // second: velocity -5, drag -5 * 5 * 0.5 = -12.5, acceleration (0 + 5) * 50 = 250, so with the
    // default scales the push is -262.5 before the random part.
    const Vector3f push = random + velocity * Magnitude(velocity) * m_WorldVelocityScale - acceleration * m_WorldAccelerationScale;
    m_Cloth->SetExternalAcceleration(ToKit(push));
    if (m_CoefficientScale != m_CoefficientScaleTarget)
    {
        // A fade time of 0 jumps to the target and avoids the division.
        if (m_FadeTime == 0)
            m_CoefficientScale = m_CoefficientScaleTarget;
        else
        {
            const float step = dt / m_FadeTime;
            // With dt 0.02 and a fade of 0.1 s the scale moves by 0.2 a frame, about five frames
            // from 0 to 1. The bound makes it land exactly on the target, which ends the fade.
            m_CoefficientScale = m_CoefficientScale < m_CoefficientScaleTarget
                                     ? std::min(m_CoefficientScaleTarget, m_CoefficientScale + step)
                                     : std::max(m_CoefficientScaleTarget, m_CoefficientScale - step);
        }
        ApplyCoefficients();
        // Fully faded out, the cloth matches the skinned mesh, so it can be switched off without a
        // visible jump.
        if (m_CoefficientScale == 0 && m_CoefficientScaleTarget == 0)
            SetEnabled(false);
    }
}

void SkinnedCloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    Super::SetEnabled(enabled);
    // While disabled the renderer doesn't know the cloth and draws its plain skinned mesh.
    LinkRenderer(enabled);
    if (!enabled)
        return;
    // Fades in over 0.1 s from the skinned mesh.
    m_CoefficientScale = 0;
    m_CoefficientScaleTarget = 1;
    m_FadeTime = 0.1f;
    // Makes the next HandOver place the cloth on the skinned pose instead of where it was when it
    // was disabled.
    m_FirstFrame = true;
    // Taken anew, so that the way the object travelled while disabled doesn't count as one huge
    // step.
    m_PreviousRootPosition = RootPosition();
    m_RootVelocity = Vector3f(0, 0, 0);
}
