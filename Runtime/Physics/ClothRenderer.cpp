/*
 * Draws the InteractiveCloth on the same game object by packing its render arrays into one
 * interleaved vertex buffer. A nonzero kit vertex count marks new simulation output: Render then
 * calls Refill, which takes the new state, zeroes the count and remakes the bounds, and Upload
 * copies the result to the device. Two masks, uploaded and missing channels, let later draws reuse
 * the buffer. Visibility changes add to or subtract from the cloth's pause count, with a flag
 * keeping the two in balance.
 */
#include "Runtime/Physics/ClothRenderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The channels in their buffer order with their sizes: position, normal, colour, uv0, uv1, tangent.
constexpr uint8_t kChannelSizes[6] = {12, 12, 4, 8, 8, 16};
// Components per channel, under the same index as the sizes; index c also matches the bit 1 << c
// of the Channels enum. Floats take 4 bytes, so 3 components give 12, while a colour is one packed
// 4-byte value and counts as 1.
constexpr uint8_t kChannelDimensions[6] = {3, 3, 1, 2, 2, 4};
} // namespace

void ClothRenderer::RegisterClass() { RegisterObjectClass<ClothRenderer>(kConcreteClass); }

ClothRenderer::ClothRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererCloth, label, mode) {}

ClothRenderer::~ClothRenderer()
{
    // Null when the renderer was destroyed before AwakeFromLoad created the buffer.
    if (m_VBO != nullptr)
        GetGfxDevice().DeleteVBO(m_VBO);
}

template<class TransferFunction>
void ClothRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PauseWhenNotVisible, "m_PauseWhenNotVisible");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(ClothRenderer)

void ClothRenderer::Reset()
{
    Super::Reset();
    m_PauseWhenNotVisible = true;
}

void ClothRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Later calls keep the buffer made by the first one.
    if (m_VBO == nullptr)
    {
        m_VBO = GetGfxDevice().CreateVBO();
        m_VBO->SetVertexStreamMode(0, VBO::kStreamModeDynamic);
        m_VBO->SetIndicesDynamic(true);
    }
    // With both masks empty, the next Render that requests any channel uploads again.
    m_UploadedChannels = m_MissingChannels = 0;
}

// The cloth is looked up on each call and not cached, so callers must handle null, be it for a
// missing game object or a missing component.
InteractiveCloth* ClothRenderer::FindCloth() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<InteractiveCloth>() : nullptr;
}

void ClothRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    InteractiveCloth* cloth = FindCloth();
    if (m_PauseWhenNotVisible && !m_PausedByVisibility && cloth != nullptr)
    {
        // The flag records that this renderer added one to the count, so a repeated call cannot
        // add a second.
        m_PausedByVisibility = true;
        cloth->ChangePauseCount(1);
    }
}

void ClothRenderer::BecameVisible()
{
    Super::BecameVisible();
    if (!m_PausedByVisibility)
        return;
    // m_PauseWhenNotVisible is not tested here: if it was switched off while the cloth was hidden,
    // the pause already added must still be taken back.
    m_PausedByVisibility = false;
    if (InteractiveCloth* cloth = FindCloth())
        cloth->ChangePauseCount(-1);
}

