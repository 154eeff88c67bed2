/*
 * Runs a PhysicsKit scene on a Bullet soft and rigid body world and turns Bullet's results into
 * kit reports and query hits. Pairs are filtered in stages, first at the broadphase, then in the
 * near callback, then per compound child, and each new contact point is stamped with the ids of
 * both kit shapes. After a step the manifolds are read back through those ids and compared with
 * the previous step to find starts, stays and ends. Simulate only queues these events;
 * FetchResults hands them to the receivers, so it has to follow Simulate. Rays and box queries
 * read the same world and map Bullet objects back to kit shapes through object tags and shape user
 * pointers.
 */
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Platform/PhysicsKit/BulletKitInternal.h"

namespace PhysicsKit
{
namespace
{
// Contact points closer than this count as touching.
constexpr float kTouchDistance = 0.01f;

const ObjectTag* TagOf(const btCollisionObject* object) { return TagOfObject(object); }

// Relies on the user pointer of a Bullet shape being either null or its kit shape, since the cast
// can't check it.
const BulletShape* ShapeOf(const btCollisionShape* shape)
{
    return shape != nullptr ? static_cast<const BulletShape*>(shape->getUserPointer()) : nullptr;
}

// The kit shape of a contact's side: the nearest wrapper whose Bullet shape is one of ours.
const BulletShape* ShapeOf(const btCollisionObjectWrapper* wrapper)
{
    // Bullet tests a mesh triangle or a compound child through a nested wrapper. A temporary
    // triangle has no user pointer, so the walk goes up to the mesh that does.
    for (; wrapper != nullptr; wrapper = wrapper->m_parent)
        if (const BulletShape* shape = ShapeOf(wrapper->getCollisionShape()))
            return shape;
    return nullptr;
}

// Where the segment from -> to first enters a sphere or capsule (half height h along its local y), as a
// fraction of the segment, with the surface's outward normal in world space. Bullet's convex ray test
// stops within its tolerance of a rounded surface and reports the normal of the simplex it stopped on,
// up to degrees off.
bool ExactRoundEntry(const BulletShape& shape, btScalar h, const btVector3& from, const btVector3& to,
                     btScalar& fraction, btVector3& normal)
{
    const btTransform world = shape.GetWorldTransform();
    // Both ends move into the shape's own space, where the axis is y and the centre is the origin.
    // The world transform is needed again only to turn the normal back.
    const btVector3 o = world.invXform(from), d = world.invXform(to) - o;
    const btScalar length = d.length(), r = shape.GetRadius();
    // Written negated so that a NaN length is refused along with a zero one, before the division
    // below.
    if (!(length > 0))
        return false;
    // Distances along the unit direction keep long rays as exact as short ones.
    const btVector3 u = d / length;
    // Longer than any valid entry, so it also stands for "nothing hit" in the test at the end.
    btScalar best = length + 1;
    btVector3 outward(0, 0, 0);
    // The squared part of the direction across the axis. Near 0 the ray runs along the axis and
    // can't enter through the side, and dividing by it would blow up.
    const btScalar a = u.x() * u.x() + u.z() * u.z();
    if (h > 0 && a > btScalar(1e-12))
    {
        // The side is a circle in x and z, solved as a*t*t + 2*b*t + c = 0. With r = 1, o = (-3,
        // 0, 0) and u = (1, 0, 0): a = 1, b = -3, c = 8, disc = 1, so t = (3 - 1) / 1 = 2, which
        // is the point x = -1.
        const btScalar b = o.x() * u.x() + o.z() * u.z(), c = o.x() * o.x() + o.z() * o.z() - r * r;
        const btScalar disc = b * b - a * c;
        const btScalar t = disc >= 0 ? (-b - std::sqrt(disc)) / a : btScalar(-1);
        // Only the nearer root is used. For a start inside the shape it is negative, so no entry
        // is found. The height test leaves hits past the straight part to the end spheres.
        if (t >= 0 && t <= length && std::abs(o.y() + t * u.y()) <= h)
            best = t, outward = btVector3(o.x() + t * u.x(), 0, o.z() + t * u.z());
    }
    const btScalar ends[2] = {h, -h};
    // A sphere comes in with h = 0, where both ends coincide, so one pass is enough.
    for (int e = 0; e < (h > 0 ? 2 : 1); ++e)
    {
        const btScalar end = ends[e];
        const btVector3 oc = o - btVector3(0, end, 0);
        // The same quadratic in three dimensions; u has unit length, so its leading factor is 1
        // and drops out.
        const btScalar b = oc.dot(u), disc = b * b - (oc.length2() - r * r);
        if (disc < 0)
            continue;
        const btScalar t = -b - std::sqrt(disc);
        const btVector3 p = oc + u * t;
        // Only the half of an end sphere outside the cylinder.
        if (t >= 0 && t <= length && t < best && (h == 0 || (end > 0 ? p.y() >= 0 : p.y() <= 0)))
            best = t, outward = p;
    }
    // On a miss or a start inside the shape, fraction and normal stay as the caller passed them,
    // so MakeHit falls back on Bullet's values. The length test keeps a zero vector from being
    // normalized.
    if (best > length || outward.length2() <= 0)
        return false;
    fraction = best / length;
    normal = world.getBasis() * outward.normalized();
    return true;
}

// The one rule for a pair of shapes, shared by the near callback, the compound child callback and
// part of the broadphase filter.
bool ShapesCollide(const BulletShape* a, const BulletShape* b)
{
    // A side without a kit shape has no group to test, so the pair is let through.
    if (a == nullptr || b == nullptr)
        return true;
    if (a->IsTrigger() && b->IsTrigger())
        return false;
    // The scene is taken from the first shape's actor, because Bullet's callbacks pass no scene.
    return static_cast<BulletActor&>(a->GetActor()).GetBulletScene().GroupsCollide(a->GetGroup(), b->GetGroup());
}

bool ChildPairCallback(const btCollisionShape* a, const btCollisionShape* b) { return ShapesCollide(ShapeOf(a), ShapeOf(b)); }

// Actors of one shape meet without a compound, whose child callback tests the shapes' groups: the same
// test here, every step, so a changed layer matrix holds at once; a pair it parts keeps no contact.
void KitNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // A compound on either side is left to Bullet, which asks ChildPairCallback for each child
    // pair.
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    if (TagOf(o0) != nullptr && TagOf(o1) != nullptr && s0->getShapeType() != COMPOUND_SHAPE_PROXYTYPE &&
        s1->getShapeType() != COMPOUND_SHAPE_PROXYTYPE && !ShapesCollide(ShapeOf(s0), ShapeOf(s1)))
    {
        // The pair may have touched before its groups were parted. Its algorithm still owns those
        // manifolds, and GatherManifolds would go on reading their old points if they weren't
        // cleared.
        if (pair.m_algorithm != nullptr)
        {
            btManifoldArray manifolds;
            pair.m_algorithm->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i)
                manifolds[i]->clearManifold();
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// The callers pass the larger of the two materials' modes, so the higher number wins when they
// differ. For 0.2 and 0.6, mode 1 gives 0.2, mode 2 gives 0.12, mode 3 gives 0.6 and any other
// mode gives the average, 0.4.
float Combine(int mode, float a, float b)
{
    switch (mode)
    {
    case 1:
        return std::min(a, b);
    case 2:
        return a * b;
    case 3:
        return std::max(a, b);
    default:
        return (a + b) * 0.5f;
    }
}

btVector3 PointVelocity(const btCollisionObject* object, const btVector3& point)
{
    // The upcast gives null for anything but a rigid body, which then counts as standing still.
    // Bullet wants the point as an offset from the centre of mass, not as a world position.
    const btRigidBody* body = btRigidBody::upcast(object);
    return body != nullptr ? body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition()) : btVector3(0, 0, 0);
}

// Every new contact point: both kit shapes' ids into the point, and the materials' friction and bounce.
bool ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int, const btCollisionObjectWrapper* wrap1, int, int)
{
    const BulletShape* s0 = ShapeOf(wrap0);
    const BulletShape* s1 = ShapeOf(wrap1);
    // Bullet's part ids are reused to carry shape ids, which GatherManifolds passes to FindShape.
    // NewShapeID counts from 1, so 0 can mean that there is no kit shape.
    point.m_partId0 = s0 != nullptr ? s0->GetID() : 0;
    point.m_partId1 = s1 != nullptr ? s1->GetID() : 0;
    // Without two kit shapes the point keeps the friction and restitution Bullet combined itself.
    if (s0 == nullptr || s1 == nullptr)
        return true;
    const BulletScene& scene = static_cast<BulletActor&>(s0->GetActor()).GetBulletScene();
    const BulletMaterial* m0 = scene.FindMaterial(s0->GetMaterialIndex());
    const BulletMaterial* m1 = scene.FindMaterial(s1->GetMaterialIndex());
    if (m0 == nullptr || m1 == nullptr)
        return true;
    const KitMaterialDesc& a = m0->GetDesc();
    const KitMaterialDesc& b = m1->GetDesc();
    // One friction coefficient per contact: the larger of each material's static and dynamic values.
    point.m_combinedFriction = std::max(0.0f, Combine(std::max(a.frictionCombineMode, b.frictionCombineMode),
                                                      std::max(a.staticFriction, a.dynamicFriction),
                                                      std::max(b.staticFriction, b.dynamicFriction)));
    float restitution = Combine(std::max(a.restitutionCombineMode, b.restitutionCombineMode), a.restitution, b.restitution);
    // Slow approaches do not bounce: the bounce threshold is kept negated in the SDK parameter.
    const float threshold = -scene.GetSDK().GetParameter(kParamBounceThreshold);
    const btVector3 position = point.getPositionWorldOnB();
    // The normal points from the second object towards the first, so closing motion gives a
    // negative dot product and is negated. A body falling at 3 onto a resting floor approaches at
    // 3 and keeps its bounce under a threshold of 2; at 1 it loses it.
    const float approach = float(-(PointVelocity(wrap0->getCollisionObject(), position) -
                                   PointVelocity(wrap1->getCollisionObject(), position)).dot(point.m_normalWorldOnB));
    if (approach < threshold)
        restitution = 0.0f;
    // Held to 0..1 so that a contact can't give back more speed than came in, whatever the
    // materials say.
    point.m_combinedRestitution = std::clamp(restitution, 0.0f, 1.0f);
    return true;
}

std::once_flag gCallbacksInstalled;

// These hooks are global variables in Bullet, shared by every world in the process, so they are
// set once however many scenes are built. Bullet calls the contact hook only when one of the two
// objects has the custom material callback flag.
void InstallCallbacks()
{
    std::call_once(gCallbacksInstalled, [] {
        gContactAddedCallback = &ContactAdded;
        gCompoundChildShapePairCallback = &ChildPairCallback;
        gCompoundCompoundChildShapePairCallback = &ChildPairCallback;
    });
}

// The layer matrix and the kit's pairing rules at the broadphase: never two parts of one actor, never two
// static actors, never two triggers.
struct KitOverlapFilter final : btOverlapFilterCallback
{
    // Bullet asks this when two bounding boxes begin to overlap, not at every step. A later change
    // to the layer matrix therefore has to be caught by the near and child callbacks.
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        const auto* o0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        // Soft bodies are sorted out first, because the rules further down need a tag on both
        // sides.
        const bool soft0 = o0->getInternalType() == btCollisionObject::CO_SOFT_BODY;
        const bool soft1 = o1->getInternalType() == btCollisionObject::CO_SOFT_BODY;
        if (soft0 || soft1)
        {
            // Cloth meets solid shapes only, unless its collisions are off.
            if (soft0 && soft1)
                return false;
            const btCollisionObject* cloth = soft0 ? o0 : o1;
            const ObjectTag* other = TagOf(soft0 ? o1 : o0);
            return other != nullptr && other->triggerShape == nullptr &&
                   !(cloth->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
        }
        const ObjectTag* t0 = TagOf(o0);
        const ObjectTag* t1 = TagOf(o1);
        // One actor can own several Bullet objects, its body and its triggers, and these must not
        // meet each other.
        if (t0 == nullptr || t1 == nullptr || t0->actor == t1->actor)
            return false;
        // An empty shape has no surface to touch, so its pairs would only cost time.
        if (o0->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE ||
            o1->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE)
            return false;
        // A kinematic body counts as not moving here, since contacts can't push it.
        const bool moving0 = t0->actor->IsDynamic() && !t0->actor->IsKinematic();
        const bool moving1 = t1->actor->IsDynamic() && !t1->actor->IsKinematic();
        if (!moving0 && !moving1)
        {
            // Kinematic bodies and static actors meet only through a trigger.
            if (!t0->actor->IsDynamic() && !t1->actor->IsDynamic())
                return false;
            if (t0->triggerShape == nullptr && t1->triggerShape == nullptr)
                return false;
        }
        if (t0->triggerShape != nullptr && t1->triggerShape != nullptr)
            return false;
        // A trigger against an object with one shape can be settled by group right here. A
        // compound can't, because its children may be in different groups.
        if (t0->triggerShape != nullptr && t1->triggerShape == nullptr && o1->getCollisionShape()->getShapeType() != COMPOUND_SHAPE_PROXYTYPE)
            return ShapesCollide(t0->triggerShape, ShapeOf(o1->getCollisionShape()));
        // Passing here isn't final: the near callback and the child callback still test the groups
        // of the pairs they see.
        return true;
    }
};

// Keeps the nearest accepted hit of a ray. It is also the base for collecting all hits, which
// reuses its filtering and its hit building.
struct ClosestKitCallback : btCollisionWorld::RayResultCallback
{
    ClosestKitCallback(uint32_t kinds, uint32_t mask, const btVector3& from, const btVector3& to, float length)
        : m_Kinds(kinds), m_Mask(mask), m_From(from), m_To(to), m_Length(length)
    {
    }

