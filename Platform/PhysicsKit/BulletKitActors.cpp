/*
 * Implements an actor on top of one Bullet collision object, which is a rigid body when the
 * description has a body and a static object when it has none. Callers work in the actor's frame,
 * while Bullet's object sits at the centre of mass; m_MassFrame links the two. Changes to shapes
 * go through Rebuild and changes to mass or flags through ApplyBodyFlags, and both take the object
 * out of the world and put it back. BeforeStep and AfterStep are meant to surround each simulation
 * step. Trigger shapes are separate collision objects that SyncTriggers moves along with the
 * actor.
 */
#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/BulletKitInternal.h"

namespace PhysicsKit
{
namespace
{
// The comparison is exact, with no tolerance. A shape that is off by a rounding error merely stays
// in the compound, which is slower but gives the same placement.
bool IsIdentity(const btTransform& t)
{
    const btMatrix3x3& b = t.getBasis();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (b[i][j] != (i == j ? 1 : 0))
                return false;
    return t.getOrigin().isZero();
}

// Turns frozen-axis bits into Bullet's per-axis factors: with only the x bit set the result is (0,
// 1, 1), which blocks motion on x.
btVector3 FreedAxes(uint32_t flags, uint32_t x, uint32_t y, uint32_t z)
{
    return btVector3((flags & x) ? 0 : 1, (flags & y) ? 0 : 1, (flags & z) ? 0 : 1);
}
} // namespace

// The object starts with the empty shape and outside the world. Its shapes are made next, and
// Rebuild at the end gives it the real collision shape and adds it.
BulletActor::BulletActor(BulletScene& scene, const KitActorDesc& desc)
    : m_Scene(scene), m_UserData(desc.userData), m_Group(desc.group), m_Compound(std::make_unique<btCompoundShape>(false))
{
    m_Tag.actor = this;
    if (desc.body != nullptr)
    {
        const KitBodyDesc& b = *desc.body;
        m_Mass = b.mass;
        m_Inertia = ToBt(b.massSpaceInertia);
        m_LinearDamping = b.linearDamping;
        m_AngularDamping = b.angularDamping;
        m_Flags = b.flags;
        m_MaxAngularVelocity = b.maxAngularVelocity;
        m_SleepLinear = b.sleepLinearVelocity;
        m_SleepAngular = b.sleepAngularVelocity;
        m_SolverIterations = b.solverIterationCount;
        m_ContactReportThreshold = b.contactReportThreshold;
        btRigidBody::btRigidBodyConstructionInfo info(m_Mass, nullptr, &m_EmptyShape, m_Inertia);
        auto body = std::make_unique<btRigidBody>(info);
        // m_Object owns the body; m_Body is a plain pointer to the same object and stays null for
        // a static actor. The other methods use that null to tell the two kinds apart.
        m_Body = body.get();
        m_Object = std::move(body);
        // Damping is applied in BeforeStep with a different formula, so Bullet's own is switched
        // off to avoid damping twice.
        m_Body->setDamping(0, 0);
        m_Body->setLinearVelocity(ToBt(b.linearVelocity));
        m_Body->setAngularVelocity(ToBt(b.angularVelocity));
    }
    else
    {
        m_Object = std::make_unique<btCollisionObject>();
        m_Object->setCollisionShape(&m_EmptyShape);
        m_Object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        m_Object->setActivationState(ISLAND_SLEEPING);
    }
    m_Object->setUserPointer(&m_Tag);
    m_Object->setWorldTransform(ToBt(desc.globalPose));
    // Bullet derives a kinematic body's velocity from the gap between these two poses, so they
    // start out equal.
    m_Object->setInterpolationWorldTransform(ToBt(desc.globalPose));
    // Invalid descriptions are skipped, so the actor can end up with fewer shapes than described,
    // and GetShape's index counts only those made.
    for (const KitShapeDesc& shape : desc.shapes)
        if (shape.IsValid())
        {
            m_Shapes.push_back(std::make_unique<BulletShape>(*this, shape));
            m_Scene.NewShapeID(*m_Shapes.back());
        }
    Rebuild();
}

BulletActor::~BulletActor()
{
    // Comes first, because the world must not keep pointers to an object and shapes that are about
    // to be destroyed.
    RemoveFromWorld();
    for (auto& shape : m_Shapes)
        m_Scene.ForgetShape(*shape);
}

KitScene& BulletActor::GetScene() const { return m_Scene; }

KitShape* BulletActor::GetShape(int index) const
{
    return index >= 0 && index < int(m_Shapes.size()) ? m_Shapes[size_t(index)].get() : nullptr;
}

// Returns null for an invalid description. The actor owns the shape; the pointer stays good when
// m_Shapes grows, because only the unique_ptr moves.
KitShape* BulletActor::CreateShape(const KitShapeDesc& desc)
{
    if (!desc.IsValid())
        return nullptr;
    auto shape = std::make_unique<BulletShape>(*this, desc);
    BulletShape* made = shape.get();
    m_Scene.NewShapeID(*made);
    m_Shapes.push_back(std::move(shape));
    Rebuild();
    return made;
}

void BulletActor::ReleaseShape(KitShape& shape)
{
    // A shape that belongs to another actor is not found, and the call then does nothing.
    auto it = std::find_if(m_Shapes.begin(), m_Shapes.end(), [&](const auto& s) { return s.get() == &shape; });
    if (it == m_Shapes.end())
        return;
    // The collision object still refers to the shape, so it leaves the world before the shape is
    // erased. Rebuild then gives it a collision shape made from those that remain.
    RemoveFromWorld();
    m_Scene.ForgetShape(**it);
    m_Scene.DetachCloth(**it);
    m_Shapes.erase(it);
    Rebuild();
}

// The world transform is actor * m_MassFrame, and this undoes the second factor. With the mass
// centre at (0, 1, 0) and no rotation, a body at (0, 1, 0) means an actor at the origin.
btTransform BulletActor::GetActorTransform() const { return m_Object->getWorldTransform() * m_MassFrame.inverse(); }

KitPose BulletActor::GetGlobalPose() const { return ToKit(GetActorTransform()); }

void BulletActor::SetActorTransform(const btTransform& actor, bool teleport)
{
    const btTransform world = actor * m_MassFrame;
    m_Object->setWorldTransform(world);
    // Setting both poses makes this a jump without velocity. Without a teleport the old
    // interpolation pose stays, and a kinematic body gets its velocity from the difference.
    if (teleport)
        m_Object->setInterpolationWorldTransform(world);
    if (m_Body != nullptr)
        m_Body->updateInertiaTensor(); // the world inertia turns with the body
    if (m_InWorld)
        m_Scene.GetWorld().updateSingleAabb(m_Object.get());
    // True for static actors as well as for sleeping bodies, so moving either one is passed on to
    // the scene.
    if (IsSleeping())
        m_Scene.StirStatics();
    SyncTriggers();
}

void BulletActor::SetGlobalPose(const KitPose& pose) { SetActorTransform(ToBt(pose), true); }

void BulletActor::SetGlobalPosition(const KitVec3& position)
{
    btTransform t = GetActorTransform();
    t.setOrigin(ToBt(position));
    SetActorTransform(t, true);
}

void BulletActor::SetGlobalOrientation(const KitQuat& rotation)
{
    btTransform t = GetActorTransform();
    t.setRotation(ToBt(rotation).normalized());
    SetActorTransform(t, true);
}

// A kinematic target: the step derives the body's velocity from the last pose to this one.
void BulletActor::MoveGlobalPose(const KitPose& pose)
{
    if (m_Body == nullptr)
        return;
    // A body that is not kinematic has no target to follow, so it is placed at the pose at once.
    // Static actors were already turned away above.
    if (!IsKinematic())
    {
        SetGlobalPose(pose);
        return;
    }
    SetActorTransform(ToBt(pose), false);
}

void BulletActor::MoveGlobalPosition(const KitVec3& position)
{
    // SetActorTransform writes the pose immediately, so moving the position and then the
    // orientation before one step combines both.
    KitPose pose = GetGlobalPose();
    pose.position = position;
    MoveGlobalPose(pose);
}

void BulletActor::MoveGlobalOrientation(const KitQuat& rotation)
{
    KitPose pose = GetGlobalPose();
    pose.rotation = rotation;
    MoveGlobalPose(pose);
}

KitVec3 BulletActor::GetLinearVelocity() const
{
    if (m_Body == nullptr)
        return KitVec3{};
    // The body's velocity is its mass centre's; the actor frame's origin moves with the spin as well.
    const btVector3 offset = m_Object->getWorldTransform().getBasis() * -m_MassFrame.getOrigin();
    return ToKit(m_Body->getLinearVelocity() + m_Body->getAngularVelocity().cross(offset));
}

void BulletActor::SetLinearVelocity(const KitVec3& velocity)
{
    if (m_Body == nullptr)
        return;
    // The inverse of GetLinearVelocity, using the spin of this moment. When both velocities are to
    // be set, set the angular one first, as a later change of spin alters the velocity at the
    // actor's origin.
    const btVector3 offset = m_Object->getWorldTransform().getBasis() * -m_MassFrame.getOrigin();
    m_Body->setLinearVelocity(ToBt(velocity) - m_Body->getAngularVelocity().cross(offset));
}

KitVec3 BulletActor::GetAngularVelocity() const { return m_Body ? ToKit(m_Body->getAngularVelocity()) : KitVec3{}; }

void BulletActor::SetAngularVelocity(const KitVec3& velocity)
{
    if (m_Body != nullptr)
        m_Body->setAngularVelocity(ToBt(velocity));
}

void BulletActor::AddForce(const KitVec3& force, KitForceMode mode, bool wakeUp)
{
    // Static and kinematic actors take no forces, and the call does not wake anything.
    if (m_Body == nullptr || IsKinematic())
        return;
    const btVector3 f = ToBt(force);
    // Forces and accelerations gather until the next step, while impulses and velocity changes act
    // on the velocity at once.
    switch (mode)
    {
    case kForce:
        m_Body->applyCentralForce(f);
        break;
    case kImpulse:
        m_Body->applyCentralImpulse(f);
        break;
    case kVelocityChange:
        // Bullet's force and impulse calls apply the linear factor themselves. Here the velocity
        // is written directly, so the factor is needed to keep frozen axes still.
        m_Body->setLinearVelocity(m_Body->getLinearVelocity() + f * m_Body->getLinearFactor());
        break;
    case kAcceleration:
        // The mass cancels out in the step: an acceleration of 10 on a mass of 2 becomes a force
        // of 20.
        m_Body->applyCentralForce(f * m_Mass);
        break;
    }
    if (wakeUp)
        m_Body->activate(true);
}

void BulletActor::AddLocalForce(const KitVec3& force, KitForceMode mode, bool wakeUp)
{
    // Only the rotation is used, because a force is a direction and must not be shifted by the
    // actor's position.
    AddForce(ToKit(GetActorTransform().getBasis() * ToBt(force)), mode, wakeUp);
}

void BulletActor::AddTorque(const KitVec3& torque, KitForceMode mode, bool wakeUp)
{
    if (m_Body == nullptr || IsKinematic())
        return;
    const btVector3 t = ToBt(torque);
    switch (mode)
    {
    case kForce:
        m_Body->applyTorque(t);
        break;
    case kImpulse:
        m_Body->applyTorqueImpulse(t);
        break;
    case kVelocityChange:
        m_Body->setAngularVelocity(m_Body->getAngularVelocity() + t * m_Body->getAngularFactor());
        break;
    case kAcceleration:
    {
        // Bullet keeps the inverse of the world inertia, so it is inverted back to turn an angular
        // acceleration into a torque. With an inertia of 3 about an axis, an acceleration of 2
        // becomes a torque of 6.
        const btMatrix3x3& invInertia = m_Body->getInvInertiaTensorWorld();
        m_Body->applyTorque(invInertia.inverse() * t);
        break;
    }
    }
    if (wakeUp)
        m_Body->activate(true);
}

void BulletActor::AddLocalTorque(const KitVec3& torque, KitForceMode mode, bool wakeUp)
{
    AddTorque(ToKit(GetActorTransform().getBasis() * ToBt(torque)), mode, wakeUp);
}

void BulletActor::SetMass(float mass)
{
    // Written as a negated comparison so that NaN is rejected together with zero and negative
    // masses. The stored inertia is not rescaled to the new mass.
    if (!(mass > 0.0f) || !std::isfinite(mass))
        return;
    m_Mass = mass;
    ApplyBodyFlags();
}

void BulletActor::SetCMassOffsetLocalPosition(const KitVec3& position)
{
    // Has to be read before m_MassFrame changes, since the actor's pose is computed from it.
    // Putting it back afterwards moves the body's centre and leaves the actor where it was.
    const btTransform actor = GetActorTransform();
    m_MassFrame = btTransform(btQuaternion::getIdentity(), ToBt(position));
    RemoveFromWorld();
    SetActorTransform(actor, true);
    // The shapes are placed relative to the mass centre, so they have to be laid out again.
    Rebuild();
}

void BulletActor::SetMassSpaceInertiaTensor(const KitVec3& inertia)
{
    m_Inertia = ToBt(inertia);
    ApplyBodyFlags();
}

// Sets mass, mass centre and inertia from the solid shapes; a positive totalMass takes precedence
// over density. Volumes 1 and 3 at x = 0 and x = 4 with density 2 give a mass of 8 centred at x =
// 3. When it returns false, nothing has been changed.
bool BulletActor::UpdateMassFromShapes(float density, float totalMass)
{
    if (m_Body == nullptr)
        return false;
    float volume = 0.0f;
    btVector3 centre(0, 0, 0);
    for (const auto& shape : m_Shapes)
        if (shape->IsSolid())
        {
            // The small floor keeps the total above zero when a solid shape reports no volume, so
            // the divisions below are defined.
            const float v = std::max(shape->GetVolume(), 1e-9f);
            volume += v;
            centre += ToBt(shape->GetLocalPose().position) * v;
        }
    if (volume <= 0.0f)
        return false;
    centre /= volume;
    const float mass = totalMass > 0.0f ? totalMass : density * volume;
    if (!(mass > 0.0f))
        return false;
    // Inertia about the centre of mass, kept on the actor's axes (parallel axes, diagonal only).
    btVector3 inertia(0, 0, 0);
    for (const auto& shape : m_Shapes)
        if (shape->IsSolid())
        {
            // The mass is shared out by volume: in the example the shapes get 2 and 6.
            const float m = mass * std::max(shape->GetVolume(), 1e-9f) / volume;
            btVector3 local;
            shape->GetBulletShape()->calculateLocalInertia(m, local);
            const btTransform pose = ToBt(shape->GetLocalPose());
            const btMatrix3x3 r = pose.getBasis();
            // R * diagonal * R transposed turns the shape's own inertia onto the actor's axes. The
            // terms off the diagonal are dropped below.
            const btMatrix3x3 rotated = r.scaled(local) * r.transpose();
            const btVector3 d = pose.getOrigin() - centre;
            // The shift from the shape's centre to the common one adds m times the squared
            // distance from each axis. In the example, mass 6 at d = (1, 0, 0) adds 6 to y and z
            // and nothing to x, and mass 2 at d = (-3, 0, 0) adds 18 to each.
            inertia += btVector3(rotated[0][0] + m * (d.y() * d.y() + d.z() * d.z()),
                                 rotated[1][1] + m * (d.x() * d.x() + d.z() * d.z()),
                                 rotated[2][2] + m * (d.x() * d.x() + d.y() * d.y()));
        }
    m_Mass = mass;
    m_Inertia = inertia;
    // Read before the mass frame is replaced, so that the actor keeps its place while the body's
    // centre moves.
    const btTransform actor = GetActorTransform();
    m_MassFrame = btTransform(btQuaternion::getIdentity(), centre);
    RemoveFromWorld();
    m_Object->setWorldTransform(actor * m_MassFrame);
    m_Object->setInterpolationWorldTransform(actor * m_MassFrame);
    Rebuild();
    return true;
}

void BulletActor::RaiseBodyFlag(uint32_t bits)
{
    m_Flags |= bits;
    ApplyBodyFlags();
}

void BulletActor::ClearBodyFlag(uint32_t bits)
{
    m_Flags &= ~bits;
    ApplyBodyFlags();
}

bool BulletActor::IsSleeping() const
{
    // Static actors count as asleep. A kinematic body does not, because ApplyBodyFlags bars it
    // from deactivation.
    if (m_Body == nullptr)
        return true;
    return m_Body->getActivationState() == ISLAND_SLEEPING;
}

// The argument is ignored; activate restarts Bullet's own idle timer instead.
void BulletActor::WakeUp(float)
{
    if (m_Body != nullptr && !IsKinematic())
        m_Body->activate(true);
}

void BulletActor::PutToSleep()
{
    if (m_Body != nullptr && !IsKinematic())
    {
        m_Body->setActivationState(ISLAND_SLEEPING);
        // The velocities are cleared so that the body does not resume its old motion when
        // something wakes it.
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
    }
}

void BulletActor::SaveBodyToDesc(KitBodyDesc& desc) const
{
    desc.mass = m_Mass;
    desc.massSpaceInertia = ToKit(m_Inertia);
    desc.linearDamping = m_LinearDamping;
    desc.angularDamping = m_AngularDamping;
    desc.flags = m_Flags;
    // This and the two sleep velocities are saved as set. A negative value, which means the SDK's
    // default, stays negative, so an actor made from the description still follows that default.
    desc.maxAngularVelocity = m_MaxAngularVelocity;
    desc.sleepLinearVelocity = m_SleepLinear;
    desc.sleepAngularVelocity = m_SleepAngular;
    desc.solverIterationCount = m_SolverIterations;
    desc.contactReportThreshold = m_ContactReportThreshold;
    desc.linearVelocity = GetLinearVelocity();
    desc.angularVelocity = GetAngularVelocity();
    desc.wakeUpCounter = IsSleeping() ? 0.0f : 0.39999998f;
}

float BulletActor::GetMaxAngularVelocity() const
{
    // The default is looked up on each call, so a change to the SDK parameter affects bodies that
    // have no limit of their own.
    return m_MaxAngularVelocity >= 0 ? m_MaxAngularVelocity : m_Scene.GetSDK().GetParameter(kParamMaxAngularVelocity);
}

// Pushes the stored settings into Bullet's body, and is run again whole after a change to any of
// them. The body has to be out of the world meanwhile, because Bullet sorts bodies into static,
// kinematic and moving ones when they are added.
void BulletActor::ApplyBodyFlags()
{
    if (m_Body == nullptr)
        return;
    const bool wasInWorld = m_InWorld;
    RemoveFromWorld();
    const bool kinematic = IsKinematic();
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    m_Body->setCollisionFlags(flags);
    // Bullet expects a kinematic body to have no mass. m_Mass and m_Inertia keep the real values,
    // which return when the kinematic flag is cleared.
    m_Body->setMassProps(kinematic ? 0.0f : m_Mass, kinematic ? btVector3(0, 0, 0) : m_Inertia);
    // Bullet refreshes the world inverse inertia only when it moves a body: torques before the first step
    // would use the old one.
    m_Body->updateInertiaTensor();
    m_Body->setLinearFactor(FreedAxes(m_Flags, kBodyFrozenPosX, kBodyFrozenPosY, kBodyFrozenPosZ));
    m_Body->setAngularFactor(FreedAxes(m_Flags, kBodyFrozenRotX, kBodyFrozenRotY, kBodyFrozenRotZ));
    // Keeps Bullet from giving the body the world's gravity when it is added or when that gravity
    // changes.
    m_Body->setFlags((m_Flags & kBodyDisableGravity) ? BT_DISABLE_WORLD_GRAVITY : 0);
    const BulletSDK& sdk = m_Scene.GetSDK();
    // The SDK parameter is a squared speed and Bullet wants the speed itself: 0.25 becomes 0.5.
    // The max keeps a negative parameter from producing NaN.
    const float sleepLinear = m_SleepLinear >= 0 ? m_SleepLinear : std::sqrt(std::max(0.0f, sdk.GetParameter(kParamSleepLinearVelocitySquared)));
    const float sleepAngular = m_SleepAngular >= 0 ? m_SleepAngular : std::sqrt(std::max(0.0f, sdk.GetParameter(kParamSleepAngularVelocitySquared)));
    m_Body->setSleepingThresholds(sleepLinear, sleepAngular);
    // A kinematic body must not fall asleep, or its moves would go unnoticed. Leaving that state
    // takes forceActivationState, since setActivationState does not override DISABLE_DEACTIVATION.
    if (kinematic)
        m_Body->setActivationState(DISABLE_DEACTIVATION);
    else if (m_Body->getActivationState() == DISABLE_DEACTIVATION)
        m_Body->forceActivationState(ACTIVE_TAG);
    // A body without shapes is not added here unless it was already in the world on entry.
    if (wasInWorld || !m_Shapes.empty())
        AddToWorld();
}

void BulletActor::Rebuild()
{
    // Must run before MakeTriggerObject below, because it takes out of the world the trigger
    // objects that exist at this moment.
    RemoveFromWorld();
    while (m_Compound->getNumChildShapes() > 0)
        m_Compound->removeChildShapeByIndex(m_Compound->getNumChildShapes() - 1);
    // Shape poses are given in the actor's frame, while the compound's children are placed from
    // the mass centre. A shape at (0, 1, 0) with the centre at (0, 1, 0) ends up at the identity
    // and can go without the compound.
    const btTransform toMass = m_MassFrame.inverse();
    float ccdRadius = 0.0f;
    BulletShape* solid = nullptr;
    for (auto& shape : m_Shapes)
    {
        shape->MakeTriggerObject(shape->IsTrigger());
        if (shape->IsSolid())
        {
            m_Compound->addChildShape(toMass * ToBt(shape->GetLocalPose()), shape->GetBulletShape());
            // Remembers the last solid shape. It is read only when the compound has exactly one
            // child, so it is then that child.
            solid = shape.get();
        }
        if (auto* skeleton = static_cast<BulletCCDSkeleton*>(shape->GetCCDSkeleton()))
            ccdRadius = ccdRadius > 0 ? std::min(ccdRadius, skeleton->GetRadius()) : skeleton->GetRadius();
    }
    // One shape in the body's own frame goes without the compound: Bullet's compound pairs cost several
    // times the shape's own.
    btCollisionShape* collision = &m_EmptyShape;
    if (m_Compound->getNumChildShapes() == 1 && IsIdentity(m_Compound->getChildTransform(0)))
        collision = solid->GetBulletShape();
    else if (m_Compound->getNumChildShapes() > 0)
        collision = m_Compound.get();
    m_Object->setCollisionShape(collision);
    if (m_Body != nullptr)
    {
        // Zero leaves Bullet's continuous detection off. Otherwise the body is swept when it moves
        // farther than this radius in one step.
        m_Body->setCcdMotionThreshold(ccdRadius);
        m_Body->setCcdSweptSphereRadius(ccdRadius);
        ApplyBodyFlags(); // adds to the world
    }
    else
        AddToWorld();
    m_Scene.UpdateSolverIterations();
}

// Bullet does not move trigger objects with the body, so this runs after each change of pose and
// after each step. Their bounding boxes can be refreshed only while they are in the world.
void BulletActor::SyncTriggers()
{
    for (auto& shape : m_Shapes)
        if (btCollisionObject* trigger = shape->GetTriggerObject())
        {
            shape->SyncTriggerObject();
            if (m_InWorld)
                m_Scene.GetWorld().updateSingleAabb(trigger);
        }
}

void BulletActor::AddToWorld()
{
    // Makes a second call harmless; Bullet must not be given the same object twice.
    if (m_InWorld)
        return;
    btDiscreteDynamicsWorld& world = m_Scene.GetWorld();
    if (m_Body != nullptr)
        world.addRigidBody(m_Body);
    else
        world.addCollisionObject(m_Object.get());
    // Comes after the adding, because addRigidBody may itself assign the world's gravity to the
    // body.
    if (m_Body != nullptr && !(m_Flags & kBodyDisableGravity))
        m_Body->setGravity(ToBt(m_Scene.GetGravity()));
    else if (m_Body != nullptr)
        m_Body->setGravity(btVector3(0, 0, 0));
    for (auto& shape : m_Shapes)
        if (btCollisionObject* trigger = shape->GetTriggerObject())
            world.addCollisionObject(trigger);
    // Set before SyncTriggers, which refreshes the triggers' boxes only when the flag is true.
    m_InWorld = true;
    m_Scene.StirStatics();
    SyncTriggers();
}

void BulletActor::RemoveFromWorld()
{
    // Callers can therefore remove the actor without first checking whether it is in the world.
    if (!m_InWorld)
        return;
    btDiscreteDynamicsWorld& world = m_Scene.GetWorld();
    for (auto& shape : m_Shapes)
        if (btCollisionObject* trigger = shape->GetTriggerObject())
            world.removeCollisionObject(trigger);
    if (m_Body != nullptr)
        world.removeRigidBody(m_Body);
    else
        world.removeCollisionObject(m_Object.get());
    m_InWorld = false;
}

void BulletActor::BeforeStep(float dt)
{
    if (m_Body == nullptr || IsKinematic() || dt <= 0.0f)
        return;
    // Damping as the engine's bodies expect it: v / (1 + dt d), with no upper limit on d.
    if (m_LinearDamping > 0)
        m_Body->setLinearVelocity(m_Body->getLinearVelocity() / (1.0f + dt * m_LinearDamping));
    if (m_AngularDamping > 0)
        m_Body->setAngularVelocity(m_Body->getAngularVelocity() / (1.0f + dt * m_AngularDamping));
    // Counted in a first pass because each wheel's step is told the total number of wheels.
    int wheels = 0;
    for (const auto& shape : m_Shapes)
        wheels += shape->IsWheel() ? 1 : 0;
    if (wheels > 0)
        for (const auto& shape : m_Shapes)
            if (shape->IsWheel())
                shape->StepWheel(dt, wheels);
}

void BulletActor::AfterStep()
{
    if (m_Body == nullptr)
        return;
    if (!IsKinematic())
    {
        // Spin above the limit is scaled down along its own axis: a speed of 14 with a limit of 7
        // is halved. A limit of 0 stops the spin, and a negative one means no limit.
        const float limit = GetMaxAngularVelocity();
        const btVector3 w = m_Body->getAngularVelocity();
        const float length = float(w.length());
        if (limit >= 0 && length > limit && length > 0)
            m_Body->setAngularVelocity(w * (limit / length));
    }
    // Runs for kinematic bodies too, so that their triggers keep up with them.
    SyncTriggers();
}
} // namespace PhysicsKit
