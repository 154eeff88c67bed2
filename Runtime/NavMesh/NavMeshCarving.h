#pragma once

// Cuts obstacle boxes out of one tile of the runtime mesh and replaces the tile by the result: each box
// becomes a hull of planes grown by the agent's size, the tile's ground polygons are clipped by the
// hulls, the remainders triangulated and merged back into convex polygons, and a new tile written.

#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/NavMesh/NavMesh.h"

constexpr int kCarveMaxPolygons = 4096;
constexpr int kCarveMaxHullPlanes = 12;
constexpr uint16_t kCarveNoVertex = 0xFFFF;

struct CarvePlane
{
    Vector3f n;
    float w;
};

struct CarveHull
{
    CarvePlane planes[kCarveMaxHullPlanes];
    int count = 0;
};

struct CarvePoly
{
    uint16_t neis[kNavMaxPolyVerts];
    uint16_t verts[kNavMaxPolyVerts];
    uint8_t vertCount;
    uint8_t created;
};

// The hull of a box (axes and translation from the matrix, half extents), relative to center, grown by
// the agent radius in x and z and by its height downwards; false for a box scaled to nothing.
bool BuildCarveHull(const Matrix4x4f& matrix, const Vector3f& halfExtents, const Vector3f& center, float agentRadius,
                    float agentHeight, CarveHull& hull);

class CarveMesh
{
public:
    // Welds to a grid of step q (a whole fraction of a unit).
    explicit CarveMesh(float q);

    // The index of the vertex at the welded point, added when new; kCarveNoVertex when full.
    uint16_t AddWeldedVertex(const Vector3f& point);
    // Appends the welded point without looking for it.
    uint16_t AddVertex(const Vector3f& point);
    void AddPolygon(const CarvePoly& poly, int data);
    // True when at least one polygon was cut.
    bool Carve(const std::vector<CarveHull>& hulls);
    // Keeps only used vertices, in order of first use, and rebuilds the adjacency.
    void Compact();
    Vector3f Weld(const Vector3f& point) const;
    bool Overflowed() const { return m_Overflow; }

    std::vector<CarvePoly> polygons;
    std::vector<Vector3f> vertices;
    std::vector<int> polygonData;

private:
    uint32_t BucketOf(const Vector3f& welded) const;
    void Link(uint16_t index, uint32_t bucket);

    float m_Q;
    std::vector<uint16_t> m_Buckets;
    std::vector<uint16_t> m_Chain;
    bool m_Overflow = false;
};

// The weld step of a tile: 1 / trunc(1 / ((bmax.x - bmin.x) / 16384)).
float CarveWeldStep(const NavTileHeader& header);

// The carved tile's data (NavAlloc'd) from the mesh and the baked tile it came from; null when there are
// too many polygons (logged) or memory runs out. Link slots are reserved for every border link and for
// the landings of the neighbours' connections.
uint8_t* BuildCarvedTileData(const CarveMesh& mesh, const dtMeshTile* baked, const Vector3f& center, int landings,
                             int* outSize);

// Carves the tile by the obstacles (box matrices and half extents) and replaces it in the mesh; when the
// carved tile cannot be inserted, the baked one is put back. Returns whether the tile was replaced.
bool CarveTile(dtNavMesh* mesh, const dtMeshTile* tile, int obstacleCount, const Matrix4x4f* matrices,
               const Vector3f* halfExtents);
