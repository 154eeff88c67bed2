#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GPUSkinningInfo.h"

class DataBufferGLES30;
class GfxDeviceGLES30;
struct TransformFeedbackSkinningProgram;

// How bone matrices reach the skinning program: 0 plain uniforms, 1 a uniform buffer, 2 a float texture.
class TFMethod
{
public:
    explicit TFMethod(int kind_) : kind(kind_) {}
    virtual ~TFMethod() = default;
    // Room for floatCount floats to write the bone rows into.
    virtual float* Prepare(int floatCount) = 0;
    virtual void Upload() = 0;
    virtual void Bind(int bonesLocation) = 0;
    virtual void Unbind() = 0;
    virtual bool Supports(unsigned boneCount) const = 0;
    const int kind;
};

// Skinning by transform feedback: the source vertices with their bone data live in a GL buffer, drawn as
// points with rasterizer discard so that the skinned vertices land in the destination buffer.
class TransformFeedbackSkinningInfo : public GPUSkinningInfo
{
public:
    explicit TransformFeedbackSkinningInfo(GfxDeviceGLES30& device) : m_Device(device) {}
    ~TransformFeedbackSkinningInfo() override;

    void UpdateSourceData(const void* vertices, const BoneInfluence* influences, bool dirty) override;
    void UpdateSourceBones(int boneCount, const float* poses) override;
    void SkinMesh(bool last) override;

    // Words of one source record: the stride's floats and the bone data.
    int GetSourceStrideFloats() const;
    int GetBoneCount() const { return m_BoneCount; }
    const TFMethod* GetTransport() const { return m_Transport; }
    bool HasProgram() const { return m_Program != nullptr; }
    void RunSkinJob();

private:
    bool EnsureSourceBuffer();
    void FillBoneMatrices(int count, const float* poses);
    void PrepareProgram();

    GfxDeviceGLES30& m_Device;
    uint32_t m_SourceBuffer = 0;
    int m_SourceCapacity = 0;
    TFMethod* m_Transport = nullptr;
    int m_BoneCount = 0;
    uint32_t m_VertexArray = 0;
    uint32_t m_TransformFeedback = 0;
    TransformFeedbackSkinningProgram* m_Program = nullptr;
};

// Runs every queued skinning job.
void FlushTransformFeedbackSkinning();
// Deletes the cached programs and the shared fragment shader (device destruction).
void CleanupTransformFeedbackSkinning();
// Number of cached programs.
int GetTransformFeedbackSkinningProgramCount();
