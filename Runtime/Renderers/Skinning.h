#pragma once

#include <cstdint>
#include <vector>

class GPUSkinningInfo;
class Matrix4x4f;
class SkinnedMeshRenderer;
struct BlendShapeData;

// One skinning task: the source stream, the destination, the skin matrices and the blend-shape weights.
struct SkinMeshInfo
{
    const uint8_t* inVertices = nullptr;
    uint8_t* outVertices = nullptr;
    int inStride = 0;
    int outStride = 0;
    int vertexCount = 0;
    int normalOffset = -1;  // bytes into a vertex, -1 without normals
    int tangentOffset = -1; // -1 without tangents
    int bonesPerVertex = 0; // 1, 2 or 4
    const void* compactSkin = nullptr; // int32 index, {w0, w1, i0, i1} or the four-bone influence per vertex
    int boneCount = 0;
    Matrix4x4f* skinMatrices = nullptr; // in the task's block
    int blendShapeCount = 0;             // active channels
    float* blendShapeWeights = nullptr;  // in the task's block
    const BlendShapeData* blendShapes = nullptr;
    bool onGPU = false;
    GPUSkinningInfo* gpuSkin = nullptr;
    void* block = nullptr; // the matrices followed by the weights, 64-byte aligned

    // Room for the matrices and weights; nothing when both counts are 0.
    void Allocate();
    void Release();
};

// The job body: blend shapes into the stream, then the bones; a task with neither copies the source.
void DeformSkinnedMesh(SkinMeshInfo& task);
// Runs the per-frame skinning of every skinned renderer that is visible (the Skinning phase).
void UpdateAllSkinnedMeshes();
// Mode 1 skins the visible renderers without a skinned cloth into their vertex buffers; mode 0 skins those
// with one into their processor copies and hands these to their cloths, listing the renderers it skinned
// in outRenderers (when given) for UploadSkinnedVertices after the cloth step.
void UpdateAllSkinnedMeshes(int mode, std::vector<SkinnedMeshRenderer*>* outRenderers);
void UploadSkinnedVertices(const std::vector<SkinnedMeshRenderer*>& renderers);
// The skinning the device's job group runs for the processor path.
void InstallSkinningJobs();
void UninstallSkinningJobs();
