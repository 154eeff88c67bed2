/*
 * Turns the settings of joint components into kit joints in the main physics scene. Create starts
 * from the kind's default descriptor or from the state of the simulating joint, lets FillKindDesc
 * add the kind's settings and FillCommonDesc the actors and frames, then loads or creates the kit
 * joint. Setters for limits, springs, motors and break forces store their field and run Create
 * again when the joint is live. Axis and anchor setters use UpdateFrames, which changes only the
 * frames. Each component owns its kit joint and gives it back through ReleaseKitJoint.
 */
#include "Runtime/Physics/Joints.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogAssert.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/VectorUtility.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Serialize/ObjectTransfer.h"

using namespace PhysicsKit;

namespace
{
// KitLimit tests with less-than, which is false for NaN, so NaN becomes this value just as
// infinity does. Negative values pass unchanged.
constexpr float kLargestFloat = 3.4028235e38f;

// A half turn shows the steps: 180 / 360 * 2 * pi gives pi.
float Radians(float degrees) { return degrees / 360.0f * 2.0f * 3.1415927f; }

// Infinite (and unreadable) limits reach the kit as the largest finite float.
float KitLimit(float value) { return value < kLargestFloat ? value : kLargestFloat; }

Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    // A quaternion of all zeros would turn into NaN when divided by its length, so anything
    // shorter than 1e-5 counts as no rotation.
    const float length = Magnitude(q);
    return length < 1e-5f ? Quaternionf::identity() : q / length;
}

KitSoftLimitDesc SoftLimit(const SoftJointLimit& limit, bool angle)
{
    // Only the limit itself is an angle or a distance. Bounciness, spring and damper go over
    // unconverted in both cases.
    return KitSoftLimitDesc{angle ? Radians(limit.limit) : limit.limit, limit.bounciness, limit.spring, limit.damper};
}

KitDriveDesc Drive(int type, float spring, float damper, float force) { return KitDriveDesc{type, spring, damper, force}; }
KitDriveDesc Drive(const JointDrive& d) { return Drive(d.mode, d.positionSpring, d.positionDamper, d.maximumForce); }

// Twist limits go to the kit low then high, whichever field holds the lower one.
void TwistLimits(KitJointDesc& desc, const SoftJointLimit& low, const SoftJointLimit& high)
{
    desc.twistLimitLow = SoftLimit(low, true);
    desc.twistLimitHigh = SoftLimit(high, true);
    // Whole descriptors are swapped, so bounciness, spring and damper stay with their angle. A low
    // limit of 70 and a high one of -20 reach the kit as about -0.35 and 1.22 radians, while the
    // component's fields keep their values.
    if (desc.twistLimitLow.value > desc.twistLimitHigh.value)
        std::swap(desc.twistLimitLow, desc.twistLimitHigh);
}

// Needs a game object, so callers check for one first or come through a path that did.
Transform& TransformOf(const Component& component) { return component.GetGameObject().GetTransform(); }
} // namespace

// ---------------------------------------------------------------- base

void Joint::RegisterClass()
{
    // Abstract with pure virtual members: no factory can be named.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(Joint)), &ProduceAbstractObject,
                          kAbstractClass);
}

Joint::Joint(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

// Covers destruction without a Deactivate before it. The kit joint's userData points at this
// component and must not outlive it.
Joint::~Joint() { ReleaseKitJoint(); }

template<class TransferFunction>
void Joint::Transfer(TransferFunction& transfer)
{
    // The joint's shared fields are not written here, because each kind's own fields lie between
    // them in the file. The kinds call TransferLeading and TransferTrailing around their own.
    Super::Transfer(transfer);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(Joint)

template<class TransferFunction>
void Joint::TransferLeading(TransferFunction& transfer, bool anchors, bool axis)
{
    // The order of these calls is the file layout. The axis sits between the anchor and the
    // remaining anchor fields, which is why the anchors flag is tested twice.
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 2048);
    if (anchors)
        transfer.Transfer(m_Anchor, "m_Anchor", 2048);
    if (axis)
        transfer.Transfer(m_Axis, "m_Axis", 2048);
    if (anchors)
    {
        transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", 2048);
        // Pads after the bool so that the vector starts on an aligned position. Without it,
        // reading and writing would no longer match the layout from here on.
        transfer.Align();
        transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", 2048);
    }
}

template<class TransferFunction>
void Joint::TransferTrailing(TransferFunction& transfer)
{
    // Every kind calls this last, so no padding is needed after the closing bool.
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
}

// False also when Create could not make a joint. Setters then just store their value, and the next
// Create picks it up.
bool Joint::IsLive() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() && m_Joint != nullptr;
}

