#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Foundation/Threads/JobScheduler.h"
#include "Foundation/Utilities/PlatformServices.h"

namespace
{
int EmptyJob(void*) { return 0; }

// Begin, submit and wait for one group of empty jobs: the scheduler's own cost per job.
void BM_JobScheduler_EmptyJobs(benchmark::State& state)
{
    const int jobs = int(state.range(0));
    const int workers = state.range(1) < 0 ? std::clamp(GetUsableProcessorCount() - 1, 0, 128) : int(state.range(1));
    JobScheduler scheduler(workers, 16);
    for (auto _ : state)
    {
        int group = scheduler.BeginGroup(jobs);
        for (int i = 0; i < jobs; ++i)
            scheduler.SubmitJob(group, &EmptyJob, nullptr, nullptr);
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(state.iterations() * jobs);
    state.counters["workers"] = workers;
}

// The same jobs called in a plain loop through the same function pointer: what handing them over is
// measured against.
void BM_JobScheduler_EmptyJobsInline(benchmark::State& state)
{
    const int jobs = int(state.range(0));
    JobFunction function = &EmptyJob;
    benchmark::DoNotOptimize(function);
    for (auto _ : state)
    {
        int sum = 0;
        for (int i = 0; i < jobs; ++i)
        {
            benchmark::DoNotOptimize(function);
            sum += function(nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * jobs);
}

struct BusyWork
{
    uint32_t seed;
    int steps;
};

// Some microseconds of arithmetic that the compiler cannot drop.
int BusyJob(void* data)
{
    const BusyWork& work = *static_cast<const BusyWork*>(data);
    uint32_t x = work.seed;
    for (int i = 0; i < work.steps; ++i)
        x = x * 1664525u + 1013904223u;
    benchmark::DoNotOptimize(x);
    return int(x & 1);
}

// A group of jobs worth handing over (a few tens of microseconds each, as a range of animators or particle
// systems is): what more workers gain on work that pays for its hand-over.
void BM_JobScheduler_BusyJobs(benchmark::State& state)
{
    const int jobs = int(state.range(0));
    const int workers = int(state.range(1));
    // Third argument: the arithmetic's steps a job (20 000 are some 25 µs).
    const int steps = int(state.range(2));
    JobScheduler scheduler(workers, 16);
    std::vector<BusyWork> seeds(size_t(jobs), BusyWork{7u, steps});
    for (auto _ : state)
    {
        int group = scheduler.BeginGroup(jobs);
        for (int i = 0; i < jobs; ++i)
            scheduler.SubmitJob(group, &BusyJob, &seeds[size_t(i)], nullptr);
        scheduler.WaitForGroup(group);
    }
    state.counters["workers"] = workers;
}
}

BENCHMARK(BM_JobScheduler_BusyJobs)->Args({6, 0, 20000})->Args({6, 1, 20000})->Args({6, 2, 20000})->UseRealTime()->Unit(benchmark::kMicrosecond);
// One short job alone, and two on one worker: the second less the first is what handing a job over and
// giving the waiter back the group after its last one cost.
BENCHMARK(BM_JobScheduler_BusyJobs)->Args({1, 0, 2000})->Args({2, 1, 2000})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JobScheduler_EmptyJobsInline)->Arg(10000)->UseRealTime();
// Second argument: worker count, -1 for the process-wide default.
BENCHMARK(BM_JobScheduler_EmptyJobs)->Args({10000, -1})->Args({10000, 0})->Args({10000, 1})->Args({10000, 2})->UseRealTime();
