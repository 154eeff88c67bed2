/*
 * Turns joint descriptors into Bullet constraints and looks after them around each simulation
 * step. Build makes a hinge, a distance row or a six-degree constraint and registers it with the
 * world; BeforeStep then clears the load feedback, refreshes frames and applies spring forces, the
 * solver fills the feedback, and CheckBreak reads it afterwards. Project moves a body directly
 * when a six-degree joint has drifted too far. BodyOf and FrameOf must agree on the space of each
 * slot, since anchors and axes pass through both. The world holds raw pointers to constraints the
 * joint owns, so Destroy unregisters before it frees.
 */
#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/BulletKitInternal.h"

namespace PhysicsKit
{
namespace
{
// CheckBreak treats a break limit at or above this value, the largest finite float, as no limit.
constexpr float kLargest = 3.4028235e38f;
constexpr float kPi = 3.14159265f;

btVector3 Normalized(const KitVec3& v, const btVector3& fallback)
{
    const btVector3 b = ToBt(v);
    const btScalar length = b.length();
    // A NaN length fails the first comparison, so zero, tiny, infinite and NaN vectors alike give
    // the fallback.
    return length > 1e-6f && std::isfinite(length) ? b / length : fallback;
}

// Keeps the anchors of two bodies within [min, max] of each other: one one-sided row while outside.
class DistanceConstraint final : public btTypedConstraint
{
public:
    // The pivots are in each body's centre-of-mass space, as FrameOf returns them. The range and
    // flags are copied here, so later changes to them need a new constraint.
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB, const KitJointDesc& desc)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_Min(desc.minDistance), m_Max(desc.maxDistance),
          m_Flags(desc.distanceFlags), m_PivotA(pivotA), m_PivotB(pivotB)
    {
    }

    void SetPivots(const btVector3& a, const btVector3& b) { m_PivotA = a, m_PivotB = b; }
    // Measures only along the axes of the mask (bits 0-2), taken from a basis in A's space: a limit on
    // the sphere (or circle) of those axes.
    void SetAxes(uint32_t mask, const btMatrix3x3& basisA) { m_Axes = mask, m_BasisA = basisA; }

    // Distance, direction from B to A, and the anchors' offsets from the centres of mass.
    btScalar Measure(btVector3& n, btVector3& rA, btVector3& rB) const
    {
        // Only the rotation is applied, which leaves a world-oriented offset from the centre of
        // mass: the lever arm that the rows and the spring forces need.
        rA = m_rbA.getCenterOfMassTransform().getBasis() * m_PivotA;
        rB = m_rbB.getCenterOfMassTransform().getBasis() * m_PivotB;
        btVector3 d = (m_rbA.getCenterOfMassPosition() + rA) - (m_rbB.getCenterOfMassPosition() + rB);
        // Keeps the part of the separation that lies along the masked axes. With mask 3 and a
        // separation of (3, 4, 12) in that basis, (3, 4, 0) remains and the distance is 5.
        if (m_Axes != 0)
        {
            const btMatrix3x3 basis = m_rbA.getCenterOfMassTransform().getBasis() * m_BasisA;
            btVector3 along(0, 0, 0);
            for (int k = 0; k < 3; ++k)
                if (m_Axes & (1u << k))
                    along += basis.getColumn(k) * basis.getColumn(k).dot(d);
            d = along;
        }
        const btScalar length = d.length();
        // Coincident anchors have no direction, so a fixed unit vector stands in to avoid dividing
        // by zero.
        n = length > 1e-6f ? d / length : btVector3(0, 1, 0);
        return length;
    }

