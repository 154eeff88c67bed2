#pragma once

// The physics kit the 3D physics module talks to: an SDK with scenes, actors, shapes, materials, meshes
// and cooking, in the shape the engine expects of it. Only this header is visible to the engine; the
// simulation behind it is Bullet, whose headers stay inside the kit's sources.
//
// Where the simulation differs from what the engine asks, the kit hides it:
// - solver iterations are one value per scene (the largest any actor asks for), not per actor;
// - the maximum angular velocity is a clamp the kit applies after every step;
// - a material has one friction coefficient per contact (the larger of the static and dynamic values
//   combined; anisotropy is approximated by that friction);
// - a triangle hit's barycentric u and v are computed from the hit point and the triangle's corners;
// - a scene that is never simulated (the inactive-body scene) only keeps its actors and their state;
// - a body's frame is its centre of mass: the kit keeps the offset between the actor frame the engine
//   sees and the mass frame of its compound shape, so poses and shape poses are always actor-frame ones;
// - trigger shapes of a body are separate collision objects without contact response that follow it;
// - joints keep their frames in actor space and follow a body's mass frame; a breaking limit is compared
//   with the constraint's impulse over the step (force x dt);
// - a height field's holes and per-sample materials are the kit's own: a hole is a cell whose samples
//   carry the hole material, and the material of a ray hit is read from the sample;
// - the character controller is the kit's own collide-and-slide over convex sweeps, its capsule a
//   kinematic actor that bodies bump into;
// - a wheel is the kit's own suspension ray and tyre model, applied as forces to its body each step;
// - cloth is a soft body in the scene's soft-rigid world; tearing (splitting a stretched edge's vertex)
//   and attachments to shapes are the kit's own.

#include <cstdint>
#include <vector>

namespace PhysicsKit
{
constexpr uint32_t kSDKVersion = 0x02080300;

struct KitVec3
{
    float x = 0, y = 0, z = 0;
};
struct KitQuat
{
    float x = 0, y = 0, z = 0, w = 1;
};
// A rigid pose: rotation, then translation.
struct KitPose
{
    KitQuat rotation;
    KitVec3 position;
};
struct KitBounds
{
    KitVec3 center, extents;
};

enum class KitShapeType
{
    kSphere = 0,
    kBox = 1,
    kCapsule = 2,
    kConvex = 5,
    kTriangleMesh = 6,
    kHeightField = 7,
    kWheel = 8,
};

// Shape flag bits.
enum : uint32_t
{
    kShapeTriggerOnEnter = 1,
    kShapeTriggerOnLeave = 2,
    kShapeTriggerOnStay = 4,
    kShapeTriggerBits = 7,
    kShapeDisableRaycasting = 0x40,
    kShapeDynamicDynamicCCD = 0x2000,
};
// Capsule flag bit 0: the capsule is a swept ray along its axis.
constexpr uint32_t kCapsuleSweptShape = 1;
// Mesh shape flag bit 0: smooth sphere collisions.
constexpr uint32_t kMeshSmoothSphereCollisions = 1;

// Body flag bits: 1 gravity off, 2..64 frozen position x y z and rotation x y z, 128 kinematic.
enum : uint32_t
{
    kBodyDisableGravity = 1,
    kBodyFrozenPosX = 2,
    kBodyFrozenPosY = 4,
    kBodyFrozenPosZ = 8,
    kBodyFrozenRotX = 16,
    kBodyFrozenRotY = 32,
    kBodyFrozenRotZ = 64,
    kBodyKinematic = 128,
};

// Contact event bits of an actor pair.
enum : uint32_t
{
    kContactStart = 2,
    kContactEnd = 4,
    kContactPersist = 8,
};
// Trigger status values.
enum : uint32_t
{
    kTriggerEnter = 1,
    kTriggerLeave = 2,
    kTriggerStay = 4,
};
// Shape kinds of queries: 1 static, 2 dynamic, 3 both.
enum : uint32_t
{
    kQueryStatic = 1,
    kQueryDynamic = 2,
    kQueryAll = 3,
};
// Force modes of addForce and its kin: 0 force, 1 impulse, 2 velocity change, 3 acceleration.
enum KitForceMode
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kAcceleration = 3,
};

// SDK parameters that the kit reads (the rest are kept and answered back).
enum KitParameter
{
    kParamSkinWidth = 1,
    kParamSleepLinearVelocitySquared = 2,
    kParamSleepAngularVelocitySquared = 3,
    kParamBounceThreshold = 4,
    kParamMaxAngularVelocity = 7,
    kParamCount = 128,
};

