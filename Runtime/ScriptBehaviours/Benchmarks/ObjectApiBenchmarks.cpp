// The managed object API against the native calls it stands for: transform position get and set, and
// GetComponent<T>.

#include <benchmark/benchmark.h>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/ScriptBehaviours/Benchmarks/BehaviourBenchmarkWorld.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"
#include "ScriptApi/EngineObjects.h"

namespace
{
// Each iteration moves the object by one along x, so every write depends on the read before it.
void BM_ManagedTransformPositionGetAndSet(benchmark::State& state)
{
    BehaviourBenchmarkWorld();
    ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New("bench");
    ZanthEngine::Transform* transform = gameObject->get_transform();
    for (auto _ : state)
    {
        ZanthEngine::Vector3 position = transform->get_position();
        position.x += 1.0f;
        transform->set_position(position);
    }
    // The wrapper is turned back into its native object, which is what the destroy call takes.
    DestroyObjectImmediate(ScriptingObjectToObject(gameObject));
}
BENCHMARK(BM_ManagedTransformPositionGetAndSet);

void BM_NativeTransformPositionGetAndSet(benchmark::State& state)
{
    // Called for its effect only: the managers of the shared world are in place before the game
    // object is made.
    BehaviourBenchmarkWorld();
    GameObject& gameObject = CreateGameObject("bench", "Transform", nullptr);
    Transform& transform = gameObject.GetTransform();
    for (auto _ : state)
    {
        // The same arithmetic as in the managed loop, so the difference between the two is the
        // cost of the managed calls.
        Vector3f position = transform.GetPosition();
        position.x += 1.0f;
        transform.SetPosition(position);
    }
    DestroyObjectImmediate(&gameObject);
}
BENCHMARK(BM_NativeTransformPositionGetAndSet);

void BM_ManagedGetComponentOfAScript(benchmark::State& state)
{
    GameObject& gameObject = BehaviourBenchmarkWorld().MakeObject("bench", Script::ClassOf<Tests::Counter>());
    // The wrapper is fetched once outside the loop, which leaves only the component query in the
    // timing.
    ZanthEngine::GameObject* wrapper = reinterpret_cast<ZanthEngine::GameObject*>(ObjectToScriptingObject(&gameObject));
    for (auto _ : state)
        benchmark::DoNotOptimize(wrapper->GetComponent<Tests::Counter>());
    DestroyObjectImmediate(&gameObject);
}
BENCHMARK(BM_ManagedGetComponentOfAScript);

void BM_NativeQueryOfAScript(benchmark::State& state)
{
    GameObject& gameObject = BehaviourBenchmarkWorld().MakeObject("bench", Script::ClassOf<Tests::Counter>());
    // Asks by the native class ID of script behaviours and passes no script class, whereas the
    // managed query above names Counter. DoNotOptimize keeps the unused result from being
    // optimised away.
    for (auto _ : state)
        benchmark::DoNotOptimize(gameObject.FindComponentDerivedFrom(ClassID(ScriptBehaviour)));
    DestroyObjectImmediate(&gameObject);
}
BENCHMARK(BM_NativeQueryOfAScript);
} // namespace
