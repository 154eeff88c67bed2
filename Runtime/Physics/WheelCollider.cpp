/*
 * Keeps a PhysicsKit wheel shape on a rigidbody's actor in step with the component's fields.
 * CreateShape fills a whole descriptor from the fields, and from then on each setter stores its
 * value, passes it to the shape and wakes the actor. With no shape the setters only store, and the
 * next CreateShape picks the values up. Radius and travel are stored unscaled and converted with
 * the transform's y scale whenever they go to the shape, so a scale change has to send both again.
 */
#include "Runtime/Physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogAssert.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Serialize/ObjectTransfer.h"

using namespace PhysicsKit;

namespace
{
// Lower limit for radius, travel and mass; it also keeps the inverse mass at 100000 or below.
constexpr float kMinSize = 1e-5f;
constexpr float kWakeCounter = 0.39999998f;

void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<WheelCollider*>(receiver)->TransformChanged(data.GetInt());
}

// The initialiser is positional, so its order must follow the members of KitTireFunctionDesc.
KitTireFunctionDesc Tire(const WheelFrictionCurve& c)
{
    return KitTireFunctionDesc{c.extremumSlip, c.extremumValue, c.asymptoteSlip, c.asymptoteValue, c.stiffnessFactor};
}

KitSpringDesc Spring(const JointSpring& s) { return KitSpringDesc{s.spring, s.damper, s.targetPosition}; }

// Not the same numbers as a default-constructed curve, which has values 0.02 and 0.01 with a
// stiffness of 1000000. Value times stiffness comes to 20000 and 10000 in both.
WheelFrictionCurve ResetCurve()
{
    WheelFrictionCurve curve;
    curve.extremumSlip = 1, curve.extremumValue = 20000, curve.asymptoteSlip = 2, curve.asymptoteValue = 10000;
    curve.stiffnessFactor = 1;
    return curve;
}
} // namespace

void WheelCollider::RegisterClass() { RegisterObjectClass<WheelCollider>(kConcreteClass); }

void WheelCollider::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
}

// Calls Component's Transfer directly, passing over Collider's, which is why m_Enabled has to be
// transferred by hand here.
template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // The collider's material and trigger are not stored; its enabled flag comes last.
    Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", 2048);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", 2048);
    transfer.Transfer(m_Mass, "m_Mass", 2048);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(m_Enabled, "m_Enabled", 257);
    transfer.Align();
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(WheelCollider)

void WheelCollider::Reset()
{
    // The assignments below bypass the setters, so a live shape keeps its old values until
    // AwakeFromLoad or a setter sends the new ones.
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_SuspensionSpring = JointSpring{1, 0, 0};
    m_ForwardFriction = m_SidewaysFriction = ResetCurve();
    m_Radius = 1;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1;
}

// Fits the wheel to the object's local bounds: a half height of 0.5 gives radius 0.5 and travel
// 0.05. Without a game object or bounds it falls back to radius 1 and travel 0.1. Going through
// the setters updates a live shape at once; spring and mass stay as they were.
void WheelCollider::SmartReset()
{
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetObjectLocalAABB(GetGameObject(), bounds))
    {
        SetCenter(bounds.m_Center);
        SetRadius(bounds.m_Extent.y);
        SetSuspensionDistance(bounds.m_Extent.y * 0.1f);
    }
    else
    {
        SetCenter(Vector3f(0, 0, 0));
        SetRadius(1);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(ResetCurve());
    SetSidewaysFriction(ResetCurve());
}

void WheelCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // The stored values reach the live shape (each setter updates it whether or not the value changed).
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionDistance(m_SuspensionDistance);
        SetSuspensionSpring(m_SuspensionSpring);
        SetForwardFriction(m_ForwardFriction);
        SetSidewaysFriction(m_SidewaysFriction);
        // Also raises a stored mass below 1e-5 in the field itself. Without a shape this is not
        // reached, so CreateShape makes its own check.
        SetMass(m_Mass);
    }
    Super::AwakeFromLoad(mode);
}

float WheelCollider::GetKitRadius() const
{
    return std::max(kMinSize, std::fabs(m_Radius * GetGameObject().GetTransform().GetWorldScaleLossy().y));
}

float WheelCollider::GetKitTravel() const
{
    return std::max(kMinSize, std::fabs(m_SuspensionDistance * GetGameObject().GetTransform().GetWorldScaleLossy().y));
}

// A body at rest may be asleep and would not react to changed wheel values until something else
// woke it.
void WheelCollider::WakeBody()
{
    if (m_Shape != nullptr)
        m_Shape->GetActor().WakeUp(kWakeCounter);
}

