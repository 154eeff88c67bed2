/*
 * Owns the physics kit's SDK, its scenes and the reports attached to the main scene, and drives
 * them through each frame. Class initialization fills one file-wide state, and the manager object
 * applies its serialized gravity, layer matrix and default material to it. A fixed step records
 * old poses, simulates, writes the results into transforms from the shallowest bodies to the
 * deepest, then delivers the collected reports. Between fixed steps, Interpolate places bodies
 * using the recorded and current poses. Skinned cloths live in separate scenes that are stepped in
 * parallel with a smoothed frame time.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Foundation/Utilities/GlobalCallbacks.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsReports.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/Skinning.h"
#include "Runtime/Serialize/ObjectTransfer.h"

using namespace PhysicsKit;

namespace
{
// Kit errors and messages into the engine's log; code 206 is one the kit raises for nothing the user did.
class ErrorStream final : public KitOutputStream
{
public:
    void ReportError(int code, const char* message, const char* file, int line) override
    {
        if (code == 206)
            return;
        (void)file, (void)line;
        ZANTH_LOG_ERROR("%s", message);
    }
    void Print(const char* message) override { ZANTH_LOG_INFO("%s", message); }
};

// One state for the whole process, shared by the static functions and the manager. A null sdk
// means physics failed to load or was shut down, and much of the code below tests for that first.
struct PhysicsKitState
{
    ErrorStream errors;
    KitSDK* sdk = nullptr;
    KitScene* mainScene = nullptr;
    KitScene* inactiveScene = nullptr;
    // The number of slots is fixed when the scenes are first created. A slot is null until a cloth
    // needs it and becomes null again once its scene has no cloths.
    std::vector<KitScene*> clothScenes;
    // An index into the current main scene, so it is assigned anew whenever that scene is created.
    int frictionlessMaterial = 0;
    // The three reports are allocated by InstallReports and deleted by RemoveReports; the scene
    // merely points to them.
    TriggerMessage* triggerReport = nullptr;
    ContactMessage* contactReport = nullptr;
    BrokenJointMessage* jointReport = nullptr;
};
PhysicsKitState gKit;
void InstallReports();
void RemoveReports();

void RecreateScenesAfterLevelUnload()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RecreateScenes();
}

// Makes a new main scene, but keeps an existing inactive scene and existing cloth slots, so it
// serves both startup and RecreateScenes. The caller must have released the old main scene,
// because its pointer is overwritten here.
void CreateScenes()
{
    if (gKit.inactiveScene == nullptr)
        gKit.inactiveScene = gKit.sdk->CreateScene();
    gKit.mainScene = gKit.sdk->CreateScene();
    // A starting value; the manager's AwakeFromLoad replaces it with the serialized gravity.
    gKit.mainScene->SetGravity(KitVec3{0, -9.81f, 0});
    gKit.mainScene->SetTiming(1.0f, 8, 1);
    // Actor groups: 0 reports nothing, 1 start and end of contact, 2 persisting contact as well.
    const uint32_t flags[3] = {0, kContactStart | kContactEnd, kContactStart | kContactEnd | kContactPersist};
    // A pair gets the union of both groups' flags, so one interested actor is enough. Group 0
    // against group 2 reports start, end and persisting contact, while 0 against 0 reports
    // nothing.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            gKit.mainScene->SetActorGroupPairFlags(i, j, flags[i] | flags[j]);
    // The manager's layer matrix, once applied, overwrites this pair along with the others.
    gKit.mainScene->SetGroupCollisionFlag(3, 3, false);
    if (gKit.clothScenes.empty())
        gKit.clothScenes.assign(size_t(PhysicsManager::SkinnedClothSceneCount(GetProcessorCount())), nullptr);
    // Wheels ride on a material of their own without friction: their tyre curves make the grip.
    KitMaterialDesc frictionless;
    frictionless.frictionCombineMode = 1;
    frictionless.restitutionCombineMode = 1;
    KitMaterial* material = gKit.mainScene->CreateMaterial(frictionless);
    // If the material could not be made, index 0 makes its users share the default material.
    gKit.frictionlessMaterial = material != nullptr ? material->GetMaterialIndex() : 0;
}

float FixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

// Rotation of angle about the unit axis, as a quaternion.
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    // Quaternions hold the half angle: a quarter turn about y gives about (0, 0.707, 0, 0.707).
    const float h = angle * 0.5f;
    const float s = std::sin(h);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

Quaternionf Normalized(const Quaternionf& q)
{
    const float length = Magnitude(q);
    // A quaternion of almost no length has no usable direction, and dividing by it would blow up,
    // so it counts as no rotation.
    return length < 1e-5f ? Quaternionf::identity() : q / length;
}
} // namespace

KitSDK* GetPhysicsSDK() { return gKit.sdk; }
KitScene* GetMainPhysicsScene() { return gKit.mainScene; }
KitScene* GetInactivePhysicsScene() { return gKit.inactiveScene; }
// Swaps the pointer without releasing either scene; the caller becomes responsible for the one
// returned.
KitScene* ReplaceMainPhysicsScene(KitScene* scene)
{
    KitScene* old = gKit.mainScene;
    gKit.mainScene = scene;
    return old;
}

Collider* ColliderOfShape(const KitShape* shape)
{
    // The user data is an untyped pointer, so it must have been stored as a Collider pointer for
    // this cast to be valid.
    return shape != nullptr ? static_cast<Collider*>(shape->GetUserData()) : nullptr;
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
}

// For callers that know the manager exists. Code that may run without one should use
// GetPhysicsManagerPtr and test the result.
PhysicsManager& GetPhysicsManager() { return *GetPhysicsManagerPtr(); }

void PhysicsManager::RegisterClass() { RegisterObjectClass<PhysicsManager>(kConcreteClass); }

// Must run before a manager is constructed, because the constructor sets kit parameters and skips
// that work when there is no SDK. A missing SDK ends the setup here, whereas a cooking failure is
// logged and the rest goes on.
void PhysicsManager::InitializeClass()
{
    RegisterNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    CreatePhysicsModuleInterfaces();
    gKit.sdk = CreatePhysicsSDK(kSDKVersion, &gKit.errors);
    if (gKit.sdk == nullptr)
    {
        ZANTH_LOG_ERROR("Couldn't load physics");
        return;
    }
    if (!InitCooking(&gKit.errors))
        ZANTH_LOG_ERROR("Couldn't load physics ");
    gKit.sdk->SetParameter(98, 0.0f);
    CreateScenes();
    InstallReports();
    GlobalCallbacks::Get().levelUnloaded.Register(&RecreateScenesAfterLevelUnload);
}

void PhysicsManager::CleanupClass()
{
    GlobalCallbacks::Get().levelUnloaded.Unregister(&RecreateScenesAfterLevelUnload);
    DestroyPhysicsModuleInterfaces();
    if (gKit.sdk == nullptr)
        return;
    // The reports are detached while the main scene still exists, then the scenes go, then
    // cooking, and the SDK that created the scenes goes last.
    RemoveReports();
    if (gKit.mainScene != nullptr)
        gKit.sdk->ReleaseScene(*gKit.mainScene);
    if (gKit.inactiveScene != nullptr)
        gKit.sdk->ReleaseScene(*gKit.inactiveScene);
    for (KitScene* scene : gKit.clothScenes)
        if (scene != nullptr)
            gKit.sdk->ReleaseScene(*scene);
    gKit.clothScenes.clear();
    gKit.mainScene = gKit.inactiveScene = nullptr;
    CloseCooking();
    ReleasePhysicsSDK(gKit.sdk);
    gKit.sdk = nullptr;
}

PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // All bits set means that every pair of layers collides.
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    // The heads must be linked to themselves before a body can be added or a list walked.
    for (auto& head : m_BodiesByDepth)
        head.MakeHead();
    if (gKit.sdk == nullptr)
        return;
    gKit.sdk->SetParameter(kParamSkinWidth, 0.01f);
    gKit.sdk->SetParameter(8, 1.0f);
    gKit.sdk->SetParameter(73, 0.01f);
    DynamicArray<int, alignof(int)> found;
    // Collected once here, for SetTransformNoticesEnabled to switch the transform message per
    // concrete collider class.
    Object::FindAllDerivedClasses(ClassID(Collider), found, true);
    m_ColliderClassIDs.assign(found.begin(), found.end());
}

// Unlinks the bodies still listed, so their nodes do not keep pointing at list heads that are
// about to disappear.
PhysicsManager::~PhysicsManager()
{
    for (auto& head : m_BodiesByDepth)
        while (!head.IsEmptyHead())
            head.next->RemoveFromList();
}

namespace
{
// Overwrites the report pointers, so an earlier set must first go through RemoveReports. The
// reports are tied to the current main scene and have to be installed again after it is replaced.
void InstallReports()
{
    if (gKit.mainScene == nullptr)
        return;
    gKit.triggerReport = new TriggerMessage();
    gKit.contactReport = new ContactMessage();
    gKit.jointReport = new BrokenJointMessage();
    gKit.mainScene->SetTriggerReport(gKit.triggerReport);
    gKit.mainScene->SetContactReport(gKit.contactReport);
    gKit.mainScene->SetUserNotify(gKit.jointReport);
}

void RemoveReports()
{
    // The scene lets go of the reports before they are deleted, otherwise it would hold dangling
    // pointers.
    if (gKit.mainScene != nullptr)
    {
        gKit.mainScene->SetTriggerReport(nullptr);
        gKit.mainScene->SetContactReport(nullptr);
        gKit.mainScene->SetUserNotify(nullptr);
    }
    delete gKit.triggerReport;
    delete gKit.contactReport;
    delete gKit.jointReport;
    gKit.triggerReport = nullptr;
    gKit.contactReport = nullptr;
    gKit.jointReport = nullptr;
}
} // namespace

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", 2048);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 2048);
    // These settings live in the SDK rather than in members. They pass through locals: the getters
    // fill them for writing, and when reading the setters push them back into the kit.
    float bounce = GetBounceThreshold(), sleep = GetSleepVelocity(), sleepAngular = GetSleepAngularVelocity(),
          maxAngular = GetMaxAngularVelocity(), penetration = gKit.sdk != nullptr ? GetMinPenetrationForPenalty() : 1.0f;
    transfer.Transfer(bounce, "m_BounceThreshold");
    transfer.Transfer(sleep, "m_SleepVelocity");
    transfer.Transfer(sleepAngular, "m_SleepAngularVelocity");
    transfer.Transfer(maxAngular, "m_MaxAngularVelocity");
    transfer.Transfer(penetration, "m_MinPenetrationForPenalty");
    int32_t iterations = m_SolverIterationCount;
    transfer.Transfer(iterations, "m_SolverIterationCount");
    if constexpr (TransferFunction::kIsReading)
    {
        if (gKit.sdk != nullptr)
        {
            SetBounceThreshold(bounce);
            SetSleepVelocity(sleep);
            SetSleepAngularVelocity(sleepAngular);
            SetMaxAngularVelocity(maxAngular);
            SetMinPenetrationForPenalty(penetration);
            // The count is limited to 1..100 as in SetSolverIterationCount, so a loaded 0 becomes
            // 1.
            m_SolverIterationCount = std::clamp(iterations, 1, 100);
        }
    }
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    if constexpr (TransferFunction::kIsReading)
    {
        // A damaged gravity would carry every body off into NaN; the matrix is read for 32 layers.
        if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y) || !std::isfinite(m_Gravity.z))
            m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
        if (m_LayerCollisionMatrix.size() < size_t(kLayerCount))
            m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(PhysicsManager)

float PhysicsManager::GetBounceThreshold() const { return gKit.sdk ? -gKit.sdk->GetParameter(kParamBounceThreshold) : 0.0f; }
float PhysicsManager::GetSleepVelocity() const
{
    // The kit stores the square, so a velocity of 0.15 is held as 0.0225 and the root restores it.
    // The lower bound of zero keeps the root from producing NaN.
    return gKit.sdk ? std::sqrt(std::max(0.0f, gKit.sdk->GetParameter(kParamSleepLinearVelocitySquared))) : 0.0f;
}
float PhysicsManager::GetSleepAngularVelocity() const
{
    return gKit.sdk ? std::sqrt(std::max(0.0f, gKit.sdk->GetParameter(kParamSleepAngularVelocitySquared))) : 0.0f;
}
float PhysicsManager::GetMaxAngularVelocity() const { return gKit.sdk ? gKit.sdk->GetParameter(kParamMaxAngularVelocity) : 0.0f; }
float PhysicsManager::GetMinPenetrationForPenalty() const { return gKit.sdk ? gKit.sdk->GetParameter(kParamSkinWidth) : 0.0f; }

// The kit takes the threshold with the opposite sign: 2 is stored as -2, and GetBounceThreshold
// negates it again.
void PhysicsManager::SetBounceThreshold(float value)
{
    if (gKit.sdk)
        gKit.sdk->SetParameter(kParamBounceThreshold, -value);
}
void PhysicsManager::SetSleepVelocity(float value)
{
    if (gKit.sdk)
        gKit.sdk->SetParameter(kParamSleepLinearVelocitySquared, value * value);
}
void PhysicsManager::SetSleepAngularVelocity(float value)
{
    if (gKit.sdk)
        gKit.sdk->SetParameter(kParamSleepAngularVelocitySquared, value * value);
}
void PhysicsManager::SetMaxAngularVelocity(float value)
{
    if (gKit.sdk)
        gKit.sdk->SetParameter(kParamMaxAngularVelocity, value);
}
void PhysicsManager::SetMinPenetrationForPenalty(float value)
{
    if (gKit.sdk)
        gKit.sdk->SetParameter(kParamSkinWidth, value);
}
void PhysicsManager::SetSolverIterationCount(int count) { m_SolverIterationCount = std::clamp(count, 1, 100); }

// Ask again after the scenes are recreated, since the new scene may hand out another index.
int PhysicsManager::GetFrictionlessMaterialIndex() const { return gKit.frictionlessMaterial; }

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // A gravity with a component that is not finite is ignored silently and the previous one stays
    // in force.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z))
        return;
    m_Gravity = gravity;
    // Cloth scenes are not told here; they get the new value from m_Gravity at their next step.
    if (gKit.mainScene != nullptr)
        gKit.mainScene->SetGravity(ToKit(gravity));
}

bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
        return false;
    // The pair is ordered so the lookup stays in the upper triangle: layers 5 and 2 both ways read
    // bit 5 of entry 2.
    const int i = std::min(layer1, layer2), j = std::max(layer1, layer2);
    return (m_LayerCollisionMatrix[size_t(i)] & (1u << j)) == 0;
}

void PhysicsManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ZANTH_LOG_ERROR("layer numbers must be between 0 and %d", kLayerCount - 1);
        return;
    }
    // Both halves are written to keep the matrix symmetric. Ignoring 2 and 5 clears bit 5 of entry
    // 2 and bit 2 of entry 5.
    for (auto [a, b] : {std::pair{layer1, layer2}, std::pair{layer2, layer1}})
        m_LayerCollisionMatrix[size_t(a)] =
            ignore ? (m_LayerCollisionMatrix[size_t(a)] & ~(1u << b)) : (m_LayerCollisionMatrix[size_t(a)] | (1u << b));
    if (gKit.mainScene != nullptr)
        gKit.mainScene->SetGroupCollisionFlag(layer1, layer2, !ignore);
}

// Pushes the serialized settings into the main scene. RecreateScenes calls it too, since a fresh
// scene has none of them.
void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (gKit.sdk == nullptr)
        return;
    gKit.mainScene->SetGravity(ToKit(m_Gravity));
    ApplyLayerCollisionMatrix();
    // Material 0 is shared by the whole scene, so a manager object that is not the active one must
    // leave it alone.
    if (GetPhysicsManagerPtr() == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (gKit.sdk == nullptr)
        return;
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    m_SolverIterationCount = 6;
    gKit.sdk->SetParameter(kParamSkinWidth, 0.01f);
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    if (gKit.mainScene == nullptr)
        return;
    // Only the upper triangle is read: bit j of entry i with j >= i.
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i; j < kLayerCount; ++j)
            gKit.mainScene->SetGroupCollisionFlag(i, j, (m_LayerCollisionMatrix[size_t(i)] >> j) & 1u);
}

void PhysicsManager::ApplyDefaultMaterial()
{
    if (gKit.mainScene == nullptr)
        return;
    // Remembered so that PhysicMaterial::AwakeFromLoad can tell that it is the default and refresh
    // material 0 when its fields change.
    m_CurrentDefaultMaterial = m_DefaultMaterial;
    if (m_CurrentDefaultMaterial != nullptr)
    {
        m_CurrentDefaultMaterial->CopyIntoMaterialZero();
        return;
    }
    KitMaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    desc.restitution = 0.0f;
    gKit.mainScene->GetMaterialFromIndex(0)->LoadFromDesc(desc);
}

// Switches the transform-changed message for all collider classes at once. It is turned off while
// physics itself writes transforms, so colliders are not notified of poses that came from the kit.
// Each disabling call needs an enabling one after it.
void PhysicsManager::SetTransformNoticesEnabled(bool enabled)
{
    MessageHandler& handler = GetMessageHandler();
    for (int classID : m_ColliderClassIDs)
        handler.SetMessageCallbackBit(classID, kOnTransformChanged.messageID, enabled);
    m_TransformNoticesEnabled = enabled;
}

// Files a body under its hierarchy depth, which gives FixedUpdate its parent-first order. The last
// list collects everything too deep, and within it the order is merely that of insertion. A
// negative depth goes into the first list.
void PhysicsManager::AddBodyAtDepth(int depth, ListNodeOf<Rigidbody>& node)
{
    if (depth > kDepthListCount - 2)
    {
        ZANTH_LOG_ERROR("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthListCount - 1;
    }
    // Unlinking first lets the same call move a body whose depth has changed.
    node.RemoveFromList();
    node.InsertAtEnd(m_BodiesByDepth[std::max(0, depth)]);
}

void PhysicsManager::FixedUpdate()
{
    if (gKit.sdk == nullptr)
        return;
    for (InterpolationRecord* record : m_Interpolated)
    {
        // Clears the mark that made Interpolate leave this body alone since the last fixed step.
        record->skip = 0;
        // The pose is taken before Simulate because it is the starting point for blending;
        // afterwards the actor only knows its new pose. Extrapolating bodies need no old pose.
        if (record->body->m_Interpolate == Rigidbody::kInterpolate && record->body->GetActor() != nullptr)
        {
            const KitPose pose = record->body->GetActor()->GetGlobalPose();
            record->position = ToEngine(pose.position);
            record->rotation = ToEngine(pose.rotation);
        }
    }
    gKit.inactiveScene->PollForWork();
    gKit.mainScene->Simulate(FixedDeltaTime());
    gKit.mainScene->FlushStream();
    // Collects the results of the step; the poses read below are the new ones from here on.
    gKit.mainScene->FetchResults(1, true);

    SetTransformNoticesEnabled(false);
    // Lists run from shallow to deep. Setting a parent's transform moves its children, so a nested
    // body has to be written after its parent for its own world pose to hold.
    for (auto& head : m_BodiesByDepth)
        for (ListNodeOf<Rigidbody>* node = head.next; node != &head;)
        {
            // Read before the transform and message calls, so the walk can go on if this node
            // leaves its list during them.
            ListNodeOf<Rigidbody>* next = node->next;
            Rigidbody& body = *node->data;
            KitActor* actor = body.GetActor();
            // Sleeping actors have not moved, and a body driven by its transform takes its pose
            // from there, so neither is written back.
            if (actor != nullptr && !actor->IsSleeping() && !body.IsTransformDriven())
            {
                const KitPose pose = actor->GetGlobalPose();
                GameObject& gameObject = body.GetGameObject();
                gameObject.GetTransform().SetPositionAndRotation(ToEngine(pose.position), ToEngine(pose.rotation));
                if (gameObject.GetSupportedMessages() & 0x20u)
                {
                    // The message carries the address of this local, so receivers may use it
                    // during the call but must not keep it.
                    Vector3f velocity = ToEngine(actor->GetLinearVelocity());
                    MessageData data;
                    data.type = kMessageParamInternal;
                    data.data = reinterpret_cast<uintptr_t>(&velocity);
                    gameObject.SendMessageAny(kOnDidVelocityChange, data);
                }
            }
            node = next;
        }
    SetTransformNoticesEnabled(true);
    // Reports gathered during the step go out once transforms are up to date and colliders are
    // notified again.
    ProcessReports();
}

// Puts awake interpolated bodies back at the poses the simulation holds, undoing the in-between
// placement of Interpolate. No notification is sent, because the actors are already there.
void PhysicsManager::ResetInterpolatedPoses()
{
    for (InterpolationRecord* record : m_Interpolated)
    {
        KitActor* actor = record->body->GetActor();
        if (actor == nullptr || actor->IsSleeping())
            continue;
        const KitPose pose = actor->GetGlobalPose();
        record->body->GetGameObject().GetTransform().SetPositionAndRotationWithoutNotification(ToEngine(pose.position),
                                                                                             ToEngine(pose.rotation));
    }
}

// Places awake interpolated bodies for the current time between fixed steps. It changes transforms
// and leaves the actors untouched; ResetInterpolatedPoses takes the placement back.
void PhysicsManager::Interpolate()
{
    if (m_Interpolated.empty())
        return;
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    MessageHandler& handler = GetMessageHandler();
    SetTransformNoticesEnabled(false);
    // Rigidbodies are silenced as well as colliders, so a display pose is not mistaken for a move
    // of the body.
    handler.SetMessageCallbackBit(ClassID(Rigidbody), kOnTransformChanged.messageID, false);
    const float fixedStep = time->GetFixedDeltaTime();
    const float elapsed = float(time->GetCurTime() - time->GetFixedTime());
    // The fraction of the fixed step that has passed: 0.005 s into a 0.02 s step gives 0.25.
    // Without a valid step the current pose is used in full, and the range is held to 0..1.
    float t = fixedStep > 0.0f ? elapsed / fixedStep : 1.0f;
    t = t < 0.0f ? 0.0f : std::min(1.0f, t);
    for (InterpolationRecord* record : m_Interpolated)
    {
        KitActor* actor = record->body->GetActor();
        if (record->skip != 0 || actor == nullptr || actor->IsSleeping())
            continue;
        const KitPose pose = actor->GetGlobalPose();
        const Vector3f current = ToEngine(pose.position);
        const Quaternionf currentRotation = ToEngine(pose.rotation);
        Vector3f position;
        Quaternionf rotation;
        if (record->body->m_Interpolate == Rigidbody::kExtrapolate)
        {
            // Extrapolation carries the newest pose forward at the current velocity: 4 units a
            // second for 0.005 s adds 0.02 units.
            position = current + ToEngine(actor->GetLinearVelocity()) * elapsed;
            const Vector3f w = ToEngine(actor->GetAngularVelocity());
            const float length = Magnitude(w);
            // The angular velocity's length is the turning speed and its direction the axis. A
            // nearly zero velocity has no usable axis, so the rotation is left as it is.
            rotation = length > 1e-5f ? Normalized(AxisAngle(w / length, length * elapsed)) * currentRotation : currentRotation;
        }
        else
        {
            // With t at 0.25 this is three quarters of the pose before the last step and one
            // quarter of the pose after it, so the shown motion trails the simulation by up to one
            // step.
            position = record->position * (1.0f - t) + current * t;
            rotation = Slerp(record->rotation, currentRotation, t);
        }
        record->body->GetGameObject().GetTransform().SetPositionAndRotation(position, rotation);
    }
    handler.SetMessageCallbackBit(ClassID(Rigidbody), kOnTransformChanged.messageID, true);
    SetTransformNoticesEnabled(true);
}

// Runs the main scene with zero elapsed time, so that pending work and reports are processed
// without time advancing. Transforms are not written back.
void PhysicsManager::SkipFixedUpdate()
{
    if (gKit.sdk == nullptr)
        return;
    gKit.mainScene->Simulate(0.0f);
    gKit.mainScene->PollForWork();
    gKit.mainScene->FlushStream();
    gKit.mainScene->FetchResults(1, true);
    ProcessReports();
}

// Replaces the main scene once it is empty, after a level unload. With actors or cloths still in
// it nothing happens at all, since releasing the scene would take them along.
void PhysicsManager::RecreateScenes()
{
    // A cloth kept across the load (it has no actor of its own) keeps the scene too.
    if (gKit.sdk == nullptr || gKit.mainScene == nullptr || gKit.mainScene->GetActorCount() != 0 ||
        gKit.mainScene->GetClothCount() != 0)
        return;
    std::vector<PhysicMaterial*> materials = PhysicMaterial::FindAllLoaded();
    std::vector<KitMaterialDesc> saved(materials.size());
    // Kit materials belong to the old scene, so they are saved and released before it goes. The
    // two vectors run in parallel: entry i of one belongs to entry i of the other.
    for (size_t i = 0; i < materials.size(); ++i)
        materials[i]->ReleaseKitMaterial(&saved[i]);
    RemoveReports();
    gKit.sdk->ReleaseScene(*gKit.mainScene);
    gKit.mainScene = nullptr;
    CreateScenes();
    InstallReports();
    // Comes after CreateScenes, which makes the frictionless material first. Each material stores
    // the index it receives in the new scene.
    for (size_t i = 0; i < materials.size(); ++i)
        materials[i]->RecreateKitMaterial(saved[i]);
    // Restores gravity, the layer matrix and material 0, which the new scene does not have yet.
    AwakeFromLoad(kAwakeFromLoadManagerFromCode);
}

// Four scenes per processor, at most 32: 1 processor gives 1 scene, 4 give 16, and 8 or more give
// 32.
int PhysicsManager::SkinnedClothSceneCount(int processors) { return processors < 2 ? 1 : std::min(32, 4 * processors); }

const std::vector<KitScene*>& PhysicsManager::GetClothScenes() const { return gKit.clothScenes; }

// Picks the scene for a new cloth and creates scenes on demand. The first one without cloths or
// work is taken at once, so cloths spread over all slots before any scene is shared. After that
// the least work wins, the earlier slot on a tie: 30, 10, 10 gives the second. Null when there is
// no SDK.
KitScene* PhysicsManager::GetLeastLoadedClothScene()
{
    if (gKit.sdk == nullptr)
        return nullptr;
    KitScene* least = nullptr;
    uint32_t leastWork = 0;
    // A reference to the slot, so that a scene created here is stored in the shared list.
    for (KitScene*& scene : gKit.clothScenes)
    {
        if (scene == nullptr)
        {
            scene = gKit.sdk->CreateScene();
            scene->SetGravity(KitVec3{0, -9.81f, 0});
            scene->SetTiming(1.0f, 8, 1);
        }
        const uint32_t work = scene->GetClothWork();
        if (scene->GetClothCount() == 0 || work == 0)
            return scene;
        if (least == nullptr || work < leastWork)
            least = scene, leastWork = work;
    }
    return least;
}

namespace
{
// The input of one worker, copied on the calling thread so that workers need not read the manager
// or the time.
struct ClothSceneJob
{
    KitScene* scene = nullptr;
    float frameTime = 0;
    float ratio = 1;
    Vector3f gravity;
};

// One skinned-cloth scene's step, on a worker: it touches only its own scene and cloths.
int StepClothScene(void* data)
{
    auto& job = *static_cast<ClothSceneJob*>(data);
    job.scene->SetGravity(ToKit(job.gravity * job.ratio));
    // Workers walk this shared list at the same time, so it must not be changed until the whole
    // group has finished. The scene test picks out the cloths that belong to this job.
    for (ListNodeOf<SkinnedCloth>* node = AllSkinnedCloths().next; node != &AllSkinnedCloths(); node = node->next)
        if (node->data->GetKitScene() == job.scene && node->data->GetKitCloth() != nullptr)
        {
            KitCloth& cloth = *node->data->GetKitCloth();
            std::vector<KitVec3> velocities(cloth.GetNumberOfParticles());
            cloth.GetVelocities(velocities.data());
            for (KitVec3& v : velocities)
                v.x *= job.ratio, v.y *= job.ratio, v.z *= job.ratio;
            cloth.SetVelocities(velocities.data(), uint32_t(velocities.size()));
        }
    job.scene->Simulate(job.frameTime);
    job.scene->FlushStream();
    job.scene->FetchResults(1, true);
    // Comes after FetchResults, so that the cloths write back the results of this step.
    for (ListNodeOf<SkinnedCloth>* node = AllSkinnedCloths().next; node != &AllSkinnedCloths(); node = node->next)
        if (node->data->GetKitScene() == job.scene)
            node->data->WriteBack();
    return 0;
}
} // namespace

void PhysicsManager::UpdateSkinnedClothScenes()
{
    // The renderers that feed cloths skin into their processor copies and hand them over; the scenes
    // step and write back into those copies, which then go to the renderers' vertex buffers.
    std::vector<SkinnedMeshRenderer*> skinned;
    UpdateAllSkinnedMeshes(0, &skinned);
    StepSkinnedClothScenes();
    // Also runs when stepping returned early, for instance without any cloth scene, so the skinned
    // vertices still reach the renderers.
    UploadSkinnedVertices(skinned);
}

void PhysicsManager::StepSkinnedClothScenes()
{
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // The first frame sets the value directly, later ones move it by one percent: a frame of 0.116
    // s turns 0.016 into 0.017. A single slow frame thus hardly changes the cloths' step.
    m_SmoothedFrameTime = m_SmoothedFrameTime == 0 ? delta : 0.01f * delta + 0.99f * m_SmoothedFrameTime;
    // Written as a negated comparison so that NaN stops here too. It also keeps zero out of the
    // division that makes the ratio.
    if (gKit.sdk == nullptr || gKit.clothScenes.empty() || !(m_SmoothedFrameTime > 0))
        return;
    std::vector<ClothSceneJob> jobs;
    for (KitScene*& scene : gKit.clothScenes)
    {
        if (scene == nullptr)
            continue;
        if (scene->GetClothCount() == 0)
        {
            // Empty scenes are released here, and the null slot lets GetLeastLoadedClothScene
            // create a new one later.
            gKit.sdk->ReleaseScene(*scene);
            scene = nullptr;
            continue;
        }
        // A fixed step of 0.02 s and a smoothed frame of 0.01 s give a ratio of 2.
        jobs.push_back(ClothSceneJob{scene, m_SmoothedFrameTime, FixedDeltaTime() / m_SmoothedFrameTime, m_Gravity});
    }
    if (jobs.empty())
        return;
    JobScheduler* scheduler = GetJobScheduler();
    const int group = scheduler != nullptr ? scheduler->BeginGroup(int(jobs.size())) : -1;
    // The vector is complete by now and must not grow any more, because workers receive pointers
    // to its elements. Without a scheduler, or when a job is refused, the scene is stepped on this
    // thread instead.
    for (ClothSceneJob& job : jobs)
        if (group < 0 || !scheduler->SubmitJob(group, &StepClothScene, &job, nullptr))
            StepClothScene(&job);
    // Waiting keeps the local jobs alive until the workers are done, and lets the caller upload
    // finished vertices.
    if (group >= 0)
        scheduler->WaitForGroup(group);
}

// The free functions from here on are entry points for the frame loop; each does nothing when
// there is no physics manager.
void PhysicsUpdateSkinnedCloth()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->UpdateSkinnedClothScenes();
}

void PhysicsFixedUpdate()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->FixedUpdate();
}

void PhysicsResetInterpolatedPoses()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ResetInterpolatedPoses();
}

void PhysicsInterpolate()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Interpolate();
}

void PhysicsSkipFixedUpdate()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SkipFixedUpdate();
}
