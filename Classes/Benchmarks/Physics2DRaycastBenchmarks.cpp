/*
 * Casts one fixed list of rays through the script-facing call and through Box2D directly, and
 * counts the hits of each. Whichever benchmark runs first builds the colliders in SetUpWorld, and
 * the other reuses them. MakeRays runs before the timed loop and returns the same rays on each
 * call, so the two times differ by the cost of the call path.
 */
#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

#include "Classes/Tests/PlayerEngineOnce.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Colliders2D.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "ScriptApi/Physics2DBindings.h"

// 10,000 ray casts over 500 colliders: the managed Physics2D.Raycast through its internal call (hit
// record, managed collider) against Box2D's own ray cast with a closest-hit callback on the same world.
namespace
{
constexpr int kColliders = 500;
constexpr int kRays = 10000;

void SetUpWorld()
{
    // The static initialiser runs once per process; without it the second benchmark would add
    // another 500 boxes on top of the first.
    static const bool ready = [] {
        StartPlayerEngineOnce();
        // Kept for the process: another benchmark of this program may put its own manager in the context.
        static ScriptClassManager* const manager = static_cast<ScriptClassManager*>(
            Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
        manager->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
        SetManagerPtrInContext(ManagerContext::kScriptClassManager, manager);
        {
            LogCapture quiet;
            manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        }
        for (int i = 0; i < kColliders; ++i)
        {
            GameObject& object = CreateGameObjectWithHideFlags("box", 1, 0, "Transform", nullptr);
            // Lays out 25 columns and 20 rows, 2 units apart: box 0 is at (0, 0), box 26 at (2, 2)
            // and box 499 at (48, 38).
            object.GetTransform().SetPosition(Vector3f(float(i % 25) * 2.0f, float(i / 25) * 2.0f, 0.0f));
            AddComponent(object, ClassID(BoxCollider2D), nullptr, nullptr);
        }
        return true;
    }();
    (void)ready;
}

struct RayStart
{
    float x, y, dx, dy;
};

std::vector<RayStart> MakeRays()
{
    std::vector<RayStart> rays;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly, so the result is at least 0 and
        // stays below 1.
        return float(seed >> 8) / float(1 << 24);
    };
    // Rays start left of the grid and lean up or down by at most a quarter. Braces evaluate in
    // order, so the first draw sets the height: draws of 0.25 and 0.75 give y 10 and dy 0.125.
    for (int i = 0; i < kRays; ++i)
        rays.push_back({-2.0f, next() * 40.0f, 1.0f, (next() - 0.5f) * 0.5f});
    return rays;
}

void ManagedRaycast(benchmark::State& state)
{
    SetUpWorld();
    const std::vector<RayStart> rays = MakeRays();
    const float inf = std::numeric_limits<float>::infinity();
    for (auto _ : state)
    {
        int hits = 0;
        for (const RayStart& r : rays)
        {
            ZanthEngine::Vector2 origin(r.x, r.y), direction(r.dx, r.dy);
            ZanthEngine::RaycastHit2D hit{};
            hits += ZanthEngine::Physics2D::INTERNAL_CALL_Internal_Raycast(origin, direction, 60.0f, -1, -inf, inf, hit);
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(ManagedRaycast)->Unit(benchmark::kMillisecond);

// Box2D reports fixtures in no fixed order. Returning the fraction shortens the ray to that hit,
// so a later report can only be nearer and the last one stored is the closest.
class ClosestHit : public b2RayCastCallback
{
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& hitPoint, const b2Vec2& hitNormal, float fraction) override
    {
        hit = fixture;
        point = hitPoint;
        normal = hitNormal;
        return fraction;
    }
    b2Fixture* hit = nullptr;
    // Meaningful only when hit is not null.
    b2Vec2 point, normal;
};

void Box2DRaycast(benchmark::State& state)
{
    SetUpWorld();
    const std::vector<RayStart> rays = MakeRays();
    b2World* world = GetPhysics2DWorld();
    for (auto _ : state)
    {
        int hits = 0;
        for (const RayStart& r : rays)
        {
            // A new callback for each ray, so a miss leaves hit null.
            ClosestHit callback;
            // Box2D takes end points, so the direction is scaled to the 60 units the managed call
            // gets as its distance.
            const float length = std::sqrt(r.dx * r.dx + r.dy * r.dy);
            world->RayCast(&callback, b2Vec2(r.x, r.y), b2Vec2(r.x + r.dx / length * 60.0f, r.y + r.dy / length * 60.0f));
            hits += callback.hit != nullptr;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(Box2DRaycast)->Unit(benchmark::kMillisecond);
} // namespace
