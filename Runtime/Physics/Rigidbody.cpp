/*
 * Keeps a physics-kit actor in step with the component's stored settings, its transform and the
 * colliders attached to it. AwakeFromLoad makes the actor through CreateActor, pushes the stored
 * fields into it with the setters and takes the pose from the transform; Deactivate goes through
 * CreateActor again to park the body in the inactive scene. Changing scene means saving the body,
 * releasing the actor and building another, so the actor pointer changes with it. Transform
 * changes and animator root motion arrive as messages whose handlers InitializeClass registers.
 * Setters for mass, drag, gravity and constraints write the field as well as the actor, so a value
 * set before the actor exists is used when it is made.
 */
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

using namespace PhysicsKit;

namespace
{
// Shared by the wake-ups in this file, so a body woken by gravity, by freed constraints or by
// WakeUp gets the same counter.
constexpr float kWakeCounter = 0.39999998f;

// The downcast holds because InitializeClass registers this handler under Rigidbody's own class
// ID.
void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt());
}

void HandleAnimatorMove(Object* receiver, int, MessageData& data)
{
    // The message carries the AnimatorRootMotion struct through its object pointer, so the sender
    // must put exactly that type there. A null payload is ignored, and handled goes on by
    // reference so that AnimatorMove's mark lands in the sender's struct.
    if (auto* motion = reinterpret_cast<AnimatorRootMotion*>(data.GetObject()))
        static_cast<Rigidbody*>(receiver)->AnimatorMove(motion->deltaPosition, motion->rotation, motion->gravityWeight,
                                                        motion->handled);
}

// Guards the setters and force calls that take a vector: one NaN or infinite component makes them
// ignore the whole vector.
bool IsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

void Rigidbody::RegisterClass() { RegisterObjectClass<Rigidbody>(kConcreteClass); }

Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_DepthNode(this) {}

Rigidbody::~Rigidbody()
{
    // With false the colliders lose their shapes but are not rebuilt. Releasing the actor also
    // takes the interpolation record out of the manager's list, which holds a raw pointer to
    // memory this object owns.
    ReleaseActor(false);
    m_DepthNode.RemoveFromList();
}

void Rigidbody::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &HandleAnimatorMove, kMessageParamInternal2);
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of the calls below is the order of the stored data, so a field that is moved,
    // added or removed changes the layout.
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", 2048);
    transfer.Transfer(m_Drag, "m_Drag", 2048);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 2048);
    transfer.Transfer(m_UseGravity, "m_UseGravity", 2048);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Three one-byte fields come just before, so the stream is aligned again ahead of the 32-bit
    // constraints.
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Rigidbody)

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Finiteness is tested first because std::max gives no useful answer for NaN. A mass of 0 or
    // -3 becomes 1e-7, while NaN or infinity becomes 1.
    m_Mass = std::isfinite(m_Mass) ? std::max(m_Mass, 1e-7f) : 1.0f;
    if (!std::isfinite(m_Drag) || m_Drag < 0)
        m_Drag = 0;
    if (!std::isfinite(m_AngularDrag) || m_AngularDrag < 0)
        m_AngularDrag = 0.05f;
    // The field is unsigned, so one upper test is enough. An unknown mode such as 7 turns
    // interpolation off here, whereas SetInterpolation would clamp it to 2.
    if (m_Interpolate > kExtrapolate)
        m_Interpolate = kNoInterpolation;
    // Keeps the six bits 1 to 6, the same range that CreateActor and SetConstraints pass on as
    // body flags.
    m_Constraints &= 0x7E;
    if (m_CollisionDetection < 0 || m_CollisionDetection > 2)
        m_CollisionDetection = 0;
}

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor the setters are used so that the kit body takes the defaults too; without one,
    // writing the fields is enough, since CreateActor reads them later.
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
        m_AppliedCollisionDetection = 0;
    }
    m_Interpolate = kNoInterpolation;
}