void ClothRenderer::RecomputeBounds(InteractiveCloth& cloth)
{
    const uint32_t n = cloth.GetRenderVertexCount();
    if (n == 0)
        m_Bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    else
    {
        // The box is kept as centre and half size: x running from -1 to 3 gives centre 1 and
        // extent 2.
        const Vector3f* p = cloth.GetRenderPositions();
        Vector3f lo = p[0], hi = p[0];
        for (uint32_t i = 1; i < n; ++i)
        {
            lo = Vector3f(std::min(lo.x, p[i].x), std::min(lo.y, p[i].y), std::min(lo.z, p[i].z));
            hi = Vector3f(std::max(hi.x, p[i].x), std::max(hi.y, p[i].y), std::max(hi.z, p[i].z));
        }
        m_Bounds = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
    TransformChanged();
    m_ClothBoundsDirty = false;
}

void ClothRenderer::Refill(InteractiveCloth& cloth)
{
    // The order matters: the render arrays must be current before the bounds are read from them.
    cloth.AfterStepUpdate();
    cloth.ConsumeKitVertexCount();
    RecomputeBounds(cloth);
}

void ClothRenderer::UpdateTransformInfo()
{
    // The cloth's positions are in world space already.
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.invScale = 1.0f;
    m_TransformInfo.transformType = 0;
    InteractiveCloth* cloth = FindCloth();
    // The flag starts raised, so the bounds exist before the first draw; RecomputeBounds lowers
    // it.
    if (m_ClothBoundsDirty && cloth != nullptr)
        Refill(*cloth);
    m_TransformInfo.worldAABB = m_Bounds;
    Transform* transform = GetGameObjectPtr() != nullptr ? &GetGameObject().GetTransform() : nullptr;
    m_TransformInfo.localAABB = transform != nullptr ? TransformAABB(m_Bounds, transform->GetWorldToLocalMatrixNoScale()) : m_Bounds;
}

void ClothRenderer::Upload(InteractiveCloth& cloth, uint32_t requested)
{
    if (m_VBO == nullptr)
        return;
    const uint32_t n = cloth.GetRenderVertexCount();
    uint32_t available = kPosition | kNormal | kColor;
    // An optional array counts only when it has one entry per render vertex; a shorter one would
    // be read past its end below.
    if (cloth.GetUV0().size() == n)
        available |= kUV0;
    if (cloth.GetUV1().size() == n)
        available |= kUV1;
    if (cloth.GetTangents().size() == n)
        available |= kTangent;
    // Missing colours are made up as white, and entries already there keep their value. That is
    // why kColor is in the available mask from the start.
    if (cloth.GetColors().size() != n)
        cloth.GetColors().resize(n, ColorRGBA32(255, 255, 255, 255));
    m_MissingChannels = requested & ~available;
    // Positions go in even when not requested. Example: a request of 41 (position, uv0, tangent)
    // on a cloth without tangents gives missing 32 and uploaded 9.
    const uint32_t uploaded = (requested | kPosition) & available;
    VertexBufferData data;
    uint32_t stride = 0;
    for (int c = 0; c < 6; ++c)
        if (uploaded & (1u << c))
        {
            // The running stride is the channel's offset: for mask 9, position sits at 0, uv0 at
            // 12, and the stride ends at 20. All six channels make 60, which fits the 8-bit
            // fields.
            data.channels[c] = {0, uint8_t(stride), uint8_t(c == 2 ? kChannelFormatColor : kChannelFormatFloat),
                                kChannelDimensions[c]};
            stride += kChannelSizes[c];
        }
    std::vector<uint8_t> buffer(size_t(n) * stride);
    const void* sources[6] = {cloth.GetRenderPositions(), cloth.GetRenderNormals(), cloth.GetColors().data(),
                              cloth.GetUV0().data(), cloth.GetUV1().data(), cloth.GetTangents().data()};
    for (uint32_t v = 0; v < n; ++v)
    {
        uint8_t* out = buffer.data() + size_t(v) * stride;
        for (int c = 0; c < 6; ++c)
            if (uploaded & (1u << c))
            {
                // The sources are tightly packed, so the channel size is also the source step.
                // Channels outside the mask are skipped, and their pointers are not read.
                std::memcpy(out, static_cast<const uint8_t*>(sources[c]) + size_t(v) * kChannelSizes[c], kChannelSizes[c]);
                out += kChannelSizes[c];
            }
    }
    data.streams[0].channelMask = uploaded;
    data.streams[0].stride = uint8_t(stride);
    data.buffer = buffer.data();
    data.bufferSize = uint32_t(buffer.size());
    data.vertexCount = n;
    m_VBO->SetVertexStreamMode(0, VBO::kStreamModeWritable);
    m_VBO->UpdateVertexData(data);
    IndexBufferData indices;
    indices.indices = cloth.GetRenderIndices();
    indices.count = cloth.GetRenderIndexCount();
    m_VBO->UpdateIndexData(indices);
    m_UploadedChannels = uploaded;
}

void ClothRenderer::Render(int, const ChannelBindings& channels)
{
    InteractiveCloth* cloth = FindCloth();
    // No render vertices but a nonzero kit count goes on, since the refill may bring the first
    // ones.
    if (cloth == nullptr || m_VBO == nullptr || (cloth->GetRenderVertexCount() == 0 && cloth->GetKitVertexCount() == 0))
        return;
    const uint32_t requested = channels.GetSourceMask() & 63u;
    const bool fresh = cloth->GetKitVertexCount() != 0;
    // Channels known to be missing are left out of the test; otherwise a material asking for
    // absent tangents would force an upload on every draw.
    if ((requested & ~m_UploadedChannels & ~m_MissingChannels) != 0 || fresh || m_VBO->IsVertexBufferLost())
    {
        // For a new channel or a lost buffer alone, the render arrays are still right and are just
        // packed again.
        if (fresh)
            Refill(*cloth);
        Upload(*cloth, requested);
    }
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity.GetPtr());
    if (GetCustomProperties() != nullptr)
        device.SetMaterialProperties(*GetCustomProperties());
    if (cloth->GetRenderIndexCount() == 0)
        return;
    m_VBO->DrawVBO(channels, 0, cloth->GetRenderIndexCount(), kPrimitiveTriangles, 0, cloth->GetRenderVertexCount());
}
