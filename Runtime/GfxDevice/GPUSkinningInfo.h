#pragma once

#include <cstdint>

class VBO;
struct BoneInfluence;

// A skinned mesh's skinning on the graphics processor, made by GfxDevice::CreateGPUSkinningInfo. The owner
// sets the five fields, hands over the source vertices and bone influences, then each frame the bone poses,
// and asks it to skin into the destination buffer.
class GPUSkinningInfo
{
public:
    GPUSkinningInfo() = default;
    virtual ~GPUSkinningInfo() = default;
    GPUSkinningInfo(const GPUSkinningInfo&) = delete;
    GPUSkinningInfo& operator=(const GPUSkinningInfo&) = delete;

    virtual uint32_t GetVertexCount() const { return m_VertexCount; }
    virtual uint32_t GetChannelMask() const { return m_ChannelMask; }
    virtual int GetStride() const { return m_Stride; }
    virtual VBO* GetDestVBO() const { return m_DestVBO; }
    virtual uint32_t GetBonesPerVertex() const { return m_BonesPerVertex; }
    virtual void SetVertexCount(uint32_t count) { m_VertexCount = count; }
    // Bit 0 position, bit 1 normal, bit 5 tangent.
    virtual void SetChannelMask(uint32_t mask) { m_ChannelMask = mask; }
    // Bytes of position, normal and tangent per source vertex.
    virtual void SetStride(int stride) { m_Stride = stride; }
    virtual void SetDestVBO(VBO* vbo) { m_DestVBO = vbo; }
    // 1, 2 or 4.
    virtual void SetBonesPerVertex(uint32_t bones) { m_BonesPerVertex = bones; }

    // Influences per vertex: 1 bone an int32 index; 2 bones {w0, w1, i0, i1}; 4 bones {4 weights, 4 indices}.
    virtual void UpdateSourceData(const void* vertices, const BoneInfluence* influences, bool dirty) = 0;
    // Column-major 4x4 poses, boneCount of them.
    virtual void UpdateSourceBones(int boneCount, const float* poses) = 0;
    // Queues the skinning; the last one of the frame runs the queue.
    virtual void SkinMesh(bool last) = 0;

protected:
    uint32_t m_VertexCount = 0;
    uint32_t m_ChannelMask = 0;
    int m_Stride = 0;
    VBO* m_DestVBO = nullptr;
    uint32_t m_BonesPerVertex = 4;
};
