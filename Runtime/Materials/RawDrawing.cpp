/*
 * Draws meshes under explicitly given matrices and clears the current render target. The matrix
 * draws all end in DrawMeshWithMatrix, which changes the view and world matrices of the shared
 * device, draws, and puts the old ones back. ClearRenderTarget picks between the device's own
 * clear and ClearWithQuad. The quad path applies a pass of the clear shader first, then draws a
 * unit square under a temporary projection, so a failed pass leaves the matrices untouched.
 */
#include "Runtime/Materials/RawDrawing.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"

namespace
{
// Holds a copy of the 16 floats rather than the pointer, so the saved value stays the same
// whatever the device does with its own storage afterwards.
struct Matrix
{
    float m[16];
    explicit Matrix(const float* from) { std::memcpy(m, from, sizeof(m)); }
};

// Keeps the device's projection, view and world matrices for the scope's life.
class DeviceMatrixScope
{
public:
    // The matrices are read here, so the scope has to be created before the first matrix is
    // changed.
    explicit DeviceMatrixScope(GfxDevice& device)
        : m_Device(device), m_Projection(device.GetProjectionMatrix()), m_View(device.GetViewMatrix()),
          m_World(device.GetWorldMatrix())
    {
    }
    ~DeviceMatrixScope()
    {
        m_Device.SetProjectionMatrix(m_Projection.m);
        m_Device.SetViewMatrix(m_View.m);
        m_Device.SetWorldMatrix(m_World.m);
    }

private:
    GfxDevice& m_Device;
    Matrix m_Projection, m_View, m_World;
};

// An orthographic projection of the unit square, near -1 and far 100; identity view and world.
void LoadOrthoProjection(GfxDevice& device)
{
    // The array is column-major, with the translation in elements 12 to 14. For x this gives 2 * x
    // - 1, so 0 maps to -1 and 1 to 1, and y likewise: the unit square fills the viewport.
    const float left = 0, right = 1, bottom = 0, top = 1, nearPlane = -1, farPlane = 100;
    float projection[16] = {};
    projection[0] = 2.0f / (right - left);
    projection[5] = 2.0f / (top - bottom);
    projection[10] = -2.0f / (farPlane - nearPlane);
    projection[12] = -(right + left) / (right - left);
    projection[13] = -(top + bottom) / (top - bottom);
    projection[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    projection[15] = 1.0f;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}
} // namespace

void DrawSubmeshRaw(VBO& vbo, Mesh& mesh, const ChannelBindings& channels, int submesh)
{
    if (mesh.GetSubMeshCount() == 0)
        return; // nothing to draw: there is no submesh record to read
    const SubMesh& record = GetSubMeshClamped(mesh, submesh);
    vbo.DrawVBO(channels, record.firstByte, record.indexCount, GfxPrimitiveType(record.topology), record.firstVertex,
                record.vertexCount);
}

// The projection is neither changed nor saved. A mesh without submeshes draws nothing for submesh
// -1, as the loop has no rounds.
void DrawMeshWithMatrix(const ChannelBindings& channels, Mesh& mesh, const float matrix[16], int submesh,
                        uint32_t transformType)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix view(device.GetViewMatrix());
    const Matrix world(device.GetWorldMatrix());
    float cameraView[16];
    // Without a current camera the view already set on the device stays in use.
    if (GetIRendering().GetCurrentCameraView(cameraView))
        device.SetViewMatrix(cameraView);
    device.SetWorldMatrixAndType(matrix, transformType);
    if (submesh == -1)
    {
        for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshRaw(channels, mesh, int(i));
    }
    else
        DrawMeshRaw(channels, mesh, submesh);
    device.SetViewMatrix(view.m);
    device.SetWorldMatrix(world.m);
}

void DrawMeshWithMatrixScaled(const ChannelBindings& channels, Mesh& mesh, const float matrix[16], int submesh)
{
    DrawMeshWithMatrix(channels, mesh, matrix, submesh, 1);
}

void DrawMeshWithPositionRotation(const ChannelBindings& channels, Mesh& mesh, const float p[3], const float q[4],
                                  int submesh)
{
    // The quaternion must have unit length, as it is not normalised here. A quarter turn about z,
    // q = (0, 0, 0.7071, 0.7071), gives m[0] = 0, m[1] = 1 and m[4] = -1, so the x axis turns onto
    // y. The position fills the fourth column.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float m[16] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),     0,
                         2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),     0,
                         2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y), 0,
                         p[0],                    p[1],                    p[2],                    1};
    DrawMeshWithMatrix(channels, mesh, m, submesh, 0);
}

void ClearRenderTarget(uint32_t flags, const float color[4], float depth, int stencil)
{
    // The viewport is compared with the target only when the device's clear ignores it; a viewport
    // over the whole target makes that difference irrelevant.
    if (gGraphicsCaps.clearHonoursViewport || ViewportCoversTarget())
        GetGfxDevice().Clear(flags, color, depth, stencil);
    else
        ClearWithQuad(flags, color);
}

bool ViewportCoversTarget()
{
    GfxDevice& device = GetGfxDevice();
    int viewport[4];
    device.GetViewport(viewport);
    // The match must be exact: on a 1280 x 720 target, (0, 0, 1280, 720) passes, while (0, 0, 640,
    // 720) does not.
    return viewport[0] == 0 && viewport[1] == 0 && viewport[2] == device.GetCurrentTargetWidth() &&
           viewport[3] == device.GetCurrentTargetHeight();
}

const ChannelBindings* ApplyClearShaderPass(uint32_t flags)
{
    Shader* shader = Shader::GetClearShader();
    SubShader* active = shader ? shader->GetActiveSubShader() : nullptr;
    // The masked flags range from 0 to 7, so with 8 passes each value has its own pass and the
    // index cannot run out of range. Flags 5, colour and stencil, pick pass 5.
    if (active == nullptr || active->GetPassCount() != 8)
        return nullptr;
    return active->GetPass(int(flags & 7))->ApplyPass(0, nullptr, shader);
}

void ClearWithQuad(uint32_t flags, const float color[4])
{
    if (ApplyClearShaderPass(flags) == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Lives until the function returns, so the caller's matrices come back after ImmediateEnd.
    DeviceMatrixScope matrices(device);
    LoadOrthoProjection(device);
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(color[0], color[1], color[2], color[3]);
    // With identity view and world, z = -100 lies exactly on the far plane: -2/101 * -100 - 99/101
    // = 1 after projection.
    device.ImmediateVertex(0, 0, -100);
    device.ImmediateVertex(0, 1, -100);
    device.ImmediateVertex(1, 1, -100);
    device.ImmediateVertex(1, 0, -100);
    device.ImmediateEnd();
}