    // One-sided rows for each enabled end of the range, always present: inside the range they let the
    // anchors close the gap to the end within a step and no further, so a fall onto the end stops at it.
    void getInfo1(btConstraintInfo1* info) override
    {
        btVector3 n, rA, rB;
        const btScalar d = Measure(n, rA, rB);
        // The choice is stored because getInfo2 must fill exactly the rows counted here. Entry 0
        // is the far end and entry 1 the near end. The near end is left out when the anchors
        // coincide, as there is no meaningful direction to push along.
        m_Rows[0] = (m_Flags & kDistanceMaxEnabled) != 0;
        m_Rows[1] = (m_Flags & kDistanceMinEnabled) != 0 && m_Min > 0 && d > 1e-6f;
        info->m_numConstraintRows = int(m_Rows[0]) + int(m_Rows[1]);
        info->nub = 6 - info->m_numConstraintRows;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        btVector3 n, rA, rB;
        const btScalar d = Measure(n, rA, rB);
        // With these lever terms a row's velocity is the rate at which the distance grows, because
        // n points from B to A: (w x r) . n equals w . (r x n).
        const btVector3 angularA = rA.cross(n), angularB = -rB.cross(n);
        int row = 0;
        for (int end = 0; end < 2; ++end)
        {
            if (!m_Rows[end])
                continue;
            // Bullet lays rows out rowskip scalars apart, so every row's entries are offset by
            // that stride.
            const int at = row * info->rowskip;
            for (int k = 0; k < 3; ++k)
            {
                info->m_J1linearAxis[at + k] = n[k];
                info->m_J1angularAxis[at + k] = angularA[k];
                info->m_J2linearAxis[at + k] = -n[k];
                info->m_J2angularAxis[at + k] = angularB[k];
            }
            const bool far = end == 0;
            const btScalar gap = far ? m_Max - d : m_Min - d; // >= 0 inside for the far end, <= 0 for the near one
            const bool inside = far ? gap >= 0 : gap <= 0;
            // The error is the target rate of change of the distance. At 60 steps a second with a
            // maximum of 5, a distance of 4 gives 60, just enough to reach the end in one step. At
            // 5.5, outside, an erp of 0.2 gives -6, a gradual pull back instead of a full
            // correction at once.
            info->m_constraintError[row * info->rowskip] = info->fps * (inside ? btScalar(1) : info->erp) * gap;
            // The impulse signs make the rows one-sided: the far end may only pull the anchors
            // together and the near end may only push them apart. Slower motion inside the range
            // therefore gets no impulse.
            info->m_lowerLimit[row * info->rowskip] = far ? -SIMD_INFINITY : 0;
            info->m_upperLimit[row * info->rowskip] = far ? 0 : SIMD_INFINITY;
            ++row;
        }
    }

    // The base class requires both overrides; this constraint has no tunable parameters, so writes
    // are ignored and reads give 0.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

