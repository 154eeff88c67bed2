/*
 * Builds small scenes straight on Bullet and steps or queries them, as a baseline for timing. Each
 * constructor fills a World held behind a pointer, and the later calls only step that World or ask
 * it something. The box and capsule scenes share Parts, which owns the Bullet objects along with
 * the shapes, motion states and bodies put in them; the cloth has a soft-body world of its own.
 * Bullet keeps raw pointers to what it is given, so member order and removal before destruction
 * matter throughout.
 */
#include "Platform/PhysicsKit/Testing/BulletReference.h"

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace PhysicsKitReference
{
namespace
{
// The parts every Bullet world needs, built the way the kit builds its scenes.
struct Parts
{
    // Declaration order is part of the design: the dispatcher needs the configuration and the
    // world needs all four parts above it. Destruction runs in reverse, so bodies go before the
    // states and shapes they point to.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    // A mass of zero makes a static box. The returned pointer stays owned by bodies and survives
    // later additions, because a growing vector moves the unique_ptrs and not the bodies.
    btRigidBody* AddBox(const btVector3& half, const btVector3& position, float mass)
    {
        shapes.push_back(std::make_unique<btBoxShape>(half));
        btVector3 inertia(0, 0, 0);
        // Static bodies keep zero inertia. A unit box of mass 1 gets 1/12 * (1 + 1), about 0.167,
        // on each axis.
        if (mass > 0)
            shapes.back()->calculateLocalInertia(mass, inertia);
        states.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), position)));
        btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), shapes.back().get(), inertia);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    ~Parts()
    {
        // The world still lists these bodies and is destroyed after them, so they must leave it
        // before the vectors free them.
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
};
} // namespace

struct FallingBoxes::World : Parts
{
};

FallingBoxes::FallingBoxes(int boxes) : m_World(std::make_unique<World>())
{
    m_World->world.setGravity(btVector3(0, -9.81f, 0));
    // The floor goes in first and so is bodies[0]; FirstHeight counts on that.
    m_World->AddBox(btVector3(100, 0.5f, 100), btVector3(0, -0.5f, 0), 0);
    // The smallest square grid that holds all boxes: 10 boxes give side 4, and box 5 lands at x =
    // 1 * 2 - 4 = -2 and z = -2. With no boxes side is 0, but the loop that divides by it does not
    // run.
    const int side = int(std::ceil(std::sqrt(float(boxes))));
    for (int i = 0; i < boxes; ++i)
        m_World->AddBox(btVector3(0.5f, 0.5f, 0.5f), btVector3(float(i % side) * 2 - side, 2.0f + float(i / (side * side)) * 2,
                                                             float((i / side) % side) * 2 - side),
                        1.0f);
}

FallingBoxes::~FallingBoxes() = default;

// With zero as the substep limit Bullet takes one step of exactly dt, instead of splitting the
// time into fixed substeps.
void FallingBoxes::Step(float dt) { m_World->world.stepSimulation(dt, 0); }

float FallingBoxes::FirstHeight() const
{
    // Index 1 is the first box, after the floor. A scene without boxes reports 0.
    return m_World->bodies.size() > 1 ? float(m_World->bodies[1]->getWorldTransform().getOrigin().y()) : 0.0f;
}

struct BoxesOnAFloor::World : Parts
{
};