// Puts the body into the main scene (active) or the inactive one. An existing actor in the other
// scene is replaced by a new one with the saved body state and pose; with no actor yet, the body
// is described from the stored fields and the transform.
void Rigidbody::CreateActor(bool active)
{
    // Already in the wanted scene: the actor stays, and stored fields that changed meanwhile are
    // not applied here. AwakeFromLoad does that after this call.
    if (m_Actor != nullptr && m_InMainScene == active)
        return;
    KitScene* scene = active ? GetMainPhysicsScene() : GetInactivePhysicsScene();
    if (scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    KitBodyDesc body;
    // Six iterations stand in when there is no physics manager.
    body.solverIterationCount = uint32_t(manager != nullptr ? manager->GetSolverIterationCount() : 6);
    KitPose pose;
    if (m_Actor != nullptr)
    {
        // Changing scene: the body's state goes along.
        const uint32_t iterations = body.solverIterationCount;
        // The state must be read before ReleaseActor, which destroys the actor. SaveBodyToDesc
        // fills the whole description, so the manager's present iteration count is put back over
        // the saved one.
        m_Actor->SaveBodyToDesc(body);
        body.solverIterationCount = iterations;
        pose = m_Actor->GetGlobalPose();
        ReleaseActor(true);
    }
    else
    {
        // Starting inertia of a body without shapes; UpdateMassFromShapes works out a fitting one
        // once solid shapes are attached.
        body.massSpaceInertia = KitVec3{1, 1, 1};
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        // The constraint bits share their positions with the kit's body flags, so they are merged
        // in without translation.
        body.flags = (m_UseGravity ? 0u : kBodyDisableGravity) | (m_IsKinematic ? kBodyKinematic : 0u) | uint32_t(m_Constraints & 0x7E);
        if (GameObject* gameObject = GetGameObjectPtr())
        {
            Vector3f position;
            Quaternionf rotation;
            gameObject->GetTransform().GetPositionAndRotation(position, rotation);
            pose = MakeKitPose(position, rotation);
        }
    }
    KitActorDesc desc;
    desc.globalPose = pose;
    desc.body = &body;
    // The back pointer from the kit actor to this component.
    desc.userData = this;
    m_Actor = scene->CreateActor(desc);
    // A failed creation leaves the actor null and the body counted as outside the main scene, even
    // when active was asked for.
    m_InMainScene = active && m_Actor != nullptr;
    // A new actor knows nothing of the object's message receivers, so its group is set again from
    // the current mask.
    if (m_Actor != nullptr && active && GetGameObjectPtr() != nullptr)
        SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
    // ReleaseActor dropped the record during a scene change; this makes a new one if the body is
    // now in the main scene and interpolates.
    UpdateInterpolationRegistration();
}

// Takes the colliders' shapes off the actor, gives the actor back to its scene and, on request,
// lets the colliders build new shapes with this body passed as the one to ignore. Without an actor
// it just unlinks the depth node.
void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        // Gathered first, because Cleanup takes shapes away and would disturb an index loop over
        // the actor's shape list.
        std::vector<Collider*> colliders;
        for (int i = 0; i < m_Actor->GetShapeCount(); ++i)
            if (Collider* collider = ColliderOfShape(m_Actor->GetShape(i)))
                colliders.push_back(collider);
        for (Collider* collider : colliders)
            collider->Cleanup();
        KitActor* actor = m_Actor;
        // Cleared before the release and before the colliders are rebuilt, so code reached from
        // there sees a body without an actor instead of a dying pointer.
        m_Actor = nullptr;
        actor->GetScene().ReleaseActor(*actor);
        m_InMainScene = false;
        if (recreateColliders)
            for (Collider* collider : colliders)
                collider->RecreateIgnoring(this);
        UpdateInterpolationRegistration();
        // No shapes are left that were built with an older mode, so the applied mode is brought
        // level with the stored one.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    m_DepthNode.RemoveFromList();
}

// Makes the record exist exactly when it is needed: a mode other than none, an actor, and that
// actor in the main scene. Calling it again changes nothing, so callers run it after any change to
// one of these. Going from interpolate to extrapolate keeps the existing record.
void Rigidbody::UpdateInterpolationRegistration()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_Interpolate == kNoInterpolation || !m_InMainScene || m_Actor == nullptr)
    {
        if (m_Interpolation != nullptr && manager != nullptr)
        {
            // The list holds raw pointers, so the entry must go before the unique_ptr frees the
            // record.
            auto& records = manager->InterpolationRecords();
            records.erase(std::remove(records.begin(), records.end(), m_Interpolation.get()), records.end());
        }
        m_Interpolation.reset();
        return;
    }
    if (m_Interpolation == nullptr && manager != nullptr)
    {
        m_Interpolation = std::make_unique<InterpolationRecord>();
        m_Interpolation->body = this;
        manager->InterpolationRecords().insert(manager->InterpolationRecords().begin(), m_Interpolation.get());
    }
}

void Rigidbody::SetMass(float mass)
{
    m_Mass = mass;
    UpdateMassFromShapes();
}

float Rigidbody::GetMass() const { return m_Actor != nullptr ? m_Actor->GetMass() : m_Mass; }

