#include <algorithm>
#include <cmath>
#include <tuple>

#include "Platform/PhysicsKit/BulletKitInternal.h"

namespace PhysicsKit
{
namespace
{
constexpr int kSlideIterations = 4;
// How far above the step offset a step may stand and still be climbed (the sweeps stop this short).
constexpr float kStepTolerance = 2e-3f;
// How far short of a contact the sweeps stop, along its normal.
constexpr float kContactGap = 1e-3f;
// How far above a capsule that ended up held in the air a second sweep down starts.
constexpr float kResweepLift = 1e-2f;
const btVector3 kUp(0, 1, 0);

bool Finite(float v) { return std::isfinite(v); }

// The nearest solid shape in the way of a sweep, on the groups asked for; surfaces the motion leaves
// behind (normal along the motion) do not stop it, so a capsule resting on one can still move away.
struct ControllerSweep final : btCollisionWorld::ClosestConvexResultCallback
{
    ControllerSweep(const btVector3& from, const btVector3& to, const BulletActor& self, uint32_t groups)
        : ClosestConvexResultCallback(from, to), m_Self(self), m_Groups(groups), m_Direction((to - from).normalized())
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const ObjectTag* tag = TagOfObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return tag != nullptr && tag->actor != &m_Self && tag->triggerShape == nullptr;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                    : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Surfaces the motion only grazes or leaves do not stop it.
        if (normal.dot(m_Direction) > -1e-3f)
            return m_closestHitFraction;
        const BulletShape* shape = Resolve(result);
        if (shape == nullptr || !((m_Groups >> (shape->GetGroup() & 31)) & 1u))
            return m_closestHitFraction;
        if (result.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_hitCollisionObject = result.m_hitCollisionObject;
        m_hitNormalWorld = normal.normalized();
        m_hitPointWorld = result.m_hitPointLocal;
        m_Shape = const_cast<BulletShape*>(shape);
        return result.m_hitFraction;
    }

    static const BulletShape* Resolve(const btCollisionWorld::LocalConvexResult& result)
    {
        const btCollisionShape* shape = result.m_hitCollisionObject->getCollisionShape();
        if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE)
            return static_cast<const BulletShape*>(shape->getUserPointer()); // an actor's one shape
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        if (compound->getNumChildShapes() == 0)
            return nullptr;
        int child = 0;
        if (compound->getNumChildShapes() > 1 && result.m_localShapeInfo != nullptr)
            child = std::clamp(result.m_localShapeInfo->m_triangleIndex, 0, compound->getNumChildShapes() - 1);
        return static_cast<const BulletShape*>(compound->getChildShape(child)->getUserPointer());
    }

    const BulletActor& m_Self;
    uint32_t m_Groups;
    btVector3 m_Direction;
    BulletShape* m_Shape = nullptr;
};
} // namespace

bool KitCapsuleControllerDesc::IsValid() const
{
    return Finite(radius) && radius > 0 && Finite(height) && height >= 0 && Finite(skinWidth) && skinWidth >= 0 &&
           Finite(stepOffset) && stepOffset >= 0 && Finite(slopeLimit) && std::isfinite(position[0]) &&
           std::isfinite(position[1]) && std::isfinite(position[2]);
}

BulletController::BulletController(BulletScene& scene, const KitCapsuleControllerDesc& desc, BulletActor& actor)
    : m_Scene(scene), m_Desc(desc), m_Actor(actor),
      m_Position(btScalar(desc.position[0]), btScalar(desc.position[1]), btScalar(desc.position[2]))
{
    RebuildShape();
    for (int i = 0; i < 3; ++i)
        m_Filtered[i] = desc.position[i];
}

// The sweeps use the capsule grown by the skin width: what they touch stays that far from the body.
void BulletController::RebuildShape()
{
    m_Capsule = std::make_unique<btCapsuleShape>(m_Desc.radius + m_Desc.skinWidth, m_Desc.height);
}