class KitActor;
class KitShape;
class KitScene;
class KitTriangleMesh;
class KitConvexMesh;
class KitCCDSkeleton;
class KitHeightField;

// A wheel's tyre force curve: force rises to the extremum, then falls to the asymptote.
struct KitTireFunctionDesc
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;
    float Evaluate(float slip) const;
};
struct KitSpringDesc
{
    float spring = 0;
    float damper = 0;
    float targetValue = 0;
};

struct KitShapeDesc
{
    KitShapeType type = KitShapeType::kBox;
    KitPose localPose;
    uint32_t shapeFlags = 0;
    uint16_t group = 0;
    uint16_t materialIndex = 0;
    void* userData = nullptr;
    KitVec3 boxHalfExtents{1, 1, 1};
    float radius = 1;
    float height = 1;          // capsule: distance between the two end-sphere centres
    uint32_t capsuleFlags = 0;
    uint32_t meshFlags = 0;
    KitTriangleMesh* triangleMesh = nullptr;
    KitConvexMesh* convexMesh = nullptr;
    KitCCDSkeleton* ccdSkeleton = nullptr;
    // Height field: samples scaled by height scale (y) and the row (x) and column (z) scales.
    KitHeightField* heightField = nullptr;
    float heightScale = 1;
    float rowScale = 1;
    float columnScale = 1;
    uint16_t materialIndexHighBits = 0;
    uint16_t holeMaterial = 0;
    // Wheel: a suspension ray down the shape's -y, from the wheel's centre at full travel.
    float suspensionTravel = 1;
    KitSpringDesc suspension;
    float inverseWheelMass = 1;
    uint32_t wheelFlags = 0;
    KitTireFunctionDesc longitudalTireForceFunction, lateralTireForceFunction;
    float motorTorque = 0, brakeTorque = 0, steerAngle = 0;

    // False for sizes that are not finite and positive, or a mesh shape without its mesh.
    bool IsValid() const;
};

struct KitBodyDesc
{
    float mass = 1;
    KitVec3 massSpaceInertia{1, 1, 1};
    float linearDamping = 0;
    float angularDamping = 0.05f;
    uint32_t flags = 0;
    float wakeUpCounter = 0.39999998f;
    float maxAngularVelocity = -1;   // below 0: the SDK's value
    float sleepLinearVelocity = -1;  // below 0: the SDK's value
    float sleepAngularVelocity = -1; // below 0: the SDK's value
    uint32_t solverIterationCount = 4;
    float contactReportThreshold = 3.4028235e38f;
    KitVec3 linearVelocity, angularVelocity;
};

struct KitActorDesc
{
    KitPose globalPose;
    const KitBodyDesc* body = nullptr; // null: a static actor
    std::vector<KitShapeDesc> shapes;
    uint16_t group = 0;
    void* userData = nullptr;
};

struct KitMaterialDesc
{
    float dynamicFriction = 0;
    float staticFriction = 0;
    float restitution = 0;
    float dynamicFrictionV = 0;
    float staticFrictionV = 0;
    KitVec3 dirOfAnisotropy{1, 0, 0};
    uint32_t flags = 0; // bit 1: anisotropic
    int frictionCombineMode = 0;    // 0 average, 1 min, 2 multiply, 3 max
    int restitutionCombineMode = 0;
};
constexpr uint32_t kMaterialAnisotropic = 1;

struct KitRaycastHit
{
    KitShape* shape = nullptr;
    KitVec3 point, normal;
    int faceID = 0;
    float distance = 0;
    float u = 0, v = 0;
};

struct KitContactPoint
{
    KitShape* shape0 = nullptr; // null when the shape went away
    KitShape* shape1 = nullptr;
    KitVec3 position, normal; // the normal points from actor 1 towards actor 0
    float separation = 0;
};

// One actor pair's contact in a step.
struct KitContactPair
{
    KitActor* actors[2] = {nullptr, nullptr};
    KitShape* shapes[2] = {nullptr, nullptr}; // the first contacting shape pair
    KitVec3 sumNormalForce, sumFrictionForce;
    std::vector<KitContactPoint> points;
};

