/*
 * Times two event paths, each beside a hand-written equivalent: a click that climbs from a leaf to
 * a handler above it, and a float event with four listeners. Every benchmark calls BenchWorld
 * first, which starts the engine and registers the two counting behaviours; only then may its
 * function-local static fixture create objects of those classes. Fixtures and arguments are built
 * before the timed loops, so the timings cover dispatch and the small handlers.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Input/InputModule.h"
#include "ScriptApi/EventSystems/EventSystemsModule.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

namespace
{
using namespace ZanthEngine::EventSystems;
namespace Events = ZanthEngine::Events;

// A click handler and a float listener that only count.
struct BenchClickCounter : ZanthEngine::ScriptBehaviour
{
    static inline int64_t s_Clicks = 0;
    void OnPointerClick(PointerEventData*) { ++s_Clicks; }
};
struct BenchFloatCounter : ZanthEngine::ScriptBehaviour
{
    // Grows by 0.5 per call, so 2.0 per round of four listeners. It is never reset and runs on
    // across both float benchmarks.
    static inline float s_Sum = 0;
    void OnValue(float value) { s_Sum += value; }
};

ScriptWorld& BenchWorld()
{
    // The lambda runs on the first call only, so the engine starts and the classes register once
    // however often benchmarks call in. The world is never deleted.
    static ScriptWorld* world = [] {
        StartScriptEngineForTests(&kInputModule, &kEventSystemsModule);
        Script::Image* image = Script::FindImage("Tests.dll");
        Script::RegisterClass<BenchClickCounter>(image, [](Script::ClassBuilder<BenchClickCounter>& c) {
            // The plain loop recognises the handler by this interface, not by its class.
            c.Name("EventBenchmarks", "ClickCounter").Parent<ZanthEngine::ScriptBehaviour>().Implements<IPointerClickHandler>();
            ZANTH_METHOD(OnPointerClick);
        });
        Script::RegisterClass<BenchFloatCounter>(image, [](Script::ClassBuilder<BenchFloatCounter>& c) {
            c.Name("EventBenchmarks", "FloatCounter").Parent<ZanthEngine::ScriptBehaviour>();
            ZANTH_METHOD(OnValue);
        });
        return new ScriptWorld();
    }();
    return *world;
}

// A handler 8 levels above the leaf the click starts from.
struct Chain
{
    ZanthEngine::GameObject* leaf = nullptr;
    Chain()
    {
        ZanthEngine::GameObject* top = ZanthEngine::GameObject::New("handler");
        top->AddComponent(Script::TypeOf<BenchClickCounter>());
        ZanthEngine::GameObject* parent = top;
        // Each pass hangs a new object under the last one, so leaf ends eight levels below top. A
        // climb visits nine objects: eight without a handler, then top.
        for (int i = 0; i < 8; ++i)
        {
            leaf = ZanthEngine::GameObject::New("level");
            leaf->get_transform()->SetParent(parent->get_transform(), false);
            parent = leaf;
        }
    }
};

void BM_ClickThroughExecuteHierarchy(benchmark::State& state)
{
    BenchWorld();
    // Static because the library can run this function several times with different iteration
    // counts; the hierarchy is built once.
    static Chain chain;
    PointerEventData* data = PointerEventData::New(nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(ExecuteEvents::ExecuteHierarchy(chain.leaf, data, ExecuteEvents::pointerClickHandler));
}
BENCHMARK(BM_ClickThroughExecuteHierarchy);

// The same walk by hand: each transform's components, each cast to the handler interface.
void BM_ClickThroughPlainLoop(benchmark::State& state)
{
    BenchWorld();
    static Chain chain;
    PointerEventData* data = PointerEventData::New(nullptr);
    ObjectList* components = Script::New<ObjectList>();
    const Script::Method* click = Script::FindMethod(Script::ClassOf<IPointerClickHandler>(), "OnPointerClick", 1);
    for (auto _ : state)
    {
        for (ZanthEngine::Transform* t = chain.leaf->get_transform(); t != nullptr; t = t->get_parent())
        {
            // One list serves the whole run, so it must be emptied before each level is read.
            components->Clear();
            t->get_gameObject()->GetComponents<ZanthEngine::Component>(components);
            bool handled = false;
            for (int32_t i = 0; i < components->get_Count(); ++i)
                if (Script::IsInstance(components->get_Item(i), Script::ClassOf<IPointerClickHandler>()))
                {
                    Script::CallVirtual<void>(components->get_Item(i), click, data);
                    handled = true;
                }
            // Tested after the component loop, so every handler on one object gets the click
            // before the climb stops.
            if (handled)
                break;
        }
    }
}
BENCHMARK(BM_ClickThroughPlainLoop);

struct FloatListeners
{
    Events::ZanthEventFloat* event = Events::NewEvent<Events::ZanthEventFloat>();
    std::vector<System::Delegate*> delegates;
    // Slots 0 to 3 take the delegates and slot 4 the event, so a managed array refers to them as
    // well as the native fields.
    System::Array* roots = Script::NewArray(Script::ClassOf<System::Object>(), 5);
    FloatListeners()
    {
        roots->Elements<System::Object*>()[4] = event;
        for (int i = 0; i < 4; ++i)
        {
            ZanthEngine::GameObject* holder = ZanthEngine::GameObject::New("listener");
            auto* counter = Script::As<BenchFloatCounter>(holder->AddComponent(Script::TypeOf<BenchFloatCounter>()));
            System::Delegate* d = Events::MakeAction<Events::ZanthActionFloat>(counter, "OnValue");
            roots->Elements<System::Object*>()[i] = d;
            delegates.push_back(d);
            event->AddListener(d);
        }
    }
};

void BM_ZanthEventFloatInvokeFourListeners(benchmark::State& state)
{
    BenchWorld();
    static FloatListeners listeners;
    for (auto _ : state)
        listeners.event->Invoke(0.5f);
    benchmark::DoNotOptimize(BenchFloatCounter::s_Sum);
}
BENCHMARK(BM_ZanthEventFloatInvokeFourListeners);

void BM_FourFloatDelegatesCalledDirectly(benchmark::State& state)
{
    BenchWorld();
    static FloatListeners listeners;
    float value = 0.5f;
    // Arguments are passed by address, so value has to outlive the loop.
    void* args[1] = {&value};
    for (auto _ : state)
        for (System::Delegate* d : listeners.delegates)
            Script::InvokeDelegate(d, args);
    benchmark::DoNotOptimize(BenchFloatCounter::s_Sum);
}
BENCHMARK(BM_FourFloatDelegatesCalledDirectly);
} // namespace
