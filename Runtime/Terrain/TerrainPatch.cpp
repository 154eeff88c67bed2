/*
 * Builds the triangle strips that let terrain patches of different detail meet without gaps, and
 * draws single patches with them. A strip depends only on the four-bit edge mask, so each is made
 * on first request and kept in file-wide arrays until the module shuts down. QuadTreeNodeRenderer
 * objects come from a shared pool and hold a pointer to a quad tree node. When one is drawn, its
 * Render fills the node's vertex buffer through the Heightmap methods at the end, guided by the
 * node's upload flags, and then issues the draw.
 */
#include "Runtime/Terrain/TerrainPatch.h"

#include <new>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/PoolAllocator.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Textures/TriangleStrips.h"

namespace
{
constexpr int kPoolPageSize = 64 * 1024;

// These three arrays are indexed by edge mask. gStripBuilt records that a mask was attempted, not
// that it succeeded, so a mask that cannot be made into a strip keeps count 0 and is not tried
// again.
PatchIndexStrip gStrips[16];
uint16_t* gStripIndices[16] = {};
bool gStripBuilt[16] = {};
PoolAllocator* gRendererPool = nullptr;

// The numbering has to match the order in which FillPatchVertices writes, with i in the outer
// loop: vertex (3, 2) is 3 * 17 + 2 = 53.
uint32_t V(int i, int j) { return uint32_t(i * 17 + j); }

struct TriangleWriter
{
    DynamicArray<uint32_t>& out;
    void operator()(int ai, int aj, int bi, int bj, int ci, int cj) const
    {
        out.push_back(V(ai, aj));
        out.push_back(V(bi, bj));
        out.push_back(V(ci, cj));
    }
};

// Fills the outermost row of cells along each stitched edge, using only even vertices on the edge
// itself. For x = 0 and g = 0, the edge runs straight from (0, 2) to (0, 4) and skips (0, 3), just
// as a neighbour with twice the spacing does. Six groups cover positions 2 to 14; the last two
// cells at either end belong to CornerPieces. All triangles must keep the winding of the interior
// ones, or they would face the other way.
void EdgeStrips(int mask, const TriangleWriter& t)
{
    if (!(mask & 1))
        for (int g = 0; g < 6; ++g)
        {
            const int j = 2 + 2 * g;
            t(1, j, 0, j, 1, j + 1);
            t(0, j, 0, j + 2, 1, j + 1);
            t(0, j + 2, 1, j + 2, 1, j + 1);
        }
    if (!(mask & 2))
        for (int g = 0; g < 6; ++g)
        {
            const int j = 2 + 2 * g;
            t(15, j, 15, j + 1, 16, j);
            t(16, j, 15, j + 1, 16, j + 2);
            t(16, j + 2, 15, j + 1, 15, j + 2);
        }
    if (!(mask & 4))
        for (int g = 0; g < 6; ++g)
        {
            const int i = 2 + 2 * g;
            t(i, 16, i + 1, 15, i, 15);
            t(i + 1, 15, i, 16, i + 2, 16);
            t(i + 2, 16, i + 2, 15, i + 1, 15);
        }
    if (!(mask & 8))
        for (int g = 0; g < 6; ++g)
        {
            const int i = 2 + 2 * g;
            t(i, 0, i, 1, i + 1, 1);
            t(i + 1, 1, i + 2, 0, i, 0);
            t(i + 2, 0, i + 1, 1, i + 2, 1);
        }
}

// The corner fans: one table row per corner and case (both edges clear, only the j edge, only the x edge).
void CornerPieces(int mask, const TriangleWriter& t)
{
    // Here a true flag means a stitched edge, the reverse of the mask bit. A corner with both
    // edges at full resolution needs no pieces, because the interior grid reaches it. With only
    // one edge stitched, the odd vertex on the other edge is still used: for j16 alone (0, 15)
    // appears but (1, 16) does not.
    const bool x0 = !(mask & 1), x16 = !(mask & 2), j16 = !(mask & 4), j0 = !(mask & 8);
    // x = 0, j = 16
    if (x0 && j16)
    {
        t(0, 14, 1, 15, 1, 14);
        t(1, 15, 2, 16, 2, 15);
        t(0, 16, 1, 15, 0, 14);
        t(2, 16, 1, 15, 0, 16);
    }
    else if (j16)
    {
        t(0, 16, 1, 15, 0, 15);
        t(1, 15, 2, 16, 2, 15);
        t(2, 16, 1, 15, 0, 16);
    }
    else if (x0)
    {
        t(1, 15, 1, 14, 0, 14);
        t(0, 16, 1, 15, 0, 14);
        t(1, 15, 0, 16, 1, 16);
    }
    // x = 16, j = 16
    if (x16 && j16)
    {
        t(15, 15, 16, 14, 15, 14);
        t(14, 16, 15, 15, 14, 15);
        t(15, 15, 16, 16, 16, 14);
        t(15, 15, 14, 16, 16, 16);
    }
    else if (j16)
    {
        t(15, 15, 16, 16, 16, 15);
        t(14, 16, 15, 15, 14, 15);
        t(15, 15, 14, 16, 16, 16);
    }
    else if (x16)
    {
        t(15, 14, 15, 15, 16, 14);
        t(15, 15, 16, 16, 16, 14);
        t(16, 16, 15, 15, 15, 16);
    }
    // x = 0, j = 0
    if (x0 && j0)
    {
        t(1, 1, 0, 2, 1, 2);
        t(2, 0, 1, 1, 2, 1);
        t(1, 1, 0, 0, 0, 2);
        t(1, 1, 2, 0, 0, 0);
    }
    else if (j0)
    {
        t(1, 1, 0, 0, 0, 1);
        t(2, 0, 1, 1, 2, 1);
        t(1, 1, 2, 0, 0, 0);
    }
    else if (x0)
    {
        t(1, 2, 1, 1, 0, 2);
        t(1, 1, 0, 0, 0, 2);
        t(0, 0, 1, 1, 1, 0);
    }
    // x = 16, j = 0
    if (x16 && j0)
    {
        t(16, 2, 15, 1, 15, 2);
        t(15, 1, 14, 0, 14, 1);
        t(16, 0, 15, 1, 16, 2);
        t(14, 0, 15, 1, 16, 0);
    }
    else if (j0)
    {
        t(16, 0, 15, 1, 16, 1);
        t(15, 1, 14, 0, 14, 1);
        t(14, 0, 15, 1, 16, 0);
    }
    else if (x16)
    {
        t(15, 1, 15, 2, 16, 2);
        t(16, 0, 15, 1, 16, 2);
        t(15, 1, 16, 0, 15, 0);
    }
}

// Created on first use, so it also comes back to life if a renderer is made or destroyed after
// CleanupTerrainPatches.
PoolAllocator& RendererPool()
{
    if (gRendererPool == nullptr)
        gRendererPool = ZANTH_NEW(PoolAllocator, kMemPoolAlloc)("QuadTreeNodeRenderer", int(sizeof(QuadTreeNodeRenderer)),
                                                                kPoolPageSize, kMemPoolAlloc);
    return *gRendererPool;
}
} // namespace

