#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ListNode.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/UpdateListNode.h"

namespace PhysicsKit
{
class KitCloth;
class KitClothMesh;
class KitScene;
struct KitClothDesc;
} // namespace PhysicsKit

class Collider;
class Mesh;

// The shared part of the cloth components: one kit cloth made from a mesh, its settings and their live
// setters, the simulation and render arrays, the pause count and the per-step random acceleration.
class Cloth : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(Cloth, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Cloth(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Cloth() override;

    static void InitializeClass();
    static void CleanupClass();
    // The generator every cloth draws its random acceleration from, back at its start.
    static void ResetRandom();
    // u in [0, 1) from the shared generator.
    static float RandomUnit();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int mode) override;
    void FixedUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The kit's newest state into the render arrays (new vertices made by tearing included).
    virtual void AfterStepUpdate();
    virtual void Pause();
    virtual void Resume();
    virtual void Create() = 0;
    virtual void Release();

    void SetBendingStiffness(float value);
    void SetStretchingStiffness(float value);
    void SetDamping(float value);
    void SetThickness(float value);
    void SetUseGravity(bool value);
    void SetSelfCollision(bool value);
    void SetExternalAcceleration(const Vector3f& value);
    void SetRandomAcceleration(const Vector3f& value);
    // A visibility change of the renderer: one more (or one fewer) reason to sleep.
    void ChangePauseCount(int delta);

    PhysicsKit::KitCloth* GetKitCloth() const { return m_Cloth; }
    int GetPauseCount() const { return m_PauseCount; }
    bool IsPaused() const { return m_Paused; }
    uint32_t GetSimulatedVertexCount() const { return m_SimulatedVertexCount; }
    uint32_t GetKitVertexCount() const { return m_KitVertexCount; }
    void ConsumeKitVertexCount() { m_KitVertexCount = 0; }
    uint32_t GetRenderVertexCount() const { return m_RenderVertexCount; }
    uint32_t GetRenderIndexCount() const { return m_RenderIndexCount; }
    const Vector3f* GetRenderPositions() const { return m_RenderPositionsPtr->data(); }
    const Vector3f* GetRenderNormals() const { return m_RenderNormalsPtr->data(); }
    const uint16_t* GetRenderIndices() const { return m_RenderIndicesPtr->data(); }
    const std::vector<Vector4f>& GetTangents() const { return m_Tangents; }
    const std::vector<Vector2f>& GetUV0() const { return m_UV0; }
    const std::vector<Vector2f>& GetUV1() const { return m_UV1; }
    std::vector<ColorRGBA32>& GetColors() { return m_Colors; }

    PPtr<Mesh> m_Mesh;
    float m_BendingStiffness = 0;
    float m_StretchingStiffness = 1;
    float m_Damping = 0;
    float m_Thickness = 0.2f;
    bool m_UseGravity = true;
    bool m_SelfCollision = false;
    Vector3f m_ExternalAcceleration{0, 0, 0};
    Vector3f m_RandomAcceleration{0, 0, 0};

protected:
    // Welds the mesh into the simulation arrays and fills the render arrays; false when the mesh cannot
    // be read.
    bool SetupMeshData(bool worldSpace, bool skinned, int tearMultiplier);
    // The render arrays: the mesh's own vertices and triangles when they stay apart from the simulated
    // ones, else views of the simulation arrays.
    void SetupRenderArrays(Mesh& mesh, const DynamicArray<uint16_t>& remap, bool skinned, uint32_t multiplier);
    // The simulated positions, normals and tangents from the object's space into the world's.
    void MoveSimulationToWorld();
    // Cooks the simulation arrays into a kit cloth mesh; null (logged) on failure.
    PhysicsKit::KitClothMesh* CookClothMesh(bool tearable);
    // The descriptor fields both kinds fill the same way.
    void FillCommonDesc(PhysicsKit::KitClothDesc& desc, PhysicsKit::KitClothMesh* mesh);
    void SetKitFlag(uint32_t flag, bool raised);
    void Wake();

    PhysicsKit::KitCloth* m_Cloth = nullptr;
    PhysicsKit::KitScene* m_Scene = nullptr;
    int m_PauseCount = 0;
    bool m_Paused = false;
    bool m_NeedsWake = false;
    uint32_t m_SimulatedVertexCount = 0, m_KitVertexCount = 0, m_RenderVertexCount = 0;
    uint32_t m_SimulatedIndexCount = 0, m_KitIndexCount = 0, m_RenderIndexCount = 0, m_KitParentCount = 0;
    std::vector<Vector3f> m_Positions, m_Normals, m_RenderPositions, m_RenderNormals;
    std::vector<uint16_t> m_Indices, m_RenderIndices, m_ParentIndices, m_RenderToSimulation;
    std::vector<Vector3f>* m_RenderPositionsPtr = &m_Positions;
    std::vector<Vector3f>* m_RenderNormalsPtr = &m_Normals;
    std::vector<uint16_t>* m_RenderIndicesPtr = &m_Indices;
    std::vector<Vector4f> m_Tangents;
    std::vector<Vector2f> m_UV0, m_UV1;
    std::vector<ColorRGBA32> m_Colors;
    bool m_Split = false;
    uint32_t m_RenderIndicesUpdated = 0; // simulated indices already appended to the render indices
    UpdateListNode m_UpdateNode;
};

