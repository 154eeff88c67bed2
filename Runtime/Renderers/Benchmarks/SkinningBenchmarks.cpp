// Skinning 10,000 vertices (position, normal, tangent) with four bones each on the processor path,
// against a plain loop doing the same sums. Goal: the engine's path within 1.3x of the plain loop.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/Skinning.h"

namespace
{
// Times the same four-bone blend two ways over one shared fixture: once through DeformSkinnedMesh,
// once through a scalar loop written out here. Both benchmarks read the fixture's vertices,
// influences and bones without changing them and overwrite its target, so neither depends on the
// other having run first.
constexpr int kVertices = 10000;
constexpr int kBones = 32;
// Ten floats of four bytes: position at byte 0, normal at 12, tangent with its w at 24.
constexpr int kStride = 40; // position, normal, tangent

struct SkinFixture
{
    std::vector<uint8_t> source = std::vector<uint8_t>(size_t(kVertices) * kStride);
    std::vector<uint8_t> target = std::vector<uint8_t>(size_t(kVertices) * kStride);
    std::vector<BoneInfluence> influences = std::vector<BoneInfluence>(kVertices);
    std::vector<Matrix4x4f> bones = std::vector<Matrix4x4f>(kBones);

    SkinFixture()
    {
        EnsureEngineMemoryInitialized();
        for (int v = 0; v < kVertices; ++v)
        {
            // The integer division makes rows of 100: vertex 250 lands at x 0.5, y 0.02.
            float values[10] = {float(v % 100) * 0.01f, float(v / 100) * 0.01f, 0.5f, 0, 1, 0, 1, 0, 0, 1};
            std::memcpy(source.data() + size_t(v) * kStride, values, sizeof(values));
            BoneInfluence& b = influences[size_t(v)];
            for (int k = 0; k < 4; ++k)
            {
                // The offsets 0, 7, 14 and 21 stay below kBones, so a vertex gets four different
                // bones: vertex 30 takes 30, 5, 12 and 19. Its weights, 0.4 and three times 0.2,
                // add up to 1.
                b.boneIndex[k] = (v + k * 7) % kBones;
                b.weight[k] = k == 0 ? 0.4f : 0.2f;
            }
        }
        for (int i = 0; i < kBones; ++i)
        {
            Matrix4x4f& m = bones[size_t(i)];
            m.SetIdentity();
            m.Get(0, 1) = 0.01f * float(i);
            m.Get(1, 0) = -0.01f * float(i);
            m.Get(0, 3) = 0.1f * float(i);
        }
    }
};

SkinFixture& Fixture()
{
    // Built on the first call, which both benchmarks make before their timed loop.
    static SkinFixture fixture;
    return fixture;
}

void SkinFourBonesEngine(benchmark::State& state)
{
    SkinFixture& f = Fixture();
    SkinMeshInfo task;
    task.inVertices = f.source.data();
    task.outVertices = f.target.data();
    task.inStride = task.outStride = kStride;
    task.vertexCount = kVertices;
    task.normalOffset = 12;
    task.tangentOffset = 24;
    task.bonesPerVertex = 4;
    task.compactSkin = f.influences.data();
    task.boneCount = kBones;
    // Comes after boneCount is set and before the copy through skinMatrices. Allocate and Release
    // both sit outside the timed loop.
    task.Allocate();
    std::memcpy(task.skinMatrices, f.bones.data(), sizeof(Matrix4x4f) * kBones);
    for (auto _ : state)
    {
        DeformSkinnedMesh(task);
        benchmark::DoNotOptimize(f.target.data());
        benchmark::ClobberMemory();
    }
    task.Release();
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(SkinFourBonesEngine);

void SkinFourBonesPlainLoop(benchmark::State& state)
{
    SkinFixture& f = Fixture();
    for (auto _ : state)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            const BoneInfluence& b = f.influences[size_t(v)];
            float m[16] = {};
            for (int k = 0; k < 4; ++k)
            {
                const float* bone = f.bones[size_t(b.boneIndex[k])].GetPtr();
                for (int e = 0; e < 16; ++e)
                    m[e] += bone[e] * b.weight[k];
            }
            float in[10];
            std::memcpy(in, f.source.data() + size_t(v) * kStride, sizeof(in));
            float out[10];
            for (int r = 0; r < 3; ++r)
            {
                // Elements 12 to 14 hold the translation. Only the position adds it; normal and
                // tangent are directions.
                out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
                out[3 + r] = m[r] * in[3] + m[4 + r] * in[4] + m[8 + r] * in[5];
                out[6 + r] = m[r] * in[6] + m[4 + r] * in[7] + m[8 + r] * in[8];
            }
            // The tangent's w is a sign, not a coordinate, so it passes through unblended.
            out[9] = in[9];
            std::memcpy(f.target.data() + size_t(v) * kStride, out, sizeof(out));
        }
        benchmark::DoNotOptimize(f.target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(SkinFourBonesPlainLoop);
} // namespace