BoxesOnAFloor::BoxesOnAFloor(int boxes) : m_World(std::make_unique<World>())
{
    btDiscreteDynamicsWorld& world = m_World->world;
    world.setGravity(btVector3(0, -9.81f, 0));
    // Six solver iterations and the kit's four more; sleeping below 0.15 m/s and 0.14 rad/s.
    world.getSolverInfo().m_numIterations = 10;
    // Bullet multiplies the two frictions: 0.5 combined, as two default materials average to.
    const float friction = std::sqrt(0.5f);
    // The floor goes through this too, because the combined friction is a product: 0.707 * 0.707 =
    // 0.5. A floor left at Bullet's default of 0.5 would give about 0.354.
    auto settle = [&](btRigidBody* body) {
        body->setFriction(friction);
        body->setRestitution(0);
        body->setSleepingThresholds(0.15f, 0.14f);
        // No linear damping; the angular value takes about 5% of the spin per second.
        body->setDamping(0, 0.05f);
    };
    settle(m_World->AddBox(btVector3(100, 0.5f, 100), btVector3(0, -0.5f, 0), 0));
    // Keep this layout equal to the one in FallingBoxes, or the two scenes no longer compare.
    const int side = int(std::ceil(std::sqrt(float(boxes))));
    for (int i = 0; i < boxes; ++i)
        settle(m_World->AddBox(btVector3(0.5f, 0.5f, 0.5f),
                               btVector3(float(i % side) * 2 - side, 2.0f + float(i / (side * side)) * 2,
                                         float((i / side) % side) * 2 - side),
                               1.0f));
}

BoxesOnAFloor::~BoxesOnAFloor() = default;

void BoxesOnAFloor::Step(float dt) { m_World->world.stepSimulation(dt, 0); }

float BoxesOnAFloor::FirstHeight() const
{
    return m_World->bodies.size() > 1 ? float(m_World->bodies[1]->getWorldTransform().getOrigin().y()) : 0.0f;
}

struct RayTargets::World : Parts
{
};

RayTargets::RayTargets(int boxes) : m_World(std::make_unique<World>())
{
    const int side = int(std::ceil(std::sqrt(float(boxes))));
    // With 10 boxes side is 4, so box 5 sits at x = 3, z = 3. Zero mass makes them all static.
    for (int i = 0; i < boxes; ++i)
        m_World->AddBox(btVector3(0.5f, 0.5f, 0.5f), btVector3(float(i % side) * 3, 0, float(i / side) * 3), 0);
    // Nothing steps this world, so the bounds and pairs that a step would refresh are brought up
    // to date once, before the first ray.
    m_World->world.updateAabbs();
    m_World->world.computeOverlappingPairs();
}

RayTargets::~RayTargets() = default;

float RayTargets::Raycast(const float origin[3], const float direction[3], float distance) const
{
    const btVector3 from(origin[0], origin[1], origin[2]);
    // Normalizing makes distance a length in world units whatever the direction's scale. The
    // direction must not have zero length.
    const btVector3 to = from + btVector3(direction[0], direction[1], direction[2]).normalized() * distance;
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    m_World->world.rayTest(from, to, result);
    // The hit fraction runs from 0 to 1 along the ray: 0.04 of a distance of 100 is 4. A miss
    // needs a negative value because 0 is a possible hit.
    return result.hasHit() ? float(result.m_closestHitFraction) * distance : -1.0f;
}

struct CapsuleSweeps::World
{
    // The capsule is only a query shape and is not added to the world, so a sweep cannot hit it.
    Parts parts;
    // Bullet's height is the distance between the two end spheres' centres, so the whole capsule
    // is 1.4 + 2 * 0.38 = 2.16 tall and its centre stands 1.08 above the floor.
    btCapsuleShape capsule{0.38f, 1.4f};
};

CapsuleSweeps::CapsuleSweeps() : m_World(std::make_unique<World>())
{
    m_World->parts.AddBox(btVector3(100, 0.5f, 100), btVector3(0, -0.5f, 0), 0);
    m_World->parts.world.updateAabbs();
}

CapsuleSweeps::~CapsuleSweeps() = default;