    btScalar m_Min, m_Max;
    uint32_t m_Flags;

private:
    btVector3 m_PivotA, m_PivotB;
    // Zero means no mask: the plain distance in all three dimensions.
    uint32_t m_Axes = 0;
    btMatrix3x3 m_BasisA = btMatrix3x3::getIdentity();
    bool m_Rows[2] = {false, false};
};

// The linear axes of a six-degree joint that are limited, as a mask.
uint32_t LimitedLinearAxes(const KitJointDesc& desc)
{
    // Bit 0 is x, bit 1 is y and bit 2 is z, so x and z limited with y locked or free gives 5.
    return uint32_t(desc.xMotion == kMotionLimited) | uint32_t(desc.yMotion == kMotionLimited) << 1 |
           uint32_t(desc.zMotion == kMotionLimited) << 2;
}

// The angle range an angular axis of a six-degree joint allows (as built: the middle axis of the
// rotation order at most a quarter turn); free gives an empty range.
void AngularRange(const KitJointDesc& desc, int axis, float& low, float& high)
{
    const int motion = axis == 0 ? desc.twistMotion : axis == 1 ? desc.swing1Motion : desc.swing2Motion;
    if (motion == kMotionLocked)
        low = high = 0;
    else if (motion == kMotionFree)
        low = 1, high = -1;
    else if (axis == 0)
        low = desc.twistLimitLow.value, high = desc.twistLimitHigh.value;
    else
    {
        // The cap stays just short of a quarter turn, where XYZ Euler angles become ambiguous. A
        // swing1 limit of 2 radians becomes about plus or minus 1.57, while swing2 keeps its full
        // value.
        const float limit = axis == 1 ? std::min(std::fabs(desc.swing1Limit.value), kPi * 0.5f - 1e-3f) : std::fabs(desc.swing2Limit.value);
        low = -limit, high = limit;
    }
}

void ApplyMotion(btGeneric6DofSpring2Constraint& c, int index, int motion, float limit)
{
    // Bullet reads equal limits as locked and a low limit above the high one as free. A limited
    // axis gets a symmetric range, so the sign of the limit does not matter.
    if (motion == kMotionLocked)
        c.setLimit(index, 0, 0);
    else if (motion == kMotionLimited)
        c.setLimit(index, -std::fabs(limit), std::fabs(limit));
    else
        c.setLimit(index, 1, -1);
}

void ApplyDrive(btGeneric6DofSpring2Constraint& c, int index, const KitDriveDesc& drive, float position, float velocity)
{
    // The two bits are independent: a drive type of 3 enables both the spring and the motor, and 0
    // turns both off.
    const bool positional = (drive.driveType & 1) != 0, velocityDriven = (drive.driveType & 2) != 0;
    c.enableSpring(index, positional);
    if (positional)
    {
        c.setStiffness(index, drive.spring);
        c.setDamping(index, drive.damping);
        c.setEquilibriumPoint(index, position);
    }
    c.enableMotor(index, velocityDriven);
    if (velocityDriven)
    {
        // The velocity and force caps keep extreme descriptor values, such as the largest float,
        // from reaching the solver.
        c.setTargetVelocity(index, std::clamp(velocity, -1e4f, 1e4f));
        c.setMaxMotorForce(index, std::min(drive.forceLimit, 1e12f));
    }
}

// The drive orientation (the connected frame seen from the own frame) as the constraint's angles, in its
// rotation order, so that the angular springs pull towards it rather than towards no rotation.
btVector3 AngularTargets(const KitQuat& orientation)
{
    const btQuaternion q = ToBt(orientation);
    btVector3 angles(0, 0, 0);
    // A zero quaternion cannot be normalized, so it counts as no rotation.
    if (q.length2() > 1e-12f)
        btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(q.normalized()), angles);
    return angles;
}
} // namespace

KitJointDesc KitJointDesc::Revolute()
{
    KitJointDesc desc;
    desc.type = KitJointType::kRevolute;
    desc.projectionDistance = 1.0f;
    desc.projectionAngle = 0.0872f;
    desc.jointFlags = 0;
    return desc;
}

KitJointDesc KitJointDesc::Distance()
{
    KitJointDesc desc;
    desc.type = KitJointType::kDistance;
    desc.jointFlags = 0;
    return desc;
}

KitJointDesc KitJointDesc::D6()
{
    KitJointDesc desc;
    desc.type = KitJointType::kD6;
    desc.jointFlags = 2;
    return desc;
}

// The world must drop its raw pointers before the owned constraints are freed.
BulletJoint::~BulletJoint() { Destroy(); }

// A slot with no actor, or with an actor that has no body, maps to Bullet's shared fixed body.
// FrameOf gives such slots a world-space frame to match.
btRigidBody& BulletJoint::BodyOf(int slot) const
{
    auto* actor = static_cast<BulletActor*>(m_Desc.actors[slot]);
    return actor != nullptr && actor->GetBody() != nullptr ? *actor->GetBody() : btTypedConstraint::getFixedBody();
}

