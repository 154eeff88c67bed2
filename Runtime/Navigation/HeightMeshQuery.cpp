/*
 * Answers a height request by looking for candidates in two sources, the detail triangles of the
 * given polygon and the listed heightmaps, and keeping from each the one nearest to a raised probe
 * point. The two winners are then compared by the same distance. Init has to supply the list and
 * the range first; the list is only pointed to, so it must outlive the queries.
 */
#include "Runtime/Navigation/HeightMeshQuery.h"

#include <cmath>

#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/NavMesh/NavMeshGeometry.h"

void HeightMeshQuery::Init(const DynamicArray<HeightmapData>* heightmaps, float verticalRange)
{
    m_Heightmaps = heightmaps;
    m_VerticalRange = verticalRange;
}

dtStatus HeightMeshQuery::GetHeight(const dtMeshTile* tile, const NavPoly* poly, const Vector3f& position, float* height) const
{
    const Vector3f probe(position.x, position.y + m_VerticalRange, position.z);

    bool fromMesh = false;
    float meshHeight = 0.0f;
    // The polygon's place in the tile's array is also its index into detailMeshes, so poly must
    // belong to tile. An index outside the detail meshes leaves only the heightmaps to answer.
    const int ip = int(poly - tile->polys);
    if (ip >= 0 && ip < tile->header->detailMeshCount)
    {
        const NavPolyDetail& detail = tile->detailMeshes[ip];
        for (int j = 0; j < detail.triCount; ++j)
        {
            // Each triangle takes four 16-bit values, of which the first three are vertex indices:
            // triBase 10 and j 2 start at element 48.
            const uint16_t* t = reinterpret_cast<const uint16_t*>(tile->detailTris) + (size_t(detail.triBase) + size_t(j)) * 4;
            // Indices below vertCount name the polygon's own corners, higher ones the extra detail
            // vertices: with 5 corners, index 7 reads detailVerts[vertBase + 2].
            Vector3f v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = t[k] < poly->vertCount ? tile->verts[poly->verts[t[k]]]
                                              : tile->detailVerts[detail.vertBase + uint32_t(t[k] - poly->vertCount)];
            float h;
            if (HeightOnTriangle(probe, v[0], v[1], v[2], h) &&
                (!fromMesh || std::fabs(probe.y - h) < std::fabs(probe.y - meshHeight)))
            {
                meshHeight = h;
                fromMesh = true;
            }
        }
    }

    bool fromTerrain = false;
    float terrainHeight = 0.0f;
    if (m_Heightmaps && !m_Heightmaps->empty())
    {
        ITerrainManager& terrains = GetITerrainManager();
        const float point[3] = {probe.x, probe.y, probe.z};
        for (const HeightmapData& heightmap : *m_Heightmaps)
        {
            const float at[3] = {heightmap.position.x, heightmap.position.y, heightmap.position.z};
            float h;
            if (terrains.GetInterpolatedHeight(heightmap.terrainData, at, point, h) &&
                (!fromTerrain || std::fabs(probe.y - h) < std::fabs(probe.y - terrainHeight)))
            {
                terrainHeight = h;
                fromTerrain = true;
            }
        }
    }

    // On a tie the terrain wins.
    if (fromMesh && (!fromTerrain || std::fabs(probe.y - meshHeight) < std::fabs(probe.y - terrainHeight)))
    {
        *height = meshHeight;
        return kNavSuccess;
    }
    if (fromTerrain)
    {
        *height = terrainHeight;
        return kNavSuccess;
    }
    *height = position.y;
    // With no candidate the caller still gets a defined height, the one it asked with, alongside
    // the failure status.
    return kNavFailure;
}
