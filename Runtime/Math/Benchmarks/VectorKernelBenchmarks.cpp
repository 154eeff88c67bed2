/*
 * Times three groups of kernels: matrix products, four-bone skinning and vertex stream transforms.
 * Each group has one runner that builds seeded random input outside the timed loop and takes the
 * kernel as a function pointer, so its variants work on equal data and their rates compare
 * directly. The plain loops share the kernels' signatures, and the data layouts they read are the
 * ones the runners build.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VectorKernels.h"

// Throughput of the vector kernels against the plain loops a caller would otherwise write. Each kernel
// runs in its SSE form and in its scalar form (the same code on four-float structs).

namespace
{
// The fixed seed repeats the same values on each call, in the range from -2 up to 2.
std::vector<float> RandomFloats(size_t count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    std::vector<float> v(count);
    for (float& f : v)
        f = dist(rng);
    return v;
}

// Copies raw floats over the matrices, which relies on Matrix4x4f being exactly 16 floats. The
// results are arbitrary, with no affine bottom row.
std::vector<Matrix4x4f> RandomMatrices(size_t count, unsigned seed)
{
    const std::vector<float> f = RandomFloats(count * 16, seed);
    std::vector<Matrix4x4f> m(count);
    std::memcpy(m.data(), f.data(), f.size() * sizeof(float));
    return m;
}

// ---- 4x4 matrix-array multiply ----

const size_t kMatrices = 1024;

typedef void (*MatrixArrayKernel)(const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*, size_t);

// Writes each product while still reading its inputs, so out must not overlap a or b.
void PlainMatrixArray(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                float s = 0.0f;
                for (int k = 0; k < 4; ++k)
                    s += a[i].Get(r, k) * b[i].Get(k, c);
                out[i].Get(r, c) = s;
            }
}

void RunMatrixArray(benchmark::State& state, MatrixArrayKernel kernel)
{
    const std::vector<Matrix4x4f> a = RandomMatrices(kMatrices, 1), b = RandomMatrices(kMatrices, 2);
    std::vector<Matrix4x4f> out(kMatrices);
    for (auto _ : state)
    {
        kernel(a.data(), b.data(), out.data(), kMatrices);
        // Makes the compiler treat the output as read, so it cannot drop the kernel's stores as
        // unused.
        benchmark::ClobberMemory();
    }
    // One item is one matrix product, so each iteration counts 1024.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kMatrices));
}

void BM_MultiplyMatrixArray4x4_SSE(benchmark::State& state) { RunMatrixArray(state, MultiplyMatrixArray4x4SSE2); }
void BM_MultiplyMatrixArray4x4_Scalar(benchmark::State& state)
{
    RunMatrixArray(state, MultiplyMatrixArray4x4Scalar);
}
void BM_MultiplyMatrixArray4x4_PlainLoop(benchmark::State& state) { RunMatrixArray(state, PlainMatrixArray); }

// ---- 4-bone skinning of position, normal and tangent ----

const size_t kVertices = 4096;
const int kBones = 32;

// Reaches the kernels as const void*, so the compiler cannot check the layout: four weights, then
// four bone indices, one record per vertex.
struct Influence4
{
    float weight[4];
    int32_t index[4];
};

typedef void (*SkinKernel)(const Matrix4x4f*, const float*, const float*, const void*, float*);

// A vertex is 10 floats: position at 0, normal at 3, tangent at 6 and one float at 9 that is
// copied unchanged. The influence pointer advances in step with the vertices, so there must be one
// record for each.
void PlainSkin4(const Matrix4x4f* bones, const float* src, const float* end, const void* influences, float* dst)
{
    const Influence4* inf = static_cast<const Influence4*>(influences);
    for (; src < end; src += 10, dst += 10, ++inf)
    {
        // Blends the four bone matrices first, so each vertex needs a single transform for its
        // three vectors.
        float m[16];
        for (int e = 0; e < 16; ++e)
            m[e] = inf->weight[0] * bones[inf->index[0]].m_Data[e] + inf->weight[1] * bones[inf->index[1]].m_Data[e] +
                   inf->weight[2] * bones[inf->index[2]].m_Data[e] + inf->weight[3] * bones[inf->index[3]].m_Data[e];
        for (int r = 0; r < 3; ++r)
        {
            // Elements are stored by column, so m[r + 12] is the translation. It is added to the
            // position only; normal and tangent are directions and are not renormalized
            // afterwards.
            dst[r] = m[r] * src[0] + m[r + 4] * src[1] + m[r + 8] * src[2] + m[r + 12];
            dst[3 + r] = m[r] * src[3] + m[r + 4] * src[4] + m[r + 8] * src[5];
            dst[6 + r] = m[r] * src[6] + m[r + 4] * src[7] + m[r + 8] * src[8];
        }
        dst[9] = src[9];
    }
}

void RunSkin4(benchmark::State& state, SkinKernel kernel)
{
    const std::vector<Matrix4x4f> bones = RandomMatrices(kBones, 3);
    const std::vector<float> source = RandomFloats(kVertices * 10, 4);
    std::vector<Influence4> influences(kVertices);
    std::mt19937 rng(5);
    for (Influence4& inf : influences)
        for (int j = 0; j < 4; ++j)
        {
            // Equal weights sum to 1, and the remainder keeps indices within 0 to 31. A bone may
            // occur twice in one vertex.
            inf.weight[j] = 0.25f;
            inf.index[j] = int32_t(rng() % kBones);
        }
    std::vector<float> out(source.size());
    for (auto _ : state)
    {
        kernel(bones.data(), source.data(), source.data() + source.size(), influences.data(), out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}

void BM_Skin4BonesPosNormalTangent_SSE(benchmark::State& state)
{
    RunSkin4(state, SkinVertices4BonesPosNormalTangentSSE2);
}
void BM_Skin4BonesPosNormalTangent_Scalar(benchmark::State& state)
{
    RunSkin4(state, SkinVertices4BonesPosNormalTangentScalar);
}
void BM_Skin4BonesPosNormalTangent_PlainLoop(benchmark::State& state) { RunSkin4(state, PlainSkin4); }

// ---- stream transform: position and normal, 8 copied bytes (uv), 32-byte stride ----

const size_t kStride = 32;
const int kCopied = 8;

// The unnamed last parameter is there only to match TransformVertexStreamFunction. Source and copy
// pointers both advance by the stride, while the output is packed at 24 + 8 = 32 bytes per vertex.
void PlainStream(const void* start, const void* end, const void* copy, const Matrix4x4f* matrix, void* destination,
                 size_t stride, const void*)
{
    const float* m = matrix->m_Data;
    const unsigned char* src = static_cast<const unsigned char*>(start);
    const unsigned char* c = static_cast<const unsigned char*>(copy);
    unsigned char* out = static_cast<unsigned char*>(destination);
    for (; src < end; src += stride, c += stride, out += 24 + kCopied)
    {
        float in[6], r[6];
        // Copying through a local array reads the floats from a byte pointer without alignment or
        // aliasing concerns.
        std::memcpy(in, src, sizeof(in));
        for (int i = 0; i < 3; ++i)
        {
            // Same column layout as in PlainSkin4: the translation goes to the position and not to
            // the normal.
            r[i] = m[i] * in[0] + m[i + 4] * in[1] + m[i + 8] * in[2] + m[i + 12];
            r[3 + i] = m[i] * in[3] + m[i + 4] * in[4] + m[i + 8] * in[5];
        }
        std::memcpy(out, r, sizeof(r));
        std::memcpy(out + 24, c, kCopied);
    }
}

void RunStream(benchmark::State& state, TransformVertexStreamFunction kernel)
{
    // The stride is in bytes, so dividing by 4 gives floats: 4096 * 32 / 4 = 32768.
    const std::vector<float> source = RandomFloats(kVertices * kStride / 4, 6);
    const Matrix4x4f matrix = RandomMatrices(1, 7)[0];
    std::vector<unsigned char> out(kVertices * (24 + kCopied));
    const unsigned char* start = reinterpret_cast<const unsigned char*>(source.data());
    for (auto _ : state)
    {
        // Position and normal fill the first 24 bytes of a vertex, so the copied bytes start at
        // offset 24 of the same buffer.
        kernel(start, start + kVertices * kStride, start + 24, &matrix, out.data(), kStride, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}

void BM_TransformVertexStreamPosNormalUV_SSE(benchmark::State& state)
{
    // Evaluates to entry 8: 6 * 1 + 8 / 4. The copied size counts in 4-byte units, so changing
    // kCopied also selects another entry, and it must stay a multiple of 4.
    RunStream(state, TransformVertexStreamSSE2[6 * 1 + kCopied / 4]);
}
void BM_TransformVertexStreamPosNormalUV_Scalar(benchmark::State& state)
{
    RunStream(state, TransformVertexStreamScalar[6 * 1 + kCopied / 4]);
}
void BM_TransformVertexStreamPosNormalUV_PlainLoop(benchmark::State& state) { RunStream(state, PlainStream); }
} // namespace

// Only functions registered here are run, so a new variant needs its own line.
BENCHMARK(BM_MultiplyMatrixArray4x4_SSE);
BENCHMARK(BM_MultiplyMatrixArray4x4_Scalar);
BENCHMARK(BM_MultiplyMatrixArray4x4_PlainLoop);
BENCHMARK(BM_Skin4BonesPosNormalTangent_SSE);
BENCHMARK(BM_Skin4BonesPosNormalTangent_Scalar);
BENCHMARK(BM_Skin4BonesPosNormalTangent_PlainLoop);
BENCHMARK(BM_TransformVertexStreamPosNormalUV_SSE);
BENCHMARK(BM_TransformVertexStreamPosNormalUV_Scalar);
BENCHMARK(BM_TransformVertexStreamPosNormalUV_PlainLoop);