// Spreads m_Mass over the attached shapes, which yields the centre of mass and the inertia. If no
// solid shape exists or the kit refuses, the body gets the plain mass, its centre at the actor's
// origin and an inertia of 1 on each axis.
void Rigidbody::UpdateMassFromShapes()
{
    if (m_Actor == nullptr)
        return;
    bool solid = false;
    for (int i = 0; i < m_Actor->GetShapeCount(); ++i)
    {
        KitShape* shape = m_Actor->GetShape(i);
        Collider* collider = ColliderOfShape(shape);
        // Triggers and raycast colliders do not count as matter. A shape without a collider does,
        // unless it is a trigger.
        if (!(shape->GetFlags() & kShapeTriggerBits) && (collider == nullptr || collider->GetClassID() != ClassID(RaycastCollider)))
            solid = true;
    }
    if (solid && m_Actor->UpdateMassFromShapes(0.0f, m_Mass))
        return;
    m_Actor->SetMass(m_Mass);
    m_Actor->SetCMassOffsetLocalPosition(KitVec3{0, 0, 0});
    m_Actor->SetMassSpaceInertiaTensor(KitVec3{1, 1, 1});
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor != nullptr)
    {
        // A sleeping body would not notice that gravity is back, so switching it on also wakes it.
        // Switching it off does not.
        if (use)
        {
            m_Actor->ClearBodyFlag(kBodyDisableGravity);
            m_Actor->WakeUp(kWakeCounter);
        }
        else
            m_Actor->RaiseBodyFlag(kBodyDisableGravity);
    }
    m_UseGravity = use;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (m_Actor != nullptr)
    {
        if (kinematic)
            m_Actor->RaiseBodyFlag(kBodyKinematic);
        else
            m_Actor->ClearBodyFlag(kBodyKinematic);
    }
    m_IsKinematic = kinematic;
    UpdateInterpolationRegistration();
    // A change of kind ends transform driving until the next transform move. AwakeFromLoad
    // therefore calls this setter before it sets the flag for kinematic bodies.
    m_TransformDriven = false;
}

void Rigidbody::SetConstraints(int bits)
{
    if (m_Actor != nullptr)
    {
        // Wakes the body only if a constraint is lifted, since it may now be free to move. Going
        // from 0x0E to 0x06 leaves 0x08 in the test and wakes it; going from 0x06 to 0x0E leaves
        // 0. The old value must still be in m_Constraints here.
        if ((m_Constraints & ~bits) != 0)
            m_Actor->WakeUp(kWakeCounter);
        // All six bits are cleared first, because raising flags alone could not remove an old
        // constraint.
        m_Actor->ClearBodyFlag(0x7E);
        m_Actor->RaiseBodyFlag(uint32_t(bits & 0x7E));
    }
    m_Constraints = bits & 0x7E;
}

// The mode takes effect through the colliders' shapes, so each attached collider is rebuilt. The
// comparison is with the applied mode, not the stored one, which lets AwakeFromLoad force a
// rebuild.
void Rigidbody::SetCollisionDetectionMode(int mode)
{
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // Copied out before ReCreate changes the shape list that is being walked.
    std::vector<Collider*> colliders;
    for (int i = 0; i < m_Actor->GetShapeCount(); ++i)
        if (Collider* collider = ColliderOfShape(m_Actor->GetShape(i)))
            colliders.push_back(collider);
    for (Collider* collider : colliders)
        collider->ReCreate();
}

void Rigidbody::SetInterpolation(int mode)
{
    // Out-of-range modes go to the nearest valid one: -1 becomes 0 and 5 becomes 2.
    m_Interpolate = uint8_t(std::clamp(mode, 0, 2));
    UpdateInterpolationRegistration();
}

// Ignored without an actor or for a non-finite position; the position is not stored for later. The
// transform is not written here.
void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr || !IsFinite(position))
        return;
    if (!m_IsKinematic)
    {
        // Tells the interpolation to leave out its next blend, so the jump is not drawn as a slide
        // from the old place.
        if (m_Interpolation != nullptr)
            m_Interpolation->skip = 1;
        m_Actor->SetGlobalPosition(ToKit(position));
    }
    else
    {
        m_Actor->SetGlobalPosition(ToKit(position));
        // A kinematic body gets the same point as its move target, so target and pose agree after
        // the jump.
        m_Actor->MoveGlobalPosition(ToKit(position));
        m_TransformDriven = false;
    }
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (!m_IsKinematic)
    {
        if (m_Interpolation != nullptr)
            m_Interpolation->skip = 1;
        m_Actor->SetGlobalOrientation(ToKit(rotation));
    }
    else
    {
        m_Actor->SetGlobalOrientation(ToKit(rotation));
        m_Actor->MoveGlobalOrientation(ToKit(rotation));
        m_TransformDriven = false;
    }
}