void BulletController::SetRadius(float radius)
{
    if (!(Finite(radius) && radius > 0))
        return;
    m_Desc.radius = radius;
    RebuildShape();
    if (m_Actor.GetShapeCount() > 0)
        m_Actor.GetShape(0)->SetRadius(radius);
}

void BulletController::SetHeight(float height)
{
    if (!(Finite(height) && height >= 0))
        return;
    m_Desc.height = height;
    RebuildShape();
    if (m_Actor.GetShapeCount() > 0)
        m_Actor.GetShape(0)->SetHeight(height);
}

bool BulletController::SetPosition(const double position[3])
{
    if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2]))
        return false;
    m_Position = btVector3(btScalar(position[0]), btScalar(position[1]), btScalar(position[2]));
    for (int i = 0; i < 3; ++i)
        m_Filtered[i] = position[i];
    m_Actor.SetGlobalPosition(ToKit(m_Position));
    return true;
}

void BulletController::GetPosition(double position[3]) const
{
    for (int i = 0; i < 3; ++i)
        position[i] = double(m_Position[i]);
}

void BulletController::GetFilteredPosition(double position[3]) const
{
    for (int i = 0; i < 3; ++i)
        position[i] = m_Filtered[i];
}

BulletController::SweepHit BulletController::Sweep(const btVector3& from, const btVector3& to, uint32_t groups) const
{
    SweepHit hit;
    if ((to - from).length2() < 1e-14f)
        return hit;
    ControllerSweep sweep(from, to, m_Actor, groups);
    m_Scene.GetWorld().convexSweepTest(m_Capsule.get(), btTransform(btQuaternion::getIdentity(), from),
                                       btTransform(btQuaternion::getIdentity(), to), sweep, 0);
    if (sweep.m_Shape == nullptr)
        return hit;
    hit.hit = true;
    hit.fraction = float(sweep.m_closestHitFraction);
    hit.normal = sweep.m_hitNormalWorld;
    hit.point = sweep.m_hitPointWorld;
    hit.shape = sweep.m_Shape;
    return hit;
}

// A sweep meeting an edge reports the edge's rounded normal; the surface under the contact says whether
// it can be stood on: a short ray down just beside the contact, towards the capsule's axis. No surface
// there means an edge with open ground beside it.
btVector3 BulletController::SurfaceNormal(const SweepHit& hit, const btVector3& centre) const
{
    if (hit.normal.dot(kUp) >= m_Desc.slopeLimit)
        return hit.normal;
    btVector3 inwards = centre - hit.point;
    inwards.setY(0);
    if (inwards.length2() > 1e-10f)
        inwards.normalize();
    const btVector3 from = hit.point + inwards * 0.01f + kUp * 0.05f, to = from - kUp * 0.1f;
    OtherSolidRay ray(from, to, m_Actor);
    m_Scene.GetWorld().rayTest(from, to, ray);
    return ray.hasHit() ? ray.m_hitNormalWorld.normalized() : kUp;
}

// A shape's edges are rounded by its margin, which the sweeps see: a capsule on an edge touches it
// below the top it rounds, and a step measured there would pass for lower than it is (by more the
// shorter the moves that roll the capsule onto it). Beyond the rounding, into the shape, a ray down
// finds the top; where it meets the contact's own normal the contact is on a face, not an edge.
bool BulletController::TopBeyondEdge(const SweepHit& hit, float& top) const
{
    constexpr float kBeyondRounding = 0.05f; // the shapes' margin is 0.04
    btVector3 into = -hit.normal;
    into.setY(0);
    if (into.length2() < 1e-8f)
        return false;
    into.normalize();
    const btVector3 from = hit.point + into * kBeyondRounding + kUp * kBeyondRounding, to = from - kUp * (2 * kBeyondRounding);
    OtherSolidRay ray(from, to, m_Actor);
    m_Scene.GetWorld().rayTest(from, to, ray);
    if (!ray.hasHit() || ray.m_hitNormalWorld.normalized().dot(hit.normal) > 0.999f)
        return false;
    top = float(ray.m_hitPointWorld.y());
    return true;
}

