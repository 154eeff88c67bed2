#pragma once

#include <cstdlib>

// Benchmarks run two ways: measured, by hand, and once over in the tests, which only show that each
// runs whole in any order (the tests set ZANTH_BENCHMARK_SMOKE). A benchmark whose every round takes
// seconds of fixed work (child processes, tens of megabytes of data) does its least in the tests' run.
inline bool IsBenchmarkSmokeRun()
{
    const char* value = std::getenv("ZANTH_BENCHMARK_SMOKE");
    return value != nullptr && *value != '\0' && *value != '0';
}

// The measured amount, or the tests' one when that is smaller.
inline int BenchmarkAmount(int measured, int inTests)
{
    return IsBenchmarkSmokeRun() && inTests < measured ? inTests : measured;
}
