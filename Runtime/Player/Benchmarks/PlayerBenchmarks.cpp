#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Streaming/StreamingModule.h"

inline constexpr int CLASS_EmptyBehaviour = 16; // free in the class table

namespace
{
// A behaviour with empty per-frame steps in all three update lists.
class EmptyBehaviour : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(EmptyBehaviour, Behaviour)
public:
    explicit EmptyBehaviour(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault)
        : Behaviour(label, mode), m_Update(this)
    {
    }
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Update, 0); }
    void RemoveFromManager() override { m_Update.RemoveFromList(); }

private:
    ListNode m_Update;
};
} // namespace

void EmptyBehaviour::RegisterClass() { RegisterObjectClass<EmptyBehaviour>(kConcreteClass); }

namespace
{
void RegisterBenchClasses()
{
    Object::RegisterClassCallbacks(CLASS_EmptyBehaviour, &EmptyBehaviour::RegisterClass, nullptr, nullptr, nullptr);
}

const EngineModule kBenchModule = {"PlayerBenchmarks", &RegisterBenchClasses, nullptr, nullptr, nullptr, nullptr, 0};

void StartEngine()
{
    static const bool started = [] {
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kStreamingModule,
                                                       &kScriptingModule, &kPlayerModule, &kBenchModule};
        PlayerInitializeProcess(kModules, 6);
        InitializeEngineNoGraphics();
        InitializeEngineGraphics();
        AwakeFromLoadQueue empty(kMemTempAlloc);
        AssignLoadedGameManagersToContext(empty);
        return true;
    }();
    (void)started;
}

void BM_EmptyFrameWith10000Behaviours(benchmark::State& state)
{
    StartEngine();
    std::vector<GameObject*> objects;
    for (int i = 0; i < 10000; ++i)
    {
        GameObject& gameObject = CreateGameObject("Empty", "Transform", nullptr);
        gameObject.AddComponentInternal(
            static_cast<Component*>(Object::Produce(CLASS_EmptyBehaviour, 0, kMemBaseObject, kCreateObjectDefault)));
        objects.push_back(&gameObject);
    }
    for (auto _ : state)
        PlayerLoop(true, true);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    for (GameObject* gameObject : objects)
        DestroyObjectImmediate(gameObject);
}
BENCHMARK(BM_EmptyFrameWith10000Behaviours)->Unit(benchmark::kMicrosecond);

struct PlainBase
{
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct PlainEmpty : PlainBase
{
    void Update() override {}
};

void BM_10000PlainVirtualCalls(benchmark::State& state)
{
    std::vector<PlainBase*> objects;
    for (int i = 0; i < 10000; ++i)
        objects.push_back(new PlainEmpty());
    for (auto _ : state)
    {
        for (PlainBase* object : objects)
        {
            // Hidden from the optimiser so that the call stays virtual.
            benchmark::DoNotOptimize(object);
            object->Update();
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    for (PlainBase* object : objects)
        delete object;
}
BENCHMARK(BM_10000PlainVirtualCalls)->Unit(benchmark::kMicrosecond);

// The player as a child process, from its start to the end of its first frame (the shut-down after it
// is included).
void BM_StartupOfTheSampleDataToTheFirstFrame(benchmark::State& state)
{
    std::string folder = "/tmp/zanth-bench-sample";
    if (std::system((std::string(ZANTH_DATABUILDER) + " " + folder + " > /dev/null").c_str()) != 0)
    {
        state.SkipWithError("the data builder failed");
        return;
    }
    std::string command = std::string(ZANTH_CORLITH) + " " + folder + " -batchmode -frames 1 > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the player failed");
}
BENCHMARK(BM_StartupOfTheSampleDataToTheFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