void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    // Waking may happen again on a joint that already exists. Create then updates it, and an
    // inactive object gives its joint up.
    if (gameObject != nullptr && gameObject->IsActive())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = GetGameObjectPtr();
    Rigidbody* own = gameObject != nullptr ? gameObject->QueryComponent<Rigidbody>() : nullptr;
    // A body tied to itself would fill both actor slots with one actor. The reference is cleared,
    // which connects the joint to the world instead.
    if (own != nullptr && GetConnectedBody() == own)
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    // Puts the anchor at the top of the local bounds: a centre y of 0.5 and an extent y of 1 give
    // 1.5. It stays at zero in x and z, even when the bounds are off centre.
    if (GetGameObjectPtr() != nullptr && GetObjectLocalAABB(GetGameObject(), bounds))
        m_Anchor = Vector3f(0, bounds.m_Center.y + bounds.m_Extent.y, 0);
    else
        m_Anchor = Vector3f(0, 0, 0);
    m_ConnectedAnchor = Vector3f(0, 0, 0);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1, 0, 0);
}

void Joint::Deactivate(int mode)
{
    Super::Deactivate(mode);
    ReleaseKitJoint();
}

void Joint::ReleaseKitJoint()
{
    if (m_Joint == nullptr)
        return;
    // Without a main scene there is nothing to hand the joint back to, and only the pointer is
    // cleared.
    if (KitScene* scene = GetMainPhysicsScene())
        scene->ReleaseJoint(*m_Joint);
    m_Joint = nullptr;
}

Rigidbody* Joint::GetConnectedBody() const { return m_ConnectedBody; }

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    UpdateFrames(1);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    UpdateFrames(2);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    UpdateFrames(2);
}

void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    // Both parts are rewritten. Switching the option on recomputes the connected anchor at once
    // from the present transforms.
    UpdateFrames(3);
}

// Runs Create and not UpdateFrames, because another body means another actor, for which
// FillCommonDesc drops the kit joint so that a new one is made.
void Joint::SetConnectedBody(Rigidbody* body)
{
    m_ConnectedBody = body;
    if (IsLive())
        Create();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    if (IsLive())
        Create();
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (IsLive())
        Create();
}

KitJointDesc Joint::ReadBack() const
{
    // Starting from the kind's defaults gives a usable descriptor of the right type even when
    // there is no kit joint to save from.
    KitJointDesc desc = DefaultDesc();
    if (m_Joint != nullptr)
        m_Joint->SaveToDesc(desc);
    return desc;
}

void Joint::SetEnableCollision(bool enable)
{
    if (m_Joint != nullptr)
    {
        // Edits one flag in the joint's current state and loads it back, so actors and frames stay
        // as they are and no full Create is needed.
        KitJointDesc desc = ReadBack();
        const_cast<Joint*>(this)->AfterReadBack(desc);
        desc.jointFlags = enable ? (desc.jointFlags | kJointCollisionEnabled) : (desc.jointFlags & ~kJointCollisionEnabled);
        m_Joint->LoadFromDesc(desc);
    }
    // Stored with or without a kit joint, since FillCommonDesc reads the field at the next Create.
    m_EnableCollision = enable;
}

// Gives the joint frame in world space. An axis with a squared length under 1e-5 is replaced by x,
// and the normal comes from the cross product of axis and anchor: axis (1, 0, 0) and anchor (0, 1,
// 0) give (0, 0, 1). Kinds with a second axis of their own override this.
void Joint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    normal = Cross(axis, m_Anchor);
    OrthoNormalize(axis, normal);
    Transform& transform = TransformOf(*this);
    anchor = transform.TransformPoint(m_Anchor);
    axis = transform.TransformDirection(axis);
    normal = transform.TransformDirection(normal);
}