class KitTriggerReport
{
public:
    virtual ~KitTriggerReport() = default;
    virtual void OnTrigger(KitShape& triggerShape, KitShape& otherShape, uint32_t status) = 0;
};
class KitContactReport
{
public:
    virtual ~KitContactReport() = default;
    virtual void OnContactNotify(const KitContactPair& pair, uint32_t events) = 0;
};
class KitRaycastReport
{
public:
    virtual ~KitRaycastReport() = default;
    // Return false to stop.
    virtual bool OnHit(const KitRaycastHit& hit) = 0;
};
// Errors and messages of the kit and its cooker.
class KitOutputStream
{
public:
    virtual ~KitOutputStream() = default;
    virtual void ReportError(int code, const char* message, const char* file, int line) = 0;
    virtual void Print(const char* message) = 0;
};

// A byte stream for cooked meshes.
class KitStream
{
public:
    virtual ~KitStream() = default;
    // Copies size bytes into the destination; false (and the destination unchanged) past the end.
    virtual bool ReadBuffer(void* destination, uint32_t size) = 0;
    virtual void StoreBuffer(const void* source, uint32_t size) = 0;
};

class KitMaterial
{
public:
    virtual ~KitMaterial() = default;
    virtual uint16_t GetMaterialIndex() const = 0;
    virtual void LoadFromDesc(const KitMaterialDesc& desc) = 0;
    virtual void SaveToDesc(KitMaterialDesc& desc) const = 0;
    virtual void SetDirOfAnisotropy(const KitVec3& direction) = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual void SetFlags(uint32_t flags) = 0;
};

class KitShape
{
public:
    virtual ~KitShape() = default;
    virtual KitShapeType GetType() const = 0;
    virtual KitActor& GetActor() const = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetUserData(void* data) = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual void SetFlag(uint32_t bits, bool value) = 0;
    virtual uint16_t GetGroup() const = 0;
    virtual void SetGroup(uint16_t group) = 0;
    virtual uint16_t GetMaterialIndex() const = 0;
    virtual void SetMaterialIndex(uint16_t index) = 0;
    virtual KitPose GetLocalPose() const = 0;
    virtual void SetLocalPose(const KitPose& pose) = 0;
    virtual KitPose GetGlobalPose() const = 0;
    // Static actors only: moves the whole actor so the shape lands at the pose.
    virtual void SetGlobalPose(const KitPose& pose) = 0;
    virtual KitBounds GetWorldBounds() const = 0;
    virtual void SetBoxHalfExtents(const KitVec3& extents) = 0;
    virtual void SetRadius(float radius) = 0;
    virtual void SetHeight(float height) = 0;
    virtual KitVec3 GetBoxHalfExtents() const = 0;
    virtual float GetRadius() const = 0;
    virtual float GetHeight() const = 0;
    virtual uint32_t GetCapsuleFlags() const = 0;
    virtual uint32_t GetMeshFlags() const = 0;
    virtual KitTriangleMesh* GetTriangleMesh() const = 0;
    virtual KitConvexMesh* GetConvexMesh() const = 0;
    virtual KitCCDSkeleton* GetCCDSkeleton() const = 0;
    virtual void SetCCDSkeleton(KitCCDSkeleton* skeleton) = 0;
    // Wheels; other shapes ignore these and answer zero.
    virtual void SetSuspension(const KitSpringDesc& spring) = 0;
    virtual void SetSuspensionTravel(float travel) = 0;
    virtual void SetInverseWheelMass(float inverseMass) = 0;
    virtual void SetLongitudalTireForceFunction(const KitTireFunctionDesc& curve) = 0;
    virtual void SetLateralTireForceFunction(const KitTireFunctionDesc& curve) = 0;
    virtual void SetMotorTorque(float torque) = 0;
    virtual void SetBrakeTorque(float torque) = 0;
    virtual void SetSteerAngle(float angle) = 0;
    virtual float GetSuspensionTravel() const = 0;
    virtual float GetInverseWheelMass() const = 0;
    virtual float GetAxleSpeed() const = 0;
    // The wheel's contact of the last step: false when the ray found no ground.
    virtual bool GetContact(KitVec3& point, float& compression) const = 0;
    // The shape's own ray test (direction of unit length); thread-safe while the scene does not step.
    virtual bool Raycast(const KitVec3& origin, const KitVec3& direction, float maxDistance, KitRaycastHit& hit) const = 0;
};