// Without an actor the getters fall back to neutral values: zero vectors and the identity
// rotation.
Vector3f Rigidbody::GetPosition() const { return m_Actor ? ToEngine(m_Actor->GetGlobalPose().position) : Vector3f(0, 0, 0); }
Quaternionf Rigidbody::GetRotation() const { return m_Actor ? ToEngine(m_Actor->GetGlobalPose().rotation) : Quaternionf::identity(); }
Vector3f Rigidbody::GetVelocity() const { return m_Actor ? ToEngine(m_Actor->GetLinearVelocity()) : Vector3f(0, 0, 0); }
Vector3f Rigidbody::GetAngularVelocity() const { return m_Actor ? ToEngine(m_Actor->GetAngularVelocity()) : Vector3f(0, 0, 0); }

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr && IsFinite(velocity))
        m_Actor->SetLinearVelocity(ToKit(velocity));
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr && IsFinite(velocity))
        m_Actor->SetAngularVelocity(ToKit(velocity));
}

// Kinematic bodies take no forces. The mode is clamped to 0 to 3 before the cast, so 7 is passed
// on as 3; the other three force calls follow the same rules.
void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    if (m_Actor != nullptr && !m_IsKinematic && IsFinite(force))
        m_Actor->AddForce(ToKit(force), KitForceMode(std::clamp(mode, 0, 3)), true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor != nullptr && !m_IsKinematic && IsFinite(force))
        m_Actor->AddLocalForce(ToKit(force), KitForceMode(std::clamp(mode, 0, 3)), true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !m_IsKinematic && IsFinite(torque))
        m_Actor->AddTorque(ToKit(torque), KitForceMode(std::clamp(mode, 0, 3)), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !m_IsKinematic && IsFinite(torque))
        m_Actor->AddLocalTorque(ToKit(torque), KitForceMode(std::clamp(mode, 0, 3)), true);
}

// A body without an actor counts as asleep.
bool Rigidbody::IsSleeping() const { return m_Actor == nullptr || m_Actor->IsSleeping(); }

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr)
        m_Actor->WakeUp(kWakeCounter);
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->PutToSleep();
}

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    // Bit 0 wins over bit 1: a mask of 3 or 1 gives group 2, a mask of 2 gives group 1, and a mask
    // with neither gives 0.
    if (m_Actor != nullptr)
        m_Actor->SetGroup((mask & 1u) ? 2 : (mask & 2u) ? 1 : 0);
}

// Brings the actor into line with the loaded fields and the object's active state: first the
// actor, then the settings, then the pose, then the colliders, and last the place in the manager's
// depth list.
void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    CreateActor(active);
    if (m_Actor == nullptr)
        return;
    // CreateActor keeps an actor that is already in the right scene, so fields changed by loading
    // would not reach it without this pass.
    if ((int(mode) & 1) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        m_Actor->SetLinearDamping(m_Drag);
        m_Actor->SetAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        const int wanted = m_CollisionDetection;
        // -1 differs from each valid mode, so the setter cannot return early. With 0 stored and 0
        // applied, the colliders would otherwise not be rebuilt.
        m_AppliedCollisionDetection = -1;
        SetCollisionDetectionMode(wanted);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationRegistration();
    if (active)
    {
        Vector3f position;
        Quaternionf rotation;
        gameObject->GetTransform().GetPositionAndRotation(position, rotation);
        m_Actor->SetGlobalPose(MakeKitPose(position, rotation));
        // For a kinematic body the transform pose is also its move target, and it counts as driven
        // by the transform from here on.
        if (m_IsKinematic)
        {
            m_Actor->MoveGlobalPose(MakeKitPose(position, rotation));
            m_TransformDriven = true;
        }
    }
    if (!(m_Actor->GetBodyFlags() & kBodyKinematic))
        m_TransformDriven = false;
    // A body added from code to an object that already has colliders takes them too, as on activation.
    if (mode & (kAwakeFromLoadActivation | kAwakeFromLoadCreatedFromCode))
    {
        MessageData data;
        gameObject->GetTransform().BroadcastMessageAny(kForceRecreateCollider, data);
    }
    // The depth may have changed since the last awake, so the node is taken out and filed again
    // under the present depth. Parked bodies stay out of the list.
    m_DepthNode.RemoveFromList();
    if (m_InMainScene)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddBodyAtDepth(gameObject->GetTransform().GetDepth(), m_DepthNode);
}

