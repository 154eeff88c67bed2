#pragma once

#include <cstdint>

#include "Runtime/Camera/Renderer.h"

class InteractiveCloth;
class VBO;

// Draws the interactive cloth of its game object: the cloth's world-space vertices in a dynamic device
// buffer, refilled when the cloth moved, with the renderer's materials; its bounds are the cloth's. While
// it cannot be seen it may put the cloth to sleep.
class ClothRenderer : public Renderer
{
    ZANTH_DECLARE_OBJECT_CLASS(ClothRenderer, Renderer)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum Channels : uint32_t { kPosition = 1, kNormal = 2, kColor = 4, kUV0 = 8, kUV1 = 16, kTangent = 32 };

    explicit ClothRenderer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ClothRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;

    uint32_t GetUploadedChannels() const { return m_UploadedChannels; }
    uint32_t GetMissingChannels() const { return m_MissingChannels; }
    const AABB& GetClothBounds() const { return m_Bounds; }
    // The vertices of the requested channels (bits as above) into the buffer.
    void Upload(InteractiveCloth& cloth, uint32_t requested);

    bool m_PauseWhenNotVisible = true;

private:
    InteractiveCloth* FindCloth() const;
    // The cloth's newest state taken and the bounds made anew.
    void Refill(InteractiveCloth& cloth);
    void RecomputeBounds(InteractiveCloth& cloth);

    VBO* m_VBO = nullptr;
    uint32_t m_UploadedChannels = 0;
    uint32_t m_MissingChannels = 0;
    AABB m_Bounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    bool m_PausedByVisibility = false;
    bool m_ClothBoundsDirty = true;
};