// The slot's frame in its body's space: the axis on x (six-degree) or z (hinge), the normal after it.
btTransform BulletJoint::FrameOf(int slot, bool twistOnX) const
{
    const btVector3 axis = Normalized(m_Desc.localAxis[slot], btVector3(1, 0, 0));
    btVector3 normal = Normalized(m_Desc.localNormal[slot], btVector3(0, 1, 0));
    // Removes the part of the normal that lies along the axis, so the two are perpendicular even
    // if the descriptor's are not. Axis (1, 0, 0) with a normal along (1, 1, 0) ends up with (0,
    // 1, 0) after normalizing.
    normal -= axis * axis.dot(normal);
    // A normal parallel to the axis leaves nothing to normalize, so an arbitrary perpendicular is
    // taken.
    if (normal.length2() < 1e-10f)
    {
        btVector3 other;
        btPlaneSpace1(axis, normal, other);
    }
    normal.normalize();
    const btVector3 binormal = axis.cross(normal);
    btMatrix3x3 basis;
    // The vectors become the columns of the basis. Both layouts are cyclic orders of the same
    // right-handed triple; Bullet's hinge turns about z, while the six-degree twist is about x.
    if (twistOnX)
        basis.setValue(axis.x(), normal.x(), binormal.x(), axis.y(), normal.y(), binormal.y(), axis.z(), normal.z(), binormal.z());
    else
        basis.setValue(normal.x(), binormal.x(), axis.x(), normal.y(), binormal.y(), axis.y(), normal.z(), binormal.z(), axis.z());
    const btTransform frame(basis, ToBt(m_Desc.localAnchor[slot]));
    auto* actor = static_cast<BulletActor*>(m_Desc.actors[slot]);
    // With no actor, the anchor is already in world space.
    if (actor == nullptr)
        return frame;
    if (actor->GetBody() == nullptr)
        return actor->GetActorTransform() * frame;
    // Bullet places a body's origin at its centre of mass, so the frame is moved from actor space
    // to there. With an unrotated mass frame at (0, 1, 0), an anchor at (0, 3, 0) becomes (0, 2,
    // 0).
    return actor->GetMassFrame().inverse() * frame;
}