    // Replaces Bullet's own group and mask test. Only the kind of actor is checked here, because
    // an object can hold shapes of several groups; Resolve checks the group per shape.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const ObjectTag* tag = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (tag == nullptr)
            return false;
        const uint32_t kind = tag->actor->IsDynamic() ? kQueryDynamic : kQueryStatic;
        return (kind & m_Kinds) != 0;
    }

    // The kit shape a Bullet hit stands for, or null when the shape takes no part.
    const BulletShape* Resolve(const btCollisionWorld::LocalRayResult& result, int& face) const
    {
        const ObjectTag* tag = TagOf(result.m_collisionObject);
        // Bullet gives no local shape info for a plain convex shape, and then the face is 0.
        face = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0;
        const BulletShape* shape = tag->triggerShape;
        if (shape == nullptr)
        {
            const btCollisionShape* own = result.m_collisionObject->getCollisionShape();
            if (own->getShapeType() != COMPOUND_SHAPE_PROXYTYPE)
                shape = ShapeOf(own); // an actor's one shape
            else if (static_cast<const btCompoundShape*>(own)->getNumChildShapes() == 0)
                return nullptr;
            else
            {
                const auto* compound = static_cast<const btCompoundShape*>(own);
                // A one-shape compound reports its child's own triangle; a larger one reports the child index.
                int child = 0;
                if (compound->getNumChildShapes() > 1)
                {
                    // The reported number is the child's index here, not a triangle, so it is used
                    // up and the face goes back to 0. The clamp keeps the index within the
                    // compound.
                    child = std::clamp(face, 0, compound->getNumChildShapes() - 1);
                    face = 0;
                }
                shape = ShapeOf(compound->getChildShape(child));
            }
        }
        // The mask has one bit per group: a shape in group 5 takes part only if bit 5, value 32,
        // is set.
        if (shape == nullptr || (shape->GetFlags() & kShapeDisableRaycasting) || !((m_Mask >> (shape->GetGroup() & 31)) & 1u))
            return nullptr;
        // Only a mesh has triangles worth naming; other shapes report face 0.
        if (shape->GetType() != KitShapeType::kTriangleMesh)
            face = 0;
        return shape;
    }

