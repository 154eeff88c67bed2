/*
 * Turns a grid of walkable cells and heights into the bytes of navigation tiles. BuildNavTile
 * makes one quad per walkable cell, joins neighbours within the climb, appends off-mesh links as
 * two-vertex polygons and writes the header and arrays into one buffer. BuildNavTileSet runs it
 * for each tile and puts a set header in front, and a reference and size before each tile. Ground
 * polygons come before off-mesh ones, and the details, the tree and offMeshBase rely on that
 * order.
 */
#include "Runtime/NavMesh/NavMeshTileBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "Runtime/NavMesh/NavMeshGeometry.h"
#include "Runtime/NavMesh/NavMeshNodePool.h"
#include "Runtime/NavMesh/NavMeshTypes.h"

// 0 means not walkable, as does anything outside the grid. A grid without cell data is walkable
// throughout and gives 1, which BuildNavTile turns into area 0.
uint8_t NavGridDesc::CellAt(int x, int z) const
{
    if (x < 0 || z < 0 || x >= Columns() || z >= Rows())
        return 0;
    return cells.empty() ? 1 : cells[size_t(z) * size_t(Columns()) + size_t(x)];
}

// Has no range check, so the cell must lie in the grid; the callers here ask only about cells for
// which CellAt was not 0.
float NavGridDesc::HeightAt(int x, int z) const
{
    return heights.empty() ? 0.0f : heights[size_t(z) * size_t(Columns()) + size_t(x)];
}

