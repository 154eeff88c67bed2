#include "Platform/PhysicsKit/Testing/BulletReference.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <vector>

namespace PhysicsKitReference
{
namespace
{
// The parts every Bullet world needs, built the way the kit builds its scenes.
struct Parts
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    btRigidBody* AddBox(const btVector3& half, const btVector3& position, float mass)
    {
        shapes.push_back(std::make_unique<btBoxShape>(half));
        btVector3 inertia(0, 0, 0);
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
    m_World->AddBox(btVector3(100, 0.5f, 100), btVector3(0, -0.5f, 0), 0);
    const int side = int(std::ceil(std::sqrt(float(boxes))));
    for (int i = 0; i < boxes; ++i)
        m_World->AddBox(btVector3(0.5f, 0.5f, 0.5f), btVector3(float(i % side) * 2 - side, 2.0f + float(i / (side * side)) * 2,
                                                             float((i / side) % side) * 2 - side),
                        1.0f);
}

FallingBoxes::~FallingBoxes() = default;

void FallingBoxes::Step(float dt) { m_World->world.stepSimulation(dt, 0); }

float FallingBoxes::FirstHeight() const
{
    return m_World->bodies.size() > 1 ? float(m_World->bodies[1]->getWorldTransform().getOrigin().y()) : 0.0f;
}

struct RayTargets::World : Parts
{
};

RayTargets::RayTargets(int boxes) : m_World(std::make_unique<World>())
{
    const int side = int(std::ceil(std::sqrt(float(boxes))));
    for (int i = 0; i < boxes; ++i)
        m_World->AddBox(btVector3(0.5f, 0.5f, 0.5f), btVector3(float(i % side) * 3, 0, float(i / side) * 3), 0);
    m_World->world.updateAabbs();
    m_World->world.computeOverlappingPairs();
}

RayTargets::~RayTargets() = default;

float RayTargets::Raycast(const float origin[3], const float direction[3], float distance) const
{
    const btVector3 from(origin[0], origin[1], origin[2]);
    const btVector3 to = from + btVector3(direction[0], direction[1], direction[2]).normalized() * distance;
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    m_World->world.rayTest(from, to, result);
    return result.hasHit() ? float(result.m_closestHitFraction) * distance : -1.0f;
}
} // namespace PhysicsKitReference
