/*
 * Chooses which patches of a terrain to draw for a camera and queues them, with the patches held
 * as a quad tree in one flat array. SelectLOD marks each node as drawn, split or hidden,
 * EnforceNeighborRestriction splits patches that are too coarse beside a finer one, and Render
 * compares the new states with the previous ones to decide what to upload, submit or release. The
 * first two steps should be finished on all linked terrains before any of them renders, since
 * enforcement reads and changes nodes across terrain borders. Vertex buffers released by one node
 * are kept in a free list for others.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPatch.h"

namespace
{
// Directions of the edge masks: 0 -X, 1 +X, 2 +Z, 3 -Z.
constexpr int kDirectionX[4] = {-1, 1, 0, 0};
// The order has to agree with the edge bits in BuildPatchTriangles, because CalculateEdgeMask
// turns direction d straight into bit 1 << d.
constexpr int kDirectionY[4] = {0, 0, 1, -1};
} // namespace

TerrainRenderer::TerrainRenderer(InstanceID, PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_Position(position), m_TerrainData(terrainData), m_LightmapIndex(lightmapIndex)
{
    // The level count must be known before BuildQuadTree, which sizes the tree from it. Without a
    // valid heightmap the node array stays empty, and selection, enforcement and rendering then do
    // nothing.
    if (Heightmap* heightmap = GetHeightmap())
    {
        m_Scale = heightmap->GetScale();
        m_Levels = heightmap->GetLevels();
    }
    m_SplatMaterials = ZANTH_NEW(SplatMaterials, kMemTerrain)(terrainData);
    BuildQuadTree();
}

TerrainRenderer::~TerrainRenderer()
{
    ZANTH_DELETE(m_SplatMaterials, kMemTerrain);
    // Moves the buffers still held by nodes into the free list, so that the loop below deletes
    // them all.
    ReleaseAllBuffers();
    for (VBO* vbo : m_FreeVBOs)
        GetGfxDevice().DeleteVBO(vbo);
    m_FreeVBOs.clear();
}

TerrainData* TerrainRenderer::GetTerrainData() const { return m_TerrainData; }

Heightmap* TerrainRenderer::GetHeightmap() const
{
    TerrainData* data = m_TerrainData;
    return data ? &data->GetHeightmap() : nullptr;
}

// Nodes are stored level by level, finest first. With m_Levels = 2 there are 16 + 4 + 1 nodes: (1,
// 0) on level 1 is 16 + 1 = 17, and the root is 20, the last element. Code that starts at
// m_Nodes.back() relies on this.
int TerrainRenderer::NodeIndex(int x, int y, int level) const
{
    int index = 0;
    for (int i = 0; i < level; ++i)
        index += 1 << (2 * (m_Levels - i));
    return index + x + y * (1 << (m_Levels - level));
}

void TerrainRenderer::BuildQuadTree()
{
    m_Nodes.clear();
    Heightmap* heightmap = GetHeightmap();
    if (heightmap == nullptr || !heightmap->IsValid())
        return;
    m_Nodes.resize(size_t(NodeIndex(0, 0, m_Levels)) + 1);
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int n = 1 << (m_Levels - level);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                QuadTreeNode& node = GetNode(x, y, level);
                node.x = x;
                node.y = y;
                node.level = level;
                node.error = heightmap->GetMaximumHeightError(x, y, level);
                node.worldBounds = heightmap->GetPatchBounds(x, y, level);
                node.worldBounds.m_Center += m_Position;
            }
    }
}

// Sets this side of the link only; the neighbour needs its own call before its walks can cross
// back. The pointers are not owned and must be reset before a neighbour is destroyed.
void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    m_Neighbors[kLeft] = left;
    m_Neighbors[kTop] = top;
    m_Neighbors[kRight] = right;
    m_Neighbors[kBottom] = bottom;
}

// Accepts coordinates one step outside the grid and follows them into the linked terrain. With
// four nodes per side, (-1, 2) becomes (3, 2) of the left neighbour. The result is null where no
// terrain is linked or where the terrain reached has no such level; owner is then null too.
QuadTreeNode* TerrainRenderer::FindNodeAndRenderer(int x, int y, int level, TerrainRenderer*& owner)
{
    owner = nullptr;
    if (level < 0)
        return nullptr;
    TerrainRenderer* renderer = this;
    while (renderer != nullptr && renderer->m_Levels >= level && !renderer->m_Nodes.empty())
    {
        const int d = 1 << (renderer->m_Levels - level);
        if (x >= 0 && x < d && y >= 0 && y < d)
        {
            owner = renderer;
            return &renderer->GetNode(x, y, level);
        }
        if (x == -1 && renderer->m_Neighbors[kLeft] != nullptr)
        {
            renderer = renderer->m_Neighbors[kLeft];
            x = d - 1;
        }
        else if (x == d && renderer->m_Neighbors[kRight] != nullptr)
        {
            renderer = renderer->m_Neighbors[kRight];
            x = 0;
        }
        else if (y == d && renderer->m_Neighbors[kTop] != nullptr)
        {
            renderer = renderer->m_Neighbors[kTop];
            y = 0;
        }
        else if (y == -1 && renderer->m_Neighbors[kBottom] != nullptr)
        {
            renderer = renderer->m_Neighbors[kBottom];
            y = d - 1;
        }
        else
            return nullptr;
    }
    return nullptr;
}

QuadTreeNode* TerrainRenderer::FindNode(int x, int y, int level)
{
    TerrainRenderer* owner = nullptr;
    return FindNodeAndRenderer(x, y, level, owner);
}

// Bit 0 of the child number steps along x and bit 1 along y: child 2 of node (3, 1) is (6, 3) one
// level down. Level 0 has no children.
QuadTreeNode* TerrainRenderer::GetChild(const QuadTreeNode& node, int child)
{
    if (node.level == 0)
        return nullptr;
    return &GetNode(2 * node.x + (child & 1), 2 * node.y + (child >> 1), node.level - 1);
}

void TerrainRenderer::SelectLOD(Camera& camera, int maximumLOD, float pixelError, float basemapDistance)
{
    if (m_Nodes.empty())
        return;
    // This is the finest level selection may reach: 0 allows full detail, and higher values stop
    // the descent earlier.
    m_MaximumLOD = maximumLOD < 0 ? 0 : std::min(maximumLOD, m_Levels);
    const float fov = camera.GetFov() * 0.5f / 360.0f * 2.0f * 3.1415927f;
    const float nearPlane = camera.GetNear();
    const float s = nearPlane / std::fabs(nearPlane * std::tan(fov / 2.0f));
    const float h = camera.GetCameraRect().height;
    // Turns a node's height error into the distance within which it must split. With s = 2, a view
    // 1000 pixels high and a pixel error of 5, the factor is 200, so an error of 0.5 splits closer
    // than 100 units. Doubling the pixel error halves that distance.
    m_LODDistanceFactor = s / (2.0f * pixelError / h);
    m_CameraPosition = camera.GetPosition();
    m_BasemapDistanceSqr = basemapDistance * basemapDistance;
    SelectNode(m_Nodes.back());
}

// Changes only the new state. previousState still tells Render which of these nodes hold buffers
// to give back.
void TerrainRenderer::HideDescendants(QuadTreeNode& node)
{
    for (int c = 0; c < 4; ++c)
        if (QuadTreeNode* child = GetChild(node, c))
        {
            // A hidden node has only hidden descendants.
            if (child->state == QuadTreeNode::kHidden)
                continue;
            child->state = QuadTreeNode::kHidden;
            HideDescendants(*child);
        }
}

// Descends until the error is small enough for the distance or the finest allowed level is
// reached, so a split node always has children. An infinite error passes the distance test at no
// distance and goes down to that level.
void TerrainRenderer::SelectNode(QuadTreeNode& node)
{
    const float d2 = CalculateSqrDistance(m_CameraPosition, node.worldBounds);
    const float limit = node.error * m_LODDistanceFactor;
    if (d2 > limit * limit || node.level == m_MaximumLOD)
    {
        node.state = QuadTreeNode::kDrawn;
        node.flags = uint8_t((node.flags & ~QuadTreeNode::kNear) | (d2 < m_BasemapDistanceSqr ? QuadTreeNode::kNear : 0));
        HideDescendants(node);
        return;
    }
    node.state = QuadTreeNode::kSplit;
    for (int c = 0; c < 4; ++c)
        SelectNode(*GetChild(node, c));
}

void TerrainRenderer::EnforceNeighborRestriction()
{
    if (!m_Nodes.empty())
        EnforceNode(m_Nodes.back());
}

void TerrainRenderer::EnforceNode(QuadTreeNode& node)
{
    if (node.state == QuadTreeNode::kHidden)
        return;
    if (node.state == QuadTreeNode::kSplit)
    {
        for (int c = 0; c < 4; ++c)
            EnforceNode(*GetChild(node, c));
        return;
    }
    for (int direction = 0; direction < 4; ++direction)
    {
        TerrainRenderer* owner = nullptr;
        QuadTreeNode* neighbor =
            FindNodeAndRenderer(node.x + kDirectionX[direction], node.y + kDirectionY[direction], node.level, owner);
        // A hidden neighbour of the same size lies under a coarser drawn patch. If its parent is
        // drawn the gap is one level, which the edge mask can stitch; if the parent is hidden too,
        // the gap is two or more and that patch has to split. A root has no parent to look at.
        if (neighbor == nullptr || neighbor->state != QuadTreeNode::kHidden || neighbor->level == owner->m_Levels)
            continue;
        QuadTreeNode& parent = owner->GetNode(neighbor->x / 2, neighbor->y / 2, neighbor->level + 1);
        if (parent.state == QuadTreeNode::kHidden)
            owner->ForceSplitParent(*neighbor);
    }
}

// Splits from the drawn ancestor downwards until the given node is no longer hidden. For a level 0
// node under a drawn level 3 patch, the recursion splits level 3, then 2, then 1. Each split can
// leave other patches too coarse, so the new children are enforced in turn. It runs on the terrain
// that owns the node and uses the camera position stored by that terrain's SelectLOD.
void TerrainRenderer::ForceSplitParent(QuadTreeNode& node)
{
    if (node.level >= m_Levels)
        return;
    QuadTreeNode& parent = GetNode(node.x / 2, node.y / 2, node.level + 1);
    if (parent.state == QuadTreeNode::kHidden)
        ForceSplitParent(parent);
    if (parent.state != QuadTreeNode::kDrawn)
        return;
    for (int c = 0; c < 4; ++c)
    {
        QuadTreeNode& child = *GetChild(parent, c);
        child.state = QuadTreeNode::kDrawn;
        const bool near = CalculateSqrDistance(m_CameraPosition, child.worldBounds) < m_BasemapDistanceSqr;
        child.flags = uint8_t((child.flags & ~QuadTreeNode::kNear) | (near ? QuadTreeNode::kNear : 0));
        HideDescendants(child);
    }
    // The parent counts as split before its children are checked, so their walks see the final shape.
    parent.state = QuadTreeNode::kSplit;
    for (int c = 0; c < 4; ++c)
        EnforceNode(*GetChild(parent, c));
}

// A bit is cleared only beside a coarser patch, where this side must stitch. Beside a finer one it
// stays set, as the finer patch does the stitching, and it is set at an open border too. If only
// the +X neighbour is coarser, the mask is 1 + 4 + 8 = 13.
int TerrainRenderer::CalculateEdgeMask(const QuadTreeNode& node)
{
    int mask = 0;
    for (int direction = 0; direction < 4; ++direction)
    {
        QuadTreeNode* neighbor = FindNode(node.x + kDirectionX[direction], node.y + kDirectionY[direction], node.level);
        if (neighbor == nullptr || neighbor->state != QuadTreeNode::kHidden)
            mask |= 1 << direction;
    }
    return mask;
}

void TerrainRenderer::Render(Camera& camera, int layer, bool castShadows, Material* materialTemplate)
{
    m_Layer = layer;
    m_Camera = &camera;
    m_CastShadows = castShadows;
    if (m_Nodes.empty())
        return;
    m_SplatPassMaterials = m_SplatMaterials->GetPassMaterials(materialTemplate, m_SplatPassCount);
    m_BaseMapMaterial = m_SplatMaterials->GetBaseMapMaterial(materialTemplate);
    UpdateNode(m_Nodes.back());
}

void TerrainRenderer::UpdateNode(QuadTreeNode& node)
{
    Heightmap* heightmap = GetHeightmap();
    switch (node.state)
    {
    case QuadTreeNode::kDrawn:
    {
        const int mask = CalculateEdgeMask(node);
        if (node.previousState != QuadTreeNode::kDrawn)
        {
            // Has to come before the flags are set, because releasing a buffer clears them.
            if (node.vbo != nullptr)
                ReleaseVertexBuffer(node);
            if (heightmap != nullptr)
                node.localBounds = heightmap->GetPatchBounds(node.x, node.y, node.level);
            node.flags |= QuadTreeNode::kUploadVertices | QuadTreeNode::kUploadIndices;
            node.edgeMask = mask;
        }
        else if (std::isinf(node.error) && node.error > 0)
        {
            // A node with infinite error gets its vertices uploaded again on every pass, even if
            // nothing else about it changed.
            node.flags |= QuadTreeNode::kUploadVertices;
            if (mask != node.edgeMask)
            {
                node.flags |= QuadTreeNode::kUploadIndices;
                node.edgeMask = mask;
            }
        }
        else if (mask != node.edgeMask)
        {
            node.flags |= QuadTreeNode::kUploadIndices;
            node.edgeMask = mask;
        }
        SubmitPatch(node);
        // The nodes below a drawn node are not visited by UpdateNode, so buffers they held while
        // this node was split are collected here.
        if (node.previousState == QuadTreeNode::kSplit)
            ReleaseSubtrees(node);
        break;
    }
    case QuadTreeNode::kSplit:
        if (node.previousState == QuadTreeNode::kDrawn)
            ReleaseVertexBuffer(node);
        for (int c = 0; c < 4; ++c)
            UpdateNode(*GetChild(node, c));
        break;
    default:
        if (node.previousState == QuadTreeNode::kDrawn)
            ReleaseVertexBuffer(node);
        else if (node.previousState == QuadTreeNode::kSplit)
            ReleaseSubtrees(node);
        break;
    }
    node.previousState = node.state;
}

void TerrainRenderer::ReleaseSubtrees(QuadTreeNode& node)
{
    for (int c = 0; c < 4; ++c)
        if (QuadTreeNode* child = GetChild(node, c))
            ReleaseSubtree(*child);
}

// Follows previousState, since the current states already describe the new selection. Marking the
// node hidden makes it count as newly drawn, and upload again, when it next appears.
void TerrainRenderer::ReleaseSubtree(QuadTreeNode& node)
{
    if (node.previousState == QuadTreeNode::kHidden)
        return;
    if (node.previousState == QuadTreeNode::kSplit)
        ReleaseSubtrees(node);
    else
        ReleaseVertexBuffer(node);
    node.previousState = QuadTreeNode::kHidden;
}

void TerrainRenderer::ReleaseVertexBuffer(QuadTreeNode& node)
{
    if (node.vbo != nullptr)
        m_FreeVBOs.push_back(node.vbo);
    node.vbo = nullptr;
    node.flags &= uint8_t(~(QuadTreeNode::kUploadVertices | QuadTreeNode::kUploadIndices));
}

// A reused buffer still belongs in content to another patch, so the node taking it must have both
// upload flags set.
VBO* TerrainRenderer::AcquireVertexBuffer()
{
    if (!m_FreeVBOs.empty())
    {
        VBO* vbo = m_FreeVBOs.back();
        m_FreeVBOs.pop_back();
        return vbo;
    }
    return GetGfxDevice().CreateVBO();
}

// The matrix only translates, because the vertices are already scaled. A near patch is queued once
// per splat pass and a far one once with the base map. Each renderer refers to the node itself, so
// the indices and vertices uploaded for it are shared.
void TerrainRenderer::SubmitPatch(QuadTreeNode& node)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    auto submit = [&](Material* material) {
        QuadTreeNodeRenderer* renderer = QuadTreeNodeRenderer::Create(
            matrix, node.localBounds, material ? material->GetInstanceID() : 0, m_Layer, m_CastShadows, true, m_Camera);
        renderer->SetNode(this, &node);
    };
    if (node.flags & QuadTreeNode::kNear)
    {
        for (int pass = 0; pass < m_SplatPassCount; ++pass)
            submit(m_SplatPassMaterials[pass]);
    }
    else
        submit(m_BaseMapMaterial);
}

void TerrainRenderer::ReleaseAllBuffers()
{
    for (QuadTreeNode& node : m_Nodes)
        if (node.vbo != nullptr)
            ReleaseVertexBuffer(node);
}

// Updates the errors in place, for the next SelectLOD to use. If the number of levels has changed
// the nodes no longer match the heightmap, and only ReloadAll rebuilds them.
void TerrainRenderer::ReloadPrecomputedError()
{
    Heightmap* heightmap = GetHeightmap();
    if (heightmap == nullptr || !heightmap->IsValid() || heightmap->GetLevels() != m_Levels)
        return;
    for (QuadTreeNode& node : m_Nodes)
        node.error = heightmap->GetMaximumHeightError(node.x, node.y, node.level);
}

void TerrainRenderer::ReloadBounds()
{
    Heightmap* heightmap = GetHeightmap();
    if (heightmap == nullptr || !heightmap->IsValid() || heightmap->GetLevels() != m_Levels)
        return;
    for (QuadTreeNode& node : m_Nodes)
    {
        node.worldBounds = heightmap->GetPatchBounds(node.x, node.y, node.level);
        node.worldBounds.m_Center += m_Position;
    }
}

void TerrainRenderer::ReloadAll()
{
    // Must precede BuildQuadTree, which clears the nodes and with them the only pointers to their
    // buffers. The free list survives, so the new tree can reuse them.
    ReleaseAllBuffers();
    for (QuadTreeNode& node : m_Nodes)
        node.state = node.previousState = QuadTreeNode::kHidden;
    m_SplatMaterials->Release();
    if (Heightmap* heightmap = GetHeightmap())
    {
        m_Scale = heightmap->GetScale();
        m_Levels = heightmap->GetLevels();
    }
    ZANTH_DELETE(m_SplatMaterials, kMemTerrain);
    m_SplatMaterials = ZANTH_NEW(SplatMaterials, kMemTerrain)(m_TerrainData);
    BuildQuadTree();
}

void TerrainRenderer::UnloadVertexBuffers()
{
    for (QuadTreeNode& node : m_Nodes)
    {
        if (node.vbo != nullptr)
            ReleaseVertexBuffer(node);
        // A patch that stays drawn with the same mask gets no flags from UpdateNode, so without
        // this it would draw from a new buffer that was never filled. It is set after the release,
        // which clears both flags.
        node.flags |= QuadTreeNode::kUploadVertices | QuadTreeNode::kUploadIndices;
    }
    for (VBO* vbo : m_FreeVBOs)
        GetGfxDevice().DeleteVBO(vbo);
    m_FreeVBOs.clear();
}
