#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Testing/BenchmarkRun.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/FoundationModule.h"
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
    void RemoveFromManager() override { BaseBehaviourManager::RemoveBehaviour(m_Update); }

private:
    UpdateListNode m_Update;
};
} // namespace

void EmptyBehaviour::RegisterClass() { RegisterObjectClass<EmptyBehaviour>(kConcreteClass); }

namespace
{
void RegisterBenchClasses()
{
    Object::RegisterClassCallbacks(CLASS_EmptyBehaviour, &EmptyBehaviour::RegisterClass, nullptr, nullptr, nullptr);
}

const EngineModule kBenchModule = {.name = "PlayerBenchmarks", .registerClasses = &RegisterBenchClasses};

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

// The sample laid out as it ships: the player, and its data with the built-in resources in "Data"
// beside it, in a fresh folder of this run (removed at exit), so runs side by side do not collide.
const std::string& SampleApp()
{
    static const TemporaryFolder folder;
    return folder.Path();
}
std::string SampleData()
{
    return SampleApp() + "/Data";
}

// Runs the laid-out player and answers its output; empty when it failed. Its user folder is the run's
// own: the default one may be held by another player running beside it.
std::string RunPlayerOutput(const std::string& arguments)
{
    ChildRun run = RunCommand(SampleApp() + "/corlith " + arguments + " -userdata " + SampleApp() + "/user");
    return run.exitCode == 0 ? run.output : std::string();
}

// The number printed after the text, 0 when the text is missing.
double PrintedNumber(const std::string& output, const char* text)
{
    size_t at = output.find(text);
    return at == std::string::npos ? 0.0 : std::atof(output.c_str() + at + std::strlen(text));
}

bool BuildSample(benchmark::State& state)
{
    if (SampleApp().empty())
    {
        state.SkipWithError("no temporary folder");
        return false;
    }
    const std::string app = SampleApp();
    const std::string layOut = "rm -f " + app + "/corlith && (ln " + ZANTH_CORLITH + " " + app + "/corlith || cp " +
                               ZANTH_CORLITH + " " + app + "/corlith)";
    if (std::system(layOut.c_str()) == 0 &&
        std::system((std::string(ZANTH_DATABUILDER) + " --sample " + SampleData() + " > /dev/null").c_str()) == 0)
        return true;
    state.SkipWithError("the data builder failed");
    return false;
}

// The player as a child process, from its start to the end of its first frame (the shut-down after it
// is included); the player's own reading of the time to its first screen drawn is a counter.
void BM_StartupOfTheSampleDataToTheFirstFrame(benchmark::State& state)
{
    if (!BuildSample(state))
        return;
    double firstPresent = 0.0;
    for (auto _ : state)
    {
        std::string output = RunPlayerOutput(SampleData() + " -batchmode -frames 1");
        if (output.empty())
        {
            state.SkipWithError("the player failed");
            return;
        }
        firstPresent += PrintedNumber(output, "Start-up to the first screen drawn: ");
    }
    state.counters["first_present_ms"] = firstPresent / double(state.iterations());
}
BENCHMARK(BM_StartupOfTheSampleDataToTheFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(10, 1));

// Frames of the sample at 1280x720, headless on the machine's OpenGL ES (llvmpipe here), as the player
// measures them: frames per second of the player loop and the share of it spent rendering. The game
// clock steps 1/30 s a frame: 30 frames of the menu, the load of the maze and 90 frames of it.
void BM_SampleFramesAt1280x720(benchmark::State& state)
{
    if (!BuildSample(state))
        return;
    double fps = 0.0, rendering = 0.0;
    for (auto _ : state)
    {
        std::string output = RunPlayerOutput(SampleData() + " -batchmode -frames " +
                                            std::to_string(BenchmarkAmount(120, 40)) + " -width 1280 -height 720 -captureFramerate 30");
        if (output.empty())
        {
            state.SkipWithError("the player failed");
            return;
        }
        // From the frame-time line: the level load's own report of unused assets prints times too.
        const size_t frameLine = output.find("Frame time: ");
        fps += frameLine == std::string::npos ? 0.0 : PrintedNumber(output.substr(frameLine), " ms (");
        rendering += PrintedNumber(output, "frames per second), rendering ");
    }
    state.counters["frames_per_second"] = fps / double(state.iterations());
    state.counters["rendering_percent"] = rendering / double(state.iterations());
}
BENCHMARK(BM_SampleFramesAt1280x720)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkAmount(3, 1));
} // namespace