void Rigidbody::Deactivate(int mode)
{
    // Mode 3 leaves the actor where it is; other modes move it to the inactive scene with its
    // velocity and pose kept.
    if (mode != 3)
        CreateActor(false);
    // Needed here as well, since CreateActor leaves the list alone when it is skipped or has
    // nothing to move.
    m_DepthNode.RemoveFromList();
}

// Carries a transform change to the actor. In the mask, 1 stands for position and 2 for rotation;
// 3 together, or 8, sends the full pose. A mask with none of these bits, such as 0x10 alone, does
// nothing.
void Rigidbody::TransformChanged(int mask)
{
    if (m_Actor == nullptr)
        return;
    const bool kinematic = (m_Actor->GetBodyFlags() & kBodyKinematic) != 0;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // While notices are off, an awake dynamic body keeps its simulated pose. Kinematic and
    // sleeping bodies still follow the transform.
    if (manager != nullptr && !manager->GetTransformNoticesEnabled() && !kinematic && !m_Actor->IsSleeping())
        return;
    Transform& transform = GetGameObject().GetTransform();
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    const bool both = ((mask & 3) == 3) || (mask & 8);
    const bool rotationOnly = !both && (mask & 2);
    const bool positionOnly = !both && (mask & 1);
    if (!both && !rotationOnly && !positionOnly)
        return;
    auto set = [&] {
        if (both)
            m_Actor->SetGlobalPose(MakeKitPose(position, rotation));
        else if (rotationOnly)
            m_Actor->SetGlobalOrientation(ToKit(rotation));
        else
            m_Actor->SetGlobalPosition(ToKit(position));
    };
    if (!kinematic)
    {
        set();
        if (m_Interpolation != nullptr)
            m_Interpolation->skip = 1;
        return;
    }
    // Bit 0x10 holds back the direct jump, so the kinematic body only gets a move target. A mask
    // of 0x11 calls MoveGlobalPosition alone, a mask of 1 sets the position first.
    if (!(mask & 0x10))
        set();
    if (both)
        m_Actor->MoveGlobalPose(MakeKitPose(position, rotation));
    else if (rotationOnly)
        m_Actor->MoveGlobalOrientation(ToKit(rotation));
    else
        m_Actor->MoveGlobalPosition(ToKit(position));
    m_TransformDriven = true;
}

// Applies one frame of root motion unless another receiver has handled it. A kinematic body is
// placed directly; a dynamic one gets a velocity that would cover the delta in one time step, so
// collisions can still act on it.
void Rigidbody::AnimatorMove(const Vector3f& deltaPosition, const Quaternionf& rotation, float gravityWeight, uint8_t& handled)
{
    if (m_Actor == nullptr || handled)
        return;
    if (m_IsKinematic)
    {
        SetPosition(GetPosition() + deltaPosition);
        SetRotation(rotation);
    }
    else
    {
        TimeManager* time = GetTimeManagerPtr();
        // Turns the delta into a velocity; without a time manager the delta counts as a velocity
        // already.
        const float k = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
        const Quaternionf r = GetRotation();
        const Quaternionf inverse = Conjugate(r);
        const Vector3f a = RotateVectorByQuat(inverse, deltaPosition * k);
        const Vector3f b = RotateVectorByQuat(inverse, GetVelocity());
        // The blend is done in the body's own axes, with gravityWeight choosing how much of the
        // present vertical speed survives. With no rotation, k = 50, a delta of (0.04, 0.02, 0), a
        // present y speed of -4 and a weight of 0.25, y becomes 0.25 * -4 + 0.75 * 1 = -0.25 and x
        // becomes 2.
        const Vector3f local(a.x, gravityWeight * b.y + (1.0f - gravityWeight) * a.y, a.z);
        SetVelocity(RotateVectorByQuat(r, local));
        PhysicsManager* manager = GetPhysicsManagerPtr();
        // Pushes against gravity by the share the animation takes over: gravity of -10 and a
        // weight of 0.25 give a force of 7.5 upwards. At weight 1 the force is zero.
        if (!(m_Actor->GetBodyFlags() & kBodyDisableGravity) && manager != nullptr)
            m_Actor->AddForce(ToKit(manager->GetGravity() * -(1.0f - gravityWeight)), kForce, true);
        // Comes after the velocity, which was turned into body space and back with the old
        // rotation r.
        m_Actor->SetGlobalOrientation(ToKit(rotation));
    }
    handled = 1;
}
