#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/ListNode.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Physics/RaycastHit.h"

namespace PhysicsKit
{
class KitSDK;
class KitScene;
class KitShape;
} // namespace PhysicsKit

class Collider;
class PhysicMaterial;
class Rigidbody;
struct Ray;

// A body's pose between two fixed steps, kept for interpolation.
struct InterpolationRecord
{
    ListNodeOf<InterpolationRecord> node;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    Rigidbody* body = nullptr;
    int skip = 1; // the first interpolation after creation leaves the body alone
};

// One trigger overlap of a step: 1 entering, 2 leaving, anything else staying.
struct TriggerRecord
{
    uint32_t status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

struct ContactPointRecord
{
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    Vector3f point{0, 0, 0};
    Vector3f normal{0, 0, 0};
};

// One touching pair of a step, shared by both receivers.
struct CollisionRecord
{
    uint32_t events = 0; // 2 start, 4 end, 8 persist
    uint8_t flipped = 0; // 1 while delivered to object 1
    Rigidbody* bodies[2] = {nullptr, nullptr};
    Collider* colliders[2] = {nullptr, nullptr}; // the contacting shape pair's colliders
    Vector3f sumNormalForce{0, 0, 0};
    Vector3f sumFrictionForce{0, 0, 0};
    Vector3f relativeVelocity{0, 0, 0};
    std::vector<ContactPointRecord> points;
};

// A joint the kit broke in a step.
struct JointBreakRecord
{
    float breakForce = 0;
    int jointInstanceID = 0;
};

// The process's 3D physics: the kit, its scenes, the global settings and the layer matrix; one kit step
// a fixed step, poses written back parents first, interpolation between steps, and the step's
// reports turned into messages.
class PhysicsManager : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    static constexpr int kDepthListCount = 64;
    static constexpr int kLayerCount = 32;

    explicit PhysicsManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~PhysicsManager() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // The frame's physics work.
    void FixedUpdate();
    void ResetInterpolatedPoses();
    void Interpolate();
    void SkipFixedUpdate();
    void ProcessReports();

    void AddBodyAtDepth(int depth, ListNodeOf<Rigidbody>& node);
    void SetTransformNoticesEnabled(bool enabled);
    bool GetTransformNoticesEnabled() const { return m_TransformNoticesEnabled; }
    void ApplyLayerCollisionMatrix();
    void ApplyDefaultMaterial();
    // After a level's objects went: a main scene left empty is made anew.
    void RecreateScenes();
    // A skinned-cloth scene for a new cloth: an empty one (made on demand) or the least loaded.
    PhysicsKit::KitScene* GetLeastLoadedClothScene();
    // Once a frame: the renderers feeding skinned cloths hand over their skinned vertices, every
    // skinned-cloth scene steps on a worker, its cloths written back there, and the renderers take the
    // results into their vertex buffers.
    void UpdateSkinnedClothScenes();
    // The skinned-cloth scene slots: 1 below 2 processors, else 4 a processor, at most 32.
    static int SkinnedClothSceneCount(int processors);
    const std::vector<PhysicsKit::KitScene*>& GetClothScenes() const;

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    PhysicMaterial* GetCurrentDefaultMaterial() const { return m_CurrentDefaultMaterial; }
    // The kit material without friction or bounce that wheels ride on (0 without a kit).
    int GetFrictionlessMaterialIndex() const;
    // Settings kept in the kit's SDK parameters (zero without a kit).
    float GetBounceThreshold() const;
    float GetSleepVelocity() const;
    float GetSleepAngularVelocity() const;
    float GetMaxAngularVelocity() const;
    float GetMinPenetrationForPenalty() const;
    void SetBounceThreshold(float value);
    void SetSleepVelocity(float value);
    void SetSleepAngularVelocity(float value);
    void SetMaxAngularVelocity(float value);
    void SetMinPenetrationForPenalty(float value);
    void SetSolverIterationCount(int count);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);

    // The nearest hit within the distance on the mask's layers.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int32_t layerMask);
    // Every hit in the kit's order (a process-lifetime array, refilled by each call).
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask);

    std::vector<InterpolationRecord*>& InterpolationRecords() { return m_Interpolated; }
    std::vector<TriggerRecord>& PendingTriggers() { return m_PendingTriggers; }
    std::vector<CollisionRecord>& PendingContacts() { return m_PendingContacts; }
    std::vector<JointBreakRecord>& PendingJointBreaks() { return m_PendingJointBreaks; }
    ListNodeOf<Rigidbody>& DepthList(int depth) { return m_BodiesByDepth[depth]; }

    Vector3f m_Gravity{0.0f, -9.81f, 0.0f};
    bool m_RaycastsHitTriggers = true;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    int32_t m_SolverIterationCount = 6;
    DynamicArray<uint32_t> m_LayerCollisionMatrix{kMemDynamicArray};

private:
    void StepSkinnedClothScenes();
    bool m_TransformNoticesEnabled = true;
    PhysicMaterial* m_CurrentDefaultMaterial = nullptr;
    std::vector<TriggerRecord> m_PendingTriggers;
    std::vector<CollisionRecord> m_PendingContacts;
    std::vector<JointBreakRecord> m_PendingJointBreaks;
    std::vector<int> m_ColliderClassIDs;
    std::vector<InterpolationRecord*> m_Interpolated;
    ListNodeOf<Rigidbody> m_BodiesByDepth[kDepthListCount];
    std::vector<RaycastHit> m_RaycastAllHits;
    float m_SmoothedFrameTime = 0;
};

// The manager (manager context slot 9); null before one exists.
PhysicsManager* GetPhysicsManagerPtr();
PhysicsManager& GetPhysicsManager();

// The process-wide kit objects; null when the kit could not be made.
PhysicsKit::KitSDK* GetPhysicsSDK();
PhysicsKit::KitScene* GetMainPhysicsScene();
PhysicsKit::KitScene* GetInactivePhysicsScene();
// Puts another scene (a test's recording one) in the main scene's place; returns the one it replaces.
PhysicsKit::KitScene* ReplaceMainPhysicsScene(PhysicsKit::KitScene* scene);

// The collider of a kit shape (its user data), or null.
Collider* ColliderOfShape(const PhysicsKit::KitShape* shape);

// Frame work of the module's descriptor.
void PhysicsFixedUpdate();
void PhysicsResetInterpolatedPoses();
void PhysicsInterpolate();
void PhysicsSkipFixedUpdate();
void PhysicsUpdateSkinnedCloth();