void BulletController::Report(const SweepHit& hit, const btVector3& direction, float length)
{
    if (m_Desc.callback == nullptr)
        return;
    KitControllerShapeHit report;
    report.controller = this;
    report.shape = hit.shape;
    for (int i = 0; i < 3; ++i)
        report.worldPos[i] = double(hit.point[i]);
    report.worldNormal = ToKit(hit.normal);
    report.dir = ToKit(direction);
    report.length = length;
    m_Desc.callback->OnShapeHit(report);
}

uint32_t BulletController::SlideMove(btVector3& position, const btVector3& motion, uint32_t groups, bool vertical,
                                     float moveLength, const btVector3& moveDirection, Ground* ground, bool climbNothing)
{
    uint32_t touched = 0;
    btVector3 remaining = motion;
    const btVector3 intended = motion;
    for (int i = 0; i < kSlideIterations && remaining.length2() > 1e-12f; ++i)
    {
        const float length = float(remaining.length());
        const btVector3 direction = remaining / length;
        const SweepHit hit = Sweep(position, position + remaining, groups);
        if (!hit.hit)
        {
            position += remaining;
            break;
        }
        // Stop a hair short of the grown capsule's contact, measured along the surface's normal.
        const float approach = std::max(1e-3f, float(-direction.dot(hit.normal)));
        const float travel = std::max(0.0f, hit.fraction * length - kContactGap / approach);
        position += direction * travel;
        touched = 1;
        if (ground != nullptr)
        {
            *ground = Ground{SurfaceNormal(hit, position), hit.normal};
            ground->onEdge = TopBeyondEdge(hit, ground->edgeTop);
        }
        Report(hit, moveDirection, moveLength);
        if (vertical)
            break;
        // A slope too steep to walk stands as a wall: the motion may not climb it.
        btVector3 normal = hit.normal;
        if (climbNothing || normal.dot(kUp) < m_Desc.slopeLimit)
        {
            normal.setY(0);
            if (normal.length2() < 1e-8f)
                break;
            normal.normalize();
        }
        btVector3 left = direction * (length - travel);
        left -= normal * left.dot(normal);
        // Never slide back against the intended motion.
        if (left.dot(intended) <= 0)
            break;
        remaining = left;
    }
    return touched;
}