class KitActor
{
public:
    virtual ~KitActor() = default;
    virtual KitScene& GetScene() const = 0;
    virtual void* GetUserData() const = 0;
    virtual bool IsDynamic() const = 0;
    virtual int GetShapeCount() const = 0;
    virtual KitShape* GetShape(int index) const = 0;
    virtual KitShape* CreateShape(const KitShapeDesc& desc) = 0;
    virtual void ReleaseShape(KitShape& shape) = 0;
    virtual uint16_t GetGroup() const = 0;
    virtual void SetGroup(uint16_t group) = 0;

    virtual KitPose GetGlobalPose() const = 0;
    virtual void SetGlobalPose(const KitPose& pose) = 0;
    virtual void SetGlobalPosition(const KitVec3& position) = 0;
    virtual void SetGlobalOrientation(const KitQuat& rotation) = 0;
    // Kinematic bodies: reach the pose by the end of the next step, pushing what is in the way.
    virtual void MoveGlobalPose(const KitPose& pose) = 0;
    virtual void MoveGlobalPosition(const KitVec3& position) = 0;
    virtual void MoveGlobalOrientation(const KitQuat& rotation) = 0;

    // Body operations; static actors answer zero and ignore them.
    virtual KitVec3 GetLinearVelocity() const = 0;
    virtual void SetLinearVelocity(const KitVec3& velocity) = 0;
    virtual KitVec3 GetAngularVelocity() const = 0;
    virtual void SetAngularVelocity(const KitVec3& velocity) = 0;
    virtual void AddForce(const KitVec3& force, KitForceMode mode, bool wakeUp) = 0;
    virtual void AddLocalForce(const KitVec3& force, KitForceMode mode, bool wakeUp) = 0;
    virtual void AddTorque(const KitVec3& torque, KitForceMode mode, bool wakeUp) = 0;
    virtual void AddLocalTorque(const KitVec3& torque, KitForceMode mode, bool wakeUp) = 0;
    virtual float GetMass() const = 0;
    virtual void SetMass(float mass) = 0;
    virtual KitVec3 GetCMassLocalPosition() const = 0;
    virtual void SetCMassOffsetLocalPosition(const KitVec3& position) = 0;
    virtual void SetMassSpaceInertiaTensor(const KitVec3& inertia) = 0;
    virtual KitVec3 GetMassSpaceInertiaTensor() const = 0;
    // Mass, centre of mass and inertia from the non-trigger shapes: by density, or scaled to the total mass.
    virtual bool UpdateMassFromShapes(float density, float totalMass) = 0;
    virtual void SetLinearDamping(float damping) = 0;
    virtual void SetAngularDamping(float damping) = 0;
    virtual uint32_t GetBodyFlags() const = 0;
    virtual void RaiseBodyFlag(uint32_t bits) = 0;
    virtual void ClearBodyFlag(uint32_t bits) = 0;
    virtual bool IsSleeping() const = 0;
    virtual void WakeUp(float wakeCounter) = 0;
    virtual void PutToSleep() = 0;
    virtual uint32_t GetSolverIterationCount() const = 0;
    // The body's whole state, to create it again elsewhere.
    virtual void SaveBodyToDesc(KitBodyDesc& desc) const = 0;
};


// ---------------------------------------------------------------- joints

enum class KitJointType
{
    kRevolute = 0,
    kDistance = 1,
    kD6 = 2,
};
// Joint state values.
enum : int
{
    kJointSimulating = 1,
    kJointBroken = 2,
};
// Joint flag bit 0: the two actors collide with each other.
constexpr uint32_t kJointCollisionEnabled = 1;
// Revolute flag bits.
enum : uint32_t
{
    kRevoluteLimitEnabled = 1,
    kRevoluteMotorEnabled = 2,
    kRevoluteSpringEnabled = 4,
};
// Distance flag bits.
enum : uint32_t
{
    kDistanceMinEnabled = 1,
    kDistanceMaxEnabled = 2,
    kDistanceSpringEnabled = 4,
};
// Six-degree motions: 0 locked, 1 limited, 2 free; flag bit 0: the slerp drive is used.
enum : int
{
    kMotionLocked = 0,
    kMotionLimited = 1,
    kMotionFree = 2,
};
constexpr uint32_t kD6SlerpDrive = 1;