// Does more than compute: with auto-configuration it overwrites m_ConnectedAnchor so that both
// anchors meet. If the own anchor is at (0, 3, 0) in the world and the connected body at (0, 1,
// 0), unrotated and unscaled, it stores (0, 2, 0) and returns (0, 3, 0).
Vector3f Joint::CalculateWorldConnectedAnchor()
{
    Rigidbody* body = GetConnectedBody();
    Transform* connected = body != nullptr && body->GetGameObjectPtr() != nullptr ? &TransformOf(*body) : nullptr;
    if (m_AutoConfigureConnectedAnchor)
    {
        const Vector3f p = TransformOf(*this).TransformPoint(m_Anchor);
        if (connected == nullptr)
            return m_ConnectedAnchor = p;
        m_ConnectedAnchor = connected->InverseTransformPoint(p);
        return connected->TransformPoint(m_ConnectedAnchor);
    }
    // Set by hand, the anchor is local to the connected body, or a world point when there is none.
    return connected != nullptr ? connected->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

// In the mask, bit 1 stands for the axis and normal and bit 2 for the anchors, so 3 writes
// everything. The world frame and the connected anchor are computed whatever the mask, because
// those calls also refresh members that later steps read.
void Joint::WriteFramesToDesc(KitJointDesc& desc, int mask)
{
    Vector3f anchor, axis, normal;
    CalculateWorldFrame(anchor, axis, normal);
    const Vector3f connectedAnchor = CalculateWorldConnectedAnchor();
    // The own body's frames go with its actor's slot, so they stay with it when the bodies are swapped.
    const int own = OwnSlot(), other = 1 - own;
    Transform& transform = TransformOf(*this);
    // Takes the world offset from the position and undoes only the rotation, as a kit pose has no
    // scale. With a scale of 2, a local anchor of (0, 1, 0) has to reach the actor as (0, 2, 0),
    // which an inverse point transform would undo.
    if (mask & 2)
        desc.localAnchor[own] = ToKit(transform.InverseTransformDirection(anchor - transform.GetPosition()));
    if (mask & 1)
    {
        desc.localAxis[own] = ToKit(transform.InverseTransformDirection(axis));
        desc.localNormal[own] = ToKit(transform.InverseTransformDirection(normal));
    }
    Rigidbody* body = GetConnectedBody();
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
    {
        Transform& connected = TransformOf(*body);
        if (mask & 2)
            desc.localAnchor[other] = ToKit(connected.InverseTransformDirection(connectedAnchor - connected.GetPosition()));
        if (mask & 1)
        {
            desc.localAxis[other] = ToKit(connected.InverseTransformDirection(axis));
            desc.localNormal[other] = ToKit(connected.InverseTransformDirection(normal));
        }
    }
    else
    {
        // With no connected body the other side is the world, so world values go in without
        // conversion.
        if (mask & 2)
            desc.localAnchor[other] = ToKit(connectedAnchor);
        if (mask & 1)
        {
            desc.localAxis[other] = ToKit(axis);
            desc.localNormal[other] = ToKit(normal);
        }
    }
}

namespace
{
// Makes sure of the body's actor in the main scene, placed where its transform is.
KitActor* PlacedActor(Rigidbody& body)
{
    body.CreateActor(true);
    KitActor* actor = body.GetActor();
    // The body may still have no actor after the call. FillCommonDesc reports that for the own
    // body and treats the connected side as the world.
    if (actor == nullptr)
        return nullptr;
    Vector3f position;
    Quaternionf rotation;
    TransformOf(body).GetPositionAndRotation(position, rotation);
    const KitPose pose = MakeKitPose(position, rotation);
    // The frames are computed from transforms, so the actors have to stand where the transforms
    // are. Otherwise the joint would start out stretched by the difference.
    actor->SetGlobalPose(pose);
    // A kinematic actor gets the same pose as its move target too, so it is not drawn away to
    // another one in the next step.
    if (body.GetIsKinematic())
        actor->MoveGlobalPose(pose);
    return actor;
}
} // namespace

// Fills in what all kinds share and returns false if no joint can be made. Actors have to be
// settled before the frames: a change of actor releases the kit joint, and its absence is what
// makes the frames be written again.
bool Joint::FillCommonDesc(KitJointDesc& desc)
{
    desc.maxForce = KitLimit(m_BreakForce);
    desc.maxTorque = KitLimit(m_BreakTorque);
    desc.userData = this;
    desc.jointFlags = m_EnableCollision ? (desc.jointFlags | kJointCollisionEnabled) : (desc.jointFlags & ~kJointCollisionEnabled);
    const int own = OwnSlot(), other = 1 - own;
    // A joint on an object without a body has nothing to hold: no kit joint, and it is said.
    Rigidbody* body = GetGameObject().QueryComponent<Rigidbody>();
    KitActor* actor = body != nullptr ? PlacedActor(*body) : nullptr;
    if (actor == nullptr)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "A %s needs a Rigidbody on its game object '%s'; no joint is made.", GetClassName(),
                            GetGameObject().GetName());
        return false;
    }
    // Compares with the actors saved from the running joint, if Create read one back.
    bool changed = desc.actors[own] != actor;
    desc.actors[own] = actor;
    Rigidbody* connected = GetConnectedBody();
    KitActor* connectedActor = nullptr;
    // The test against the own body is needed here as well, since SetConnectedBody does not go
    // through CheckConsistency. A body on an inactive object also leaves the slot null.
    if (connected != nullptr && connected != body && connected->GetGameObjectPtr() != nullptr &&
        connected->GetGameObject().IsActive())
        connectedActor = PlacedActor(*connected);
    changed = changed || desc.actors[other] != connectedActor;
    desc.actors[other] = connectedActor;
    if (changed)
        ReleaseKitJoint();
    // A kit joint that stays keeps the frames read back from it. Writing them anew whenever a
    // spring or limit changes would take the bodies' present, perhaps displaced, pose as the new
    // rest pose.
    if (!m_FramesWritten || m_Joint == nullptr)
    {
        WriteFramesToDesc(desc, 3);
        m_FramesWritten = true;
    }
    return true;
}

