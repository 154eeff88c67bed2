#pragma once

// The two components' vertex buffers as policies of the text pipeline: the canvas keeps one array of
// canvas vertices (quad order bottom-left, top-left, top-right, bottom-right), world space keeps
// parallel mesh arrays (bottom-left, top-left, bottom-right, top-right) with triangles 0, 1, 2, 3, 2, 1
// written once a quad. What the component adds: the container, materials, masking and the upload.

#include <cstdint>
#include <vector>

#include "Game/GlyphKit/GlyphTextCore.h"

namespace GlyphKit
{
class CanvasVertexArray : public GlyphTextPolicy
{
public:
    std::vector<UIVertex> m_uiVertices;
    int32_t m_handedVertexCount = 0;

    bool IsWorldSpace() const override { return false; }
    void SetMeshArrays(int32_t quads) override;
    void ResizeMeshBuffers(int32_t quads) override;
    int32_t VertexCapacity() const override { return int32_t(m_uiVertices.size()); }
    void WriteQuad(int32_t firstVertex, const GT_Vertex& bl, const GT_Vertex& tl, const GT_Vertex& tr,
                   const GT_Vertex& br) override;
    void ClearFrom(int32_t firstVertex) override;
    void HandOver(int32_t vertexCount) override;
    void RescaleSecondChannel(float factor) override;
    // The renderer's hand-over of the first count vertices; nothing by default.
    virtual void Upload(int32_t /*vertexCount*/) {}
};

class WorldMeshArrays : public GlyphTextPolicy
{
public:
    std::vector<Vector3> m_vertices;
    std::vector<Vector3> m_normals;
    std::vector<Vector4> m_tangents;
    std::vector<Vector2> m_uvs;
    std::vector<Vector2> m_uv2s;
    std::vector<Color32> m_vertColors;
    std::vector<int32_t> m_triangles;
    int32_t m_handedVertexCount = 0;

    bool IsWorldSpace() const override { return true; }
    void SetMeshArrays(int32_t quads) override;
    void ResizeMeshBuffers(int32_t quads) override;
    int32_t VertexCapacity() const override { return int32_t(m_vertices.size()); }
    void WriteQuad(int32_t firstVertex, const GT_Vertex& bl, const GT_Vertex& tl, const GT_Vertex& tr,
                   const GT_Vertex& br) override;
    void ClearFrom(int32_t firstVertex) override;
    void HandOver(int32_t vertexCount) override;
    void RescaleSecondChannel(float factor) override;
    // The mesh's assignment of the arrays (whole; collapsed quads past the text); nothing by default.
    virtual void Upload(int32_t /*vertexCount*/) {}
};
} // namespace GlyphKit