void BuildPatchTriangles(int mask, DynamicArray<uint32_t>& triangles)
{
    triangles.clear();
    TriangleWriter t{triangles};
    EdgeStrips(mask, t);
    CornerPieces(mask, t);
    // The regular grid gives up one row of cells at each stitched edge, which the edge and corner
    // pieces fill instead. Mask 15 runs over cells 0 to 15 both ways, for 16 * 16 * 2 = 512
    // triangles. Mask 0 runs over 1 to 14, for 392, plus 72 from the edges and 16 from the
    // corners, 480 in all.
    const int i0 = (mask & 1) ? 0 : 1, i1 = (mask & 2) ? 15 : 14;
    const int j0 = (mask & 8) ? 0 : 1, j1 = (mask & 4) ? 15 : 14;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
        {
            t(i, j, i, j + 1, i + 1, j + 1);
            t(i, j, i + 1, j + 1, i + 1, j);
        }
}

PatchIndexStrip GetPatchIndexStrip(int edgeMask)
{
    const int mask = edgeMask & 15;
    if (!gStripBuilt[mask])
    {
        gStripBuilt[mask] = true;
        DynamicArray<uint32_t> triangles(kMemVertexData);
        BuildPatchTriangles(mask, triangles);
        DynamicArray<uint32_t, 16> strip(kMemVertexData);
        if (Stripify(triangles.data(), int(triangles.size()), strip) && !strip.empty())
        {
            gStripIndices[mask] = static_cast<uint16_t*>(ZANTH_MALLOC(kMemVertexData, strip.size() * sizeof(uint16_t)));
            // Narrowing loses nothing, since the highest vertex index in a patch is 16 * 17 + 16 =
            // 288.
            for (size_t i = 0; i < strip.size(); ++i)
                gStripIndices[mask][i] = uint16_t(strip[i]);
            gStrips[mask] = {int(strip.size()), gStripIndices[mask]};
        }
    }
    return gStrips[mask];
}