bool BulletJoint::Build()
{
    // Building again replaces the previous constraint. When the checks below fail, the joint is
    // left with none.
    Destroy();
    auto* a0 = static_cast<BulletActor*>(m_Desc.actors[0]);
    auto* a1 = static_cast<BulletActor*>(m_Desc.actors[1]);
    const bool moving0 = a0 != nullptr && a0->GetBody() != nullptr, moving1 = a1 != nullptr && a1->GetBody() != nullptr;
    // A joint needs at least one actor with a body, and its two slots must differ.
    if ((!moving0 && !moving1) || a0 == a1)
        return false;
    btRigidBody& A = BodyOf(0);
    btRigidBody& B = BodyOf(1);
    switch (m_Desc.type)
    {
    case KitJointType::kRevolute:
    {
        auto hinge = std::make_unique<btHingeConstraint>(A, B, FrameOf(0, false), FrameOf(1, false));
        const float low = m_Desc.limitLow.value, high = m_Desc.limitHigh.value;
        // A range of a full turn or more restricts nothing, so the hinge stays unlimited.
        if ((m_Desc.revoluteFlags & kRevoluteLimitEnabled) && high - low < 2.0f * kPi - 1e-4f)
            hinge->setLimit(low, high, 0.9f, 0.3f, 1.0f);
        m_Constraint = std::move(hinge);
        break;
    }
    case KitJointType::kDistance:
    {
        btVector3 pivots[2];
        // Only the origins matter here, and the axis layout passed to FrameOf does not change
        // them.
        for (int slot = 0; slot < 2; ++slot)
            pivots[slot] = FrameOf(slot, true).getOrigin();
        m_Constraint = std::make_unique<DistanceConstraint>(A, B, pivots[0], pivots[1], m_Desc);
        break;
    }
    case KitJointType::kD6:
    {
        // The rotation order must stay in step with matrixToEulerXYZ, which AngularTargets and
        // Project use to get angles for the same axes.
        auto d6 = std::make_unique<btGeneric6DofSpring2Constraint>(A, B, FrameOf(0, true), FrameOf(1, true), RO_XYZ);
        const float linear = m_Desc.linearLimit.value;
        // Two or three limited axes share one limit, a distance: the constraint leaves them free and a
        // limit row of our own keeps the anchors within that distance over them.
        const uint32_t limited = LimitedLinearAxes(m_Desc);
        // Clearing the lowest set bit leaves something only when two or more axes are limited: 5 &
        // 4 is 4, but 4 & 3 is 0. A single limited axis keeps its limit inside the constraint
        // itself.
        const bool sphere = (limited & (limited - 1)) != 0;
        ApplyMotion(*d6, 0, sphere && (limited & 1) ? kMotionFree : m_Desc.xMotion, linear);
        ApplyMotion(*d6, 1, sphere && (limited & 2) ? kMotionFree : m_Desc.yMotion, linear);
        ApplyMotion(*d6, 2, sphere && (limited & 4) ? kMotionFree : m_Desc.zMotion, linear);
        if (sphere)
        {
            KitJointDesc limit = m_Desc;
            limit.maxDistance = std::fabs(linear);
            limit.distanceFlags = kDistanceMaxEnabled;
            const btTransform frame0 = FrameOf(0, true);
            auto limitRow = std::make_unique<DistanceConstraint>(A, B, frame0.getOrigin(), FrameOf(1, true).getOrigin(), limit);
            limitRow->SetAxes(limited, frame0.getBasis());
            m_SphereLimit = std::move(limitRow);
        }
        // Twist has separate low and high ends, which the symmetric range of ApplyMotion cannot
        // express.
        if (m_Desc.twistMotion == kMotionLimited)
            d6->setLimit(3, m_Desc.twistLimitLow.value, m_Desc.twistLimitHigh.value);
        else
            ApplyMotion(*d6, 3, m_Desc.twistMotion, 0);
        // The middle axis of the rotation order turns at most a quarter turn either way.
        ApplyMotion(*d6, 4, m_Desc.swing1Motion, std::min(m_Desc.swing1Limit.value, kPi * 0.5f - 1e-3f));
        ApplyMotion(*d6, 5, m_Desc.swing2Motion, m_Desc.swing2Limit.value);
        ApplyDrive(*d6, 0, m_Desc.xDrive, m_Desc.drivePosition.x, m_Desc.driveLinearVelocity.x);
        ApplyDrive(*d6, 1, m_Desc.yDrive, m_Desc.drivePosition.y, m_Desc.driveLinearVelocity.y);
        ApplyDrive(*d6, 2, m_Desc.zDrive, m_Desc.drivePosition.z, m_Desc.driveLinearVelocity.z);
        // With the slerp flag one drive serves all three angular axes; without it, twist has its
        // own drive and both swings share another.
        const bool slerp = (m_Desc.d6Flags & kD6SlerpDrive) != 0;
        const btVector3 angles = AngularTargets(m_Desc.driveOrientation);
        ApplyDrive(*d6, 3, slerp ? m_Desc.slerpDrive : m_Desc.twistDrive, float(angles.x()), m_Desc.driveAngularVelocity.x);
        ApplyDrive(*d6, 4, slerp ? m_Desc.slerpDrive : m_Desc.swingDrive, float(angles.y()), m_Desc.driveAngularVelocity.y);
        ApplyDrive(*d6, 5, slerp ? m_Desc.slerpDrive : m_Desc.swingDrive, float(angles.z()), m_Desc.driveAngularVelocity.z);
        m_Constraint = std::move(d6);
        break;
    }
    }
    // Bullet writes the applied forces and torques into this member through the pointer, for
    // CheckBreak to read after the step.
    m_Constraint->setJointFeedback(&m_Feedback);
    m_Constraint->enableFeedback(true);
    // Bullet's second argument disables collision between the linked bodies, hence the inverted
    // test.
    m_Scene.GetWorld().addConstraint(m_Constraint.get(), (m_Desc.jointFlags & kJointCollisionEnabled) == 0);
    if (m_SphereLimit)
    {
        m_SphereLimit->setJointFeedback(&m_SphereFeedback);
        m_SphereLimit->enableFeedback(true);
        m_Scene.GetWorld().addConstraint(m_SphereLimit.get(), (m_Desc.jointFlags & kJointCollisionEnabled) == 0);
    }
    // Wakes both bodies so that a sleeping pair responds to the new constraint.
    A.activate(true);
    B.activate(true);
    return true;
}

void BulletJoint::Destroy()
{
    if (m_SphereLimit)
    {
        m_Scene.GetWorld().removeConstraint(m_SphereLimit.get());
        m_SphereLimit.reset();
    }
    // Makes repeated calls harmless, which Build and the destructor rely on.
    if (!m_Constraint)
        return;
    m_Scene.GetWorld().removeConstraint(m_Constraint.get());
    m_Constraint.reset();
}

void BulletJoint::Detach()
{
    Destroy();
    // With both slots empty nothing here can reach the old actors any more, and a Build in this
    // state returns false.
    m_Desc.actors[0] = m_Desc.actors[1] = nullptr;
}