    KitRaycastHit MakeHit(const BulletShape& shape, const btCollisionWorld::LocalRayResult& result, bool normalInWorld, int face) const
    {
        KitRaycastHit hit;
        hit.shape = const_cast<BulletShape*>(&shape);
        btScalar fraction = result.m_hitFraction;
        // Bullet gives the normal either in world space or in the object's space. The second kind
        // only needs the object's rotation.
        btVector3 normal = normalInWorld ? result.m_hitNormalLocal
                                         : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Rounded shapes get their entry solved exactly. When that finds none, fraction and normal
        // keep Bullet's values.
        if (shape.GetType() == KitShapeType::kCapsule)
            ExactRoundEntry(shape, 0.5f * shape.GetHeight(), m_From, m_To, fraction, normal);
        else if (shape.GetType() == KitShapeType::kSphere)
            ExactRoundEntry(shape, 0, m_From, m_To, fraction, normal);
        hit.point = ToKit(m_From.lerp(m_To, fraction));
        hit.normal = ToKit(normal.normalized());
        // The fraction is of the shortened segment, so it is scaled by that same length. The
        // result is a true distance only if the caller's direction has unit length.
        hit.distance = float(fraction) * m_Length;
        hit.faceID = face;
        shape.FillBarycentric(hit);
        return hit;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorld) override
    {
        int face = 0;
        const BulletShape* shape = Resolve(result, face);
        // Returning the old fraction for a refused shape lets the ray pass through it to whatever
        // lies behind.
        if (shape == nullptr || result.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        // Set to Bullet's fraction, not the exact one from MakeHit, so that hits are compared on
        // one scale. Returning it lets Bullet skip anything farther away.
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        m_Hit = MakeHit(*shape, result, normalInWorld, face);
        m_HasHit = true;
        return m_closestHitFraction;
    }

    uint32_t m_Kinds, m_Mask;
    btVector3 m_From, m_To;
    float m_Length;
    KitRaycastHit m_Hit;
    bool m_HasHit = false;
};

// Reports every accepted hit as Bullet finds it, so the order is that of the traversal and not of
// distance.
struct AllKitCallback : ClosestKitCallback
{
    AllKitCallback(uint32_t kinds, uint32_t mask, const btVector3& from, const btVector3& to, float length, KitRaycastReport& report)
        : ClosestKitCallback(kinds, mask, from, to, length), m_Report(report)
    {
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorld) override
    {
        // Bullet may go on offering hits after the receiver has declined more; they are dropped
        // here, uncounted.
        if (m_Stopped)
            return 0;
        int face = 0;
        const BulletShape* shape = Resolve(result, face);
        if (shape == nullptr)
            return m_closestHitFraction;
        // Counted before the receiver answers, so the hit that ends the search is included.
        ++m_Count;
        if (!m_Report.OnHit(MakeHit(*shape, result, normalInWorld, face)))
            m_Stopped = true;
        return m_closestHitFraction; // keeps 1: every hit along the ray
    }

