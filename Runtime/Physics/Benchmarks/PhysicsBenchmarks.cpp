/*
 * Times physics work in pairs: once through the engine's PhysicsManager and game objects, once on
 * a matching PhysicsKitReference world, so that the two figures can be compared. The engine
 * benchmarks share one physics world, started on first use by StartPhysics, so each destroys the
 * objects it made before it ends. Where a world is rebuilt each round, building and teardown sit
 * between PauseTiming and ResumeTiming; the other benchmarks build once before the loop. Both
 * sides of a pair must use the same counts, sizes and spacing, or their times mean nothing
 * together.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Foundation/Testing/BenchmarkRun.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Platform/PhysicsKit/Testing/BulletReference.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// Seconds a step on the reference worlds; 300 steps make 6 s. The engine side passes no step,
// since PhysicsManager::FixedUpdate takes none here.
constexpr float kStep = 0.02f;

// The lambda initialises a function-local static, so the engine is started by the first benchmark
// that asks and later calls return the same manager. What one benchmark leaves in the world is
// therefore there for the next.
PhysicsManager& StartPhysics()
{
    static PhysicsManager* manager = [] {
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule,  &kSpritesModule,
            &kMeshesModule,     &kPlayerModule,      &kMaterialsModule, &kLightingModule,  &kCameraModule,
            &kRenderersModule,  &kPhysicsModule};
        // The modules start before the first Object::Produce, which makes objects by class ID.
        StartEngineForTests(kModules);
        auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        // The time manager goes into the context before the physics manager is made and woken, so
        // code that asks for the time from then on finds it.
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        time->ResetTime();
        auto* physics =
            static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
        // No file is loaded for this manager, so the load sequence is done by hand: Reset fills in
        // the defaults, the context learns of the manager, and then AwakeFromLoad acts on those
        // values.
        physics->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
        physics->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        return physics;
    }();
    return *manager;
}

GameObject& MakeBox(const Vector3f& position, const Vector3f& size, bool body)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags("box", 1, 0, "Transform", nullptr);
    gameObject.GetTransform().SetPosition(position);
    // The body is added first, so it is already on the object when the collider arrives.
    if (body)
        AddComponent(gameObject, ClassID(Rigidbody), nullptr, nullptr);
    static_cast<BoxCollider*>(AddComponent(gameObject, ClassID(BoxCollider), nullptr, nullptr))->SetSize(size);
    return gameObject;
}

// The same floor and grid as the reference world.
std::vector<GameObject*> MakeFallingBoxes(int boxes)
{
    std::vector<GameObject*> made;
    // The floor takes made[0], so made[1] is the first falling box, the one whose height the
    // benchmarks read.
    made.push_back(&MakeBox(Vector3f(0, -0.5f, 0), Vector3f(200, 1, 200), false));
    // Side of the square grid: 1000 boxes give ceil(31.6) = 32, with x from -32 to 30 in steps of
    // 2. Box 33 lands in column 1, row 1, at x = z = -30. As 32 x 32 = 1024 holds the 1000 boxes,
    // the layer term i / (side * side) is 0 and they start at y 2 with a gap of 1 between
    // neighbours.
    const int side = int(std::ceil(std::sqrt(float(boxes))));
    for (int i = 0; i < boxes; ++i)
        made.push_back(&MakeBox(Vector3f(float(i % side) * 2 - side, 2.0f + float(i / (side * side)) * 2,
                                         float((i / side) % side) * 2 - side),
                                Vector3f(1, 1, 1), true));
    return made;
}

// Objects go at once, not at the end of a frame, because no frame loop runs here. Clearing the
// list keeps the dead pointers from being used again.
void Destroy(std::vector<GameObject*>& made)
{
    for (GameObject* gameObject : made)
        DestroyObjectImmediate(gameObject);
    made.clear();
}

// 1,000 boxes falling onto a floor for 100 fixed steps, with the engine's write-back to the transforms.
void BM_Physics_FallingBoxesThroughTheEngine(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    const int boxes = BenchmarkAmount(int(state.range(0)), 20);
    const int steps = BenchmarkAmount(100, 5);
    for (auto _ : state)
    {
        // Making a thousand game objects would swamp the steps being measured, so it is kept off
        // the clock.
        state.PauseTiming();
        std::vector<GameObject*> made = MakeFallingBoxes(boxes);
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i)
            manager.FixedUpdate();
        // Reads the height through the transform, so the engine's write-back is part of what must
        // be kept, and the compiler can't drop the result.
        benchmark::DoNotOptimize(made[1]->GetTransform().GetPosition().y);
        state.PauseTiming();
        Destroy(made);
        state.ResumeTiming();
    }
    // One item is one box stepped once: 1000 boxes and 100 steps count as 100,000 items a round.
    // Using the local counts keeps the rate right when BenchmarkAmount returns smaller ones.
    state.SetItemsProcessed(int64_t(state.iterations()) * boxes * steps);
}

// The same world stepped on Bullet directly.
void BM_Physics_FallingBoxesOnBulletDirectly(benchmark::State& state)
{
    const int boxes = BenchmarkAmount(int(state.range(0)), 20);
    const int steps = BenchmarkAmount(100, 5);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Held by pointer so that reset() can free the world while the clock is paused; a plain
        // local would be destroyed at the end of the loop body, after ResumeTiming.
        auto world = std::make_unique<PhysicsKitReference::FallingBoxes>(boxes);
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i)
            world->Step(kStep);
        benchmark::DoNotOptimize(world->FirstHeight());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * boxes * steps);
}

// 500 boxes dropped onto a floor and stepped 300 fixed steps (six seconds: they land and fall asleep),
// the world built outside the timing.
void BM_Physics_BoxesOnAFloorThroughTheEngine(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    // The count is fixed here and not read from state.range(0), as this benchmark is registered
    // without an argument. The plain Bullet twin must use the same two pairs of numbers.
    const int boxes = BenchmarkAmount(500, 20);
    const int steps = BenchmarkAmount(300, 5);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> made = MakeFallingBoxes(boxes);
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i)
            manager.FixedUpdate();
        benchmark::DoNotOptimize(made[1]->GetTransform().GetPosition().y);
        state.PauseTiming();
        Destroy(made);
        // One untimed step on the emptied world, so that work the removal leaves for the next step
        // isn't charged to the next round.
        manager.FixedUpdate();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * boxes * steps);
}

// The same on a plain Bullet world with the engine's default settings.
void BM_Physics_BoxesOnAFloorOnAPlainBulletWorld(benchmark::State& state)
{
    const int boxes = BenchmarkAmount(500, 20);
    const int steps = BenchmarkAmount(300, 5);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<PhysicsKitReference::BoxesOnAFloor>(boxes);
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i)
            world->Step(kStep);
        benchmark::DoNotOptimize(world->FirstHeight());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * boxes * steps);
}

// Rays from above down through a grid of boxes, every other one between two boxes.
std::vector<Ray> RaysOverGrid(int boxes, int count)
{
    // Must be worked out as in the benchmark that places the colliders, or the rays would miss the
    // grid.
    const int side = int(std::ceil(std::sqrt(float(boxes))));
    std::vector<Ray> rays;
    for (int i = 0; i < count; ++i)
    {
        // Two rays share a cell: ray 0 goes down at x 0.1, through the box that spans -0.5 to 0.5,
        // and ray 1 at x 1.5, in the gap before the next box at 3. With 500 boxes the side is 23,
        // so 29 of the 529 cells hold no box and both their rays miss.
        const float x = float((i / 2) % side) * 3 + ((i & 1) ? 1.5f : 0.1f);
        const float z = float((i / 2 / side) % side) * 3;
        // The direction has unit length, so distances are in world units: from y 10 down to a box
        // top at 0.5 is 9.5, well within the reach of 100 used by both benchmarks.
        rays.emplace_back(Vector3f(x, 10, z), Vector3f(0, -1, 0));
    }
    return rays;
}

// 10,000 ray casts over 500 static colliders through the native behind Physics.Raycast.
void BM_Physics_RaycastsThroughTheEngine(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    const int colliders = BenchmarkAmount(500, 50);
    const int count = BenchmarkAmount(10000, 100);
    std::vector<GameObject*> made;
    const int side = int(std::ceil(std::sqrt(float(colliders))));
    for (int i = 0; i < colliders; ++i)
        made.push_back(&MakeBox(Vector3f(float(i % side) * 3, 0, float(i / side) * 3), Vector3f(1, 1, 1), false));
    // One step with the new colliders in place before the casts, outside the timed loop.
    manager.FixedUpdate();
    const std::vector<Ray> rays = RaysOverGrid(colliders, count);
    int hits = 0;
    for (auto _ : state)
        for (const Ray& ray : rays)
        {
            RaycastHit hit;
            hits += manager.Raycast(ray, 100, hit, -5) ? 1 : 0;
        }
    // The sum of hits is used once after the loop, which is enough to keep the casts from being
    // optimised away.
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    Destroy(made);
}

// The same casts on Bullet's world ray test.
void BM_Physics_RaycastsOnBulletDirectly(benchmark::State& state)
{
    const int colliders = BenchmarkAmount(500, 50);
    const int count = BenchmarkAmount(10000, 100);
    // The target count matches the engine side, and RaysOverGrid gives the same rays to both.
    const PhysicsKitReference::RayTargets world(colliders);
    const std::vector<Ray> rays = RaysOverGrid(colliders, count);
    int hits = 0;
    for (auto _ : state)
        for (const Ray& ray : rays)
        {
            // The copy into plain arrays happens inside the timed loop, so it is a small part of
            // the measured time.
            const float origin[3] = {ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z};
            const float direction[3] = {ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z};
            // A result of 0 or more counts as a hit, below 0 as a miss.
            hits += world.Raycast(origin, direction, 100) >= 0 ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// A character controller walking on a floor, back and forth, one Move a walking step.
void BM_Physics_ControllerMoveThroughTheEngine(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    std::vector<GameObject*> made;
    made.push_back(&MakeBox(Vector3f(0, -0.5f, 0), Vector3f(200, 1, 200), false));
    GameObject& walker = CreateGameObjectWithHideFlags("walker", 1, 0, "Transform", nullptr);
    made.push_back(&walker);
    // With the default height of 2 the capsule's bottom starts at 0.1 over the floor's top at 0,
    // just outside the skin width of 0.08.
    walker.GetTransform().SetPosition(Vector3f(0, 1.1f, 0));
    auto* controller = static_cast<CharacterController*>(AddComponent(walker, ClassID(CharacterController), nullptr, nullptr));
    // Reset must come before AwakeFromLoad, which builds the kit controller from the fields. If
    // one was already made when the component was added, it is replaced.
    controller->Reset();
    controller->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    manager.FixedUpdate();
    float sign = 1;
    for (auto _ : state)
    {
        // The sign flips each round, so the walker stays near x 0 and can't reach the floor's
        // edge, while -0.1 in y presses it onto the floor.
        benchmark::DoNotOptimize(controller->Move(Vector3f(0.05f * sign, -0.1f, 0)));
        sign = -sign;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    Destroy(made);
}

// The same three sweeps of the same capsule on Bullet directly.
void BM_Physics_ControllerSweepsOnBulletDirectly(benchmark::State& state)
{
    PhysicsKitReference::CapsuleSweeps world;
    // Starts at 1.08: half the height of 2 plus the skin width of 0.08, the resting height of the
    // engine's walker. The array outlives a round, so what Step leaves in it carries over.
    float position[3] = {0, 1.08f, 0};
    float sign = 1;
    for (auto _ : state)
    {
        const float motion[3] = {0.05f * sign, -0.1f, 0};
        benchmark::DoNotOptimize(world.Step(position, motion));
        sign = -sign;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// A square of n x n vertices and side 2 in the x-y plane around (0, 5, 0).
Mesh* MakeSheet(int n)
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    // The cloth refers to its mesh through a PPtr, which works by instance ID, so the mesh needs
    // one before SetMesh.
    Object::AllocateAndAssignInstanceID(mesh);
    std::vector<Vector3f> positions, normals;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // Maps 0..n-1 to -1..1: with n 64, column 0 gives -1 and column 63 gives 1. n must be
            // at least 2, or the division is by zero.
            positions.emplace_back(float(x) / float(n - 1) * 2 - 1, float(y) / float(n - 1) * 2 - 1, 0.0f);
            normals.emplace_back(0.0f, 0.0f, -1.0f);
        }
    std::vector<uint16_t> triangles;
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x)
        {
            // The four corners of a cell, c and d one row above a and b. With n 8, the first cell
            // gives 0, 8, 1 and 1, 8, 9. Indices are 16 bits wide, so n can be 256 at most; 64
            // needs 4096 vertices.
            const uint16_t a = uint16_t(y * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    return mesh;
}

// A 64 x 64 vertex cloth hanging from a bar, one fixed step of the manager a round.
void BM_Physics_ClothStepThroughTheEngine(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    const int n = BenchmarkAmount(64, 8);
    std::vector<GameObject*> made;
    // The bar spans y 5.9 to 6.1 and the sheet, centred on 5 with side 2, ends at 6, so its top
    // row lies inside the bar.
    made.push_back(&MakeBox(Vector3f(0, 6, 0), Vector3f(3, 0.2f, 1), false));
    GameObject& sheet = CreateGameObjectWithHideFlags("sheet", 1, 0, "Transform", nullptr);
    made.push_back(&sheet);
    sheet.GetTransform().SetPosition(Vector3f(0, 5, 0));
    auto* cloth = static_cast<InteractiveCloth*>(AddComponent(sheet, ClassID(InteractiveCloth), nullptr, nullptr));
    ClothAttachment attachment;
    attachment.m_Collider = made[0]->QueryComponent<Collider>();
    // Added before SetMesh, because building the cloth is what reads the list of attachments.
    cloth->m_AttachedColliders.push_back(attachment);
    Mesh* mesh = MakeSheet(n);
    cloth->SetMesh(mesh);
    for (auto _ : state)
        manager.FixedUpdate();
    // Brings the cloth's render data up to date before the read below.
    cloth->AfterStepUpdate();
    benchmark::DoNotOptimize(cloth->GetRenderPositions()[0].y);
    state.SetItemsProcessed(int64_t(state.iterations()) * n * n);
    // The sheet goes before the mesh its cloth was built from; the mesh is no game object, so it
    // isn't in the list and has to be destroyed by itself.
    Destroy(made);
    DestroyObjectImmediate(mesh);
}

// The same soft body stepped on Bullet directly.
void BM_Physics_ClothStepOnBulletDirectly(benchmark::State& state)
{
    const int n = BenchmarkAmount(64, 8);
    PhysicsKitReference::ClothSheet sheet(n);
    for (auto _ : state)
        sheet.Step(kStep);
    benchmark::DoNotOptimize(sheet.LowestHeight());
    state.SetItemsProcessed(int64_t(state.iterations()) * n * n);
}
} // namespace

BENCHMARK(BM_Physics_ControllerMoveThroughTheEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Physics_ControllerSweepsOnBulletDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Physics_ClothStepThroughTheEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Physics_ClothStepOnBulletDirectly)->Unit(benchmark::kMicrosecond);
// The argument is what state.range(0) returns in the function. Both falling-box benchmarks need
// the same one to step equal worlds.
BENCHMARK(BM_Physics_FallingBoxesThroughTheEngine)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Physics_FallingBoxesOnBulletDirectly)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Physics_BoxesOnAFloorThroughTheEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Physics_BoxesOnAFloorOnAPlainBulletWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Physics_RaycastsThroughTheEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Physics_RaycastsOnBulletDirectly)->Unit(benchmark::kMillisecond);
