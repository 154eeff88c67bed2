#pragma once

// The benchmarks' yardsticks: the same scenes built and queried on Bullet directly, without the kit layer
// or the engine, so that the cost the layer and the engine add can be measured. Bullet's types stay
// behind these classes.

#include <memory>

namespace PhysicsKitReference
{
// A static floor (top at y = 0, 200 wide) and unit boxes in a grid of columns two apart, the first row at
// y = 2, stepped at a fixed time step.
class FallingBoxes
{
public:
    explicit FallingBoxes(int boxes);
    ~FallingBoxes();
    void Step(float dt);
    // The height of the first box.
    float FirstHeight() const;

private:
    struct World;
    std::unique_ptr<World> m_World;
};

// The same floor and grid as FallingBoxes in a plain Bullet world with the settings the engine's world has
// by default: its solver iterations, sleeping thresholds, friction, no bounce and its angular drag.
class BoxesOnAFloor
{
public:
    explicit BoxesOnAFloor(int boxes);
    ~BoxesOnAFloor();
    void Step(float dt);
    float FirstHeight() const;

private:
    struct World;
    std::unique_ptr<World> m_World;
};

// Static unit boxes in a grid on the plane y = 0, 3 apart on x and z.
class RayTargets
{
public:
    explicit RayTargets(int boxes);
    ~RayTargets();
    // The nearest hit's distance along the ray, or a negative value when nothing is hit.
    float Raycast(const float origin[3], const float direction[3], float distance) const;

private:
    struct World;
    std::unique_ptr<World> m_World;
};

// A floor (top at y = 0) and the three sweeps of a capsule (radius 0.38, height 1.4) that one walking
// step of a character controller makes: up by the step offset, along the motion, down again.
class CapsuleSweeps
{
public:
    CapsuleSweeps();
    ~CapsuleSweeps();
    // Moves the capsule at the position by the sideways motion and the fall; returns the new height.
    float Step(float position[3], const float motion[3]);

private:
    struct World;
    std::unique_ptr<World> m_World;
};

// A square cloth of n x n vertices and side 2 in a soft-rigid world, its top row pinned.
class ClothSheet
{
public:
    explicit ClothSheet(int n);
    ~ClothSheet();
    void Step(float dt);
    float LowestHeight() const;

private:
    struct World;
    std::unique_ptr<World> m_World;
};
} // namespace PhysicsKitReference
