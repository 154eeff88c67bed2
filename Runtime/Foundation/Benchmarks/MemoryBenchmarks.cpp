/*
 * Measures how long it takes to allocate and free batches of small blocks, with plain malloc as
 * the baseline for two labels of the engine's memory manager. Each benchmark runs with blocks of
 * 16, 64 and 256 bytes.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/MainThread.h"

namespace
{
void EnsureManagerActive()
{
    // The benchmark library can enter a benchmark function several times, so a static initialiser
    // makes the setup run once per process.
    static const bool initialized = [] {
        InitializeMainThreadID();
        ThreadInitializeMemory();
        return true;
    }();
    (void)initialized;
}

constexpr int kBatch = 64;

// A batch of small blocks taken and released in stack order, as short-lived engine data is.
void BM_MallocFree(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = malloc(size);
        // Makes the compiler treat the pointers as used, so it cannot drop the allocations.
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_LabelAllocateFree(benchmark::State& state, MemoryLabel label)
{
    EnsureManagerActive();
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
    // Counts one item per block, so the reported rate is per allocate and free pair and not per
    // batch.
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_DefaultAllocateFree(benchmark::State& state) { BM_LabelAllocateFree(state, kMemDefault); }
void BM_TempAllocAllocateFree(benchmark::State& state) { BM_LabelAllocateFree(state, kMemTempAlloc); }
}

BENCHMARK(BM_MallocFree)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_DefaultAllocateFree)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_TempAllocAllocateFree)->Arg(16)->Arg(64)->Arg(256);