namespace
{
struct BoxItem
{
    uint16_t bmin[3], bmax[3];
    int index;
};

// Writes the tree over items imin to imax - 1 depth first, each node ahead of its children, and
// sorts the range as it goes. A leaf holds the polygon's index in i, an inner node minus the size
// of its subtree, so a reader can skip it. Three items give five nodes: the root holds -5 and its
// right child, with two items, -3. The range must not be empty, or the recursion would never end.
void Subdivide(std::vector<BoxItem>& items, int imin, int imax, std::vector<NavBVNode>& nodes)
{
    const int icur = int(nodes.size());
    nodes.push_back({});
    const int inum = imax - imin;
    if (inum == 1)
    {
        NavBVNode& node = nodes[icur];
        std::memcpy(node.bmin, items[imin].bmin, sizeof(node.bmin));
        std::memcpy(node.bmax, items[imin].bmax, sizeof(node.bmax));
        node.i = items[imin].index;
        return;
    }
    uint16_t bmin[3] = {65535, 65535, 65535}, bmax[3] = {0, 0, 0};
    for (int i = imin; i < imax; ++i)
        for (int k = 0; k < 3; ++k)
        {
            bmin[k] = std::min(bmin[k], items[i].bmin[k]);
            bmax[k] = std::max(bmax[k], items[i].bmax[k]);
        }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (bmax[k] - bmin[k] > bmax[axis] - bmin[axis])
            axis = k;
    std::sort(items.begin() + imin, items.begin() + imax,
              [axis](const BoxItem& a, const BoxItem& b) { return a.bmin[axis] < b.bmin[axis]; });
    const int isplit = imin + inum / 2;
    Subdivide(items, imin, isplit, nodes);
    Subdivide(items, isplit, imax, nodes);
    // Fetched only after the recursion, because push_back in the children may move the array and
    // leave an earlier reference dangling.
    NavBVNode& node = nodes[icur];
    std::memcpy(node.bmin, bmin, sizeof(bmin));
    std::memcpy(node.bmax, bmax, sizeof(bmax));
    node.i = -(int(nodes.size()) - icur);
}

uint16_t Quantise(float v)
{
    // The clamp comes before the cast, as converting a float that does not fit into uint16_t is
    // undefined.
    return v <= 0.0f ? 0 : (v >= 65535.0f ? 65535 : uint16_t(v));
}

template<class T>
void Append(std::vector<uint8_t>& out, const T& value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

template<class T>
void AppendAll(std::vector<uint8_t>& out, const std::vector<T>& values)
{
    for (const T& v : values)
        Append(out, v);
}

int TileOfPoint(const NavGridDesc& desc, float v, float origin)
{
    // floor gives points before the origin a negative tile: with tiles 8 wide, an offset of -1
    // becomes -0.125 and tile -1, where a plain cast would say 0.
    return int(std::floor((v - origin) / (float(desc.cellsPerTile) * desc.cellSize)));
}

// The links of a ground cell's four edges: to the tile's side (four links kept free for the neighbour
// tile) or to a walkable neighbour within the climb.
void LinkCellEdges(const NavGridDesc& desc, const std::vector<int>& cellPoly, int x0, int z0, int x, int z, float h,
                   NavPoly& poly, int& linkCount)
{
    const int cpt = desc.cellsPerTile;
    // Edge 0 faces -x, 1 +z, 2 +x, 3 -z.
    static const int kDx[4] = {-1, 0, 1, 0}, kDz[4] = {0, 1, 0, -1}, kSide[4] = {4, 2, 0, 6};
    for (int e = 0; e < 4; ++e)
    {
        const int nx = x + kDx[e], nz = z + kDz[e];
        if (nx < 0 || nz < 0 || nx >= cpt || nz >= cpt)
        {
            poly.neis[e] = uint16_t(kNavExternalLink | kSide[e]);
            linkCount += 4;
            continue;
        }
        const int neighbour = cellPoly[size_t(nz) * cpt + nx];
        if (neighbour >= 0 && std::fabs(desc.HeightAt(x0 + nx, z0 + nz) - h) <= desc.walkableClimb)
        {
            // Stored plus one, because 0 stands for an edge without a neighbour: polygon 0 is
            // written as 1. A missing neighbour, or one further up or down than walkableClimb,
            // leaves the 0.
            poly.neis[e] = uint16_t(neighbour + 1);
            ++linkCount;
        }
    }
}

// A two-vertex polygon and a connection for each off-mesh link that starts in the tile; a link that
// lands here from another tile keeps one link free for its way back.
void AppendOffMeshLinks(const NavGridDesc& desc, int tx, int tz, const Vector3f& bmin, const Vector3f& bmax,
                        std::vector<Vector3f>& verts, std::vector<NavPoly>& polys, std::vector<NavOffMeshConnection>& cons,
                        int& linkCount)
{
    for (const NavGridOffMeshLink& link : desc.offMeshLinks)
    {
        const int ltx = TileOfPoint(desc, link.start.x, desc.origin.x), ltz = TileOfPoint(desc, link.start.z, desc.origin.z);
        const int etx = TileOfPoint(desc, link.end.x, desc.origin.x), etz = TileOfPoint(desc, link.end.z, desc.origin.z);
        if (etx == tx && etz == tz && !(ltx == tx && ltz == tz))
            linkCount += 1; // the landing's link back into its connection
        // Only the tile that holds the start gets the polygon and the connection, so a link
        // crossing tiles is stored once.
        if (ltx != tx || ltz != tz)
            continue;
        NavOffMeshConnection con{};
        con.start = link.start;
        con.end = link.end;
        con.radius = link.radius;
        con.costOverride = -1.0f;
        // Polygon and connection are appended as a pair, so connection n belongs to polygon
        // offMeshBase + n; AreaCostOf counts on this.
        con.poly = uint16_t(polys.size());
        con.flags = link.bothWays ? 1 : 0;
        con.side = SideOfPointOutsideBox(link.end, bmin, bmax);
        con.userId = link.userId;
        NavPoly poly{};
        poly.firstLink = kNavNullLink;
        poly.verts[0] = uint16_t(verts.size());
        verts.push_back(link.start);
        poly.verts[1] = uint16_t(verts.size());
        verts.push_back(link.end);
        poly.vertCount = 2;
        // The area fills the low six bits and the type the two above them. The flag bit comes from
        // the area too, which is what a filter's includeFlags are matched against.
        poly.areaAndType = uint8_t((link.area & 0x3F) | (kNavPolyOffMesh << 6));
        poly.flags = 1u << (link.area & 31);
        polys.push_back(poly);
        cons.push_back(con);
        linkCount += 4;
    }
}

// The bounding-volume tree over the ground polygons, their boxes quantised from the tile's corner.
void BuildGroundTree(const std::vector<NavPoly>& polys, const std::vector<Vector3f>& verts, int groundCount,
                     const Vector3f& bmin, float quant, std::vector<NavBVNode>& nodes)
{
    std::vector<BoxItem> items(static_cast<size_t>(groundCount));
    for (int i = 0; i < groundCount; ++i)
    {
        const NavPoly& poly = polys[size_t(i)];
        Vector3f lo = verts[poly.verts[0]], hi = lo;
        for (int k = 1; k < poly.vertCount; ++k)
        {
            const Vector3f& v = verts[poly.verts[k]];
            lo = Vector3f(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
            hi = Vector3f(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
        }
        BoxItem& item = items[size_t(i)];
        item.index = i;
        for (int k = 0; k < 3; ++k)
        {
            item.bmin[k] = Quantise((lo[k] - bmin[k]) * quant);
            item.bmax[k] = Quantise((hi[k] - bmin[k]) * quant);
        }
    }
    Subdivide(items, 0, groundCount, nodes);
}

// The tile's header: its counts, box and the agent it was built for.
NavTileHeader TileHeader(const NavGridDesc& desc, int tx, int tz, int32_t polyCount, int32_t vertCount, int linkCount,
                         int groundCount, int32_t nodeCount, int32_t conCount, const Vector3f& bmin, const Vector3f& bmax,
                         float quant)
{
    // The grid's z becomes header.y. The detail counts mirror what BuildNavTile writes, two
    // triangles per quad and no extra vertices, and must change together with it.
    NavTileHeader header{};
    header.magic = kNavTileMagic;
    header.version = kNavTileVersion;
    header.x = tx;
    header.y = tz;
    header.layer = 0;
    header.polyCount = polyCount;
    header.vertCount = vertCount;
    header.maxLinkCount = linkCount;
    header.detailMeshCount = groundCount;
    header.detailVertCount = 0;
    header.detailTriCount = groundCount * 2;
    header.bvNodeCount = nodeCount;
    header.offMeshConCount = conCount;
    header.offMeshBase = groundCount;
    header.walkableHeight = desc.walkableHeight;
    header.walkableRadius = desc.walkableRadius;
    header.walkableClimb = desc.walkableClimb;
    header.bmin = bmin;
    header.bmax = bmax;
    header.bvQuantFactor = quant;
    return header;
}
} // namespace

std::vector<uint8_t> BuildNavTile(const NavGridDesc& desc, int tx, int tz)
{
    const int cpt = desc.cellsPerTile;
    const float cs = desc.cellSize;
    const float tileSize = float(cpt) * cs;
    const int x0 = tx * cpt, z0 = tz * cpt;

    std::vector<Vector3f> verts;
    std::map<std::tuple<int, int, float>, uint16_t> vertIndex;
    // Cells share a vertex only if both the corner and the height are exactly equal. Each cell is
    // flat at its own height, so a step between two cells has separate vertices at the same
    // corner.
    auto vertexAt = [&](int gx, int gz, float h) {
        const auto key = std::make_tuple(gx, gz, h);
        auto found = vertIndex.find(key);
        if (found != vertIndex.end())
            return found->second;
        const uint16_t index = uint16_t(verts.size());
        verts.push_back(Vector3f(desc.origin.x + float(gx) * cs, desc.origin.y + h, desc.origin.z + float(gz) * cs));
        vertIndex.emplace(key, index);
        return index;
    };

    // Polygon index of every walkable cell of the tile, -1 elsewhere.
    std::vector<int> cellPoly(size_t(cpt) * size_t(cpt), -1);
    std::vector<NavPoly> polys;
    // Numbering takes a pass of its own, because LinkCellEdges looks up neighbours on all four
    // sides, including cells that come later in the order.
    for (int z = 0; z < cpt; ++z)
        for (int x = 0; x < cpt; ++x)
            if (desc.CellAt(x0 + x, z0 + z))
            {
                cellPoly[size_t(z) * cpt + x] = int(polys.size());
                polys.push_back({});
            }
    const int groundCount = int(polys.size());
    int linkCount = 0;
    float minY = kNavFloatMax, maxY = -kNavFloatMax;
    for (int z = 0; z < cpt; ++z)
        for (int x = 0; x < cpt; ++x)
        {
            const int index = cellPoly[size_t(z) * cpt + x];
            if (index < 0)
                continue;
            const int gx = x0 + x, gz = z0 + z;
            const float h = desc.HeightAt(gx, gz);
            minY = std::min(minY, h);
            maxY = std::max(maxY, h);
            NavPoly& poly = polys[size_t(index)];
            poly.firstLink = kNavNullLink;
            // Wound so that the interior lies on the inner side of every edge (see PointInConvexPolygon2D).
            poly.verts[0] = vertexAt(gx, gz, h);
            poly.verts[1] = vertexAt(gx, gz + 1, h);
            poly.verts[2] = vertexAt(gx + 1, gz + 1, h);
            poly.verts[3] = vertexAt(gx + 1, gz, h);
            poly.vertCount = 4;
            // A cell value is the area plus one: 3 becomes area 2, with the flag 1 << 2 = 4.
            const uint8_t area = uint8_t((desc.CellAt(gx, gz) - 1) & 0x3F);
            poly.areaAndType = area;
            poly.flags = 1u << (area & 31);
            LinkCellEdges(desc, cellPoly, x0, z0, x, z, h, poly, linkCount);
        }
    // Without a walkable cell both still hold their starting extremes; the box then sits at the
    // origin's height, widened by the climb.
    if (minY > maxY)
        minY = maxY = 0.0f;

    const Vector3f bmin(desc.origin.x + float(tx) * tileSize, desc.origin.y + minY - desc.walkableClimb,
                        desc.origin.z + float(tz) * tileSize);
    const Vector3f bmax(bmin.x + tileSize, desc.origin.y + maxY + desc.walkableClimb, bmin.z + tileSize);

    std::vector<NavOffMeshConnection> cons;
    AppendOffMeshLinks(desc, tx, tz, bmin, bmax, verts, polys, cons, linkCount);

    std::vector<NavPolyDetail> details(static_cast<size_t>(groundCount));
    std::vector<uint16_t> tris;
    for (int i = 0; i < groundCount; ++i)
    {
        // Both triangles use the quad's own corners, 0-1-2 and 0-2-3, so no detail vertices are
        // needed. Those of polygon i start at triangle 2 * i.
        details[size_t(i)] = {0, uint32_t(2 * i), 0, 2};
        const uint16_t t[8] = {0, 1, 2, 0, 0, 2, 3, 0};
        tris.insert(tris.end(), t, t + 8);
    }

    std::vector<NavBVNode> nodes;
    // Sixteen steps per cell: cells of 0.5 give a factor of 32, and 65535 steps cover about 4095
    // cells.
    const float quant = 16.0f / cs;
    // The check for ground polygons matters, since Subdivide cannot take an empty range.
    if (desc.boundingTree && groundCount > 0)
        BuildGroundTree(polys, verts, groundCount, bmin, quant, nodes);

    const NavTileHeader header = TileHeader(desc, tx, tz, int32_t(polys.size()), int32_t(verts.size()), linkCount, groundCount,
                                            int32_t(nodes.size()), int32_t(cons.size()), bmin, bmax, quant);

    std::vector<uint8_t> out;
    out.reserve(size_t(NavTileDataSize(header)));
    // The arrays follow one another without markers, so a reader has only their order and the
    // header's counts to find them by. Links go out empty, as reserved room of linkCount entries.
    Append(out, header);
    AppendAll(out, verts);
    AppendAll(out, polys);
    const NavLink emptyLink{0, kNavNullLink, 0, 0, 0, 0};
    for (int i = 0; i < linkCount; ++i)
        Append(out, emptyLink);
    AppendAll(out, details);
    AppendAll(out, tris);
    AppendAll(out, nodes);
    AppendAll(out, cons);
    return out;
}

std::vector<uint8_t> BuildNavTileSet(const NavGridDesc& desc)
{
    std::vector<std::vector<uint8_t>> tiles;
    int maxPolys = 1;
    for (int tz = 0; tz < desc.tilesZ; ++tz)
        for (int tx = 0; tx < desc.tilesX; ++tx)
        {
            tiles.push_back(BuildNavTile(desc, tx, tz));
            NavTileHeader header;
            // Copied out and not cast, as the buffer is only bytes and holds no NavTileHeader
            // object.
            std::memcpy(&header, tiles.back().data(), sizeof(header));
            maxPolys = std::max(maxPolys, int(header.polyCount));
        }
    // Room in the polygon bits for as many runtime connections as a tile has polygons.
    maxPolys = NavNextPow2(maxPolys) * 2;
    const int tileCount = int(tiles.size());
    const uint32_t tileBits = NavIlog2(uint32_t(NavNextPow2(tileCount)));
    const uint32_t polyBits = NavIlog2(uint32_t(NavNextPow2(maxPolys)));

    std::vector<uint8_t> out;
    Append(out, kNavTileSetMagic);
    Append(out, kNavTileSetVersion);
    Append(out, int32_t(tileCount));
    Append(out, desc.origin);
    const float tileSize = float(desc.cellsPerTile) * desc.cellSize;
    Append(out, tileSize);
    Append(out, tileSize);
    Append(out, int32_t(tileCount));
    Append(out, int32_t(maxPolys));
    for (int i = 0; i < tileCount; ++i)
    {
        // The tile number sits above the polygon bits, with a single 1 above both. For polyBits 8
        // and tileBits 2, tile 3 gets (1 << 10) | (3 << 8) = 1792. Tiles are numbered row by row,
        // tx running fastest.
        const uint32_t ref = (1u << (polyBits + tileBits)) | (uint32_t(i) << polyBits);
        Append(out, ref);
        Append(out, uint32_t(tiles[size_t(i)].size()));
        out.insert(out.end(), tiles[size_t(i)].begin(), tiles[size_t(i)].end());
    }
    return out;
}