void Joint::Create()
{
    KitScene* scene = GetMainPhysicsScene();
    if (scene == nullptr || GetGameObjectPtr() == nullptr)
        return;
    KitJointDesc desc = DefaultDesc();
    // Saving the running joint carries its actors and frames into the descriptor, where
    // FillCommonDesc compares the first and keeps the second.
    if (m_Joint != nullptr && m_Joint->GetState() == kJointSimulating)
    {
        m_Joint->SaveToDesc(desc);
        AfterReadBack(desc);
    }
    // Comes after the read-back, so the component's fields win over the values the kit had.
    FillKindDesc(desc);
    if (!FillCommonDesc(desc))
    {
        ReleaseKitJoint();
        return;
    }
    // Tested only now, because FillCommonDesc may have released the joint that was there at the
    // start.
    if (m_Joint != nullptr)
    {
        m_Joint->LoadFromDesc(desc);
        // A joint the kit marked broken but still referenced is replaced.
        if (m_Joint->GetState() == kJointBroken)
        {
            ReleaseKitJoint();
            m_Joint = scene->CreateJoint(desc);
        }
    }
    else
        m_Joint = scene->CreateJoint(desc);
    // Runs even when the scene returned no joint, so an override has to check m_Joint itself.
    AfterCreate();
}

void Joint::UpdateFrames(int mask)
{
    if (!IsLive())
        return;
    // Starting from the live state leaves limits, drives and the unmasked part of the frames as
    // they are.
    KitJointDesc desc = ReadBack();
    AfterReadBack(desc);
    WriteFramesToDesc(desc, mask);
    m_Joint->LoadFromDesc(desc);
}

// ---------------------------------------------------------------- hinge

void HingeJoint::RegisterClass() { RegisterObjectClass<HingeJoint>(kConcreteClass); }

template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferLeading(transfer, true, true);
    // Each bool here is followed by padding, because a structure comes next in the file.
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferTrailing(transfer);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(HingeJoint)

KitJointDesc HingeJoint::DefaultDesc() const { return KitJointDesc::Revolute(); }

