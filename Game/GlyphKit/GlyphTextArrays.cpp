/*
 * Keeps the text's quads in memory until they are uploaded: one array of whole vertices for the
 * canvas, parallel streams for world space. SetMeshArrays or ResizeMeshBuffers has to make room
 * first, since WriteQuad indexes without a bounds check. HandOver remembers its vertex count and
 * calls Upload, so that RescaleSecondChannel can later change the second channel and upload the
 * same range again with no new layout.
 */
#include "Game/GlyphKit/GlyphTextArrays.h"

namespace GlyphKit
{
namespace
{
const Vector3 kNormal(0, 0, -1);
const Vector4 kTangent(-1, 0, 0, 1);

// Starts at from, so that growth leaves the quads already written untouched.
void PresetCanvasQuads(std::vector<UIVertex>& vertices, size_t from)
{
    for (size_t i = from; i < vertices.size(); ++i)
    {
        vertices[i].normal = kNormal;
        vertices[i].tangent = kTangent;
    }
}

// The quad count comes from m_vertices, so every stream must already have its new size: 4 entries
// a quad, 6 for the triangles.
void PresetWorldQuads(WorldMeshArrays& a, size_t fromQuad)
{
    const size_t quads = a.m_vertices.size() / 4;
    for (size_t q = fromQuad; q < quads; ++q)
    {
        for (size_t k = 0; k < 4; ++k)
        {
            a.m_normals[4 * q + k] = kNormal;
            a.m_tangents[4 * q + k] = kTangent;
        }
        const int32_t v = int32_t(4 * q);
        // Both triangles share the diagonal from top-left to bottom-right and wind the same way.
        // For quad 2, v is 8 and entries 12 to 17 become 8, 9, 10, 11, 10, 9.
        const int32_t pattern[6] = {v, v + 1, v + 2, v + 3, v + 2, v + 1};
        for (size_t k = 0; k < 6; ++k)
            a.m_triangles[6 * q + k] = pattern[k];
    }
}
} // namespace

void CanvasVertexArray::SetMeshArrays(int32_t quads)
{
    m_uiVertices.assign(size_t(4 * quads), UIVertex{});
    PresetCanvasQuads(m_uiVertices, 0);
    Upload(4 * quads);
}

void CanvasVertexArray::ResizeMeshBuffers(int32_t quads)
{
    // Taken before the resize: growing from 2 quads to 4 presets vertices 8 to 15 only, and a
    // shrink leaves nothing to preset.
    const size_t old = m_uiVertices.size();
    m_uiVertices.resize(size_t(4 * quads), UIVertex{});
    PresetCanvasQuads(m_uiVertices, old);
}

void CanvasVertexArray::WriteQuad(int32_t first, const GT_Vertex& bl, const GT_Vertex& tl, const GT_Vertex& tr,
                                  const GT_Vertex& br)
{
    const GT_Vertex* corners[4] = {&bl, &tl, &tr, &br};
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex& v = m_uiVertices[size_t(first + i)];
        v.position = corners[i]->position;
        v.normal = corners[i]->normal;
        v.color = corners[i]->color;
        v.uv0 = corners[i]->uv;
        v.uv1 = corners[i]->uv2;
        v.tangent = corners[i]->tangent;
    }
}

// A reset vertex takes UIVertex's default normal and tangent, not the presets; WriteQuad sets both
// again from its corners.
void CanvasVertexArray::ClearFrom(int32_t first)
{
    for (size_t i = size_t(first); i < m_uiVertices.size(); ++i)
        m_uiVertices[i] = UIVertex{};
}

void CanvasVertexArray::HandOver(int32_t vertexCount)
{
    m_handedVertexCount = vertexCount;
    Upload(vertexCount);
}

// The factor applies to the values as they stand: calls with 2 and then 3 leave y six times as
// large.
void CanvasVertexArray::RescaleSecondChannel(float factor)
{
    for (UIVertex& v : m_uiVertices)
        v.uv1.y *= factor;
    Upload(m_handedVertexCount);
}

void WorldMeshArrays::SetMeshArrays(int32_t quads)
{
    const size_t vertices = size_t(4 * quads);
    m_vertices.assign(vertices, Vector3(0, 0, 0));
    m_normals.assign(vertices, kNormal);
    m_tangents.assign(vertices, kTangent);
    m_uvs.assign(vertices, Vector2(0, 0));
    m_uv2s.assign(vertices, Vector2(0, 0));
    m_vertColors.assign(vertices, Color32(0, 0, 0, 0));
    m_triangles.assign(size_t(6 * quads), 0);
    PresetWorldQuads(*this, 0);
}

void WorldMeshArrays::ResizeMeshBuffers(int32_t quads)
{
    // Must be read before m_vertices grows, or the new quads would get no triangles, normals or
    // tangents.
    const size_t oldQuads = m_vertices.size() / 4;
    const size_t vertices = size_t(4 * quads);
    m_vertices.resize(vertices, Vector3(0, 0, 0));
    m_normals.resize(vertices);
    m_tangents.resize(vertices);
    m_vertColors.resize(vertices, Color32(0, 0, 0, 0));
    m_uvs.resize(vertices, Vector2(0, 0));
    m_uv2s.resize(vertices, Vector2(0, 0));
    m_triangles.resize(size_t(6 * quads));
    PresetWorldQuads(*this, oldQuads);
}

void WorldMeshArrays::WriteQuad(int32_t first, const GT_Vertex& bl, const GT_Vertex& tl, const GT_Vertex& tr,
                                const GT_Vertex& br)
{
    // World order: bottom-left, top-left, bottom-right, top-right.
    const GT_Vertex* corners[4] = {&bl, &tl, &br, &tr};
    // The corners' normals and tangents are not copied: the presets hold for every world quad.
    for (int32_t i = 0; i < 4; ++i)
    {
        const size_t at = size_t(first + i);
        m_vertices[at] = corners[i]->position;
        m_uvs[at] = corners[i]->uv;
        m_uv2s[at] = corners[i]->uv2;
        m_vertColors[at] = corners[i]->color;
    }
}

// Only positions collapse. Normals, tangents and triangles have to stay, because WriteQuad does
// not restore them.
void WorldMeshArrays::ClearFrom(int32_t first)
{
    for (size_t i = size_t(first); i < m_vertices.size(); ++i)
        m_vertices[i] = Vector3(0, 0, 0);
}

void WorldMeshArrays::HandOver(int32_t vertexCount)
{
    m_handedVertexCount = vertexCount;
    Upload(vertexCount);
}

void WorldMeshArrays::RescaleSecondChannel(float factor)
{
    for (Vector2& uv2 : m_uv2s)
        uv2.y *= factor;
    Upload(m_handedVertexCount);
}
} // namespace GlyphKit
