#pragma once

// The Bullet side of the kit: included only by the kit's own sources.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace PhysicsKit
{
class BulletActor;
class BulletScene;
class BulletSDK;

inline btVector3 ToBt(const KitVec3& v) { return btVector3(v.x, v.y, v.z); }
inline KitVec3 ToKit(const btVector3& v) { return KitVec3{float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion ToBt(const KitQuat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline KitQuat ToKit(const btQuaternion& q) { return KitQuat{float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }
inline btTransform ToBt(const KitPose& p) { return btTransform(ToBt(p.rotation).normalized(), ToBt(p.position)); }
inline KitPose ToKit(const btTransform& t) { return KitPose{ToKit(t.getRotation()), ToKit(t.getOrigin())}; }

// What a Bullet collision object stands for: an actor's compound, or one trigger shape of an actor.
struct ObjectTag
{
    BulletActor* actor = nullptr;
    class BulletShape* triggerShape = nullptr;
};

class BulletTriangleMesh final : public KitTriangleMesh
{
public:
    BulletTriangleMesh(std::vector<float> vertices, std::vector<int> indices);
    uint32_t GetTriangleCount() const override { return uint32_t(m_Indices.size() / 3); }
    uint32_t GetVertexCount() const override { return uint32_t(m_Vertices.size() / 3); }
    bool GetTriangle(uint32_t index, KitVec3 corners[3]) const override;
    btBvhTriangleMeshShape* GetShape() const { return m_Shape.get(); }

private:
    std::vector<float> m_Vertices;
    std::vector<int> m_Indices;
    std::unique_ptr<btTriangleIndexVertexArray> m_Array;
    std::unique_ptr<btBvhTriangleMeshShape> m_Shape;
};

class BulletConvexMesh final : public KitConvexMesh
{
public:
    explicit BulletConvexMesh(std::vector<float> points) : m_Points(std::move(points)) {}
    uint32_t GetVertexCount() const override { return uint32_t(m_Points.size() / 3); }
    const std::vector<float>& GetPoints() const { return m_Points; }

private:
    std::vector<float> m_Points;
};

class BulletCCDSkeleton final : public KitCCDSkeleton
{
public:
    explicit BulletCCDSkeleton(float radius) : m_Radius(radius) {}
    float GetRadius() const { return m_Radius; }

private:
    float m_Radius;
};

class BulletShape final : public KitShape
{
public:
    BulletShape(BulletActor& actor, const KitShapeDesc& desc);
    ~BulletShape() override;

    KitShapeType GetType() const override { return m_Desc.type; }
    KitActor& GetActor() const override;
    void* GetUserData() const override { return m_Desc.userData; }
    void SetUserData(void* data) override { m_Desc.userData = data; }
    uint32_t GetFlags() const override { return m_Desc.shapeFlags; }
    void SetFlag(uint32_t bits, bool value) override;
    uint16_t GetGroup() const override { return m_Desc.group; }
    void SetGroup(uint16_t group) override { m_Desc.group = group; }
    uint16_t GetMaterialIndex() const override { return m_Desc.materialIndex; }
    void SetMaterialIndex(uint16_t index) override { m_Desc.materialIndex = index; }
    KitPose GetLocalPose() const override { return m_Desc.localPose; }
    void SetLocalPose(const KitPose& pose) override;
    KitPose GetGlobalPose() const override;
    void SetGlobalPose(const KitPose& pose) override;
    KitBounds GetWorldBounds() const override;
    void SetBoxHalfExtents(const KitVec3& extents) override;
    void SetRadius(float radius) override;
    void SetHeight(float height) override;
    KitVec3 GetBoxHalfExtents() const override { return m_Desc.boxHalfExtents; }
    float GetRadius() const override { return m_Desc.radius; }
    float GetHeight() const override { return m_Desc.height; }
    uint32_t GetCapsuleFlags() const override { return m_Desc.capsuleFlags; }
    uint32_t GetMeshFlags() const override { return m_Desc.meshFlags; }
    KitTriangleMesh* GetTriangleMesh() const override { return m_Desc.triangleMesh; }
    KitConvexMesh* GetConvexMesh() const override { return m_Desc.convexMesh; }
    KitCCDSkeleton* GetCCDSkeleton() const override { return m_Desc.ccdSkeleton; }
    void SetCCDSkeleton(KitCCDSkeleton* skeleton) override;
    bool Raycast(const KitVec3& origin, const KitVec3& direction, float maxDistance, KitRaycastHit& hit) const override;

    int GetID() const { return m_ID; }
    void SetID(int id) { m_ID = id; }
    bool IsTrigger() const { return (m_Desc.shapeFlags & kShapeTriggerBits) != 0; }
    btCollisionShape* GetBulletShape() const { return m_Shape.get(); }
    // The trigger shape's own collision object, null for a solid shape.
    btCollisionObject* GetTriggerObject() const { return m_TriggerObject.get(); }
    void MakeTriggerObject(bool make);
    void SyncTriggerObject();
    btTransform GetWorldTransform() const;
    // Volume for the mass split of the compound.
    float GetVolume() const;
    // Fills the hit's u and v (and nothing else) from the triangle index and the point.
    void FillBarycentric(KitRaycastHit& hit) const;

private:
    void BuildShape();

    BulletActor& m_Actor;
    KitShapeDesc m_Desc;
    int m_ID = 0;
    ObjectTag m_TriggerTag;
    std::unique_ptr<btCollisionShape> m_Shape;
    std::unique_ptr<btCollisionObject> m_TriggerObject;
};

class BulletMaterial final : public KitMaterial
{
public:
    BulletMaterial(uint16_t index, const KitMaterialDesc& desc) : m_Index(index), m_Desc(desc) {}
    uint16_t GetMaterialIndex() const override { return m_Index; }
    void LoadFromDesc(const KitMaterialDesc& desc) override { m_Desc = desc; }
    void SaveToDesc(KitMaterialDesc& desc) const override { desc = m_Desc; }
    void SetDirOfAnisotropy(const KitVec3& direction) override { m_Desc.dirOfAnisotropy = direction; }
    uint32_t GetFlags() const override { return m_Desc.flags; }
    void SetFlags(uint32_t flags) override { m_Desc.flags = flags; }
    const KitMaterialDesc& GetDesc() const { return m_Desc; }

private:
    uint16_t m_Index;
    KitMaterialDesc m_Desc;
};

class BulletActor final : public KitActor
{
public:
    BulletActor(BulletScene& scene, const KitActorDesc& desc);
    ~BulletActor() override;

    KitScene& GetScene() const override;
    void* GetUserData() const override { return m_UserData; }
    bool IsDynamic() const override { return m_Body != nullptr; }
    int GetShapeCount() const override { return int(m_Shapes.size()); }
    KitShape* GetShape(int index) const override;
    KitShape* CreateShape(const KitShapeDesc& desc) override;
    void ReleaseShape(KitShape& shape) override;
    uint16_t GetGroup() const override { return m_Group; }
    void SetGroup(uint16_t group) override { m_Group = group; }

    KitPose GetGlobalPose() const override;
    void SetGlobalPose(const KitPose& pose) override;
    void SetGlobalPosition(const KitVec3& position) override;
    void SetGlobalOrientation(const KitQuat& rotation) override;
    void MoveGlobalPose(const KitPose& pose) override;
    void MoveGlobalPosition(const KitVec3& position) override;
    void MoveGlobalOrientation(const KitQuat& rotation) override;

    KitVec3 GetLinearVelocity() const override;
    void SetLinearVelocity(const KitVec3& velocity) override;
    KitVec3 GetAngularVelocity() const override;
    void SetAngularVelocity(const KitVec3& velocity) override;
    void AddForce(const KitVec3& force, KitForceMode mode, bool wakeUp) override;
    void AddLocalForce(const KitVec3& force, KitForceMode mode, bool wakeUp) override;
    void AddTorque(const KitVec3& torque, KitForceMode mode, bool wakeUp) override;
    void AddLocalTorque(const KitVec3& torque, KitForceMode mode, bool wakeUp) override;
    float GetMass() const override { return m_Mass; }
    void SetMass(float mass) override;
    KitVec3 GetCMassLocalPosition() const override { return ToKit(m_MassFrame.getOrigin()); }
    void SetCMassOffsetLocalPosition(const KitVec3& position) override;
    void SetMassSpaceInertiaTensor(const KitVec3& inertia) override;
    KitVec3 GetMassSpaceInertiaTensor() const override { return ToKit(m_Inertia); }
    bool UpdateMassFromShapes(float density, float totalMass) override;
    void SetLinearDamping(float damping) override { m_LinearDamping = damping < 0 ? 0 : damping; }
    void SetAngularDamping(float damping) override { m_AngularDamping = damping < 0 ? 0 : damping; }
    uint32_t GetBodyFlags() const override { return m_Flags; }
    void RaiseBodyFlag(uint32_t bits) override;
    void ClearBodyFlag(uint32_t bits) override;
    bool IsSleeping() const override;
    void WakeUp(float wakeCounter) override;
    void PutToSleep() override;
    uint32_t GetSolverIterationCount() const override { return m_SolverIterations; }
    void SaveBodyToDesc(KitBodyDesc& desc) const override;

    BulletScene& GetBulletScene() const { return m_Scene; }
    btCollisionObject* GetObject() const { return m_Object.get(); }
    btRigidBody* GetBody() const { return m_Body; }
    bool IsKinematic() const { return (m_Flags & kBodyKinematic) != 0; }
    // Rebuilds the compound and the world membership after a change of shapes.
    void Rebuild();
    void SyncTriggers();
    // Damping, the angular clamp and kinematic targets around a step.
    void BeforeStep(float dt);
    void AfterStep();
    btTransform GetActorTransform() const;
    const std::vector<std::unique_ptr<BulletShape>>& GetShapes() const { return m_Shapes; }
    float GetMaxAngularVelocity() const;

private:
    void SetActorTransform(const btTransform& actor, bool teleport);
    void ApplyBodyFlags();
    void AddToWorld();
    void RemoveFromWorld();

    BulletScene& m_Scene;
    void* m_UserData;
    uint16_t m_Group;
    ObjectTag m_Tag;
    std::vector<std::unique_ptr<BulletShape>> m_Shapes;
    std::unique_ptr<btCompoundShape> m_Compound;
    btEmptyShape m_EmptyShape;
    std::unique_ptr<btCollisionObject> m_Object;
    btRigidBody* m_Body = nullptr; // m_Object as a body, null for a static actor
    btTransform m_MassFrame = btTransform::getIdentity(); // the mass frame in actor space
    bool m_InWorld = false;

    float m_Mass = 1;
    btVector3 m_Inertia{1, 1, 1};
    float m_LinearDamping = 0;
    float m_AngularDamping = 0.05f;
    uint32_t m_Flags = 0;
    float m_MaxAngularVelocity = -1;
    float m_SleepLinear = -1;
    float m_SleepAngular = -1;
    uint32_t m_SolverIterations = 4;
    float m_ContactReportThreshold = 3.4028235e38f;
};

class BulletScene final : public KitScene
{
public:
    explicit BulletScene(BulletSDK& sdk);
    ~BulletScene() override;

    KitActor* CreateActor(const KitActorDesc& desc) override;
    void ReleaseActor(KitActor& actor) override;
    int GetActorCount() const override { return int(m_Actors.size()); }
    KitMaterial* CreateMaterial(const KitMaterialDesc& desc) override;
    void ReleaseMaterial(KitMaterial& material) override;
    KitMaterial* GetMaterialFromIndex(uint16_t index) override;
    void SetGravity(const KitVec3& gravity) override;
    KitVec3 GetGravity() const override { return m_Gravity; }
    void SetTiming(float maxTimestep, int maxIterations, int method) override;
    void SetGroupCollisionFlag(int group1, int group2, bool enable) override;
    bool GetGroupCollisionFlag(int group1, int group2) const override;
    void SetActorGroupPairFlags(int group1, int group2, uint32_t flags) override;
    uint32_t GetActorGroupPairFlags(int group1, int group2) const override;
    void SetTriggerReport(KitTriggerReport* report) override { m_TriggerReport = report; }
    KitTriggerReport* GetTriggerReport() const override { return m_TriggerReport; }
    void SetContactReport(KitContactReport* report) override { m_ContactReport = report; }
    KitContactReport* GetContactReport() const override { return m_ContactReport; }
    void Simulate(float elapsedTime) override;
    void FlushStream() override {}
    bool FetchResults(uint32_t status, bool block) override;
    void PollForWork() override {}
    KitShape* RaycastClosestShape(const KitVec3& origin, const KitVec3& direction, uint32_t shapeKinds,
                                  uint32_t groupMask, float maxDistance, KitRaycastHit& hit) const override;
    int RaycastAllShapes(const KitVec3& origin, const KitVec3& direction, KitRaycastReport& report, uint32_t shapeKinds,
                         uint32_t groupMask, float maxDistance) const override;
    int OverlapAABBShapes(const KitBounds& bounds, uint32_t shapeKinds, int capacity, KitShape** shapes,
                          uint32_t groupMask) const override;

    BulletSDK& GetSDK() const { return m_SDK; }
    btDiscreteDynamicsWorld& GetWorld() const { return *m_World; }
    int NewShapeID(BulletShape& shape);
    void ForgetShape(BulletShape& shape);
    BulletShape* FindShape(int id) const;
    const BulletMaterial* FindMaterial(uint16_t index) const;
    bool GroupsCollide(uint16_t a, uint16_t b) const { return (m_GroupMatrix[a & 31] >> (b & 31)) & 1u; }
    void UpdateSolverIterations();
    // The ray's end for a distance: no farther than the far side of everything in the scene.
    float LimitRayDistance(const btVector3& origin, float maxDistance) const;

private:
    struct PairState
    {
        int shape0 = 0, shape1 = 0;
    };
    void CollectReports(float dt);

    BulletSDK& m_SDK;
    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;
    std::unique_ptr<btOverlapFilterCallback> m_Filter;
    std::vector<std::unique_ptr<BulletActor>> m_Actors;
    std::vector<std::unique_ptr<BulletMaterial>> m_Materials;
    std::unordered_map<int, BulletShape*> m_ShapesByID;
    KitVec3 m_Gravity{0, -9.81f, 0};
    uint32_t m_GroupMatrix[32];
    uint32_t m_PairFlags[32][32] = {};
    KitTriggerReport* m_TriggerReport = nullptr;
    KitContactReport* m_ContactReport = nullptr;

    // Touching actor pairs and overlapping trigger pairs of the last step, to diff against.
    std::map<std::pair<const BulletActor*, const BulletActor*>, PairState> m_Touching;
    std::map<std::pair<int, int>, bool> m_TriggerPairs;
    struct PendingContact
    {
        KitContactPair pair;
        uint32_t events;
    };
    struct PendingTrigger
    {
        int trigger, other;
        uint32_t status;
    };
    std::vector<PendingContact> m_PendingContacts;
    std::vector<PendingTrigger> m_PendingTriggers;

    friend class BulletActor;
};

class BulletSDK final : public KitSDK
{
public:
    explicit BulletSDK(KitOutputStream* output);
    ~BulletSDK() override;
    KitScene* CreateScene() override;
    void ReleaseScene(KitScene& scene) override;
    bool SetParameter(int parameter, float value) override;
    float GetParameter(int parameter) const override;
    KitTriangleMesh* CreateTriangleMesh(KitStream& stream) override;
    void ReleaseTriangleMesh(KitTriangleMesh& mesh) override;
    KitConvexMesh* CreateConvexMesh(KitStream& stream) override;
    void ReleaseConvexMesh(KitConvexMesh& mesh) override;
    KitCCDSkeleton* CreateCCDSkeleton(const KitVec3* points, int pointCount, const uint32_t* indices, int triangleCount,
                                      uint32_t flags) override;
    void ReleaseCCDSkeleton(KitCCDSkeleton& skeleton) override;
    int GetTriangleMeshCount() const override { return m_TriangleMeshCount; }

    void Error(const char* message) const;

private:
    KitOutputStream* m_Output;
    float m_Parameters[kParamCount] = {};
    std::vector<std::unique_ptr<BulletScene>> m_Scenes;
    int m_TriangleMeshCount = 0;
};
} // namespace PhysicsKit