struct KitJointLimitDesc
{
    float value = 0;
    float restitution = 0;
    float hardness = 1;
};
struct KitJointMotorDesc
{
    float velTarget = 3.4028235e38f;
    float maxForce = 0;
    bool freeSpin = false;
};
struct KitSoftLimitDesc
{
    float value = 0;
    float restitution = 0;
    float spring = 0;
    float damping = 0;
};
struct KitDriveDesc
{
    int driveType = 0; // 0 none, 1 position, 2 velocity
    float spring = 0;
    float damping = 0;
    float forceLimit = 3.4028235e38f;
};

// One descriptor for the three kinds; a kind reads only its own members. Frames are in actor space
// for an actor slot and in world space for a null one.
struct KitJointDesc
{
    KitJointType type = KitJointType::kD6;
    KitActor* actors[2] = {nullptr, nullptr};
    KitVec3 localAnchor[2];
    KitVec3 localAxis[2] = {{0, 0, 1}, {0, 0, 1}};
    KitVec3 localNormal[2] = {{1, 0, 0}, {1, 0, 0}};
    float maxForce = 3.4028235e38f;
    float maxTorque = 3.4028235e38f;
    void* userData = nullptr;
    uint32_t jointFlags = 2;
    int projectionMode = 0;
    float projectionDistance = 0.1f;
    float projectionAngle = 0.0872f;

    // Revolute.
    KitJointLimitDesc limitLow, limitHigh;
    KitJointMotorDesc motor;
    KitSpringDesc spring;
    uint32_t revoluteFlags = 0;

    // Distance.
    float minDistance = 0;
    float maxDistance = 0;
    uint32_t distanceFlags = 0;

    // Six-degree.
    int xMotion = kMotionFree, yMotion = kMotionFree, zMotion = kMotionFree;
    int swing1Motion = kMotionFree, swing2Motion = kMotionFree, twistMotion = kMotionFree;
    KitSoftLimitDesc linearLimit, swing1Limit, swing2Limit, twistLimitLow, twistLimitHigh;
    KitDriveDesc xDrive, yDrive, zDrive, swingDrive, twistDrive, slerpDrive;
    KitVec3 drivePosition;
    KitQuat driveOrientation;
    KitVec3 driveLinearVelocity, driveAngularVelocity;
    uint32_t d6Flags = 0;
    float gearRatio = 1;

    // The kit's defaults of a kind.
    static KitJointDesc Revolute();
    static KitJointDesc Distance();
    static KitJointDesc D6();
};

class KitJoint
{
public:
    virtual ~KitJoint() = default;
    virtual KitJointType GetType() const = 0;
    virtual int GetState() const = 0;
    virtual void* GetUserData() const = 0;
    // Applies a whole descriptor of the joint's kind (actors included).
    virtual void LoadFromDesc(const KitJointDesc& desc) = 0;
    virtual void SaveToDesc(KitJointDesc& desc) const = 0;
    virtual void SetDriveOrientation(const KitQuat& orientation) = 0;
};

// The scene's notices: a broken joint (the impulse over the step, as a force); the kit releases the
// joint after the call returns.
class KitUserNotify
{
public:
    virtual ~KitUserNotify() = default;
    virtual void OnJointBreak(float breakingForce, KitJoint& joint) = 0;
};

// ---------------------------------------------------------------- character controllers

// Collision flag bits of a move.
enum : uint32_t
{
    kControllerCollisionSides = 1,
    kControllerCollisionUp = 2,
    kControllerCollisionDown = 4,
};
class KitController;
struct KitControllerShapeHit
{
    KitController* controller = nullptr;
    KitShape* shape = nullptr;
    double worldPos[3] = {0, 0, 0};
    KitVec3 worldNormal;
    KitVec3 dir;
    float length = 0;
};
class KitControllerHitReport
{
public:
    virtual ~KitControllerHitReport() = default;
    // 0: no action.
    virtual int OnShapeHit(const KitControllerShapeHit& hit) = 0;
    virtual int OnControllerHit(KitController& controller, KitController& other) = 0;
};
struct KitCapsuleControllerDesc
{
    double position[3] = {0, 0, 0};
    int upDirection = 1; // y
    float slopeLimit = 0.707f; // the cosine of the steepest walkable slope
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
    KitControllerHitReport* callback = nullptr;
    int interactionMode = 0;
    void* userData = nullptr;
    float radius = 0;
    float height = 0; // between the two sphere centres
    int climbingMode = 0; // 0 easy, 1 constrained

