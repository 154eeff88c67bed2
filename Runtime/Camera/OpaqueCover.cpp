#include "Runtime/Camera/OpaqueCover.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/RawDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Depths of neighbouring places stay apart in a 16-bit depth buffer.
constexpr size_t kMaxObjects = 8000;
// Vertices of one draw of the cover (16-bit indices).
constexpr uint32_t kMaxChunkVertices = 16384;

bool DrawsWholeTarget(GfxDevice& device)
{
    return ViewportCoversTarget() && device.GetCurrentTargetWidth() > 0 && device.GetCurrentTargetHeight() > 0;
}

// Whether every object is a built-in sprite lying between the near and far planes.
bool SpritesWithinDepthRange(const RenderObjectDataList& objects, float zScale, float zOffset, OpaqueCoverScratch& scratch)
{
    for (const RenderObjectData& ro : objects)
    {
        const VisibleNode& node = *ro.node;
        if (node.rendererType != kRendererSprite || node.renderer == nullptr || ro.material == nullptr ||
            !IsBuiltinSpriteShader(ro.shader, scratch.spriteShader))
            return false;
        // Drawn at another depth, an object the near or far plane cut would show. A sprite's mesh is flat
        // (z 0): untilted, its depth is its matrix's z exactly, and at z 0 the offset exactly (a camera
        // whose far plane passes through the sprites draws them).
        const Matrix4x4f& w = node.worldMatrix;
        float nearZ, farZ;
        if (w.Get(2, 0) == 0 && w.Get(2, 1) == 0)
        {
            nearZ = farZ = zScale * w.Get(2, 3) + zOffset;
            if (w.Get(2, 3) == 0 && (zOffset == 1.0f || zOffset == -1.0f))
                continue;
        }
        else
        {
            nearZ = zScale * (node.worldAABB.m_Center.z - node.worldAABB.m_Extent.z) + zOffset;
            farZ = zScale * (node.worldAABB.m_Center.z + node.worldAABB.m_Extent.z) + zOffset;
        }
        if (!(nearZ > -1.0f && nearZ < 1.0f && farZ > -1.0f && farZ < 1.0f))
            return false;
    }
    return true;
}
} // namespace

bool PrepareOpaqueCover(RenderLoop& loop, const RenderObjectDataList& objects, const ForwardPassItem* items, size_t count,
                        OpaqueCoverScratch& scratch)
{
    if (count < 2 || count != objects.size() || count > kMaxObjects || !HasGfxDevice())
        return false;
    Camera& camera = *loop.camera;
    // Nothing may have written depth before the list, and nothing else may read it.
    if (!camera.GetOrthographic() || camera.GetClearFlags() != Camera::kSolidColor || !loop.opaqueObjects.empty() ||
        loop.hasReplacementShader || !GetRenderManager().GetRenderables().empty())
        return false;
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererMetal || device.GetActiveRenderDepthSurface() == nullptr ||
        !DrawsWholeTarget(device))
        return false;
    // World z alone decides depth, and decides nothing else.
    Matrix4x4f projection;
    std::memcpy(projection.GetPtr(), device.GetProjectionMatrix(), sizeof(float) * 16);
    Matrix4x4f m = projection;
    m *= loop.viewMatrix;
    if (m.Get(0, 2) != 0 || m.Get(1, 2) != 0 || m.Get(3, 0) != 0 || m.Get(3, 1) != 0 || m.Get(3, 2) != 0 ||
        m.Get(3, 3) != 1 || m.Get(2, 0) != 0 || m.Get(2, 1) != 0 || m.Get(2, 2) == 0)
        return false;
    const float zScale = m.Get(2, 2), zOffset = m.Get(2, 3);

    scratch.places.assign(count, -1);
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = size_t(items[k].objectIndex);
        if (i >= count || scratch.places[i] >= 0)
            return false;
        scratch.places[i] = int(k);
    }
    static const int colorID = FastPropertyName().Init("_Color");
    if (!SpritesWithinDepthRange(objects, zScale, zOffset, scratch))
        return false;

    // Place k (back to front) draws at depth 1 - 2 (k + 1) / (n + 1) and its cover half a step behind
    // that: the object passes its own cover's test and fails every one in front of it.
    const float step = 2.0f / float(count + 1);
    scratch.nodes.resize_uninitialized(count);
    scratch.objects.resize_uninitialized(count);
    scratch.covers.clear();
    Material* lastMaterial = nullptr;
    bool opaqueTint = false;
    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectData& ro = objects[i];
        const int place = scratch.places[i];
        const float depth = 1.0f - step * float(place + 1);
        VisibleNode& node = scratch.nodes[i];
        node = *ro.node;
        node.worldMatrix.Get(2, 0) = 0;
        node.worldMatrix.Get(2, 1) = 0;
        node.worldMatrix.Get(2, 2) = 0;
        node.worldMatrix.Get(2, 3) = (depth - zOffset) / zScale;
        scratch.objects[i] = ro;
        scratch.objects[i].node = &node;
        if (ro.material != lastMaterial)
        {
            lastMaterial = ro.material;
            opaqueTint = ro.material->GetColor(colorID).a == 1.0f;
        }
        // Nothing lies behind the first place: its cover would hide nothing.
        OpaqueCoverScratch::Cover cover;
        if (place > 0 && opaqueTint && ro.node->renderer->GetOpaqueCover(cover.mesh) && cover.mesh.indexCount > 0 &&
            cover.mesh.vertexCount <= kMaxChunkVertices)
        {
            cover.matrix = &ro.node->worldMatrix;
            cover.z = (depth + step * 0.5f - zOffset) / zScale;
            cover.place = place;
            scratch.covers.push_back(cover);
        }
    }
    if (scratch.covers.empty())
        return false;
    // The cover is drawn without a depth test: back to front, the nearest one is left at each pixel.
    std::sort(scratch.covers.begin(), scratch.covers.end(),
              [](const OpaqueCoverScratch::Cover& a, const OpaqueCoverScratch::Cover& b) { return a.place < b.place; });
    return true;
}