void HingeJoint::FillKindDesc(KitJointDesc& desc)
{
    desc.motor.velTarget = Radians(m_Motor.targetVelocity);
    desc.motor.maxForce = m_Motor.force;
    desc.motor.freeSpin = m_Motor.freeSpin != 0;
    // Works on copies: a limit of 400 is logged and sent as 360 degrees, about 6.28 radians, while
    // m_Limits keeps 400.
    float limits[2] = {m_Limits.min, m_Limits.max};
    for (float& limit : limits)
        for (float bound : {-360.0f, 360.0f})
            if ((bound < 0 && limit < bound) || (bound > 0 && limit > bound))
            {
                ZANTH_LOG_ERROR_FOR(GetInstanceID(),
                                    "Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.");
                limit = bound;
            }
    const KitJointLimitDesc low{Radians(limits[0]), m_Limits.minBounce, m_Limits.minHardness};
    const KitJointLimitDesc high{Radians(limits[1]), m_Limits.maxBounce, m_Limits.maxHardness};
    // Bounce and hardness travel with their angle. A min of 90 and a max of -45 reach the kit as
    // -45 low and 90 high, each with its own bounce. Equal limits take the second branch.
    if (limits[1] > limits[0])
        desc.limitLow = low, desc.limitHigh = high;
    else
        desc.limitLow = high, desc.limitHigh = low;
    desc.spring = KitSpringDesc{m_Spring.spring, m_Spring.damper, Radians(m_Spring.targetPosition)};
    // Assigned rather than added, so a motor, limit or spring that was switched off also loses the
    // flag read back from the running joint.
    desc.revoluteFlags = (m_UseMotor ? kRevoluteMotorEnabled : 0u) | (m_UseLimits ? kRevoluteLimitEnabled : 0u) |
                         (m_UseSpring ? kRevoluteSpringEnabled : 0u);
}

// Takes the limits unchecked, as FillKindDesc bounds and orders them on the way to the kit. The
// other hinge setters follow the same pattern of storing first and then reloading.
void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    if (IsLive())
        Create();
}
void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    if (IsLive())
        Create();
}
void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    if (IsLive())
        Create();
}
// Only the flag changes. The limits themselves are kept and apply again when it is switched back
// on.
void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (IsLive())
        Create();
}
void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    if (IsLive())
        Create();
}
void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (IsLive())
        Create();
}

// ---------------------------------------------------------------- fixed

void FixedJoint::RegisterClass() { RegisterObjectClass<FixedJoint>(kConcreteClass); }

template<class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A fixed joint has neither anchor nor axis in its file form. The frames are still written
    // from the members, since the kit needs them.
    TransferLeading(transfer, false, false);
    TransferTrailing(transfer);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(FixedJoint)

KitJointDesc FixedJoint::DefaultDesc() const
{
    // A fixed joint is a six-degree joint with all three moves and all three turns locked.
    KitJointDesc desc = KitJointDesc::D6();
    desc.xMotion = desc.yMotion = desc.zMotion = kMotionLocked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kMotionLocked;
    return desc;
}

void FixedJoint::FillKindDesc(KitJointDesc& desc)
{
    // Locked again here, because the descriptor may have been saved from the running joint and not
    // come from DefaultDesc.
    desc.xMotion = desc.yMotion = desc.zMotion = kMotionLocked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kMotionLocked;
}

// ---------------------------------------------------------------- spring

void SpringJoint::RegisterClass() { RegisterObjectClass<SpringJoint>(kConcreteClass); }

template<class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The anchors are in the file, but the axis is left out.
    TransferLeading(transfer, true, false);
    transfer.Transfer(m_Spring, "m_Spring", 2048);
    transfer.Transfer(m_Damper, "m_Damper", 2048);
    transfer.Transfer(m_MinDistance, "m_MinDistance", 2048);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", 2048);
    TransferTrailing(transfer);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(SpringJoint)

void SpringJoint::Reset()
{
    Super::Reset();
    m_MinDistance = 0;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

KitJointDesc SpringJoint::DefaultDesc() const { return KitJointDesc::Distance(); }

void SpringJoint::FillKindDesc(KitJointDesc& desc)
{
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
    // Puts the two distances in order for the kit: a min of 3 and a max of 1 go over as 1 and 3.
    // The setters can therefore be called in either order without an invalid range reaching the
    // kit.
    desc.minDistance = std::min(m_MinDistance, m_MaxDistance);
    desc.maxDistance = std::max(m_MinDistance, m_MaxDistance);
    // Added to the flags already present, so others read back from the running joint survive.
    desc.distanceFlags |= kDistanceMinEnabled | kDistanceMaxEnabled | kDistanceSpringEnabled;
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    if (IsLive())
        Create();
}
void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    if (IsLive())
        Create();
}
void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    if (IsLive())
        Create();
}
void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    if (IsLive())
        Create();
}