// Rebuilds the shape from the fields, on the nearest rigidbody other than the ignored one. Without
// such a body it logs an error and creates nothing.
void WheelCollider::CreateShape(Rigidbody* ignored)
{
    Cleanup();
    KitShapeDesc desc;
    desc.type = KitShapeType::kWheel;
    desc.radius = GetKitRadius();
    desc.suspensionTravel = GetKitTravel();
    desc.suspension = Spring(m_SuspensionSpring);
    // A mass of 4 gives 0.25. Loaded data can hold a mass that never went through SetMass, so zero
    // has to be caught before the division.
    desc.inverseWheelMass = m_Mass < kMinSize ? 100000.0f : 1.0f / m_Mass;
    desc.wheelFlags = 6;
    // The manager's frictionless material: the tyre curves alone make the wheel's friction.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    desc.materialIndex = uint16_t(manager != nullptr ? manager->GetFrictionlessMaterialIndex() : 0);
    desc.longitudalTireForceFunction = Tire(m_ForwardFriction);
    desc.lateralTireForceFunction = Tire(m_SidewaysFriction);
    // A wheel is never a trigger; a flag set earlier is dropped here, even when no body is found
    // below.
    m_IsTrigger = false;
    if (FindAttachedRigidbody(ignored) == nullptr)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "WheelCollider requires an attached Rigidbody to function.");
        return;
    }
    FinalizeCreate(desc, false, ignored);
}

// Radius and travel are the two shape values that depend on the scale; spring, mass and tyre
// curves need no update.
void WheelCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetKitRadius());
    m_Shape->SetSuspensionTravel(GetKitTravel());
    WakeBody();
}

bool WheelCollider::GetRelativePose(Transform&, Transform& bodyTransform, KitPose& pose)
{
    return RelativeCentrePose(m_Center, Quaternionf::identity(), bodyTransform, pose);
}

void WheelCollider::FetchPoseFromTransform() { FetchCentrePose(m_Center, Quaternionf::identity()); }

// Moves the shape after its transform or centre changed. An actor with a rigidbody as user data
// gets a new local pose relative to that body; otherwise the pose is fetched from the transform.
// The sizes are sent again only when bit 8 of the mask is set.
void WheelCollider::TransformChanged(int mask)
{
    if (m_Shape == nullptr)
        return;
    if (m_Shape->GetActor().GetUserData() != nullptr)
    {
        auto* body = static_cast<Rigidbody*>(m_Shape->GetActor().GetUserData());
        KitPose pose;
        if (GetRelativePose(GetGameObject().GetTransform(), body->GetGameObject().GetTransform(), pose))
            m_Shape->SetLocalPose(pose);
    }
    else
        FetchPoseFromTransform();
    if (mask & 8)
        ScaleChanged();
    WakeBody();
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // 3 & 8 is 0, so the pose is redone while radius and travel are left alone.
    if (m_Shape != nullptr)
        TransformChanged(3);
}

void WheelCollider::SetRadius(float radius)
{
    // The field keeps the raw value, even a negative one; only the shape sees the scaled and
    // limited radius.
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetKitRadius());
    WakeBody();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    m_SuspensionDistance = distance;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetSuspensionTravel(GetKitTravel());
    WakeBody();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetSuspension(Spring(spring));
    WakeBody();
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    // The comparison guards only the store. AwakeFromLoad passes m_ForwardFriction itself, so
    // returning early on equal curves would leave the shape with its old tyre values after a load.
    if (!(curve == m_ForwardFriction))
        m_ForwardFriction = curve;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetLongitudalTireForceFunction(Tire(curve));
    WakeBody();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    // As in SetForwardFriction, an equal curve must still reach the shape.
    if (!(curve == m_SidewaysFriction))
        m_SidewaysFriction = curve;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetLateralTireForceFunction(Tire(curve));
    WakeBody();
}

void WheelCollider::SetMass(float mass)
{
    // Unlike radius and travel, the limit applies to the stored field, so the division below
    // cannot meet zero.
    m_Mass = std::max(kMinSize, mass);
    if (m_Shape == nullptr)
        return;
    m_Shape->SetInverseWheelMass(1.0f / m_Mass);
    WakeBody();
}

// Returns false without a shape or a contact. Without a shape compression is not written, so read
// it only after a true result.
bool WheelCollider::GetGroundCompression(float& compression) const
{
    KitVec3 point;
    return m_Shape != nullptr && m_Shape->GetContact(point, compression);
}