void DrawOpaqueCover(const OpaqueCoverScratch& scratch)
{
    // The clear shader's depth pass: depth written, no colour, no depth test.
    const ChannelBindings* channels = ApplyClearShaderPass(kGfxClearDepth);
    if (channels == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t kPositions = 1u;
    for (size_t first = 0; first < scratch.covers.size();)
    {
        uint32_t vertexCount = 0, indexCount = 0;
        size_t end = first;
        for (; end < scratch.covers.size() && vertexCount + scratch.covers[end].mesh.vertexCount <= kMaxChunkVertices; ++end)
        {
            vertexCount += scratch.covers[end].mesh.vertexCount;
            indexCount += scratch.covers[end].mesh.indexCount;
        }
        void* vertexData = nullptr;
        void* indexData = nullptr;
        if (!vbo.GetChunk(kPositions, vertexCount, indexCount, DynamicVBO::kDrawIndexedTriangles, &vertexData, &indexData))
            return;
        float* out = static_cast<float*>(vertexData);
        uint16_t* outIndices = static_cast<uint16_t*>(indexData);
        uint32_t base = 0;
        for (size_t c = first; c < end; ++c)
        {
            const OpaqueCoverScratch::Cover& cover = scratch.covers[c];
            const float* w = cover.matrix->GetPtr();
            for (uint32_t v = 0; v < cover.mesh.vertexCount; ++v)
            {
                float p[3];
                std::memcpy(p, cover.mesh.positions + size_t(v) * cover.mesh.stride, sizeof p);
                *out++ = w[0] * p[0] + w[4] * p[1] + w[8] * p[2] + w[12];
                *out++ = w[1] * p[0] + w[5] * p[1] + w[9] * p[2] + w[13];
                *out++ = cover.z;
            }
            for (uint32_t k = 0; k < cover.mesh.indexCount; ++k)
                *outIndices++ = uint16_t(base + cover.mesh.indices[k]);
            base += cover.mesh.vertexCount;
        }
        vbo.ReleaseChunk(vertexCount, indexCount);
        vbo.DrawChunk(*channels);
        first = end;
    }
}

bool IsBuiltinSpriteShader(const Shader* shader, const Shader*& known)
{
    if (shader == nullptr)
        return false;
    if (shader == known)
        return true;
    if (std::strcmp(shader->GetName(), "Sprites/Default") != 0)
        return false;
    known = shader;
    return true;
}

void EndOpaqueCover()
{
    const float black[4] = {0, 0, 0, 0};
    GetGfxDevice().Clear(kGfxClearDepth, black, 1.0f, 0);
}