// ---------------------------------------------------------------- character

void CharacterJoint::RegisterClass() { RegisterObjectClass<CharacterJoint>(kConcreteClass); }

template<class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The drive settings and the target angular velocity are not among the transferred fields, so
    // loading leaves them as they were.
    TransferLeading(transfer, true, true);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    TransferTrailing(transfer);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(CharacterJoint)

void CharacterJoint::Reset()
{
    Super::Reset();
    m_DriveSpring = 50, m_DriveDamper = 5, m_DriveMaximumForce = 20;
    // The whole structures are cleared first, which also resets bounciness, spring and damper. The
    // angles have to be set after that.
    m_LowTwistLimit = m_HighTwistLimit = m_Swing1Limit = m_Swing2Limit = SoftJointLimit();
    m_LowTwistLimit.limit = -20;
    m_HighTwistLimit.limit = 70;
    m_Swing1Limit.limit = 40;
    m_Swing2Limit.limit = 0;
}

void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    // Twist may go both ways, from -180 to 180, while a swing limit is an opening to either side
    // and starts at 0: a swing of -30 becomes 0. The order of low and high is not checked here,
    // since TwistLimits sorts them.
    m_LowTwistLimit.limit = std::clamp(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = std::clamp(m_HighTwistLimit.limit, -180.0f, 180.0f);
    m_Swing1Limit.limit = std::clamp(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = std::clamp(m_Swing2Limit.limit, 0.0f, 180.0f);
}

// Takes the normal from the swing axis and, beyond the base version, records the frame's rotation
// relative to the object in m_JointFrameRotation, which AfterCreate uses for the drive.
void CharacterJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    normal = m_SwingAxis;
    OrthoNormalize(axis, normal);
    Transform& transform = TransformOf(*this);
    anchor = transform.TransformPoint(m_Anchor);
    axis = transform.TransformDirection(axis);
    normal = transform.TransformDirection(normal);
    Matrix3x3f frame;
    // The cross product completes the basis: x as the axis and y as the normal give z.
    frame.SetBasisTransposed(axis, normal, Cross(axis, normal));
    // The basis went in as rows; the frame's columns are the axes.
    Matrix3x3f columns;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            columns.Get(r, c) = frame.Get(c, r);
    Quaternionf q;
    MatrixToQuaternion(columns, q);
    // Removes the object's own rotation from the world frame. For a unit quaternion the conjugate
    // is the inverse, which is why it is normalized first. With x and y as the local axes the
    // result is the identity, however the object is turned.
    m_JointFrameRotation = Conjugate(NormalizedOrIdentity(transform.GetRotation())) * q;
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    UpdateFrames(1);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    if (IsLive())
        Create();
}
void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    if (IsLive())
        Create();
}
void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    if (IsLive())
        Create();
}
void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    if (IsLive())
        Create();
}

KitJointDesc CharacterJoint::DefaultDesc() const { return KitJointDesc::D6(); }

void CharacterJoint::AfterReadBack(KitJointDesc& desc)
{
    // UpdateFrames and SetEnableCollision load the read-back descriptor without FillKindDesc, so
    // the three turning motions are set to limited here for them.
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kMotionLimited;
}

void CharacterJoint::FillKindDesc(KitJointDesc& desc)
{
    // The anchors stay together: the joint only turns, and each turn has its limit.
    desc.xMotion = desc.yMotion = desc.zMotion = kMotionLocked;
    TwistLimits(desc, m_LowTwistLimit, m_HighTwistLimit);
    desc.swing1Limit = SoftLimit(m_Swing1Limit, true);
    desc.swing2Limit = SoftLimit(m_Swing2Limit, true);
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kMotionLimited;
    desc.driveAngularVelocity = ToKit(m_TargetAngularVelocity);
    desc.d6Flags = kD6SlerpDrive;
    // All three drives get the same values, together with the slerp flag set just above.
    desc.swingDrive = desc.twistDrive = desc.slerpDrive = Drive(m_RotationDriveType, m_DriveSpring, m_DriveDamper, m_DriveMaximumForce);
}