void BulletController::Move(const KitVec3& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags,
                            float sharpness)
{
    collisionFlags = 0;
    const btVector3 d = ToBt(displacement);
    if (!Finite(float(d.x())) || !Finite(float(d.y())) || !Finite(float(d.z())))
        return;
    const float length = float(d.length());
    if (length < minDistance || length <= 0)
        return;
    const btVector3 direction = d / length;
    const btVector3 start = m_Position;
    btVector3 position = start;
    if (!m_Collision)
        position += d;
    else
    {
        const float rise = float(d.dot(kUp));
        const btVector3 side = d - kUp * rise;
        const bool walking = side.length2() > 1e-12f;
        auto pass = [&](float step, bool climbNothing) {
            uint32_t flags = 0;
            btVector3 p = start;
            const float up = step + std::max(0.0f, rise);
            if (up > 0 && SlideMove(p, kUp * up, activeGroups, true, length, direction, nullptr))
                flags |= kControllerCollisionUp;
            const float climbed = float(p.y() - start.y());
            if (walking && SlideMove(p, side, activeGroups, false, length, direction, nullptr, climbNothing))
                flags |= kControllerCollisionSides;
            const float down = std::min(step, std::max(0.0f, climbed)) + std::max(0.0f, -rise);
            Ground ground;
            if (down > 0 && SlideMove(p, -kUp * down, activeGroups, true, length, direction, &ground))
                flags |= kControllerCollisionDown;
            // Held up by nothing a sweep found: one that starts touching finds nothing, so one from a
            // little higher finds what holds the capsule (an edge it rolled onto) and lets it settle there.
            if (down > 0 && !(flags & kControllerCollisionDown) && p.y() > start.y() + std::max(0.0f, rise) + 1e-4f)
            {
                btVector3 q = p + kUp * kResweepLift;
                if (SlideMove(q, -kUp * (kResweepLift + 2 * kContactGap), activeGroups, true, length, direction, &ground))
                {
                    p = q;
                    flags |= kControllerCollisionDown;
                }
            }
            return std::make_tuple(p, flags, ground);
        };
        // Lifted by the offset, the rounded bottom can come down on the edge of a step up to twice as
        // high: a step counts by the height of what the capsule stands on above the foot it started on.
        // The contact lies on the bottom sphere, along the contact normal from its centre.
        const float grown = m_Desc.radius + m_Desc.skinWidth;
        const float foot = float(start.y()) - 0.5f * m_Desc.height - grown;
        auto tooHigh = [&](const btVector3& p, uint32_t flags, const Ground& ground) {
            if (!(flags & kControllerCollisionDown))
                return false;
            // On an edge, the top beyond it, held as far above it as the sweeps hold the foot above flat ground.
            const float standing = ground.onEdge ? ground.edgeTop + kContactGap
                                                 : float(p.y()) - 0.5f * m_Desc.height - grown * float(ground.contact.y());
            return standing > foot + std::max(0.0f, rise) + m_Desc.stepOffset + kStepTolerance;
        };
        auto [p, flags, ground] = pass(walking ? m_Desc.stepOffset : 0.0f, false);
        // Constrained climbing: a step that ends higher on a slope too steep to walk is not taken.
        const bool steep = (flags & kControllerCollisionDown) && ground.normal.dot(kUp) < m_Desc.slopeLimit &&
                           p.y() > start.y() + std::max(0.0f, rise) + 1e-4f;
        if (walking && m_Desc.stepOffset > 0 && (tooHigh(p, flags, ground) || steep))
            std::tie(p, flags, ground) = pass(0.0f, false);
        // Unlifted, the rounded bottom still rides up an edge lower than the sphere's walkable part; a step
        // above the offset so taken is a wall.
        if (walking && tooHigh(p, flags, ground))
            std::tie(p, flags, ground) = pass(0.0f, true);
        position = p;
        collisionFlags = flags;
    }
    m_Position = position;
    const float s = std::clamp(sharpness, 0.0f, 1.0f);
    m_Filtered[0] = double(position.x());
    m_Filtered[1] = m_Filtered[1] + (double(position.y()) - m_Filtered[1]) * double(s);
    m_Filtered[2] = double(position.z());
    m_Actor.SetGlobalPosition(ToKit(m_Position));
}

KitController* BulletScene::CreateController(const KitCapsuleControllerDesc& desc)
{
    if (!desc.IsValid())
    {
        m_SDK.Error("The character controller's description is not valid.");
        return nullptr;
    }
    KitBodyDesc body;
    body.flags = kBodyKinematic | kBodyDisableGravity;
    KitActorDesc actorDesc;
    actorDesc.body = &body;
    actorDesc.globalPose.position = KitVec3{float(desc.position[0]), float(desc.position[1]), float(desc.position[2])};
    KitShapeDesc shape;
    shape.type = KitShapeType::kCapsule;
    shape.radius = desc.radius;
    shape.height = desc.height;
    shape.userData = desc.userData;
    actorDesc.shapes.push_back(shape);
    auto* actor = static_cast<BulletActor*>(CreateActor(actorDesc));
    if (actor == nullptr)
        return nullptr;
    m_Controllers.push_back(std::make_unique<BulletController>(*this, desc, *actor));
    return m_Controllers.back().get();
}

void BulletScene::ReleaseController(KitController& controller)
{
    auto it = std::find_if(m_Controllers.begin(), m_Controllers.end(), [&](const auto& c) { return c.get() == &controller; });
    if (it == m_Controllers.end())
        return;
    BulletActor& actor = (*it)->GetBulletActor();
    m_Controllers.erase(it);
    ReleaseActor(actor);
}
} // namespace PhysicsKit
