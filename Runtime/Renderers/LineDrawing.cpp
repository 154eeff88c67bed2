/*
 * Puts a ribbon into the device's dynamic vertex buffer and draws it. BuildLineChunk must have
 * returned true before DrawLineChunk is called, since the second draws the chunk the first filled
 * and relies on the camera the first has checked.
 */
#include "Runtime/Renderers/LineDrawing.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Position, colour and texture coordinates 0.
constexpr uint32_t kLineChannels = (1u << 0) | (1u << 2) | (1u << 3);

Camera* GetCurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
}
} // namespace

// 165 points take 1980 bytes, 1995 with the 15 added, which is still below 2000; 166 would make
// 2007 and go to the heap.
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
    Camera* camera = GetCurrentCamera();
    // The null device lends no chunk.
    if (count < 2 || camera == nullptr)
        return false;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kLineChannels, uint32_t(count) * 2, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices))
        return false;
    params.outVertices = static_cast<LineStripVertex*>(vertices);
    params.bounds = &box;
    params.cameraTransform = camera->GetWorldToCameraMatrix();
    BuildLineStrip(params, points, count);
    // The chunk's memory and the caller's box are only lent for the build while params outlives
    // it, so no pointer to them is left behind.
    params.outVertices = nullptr;
    params.bounds = nullptr;
    vbo.ReleaseChunk(uint32_t(count) * 2, 0);
    return true;
}

void DrawLineChunk(const MaterialPropertyBlock* customProperties, const ChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    // The vertices are in camera space, so this matrix stands in for an object's own and brings
    // them back to world space.
    const Matrix4x4f cameraToWorld = GetCurrentCamera()->GetCameraToWorldMatrix();
    device.SetWorldMatrix(cameraToWorld.GetPtr());
    if (customProperties != nullptr)
        device.SetMaterialProperties(*customProperties);
    device.GetDynamicVBO().DrawChunk(channels);
}
