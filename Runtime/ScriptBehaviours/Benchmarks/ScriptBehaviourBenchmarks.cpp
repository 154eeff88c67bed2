// Script behaviours against the plain C++ they stand for: the Update pass, coroutine resumption and
// component queries.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/ScriptBehaviours/Benchmarks/BehaviourBenchmarkWorld.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"

namespace
{
// Scene spreads these over 100 game objects with 100 counters each.
constexpr int kCount = 10000;

// Not reset between runs, so the number keeps rising for as long as the process lives.
int s_Frame = 0;
double Now()
{
    // Time stands still at zero; only the frame number advances, and only the coroutine benchmark
    // raises it.
    return 0.0;
}
int Frame()
{
    return s_Frame;
}
class BenchmarkClock : public IDelayedCallClock
{
public:
    double GetCurrentTime() override { return Now(); }
    int GetFrameCount() override { return Frame(); }
};
// Scene installs a pointer to this clock, so it is a global that outlives each scene.
BenchmarkClock gBenchmarkClock;

// The plain C++ a script's Update stands for.
struct PlainBehaviour
{
    virtual ~PlainBehaviour() = default;
    virtual void Update() { ++count; }
    int32_t count = 0;
};
// A second override gives the call in the loop two possible targets, so it cannot be bound to a
// single function.
struct OtherPlainBehaviour : PlainBehaviour
{
    void Update() override { count += 2; }
};

// The benchmark's objects in the shared world, destroyed with it; the delayed calls run on the
// benchmark's clock meanwhile.
struct Scene
{
    // The clock in use is saved here, before the constructor's last line replaces it.
    Scene() : world(BehaviourBenchmarkWorld()), previousClock(&GetIDelayedCallClock())
    {
        // 10,000 / 100 gives 100 objects. Behaviours are stored object by object, so indices 0 to
        // 99 belong to the first object and 100 to 199 to the second.
        for (int o = 0; o < kCount / 100; ++o)
        {
            GameObject& object = world.MakeObject("counters", nullptr);
            objects.push_back(&object);
            for (int i = 0; i < 100; ++i)
                behaviours.push_back(world.AddScript(object, Script::ClassOf<Tests::Counter>()));
        }
        // A game object with 10 components, the queried one last.
        GameObject& ten = world.MakeObject("ten", nullptr);
        objects.push_back(&ten);
        for (int i = 0; i < 8; ++i)
            world.AddScript(ten, Script::ClassOf<Tests::LifeCycle>());
        // Added after the others, so a search in component order has to pass them all first.
        world.AddScript(ten, Script::ClassOf<Tests::DerivedScript>());
        tenComponents = &ten;
        SetIDelayedCallClock(&gBenchmarkClock);
    }
    ~Scene()
    {
        // The objects go while the benchmark's clock is still installed, and the earlier clock
        // returns after that. The scripts are not listed for destruction, since they go with their
        // game objects.
        for (GameObject* object : objects)
            DestroyObjectImmediate(object);
        SetIDelayedCallClock(previousClock);
    }
    // A copy would destroy the same objects a second time and restore the clock twice.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    ScriptWorld& world;
    IDelayedCallClock* previousClock;
    std::vector<GameObject*> objects;
    std::vector<ScriptBehaviour*> behaviours;
    GameObject* tenComponents = nullptr;
};

void BM_ScriptUpdateOver10000Behaviours(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        GetBehaviourManager().Update();
    // The rate counts the 10,000 counters only; the nine scripts added to the ten-component object
    // are left out.
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ScriptUpdateOver10000Behaviours);

void BM_PlainVirtualUpdateOver10000Objects(benchmark::State& state)
{
    std::vector<std::unique_ptr<PlainBehaviour>> objects;
    // Every seventh object is of the other class: indices 0, 7 and so on up to 9,996, which makes
    // 1,429 of 10,000. Each is allocated on its own and reached through a pointer.
    for (int i = 0; i < kCount; ++i)
        objects.emplace_back(i % 7 == 0 ? new OtherPlainBehaviour : new PlainBehaviour);
    for (auto _ : state)
        for (const std::unique_ptr<PlainBehaviour>& object : objects)
            object->Update();
    // Using one of the counts afterwards keeps the updates from being optimised away.
    benchmark::DoNotOptimize(objects.front()->count);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainVirtualUpdateOver10000Objects);

// 1,000 coroutines yielding null, resumed once a frame by the delayed calls after Update.
void BM_CoroutineResumePerYield(benchmark::State& state)
{
    Scene scene;
    constexpr int kRoutines = 1000;
    // The first 1,000 behaviours sit on the first ten objects, 100 on each. Starting the
    // coroutines stays outside the timed loop.
    for (int i = 0; i < kRoutines; ++i)
    {
        auto* counter = reinterpret_cast<Tests::Counter*>(scene.behaviours[i]->GetInstance());
        counter->StartCoroutine(counter->Forever());
    }
    for (auto _ : state)
    {
        // Raised before the pass, so the clock reports a new frame for each round of resumes.
        ++s_Frame;
        GetDelayedCallManager().Update(kRunDynamicFrameRate);
    }
    // The routines are stopped before the scene goes, while its objects and the benchmark's clock
    // are still there.
    for (int i = 0; i < kRoutines; ++i)
        scene.behaviours[i]->StopAllCoroutines();
    state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(BM_CoroutineResumePerYield);

// The baseline for the benchmark above: the same generators are advanced directly, with no
// StartCoroutine, delayed call or frame number between.
void BM_DirectCoroutineResumePerYield(benchmark::State& state)
{
    Scene scene;
    constexpr int kRoutines = 1000;
    std::vector<Script::GeneratorEnumerator*> routines;
    for (int i = 0; i < kRoutines; ++i)
        routines.push_back(reinterpret_cast<Tests::Counter*>(scene.behaviours[i]->GetInstance())->Forever().Get());
    for (auto _ : state)
        for (Script::GeneratorEnumerator* routine : routines)
            benchmark::DoNotOptimize(routine->MoveNext());
    // One item is one resume, as above, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(BM_DirectCoroutineResumePerYield);

void BM_GetComponentOnAGameObjectWithTenComponents(benchmark::State& state)
{
    Scene scene;
    auto* wrapper = reinterpret_cast<ZanthEngine::GameObject*>(ObjectToScriptingObject(scene.tenComponents));
    for (auto _ : state)
        benchmark::DoNotOptimize(wrapper->GetComponent<Tests::DerivedScript>());
}
BENCHMARK(BM_GetComponentOnAGameObjectWithTenComponents);

// The same search written natively: every component in turn until a script whose class is, or
// derives from, the asked class (the last of the ten).
void BM_NativeQueryOnAGameObjectWithTenComponents(benchmark::State& state)
{
    Scene scene;
    // Resolved once, so the loop times the search and not the class lookup.
    const Script::Class* wanted = Script::ClassOf<Tests::DerivedScript>();
    for (auto _ : state)
    {
        const GameObject& object = *scene.tenComponents;
        Component* found = nullptr;
        // Stops at the first match, as a query for a single component does.
        for (int i = 0, count = object.GetComponentCount(); i < count && found == nullptr; ++i)
        {
            ScriptBehaviour* script = ObjectCast<ScriptBehaviour>(&object.GetComponentAtIndex(i));
            // The cast gives null for a component that is not a script, so the class test must
            // come second.
            if (script != nullptr && Script::IsSubclassOf(script->GetScriptClass(), wanted))
                found = script;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_NativeQueryOnAGameObjectWithTenComponents);
} // namespace