    KitRaycastReport& m_Report;
    int m_Count = 0;
    bool m_Stopped = false;
};

// Only gathers candidates from the broadphase, whose boxes are looser than the shapes' bounds.
// OverlapAABBShapes tests each shape afterwards.
struct OverlapCallback : btBroadphaseAabbCallback
{
    bool process(const btBroadphaseProxy* proxy) override
    {
        objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<const btCollisionObject*> objects;
};

bool Overlaps(const KitBounds& a, const KitBounds& b)
{
    // Boxes overlap when, on every axis, their centres are no farther apart than both half sizes
    // together. Centres 3 apart with extents 1 and 2 just touch, and that counts.
    return std::fabs(a.center.x - b.center.x) <= a.extents.x + b.extents.x &&
           std::fabs(a.center.y - b.center.y) <= a.extents.y + b.extents.y &&
           std::fabs(a.center.z - b.center.z) <= a.extents.z + b.extents.z;
}
} // namespace

BulletScene::BulletScene(BulletSDK& sdk) : m_SDK(sdk)
{
    InstallCallbacks();
    m_Configuration = std::make_unique<btSoftBodyRigidBodyCollisionConfiguration>();
    m_Dispatcher = std::make_unique<btCollisionDispatcher>(m_Configuration.get());
    m_Dispatcher->setNearCallback(&KitNearCallback);
    m_Broadphase = std::make_unique<btDbvtBroadphase>();
    m_Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    // The world keeps plain pointers to the four objects made above, so they have to exist before
    // it and outlive it.
    m_World = std::make_unique<btSoftRigidDynamicsWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(), m_Configuration.get());
    // Soft bodies work from this block and not from the world, so it needs its own broadphase,
    // dispatcher and gravity. The distance field cache must be initialized before a soft body uses
    // it.
    m_SoftInfo.m_broadphase = m_Broadphase.get();
    m_SoftInfo.m_dispatcher = m_Dispatcher.get();
    m_SoftInfo.m_gravity = ToBt(m_Gravity);
    m_SoftInfo.m_sparsesdf.Initialize();
    m_Filter = std::make_unique<KitOverlapFilter>();
    m_World->getPairCache()->setOverlapFilterCallback(m_Filter.get());
    m_World->setGravity(ToBt(m_Gravity));
    // All bits set: every group meets every other until SetGroupCollisionFlag says otherwise.
    for (uint32_t& row : m_GroupMatrix)
        row = 0xFFFFFFFFu;
    // Takes index 0, which ReleaseMaterial refuses to free, so FindMaterial has something to fall
    // back on.
    KitMaterialDesc defaults;
    defaults.dynamicFriction = 0.5f;
    defaults.staticFriction = 0.5f;
    m_Materials.push_back(std::make_unique<BulletMaterial>(0, defaults));
}

// The contents go while the world still exists, joints before the actors they connect. The world
// is then reset by hand, so that it goes before the dispatcher, broadphase and solver it points
// to.
BulletScene::~BulletScene()
{
    m_Joints.clear();
    m_Cloths.clear();
    m_Controllers.clear();
    m_Actors.clear();
    m_World.reset();
}

int BulletScene::NewShapeID(BulletShape& shape)
{
    // One counter serves all scenes, so two scenes don't share an id while it counts up.
    static int next = 0;
    ++next;
    if (next <= 0)
        next = 1;
    shape.SetID(next);
    m_ShapesByID[next] = &shape;
    return next;
}

// Drops every record that names the shape, so its open trigger pairs end without a leave report.
void BulletScene::ForgetShape(BulletShape& shape)
{
    m_ShapesByID.erase(shape.GetID());
    for (auto it = m_TriggerPairs.begin(); it != m_TriggerPairs.end();)
        it = (it->first.first == shape.GetID() || it->first.second == shape.GetID()) ? m_TriggerPairs.erase(it) : std::next(it);
    m_PendingTriggers.erase(std::remove_if(m_PendingTriggers.begin(), m_PendingTriggers.end(),
                                           [&](const PendingTrigger& t) { return t.trigger == shape.GetID() || t.other == shape.GetID(); }),
                            m_PendingTriggers.end());
}

// Gives null for id 0 and for a forgotten shape. The reports hold ids rather than pointers so that
// they can find this out.
BulletShape* BulletScene::FindShape(int id) const
{
    auto it = m_ShapesByID.find(id);
    return it != m_ShapesByID.end() ? it->second : nullptr;
}