void CharacterJoint::AfterCreate()
{
    // The scene may have returned no joint.
    if (m_Joint == nullptr)
        return;
    const Quaternionf r = NormalizedOrIdentity(TransformOf(*this).GetRotation());
    m_RecordedRotation = r;
    const Quaternionf& f = m_JointFrameRotation;
    // Expresses the inverse of the object's rotation in the joint frame. With an identity frame
    // this is just the conjugate of r, so an object turned 90 degrees about y gets a drive target
    // of -90 degrees about y.
    m_Joint->SetDriveOrientation(ToKit(f * Conjugate(r) * Conjugate(f)));
}

// ---------------------------------------------------------------- configurable

void ConfigurableJoint::RegisterClass() { RegisterObjectClass<ConfigurableJoint>(kConcreteClass); }

template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferLeading(transfer, true, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    // The two bools stand side by side and share the one padding after them.
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    transfer.Align();
    TransferTrailing(transfer);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(ConfigurableJoint)

void ConfigurableJoint::Reset()
{
    Super::Reset();
    m_XMotion = m_YMotion = m_ZMotion = m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    // The drives and limits go back to the defaults of their structures, so those defaults are
    // part of what Reset means here.
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0, 0, 0);
    m_TargetRotation = Quaternionf::identity();
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

void ConfigurableJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    normal = m_SecondaryAxis;
    OrthoNormalize(axis, normal);
    Transform& transform = TransformOf(*this);
    anchor = transform.TransformPoint(m_Anchor);
    // In world-space mode the axes are taken as world directions and left unrotated. The anchor is
    // local in both modes. WriteFramesToDesc later converts the axes into each body's space either
    // way.
    if (!m_ConfiguredInWorldSpace)
    {
        axis = transform.TransformDirection(axis);
        normal = transform.TransformDirection(normal);
    }
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    UpdateFrames(1);
}

KitJointDesc ConfigurableJoint::DefaultDesc() const { return KitJointDesc::D6(); }

void ConfigurableJoint::FillKindDesc(KitJointDesc& desc)
{
    desc.xMotion = m_XMotion, desc.yMotion = m_YMotion, desc.zMotion = m_ZMotion;
    // The kit names turns by the joint frame: the one about the x axis is the twist, y is the
    // first swing and z the second. The limits and drives below follow the same mapping.
    desc.swing1Motion = m_AngularYMotion, desc.swing2Motion = m_AngularZMotion, desc.twistMotion = m_AngularXMotion;
    // The linear limit is a distance and must not be converted to radians, unlike the angular ones
    // after it.
    desc.linearLimit = SoftLimit(m_LinearLimit, false);
    desc.swing1Limit = SoftLimit(m_AngularYLimit, true);
    desc.swing2Limit = SoftLimit(m_AngularZLimit, true);
    TwistLimits(desc, m_LowAngularXLimit, m_HighAngularXLimit);
    desc.xDrive = Drive(m_XDrive), desc.yDrive = Drive(m_YDrive), desc.zDrive = Drive(m_ZDrive);
    desc.swingDrive = Drive(m_AngularYZDrive), desc.twistDrive = Drive(m_AngularXDrive), desc.slerpDrive = Drive(m_SlerpDrive);
    desc.projectionMode = m_ProjectionMode;
    desc.projectionDistance = m_ProjectionDistance;
    // Here too the angle is converted and the distance above is not: the default of 5 degrees
    // becomes about 0.087 radians.
    desc.projectionAngle = Radians(m_ProjectionAngle);
    // Any mode other than 0 selects the slerp drive. Assigning clears the flag again when the mode
    // returns to 0.
    desc.d6Flags = m_RotationDriveMode != 0 ? kD6SlerpDrive : 0u;
    desc.drivePosition = ToKit(m_TargetPosition);
    desc.driveOrientation = ToKit(m_TargetRotation);
    desc.driveLinearVelocity = ToKit(m_TargetVelocity);
    desc.driveAngularVelocity = ToKit(m_TargetAngularVelocity);
}
