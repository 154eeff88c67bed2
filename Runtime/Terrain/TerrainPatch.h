#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Camera/IntermediateRenderer.h"

class Camera;
class TerrainRenderer;
struct QuadTreeNode;

// Vertices of a patch: 17 x 17, vertex (i, j) at i * 17 + j, i along X; 32 bytes each (position,
// normal, texture coordinate shared by both coordinate channels).
inline constexpr int kPatchVertexCount = 289;
inline constexpr int kPatchVertexStride = 32;

// The triangle list of a patch for an edge mask: bit 0 the x = 0 edge, 1 the x = 16 edge, 2 the j = 16
// edge, 3 the j = 0 edge; a clear bit stitches that edge at half resolution to a coarser neighbour.
void BuildPatchTriangles(int edgeMask, DynamicArray<uint32_t>& triangles);

// The cached 16-bit strip of the mask (mask & 15), built on first use and shared by every terrain;
// count 0 when no single strip could be built.
struct PatchIndexStrip
{
    int count = 0;
    const uint16_t* indices = nullptr;
};
PatchIndexStrip GetPatchIndexStrip(int edgeMask);

// The patch strips and the patch renderer pool, made with the module and freed at its shut-down.
void InitializeTerrainPatches();
void CleanupTerrainPatches();

// The one-frame renderer of one drawn patch and material pass: it uploads the patch's vertices and
// indices on demand when the render loop draws it.
class QuadTreeNodeRenderer : public MeshIntermediateRenderer
{
public:
    static QuadTreeNodeRenderer* Create(const Matrix4x4f& matrix, const AABB& bounds, InstanceID material, int layer,
                                        bool castShadows, bool receiveShadows, Camera* camera);
    void SetNode(TerrainRenderer* renderer, QuadTreeNode* node);
    void Render(int subsetIndex, const ChannelBindings& channels) override;
    bool DestroyPooled() override;

private:
    TerrainRenderer* m_TerrainRenderer = nullptr;
    QuadTreeNode* m_Node = nullptr;
};