KitActor* BulletScene::CreateActor(const KitActorDesc& desc)
{
    // Everything is checked before anything is built, so a refused description leaves the scene
    // unchanged.
    for (const KitShapeDesc& shape : desc.shapes)
        if (!shape.IsValid())
            return nullptr;
    // The negated comparison also refuses a NaN mass, and isfinite refuses infinity. A mass of 0
    // passes.
    if (desc.body != nullptr && !(desc.body->mass >= 0.0f && std::isfinite(desc.body->mass)))
        return nullptr;
    m_Actors.push_back(std::make_unique<BulletActor>(*this, desc));
    return m_Actors.back().get();
}

void BulletScene::ReleaseActor(KitActor& actor)
{
    // Joints and cloths are detached first, while the actor and its shapes still exist.
    DetachJoints(static_cast<BulletActor&>(actor));
    for (const auto& shape : static_cast<BulletActor&>(actor).GetShapes())
        DetachCloth(*shape);
    // These records hold plain actor pointers, so they must go before the actor does. A pair that
    // was touching therefore gets no end report.
    for (auto it = m_Touching.begin(); it != m_Touching.end();)
        it = (it->first.first == &actor || it->first.second == &actor) ? m_Touching.erase(it) : std::next(it);
    for (auto it = m_PendingContacts.begin(); it != m_PendingContacts.end();)
        it = (it->pair.actors[0] == &actor || it->pair.actors[1] == &actor) ? m_PendingContacts.erase(it) : std::next(it);
    auto it = std::find_if(m_Actors.begin(), m_Actors.end(), [&](const auto& a) { return a.get() == &actor; });
    if (it != m_Actors.end())
        m_Actors.erase(it);
    // The released actor may have been the one asking for the most iterations.
    UpdateSolverIterations();
}

KitMaterial* BulletScene::CreateMaterial(const KitMaterialDesc& desc)
{
    // A freed slot is used again before the list grows. The search starts at 1 because 0 is the
    // default material.
    for (size_t i = 1; i < m_Materials.size(); ++i)
        if (!m_Materials[i])
        {
            m_Materials[i] = std::make_unique<BulletMaterial>(uint16_t(i), desc);
            return m_Materials[i].get();
        }
    // The size becomes the next index, so the highest index given out is 0xFFFE, which fits the 16
    // bits.
    if (m_Materials.size() >= 0xFFFF)
        return nullptr;
    m_Materials.push_back(std::make_unique<BulletMaterial>(uint16_t(m_Materials.size()), desc));
    return m_Materials.back().get();
}

void BulletScene::ReleaseMaterial(KitMaterial& material)
{
    const uint16_t index = material.GetMaterialIndex();
    // The slot is emptied rather than erased, so the other materials keep their indices. The
    // pointer comparison ignores a material that doesn't belong to this scene.
    if (index != 0 && index < m_Materials.size() && m_Materials[index].get() == &material)
        m_Materials[index].reset();
}

// Unlike FindMaterial, this gives null for a freed or unknown index.
KitMaterial* BulletScene::GetMaterialFromIndex(uint16_t index)
{
    return index < m_Materials.size() ? m_Materials[index].get() : nullptr;
}

const BulletMaterial* BulletScene::FindMaterial(uint16_t index) const
{
    const BulletMaterial* material = index < m_Materials.size() ? m_Materials[index].get() : nullptr;
    // Shapes may still carry the index of a released material; they then behave as if made of the
    // default one.
    return material != nullptr ? material : m_Materials[0].get();
}

void BulletScene::SetGravity(const KitVec3& gravity)
{
    m_Gravity = gravity;
    m_World->setGravity(ToBt(gravity));
    m_SoftInfo.m_gravity = ToBt(gravity);
}

// Has no effect: Simulate makes one step of exactly the time it is given.
void BulletScene::SetTiming(float, int, int) {}

void BulletScene::SetGroupCollisionFlag(int group1, int group2, bool enable)
{
    if (group1 < 0 || group1 > 31 || group2 < 0 || group2 > 31)
        return;
    // The matrix is kept symmetric, so a lookup works in either order. For groups 3 and 5, row 3
    // changes bit 5 and row 5 changes bit 3.
    const uint32_t bit1 = 1u << group2, bit2 = 1u << group1;
    m_GroupMatrix[group1] = enable ? (m_GroupMatrix[group1] | bit1) : (m_GroupMatrix[group1] & ~bit1);
    m_GroupMatrix[group2] = enable ? (m_GroupMatrix[group2] | bit2) : (m_GroupMatrix[group2] & ~bit2);
}

bool BulletScene::GetGroupCollisionFlag(int group1, int group2) const
{
    return group1 >= 0 && group1 < 32 && group2 >= 0 && group2 < 32 && GroupsCollide(uint16_t(group1), uint16_t(group2));
}

void BulletScene::SetActorGroupPairFlags(int group1, int group2, uint32_t flags)
{
    if (group1 < 0 || group1 > 31 || group2 < 0 || group2 > 31)
        return;
    // Written both ways because the reports look pairs up in whichever order the actors come.
    // Flags of 0 also stop GatherManifolds from collecting the pair.
    m_PairFlags[group1][group2] = flags;
    m_PairFlags[group2][group1] = flags;
}

uint32_t BulletScene::GetActorGroupPairFlags(int group1, int group2) const
{
    return group1 >= 0 && group1 < 32 && group2 >= 0 && group2 < 32 ? m_PairFlags[group1][group2] : 0;
}

void BulletScene::UpdateSolverIterations()
{
    // Bullet iterates per world: the largest count any body asks for.
    int iterations = 1;
    for (const auto& actor : m_Actors)
        if (actor->IsDynamic())
            iterations = std::max(iterations, int(actor->GetSolverIterationCount()));
    // Four more than the largest request: bodies asking for 4 and 10 give 14, and a scene without
    // dynamic actors gives 5.
    m_World->getSolverInfo().m_numIterations = std::clamp(iterations, 1, 255) + 4;
}

