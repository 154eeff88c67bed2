/*
 * Deforms vertex streams on the processor. Blend-shape deltas are first added into a temporary
 * copy of the source, then each vertex goes through its weighted bone matrices, in a vector kernel
 * when the layout is tightly packed and in a scalar loop otherwise. One heap block holds a task's
 * matrices and weights. The job object given to the graphics device copies the task record but not
 * that block, so the block must be released through just one of the two records.
 */
#include "Runtime/Renderers/Skinning.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VectorKernels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

namespace
{
constexpr float kWeightEpsilon = 0.0001f;

Vector3f MultiplyPoint(const Matrix4x4f& m, const Vector3f& v) { return m.MultiplyPoint3(v); }
Vector3f MultiplyVector(const Matrix4x4f& m, const Vector3f& v) { return m.MultiplyVector3(v); }

void AddScaled(Matrix4x4f& sum, const Matrix4x4f& m, float w)
{
    for (int i = 0; i < 16; ++i)
        sum.m_Data[i] += m.m_Data[i] * w;
}

// Sums the influences' matrices by weight. Weights are used as stored, not normalised: 0.75 and
// 0.25 on bones shifted by x 4 and x 8 give a shift of 5.
Matrix4x4f BlendedMatrix(const SkinMeshInfo& task, int vertex)
{
    const Matrix4x4f* bones = task.skinMatrices;
    // An index outside the array is pulled to the first or last bone; the clamp itself needs a
    // bone count of at least 1.
    auto bone = [&](int32_t index) -> const Matrix4x4f& {
        return bones[std::clamp<int32_t>(index, 0, task.boneCount - 1)];
    };
    if (task.bonesPerVertex == 1)
        return bone(static_cast<const int32_t*>(task.compactSkin)[vertex]);
    Matrix4x4f sum;
    std::memset(sum.m_Data, 0, sizeof(sum.m_Data));
    if (task.bonesPerVertex == 2)
    {
        const BoneInfluence2& b = static_cast<const BoneInfluence2*>(task.compactSkin)[vertex];
        AddScaled(sum, bone(b.boneIndex[0]), b.weight[0]);
        AddScaled(sum, bone(b.boneIndex[1]), b.weight[1]);
        return sum;
    }
    // Any count other than 1 or 2 is read as four-bone records, matching the kernel row chosen in
    // SkinVectorized.
    const BoneInfluence& b = static_cast<const BoneInfluence*>(task.compactSkin)[vertex];
    for (int k = 0; k < 4; ++k)
        AddScaled(sum, bone(b.boneIndex[k]), b.weight[k]);
    return sum;
}

// Any stride and channel set: per vertex, the blended bone matrix.
void SkinGeneric(const SkinMeshInfo& task, const uint8_t* source)
{
    for (int v = 0; v < task.vertexCount; ++v)
    {
        const uint8_t* in = source + size_t(v) * size_t(task.inStride);
        uint8_t* out = task.outVertices + size_t(v) * size_t(task.outStride);
        const Matrix4x4f m = BlendedMatrix(task, v);
        Vector3f p;
        std::memcpy(&p, in, 12);
        p = MultiplyPoint(m, p);
        std::memcpy(out, &p, 12);
        if (task.normalOffset >= 0)
        {
            Vector3f n;
            std::memcpy(&n, in + task.normalOffset, 12);
            n = MultiplyVector(m, n);
            std::memcpy(out + task.normalOffset, &n, 12);
            if (task.tangentOffset >= 0)
            {
                float t[4];
                std::memcpy(t, in + task.tangentOffset, 16);
                const Vector3f r = MultiplyVector(m, Vector3f(t[0], t[1], t[2]));
                // The fourth component is not part of the direction and passes through unchanged.
                const float w = t[3];
                std::memcpy(out + task.tangentOffset, &r, 12);
                std::memcpy(out + task.tangentOffset + 12, &w, 4);
            }
        }
    }
}

typedef void (*SkinKernel)(const Matrix4x4f*, const float*, const float*, const void*, float*);

// The vector kernels take packed position, position-normal or position-normal-tangent streams.
bool SkinVectorized(const SkinMeshInfo& task, const uint8_t* source)
{
    if (task.tangentOffset >= 0 && task.normalOffset < 0)
        return false;
    const int channels = task.normalOffset < 0 ? 0 : task.tangentOffset < 0 ? 1 : 2;
    static const int kPackedStride[3] = {12, 24, 40};
    // Any gap or extra channel refuses the kernel: a position, normal and uv stream of 32 bytes
    // fails against 24. Nothing has been written by then, so the caller can fall back to
    // SkinGeneric.
    if (task.inStride != kPackedStride[channels] || task.outStride != task.inStride ||
        (channels >= 1 && task.normalOffset != 12) || (channels == 2 && task.tangentOffset != 24))
        return false;
    static const SkinKernel kKernels[3][3] = {
        {&SkinVertices1BonePosSSE2, &SkinVertices1BonePosNormalSSE2, &SkinVertices1BonePosNormalTangentSSE2},
        {&SkinVertices2BonesPosSSE2, &SkinVertices2BonesPosNormalSSE2, &SkinVertices2BonesPosNormalTangentSSE2},
        {&SkinVertices4BonesPosSSE2, &SkinVertices4BonesPosNormalSSE2, &SkinVertices4BonesPosNormalTangentSSE2}};
    const int row = task.bonesPerVertex == 1 ? 0 : task.bonesPerVertex == 2 ? 1 : 2;
    // the renderer checked every bone index against the bone count when it prepared the task
    const float* start = reinterpret_cast<const float*>(source);
    kKernels[row][channels](task.skinMatrices, start, start + size_t(task.vertexCount) * size_t(task.inStride) / 4,
                            task.compactSkin, reinterpret_cast<float*>(task.outVertices));
    return true;
}

// Adds one shape's sparse deltas to the stream, scaled by a fraction of the full shape. Shapes
// accumulate, so several channels can move the same vertex.
void ApplyBlendShapeFrame(const SkinMeshInfo& task, const BlendShapeData& data, int shapeIndex, float weight,
                          uint8_t* stream)
{
    // Written as a negated comparison so that a NaN weight is refused too.
    if (!(weight > kWeightEpsilon) || shapeIndex < 0 || size_t(shapeIndex) >= data.shapes.size())
        return;
    // Caps a channel driven past its last frame at that frame's full shape.
    weight = std::min(weight, 1.0f);
    const MeshBlendShape& shape = data.shapes[size_t(shapeIndex)];
    const size_t end = std::min<size_t>(data.vertices.size(), size_t(shape.firstVertex) + shape.vertexCount);
    for (size_t i = shape.firstVertex; i < end; ++i)
    {
        const BlendShapeVertex& delta = data.vertices[i];
        if (delta.index >= uint32_t(task.vertexCount))
            continue;
        uint8_t* vertex = stream + size_t(delta.index) * size_t(task.inStride);
        auto add = [&](int offset, const Vector3f& d) {
            Vector3f value;
            std::memcpy(&value, vertex + offset, 12);
            value += d * weight;
            std::memcpy(vertex + offset, &value, 12);
        };
        add(0, delta.vertex);
        if (task.normalOffset >= 0 && shape.hasNormals)
        {
            add(task.normalOffset, delta.normal);
            if (task.tangentOffset >= 0 && shape.hasTangents)
                add(task.tangentOffset, delta.tangent);
        }
    }
}

void ApplyBlendShapes(const SkinMeshInfo& task, uint8_t* stream)
{
    std::memcpy(stream, task.inVertices, size_t(task.inStride) * size_t(task.vertexCount));
    const BlendShapeData& data = *task.blendShapes;
    for (int c = 0; c < task.blendShapeCount && size_t(c) < data.channels.size(); ++c)
    {
        const float w = task.blendShapeWeights[c];
        if (!(w > kWeightEpsilon))
            continue;
        const MeshBlendShapeChannel& channel = data.channels[size_t(c)];
        const int first = channel.frameIndex;
        const int n = channel.frameCount;
        if (n <= 0 || first < 0 || size_t(first + n) > data.fullWeights.size())
            continue;
        const float* full = &data.fullWeights[size_t(first)];
        // Below the first frame, or with a single one, the shape fades in from nothing: a weight
        // of 25 against a full weight of 50 applies half.
        if (w < full[0] || n == 1)
        {
            ApplyBlendShapeFrame(task, data, first, full[0] != 0 ? w / full[0] : 0, stream);
            continue;
        }
        // Finds the two frames around w. Full weights 50 and 100 with w at 75 give k = 1 and t =
        // 0.5, half of each. With w at 130, t is 1.6: the first frame's -0.6 is dropped by
        // ApplyBlendShapeFrame and the second is capped at 1.
        int k = 1;
        while (k < n - 1 && full[k] < w)
            ++k;
        const float span = full[k] - full[k - 1];
        // Two frames with equal full weights would divide by zero; the later one is taken whole.
        const float t = span != 0 ? (w - full[k - 1]) / span : 1;
        ApplyBlendShapeFrame(task, data, first + k - 1, 1 - t, stream);
        ApplyBlendShapeFrame(task, data, first + k, t, stream);
    }
}

// The processor path's jobs: a heap copy of the task with its block, run by the device's job group.
class RendererSkinning : public IGfxSkinning
{
public:
    // Copies the pointers, not the block behind them. A null outVertices keeps the record's own
    // destination; if that is null too, no job is made and the block stays with the caller's
    // record.
    void* CopyJob(const SkinMeshInfo& info, void* outVertices) override
    {
        auto* copy = new SkinMeshInfo(info);
        if (outVertices != nullptr)
            copy->outVertices = static_cast<uint8_t*>(outVertices);
        if (copy->outVertices == nullptr)
        {
            delete copy;
            return nullptr;
        }
        return copy;
    }
    void RunJob(void* job) override { DeformSkinnedMesh(*static_cast<SkinMeshInfo*>(job)); }
    // Ends a job made by CopyJob and frees the shared block as well, so the record it was copied
    // from must not be released again.
    void ReleaseJob(void* job) override
    {
        auto* task = static_cast<SkinMeshInfo*>(job);
        task->Release();
        delete task;
    }
    void ReleaseInfo(SkinMeshInfo& info) override { info.Release(); }
};
static_assert(sizeof(SkinMeshInfo) == kGfxSkinMeshInfoSize, "the render thread copies the record by this size");
static_assert(offsetof(SkinMeshInfo, outVertices) == kGfxSkinMeshInfoOutputOffset);
RendererSkinning gSkinningJobs;
} // namespace