    // False for sizes that are not finite and positive, or a negative skin width or step offset.
    bool IsValid() const;
};
class KitController
{
public:
    virtual ~KitController() = default;
    // Collide and slide by the displacement; fills the collision flags.
    virtual void Move(const KitVec3& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags,
                      float sharpness) = 0;
    virtual bool SetPosition(const double position[3]) = 0;
    virtual void GetPosition(double position[3]) const = 0;
    // The position smoothed along the up axis by the last move's sharpness.
    virtual void GetFilteredPosition(double position[3]) const = 0;
    virtual void ReportSceneChanged() = 0;
    virtual KitActor* GetActor() const = 0;
    virtual void SetCollision(bool enabled) = 0;
    virtual void SetRadius(float radius) = 0;
    virtual void SetHeight(float height) = 0;
    virtual float GetRadius() const = 0;
    virtual float GetHeight() const = 0;
    virtual void* GetUserData() const = 0;
};

// ---------------------------------------------------------------- height fields

// Samples of 32 bits: the signed 16-bit height in bits 0..15, material index 0 in bits 16..22, the
// tessellation flag in bit 23, material index 1 in bits 24..30.
struct KitHeightFieldDesc
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t sampleStride = 4;
    const uint32_t* samples = nullptr;
    float verticalExtent = 0;
    float thickness = 0;
    float convexEdgeThreshold = 0;
    uint32_t flags = 0;
    bool IsValid() const;
};
class KitHeightField
{
public:
    virtual ~KitHeightField() = default;
    virtual uint32_t GetRows() const = 0;
    virtual uint32_t GetColumns() const = 0;
    // The sample at a row and column (0 outside).
    virtual uint32_t GetSample(uint32_t row, uint32_t column) const = 0;
    // Reloads every sample from a description of the same size; false otherwise.
    virtual bool LoadFromDesc(const KitHeightFieldDesc& desc) = 0;
};

// ---------------------------------------------------------------- cloth

// Cloth flag bits.
enum : uint32_t
{
    kClothPressure = 1,
    kClothStatic = 2,
    kClothDisableCollision = 4,
    kClothSelfCollision = 8,
    kClothGravity = 0x20,
    kClothBending = 0x40,
    kClothDamping = 0x100,
    kClothCollisionTwoWay = 0x200,
    kClothTearable = 0x1000,
};
// Attachment flag bits.
enum : uint32_t
{
    kClothAttachmentTwoWay = 1,
    kClothAttachmentTearable = 2,
};
// Cloth mesh flags: 2 16-bit indices, 256 tearable.
enum : uint32_t
{
    kClothMesh16BitIndices = 2,
    kClothMeshTearable = 256,
};
struct KitClothMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 6;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
};
class KitClothMesh
{
public:
    virtual ~KitClothMesh() = default;
    virtual uint32_t GetVertexCount() const = 0;
    virtual uint32_t GetTriangleCount() const = 0;
    virtual bool IsTearable() const = 0;
};
// Where the kit writes the cloth's state after each step: up to the capacities, with the counts written.
struct KitMeshData
{
    KitVec3* positions = nullptr;
    KitVec3* normals = nullptr;
    uint32_t maxVertices = 0;
    uint32_t* numVerticesPtr = nullptr;
    uint16_t* indices = nullptr;
    uint32_t maxIndices = 0;
    uint32_t* numIndicesPtr = nullptr;
    uint16_t* parentIndices = nullptr;
    uint32_t maxParentIndices = 0;
    uint32_t* numParentIndicesPtr = nullptr;
};
struct KitClothDesc
{
    KitClothMesh* clothMesh = nullptr;
    KitPose globalPose;
    float thickness = 0.01f;
    float density = 1;
    float bendingStiffness = 1;
    float stretchingStiffness = 1;
    float dampingCoefficient = 0.5f;
    float friction = 0.5f;
    float pressure = 1;
    float tearFactor = 1.5f;
    float collisionResponseCoefficient = 0.2f;
    float attachmentResponseCoefficient = 0.2f;
    float attachmentTearFactor = 1.5f;
    float selfCollisionThickness = 0;
    uint16_t collisionGroup = 0;
    uint32_t flags = kClothGravity;
    KitVec3 externalAcceleration;
    void* userData = nullptr;
    KitMeshData meshData;
    bool IsValid() const;
};
class KitCloth
{
public:
    virtual ~KitCloth() = default;
    virtual KitClothMesh* GetClothMesh() const = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetBendingStiffness(float value) = 0;
    virtual void SetStretchingStiffness(float value) = 0;
    virtual void SetDampingCoefficient(float value) = 0;
    virtual void SetThickness(float value) = 0;
    virtual void SetSelfCollisionThickness(float value) = 0;
    virtual void SetFriction(float value) = 0;
    virtual void SetPressure(float value) = 0;
    virtual void SetTearFactor(float value) = 0;
    virtual void SetCollisionResponseCoefficient(float value) = 0;
    virtual void SetAttachmentResponseCoefficient(float value) = 0;
    virtual void SetAttachmentTearFactor(float value) = 0;
    virtual float GetDensity() const = 0;
    virtual float GetTearFactor() const = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual void SetFlags(uint32_t flags) = 0;
    virtual void SetExternalAcceleration(const KitVec3& acceleration) = 0;
    virtual void WakeUp(float wakeCounter) = 0;
    virtual void PutToSleep() = 0;
    virtual bool IsSleeping() const = 0;
    // Pins the vertices inside the shape to it.
    virtual void AttachToShape(KitShape& shape, uint32_t flags) = 0;
    virtual uint32_t GetNumberOfParticles() const = 0;
    // Particle positions and velocities (stride 12 bytes).
    virtual void GetPositions(KitVec3* positions) const = 0;
    virtual void SetPositions(const KitVec3* positions, uint32_t count) = 0;
    virtual void GetVelocities(KitVec3* velocities) const = 0;
    virtual void SetVelocities(const KitVec3* velocities, uint32_t count) = 0;
    // Each particle kept within a distance of its constrain position (skinned cloth): per vertex
    // maximum distance, bias, collision sphere radius and distance (stride 16 bytes).
    virtual void SetConstrainCoefficients(const float* coefficients, uint32_t count) = 0;
    virtual void SetConstrainPositions(const KitVec3* positions, uint32_t count) = 0;
    virtual void SetConstrainNormals(const KitVec3* normals, uint32_t count) = 0;
};