void BulletJoint::MarkBroken()
{
    Destroy();
    // Leaving the simulating state stops LoadFromDesc from rebuilding the constraint; it then only
    // stores the new values.
    m_State = kJointBroken;
}

void BulletJoint::LoadFromDesc(const KitJointDesc& desc)
{
    // A joint keeps its type for life, whatever the new descriptor says.
    const KitJointType type = m_Desc.type;
    m_Desc = desc;
    m_Desc.type = type;
    if (m_State == kJointSimulating)
        Build();
}

void BulletJoint::BeforeStep(float dt)
{
    // Clearing both before the step keeps old loads out of CheckBreak. Without a sphere limit the
    // second stays zero, so the sums there still hold.
    m_Feedback = btJointFeedback();
    m_SphereFeedback = btJointFeedback();
    if (!m_Constraint)
        return;
    switch (m_Desc.type)
    {
    case KitJointType::kRevolute:
    {
        auto& hinge = static_cast<btHingeConstraint&>(*m_Constraint);
        // Frames are derived again because they depend on the actor's pose or mass frame as well
        // as on the descriptor.
        hinge.setFrames(FrameOf(0, false), FrameOf(1, false));
        const bool motor = (m_Desc.revoluteFlags & kRevoluteMotorEnabled) != 0;
        // Bullet's hinge motor takes an impulse per step, not a torque: a maximum of 100 with a
        // step of 0.02 allows 2.
        hinge.enableAngularMotor(motor, std::clamp(m_Desc.motor.velTarget, -1e4f, 1e4f),
                                 std::min(m_Desc.motor.maxForce, 1e12f) * dt);
        if ((m_Desc.revoluteFlags & kRevoluteSpringEnabled) && m_Desc.spring.spring != 0)
        {
            btRigidBody& A = BodyOf(0);
            btRigidBody& B = BodyOf(1);
            const btVector3 axis = A.getCenterOfMassTransform().getBasis() * hinge.getAFrame().getBasis().getColumn(2);
            const float angle = float(hinge.getHingeAngle());
            const float relative = float((A.getAngularVelocity() - B.getAngularVelocity()).dot(axis));
            // A damped spring about the hinge axis. With spring 10, target 0.5, angle 0.2, damper
            // 2 and relative spin 1 it gives 3 - 2 = 1. B gets the opposite torque, so the pair
            // gains no net spin.
            const btVector3 torque = axis * (m_Desc.spring.spring * (m_Desc.spring.targetValue - angle) - m_Desc.spring.damper * relative);
            A.applyTorque(torque);
            B.applyTorque(-torque);
            A.activate();
            B.activate();
        }
        break;
    }
    case KitJointType::kDistance:
    {
        auto& distance = static_cast<DistanceConstraint&>(*m_Constraint);
        distance.SetPivots(FrameOf(0, true).getOrigin(), FrameOf(1, true).getOrigin());
        if ((m_Desc.distanceFlags & kDistanceSpringEnabled) && m_Desc.spring.spring > 0)
        {
            btVector3 n, rA, rB;
            const float d = float(distance.Measure(n, rA, rB));
            // Inside the range the target is the distance itself, which makes both spring and
            // damper vanish. With a range of 1 to 3, a distance of 3.5 and spring 100, the
            // undamped force is 50, drawing A towards B. The inner max keeps the bounds ordered,
            // as std::clamp requires.
            const float target = std::clamp(d, m_Desc.minDistance, std::max(m_Desc.minDistance, m_Desc.maxDistance));
            btRigidBody& A = BodyOf(0);
            btRigidBody& B = BodyOf(1);
            const float speed = float((A.getVelocityInLocalPoint(rA) - B.getVelocityInLocalPoint(rB)).dot(n));
            const btVector3 force = n * (-m_Desc.spring.spring * (d - target) - (d != target ? m_Desc.spring.damper * speed : 0.0f));
            A.applyForce(force, rA);
            B.applyForce(-force, rB);
        }
        break;
    }
    case KitJointType::kD6:
    {
        auto& d6 = static_cast<btGeneric6DofSpring2Constraint&>(*m_Constraint);
        const btTransform frame0 = FrameOf(0, true);
        d6.setFrames(frame0, FrameOf(1, true));
        if (m_SphereLimit)
        {
            auto& limitRow = static_cast<DistanceConstraint&>(*m_SphereLimit);
            limitRow.SetPivots(frame0.getOrigin(), FrameOf(1, true).getOrigin());
            // The mask and basis must follow the frame just set, or the limit would measure along
            // stale axes.
            limitRow.SetAxes(LimitedLinearAxes(m_Desc), frame0.getBasis());
        }
        // The orientation may have been set since the build.
        const btVector3 angles = AngularTargets(m_Desc.driveOrientation);
        for (int i = 0; i < 3; ++i)
            d6.setEquilibriumPoint(3 + i, angles[i]);
        break;
    }
    }
}

