#include <benchmark/benchmark.h>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace
{
struct Counter : System::Object
{
    int32_t m_Total;
    System::Object* m_Next;
    __attribute__((noinline)) int32_t Add(int32_t value)
    {
        m_Total += value;
        return m_Total;
    }
};

Script::Class* CounterClass()
{
    static Script::Class* klass = Script::RegisterClass<Counter>(Script::CreateImage("Benchmarks.dll"), [](Script::ClassBuilder<Counter>& c) {
        c.Name("Benchmarks", "Counter");
        ZANTH_FIELD(m_Total);
        ZANTH_FIELD(m_Next);
        ZANTH_METHOD(Add);
    });
    return klass;
}

void DirectCall(benchmark::State& state)
{
    Counter* counter = static_cast<Counter*>(Script::NewObject(CounterClass()));
    int32_t value = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(counter->Add(value));
}
BENCHMARK(DirectCall);

// The engine's path: the invoker through the argument pointer array, the result boxed.
void InvokerCall(benchmark::State& state)
{
    Counter* counter = static_cast<Counter*>(Script::NewObject(CounterClass()));
    const Script::Method* add = Script::FindMethod(CounterClass(), "Add", 1);
    int32_t value = 1;
    void* args[] = {&value};
    System::Exception* exception = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(Script::Invoke(add, counter, args, &exception));
}
BENCHMARK(InvokerCall);

// The same without boxing the result (managed callers: CallVirtual, InvokeRaw).
void InvokerCallUnboxed(benchmark::State& state)
{
    Counter* counter = static_cast<Counter*>(Script::NewObject(CounterClass()));
    const Script::Method* add = Script::FindMethod(CounterClass(), "Add", 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(Script::CallVirtual<int32_t>(counter, add, int32_t(1)));
}
BENCHMARK(InvokerCallUnboxed);

void AllocateMillionSmallObjects(benchmark::State& state)
{
    Script::Class* klass = CounterClass();
    for (auto _ : state)
    {
        for (int i = 0; i < 1000000; ++i)
            benchmark::DoNotOptimize(Script::NewObject(klass));
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(AllocateMillionSmallObjects)->Unit(benchmark::kMillisecond);

// A full collection with chunks arrays of perChunk references to small objects live.
void CollectWithLive(benchmark::State& state, int chunks, int perChunk)
{
    Script::Class* klass = CounterClass();
    System::Array* roots = Script::NewArray<System::Object*>(chunks);
    uint32_t handle = Script::NewHandle(roots);
    for (int i = 0; i < chunks; ++i)
    {
        System::Array* chunk = Script::NewArray<System::Object*>(perChunk);
        for (int j = 0; j < perChunk; ++j)
            chunk->Elements<System::Object*>()[j] = Script::NewObject(klass);
        roots->Elements<System::Object*>()[i] = chunk;
    }
    Script::Collect();
    for (auto _ : state)
        Script::Collect();
    state.counters["heapMB"] = double(Script::GetHeapSize()) / (1024 * 1024);
    state.counters["usedMB"] = double(Script::GetUsedHeapSize()) / (1024 * 1024);
    Script::FreeHandle(handle);
    Script::Collect();
}

// About 100 MB live: 100 chunks of 1 MB, 24576 objects of 24 bytes (rounded to 32) and their array.
void CollectWith100MBLive(benchmark::State& state) { CollectWithLive(state, 100, 24576); }
// About 4.5 MB live, 2 chunks of 58000 objects and their arrays: the size the game's largest level
// grows the heap to when run alone (BM_CollectWithTheMassiveLevelLive in the game's benchmarks: a
// heap of about 4 MB, 2.5 MB of it live), so a generous stand-in for what that level keeps.
void CollectWithALevelsHeap(benchmark::State& state) { CollectWithLive(state, 2, 58000); }
BENCHMARK(CollectWithALevelsHeap)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(CollectWith100MBLive)->Unit(benchmark::kMillisecond)->Iterations(5);

__attribute__((noinline)) void AllocateAndDrop(size_t bytes)
{
    Script::Class* klass = CounterClass();
    size_t done = 0;
    while (done < bytes)
    {
        System::Array* chunk = Script::NewArray<System::Object*>(1024);
        for (int j = 0; j < 1024; ++j)
            chunk->Elements<System::Object*>()[j] = Script::NewObject(klass);
        done += 1024 * 32 + 8 * 1024;
    }
}

// 1 GB allocated and dropped: the automatic collections along the way, then the full collection.
void Allocate1GBAndDrop(benchmark::State& state)
{
    for (auto _ : state)
    {
        AllocateAndDrop(size_t(1) << 30);
        Script::Collect();
    }
    state.counters["heapMB"] = double(Script::GetHeapSize()) / (1024 * 1024);
}
BENCHMARK(Allocate1GBAndDrop)->Unit(benchmark::kMillisecond)->Iterations(1);

void CollectAfter1GBDropped(benchmark::State& state)
{
    AllocateAndDrop(size_t(1) << 30);
    for (auto _ : state)
        Script::Collect();
}
BENCHMARK(CollectAfter1GBDropped)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    if (!Script::Initialize())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