class KitScene
{
public:
    virtual ~KitScene() = default;
    virtual KitActor* CreateActor(const KitActorDesc& desc) = 0;
    virtual void ReleaseActor(KitActor& actor) = 0;
    virtual int GetActorCount() const = 0;
    virtual KitMaterial* CreateMaterial(const KitMaterialDesc& desc) = 0;
    virtual void ReleaseMaterial(KitMaterial& material) = 0;
    // Index 0 always exists (the default material).
    virtual KitMaterial* GetMaterialFromIndex(uint16_t index) = 0;
    virtual void SetGravity(const KitVec3& gravity) = 0;
    virtual KitVec3 GetGravity() const = 0;
    virtual void SetTiming(float maxTimestep, int maxIterations, int method) = 0;
    // Group 0..31 against group 0..31: false keeps their shapes from touching.
    virtual void SetGroupCollisionFlag(int group1, int group2, bool enable) = 0;
    virtual bool GetGroupCollisionFlag(int group1, int group2) const = 0;
    // The contact events reported for actor groups 0..31.
    virtual void SetActorGroupPairFlags(int group1, int group2, uint32_t flags) = 0;
    virtual uint32_t GetActorGroupPairFlags(int group1, int group2) const = 0;
    virtual void SetTriggerReport(KitTriggerReport* report) = 0;
    virtual KitTriggerReport* GetTriggerReport() const = 0;
    virtual void SetContactReport(KitContactReport* report) = 0;
    virtual KitContactReport* GetContactReport() const = 0;
    // One step of the given length (0: collision detection only); the reports run in FetchResults.
    virtual void Simulate(float elapsedTime) = 0;
    virtual void FlushStream() = 0;
    virtual bool FetchResults(uint32_t status, bool block) = 0;
    // The per-step housekeeping of a scene that is not simulated.
    virtual void PollForWork() = 0;

    // Joints; null when the kit refuses the descriptor.
    virtual KitJoint* CreateJoint(const KitJointDesc& desc) = 0;
    virtual void ReleaseJoint(KitJoint& joint) = 0;
    virtual int GetJointCount() const = 0;
    virtual void SetUserNotify(KitUserNotify* notify) = 0;
    virtual KitUserNotify* GetUserNotify() const = 0;
    // Capsule character controllers; null when the kit refuses the descriptor.
    virtual KitController* CreateController(const KitCapsuleControllerDesc& desc) = 0;
    virtual void ReleaseController(KitController& controller) = 0;
    // Cloth; null when the kit refuses the descriptor.
    virtual KitCloth* CreateCloth(const KitClothDesc& desc) = 0;
    virtual void ReleaseCloth(KitCloth& cloth) = 0;
    virtual int GetClothCount() const = 0;
    // The cloth work of the scene: the particles of its cloths.
    virtual uint32_t GetClothWork() const = 0;