void BulletJoint::Project()
{
    if (!m_Constraint || m_Desc.type != KitJointType::kD6 || m_Desc.projectionMode == 0)
        return;
    // The second actor's body is moved, else the first's; a body the kit does not move stays.
    const auto movable = [this](int slot) {
        auto* actor = static_cast<BulletActor*>(m_Desc.actors[slot]);
        return actor != nullptr && actor->GetBody() != nullptr && !actor->IsKinematic();
    };
    const int moved = movable(1) ? 1 : movable(0) ? 0 : -1;
    if (moved < 0)
        return;
    btRigidBody& A = BodyOf(0);
    btRigidBody& B = BodyOf(1);
    const btTransform frame0 = FrameOf(0, true), frame1 = FrameOf(1, true);
    const btTransform world0 = A.getCenterOfMassTransform() * frame0;
    const btTransform world1 = B.getCenterOfMassTransform() * frame1;
    // The second frame seen from the first, the space in which the motions and limits are defined.
    const btTransform relative = world0.inverse() * world1;

    // The nearest offset the linear motions allow.
    const btVector3 offset = relative.getOrigin();
    btVector3 allowed = offset;
    const int motions[3] = {m_Desc.xMotion, m_Desc.yMotion, m_Desc.zMotion};
    const uint32_t limited = LimitedLinearAxes(m_Desc);
    const float radius = std::fabs(m_Desc.linearLimit.value);
    btScalar shared = 0;
    for (int k = 0; k < 3; ++k)
        if (motions[k] == kMotionLocked)
            allowed[k] = 0;
        else if (motions[k] == kMotionLimited)
            shared += offset[k] * offset[k];
    // Limited axes share one radius, so they shrink together: an offset of (3, 4) with a radius of
    // 2.5 is scaled by 0.5 to (1.5, 2). Free axes keep their offset.
    if (shared > btScalar(radius) * radius)
    {
        const btScalar scale = radius / std::sqrt(shared);
        for (int k = 0; k < 3; ++k)
            if (limited & (1u << k))
                allowed[k] = offset[k] * scale;
    }
    // Drift up to the tolerance is left to the solver; beyond it the correction goes all the way
    // to the allowed offset.
    const bool linearOff = (offset - allowed).length() > m_Desc.projectionDistance;

    // Mode 2 also turns the body back within its angular motions.
    btQuaternion turn = relative.getRotation();
    bool angularOff = false;
    if (m_Desc.projectionMode == 2)
    {
        btVector3 angles;
        btGeneric6DofSpring2Constraint::matrixToEulerXYZ(relative.getBasis(), angles);
        for (int k = 0; k < 3; ++k)
        {
            float low, high;
            AngularRange(m_Desc, k, low, high);
            // A free axis has an empty range and keeps its angle.
            if (low <= high)
                angles[k] = std::clamp(float(angles[k]), low, high);
        }
        // This product order reverses the XYZ decomposition above, so unclamped angles give back
        // the same rotation.
        const btQuaternion target = btQuaternion(btVector3(1, 0, 0), angles.x()) * btQuaternion(btVector3(0, 1, 0), angles.y()) *
                                    btQuaternion(btVector3(0, 0, 1), angles.z());
        angularOff = float(turn.angleShortestPath(target)) > m_Desc.projectionAngle;
        if (angularOff)
            turn = target;
    }
    if (!linearOff && !angularOff)
        return;
    // Each part is corrected on its own: one within its tolerance keeps its present value.
    const btTransform wanted(turn, linearOff ? allowed : offset);
    btRigidBody& body = moved == 1 ? B : A;
    // Solves for the moved body's pose so that the second frame lands at the wanted place relative
    // to the first, with the other body held still.
    const btTransform pose = moved == 1 ? world0 * wanted * frame1.inverse() : world1 * wanted.inverse() * frame0.inverse();
    body.setWorldTransform(pose);
    // The interpolation pose must jump as well, or interpolation would still start from the old
    // one. The world inertia tensor depends on the orientation, so it is refreshed too.
    body.setInterpolationWorldTransform(pose);
    body.updateInertiaTensor();
    body.activate(true);
}

