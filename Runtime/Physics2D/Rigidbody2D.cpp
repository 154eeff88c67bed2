/*
 * Ties a component to a Box2D body: creates it when the object wakes, carries field and transform
 * changes over to it, and destroys it on deactivation. The serialized fields hold the wanted
 * values and outlive the body, so their setters store first and then update a body if there is
 * one. Creating or destroying the body also rehomes colliders and releases joints that depend on
 * it. Box2D recomputes mass data by itself when the type or fixed rotation changes, hence the
 * repeated RecalculateMassData calls. MoveRotation replaces angular velocity and damping for a
 * while, and EndAngularOverride puts them back.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/RootMotion2D.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr float kRadToDeg = 57.29578f;

// NaN fails both comparisons and comes out as the upper limit, so it does not reach the body.
float ClampBelow(float value, float lower, float upper) { return value < lower ? lower : std::min(upper, value); }

float FixedStep()
{
    // Falls back to 0.02 without a time manager, so the division in MoveRotation still has a
    // usable step.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->TransformChanged(data.GetInt());
}

void HandleAnimatorMove(Object* receiver, int, MessageData& data)
{
    if (auto* motion = reinterpret_cast<AnimatorRootMotion*>(data.GetObject()))
        ApplyRootMotion2D(*static_cast<Rigidbody2D*>(receiver), *motion);
}

// The colliders whose fixtures sit on the body, each once.
std::vector<Collider2D*> CollidersOnBody(b2Body* body)
{
    // Gathered into a vector first because callers destroy or recreate fixtures, which would
    // change the body's list under a direct walk.
    std::vector<Collider2D*> colliders;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        if (Collider2D* collider = GetFixtureCollider(fixture))
            if (std::find(colliders.begin(), colliders.end(), collider) == colliders.end())
                colliders.push_back(collider);
    return colliders;
}

// Box2D links a joint into the edge lists of both its bodies, so this also finds joints whose
// component belongs to the other body. Copied out for the same reason as the colliders.
std::vector<Joint2D*> JointsOnBody(b2Body* body)
{
    std::vector<Joint2D*> joints;
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
        if (Joint2D* joint = GetJointComponent(edge->joint))
            if (std::find(joints.begin(), joints.end(), joint) == joints.end())
                joints.push_back(joint);
    return joints;
}
} // namespace

// A turn by angle t about z has z = sin(t/2) and w = cos(t/2), so twice the half angle gives
// radians: for 90 degrees both are 0.7071 and the result is 1.5708. It lies within two pi of zero
// and is not wrapped to a half turn.
float ZAngleOfRotation(const Quaternionf& rotation) { return 2.0f * std::atan2(rotation.z, rotation.w); }

void Rigidbody2D::RegisterClass() { RegisterObjectClass<Rigidbody2D>(kConcreteClass); }

Rigidbody2D::Rigidbody2D(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_DepthNode(this)
{
    // The list node carries the component, so a walk over the interpolation list can get back to
    // it.
    m_Pose.interpolationNode.data = this;
}

Rigidbody2D::~Rigidbody2D()
{
    // The colliders are not moved here, and mode 2 makes DestroyJoints pass forget to the joints.
    if (m_Body != nullptr)
        DestroyBody(2, false);
    m_DepthNode.RemoveFromList();
    m_Pose.interpolationNode.RemoveFromList();
}

void Rigidbody2D::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &HandleAnimatorMove, kMessageParamInternal2);
}

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_FixedAngle, "m_FixedAngle");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Rigidbody2D)

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Mass stays above zero, so a dynamic body has a finite inverse mass.
    m_Mass = ClampBelow(m_Mass, 0.0001f, 1000000.0f);
    m_LinearDrag = ClampBelow(m_LinearDrag, 0.0f, 1000000.0f);
    m_AngularDrag = ClampBelow(m_AngularDrag, 0.0f, 1000000.0f);
    m_GravityScale = ClampBelow(m_GravityScale, -1000000.0f, 1000000.0f);
    // A mode outside the known values falls back to the default instead of to the nearest one.
    if (m_Interpolate >= 3)
        m_Interpolate = kNoInterpolation;
    if (m_SleepingMode >= 3)
        m_SleepingMode = kStartAwake;
    if (m_CollisionDetection >= 2)
        m_CollisionDetection = 0;
}

// Resets the stored fields alone; a live body is brought in line by the reapplying branch of
// AwakeFromLoad.
void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_FixedAngle = false;
    m_IsKinematic = false;
    m_Interpolate = kNoInterpolation;
    m_SleepingMode = kStartAwake;
    m_CollisionDetection = 0;
}

void Rigidbody2D::CreateBody()
{
    b2World* world = GetPhysics2DWorld();
    // Makes a repeated call harmless: a second body would orphan the first one.
    if (m_Body != nullptr || world == nullptr)
        return;
    b2BodyDef def;
    def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        if (Transform* transform = gameObject->GetTransformComponent())
        {
            Physics2DPose pose;
            transform->GetPositionAndRotation(pose.position, pose.rotation);
            def.position.Set(pose.position.x, pose.position.y);
            def.angle = ZAngleOfRotation(pose.rotation);
            // A transform that is not finite puts the body at the origin; the next write-back moves it.
            if (!def.position.IsValid() || !std::isfinite(def.angle))
            {
                def.position.SetZero();
                def.angle = 0.0f;
            }
            // Both poses start from the transform, so the comparison in TransformChanged has a
            // reference before the first write-back.
            m_Pose.lastWritten = pose;
            m_Pose.current = pose;
        }
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.allowSleep = m_SleepingMode != kNeverSleep;
    def.awake = m_SleepingMode != kStartAsleep;
    def.fixedRotation = m_FixedAngle;
    def.bullet = m_CollisionDetection == 1;
    def.enabled = true;
    // The way back from a Box2D body to its component.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.gravityScale = m_GravityScale;
    m_Body = world->CreateBody(&def);
    // A new body has no fixtures yet, so this gives a dynamic one the chosen mass with an inertia
    // of 1 until colliders arrive.
    RecalculateMassData();
    m_Pose.poseValid = false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RegisterBody(*this);
}

// Gives the body the set mass while the fixtures decide its centre and how the mass is spread. It
// sums their mass data, takes the weighted centre and scales the inertia by the ratio of set mass
// to fixture mass. Other body types are left alone, since they have no mass in Box2D.
void Rigidbody2D::RecalculateMassData()
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    float fixtureMass = 0.0f, fixtureInertia = 0.0f;
    b2Vec2 center(0.0f, 0.0f);
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        // Triggers and fixtures without density must not shift the centre of mass.
        if (fixture->GetDensity() == 0.0f || fixture->IsSensor())
            continue;
        b2MassData part;
        fixture->GetMassData(&part);
        fixtureMass += part.mass;
        center += part.mass * part.center;
        fixtureInertia += part.I;
    }
    if (fixtureMass > 0.0f)
        center *= 1.0f / fixtureMass;
    else
        center.SetZero();
    b2MassData data;
    data.mass = m_Mass;
    data.center = center;
    // Box2D takes the inertia about the body origin and moves it to the centre of mass itself.
    const float offset = m_Mass * b2Dot(center, center);
    // Inertia 0 tells Box2D that the body does not turn. Otherwise, take fixtures of mass 1 at x =
    // 0 and x = 2 with origin inertias 0.5 and 4.5, and a set mass of 4: the centre is x = 1, (5 -
    // 2) * 4 / 2 = 6, plus the offset 4 gives 10, and Box2D takes the 4 off again.
    if (m_FixedAngle)
        data.I = 0.0f;
    else if (fixtureInertia > 0.0f && fixtureMass > 0.0f)
        data.I = (fixtureInertia - fixtureMass * b2Dot(center, center)) * m_Mass / fixtureMass + offset;
    else
        data.I = 1.0f + offset;
    m_Body->SetMassData(&data);
}

void Rigidbody2D::SetMass(float mass)
{
    m_Mass = ClampBelow(mass, 0.0001f, 1000000.0f);
    // The inertia scales with the mass, so the mass data is rebuilt as a whole.
    RecalculateMassData();
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    m_Body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    // SetType makes Box2D derive the mass from the fixture densities, so the set mass has to be
    // put back afterwards.
    RecalculateMassData();
    m_Body->SetAwake(true);
    if (kinematic)
    {
        // A kinematic body has no damping and would drift on at its old speed. While a
        // MoveRotation is in force the saved spin is used instead of 0, the same value
        // EndAngularOverride restores later.
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        m_Body->SetAngularVelocity(m_Pose.angularOverride ? m_Pose.savedAngularVelocity : 0.0f);
    }
}

void Rigidbody2D::SetSleepingMode(int mode)
{
    m_SleepingMode = uint8_t(mode >= 0 && mode < 3 ? mode : kStartAwake);
    if (m_Body == nullptr)
        return;
    // Allowing sleep does not put the body to sleep; starting asleep takes effect in CreateBody
    // alone.
    if (m_SleepingMode != kNeverSleep)
        m_Body->SetSleepingAllowed(true);
    else
    {
        m_Body->SetSleepingAllowed(false);
        m_Body->SetAwake(true);
    }
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = ClampBelow(scale, -1000000.0f, 1000000.0f);
    if (m_Body == nullptr)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    // A sleeping body would not feel the new scale; with scale 0 there is nothing to wake for.
    if (m_GravityScale != 0.0f)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetFixedAngle(bool fixedAngle)
{
    m_FixedAngle = fixedAngle;
    if (m_Body == nullptr)
        return;
    m_Body->SetFixedRotation(fixedAngle);
    // SetFixedRotation resets the mass data from the fixture densities, so the set mass and the
    // matching inertia are restored here.
    RecalculateMassData();
    m_Pose.poseValid = false;
}

void Rigidbody2D::SetInterpolation(int mode)
{
    m_Interpolate = uint8_t(mode >= 0 && mode < 3 ? mode : kNoInterpolation);
    if (m_Body != nullptr)
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->RegisterBody(*this);
}

void Rigidbody2D::SetDrag(float linear, float angular)
{
    m_LinearDrag = ClampBelow(linear, 0.0f, 1000000.0f);
    m_AngularDrag = ClampBelow(angular, 0.0f, 1000000.0f);
    if (m_Body == nullptr)
        return;
    m_Body->SetLinearDamping(m_LinearDrag);
    // During a MoveRotation the damping must stay 0 for the body to reach its angle;
    // EndAngularOverride applies the stored drag later.
    if (!m_Pose.angularOverride)
        m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode & 1)
        CheckConsistency();
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    // Remembered before CreateBody sets m_Body, since the collider pass below depends on whether
    // the body is new.
    const bool created = active && m_Body == nullptr;
    if (created)
        CreateBody();
    // With neither of these mode bits set, the stored fields are pushed onto the body one after
    // another, as it may still hold older values.
    if ((mode & (1 | 4)) == 0 && m_Body != nullptr)
    {
        SetMass(m_Mass);
        SetDrag(m_LinearDrag, m_AngularDrag);
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        m_Body->SetFixedRotation(m_FixedAngle);
        // Needed again after SetFixedRotation, which has just overwritten the mass data set by the
        // calls above.
        RecalculateMassData();
        m_Pose.poseValid = false;
        m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepingMode(m_SleepingMode);
    }
    // The colliders below move onto the new body: all of them for a component made by code, and those
    // that woke first and went to a body further up or the ground for any other wake-up.
    if (gameObject != nullptr && m_Body != nullptr && ((mode & 4) != 0 || created))
    {
        DynamicArray<Component*> colliders(kMemTempAlloc);
        CollectComponentsInChildren(*gameObject, false, ClassID(Collider2D), colliders);
        for (Component* component : colliders)
        {
            auto* collider = static_cast<Collider2D*>(component);
            if (!collider->GetEnabled())
                continue;
            // Without that mode bit a collider moves just if it has fixtures, sits on another
            // body, and the search up from its own object ends here. A collider below a nested
            // active rigidbody thus stays with the nested one.
            if ((mode & 4) != 0 || (collider->GetFixtureCount() > 0 && collider->GetAttachedRigidbody() != this &&
                                    FindRigidbody(collider->GetGameObjectPtr(), nullptr) == this))
                collider->Recreate(true, nullptr);
        }
    }
}

void Rigidbody2D::Deactivate(int mode)
{
    // The body goes before the base class deactivates, while the GameObject can still be asked
    // whether it is active.
    DestroyBody(mode, true);
    Super::Deactivate(mode);
}

// Takes everything that refers to the body off it before the body itself goes: colliders, listener
// entries, joints, then leftover fixtures. Box2D frees attached fixtures and joints along with a
// body, which would leave their components holding dead pointers.
void Rigidbody2D::DestroyBody(int deactivateMode, bool moveColliders)
{
    if (m_Body == nullptr)
        return;
    if (GetPhysics2DWorld() == nullptr)
    {
        // The world went first (shut-down) and took its bodies with it.
        m_Body = nullptr;
        m_DepthNode.RemoveFromList();
        m_Pose.interpolationNode.RemoveFromList();
        return;
    }
    if (moveColliders && m_Body->GetFixtureList() != nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        const bool stillActive = gameObject != nullptr && gameObject->IsActive();
        for (Collider2D* collider : CollidersOnBody(m_Body))
        {
            // On an object that is still active just this component is leaving, so the colliders
            // live on and are recreated off this body. If the whole object is going inactive,
            // their fixtures are simply removed.
            if (stillActive)
                collider->Recreate(true, this);
            else
                collider->DestroyFixtures(false);
        }
    }
    // Done while the component is still intact, so the listener keeps no reference to a body about
    // to vanish.
    GetCollisionListener2D().ForgetRigidbody(this);
    DestroyJoints(deactivateMode == 2 || deactivateMode == 3);
    // Fixtures still here belong to colliders that could not move (the world goes away with them).
    for (Collider2D* collider : CollidersOnBody(m_Body))
        collider->DestroyFixtures(false);
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyBody(m_Body);
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->UnregisterBody(*this);
    else
    {
        // Without a manager to unregister from, the list nodes are unlinked here, or the lists
        // would point at a dead component.
        m_DepthNode.RemoveFromList();
        m_Pose.interpolationNode.RemoveFromList();
    }
}

void Rigidbody2D::RebuildJoints()
{
    if (m_Body == nullptr)
        return;
    for (Joint2D* joint : JointsOnBody(m_Body))
        joint->Rebuild(false);
}

void Rigidbody2D::DestroyJoints(bool forget)
{
    if (m_Body == nullptr)
        return;
    for (Joint2D* joint : JointsOnBody(m_Body))
        joint->DestroyJoint(forget);
}

void Rigidbody2D::EndAngularOverride()
{
    if (!m_Pose.angularOverride)
        return;
    // Cleared even when there is no body, so a body created later does not start inside an old
    // override.
    m_Pose.angularOverride = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetAngularVelocity(m_Pose.savedAngularVelocity);
        if (m_Pose.savedAngularVelocity != 0.0f)
            m_Body->SetAwake(true);
    }
    // Restores the drag from the field, which also picks up a SetDrag made during the override.
    m_Body->SetAngularDamping(m_AngularDrag);
}

// Turns towards an angle in radians by choosing the angular velocity that covers the difference in
// one fixed step, so the solver still sees contacts on the way.
void Rigidbody2D::MoveRotation(float angle)
{
    if (m_Body == nullptr)
        return;
    float delta = angle - m_Body->GetAngle();
    // Wraps the difference to the short way round. From 3.0 to -3.0 it is -6.0, which becomes
    // about 0.283; at a step of 0.02 that is about 14.2 radians per second.
    delta = std::atan2(std::sin(delta), std::cos(delta));
    // Saved on the first call alone: a second call during the override would store the temporary
    // velocity as the one to restore.
    if (!m_Pose.angularOverride)
        m_Pose.savedAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody)
    {
        const float velocity = delta / FixedStep();
        m_Body->SetAngularVelocity(velocity);
        if (velocity != 0.0f)
            m_Body->SetAwake(true);
    }
    // Damping would slow the turn and leave it short of the angle.
    m_Body->SetAngularDamping(0.0f);
    m_Pose.angularOverride = true;
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f(0, 0);
    const b2Vec2 v = m_Body->GetLinearVelocity();
    return Vector2f(v.x, v.y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_Body == nullptr)
        return;
    m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        m_Body->SetAwake(true);
}

float Rigidbody2D::GetAngularVelocityDegrees() const
{
    return m_Body != nullptr ? m_Body->GetAngularVelocity() * kRadToDeg : 0.0f;
}

void Rigidbody2D::SetAngularVelocityDegrees(float degrees)
{
    if (m_Body == nullptr)
        return;
    // Box2D works in radians: 90 degrees per second becomes about 1.5708.
    m_Body->SetAngularVelocity(degrees / kRadToDeg);
    if (degrees != 0.0f)
        m_Body->SetAwake(true);
}

void Rigidbody2D::AddForce(const Vector2f& force, bool asImpulse)
{
    // Sleeping bodies are not woken by this call; the force is dropped, so a caller that wants
    // movement calls WakeUp first.
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody || !m_Body->IsAwake())
        return;
    if (asImpulse)
    {
        // An impulse changes the velocity at once by impulse over mass: (6, 0) on a mass of 2 adds
        // 3 to x. A plain force in the other branch acts through the next step instead.
        const float inverseMass = m_Body->GetMass() > 0.0f ? 1.0f / m_Body->GetMass() : 0.0f;
        m_Body->SetLinearVelocity(m_Body->GetLinearVelocity() + inverseMass * b2Vec2(force.x, force.y));
    }
    else
        m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), false);
}

// Without a body the answer is false, the same as for an awake one.
bool Rigidbody2D::IsSleeping() const { return m_Body != nullptr && !m_Body->IsAwake(); }

void Rigidbody2D::WakeUp()
{
    if (m_Body != nullptr)
        m_Body->SetAwake(true);
}

void Rigidbody2D::ResetBody()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        m_Body->SetAngularVelocity(0.0f);
    }
    // The body has jumped to the origin, so its joints are rebuilt against the new pose.
    RebuildJoints();
}

// Climbs from the object itself through its parents to the nearest active rigidbody. The excluded
// one and inactive ones are passed over and the climb goes on above them; null means that nothing
// was found up to the root.
Rigidbody2D* Rigidbody2D::FindRigidbody(const GameObject* gameObject, const Rigidbody2D* excluded)
{
    for (const GameObject* current = gameObject; current != nullptr;)
    {
        auto* body = static_cast<Rigidbody2D*>(current->FindComponentExactClassID(ClassID(Rigidbody2D)));
        if (body != nullptr && body != excluded && current->IsActive())
            return body;
        Transform* transform = current->GetTransformComponent();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

// Carries a transform change over to the body. The order matters: own writes are filtered out
// first, then the pose is compared with the last written one before that is replaced, and the
// joints are rebuilt last, against the final pose.
void Rigidbody2D::TransformChanged(int mask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    const bool messagesEnabled = manager == nullptr || manager->GetTransformMessagesEnabled();
    // While messages are off, changes from this body's own write are ignored, and so are those to
    // an awake dynamic body. Kinematic and sleeping bodies still follow, for instance when a
    // parent moves them.
    if (!messagesEnabled)
    {
        if (m_Pose.writingTransform)
            return;
        if (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake())
            return;
    }
    // A new parent can change the body's depth in the hierarchy, so it is registered again.
    if ((mask & Transform::kParentChanged) && manager != nullptr)
        manager->RegisterBody(*this);

    const bool positionChanged = (mask & Transform::kPositionChanged) != 0;
    const bool rotationChanged = (mask & Transform::kRotationChanged) != 0;
    if (positionChanged || rotationChanged)
    {
        Transform* transform = GetGameObject().GetTransformComponent();
        Physics2DPose pose;
        transform->GetPositionAndRotation(pose.position, pose.rotation);
        bool realMove = positionChanged;
        // An interpolated transform can lag behind the body, so a change that leaves x and y where
        // they were last written must not drag the body back. With x last written as 2.0, a new
        // 2.00005 is no real move, while 2.001 is.
        if (positionChanged && m_Interpolate == kInterpolate && m_Pose.poseValid &&
            std::fabs(pose.position.x - m_Pose.lastWritten.position.x) < 0.0001f &&
            std::fabs(pose.position.y - m_Pose.lastWritten.position.y) < 0.0001f)
            realMove = false;
        m_Pose.lastWritten = pose;
        // The part that did not change comes from the body itself, as its value may be ahead of
        // the transform's.
        const b2Vec2 position = positionChanged ? b2Vec2(pose.position.x, pose.position.y) : m_Body->GetPosition();
        const float angle = rotationChanged ? ZAngleOfRotation(pose.rotation) : m_Body->GetAngle();
        if ((rotationChanged || realMove) && position.IsValid() && std::isfinite(angle))
        {
            m_Body->SetTransform(position, angle);
            m_Body->SetAwake(true);
            m_Pose.current = pose;
        }
        // Just a change that arrives with messages on makes the stored pose stale and ends a
        // running MoveRotation.
        if (messagesEnabled)
        {
            if (realMove)
                m_Pose.poseValid = false;
            if (rotationChanged)
                EndAngularOverride();
        }
    }
    // Scale changes leave the body's pose alone but still call for new joints.
    if (mask & (Transform::kPositionChanged | Transform::kRotationChanged | Transform::kScaleChanged))
        RebuildJoints();
}

// Applies an animator's motion to the body once, with the handled flag as the guard. A kinematic
// body is placed directly; any other gets a velocity, so that the solver can still stop it at
// obstacles.
void ApplyRootMotion2D(Rigidbody2D& rigidbody, AnimatorRootMotion& motion)
{
    b2Body* body = rigidbody.GetBody();
    if (body == nullptr || motion.handled)
        return;
    const float angle = ZAngleOfRotation(motion.rotation);
    if (body->GetType() == b2_kinematicBody)
        body->SetTransform(body->GetPosition() + b2Vec2(motion.deltaPosition.x, motion.deltaPosition.y), angle);
    else
    {
        if (rigidbody.m_GravityScale > 0.0f)
        {
            const Vector2f gravity = GetPhysics2DRunValues().gravity;
            // Cancels the share of gravity that the animation takes over. With weight 0, scale 1,
            // mass 2 and gravity -9.81 the force is +19.62, just the body's weight; with weight 1
            // it is 0.
            const float scale = -(1.0f - motion.gravityWeight) * rigidbody.m_GravityScale * rigidbody.m_Mass;
            body->ApplyForceToCenter(b2Vec2(gravity.x * scale, gravity.y * scale), false);
        }
        TimeManager* time = GetTimeManagerPtr();
        // Turns the frame's movement into a velocity; without a time manager the factor 0 yields
        // no animated speed.
        const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        const Quaternionf rotation = rigidbody.GetGameObject().GetTransform().GetRotation();
        // Blending happens in the object's own frame, so y below means its up direction even when
        // it is rotated.
        const Quaternionf inverse = Conjugate(rotation);
        const Vector3f lr = RotateVectorByQuat(inverse, motion.deltaPosition * inverseDelta);
        const b2Vec2 v = body->GetLinearVelocity();
        const Vector3f lv = RotateVectorByQuat(inverse, Vector3f(v.x, v.y, 0.0f));
        // Sideways speed comes from the animation, while y is mixed by the gravity weight: with
        // weight 0.25, a body speed of -4 and an animated 2, it is -1 + 1.5 = 0.5.
        const Vector3f local(lr.x, motion.gravityWeight * lv.y + (1.0f - motion.gravityWeight) * lr.y, lr.z);
        const Vector3f world = RotateVectorByQuat(rotation, local);
        body->SetLinearVelocity(b2Vec2(world.x, world.y));
        if (world.x != 0.0f || world.y != 0.0f)
            body->SetAwake(true);
        // The turn goes through the velocity override as well, so the body is not placed at the
        // angle outright.
        rigidbody.MoveRotation(angle);
    }
    body->SetAwake(true);
    motion.handled = true;
}