// Cuts a ray to just beyond the farthest corner of the broadphase's box. Hits come back as float
// fractions of the ray, so a shorter ray places them more finely. From the centre of a box
// reaching 10 each way, the corner is about 17.3 away and the ray ends at about 18.3.
float BulletScene::LimitRayDistance(const btVector3& origin, float maxDistance) const
{
    // NaN fails this test too, and the queries treat a length of 0 as nothing to do.
    if (!(maxDistance > 0.0f))
        return 0.0f;
    btVector3 lo, hi;
    m_Broadphase->getBroadphaseAabb(lo, hi);
    float farthest = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        // The three low bits of i choose the high or low side for x, y and z, which covers all
        // eight corners.
        const btVector3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
        farthest = std::max(farthest, float((corner - origin).length()));
    }
    if (!std::isfinite(farthest) || farthest > 1e15f)
        farthest = 1e15f;
    return std::min(maxDistance, farthest + 1.0f);
}

void BulletScene::Simulate(float elapsedTime)
{
    // Negative, infinite and NaN times become 0, which refreshes contacts without moving anything.
    const float dt = std::isfinite(elapsedTime) && elapsedTime > 0.0f ? elapsedTime : 0.0f;
    for (auto& actor : m_Actors)
        actor->BeforeStep(dt);
    for (auto& joint : m_Joints)
        joint->BeforeStep(dt);
    for (auto& cloth : m_Cloths)
        cloth->BeforeStep(dt);
    // The request is cleared as it is taken, so it lasts for one step unless it is made again.
    const bool stirred = m_StirStatics;
    m_StirStatics = false;
    auto wakeStatics = [&](int state) {
        for (auto& actor : m_Actors)
            if (!actor->IsDynamic())
                actor->GetObject()->setActivationState(state);
    };
    // Bullet skips a pair when neither object is active. Waking the static actors for this step
    // makes their contacts with sleeping bodies get tested again.
    if (stirred)
        wakeStatics(ACTIVE_TAG);
    // With 0 substeps Bullet takes a single step of exactly dt, with no fixed step and no
    // interpolation. For no time at all only the contacts are worked out.
    if (dt > 0.0f)
        m_World->stepSimulation(dt, 0);
    else
        m_World->performDiscreteCollisionDetection();
    if (stirred)
        wakeStatics(ISLAND_SLEEPING);
    for (auto& joint : m_Joints)
        joint->Project();
    for (auto& actor : m_Actors)
        actor->AfterStep();
    for (auto& cloth : m_Cloths)
        cloth->AfterStep();
    for (auto& joint : m_Joints)
    {
        float force = 0;
        // A break is only queued here. The joint has to live until FetchResults has told the user,
        // and releasing it now would disturb the list being walked.
        if (joint->GetState() == kJointSimulating && joint->CheckBreak(dt, force))
        {
            joint->MarkBroken();
            m_PendingBreaks.push_back(PendingBreak{joint.get(), force});
        }
    }
    CollectReports(dt);
}

namespace
{
// One contact point into its pair, in the pair's actor order, with its forces over the step.
void AddContactPoint(KitContactPair& pair, const btManifoldPoint& point, const BulletActor* a0, BulletShape* s0,
                     BulletShape* s1, float dt)
{
    // The pair's order was fixed by its first point. Another manifold of the same two actors may
    // list them the other way round, and then shapes, normal and friction are all turned.
    const bool flipped = pair.actors[0] != a0;
    KitContactPoint kitPoint;
    kitPoint.shape0 = flipped ? s1 : s0;
    kitPoint.shape1 = flipped ? s0 : s1;
    kitPoint.position = ToKit(point.getPositionWorldOnB());
    // Keeps every normal in the pair pointing from the second actor towards the first, so that the
    // forces add up instead of cancelling.
    const btVector3 normal = flipped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
    kitPoint.normal = ToKit(normal);
    kitPoint.separation = float(point.getDistance());
    pair.points.push_back(kitPoint);
    // Bullet stores impulses, and dividing by the step's time gives the mean force: an impulse of
    // 0.5 over 0.02 s is 25. Without a time step the sums stay as they were.
    if (dt > 0.0f)
    {
        const btVector3 normalForce = normal * (point.getAppliedImpulse() / dt);
        const btVector3 friction = (point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                    point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2) /
                                   dt * (flipped ? -1.0f : 1.0f);
        pair.sumNormalForce = ToKit(ToBt(pair.sumNormalForce) + normalForce);
        pair.sumFrictionForce = ToKit(ToBt(pair.sumFrictionForce) + friction);
    }
}
} // namespace

// Both maps are filled afresh from the manifolds, and the two report methods compare them with
// what the last step left behind.
void BulletScene::CollectReports(float dt)
{
    TouchingPairs touching;
    TriggerPairs triggers;
    GatherManifolds(dt, touching, triggers);
    ReportContacts(touching);
    ReportTriggers(std::move(triggers));
}

