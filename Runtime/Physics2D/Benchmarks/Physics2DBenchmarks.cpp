/*
 * Times the same falling-box scene twice, once through the engine's 2D physics and once in a bare
 * Box2D world, so that the difference shows what the engine adds. Both place their boxes with
 * BoxPosition and run kSteps steps per iteration, with building the scene kept out of the timing.
 * The engine's world outlives an iteration and has to be emptied by hand, while the bare world is
 * a local built anew each time. A change to floor, boxes or steps on one side has to be made on
 * the other as well.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Camera/CameraModule.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Colliders2D.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Textures/TexturesModule.h"

// 1,000 boxes falling onto a floor for 100 fixed steps: through the engine's step (world step, write-back
// to the transforms, contact reports) against the same Box2D world stepped on its own.
namespace
{
constexpr int kBoxes = 1000;
constexpr int kSteps = 100;

// Runs at the start of the benchmark function, which the library may call several times while it
// settles on an iteration count, so the engine start has to bear repeated calls.
void StartEngine()
{
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule, &kSpritesModule, &kMeshesModule,
        &kPlayerModule,     &kMaterialsModule,   &kLightingModule,  &kCameraModule,   &kRenderersModule, &kPhysics2DModule};
    StartEngineForTests(kModules);
}

// Lays the boxes out in 25 rows of 40, with 1.2 between centres. Box 0 is at (-24, 1), box 41 at
// (-22.8, 2.2) and box 999 at (22.8, 29.8), all within the floor's span of -50 to 50.
Vector3f BoxPosition(int i) { return Vector3f(float(i % 40) * 1.2f - 24.0f, 1.0f + float(i / 40) * 1.2f, 0.0f); }

void EngineFixedStep(benchmark::State& state)
{
    StartEngine();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> made;
        GameObject& floor = CreateGameObjectWithHideFlags("floor", 1, 0, "Transform", nullptr);
        // The floor gets no Rigidbody2D, so its collider goes on the shared ground body, like the
        // ground body of the bare world.
        AddComponent(floor, ClassID(BoxCollider2D), nullptr, nullptr);
        static_cast<BoxCollider2D*>(floor.FindComponentDerivedFrom(ClassID(BoxCollider2D)))->SetSize(Vector2f(100, 1));
        made.push_back(&floor);
        for (int i = 0; i < kBoxes; ++i)
        {
            GameObject& box = CreateGameObjectWithHideFlags("box", 1, 0, "Transform", nullptr);
            box.GetTransform().SetPosition(BoxPosition(i));
            // The body comes first so that the collider finds it; the other way round, the fixture
            // would start on the ground body.
            AddComponent(box, ClassID(Rigidbody2D), nullptr, nullptr);
            AddComponent(box, ClassID(BoxCollider2D), nullptr, nullptr);
            made.push_back(&box);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            GetPhysics2DManager()->FixedUpdate();
        state.PauseTiming();
        // The manager's world persists, so boxes left over would add to the load of the next
        // iteration.
        for (GameObject* object : made)
            DestroyObjectImmediate(object);
        // One untimed step after the removal keeps any work it causes out of the next measurement.
        GetPhysics2DManager()->FixedUpdate();
        state.ResumeTiming();
    }
}
BENCHMARK(EngineFixedStep)->Unit(benchmark::kMillisecond);

void Box2DWorldStep(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        b2World world(b2Vec2(0, -9.81f));
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        b2PolygonShape floorShape;
        // SetAsBox takes half extents, so this equals the engine floor's size of 100 by 1.
        floorShape.SetAsBox(50, 0.5f);
        ground->CreateFixture(&floorShape, 0.0f);
        b2PolygonShape boxShape;
        boxShape.SetAsBox(0.5f, 0.5f);
        boxShape.m_radius = 0.01f;
        for (int i = 0; i < kBoxes; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            const Vector3f p = BoxPosition(i);
            def.position.Set(p.x, p.y);
            // Box2D clones the shape for each fixture, so one boxShape serves all the boxes. With
            // density 1 and an area of 1, each box has mass 1.
            world.CreateBody(&def)->CreateFixture(&boxShape, 1.0f);
        }
        state.ResumeTiming();
        // 100 steps of 0.02 s simulate 2 s, with 8 velocity and 3 position iterations per step.
        for (int step = 0; step < kSteps; ++step)
            world.Step(0.02f, 8, 3);
    }
}
BENCHMARK(Box2DWorldStep)->Unit(benchmark::kMillisecond);
} // namespace