struct ClothAttachment
{
    PPtr<Collider> m_Collider;
    bool m_TwoWayInteraction = false;
    bool m_Tearable = false;
    static const char* GetTypeString() { return "ClothAttachment"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Collider, "m_Collider");
        transfer.Transfer(m_TwoWayInteraction, "m_TwoWayInteraction");
        transfer.Transfer(m_Tearable, "m_Tearable");
    }
};

// A free piece of cloth in the main scene: made from a mesh in world space, it collides, can be
// inflated, tears past its tear factor and hangs from the colliders it is attached to. A cloth renderer
// on its game object draws it.
class InteractiveCloth : public Cloth
{
    ZANTH_DECLARE_OBJECT_CLASS(InteractiveCloth, Cloth)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit InteractiveCloth(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Cloth(label, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void FixedUpdate() override;
    void AfterStepUpdate() override;
    void Pause() override;
    void Resume() override;
    void Create() override;

    void SetMesh(Mesh* mesh);
    void SetFriction(float value);
    void SetDensity(float value);
    void SetPressure(float value);
    void SetCollisionResponse(float value);
    void SetTearFactor(float value);
    void SetAttachmentTearFactor(float value);
    void SetAttachmentResponse(float value);
    // Attaches the vertices inside the collider's shape to it.
    void AttachToCollider(Collider* collider, bool tearable, bool twoWay);
    bool IsTorn() const { return m_Torn; }

    float m_Friction = 0.5f;
    float m_Density = 1;
    float m_Pressure = 0;
    float m_CollisionResponse = 0;
    float m_TearFactor = 0;
    float m_AttachmentTearFactor = 0.5f;
    float m_AttachmentResponse = 0.2f;
    std::vector<ClothAttachment> m_AttachedColliders;

private:
    void CheckTearing();

    bool m_Torn = false;
    PPtr<Mesh> m_MeshAtCreation;
};

struct ClothConstrainCoefficients
{
    float maxDistance = 0.05f;
    float maxDistanceBias = 0;
    float collisionSphereRadius = 0.5f;
    float collisionSphereDistance = 0;
    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(maxDistanceBias, "maxDistanceBias");
        transfer.Transfer(collisionSphereRadius, "collisionSphereRadius");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};

class SkinnedMeshRenderer;

// A cloth layer over a skinned mesh: each frame the skinned vertices are handed over, every particle
// stays within its maximum distance of its skinned position, and after the step of its skinned-cloth
// scene (on a worker) the simulated positions replace the skinned ones in the handed buffer. The
// root bone's motion pushes the cloth against it.
class SkinnedCloth : public Cloth
{
    ZANTH_DECLARE_OBJECT_CLASS(SkinnedCloth, Cloth)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit SkinnedCloth(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SkinnedCloth() override;

    void Reset() override;
    void LateUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Create() override;
    void Release() override;

    // The skinned vertices of this frame: positions (normals and tangents may be null), stride in bytes.
    void HandOver(void* positions, void* normals, void* tangents, int stride);
    // After the step of the cloth's scene (on its job): the simulated vertices into the handed buffer.
    void WriteBack();
    void ApplyCoefficients();
    PhysicsKit::KitScene* GetKitScene() const { return m_Scene; }
    float GetCoefficientScale() const { return m_CoefficientScale; }

    float m_WorldVelocityScale = 0.5f;
    float m_WorldAccelerationScale = 1;
    std::vector<ClothConstrainCoefficients> m_Coefficients;

private:
    SkinnedMeshRenderer* FindRenderer() const;
    Vector3f RootPosition() const;
    // Points the renderer's cloth reference here (or clears it when it points here).
    void LinkRenderer(bool linked);

    float m_CoefficientScale = 0;
    float m_CoefficientScaleTarget = 1;
    float m_FadeTime = 0.1f;
    bool m_FirstFrame = true;
    uint8_t* m_OutPositions = nullptr;
    uint8_t* m_OutNormals = nullptr;
    uint8_t* m_OutTangents = nullptr;
    int m_OutStride = 0;
    Matrix3x3f m_InverseRootRotation{};
    Vector3f m_PreviousRootPosition{0, 0, 0};
    Vector3f m_RootVelocity{0, 0, 0};
    ListNodeOf<SkinnedCloth> m_AllNode;
};

// Every skinned cloth that exists, for the manager's skinned-cloth step.
ListNodeOf<SkinnedCloth>& AllSkinnedCloths();