// Nothing is prepared up front, as both the strips and the pool are made when first needed.
void InitializeTerrainPatches() {}

// Strips handed out by GetPatchIndexStrip point into this cache and dangle after this call, and
// pooled renderers lose their memory with the pool, so none may still be waiting to be drawn.
// Resetting the built flags lets a later start build the strips afresh.
void CleanupTerrainPatches()
{
    for (int mask = 0; mask < 16; ++mask)
    {
        ZANTH_FREE(kMemVertexData, gStripIndices[mask]);
        gStripIndices[mask] = nullptr;
        gStrips[mask] = {};
        gStripBuilt[mask] = false;
    }
    ZANTH_DELETE(gRendererPool, kMemPoolAlloc);
    gRendererPool = nullptr;
}

// Places the object in pool memory and queues it with the camera, or with the scene when camera is
// null. It has no mesh, and it draws nothing until SetNode has given it a terrain renderer and a
// node.
QuadTreeNodeRenderer* QuadTreeNodeRenderer::Create(const Matrix4x4f& matrix, const AABB& bounds, InstanceID material,
                                                   int layer, bool castShadows, bool receiveShadows, Camera* camera)
{
    auto* renderer = new (RendererPool().Allocate()) QuadTreeNodeRenderer();
    renderer->Initialize(matrix, nullptr, bounds, PPtr<Material>(material), layer, castShadows, receiveShadows, 0);
    IntermediateRenderers& list = camera != nullptr ? camera->GetIntermediateRenderers() : GetSceneIntermediateRenderers();
    list.Add(renderer, layer);
    return renderer;
}

// The memory belongs to the pool, so the destructor is run by hand and the block returned instead
// of using delete. The object must not be touched afterwards.
bool QuadTreeNodeRenderer::DestroyPooled()
{
    this->~QuadTreeNodeRenderer();
    RendererPool().Deallocate(this);
    return true;
}

void QuadTreeNodeRenderer::SetNode(TerrainRenderer* renderer, QuadTreeNode* node)
{
    m_TerrainRenderer = renderer;
    m_Node = node;
    SetLightmapIndex(renderer ? renderer->GetLightmapIndex() : -1);
}

// Runs later than the terrain pass that queued it, so the node pointer must still be good by then:
// the node array may not be rebuilt in between. The vertex buffer is fetched only here, so a patch
// that is queued but not drawn does not take one.
void QuadTreeNodeRenderer::Render(int, const ChannelBindings& channels)
{
    if (m_TerrainRenderer == nullptr || m_Node == nullptr)
        return;
    QuadTreeNode& node = *m_Node;
    if (node.vbo == nullptr)
        node.vbo = m_TerrainRenderer->AcquireVertexBuffer();
    if (node.vbo == nullptr)
        return;
    Heightmap* heightmap = m_TerrainRenderer->GetHeightmap();
    if (heightmap == nullptr || !heightmap->IsValid())
        return;
    // Clearing each flag after its upload lets several material passes share the work: with three
    // splat passes on one node, the first one drawn uploads and the other two only draw.
    if (node.flags & QuadTreeNode::kUploadVertices)
    {
        heightmap->UpdatePatchMesh(*node.vbo, node, node.x, node.y, node.level, m_TerrainRenderer);
        node.flags &= uint8_t(~QuadTreeNode::kUploadVertices);
    }
    if (node.flags & QuadTreeNode::kUploadIndices)
    {
        heightmap->UpdatePatchIndices(*node.vbo, node, node.edgeMask);
        node.flags &= uint8_t(~QuadTreeNode::kUploadIndices);
    }
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    if (node.indexCount == 0)
        return;
    node.vbo->DrawVBO(channels, node.firstIndex, node.indexCount, GfxPrimitiveType(node.topology), node.firstVertex,
                      node.vertexCount);
}