void BulletScene::GatherManifolds(float dt, TouchingPairs& touching, TriggerPairs& triggers) const
{
    const int manifolds = m_Dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(m);
        const ObjectTag* t0 = TagOf(manifold->getBody0());
        const ObjectTag* t1 = TagOf(manifold->getBody1());
        // An object without a tag has no actor to report.
        if (t0 == nullptr || t1 == nullptr)
            continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            BulletShape* s0 = FindShape(point.m_partId0);
            BulletShape* s1 = FindShape(point.m_partId1);
            if (t0->triggerShape != nullptr || t1->triggerShape != nullptr)
            {
                // A trigger needs real penetration, whereas a solid contact counts up to a gap of
                // kTouchDistance. Bullet also keeps points that are still slightly apart.
                if (point.getDistance() >= 0.0f || s0 == nullptr || s1 == nullptr)
                    continue;
                const bool firstIsTrigger = t0->triggerShape != nullptr;
                const BulletShape* trigger = firstIsTrigger ? s0 : s1;
                const BulletShape* other = firstIsTrigger ? s1 : s0;
                if (other->IsTrigger())
                    continue;
                // A map entry, so the many points between two shapes make one event.
                triggers[{trigger->GetID(), other->GetID()}] = true;
                continue;
            }
            if (point.getDistance() > kTouchDistance)
                continue;
            // Every point of a manifold belongs to the same two actors, so when their groups want
            // no reports the loop is left at once.
            const BulletActor* a0 = t0->actor;
            const BulletActor* a1 = t1->actor;
            // Pairs no receiver listens to are not collected: most resting pairs in a large scene.
            if (m_PairFlags[a0->GetGroup() & 31][a1->GetGroup() & 31] == 0)
                break;
            // The key is ordered by address, so both orders of the same two actors land in one
            // entry.
            const bool swap = a1 < a0;
            KitContactPair& pair = touching[swap ? std::make_pair(a1, a0) : std::make_pair(a0, a1)];
            // A new entry has null actors. The first point sets them in the manifold's order,
            // which may differ from the key's order.
            if (pair.actors[0] == nullptr)
            {
                pair.actors[0] = const_cast<BulletActor*>(a0);
                pair.actors[1] = const_cast<BulletActor*>(a1);
                pair.shapes[0] = s0;
                pair.shapes[1] = s1;
            }
            AddContactPoint(pair, point, a0, s0, s1, dt);
        }
    }
}

void BulletScene::ReportContacts(const TouchingPairs& touching)
{
    for (auto& [key, pair] : touching)
    {
        auto previous = m_Touching.find(key);
        // A pair known from the last step persists; any other has just started. The flags then
        // decide whether anyone is told.
        const uint32_t events = previous == m_Touching.end() ? kContactStart : kContactPersist;
        const uint32_t wanted = m_PairFlags[key.first->GetGroup() & 31][key.second->GetGroup() & 31] & events;
        if (wanted != 0)
            m_PendingContacts.push_back({pair, wanted});
    }
    // Whatever touched last step and is missing now has ended. No points are left to copy, so the
    // pair is rebuilt from the key and the stored ids.
    for (auto& [key, state] : m_Touching)
        if (touching.find(key) == touching.end())
        {
            const uint32_t wanted = m_PairFlags[key.first->GetGroup() & 31][key.second->GetGroup() & 31] & kContactEnd;
            if (wanted == 0)
                continue;
            KitContactPair pair;
            pair.actors[0] = const_cast<BulletActor*>(key.first);
            pair.actors[1] = const_cast<BulletActor*>(key.second);
            pair.shapes[0] = FindShape(state.shape0);
            pair.shapes[1] = FindShape(state.shape1);
            m_PendingContacts.push_back({pair, wanted});
        }
    // Replaced only after both comparisons above, which need the old state.
    m_Touching.clear();
    // Shapes are kept in the key's actor order, which the end report names them in.
    for (auto& [key, pair] : touching)
    {
        const bool inOrder = pair.actors[0] == key.first;
        KitShape* first = inOrder ? pair.shapes[0] : pair.shapes[1];
        KitShape* second = inOrder ? pair.shapes[1] : pair.shapes[0];
        // Ids are stored instead of pointers, so a shape gone by the time the contact ends comes
        // back from FindShape as null.
        m_Touching[key] = PairState{first ? static_cast<BulletShape*>(first)->GetID() : 0,
                                    second ? static_cast<BulletShape*>(second)->GetID() : 0};
    }
}

void BulletScene::ReportTriggers(TriggerPairs&& triggers)
{
    // A pair already known from the last step is a stay, a new one an enter; one found only in the
    // old map, below, is a leave.
    for (auto& [key, present] : triggers)
        m_PendingTriggers.push_back({key.first, key.second, m_TriggerPairs.count(key) ? kTriggerStay : kTriggerEnter});
    for (auto& [key, present] : m_TriggerPairs)
        if (!triggers.count(key))
            m_PendingTriggers.push_back({key.first, key.second, kTriggerLeave});
    // This step's pairs become the baseline for the next, so the move has to come last.
    m_TriggerPairs = std::move(triggers);
}

bool BulletScene::FetchResults(uint32_t, bool)
{
    // Reports may release actors and shapes: take the lists first.
    std::vector<PendingTrigger> triggers;
    triggers.swap(m_PendingTriggers);
    std::vector<PendingContact> contacts;
    contacts.swap(m_PendingContacts);
    for (const PendingTrigger& t : triggers)
    {
        // Looked up again for each event, since an earlier report may have released either shape;
        // the event is then skipped.
        BulletShape* trigger = FindShape(t.trigger);
        BulletShape* other = FindShape(t.other);
        // Each status has its own flag on the trigger shape, so a shape can ask for enters without
        // stays. The other shape's flags don't matter.
        const uint32_t wanted = t.status == kTriggerEnter ? kShapeTriggerOnEnter
                                : t.status == kTriggerLeave ? kShapeTriggerOnLeave : kShapeTriggerOnStay;
        if (trigger != nullptr && other != nullptr && m_TriggerReport != nullptr && (trigger->GetFlags() & wanted))
            m_TriggerReport->OnTrigger(*trigger, *other, t.status);
    }
    if (m_ContactReport != nullptr)
        for (const PendingContact& c : contacts)
            m_ContactReport->OnContactNotify(c.pair, c.events);
    // Broken joints: told, then released by the kit.
    std::vector<PendingBreak> breaks;
    breaks.swap(m_PendingBreaks);
    for (const PendingBreak& b : breaks)
    {
        // The joint is passed by reference, so the user hears of it before it is released. The
        // release happens with or without a receiver.
        if (m_UserNotify != nullptr)
            m_UserNotify->OnJointBreak(b.force, *b.joint);
        ReleaseJoint(*b.joint);
    }
    return true;
}