float CapsuleSweeps::Step(float position[3], const float motion[3])
{
    btVector3 p(position[0], position[1], position[2]);
    auto sweep = [&](const btVector3& by) {
        const btVector3 to = p + by;
        btCollisionWorld::ClosestConvexResultCallback result(p, to);
        m_World->parts.world.convexSweepTest(&m_World->capsule, btTransform(btQuaternion::getIdentity(), p),
                                             btTransform(btQuaternion::getIdentity(), to), result, 0);
        // Stops a thousandth of the sweep's length short of a hit, so the next sweep does not
        // start in contact; the clamp keeps a nearly immediate hit from moving p backwards. A hit
        // at 0.5 of a 0.3 sweep moves p by 0.499 * 0.3. There is no sliding along what was hit.
        p = p.lerp(to, result.hasHit() ? std::max(btScalar(0), result.m_closestHitFraction - btScalar(1e-3)) : btScalar(1));
    };
    // Rising first lets the sideways sweep pass over low obstacles. Each sweep starts where the
    // last one ended.
    sweep(btVector3(0, 0.3f, 0));
    sweep(btVector3(motion[0], 0, motion[2]));
    // Takes back the 0.3 and adds the fall, which is negative when going down: -0.05 makes a sweep
    // of -0.35.
    sweep(btVector3(0, -0.3f + motion[1], 0));
    for (int i = 0; i < 3; ++i)
        position[i] = float(p[i]);
    return float(p.y());
}

struct ClothSheet::World
{
    // Soft bodies need this configuration for their collision algorithms. The body is declared
    // last, so it is freed before the info and world it refers to.
    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btSoftBodyWorldInfo info;
    std::unique_ptr<btSoftBody> body;
};

ClothSheet::ClothSheet(int n) : m_World(std::make_unique<World>())
{
    World& w = *m_World;
    // The cloth reads its gravity and collision helpers from this info and not from the world, so
    // it is filled in before the body is created.
    w.info.m_broadphase = &w.broadphase;
    w.info.m_dispatcher = &w.dispatcher;
    w.info.m_gravity = btVector3(0, -9.81f, 0);
    w.info.m_sparsesdf.Initialize();
    std::vector<btScalar> vertices;
    std::vector<int> triangles;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // Maps the grid to x from -1 to 1 and y from 4 to 6; for n = 3 the rows lie at 4, 5
            // and 6. n must be at least 2, since n - 1 is the divisor.
            vertices.push_back(btScalar(x) / btScalar(n - 1) * 2 - 1);
            vertices.push_back(btScalar(y) / btScalar(n - 1) * 2 - 1 + 5);
            vertices.push_back(0);
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x)
        {
            // Splits each cell along its b-c diagonal. For n = 3 the first cell has corners 0, 1,
            // 3 and 4 and gives triangles (0, 3, 1) and (1, 3, 4).
            const int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    // The final false keeps Bullet from shuffling the constraints, so the solving order is the
    // same from run to run.
    w.body.reset(btSoftBodyHelpers::CreateFromTriMesh(w.info, vertices.data(), triangles.data(), int(triangles.size() / 3), false));
    // Bending links get a very soft material of their own, so the sheet folds easily while its
    // edges keep the default stiffness.
    btSoftBody::Material* bending = w.body->appendMaterial();
    bending->m_kLST = 1e-4f;
    w.body->generateBendingConstraints(2, bending);
    w.body->setTotalMass(4, true);
    w.body->m_cfg.piterations = 4;
    w.body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
    // Zero mass pins a node. This has to follow setTotalMass, which shares the mass out again over
    // all nodes. For n = 3 the top row is nodes 6, 7 and 8.
    for (int x = 0; x < n; ++x)
        w.body->setMass((n - 1) * n + x, 0);
    w.world.addSoftBody(w.body.get());
}

// The body would otherwise be freed while the world still pointed to it.
ClothSheet::~ClothSheet() { m_World->world.removeSoftBody(m_World->body.get()); }

void ClothSheet::Step(float dt) { m_World->world.stepSimulation(dt, 0); }

float ClothSheet::LowestHeight() const
{
    // Starts far above the sheet, so the first node replaces it.
    float lowest = 1e9f;
    for (int i = 0; i < m_World->body->m_nodes.size(); ++i)
        lowest = std::min(lowest, float(m_World->body->m_nodes[i].m_x.y()));
    return lowest;
}
} // namespace PhysicsKitReference
