#include <benchmark/benchmark.h>

#include <cstdlib>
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
// while a process has a single thread; a process never returns to that state once a thread has run
// (the job scheduler's benchmarks start workers). So every run parks one extra thread first: both
// sides pay what they pay in the engine, whatever ran before.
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

// Both sides are measured in the same process state: manager active and threaded.
void PrepareRun()
{
    EnsureManagerActive();
    EnsureProcessThreaded();
}

constexpr int kBatch = 64;

// A batch of small blocks taken and released in stack order, as short-lived engine data is.
void MallocFree(benchmark::State& state)
{
    PrepareRun();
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

void LabelAllocateFree(benchmark::State& state, MemoryLabel label)
{
    PrepareRun();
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

void BM_MallocFreeThreaded(benchmark::State& state) { MallocFree(state); }
void BM_DefaultAllocateFreeThreaded(benchmark::State& state) { LabelAllocateFree(state, kMemDefault); }
void BM_TempAllocAllocateFreeThreaded(benchmark::State& state) { LabelAllocateFree(state, kMemTempAlloc); }
}

BENCHMARK(BM_MallocFreeThreaded)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_DefaultAllocateFreeThreaded)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_TempAllocAllocateFreeThreaded)->Arg(16)->Arg(64)->Arg(256);
