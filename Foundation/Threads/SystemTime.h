#pragma once

#include <cstdint>

// The system's monotonic clock in absolute time units.
uint64_t GetAbsoluteTime();
// Absolute time units in nanoseconds, through the cached time base (the product wraps at 64 bits).
uint64_t AbsoluteTimeToNanoseconds(uint64_t absoluteTime);
// Seconds since the first call of this function; monotonic.
double GetTimeSinceStartup();