bool BulletJoint::CheckBreak(float dt, float& force)
{
    // The feedback already holds forces, so dt serves only to rule out a step of no length.
    if (!m_Constraint || dt <= 0 || (m_Desc.maxForce >= kLargest && m_Desc.maxTorque >= kLargest))
        return false;
    const bool useA = m_Desc.actors[0] != nullptr && static_cast<BulletActor*>(m_Desc.actors[0])->GetBody() != nullptr;
    btRigidBody& body = BodyOf(useA ? 0 : 1);
    const btVector3 f = useA ? m_Feedback.m_appliedForceBodyA + m_SphereFeedback.m_appliedForceBodyA
                             : m_Feedback.m_appliedForceBodyB + m_SphereFeedback.m_appliedForceBodyB;
    const btVector3 t = useA ? m_Feedback.m_appliedTorqueBodyA + m_SphereFeedback.m_appliedTorqueBodyA
                             : m_Feedback.m_appliedTorqueBodyB + m_SphereFeedback.m_appliedTorqueBodyB;
    // The torque about the anchor: the linear rows' lever about the centre of mass taken out.
    const btVector3 anchor = body.getCenterOfMassTransform() * FrameOf(useA ? 0 : 1, true).getOrigin();
    const btVector3 lever = anchor - body.getCenterOfMassPosition();
    const float linear = float(f.length());
    // Bullet's torque is about the centre of mass. A force of (0, 10, 0) on a lever of (2, 0, 0)
    // alone yields a torque of 20 about z, which this subtraction reduces to zero.
    const float angular = float((t - lever.cross(f)).length());
    if (linear <= m_Desc.maxForce && angular <= m_Desc.maxTorque)
        return false;
    // The linear force is reported even when the torque caused the break; the output is left
    // untouched when the joint holds.
    force = linear;
    return true;
}

KitJoint* BulletScene::CreateJoint(const KitJointDesc& desc)
{
    // An empty slot is accepted, but an actor from outside this scene is refused.
    for (KitActor* actor : desc.actors)
        if (actor != nullptr && std::none_of(m_Actors.begin(), m_Actors.end(), [&](const auto& a) { return a.get() == actor; }))
            return nullptr;
    auto joint = std::make_unique<BulletJoint>(*this, desc);
    if (!joint->Build())
    {
        m_SDK.Error("The joint's descriptor is not valid: it needs at least one dynamic actor of this scene.");
        return nullptr;
    }
    m_Joints.push_back(std::move(joint));
    // The scene owns the joint. Growth of the list moves the owning pointers, not the joints, so
    // the returned address stays valid until the joint is released.
    return m_Joints.back().get();
}

void BulletScene::ReleaseJoint(KitJoint& joint)
{
    // Queued breaks refer to the joint by address, so they go before it is destroyed.
    m_PendingBreaks.erase(std::remove_if(m_PendingBreaks.begin(), m_PendingBreaks.end(),
                                         [&](const PendingBreak& b) { return b.joint == &joint; }),
                          m_PendingBreaks.end());
    auto it = std::find_if(m_Joints.begin(), m_Joints.end(), [&](const auto& j) { return j.get() == &joint; });
    // Erasing destroys the joint, whose destructor takes its constraints out of the world.
    if (it != m_Joints.end())
        m_Joints.erase(it);
}

// Detached joints stay in the list, so pointers held by callers remain valid until ReleaseJoint.
void BulletScene::DetachJoints(const BulletActor& actor)
{
    for (auto& joint : m_Joints)
        if (joint->Uses(actor))
            joint->Detach();
}
} // namespace PhysicsKit
