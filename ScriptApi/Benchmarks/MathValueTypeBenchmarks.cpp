/*
 * Runs the same vector and quaternion arithmetic once through the script-side types and once
 * through the engine's types, so the two timings can be compared pair by pair. Each benchmark
 * fills its input before the timed loop and walks all kCount elements per iteration. The result
 * goes to DoNotOptimize, since otherwise the compiler could drop the whole loop. Both members of a
 * pair must keep equal inputs and equal expressions, or their times no longer compare.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/Vectors.h"

// The managed value types against the engine's own math on the same data: both should compile to the
// same loop.
namespace
{
const int kCount = 4096;

void ManagedVector3(benchmark::State& state)
{
    std::vector<ZanthEngine::Vector3> a(kCount, ZanthEngine::Vector3(1, 2, 3)), b(kCount, ZanthEngine::Vector3(0.5f, 0.25f, 2));
    for (auto _ : state)
    {
        float sum = 0;
        // The cross product is perpendicular to b[i], so each element adds Dot(a, b) = 0.5 + 0.5 +
        // 6 = 7, and the sum ends at 28672.
        for (int i = 0; i < kCount; ++i)
            sum += ZanthEngine::Vector3::Dot(ZanthEngine::Vector3::Cross(a[i], b[i]) * 0.5f + a[i], b[i]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ManagedVector3);

void EngineVector3(benchmark::State& state)
{
    std::vector<Vector3f> a(kCount, Vector3f(1, 2, 3)), b(kCount, Vector3f(0.5f, 0.25f, 2));
    auto cross = [](const Vector3f& l, const Vector3f& r) {
        return Vector3f(l.y * r.z - l.z * r.y, l.z * r.x - l.x * r.z, l.x * r.y - l.y * r.x);
    };
    auto dot = [](const Vector3f& l, const Vector3f& r) { return l.x * r.x + l.y * r.y + l.z * r.z; };
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < kCount; ++i)
            sum += dot(cross(a[i], b[i]) * 0.5f + a[i], b[i]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(EngineVector3);

void ManagedQuaternion(benchmark::State& state)
{
    std::vector<ZanthEngine::Quaternion> q(kCount, ZanthEngine::Quaternion(0.1f, 0.2f, 0.3f, 0.9f));
    for (auto _ : state)
    {
        ZanthEngine::Quaternion r = ZanthEngine::Quaternion::get_identity();
        // Each product needs the previous one, so this measures a dependent chain.
        for (int i = 0; i < kCount; ++i)
            r = r * q[i];
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(ManagedQuaternion);

void EngineQuaternion(benchmark::State& state)
{
    std::vector<Quaternionf> q(kCount, Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    for (auto _ : state)
    {
        Quaternionf r = Quaternionf::identity();
        for (int i = 0; i < kCount; ++i)
            r = r * q[i];
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(EngineQuaternion);
} // namespace
