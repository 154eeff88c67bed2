#include "Foundation/Threads/SystemTime.h"

#include <atomic>
#include <time.h>

namespace
{
// The clock ticks in nanoseconds, so the time base is 1/1. Cached without a lock: every thread writes
// the same values.
struct TimeBase
{
    std::atomic<uint32_t> numerator{0};
    std::atomic<uint32_t> denominator{0};
    std::atomic<bool> valid{false};
};
TimeBase g_TimeBase;

void FetchTimeBase()
{
    g_TimeBase.numerator.store(1);
    g_TimeBase.denominator.store(1);
    g_TimeBase.valid.store(true);
}
}

uint64_t GetAbsoluteTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

uint64_t AbsoluteTimeToNanoseconds(uint64_t absoluteTime)
{
    if (!g_TimeBase.valid.load())
        FetchTimeBase();
    return absoluteTime * g_TimeBase.numerator.load() / g_TimeBase.denominator.load();
}

double GetTimeSinceStartup()
{
    static const uint64_t start = GetAbsoluteTime();
    return double(AbsoluteTimeToNanoseconds(GetAbsoluteTime() - start)) * 1e-9;
}
