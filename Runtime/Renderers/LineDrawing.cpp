#include "Runtime/Renderers/LineDrawing.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Position, colour and texture coordinates 0.
constexpr uint32_t kLineChannels = (1u << 0) | (1u << 2) | (1u << 3);

// While a camera draws, the device's view matrix is that camera's world-to-camera matrix.
Matrix4x4f GetCameraWorldToCamera()
{
    return Matrix4x4f(GetGfxDevice().GetViewMatrix());
}
} // namespace

LinePointScratch::LinePointScratch(int count) : m_Points(m_Stack)
{
    if (count > kStackPoints)
    {
        m_Heap.resize(size_t(count));
        m_Points = m_Heap.data();
    }
}

bool BuildLineChunk(LineParameters& params, const Vector3f* points, int count, LineStripBounds& box)
{
    if (count < 2 || !IsGfxDevice())
        return false;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kLineChannels, uint32_t(count) * 2, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices))
        return false;
    params.outVertices = static_cast<LineStripVertex*>(vertices);
    params.bounds = &box;
    params.cameraTransform = GetCameraWorldToCamera();
    BuildLineStrip(params, points, count);
    params.outVertices = nullptr;
    params.bounds = nullptr;
    vbo.ReleaseChunk(uint32_t(count) * 2, 0);
    return true;
}

void DrawLineChunk(const MaterialPropertyBlock* customProperties, const ChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f cameraToWorld;
    Matrix4x4f::Invert_Full(GetCameraWorldToCamera(), cameraToWorld);
    device.SetWorldMatrix(cameraToWorld.GetPtr());
    if (customProperties != nullptr)
        device.SetMaterialProperties(*customProperties);
    device.GetDynamicVBO().DrawChunk(channels);
}