    // The nearest shape hit within maxDistance whose group is in the mask.
    virtual KitShape* RaycastClosestShape(const KitVec3& origin, const KitVec3& direction, uint32_t shapeKinds,
                                          uint32_t groupMask, float maxDistance, KitRaycastHit& hit) const = 0;
    // Every shape hit, in the order the scene finds them; returns the count reported.
    virtual int RaycastAllShapes(const KitVec3& origin, const KitVec3& direction, KitRaycastReport& report,
                                 uint32_t shapeKinds, uint32_t groupMask, float maxDistance) const = 0;
    // Up to capacity shapes whose world bounds overlap the box; returns how many were written.
    virtual int OverlapAABBShapes(const KitBounds& bounds, uint32_t shapeKinds, int capacity, KitShape** shapes,
                                  uint32_t groupMask) const = 0;
};

struct KitTriangleMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 6;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0; // 1 flip normals, 2 16-bit indices
    uint8_t convexEdgeThreshold = 0;
    float heightFieldVerticalExtent = 0;
};
enum : uint32_t
{
    kMeshFlipNormals = 1,
    kMesh16BitIndices = 2,
};
struct KitConvexMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t pointStrideBytes = 12;
    const void* points = nullptr;
    uint32_t flags = 0; // 4 compute the hull
};
constexpr uint32_t kConvexComputeHull = 4;

class KitTriangleMesh
{
public:
    virtual ~KitTriangleMesh() = default;
    virtual uint32_t GetTriangleCount() const = 0;
    virtual uint32_t GetVertexCount() const = 0;
    // The corners of a triangle (false for an index out of range).
    virtual bool GetTriangle(uint32_t index, KitVec3 corners[3]) const = 0;
};
class KitConvexMesh
{
public:
    virtual ~KitConvexMesh() = default;
    virtual uint32_t GetVertexCount() const = 0;
};
class KitCCDSkeleton
{
public:
    virtual ~KitCCDSkeleton() = default;
};

class KitSDK
{
public:
    virtual ~KitSDK() = default;
    virtual KitScene* CreateScene() = 0;
    virtual void ReleaseScene(KitScene& scene) = 0;
    virtual bool SetParameter(int parameter, float value) = 0;
    virtual float GetParameter(int parameter) const = 0;
    // Meshes from cooked streams; null when the stream is not a cooked mesh.
    virtual KitTriangleMesh* CreateTriangleMesh(KitStream& stream) = 0;
    virtual void ReleaseTriangleMesh(KitTriangleMesh& mesh) = 0;
    virtual KitConvexMesh* CreateConvexMesh(KitStream& stream) = 0;
    virtual void ReleaseConvexMesh(KitConvexMesh& mesh) = 0;
    virtual KitCCDSkeleton* CreateCCDSkeleton(const KitVec3* points, int pointCount, const uint32_t* indices,
                                              int triangleCount, uint32_t flags) = 0;
    virtual void ReleaseCCDSkeleton(KitCCDSkeleton& skeleton) = 0;
    virtual int GetTriangleMeshCount() const = 0;
    virtual KitHeightField* CreateHeightField(const KitHeightFieldDesc& desc) = 0;
    virtual void ReleaseHeightField(KitHeightField& heightField) = 0;
    virtual KitClothMesh* CreateClothMesh(KitStream& stream) = 0;
    virtual void ReleaseClothMesh(KitClothMesh& mesh) = 0;
};

// The SDK, or null when the version is not this kit's. The output stream outlives the SDK.
KitSDK* CreatePhysicsSDK(uint32_t version, KitOutputStream* output);
void ReleasePhysicsSDK(KitSDK* sdk);

// Cooking: writes the kit's own cooked form of the mesh into the stream; false on bad input.
bool InitCooking(KitOutputStream* output);
void CloseCooking();
bool CookTriangleMesh(const KitTriangleMeshDesc& desc, KitStream& stream);
bool CookConvexMesh(const KitConvexMeshDesc& desc, KitStream& stream);
bool CookClothMesh(const KitClothMeshDesc& desc, KitStream& stream);
} // namespace PhysicsKit
