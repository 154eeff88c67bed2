/*
 * Keeps a running count and time for each cost in global totals that are not reset here, so one
 * frame's share is the difference between two GetFrameCost readings. FrameCostScope reads the
 * clock when built and adds the elapsed time when its block ends, also on an early return.
 */
#include "Foundation/Utilities/FrameCosts.h"

#include <atomic>

#include "Foundation/Threads/SystemTime.h"

namespace
{
struct Totals
{
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> nanoseconds{0};
};
Totals g_Totals[int(FrameCost::kCount)];
} // namespace

void AddFrameCost(FrameCost cost, uint64_t nanoseconds)
{
    Totals& totals = g_Totals[int(cost)];
    // Two separate additions: a reader on another thread may see the new count before the new
    // time.
    totals.count.fetch_add(1, std::memory_order_relaxed);
    totals.nanoseconds.fetch_add(nanoseconds, std::memory_order_relaxed);
}

FrameCostTotal GetFrameCost(FrameCost cost)
{
    const Totals& totals = g_Totals[int(cost)];
    return {totals.count.load(std::memory_order_relaxed), totals.nanoseconds.load(std::memory_order_relaxed)};
}

const char* GetFrameCostName(FrameCost cost)
{
    switch (cost)
    {
    case FrameCost::kLevelLoad: return "load";
    case FrameCost::kAwakeFromLoad: return "awake";
    case FrameCost::kScriptCollection: return "collect";
    case FrameCost::kProgramBuild: return "programs";
    case FrameCost::kTextureUpload: return "textures";
    case FrameCost::kCanvasLayout: return "layout";
    case FrameCost::kCount: break;
    }
    return "";
}

FrameCostScope::FrameCostScope(FrameCost cost) : m_Cost(cost), m_Start(GetAbsoluteTime()) {}

// Nested scopes each add their full time: 3 ms of kAwakeFromLoad inside a 10 ms kLevelLoad adds 3
// and 10, so the costs must not be summed.
FrameCostScope::~FrameCostScope() { AddFrameCost(m_Cost, AbsoluteTimeToNanoseconds(GetAbsoluteTime() - m_Start)); }