KitShape* BulletScene::RaycastClosestShape(const KitVec3& origin, const KitVec3& direction, uint32_t shapeKinds,
                                           uint32_t groupMask, float maxDistance, KitRaycastHit& hit) const
{
    const btVector3 from = ToBt(origin);
    const float length = LimitRayDistance(from, maxDistance);
    // Returns before hit is written; a miss leaves it untouched as well.
    if (!(length > 0.0f))
        return nullptr;
    // The direction isn't normalized: one of length 2 would reach twice as far as the limit.
    const btVector3 to = from + ToBt(direction) * length;
    ClosestKitCallback callback(shapeKinds, groupMask, from, to, length);
    m_World->rayTest(from, to, callback);
    if (!callback.m_HasHit)
        return nullptr;
    hit = callback.m_Hit;
    return hit.shape;
}

int BulletScene::RaycastAllShapes(const KitVec3& origin, const KitVec3& direction, KitRaycastReport& report,
                                  uint32_t shapeKinds, uint32_t groupMask, float maxDistance) const
{
    const btVector3 from = ToBt(origin);
    const float length = LimitRayDistance(from, maxDistance);
    if (!(length > 0.0f))
        return 0;
    const btVector3 to = from + ToBt(direction) * length;
    AllKitCallback callback(shapeKinds, groupMask, from, to, length, report);
    m_World->rayTest(from, to, callback);
    // The number of hits passed to the report, including the one at which it asked to stop.
    return callback.m_Count;
}

int BulletScene::OverlapAABBShapes(const KitBounds& bounds, uint32_t shapeKinds, int capacity, KitShape** shapes,
                                   uint32_t groupMask) const
{
    // Also keeps a negative capacity away from the output array.
    if (capacity <= 0)
        return 0;
    OverlapCallback callback;
    const btVector3 c = ToBt(bounds.center), e = ToBt(bounds.extents);
    m_Broadphase->aabbTest(c - e, c + e, callback);
    int count = 0;
    auto consider = [&](const BulletShape* shape) {
        // Once the array is full, further shapes are ignored, so the result never exceeds capacity
        // and may leave overlaps out.
        if (count >= capacity || shape == nullptr || !((groupMask >> (shape->GetGroup() & 31)) & 1u))
            return;
        if (Overlaps(shape->GetWorldBounds(), bounds))
            shapes[count++] = const_cast<BulletShape*>(shape);
    };
    for (const btCollisionObject* object : callback.objects)
    {
        const ObjectTag* tag = TagOf(object);
        if (tag == nullptr || !((tag->actor->IsDynamic() ? kQueryDynamic : kQueryStatic) & shapeKinds))
            continue;
        // A trigger object stands for exactly one shape, which its tag names directly.
        if (tag->triggerShape != nullptr)
        {
            consider(tag->triggerShape);
            continue;
        }
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE)
        {
            consider(ShapeOf(shape)); // an actor's one shape
            continue;
        }
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        // Children are tested one by one, because the actor's box can overlap where only some of
        // its shapes do.
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            consider(ShapeOf(compound->getChildShape(i)));
    }
    return count;
}

BulletSDK::BulletSDK(KitOutputStream* output) : m_Output(output)
{
    // The kit's defaults for what the engine reads back.
    m_Parameters[kParamSkinWidth] = 0.025f;
    // Kept as squares: 0.15 gives 0.0225, and 0.14 below gives 0.0196.
    m_Parameters[kParamSleepLinearVelocitySquared] = 0.15f * 0.15f;
    m_Parameters[kParamSleepAngularVelocitySquared] = 0.14f * 0.14f;
    // Negative by convention; ContactAdded turns it round, so approaches slower than 2 don't
    // bounce.
    m_Parameters[kParamBounceThreshold] = -2.0f;
    m_Parameters[kParamMaxAngularVelocity] = 7.0f;
}

// Scenes hold a reference to this object, so they are destroyed while its other members still
// exist.
BulletSDK::~BulletSDK() { m_Scenes.clear(); }

KitScene* BulletSDK::CreateScene()
{
    m_Scenes.push_back(std::make_unique<BulletScene>(*this));
    return m_Scenes.back().get();
}

void BulletSDK::ReleaseScene(KitScene& scene)
{
    // A scene that isn't in the list is ignored, so nothing is deleted twice.
    auto it = std::find_if(m_Scenes.begin(), m_Scenes.end(), [&](const auto& s) { return s.get() == &scene; });
    if (it != m_Scenes.end())
        m_Scenes.erase(it);
}

bool BulletSDK::SetParameter(int parameter, float value)
{
    // Only the index is checked; the value is stored as given.
    if (parameter < 0 || parameter >= kParamCount)
        return false;
    m_Parameters[parameter] = value;
    return true;
}

float BulletSDK::GetParameter(int parameter) const
{
    // An unknown parameter reads as 0, which can't be told apart from a stored 0.
    return parameter >= 0 && parameter < kParamCount ? m_Parameters[parameter] : 0.0f;
}

void BulletSDK::Error(const char* message) const
{
    if (m_Output != nullptr)
        m_Output->ReportError(1, message, __FILE__, __LINE__);
}

KitSDK* CreatePhysicsSDK(uint32_t version, KitOutputStream* output)
{
    // The version has to match exactly. The result is null otherwise, and an output stream, if
    // given, is told why.
    if (version != kSDKVersion)
    {
        if (output != nullptr)
            output->ReportError(1, "The physics kit's version does not match.", __FILE__, __LINE__);
        return nullptr;
    }
    // The caller owns the result and gives it back through ReleasePhysicsSDK.
    return new BulletSDK(output);
}

void ReleasePhysicsSDK(KitSDK* sdk) { delete sdk; }
} // namespace PhysicsKit