// Samples the heightmap every 1 << level points, so each patch has 17 x 17 vertices whatever its
// level. At level 2 with px = 1, i = 3 reads column (16 + 3) * 4 = 76, and for a width of 513 its
// u is 64 / 512 + 3 * 4 / 512 = 76 / 512. Positions are relative to the terrain's corner; its
// world position comes from the renderer's matrix.
void Heightmap::FillPatchVertices(Vector3f* positions, int positionStride, Vector3f* normals, int normalStride,
                                  float* uvs, int uvStride, int px, int py, int level,
                                  const TerrainRenderer* renderer) const
{
    const int step = 1 << level;
    const float toHeight = m_Scale.y / kMaxHeight;
    const float uStep = float(step) * (1.0f / float(m_Width - 1));
    const float vStep = float(step) * (1.0f / float(m_Height - 1));
    const float u0 = float((px * step) * 16) / float(m_Width - 1);
    const float v0 = float((py * step) * 16) / float(m_Height - 1);
    auto advance = [](auto* pointer, int stride) {
        // Strides count bytes, which lets the three outputs interleave in one buffer.
        return reinterpret_cast<decltype(pointer)>(reinterpret_cast<uint8_t*>(pointer) + stride);
    };
    for (int i = 0; i < kPatchSize; ++i)
        for (int j = 0; j < kPatchSize; ++j)
        {
            const int X = (16 * px + i) * step, Y = (16 * py + j) * step;
            *positions = Vector3f(float(step) * m_Scale.x * float(16 * px + i), toHeight * float(Sample(X, Y)),
                                  float(step) * m_Scale.z * float(16 * py + j));
            *normals = CalculateNormalSobelRespectingNeighbors(X, Y, renderer);
            uvs[0] = u0 + uStep * float(i);
            uvs[1] = v0 + vStep * float(j);
            positions = advance(positions, positionStride);
            normals = advance(normals, normalStride);
            uvs = advance(uvs, uvStride);
        }
}

void Heightmap::UpdatePatchMesh(VBO& vbo, QuadTreeNode& node, int x, int y, int level,
                                const TerrainRenderer* renderer) const
{
    DynamicArray<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(size_t(kPatchVertexCount) * kPatchVertexStride);
    uint8_t* base = buffer.data();
    // One vertex is 12 bytes of position, 12 of normal and 8 of texture coordinate, 32 together.
    // The offsets here and in the channel table below must change together with
    // kPatchVertexStride.
    FillPatchVertices(reinterpret_cast<Vector3f*>(base), kPatchVertexStride, reinterpret_cast<Vector3f*>(base + 12),
                      kPatchVertexStride, reinterpret_cast<float*>(base + 24), kPatchVertexStride, x, y, level, renderer);
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
    data.channels[kShaderChannelTexCoord0] = {0, 24, kChannelFormatFloat, 2};
    data.channels[kShaderChannelTexCoord1] = {0, 24, kChannelFormatFloat, 2};
    data.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                  (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
    data.streams[0].stride = kPatchVertexStride;
    data.buffer = base;
    data.bufferSize = uint32_t(buffer.size());
    data.vertexCount = kPatchVertexCount;
    vbo.UpdateVertexData(data);
    node.vertexCount = kPatchVertexCount;
    node.localBounds = GetPatchBounds(x, y, level);
}

// A mask without a strip leaves indexCount at 0, which makes Render skip the draw. The topology is
// set here because the indices form one strip, not a list.
void Heightmap::UpdatePatchIndices(VBO& vbo, QuadTreeNode& node, int edgeMask) const
{
    const PatchIndexStrip strip = GetPatchIndexStrip(edgeMask);
    IndexBufferData data;
    data.indices = strip.indices;
    data.count = uint32_t(strip.count);
    vbo.UpdateIndexData(data);
    node.indexCount = uint32_t(strip.count);
    node.topology = kPrimitiveTriangleStripDeprecated;
}
