/*
 * Declares the Bullet-backed classes behind the kit's abstract interfaces. The SDK owns scenes, a
 * scene owns the Bullet world together with its actors, joints, controllers, cloths and materials,
 * and an actor owns its shapes. Queries and contacts start from Bullet collision objects and find
 * their way back to kit objects through the ObjectTag in the user pointer. Most settings live in a
 * copied descriptor, while BeforeStep and AfterStep carry state into and out of Bullet around a
 * step. Ownership runs through unique_ptr, and the bare pointers and references held elsewhere
 * rely on the owner living longer.
 */
#pragma once

// The Bullet side of the kit: included only by the kit's own sources.

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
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
class BulletJoint;
class BulletController;
class BulletCloth;

inline btVector3 ToBt(const KitVec3& v) { return btVector3(v.x, v.y, v.z); }
// Bullet's scalar is double in a double-precision build, and brace initialization refuses a silent
// narrowing, so the casts are spelled out here and below.
inline KitVec3 ToKit(const btVector3& v) { return KitVec3{float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion ToBt(const KitQuat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline KitQuat ToKit(const btQuaternion& q) { return KitQuat{float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }
// Normalizing takes the length out of the rotation: (0, 0, 0, 2) becomes (0, 0, 0, 1), the
// identity. The quaternion must have a nonzero length for that division.
inline btTransform ToBt(const KitPose& p) { return btTransform(ToBt(p.rotation).normalized(), ToBt(p.position)); }
inline KitPose ToKit(const btTransform& t) { return KitPose{ToKit(t.getRotation()), ToKit(t.getOrigin())}; }

// What a Bullet collision object stands for: an actor's compound, or one trigger shape of an actor.
struct ObjectTag
{
    BulletActor* actor = nullptr;
    // Null marks the tag of the actor's compound; a trigger shape's own object has its shape here.
    // OtherSolidRay tells the two apart by this field alone.
    class BulletShape* triggerShape = nullptr;
};

// The tag of a collision object; null for soft bodies, whose user pointer is their cloth.
inline const ObjectTag* TagOfObject(const btCollisionObject* object)
{
    // The internal type is tested before the cast because a user pointer is a void pointer: the
    // cast checks nothing and would read a cloth as a tag. A null object gives null too, so
    // callers test the result just once.
    return object != nullptr && object->getInternalType() != btCollisionObject::CO_SOFT_BODY
               ? static_cast<const ObjectTag*>(object->getUserPointer())
               : nullptr;
}

// The nearest solid shape along a ray that belongs to another actor than the one given.
struct OtherSolidRay final : btCollisionWorld::ClosestRayResultCallback
{
    // The base class keeps both ends to work out the world hit point, so the ray test must be run
    // with the same two points.
    OtherSolidRay(const btVector3& from, const btVector3& to, const BulletActor& self)
        : ClosestRayResultCallback(from, to), m_Self(self)
    {
    }
    // Replaces Bullet's own filter group and mask test without calling it, so those masks have no
    // effect on this ray. A soft body has no tag and is passed over, as are triggers and the
    // actor's own compound.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // In a collision world a broadphase proxy's client object is the collision object it was
        // made for.
        const ObjectTag* tag = TagOfObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return tag != nullptr && tag->actor != &m_Self && tag->triggerShape == nullptr;
    }
    // Compared by address only; the actor must outlive the callback.
    const BulletActor& m_Self;
};

class BulletTriangleMesh final : public KitTriangleMesh
{
public:
    BulletTriangleMesh(std::vector<float> vertices, std::vector<int> indices);
    // Three indices make a triangle, so 36 indices give 12.
    uint32_t GetTriangleCount() const override { return uint32_t(m_Indices.size() / 3); }
    uint32_t GetVertexCount() const override { return uint32_t(m_Vertices.size() / 3); }
    bool GetTriangle(uint32_t index, KitVec3 corners[3]) const override;
    btBvhTriangleMeshShape* GetShape() const { return m_Shape.get(); }
    // The argument is a place in the flat list, not a triangle number: corner c of triangle t is
    // at 3 * t + c. There is no range check.
    int GetIndex(uint32_t i) const { return m_Indices[i]; }
    // Also a flat place: vertex v has its x, y and z at 3 * v, 3 * v + 1 and 3 * v + 2, so the y
    // of vertex 4 is component 13.
    float GetVertexComponent(size_t i) const { return m_Vertices[i]; }

private:
    std::vector<float> m_Vertices;
    std::vector<int> m_Indices;
    // Bullet's index array keeps pointers to the memory it is given and the shape keeps a pointer
    // to the array, neither making a copy. Members are destroyed from the bottom up, so the shape
    // goes first, then the array, then the vectors; keep this declaration order.
    std::unique_ptr<btTriangleIndexVertexArray> m_Array;
    std::unique_ptr<btBvhTriangleMeshShape> m_Shape;
};

// Holds only the points, three floats each, and no Bullet shape, in contrast to the triangle mesh.
class BulletConvexMesh final : public KitConvexMesh
{
public:
    explicit BulletConvexMesh(std::vector<float> points) : m_Points(std::move(points)) {}
    uint32_t GetVertexCount() const override { return uint32_t(m_Points.size() / 3); }
    const std::vector<float>& GetPoints() const { return m_Points; }

private:
    std::vector<float> m_Points;
};

// A single radius is all that is kept; the points and triangles handed to CreateCCDSkeleton are
// not stored here.
class BulletCCDSkeleton final : public KitCCDSkeleton
{
public:
    explicit BulletCCDSkeleton(float radius) : m_Radius(radius) {}
    float GetRadius() const { return m_Radius; }

private:
    float m_Radius;
};

class BulletHeightField final : public KitHeightField
{
public:
    BulletHeightField(uint32_t rows, uint32_t columns);
    uint32_t GetRows() const override { return m_Rows; }
    uint32_t GetColumns() const override { return m_Columns; }
    uint32_t GetSample(uint32_t row, uint32_t column) const override;
    bool LoadFromDesc(const KitHeightFieldDesc& desc) override;
    // Heights laid out as Bullet reads them: x along rows, z along columns.
    const short* GetHeights() const { return m_Heights.data(); }

private:
    uint32_t m_Rows, m_Columns;
    std::vector<uint32_t> m_Samples;
    // Bullet's height field shape reads the heights through a pointer to the caller's memory, so
    // this vector must not be resized or freed while a shape still uses it.
    std::vector<short> m_Heights;
};

// Plain mesh data with nothing of Bullet in it: the soft body belongs to each BulletCloth, so
// several cloths can be made from one mesh.
class BulletClothMesh final : public KitClothMesh
{
public:
    BulletClothMesh(std::vector<float> vertices, std::vector<int> indices, bool tearable)
        : m_Vertices(std::move(vertices)), m_Indices(std::move(indices)), m_Tearable(tearable)
    {
    }
    uint32_t GetVertexCount() const override { return uint32_t(m_Vertices.size() / 3); }
    uint32_t GetTriangleCount() const override { return uint32_t(m_Indices.size() / 3); }
    bool IsTearable() const override { return m_Tearable; }
    const std::vector<float>& GetVertices() const { return m_Vertices; }
    const std::vector<int>& GetIndices() const { return m_Indices; }

private:
    std::vector<float> m_Vertices;
    std::vector<int> m_Indices;
    bool m_Tearable;
};

// A wheel's state between steps.
struct WheelState
{
    float axleSpeed = 0;
    float compression = 0;
    bool contact = false;
    btVector3 contactPoint{0, 0, 0};
};

// The descriptor is the shape's state, and the inline getters read straight from it. The inline
// setters write only the descriptor and leave the Bullet shape as it is, so they suit values that
// are read when needed, such as groups, materials and wheel settings.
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
    void SetSuspension(const KitSpringDesc& spring) override { m_Desc.suspension = spring; }
    void SetSuspensionTravel(float travel) override { m_Desc.suspensionTravel = travel; }
    void SetInverseWheelMass(float inverseMass) override { m_Desc.inverseWheelMass = inverseMass; }
    void SetLongitudalTireForceFunction(const KitTireFunctionDesc& curve) override { m_Desc.longitudalTireForceFunction = curve; }
    void SetLateralTireForceFunction(const KitTireFunctionDesc& curve) override { m_Desc.lateralTireForceFunction = curve; }
    void SetMotorTorque(float torque) override { m_Desc.motorTorque = torque; }
    void SetBrakeTorque(float torque) override { m_Desc.brakeTorque = torque; }
    void SetSteerAngle(float angle) override { m_Desc.steerAngle = angle; }
    float GetSuspensionTravel() const override { return m_Desc.suspensionTravel; }
    float GetInverseWheelMass() const override { return m_Desc.inverseWheelMass; }
    float GetAxleSpeed() const override { return m_Wheel.axleSpeed; }
    bool GetContact(KitVec3& point, float& compression) const override;

    const KitShapeDesc& GetDesc() const { return m_Desc; }
    // Tested apart from the trigger bits: a wheel with a trigger bit set answers true here and in
    // IsTrigger. IsSolid excludes both, so it is false for that shape.
    bool IsWheel() const { return m_Desc.type == KitShapeType::kWheel; }
    // Shapes that take part in contacts and mass (not wheels).
    bool IsSolid() const { return !IsTrigger() && !IsWheel(); }
    // The wheel's suspension and tyre forces of one step on its body.
    void StepWheel(float dt, int wheelsOnBody);

    // The scene's map leads from this number back to the shape. A number can be kept across steps
    // and looked up again with FindShape, where a stored pointer to a released shape would dangle.
    int GetID() const { return m_ID; }
    void SetID(int id) { m_ID = id; }
    // The constant is a mask, and one of its bits is enough to make the shape a trigger.
    bool IsTrigger() const { return (m_Desc.shapeFlags & kShapeTriggerBits) != 0; }
    // Still owned by m_Shape; the pointer is good only until that is replaced.
    btCollisionShape* GetBulletShape() const { return m_Shape.get(); }
    // The trigger shape's own collision object, null for a solid shape.
    btCollisionObject* GetTriggerObject() const { return m_TriggerObject.get(); }
    void MakeTriggerObject(bool make);
    // A trigger is a collision object apart from the actor's, so Bullet does not carry it along
    // when the actor moves; its transform has to be set again to follow.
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
    // The trigger object's user pointer leads to a tag like this one. Declared ahead of
    // m_TriggerObject, it is destroyed after it.
    ObjectTag m_TriggerTag;
    std::unique_ptr<btCollisionShape> m_Shape;
    // A btCompoundShape refers to its children by bare pointer and does not delete them, so the
    // height field needs an owner of its own here.
    std::unique_ptr<btCollisionShape> m_InnerShape; // a height field inside its offset compound
    std::unique_ptr<btCollisionObject> m_TriggerObject;
    WheelState m_Wheel;
};

// The descriptor is copied in and out whole. LoadFromDesc replaces the properties but not the
// index, so shapes that name the material by its index keep finding the same one.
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
    // True for kinematic actors as well: the test is whether there is a rigid body, not how it
    // moves. Use IsKinematic to tell the two apart.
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
    // These are the moments about the axes of m_MassFrame, which are not the actor's axes once
    // that frame is turned.
    KitVec3 GetMassSpaceInertiaTensor() const override { return ToKit(m_Inertia); }
    bool UpdateMassFromShapes(float density, float totalMass) override;
    // Negative values become 0, so -0.5 is stored as 0 and 3 stays 3. The value stays in the kit
    // and is not passed to Bullet at once, whose setDamping would clamp it to at most 1.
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
    // Test for null before use: a static actor has a collision object but no body.
    btRigidBody* GetBody() const { return m_Body; }
    bool IsKinematic() const { return (m_Flags & kBodyKinematic) != 0; }
    // Rebuilds the compound and the world membership after a change of shapes.
    void Rebuild();
    void SyncTriggers();
    // Damping, the angular clamp and kinematic targets around a step.
    void BeforeStep(float dt);
    void AfterStep();
    // Bullet places a rigid body by its centre of mass, the kit by the actor's origin, so the two
    // differ by the mass frame: body = actor * massFrame, and actor = body * inverse(massFrame).
    // With the mass centre at (0, 1, 0) in an unrotated actor, a body at (0, 5, 0) means an actor
    // at (0, 4, 0).
    btTransform GetActorTransform() const;
    const btTransform& GetMassFrame() const { return m_MassFrame; }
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
    // Declared before the compound and the object, so the shapes are destroyed after both, which
    // refer to them by bare pointer.
    std::vector<std::unique_ptr<BulletShape>> m_Shapes;
    // Children of a body's compound are placed from the centre of mass, not from the actor's
    // origin, so moving the mass frame shifts every child. A shape at (0, 1, 0) whose actor has
    // its mass centre at (0, 1, 0) sits at the child origin.
    std::unique_ptr<btCompoundShape> m_Compound;
    // Bullet asks an object in its world for its shape's bounds, so even an actor without solid
    // shapes needs some shape to point at.
    btEmptyShape m_EmptyShape;
    // Held as the base type so that static actors and bodies share one owner; the base destructor
    // is virtual, so a rigid body is destroyed correctly through it.
    std::unique_ptr<btCollisionObject> m_Object;
    btRigidBody* m_Body = nullptr; // m_Object as a body, null for a static actor
    btTransform m_MassFrame = btTransform::getIdentity(); // the mass frame in actor space
    // One object must not be added to a Bullet world twice, so membership is remembered here.
    bool m_InWorld = false;

    float m_Mass = 1;
    btVector3 m_Inertia{1, 1, 1};
    float m_LinearDamping = 0;
    float m_AngularDamping = 0.05f;
    uint32_t m_Flags = 0;
    // No real speed is negative, so -1 can be told from any value that was set, zero included. The
    // two sleep thresholds start the same way.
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
    // The report objects stay the caller's: the scene stores the pointer, does not delete it, and
    // starts with null.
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
    KitJoint* CreateJoint(const KitJointDesc& desc) override;
    void ReleaseJoint(KitJoint& joint) override;
    int GetJointCount() const override { return int(m_Joints.size()); }
    void SetUserNotify(KitUserNotify* notify) override { m_UserNotify = notify; }
    KitUserNotify* GetUserNotify() const override { return m_UserNotify; }
    KitController* CreateController(const KitCapsuleControllerDesc& desc) override;
    void ReleaseController(KitController& controller) override;
    KitCloth* CreateCloth(const KitClothDesc& desc) override;
    void ReleaseCloth(KitCloth& cloth) override;
    int GetClothCount() const override { return int(m_Cloths.size()); }
    uint32_t GetClothWork() const override;

    BulletSDK& GetSDK() const { return m_SDK; }
    btSoftRigidDynamicsWorld& GetWorld() const { return *m_World; }
    btSoftBodyWorldInfo& GetSoftBodyInfo() { return m_SoftInfo; }
    // An actor going away: the joints on it lose their constraint.
    void DetachJoints(const BulletActor& actor);
    // A shape going away: cloth attachments to it are dropped.
    void DetachCloth(const BulletShape& shape);
    int NewShapeID(BulletShape& shape);
    // The map holds bare pointers, so a shape must be forgotten before it is freed, or FindShape
    // would return a dangling one.
    void ForgetShape(BulletShape& shape);
    BulletShape* FindShape(int id) const;
    const BulletMaterial* FindMaterial(uint16_t index) const;
    // Row a of the matrix, bit b. For groups 2 and 5, row 2 is shifted right by 5 and its lowest
    // bit is the answer. Masking with 31 keeps the row inside the array and the shift below 32,
    // past which it is undefined; group 33 therefore counts as group 1. Only one direction is
    // read, so the matrix must be kept symmetric.
    bool GroupsCollide(uint16_t a, uint16_t b) const { return (m_GroupMatrix[a & 31] >> (b & 31)) & 1u; }
    void UpdateSolverIterations();
    // Static actors sleep in Bullet, as its static bodies do, so that resting bodies cost nothing; one
    // added or moved, or a sleeping body moved, wakes them all for the next step to refresh its contacts.
    void StirStatics() { m_StirStatics = true; }
    // The ray's end for a distance: no farther than the far side of everything in the scene.
    float LimitRayDistance(const btVector3& origin, float maxDistance) const;

private:
    // What is kept of a touching actor pair for the next step: two numbers in place of the full
    // contact pair of the step that found it.
    struct PairState
    {
        int shape0 = 0, shape1 = 0;
    };
    using TouchingPairs = std::map<std::pair<const BulletActor*, const BulletActor*>, KitContactPair>;
    using TriggerPairs = std::map<std::pair<int, int>, bool>;
    // The step's contacts and trigger overlaps from the manifolds, then their start, persist and end
    // reports against the last step's.
    void CollectReports(float dt);
    // Const, and writes only to its two arguments, so the new sets can be compared with the last
    // step's before those are replaced.
    void GatherManifolds(float dt, TouchingPairs& touching, TriggerPairs& triggers) const;
    void ReportContacts(const TouchingPairs& touching);
    // If the last step had (3, 7) and (3, 9) and this one has (3, 7) and (4, 9), then (4, 9)
    // starts, (3, 7) persists and (3, 9) ends. The map comes as an rvalue so that it can be moved
    // into m_TriggerPairs for the next comparison.
    void ReportTriggers(TriggerPairs&& triggers);

    BulletSDK& m_SDK;
    // The order from here to m_World matters. The dispatcher uses the configuration, and the world
    // uses the dispatcher, broadphase, solver and configuration without owning them, so the world
    // must be made last and destroyed first.
    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<btSoftRigidDynamicsWorld> m_World;
    // Soft bodies keep a pointer to this, so it is declared before m_Cloths and outlives them. It
    // carries a gravity of its own, apart from the world's, which has to follow a change of the
    // scene's gravity.
    btSoftBodyWorldInfo m_SoftInfo;
    std::vector<std::unique_ptr<BulletJoint>> m_Joints;
    std::vector<std::unique_ptr<BulletController>> m_Controllers;
    std::vector<std::unique_ptr<BulletCloth>> m_Cloths;
    KitUserNotify* m_UserNotify = nullptr;
    struct PendingBreak
    {
        // Borrowed from m_Joints, so the entry is valid only while that joint is still there.
        BulletJoint* joint;
        float force;
    };
    std::vector<PendingBreak> m_PendingBreaks;
    // Bullet's pair cache takes only a pointer to its filter callback, so the scene is the owner.
    std::unique_ptr<btOverlapFilterCallback> m_Filter;
    // Left to member order, actors would be destroyed before the cloths, controllers and joints
    // declared above, which refer to them. Teardown that needs those gone first has to be written
    // out in the destructor.
    std::vector<std::unique_ptr<BulletActor>> m_Actors;
    std::vector<std::unique_ptr<BulletMaterial>> m_Materials;
    std::unordered_map<int, BulletShape*> m_ShapesByID;
    KitVec3 m_Gravity{0, -9.81f, 0};
    // One 32-bit row a group, one bit for each other group, as GroupsCollide reads it. It has no
    // initializer here, so the constructor must fill it.
    uint32_t m_GroupMatrix[32];
    uint32_t m_PairFlags[32][32] = {};
    KitTriggerReport* m_TriggerReport = nullptr;
    KitContactReport* m_ContactReport = nullptr;
    // A flag instead of waking at once: many statics moved between two steps set it many times,
    // yet the waking need be done only once.
    bool m_StirStatics = false;

    // Touching actor pairs and overlapping trigger pairs of the last step, to diff against.
    std::map<std::pair<const BulletActor*, const BulletActor*>, PairState> m_Touching;
    // (3, 7) and (7, 3) are different keys, so the order of the two numbers must be the same from
    // step to step, or a lasting overlap would look like an end and a start.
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
    KitHeightField* CreateHeightField(const KitHeightFieldDesc& desc) override;
    // Height fields are in no list of the SDK, so each must be released once by whoever created
    // it, after everything that still refers to it.
    void ReleaseHeightField(KitHeightField& heightField) override { delete &heightField; }
    KitClothMesh* CreateClothMesh(KitStream& stream) override;
    // A cloth goes on returning this pointer from GetClothMesh, so release the mesh after the
    // cloths made from it.
    void ReleaseClothMesh(KitClothMesh& mesh) override { delete &mesh; }

    void Error(const char* message) const;

private:
    KitOutputStream* m_Output;
    // Indexed by the kit's parameter number, which must lie from 0 to kParamCount - 1; a parameter
    // reads 0 until one is set.
    float m_Parameters[kParamCount] = {};
    std::vector<std::unique_ptr<BulletScene>> m_Scenes;
    // Only a count: the SDK holds no list of its triangle meshes, so creating and releasing must
    // keep it in balance.
    int m_TriangleMeshCount = 0;
};
// A constraint between two actors (or an actor and the world) with its frames in actor space.
class BulletJoint final : public KitJoint
{
public:
    // Only stores the descriptor. The constraint is made by Build, which can report failure where
    // a constructor could not, so a new joint has no constraint until Build has succeeded.
    BulletJoint(BulletScene& scene, const KitJointDesc& desc) : m_Scene(scene), m_Desc(desc) {}
    ~BulletJoint() override;
    KitJointType GetType() const override { return m_Desc.type; }
    int GetState() const override { return m_State; }
    void* GetUserData() const override { return m_Desc.userData; }
    void LoadFromDesc(const KitJointDesc& desc) override;
    void SaveToDesc(KitJointDesc& desc) const override { desc = m_Desc; }
    // Only stored; it reaches Bullet when the step's motors are next set up from the descriptor.
    void SetDriveOrientation(const KitQuat& orientation) override { m_Desc.driveOrientation = orientation; }

    // False when the descriptor cannot make a constraint.
    bool Build();
    // The world refers to a constraint by bare pointer, so it has to be taken out of the world
    // before it is freed.
    void Destroy();
    // Compares addresses. A null slot, which stands for the world, matches no actor.
    bool Uses(const BulletActor& actor) const { return m_Desc.actors[0] == &actor || m_Desc.actors[1] == &actor; }
    void Detach();
    // Frames from the bodies' current mass frames, springs and motors of the step.
    void BeforeStep(float dt);
    // After the step: a six-degree joint whose error passed its projection distance (or, in mode 2,
    // angle) puts its moving body back where its motions allow.
    void Project();
    // The force over the step above a limit: the joint breaks (true, with the force).
    bool CheckBreak(float dt, float& force);
    void MarkBroken();

private:
    // Bullet's two-body constraints take a body reference for both sides, so the world's side
    // needs a body as well; Bullet has a shared fixed one for this.
    btRigidBody& BodyOf(int slot) const;
    // Joint frames are stored in actor space, while Bullet wants them from the body's centre of
    // mass. An anchor at (0, 1, 0) with the mass centre at (0, 0.4, 0) becomes (0, 0.6, 0) when
    // nothing is turned. Bullet's types also disagree on the axis, a hinge turning about its
    // frame's Z and a cone twist about X, hence the flag.
    btTransform FrameOf(int slot, bool twistOnX) const;

    BulletScene& m_Scene;
    KitJointDesc m_Desc;
    int m_State = kJointSimulating;
    std::unique_ptr<btTypedConstraint> m_Constraint;
    // Bullet is given the address of a feedback and writes the solved forces there, so the joint
    // must not move in memory. The scene keeps joints by unique_ptr, so growing its list moves
    // pointers and not joints.
    btJointFeedback m_Feedback;
    // The shared distance limit of two or three limited linear axes.
    std::unique_ptr<btTypedConstraint> m_SphereLimit;
    // The sphere limit is solved as a constraint of its own, so its share of the load is not in
    // m_Feedback.
    btJointFeedback m_SphereFeedback;
};

class BulletController final : public KitController
{
public:
    BulletController(BulletScene& scene, const KitCapsuleControllerDesc& desc, BulletActor& actor);
    void Move(const KitVec3& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags,
              float sharpness) override;
    bool SetPosition(const double position[3]) override;
    void GetPosition(double position[3]) const override;
    void GetFilteredPosition(double position[3]) const override;
    void ReportSceneChanged() override {}
    KitActor* GetActor() const override { return &m_Actor; }
    // Only the flag changes here; the actor's shapes are left alone.
    void SetCollision(bool enabled) override { m_Collision = enabled; }
    void SetRadius(float radius) override;
    void SetHeight(float height) override;
    float GetRadius() const override { return m_Desc.radius; }
    float GetHeight() const override { return m_Desc.height; }
    void* GetUserData() const override { return m_Desc.userData; }
    BulletActor& GetBulletActor() const { return m_Actor; }

private:
    struct SweepHit
    {
        bool hit = false;
        // The part of the way that is free: a sweep 2 long with 0.25 stops after 0.5. The default
        // of 1 means the whole way, so a miss needs no special case when the end point is worked
        // out.
        float fraction = 1;
        btVector3 normal{0, 0, 0};
        btVector3 point{0, 0, 0};
        BulletShape* shape = nullptr;
    };
    SweepHit Sweep(const btVector3& from, const btVector3& to, uint32_t groups) const;
    // Collide and slide along the motion; returns the collision flags met. The last contact's surface
    // normal (of what is under it), the normal at the contact and, when the contact is on an edge, the
    // height of the top beyond it go to ground when given.
    struct Ground
    {
        btVector3 normal{0, 0, 0};
        btVector3 contact{0, 0, 0};
        // When this is false, edgeTop has no meaning and is just its default.
        bool onEdge = false;
        float edgeTop = 0;
    };
    // With climbNothing every surface met stands as a wall, however walkable.
    uint32_t SlideMove(btVector3& position, const btVector3& motion, uint32_t groups, bool vertical, float moveLength,
                       const btVector3& moveDirection, Ground* ground, bool climbNothing = false);
    void RebuildShape();
    // The rounded end of a capsule touching the edge of a step gets a tilted contact normal
    // although the step's top is level. Judging slope by that normal would take the step for a
    // hill, so the normal of the surface itself is found separately.
    btVector3 SurfaceNormal(const SweepHit& hit, const btVector3& centre) const;
    bool TopBeyondEdge(const SweepHit& hit, float& top) const;
    void Report(const SweepHit& hit, const btVector3& direction, float length);

    BulletScene& m_Scene;
    KitCapsuleControllerDesc m_Desc;
    BulletActor& m_Actor;
    // Bullet's capsule height is the distance between the centres of its two end spheres, so a
    // radius of 0.5 and a height of 1 make a capsule 2 tall.
    std::unique_ptr<btCapsuleShape> m_Capsule;
    btVector3 m_Position;
    double m_Filtered[3] = {0, 0, 0};
    bool m_Collision = true;
};

class BulletCloth final : public KitCloth
{
public:
    BulletCloth(BulletScene& scene, const KitClothDesc& desc);
    ~BulletCloth() override;
    KitClothMesh* GetClothMesh() const override { return m_Desc.clothMesh; }
    void* GetUserData() const override { return m_Desc.userData; }
    void SetBendingStiffness(float value) override;
    void SetStretchingStiffness(float value) override;
    void SetDampingCoefficient(float value) override;
    void SetThickness(float value) override;
    void SetSelfCollisionThickness(float value) override;
    void SetFriction(float value) override;
    void SetPressure(float value) override;
    // Values that are not finite are refused: the cloth keeps the previous one.
    void SetTearFactor(float value) override
    {
        if (std::isfinite(value))
            m_Desc.tearFactor = value;
    }
    void SetCollisionResponseCoefficient(float value) override
    {
        if (std::isfinite(value))
            m_Desc.collisionResponseCoefficient = value;
    }
    void SetAttachmentResponseCoefficient(float value) override
    {
        if (std::isfinite(value))
            m_Desc.attachmentResponseCoefficient = value;
    }
    void SetAttachmentTearFactor(float value) override
    {
        if (std::isfinite(value))
            m_Desc.attachmentTearFactor = value;
    }
    float GetDensity() const override { return m_Desc.density; }
    float GetTearFactor() const override { return m_Desc.tearFactor; }
    uint32_t GetFlags() const override { return m_Desc.flags; }
    void SetFlags(uint32_t flags) override;
    void SetExternalAcceleration(const KitVec3& acceleration) override
    {
        // All three components are tested first, so the vector is taken whole or not at all: (1,
        // NaN, 0) leaves the previous acceleration untouched.
        if (std::isfinite(acceleration.x) && std::isfinite(acceleration.y) && std::isfinite(acceleration.z))
            m_Desc.externalAcceleration = acceleration;
    }
    void WakeUp(float wakeCounter) override;
    void PutToSleep() override;
    bool IsSleeping() const override;
    void AttachToShape(KitShape& shape, uint32_t flags) override;
    // Counts the soft body's nodes, not the mesh's vertices; tearing adds nodes, so the count can
    // grow. GetPositions and GetVelocities take no size, so ask for this count just before sizing
    // their buffers.
    uint32_t GetNumberOfParticles() const override { return uint32_t(m_Body->m_nodes.size()); }
    void GetPositions(KitVec3* positions) const override;
    void SetPositions(const KitVec3* positions, uint32_t count) override;
    void GetVelocities(KitVec3* velocities) const override;
    void SetVelocities(const KitVec3* velocities, uint32_t count) override;
    void SetConstrainCoefficients(const float* coefficients, uint32_t count) override;
    void SetConstrainPositions(const KitVec3* positions, uint32_t count) override;
    // Accepted and ignored: normals have no effect on the constraints here.
    void SetConstrainNormals(const KitVec3*, uint32_t) override {}

    void BeforeStep(float dt);
    void AfterStep();
    void DropAttachments(const BulletShape& shape);

private:
    void ApplyMaterial();
    void WriteMeshData();
    void Tear();
    // Before the step: two-way attachments pull their bodies; tearable ones let go once the step would
    // stretch a link of theirs past the attachment tear factor.
    void PullAttachments();
    // Particles closer than the self-collision thickness that were not that close at rest are pushed apart.
    void SelfCollide();

    BulletScene& m_Scene;
    KitClothDesc m_Desc;
    std::unique_ptr<btSoftBody> m_Body;
    // In a mesh of 100 vertices, node 100 torn off node 42 has 42 here, while node 42 has itself.
    // The entry leads a torn node back to data given per mesh vertex, and the list must grow along
    // with the nodes.
    std::vector<int> m_Parents;        // each node's parent node (itself for the mesh's own)
    std::vector<float> m_RestVolume;
    struct Attachment
    {
        // A bare pointer, so the attachment must be dropped before the shape is freed;
        // DropAttachments does this by shape.
        const BulletShape* shape;
        int node;
        // Fixed in the shape's frame, so applying the shape's current world transform gives where
        // the node belongs now.
        btVector3 local; // the node's point in the shape's frame
        uint32_t flags;  // two-way, tearable
        // Pinning a node in Bullet sets its inverse mass to zero, from which the mass cannot be
        // recovered, so it is saved here for when the node is let go.
        float mass;      // the node's mass before it was pinned
    };
    std::vector<Attachment> m_Attachments;
    std::vector<btVector3> m_Rest;     // each node's place at creation (a torn node its parent's)
    // Finds a node's attachment with one index instead of a search through m_Attachments. Kept as
    // a member so that its memory is reused from step to step.
    std::vector<int> m_AttachmentOf;   // scratch: each node's attachment, -1 for none
    // Pairs sort by cell first and node second, so the nodes of one cell end up side by side: (7,
    // 2), (9, 0), (7, 5) becomes (7, 2), (7, 5), (9, 0). Close neighbours are then found by
    // looking up a few cells instead of testing all pairs.
    std::vector<std::pair<uint64_t, int>> m_Cells; // scratch: the nodes sorted by their grid cell
    // BeforeStep is given the step's length and AfterStep is not, so it is carried between them
    // here.
    float m_StepTime = 0;
    // The values of node i start at 4 * i, so node 3 has places 12 to 15.
    std::vector<float> m_Constrain;    // 4 floats a node
    std::vector<btVector3> m_ConstrainPositions;
    bool m_Sleeping = false;
};
} // namespace PhysicsKit