// Sets up one block with the matrices in front, so that they get the 64-byte alignment. Both
// counts must be set before the call, since they fix the size and where the weights begin.
void SkinMeshInfo::Allocate()
{
    const size_t bytes = size_t(boneCount) * sizeof(Matrix4x4f) + size_t(blendShapeCount) * sizeof(float);
    if (bytes == 0)
        return;
    block = AllocateWithLabel(bytes, 64, kMemSkinning, kAllocateOptionNone, __FILE__, __LINE__);
    skinMatrices = boneCount > 0 ? static_cast<Matrix4x4f*>(block) : nullptr;
    blendShapeWeights =
        blendShapeCount > 0 ? reinterpret_cast<float*>(static_cast<uint8_t*>(block) + size_t(boneCount) * sizeof(Matrix4x4f))
                            : nullptr;
}

// Clearing the pointers makes a second call on the same record do nothing; copies of the record
// keep the old address.
void SkinMeshInfo::Release()
{
    if (block != nullptr)
        FreeWithLabel(block, kMemSkinning);
    block = nullptr;
    skinMatrices = nullptr;
    blendShapeWeights = nullptr;
}

void DeformSkinnedMesh(SkinMeshInfo& task)
{
    const size_t bytes = size_t(task.inStride) * size_t(task.vertexCount);
    const bool bones = task.boneCount > 0 && task.skinMatrices != nullptr && task.compactSkin != nullptr;
    if (!bones && task.blendShapeCount == 0)
    {
        std::memmove(task.outVertices, task.inVertices, bytes);
        return;
    }
    std::vector<uint8_t> blended;
    const uint8_t* source = task.inVertices;
    if (task.blendShapeCount > 0 && task.blendShapes != nullptr)
    {
        blended.resize(bytes);
        ApplyBlendShapes(task, blended.data());
        if (!bones)
        {
            std::memcpy(task.outVertices, blended.data(), bytes);
            return;
        }
        source = blended.data();
    }
    if (!SkinVectorized(task, source))
        SkinGeneric(task, source);
}

void InstallSkinningJobs() { SetIGfxSkinning(&gSkinningJobs); }

// Takes the hook out only while it is still this one, leaving another implementation in place.
void UninstallSkinningJobs()
{
    if (&GetIGfxSkinning() == &gSkinningJobs)
        SetIGfxSkinning(nullptr);
}
