#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sys/single_threaded.h>
#include <thread>
#include <unistd.h>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Threads/MainThread.h"

namespace
{
void EnsureManagerActive()
{
    static const bool initialized = [] {
        InitializeMainThreadID();
        ThreadInitializeMemory();
        return true;
    }();
    (void)initialized;
}

// The engine always runs worker threads, and the system allocator (like the heaps) takes cheaper paths
// while a process has a single thread. The "Threaded" runs park one extra thread first, so that both
// sides pay what they pay in the engine; they are registered last, since the process stays threaded.
void EnsureProcessThreaded()
{
    // Sleeps until the process ends; nothing it uses is destroyed at exit.
    static const bool started = [] {
        std::thread([] {
            for (;;)
                pause();
        }).detach();
        return true;
    }();
    (void)started;
}

// Both sides are measured in the same process state: manager active, and threaded or not as asked.
bool PrepareRun(benchmark::State& state, bool threaded)
{
    EnsureManagerActive();
    if (threaded)
        EnsureProcessThreaded();
    else if (!__libc_single_threaded)
    {
        state.SkipWithError("a single-threaded run after a threaded one");
        return false;
    }
    return true;
}

constexpr int kBatch = 64;

// A batch of small blocks taken and released in stack order, as short-lived engine data is.
void MallocFree(benchmark::State& state, bool threaded)
{
    if (!PrepareRun(state, threaded))
        return;
    size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void LabelAllocateFree(benchmark::State& state, MemoryLabel label, bool threaded)
{
    if (!PrepareRun(state, threaded))
        return;
    size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = AllocateWithLabel(size, 16, label);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            FreeWithLabel(blocks[i], label);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocFree(benchmark::State& state) { MallocFree(state, false); }
void BM_DefaultAllocateFree(benchmark::State& state) { LabelAllocateFree(state, kMemDefault, false); }
void BM_TempAllocAllocateFree(benchmark::State& state) { LabelAllocateFree(state, kMemTempAlloc, false); }
void BM_MallocFreeThreaded(benchmark::State& state) { MallocFree(state, true); }
void BM_DefaultAllocateFreeThreaded(benchmark::State& state) { LabelAllocateFree(state, kMemDefault, true); }
void BM_TempAllocAllocateFreeThreaded(benchmark::State& state) { LabelAllocateFree(state, kMemTempAlloc, true); }
}

BENCHMARK(BM_MallocFree)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_DefaultAllocateFree)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_TempAllocAllocateFree)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_MallocFreeThreaded)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_DefaultAllocateFreeThreaded)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_TempAllocAllocateFreeThreaded)->Arg(16)->Arg(64)->Arg(256);
