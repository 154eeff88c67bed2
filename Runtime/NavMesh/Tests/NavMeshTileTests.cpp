/*
 * Checks how tiles get into a mesh, how they are found and linked there, and the node pool and
 * open list a search runs on. Most tests build a tile set in memory, load it and look at the mesh;
 * the damage tests first overwrite bytes at fixed offsets, so they depend on the stored layout.
 * That layout is a 40-byte header with the version at 4 and the tile count at 8, then for each
 * tile a reference, a size and the tile's bytes.
 */
#include <cstring>

#include "Runtime/NavMesh/NavMeshNodePool.h"
#include "Runtime/NavMesh/Tests/NavMeshTestSupport.h"

namespace
{
// Copies the bytes out because a word in a byte vector need not be aligned. The caller keeps
// offset + 4 within the set.
uint32_t TileSetWord(const std::vector<uint8_t>& set, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, set.data() + offset, 4);
    return v;
}

void PutTileSetWord(std::vector<uint8_t>& set, size_t offset, uint32_t v) { std::memcpy(set.data() + offset, &v, 4); }

// Offset of entry index in a container.
size_t TileEntryOffset(const std::vector<uint8_t>& set, int index)
{
    // Entries vary in length, so the sizes before the wanted one are added up: if entry 0 holds
    // 1000 bytes, entry 1 starts at 40 + 8 + 1000 = 1048.
    size_t offset = 40;
    for (int i = 0; i < index; ++i)
        offset += 8 + TileSetWord(set, offset + 4);
    return offset;
}

// Notes the size of each batch, so a test sees how the polygons were split as well as how many
// came.
class CountingTileCallback : public dtQueryCallback
{
public:
    void Process(const dtMeshTile*, const NavPoly* const*, const dtPolyRef*, int count) override { batches.push_back(count); }
    std::vector<int> batches;
};
} // namespace

TEST(NavMeshTiles, LoadsAGridAndLinksTilesAcrossBorders)
{
    NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(FlatTestGrid()));
    EXPECT_EQ(mesh->tileCount, 4);
    EXPECT_EQ(mesh->maxTiles, 4);
    EXPECT_EQ(mesh->tileBits, 2u);
    EXPECT_EQ(mesh->polyBits, 5u);
    // The salt takes what the other two fields leave of a 32-bit reference: 32 - 2 - 5 = 25.
    EXPECT_EQ(mesh->saltBits, 25u);
    // The cell at the +x border of tile (0, 0) links to the cell across it in tile (1, 0).
    const dtMeshTile* tile = TileAtCell(mesh.get(), 0, 0, 0);
    ASSERT_NE(tile, nullptr);
    const NavPoly& border = tile->polys[3]; // cell (3, 0)
    bool crossesToTile1 = false;
    for (uint32_t l = border.firstLink; l != kNavNullLink; l = tile->links[l].next)
        if (tile->links[l].side == 0)
        {
            crossesToTile1 = DecodePolyRefTile(mesh.get(), tile->links[l].ref) == 1;
            // 0 to 255 spans the whole edge: the two cells meet along their full side.
            EXPECT_EQ(tile->links[l].bmin, 0);
            EXPECT_EQ(tile->links[l].bmax, 255);
        }
    EXPECT_TRUE(crossesToTile1);
}

TEST(NavMeshTiles, DamagedTileSetsAreRefused)
{
    const std::vector<uint8_t> good = BuildNavTileSet(FlatTestGrid());
    // The high bit of a status marks failure and the low bits say why: 1 for a wrong magic, 2 for
    // a wrong version, 8 for sizes, counts or indices that don't fit the data.
    const struct
    {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);
        dtStatus expected;
    } cases[] = {
        {"bad magic", [](std::vector<uint8_t>& s) { s[0] ^= 1; }, 0x80000001},
        {"version 2", [](std::vector<uint8_t>& s) { PutTileSetWord(s, 4, 2); }, 0x80000002},
        {"short header", [](std::vector<uint8_t>& s) { s.resize(20); }, 0x80000008},
        {"negative tile count", [](std::vector<uint8_t>& s) { PutTileSetWord(s, 8, 0xFFFFFFFF); }, 0x80000008},
        {"tile count past the data", [](std::vector<uint8_t>& s) { PutTileSetWord(s, 8, 1000000); }, 0x80000008},
        {"entry size past the end", [](std::vector<uint8_t>& s) { PutTileSetWord(s, 44, 0x7FFFFF00); }, 0x80000008},
        {"truncated last entry", [](std::vector<uint8_t>& s) { s.resize(s.size() - 10); }, 0x80000008},
        {"tile magic", [](std::vector<uint8_t>& s) { s[48] ^= 1; }, 0x80000001},
        {"tile version", [](std::vector<uint8_t>& s) { PutTileSetWord(s, 52, 12); }, 0x80000002},
        {"polygon count past the tile", [](std::vector<uint8_t>& s) { PutTileSetWord(s, 48 + 24, 5000); }, 0x80000008},
        {"vertex index past the vertices",
         [](std::vector<uint8_t>& s) {
             uint32_t verts;
             std::memcpy(&verts, s.data() + 48 + 28, 4);
             // The first polygon follows the 104-byte tile header and 12 bytes a vertex; its first
             // vertex index comes after a 4-byte link. With 25 vertices the polygon would start at
             // 452 and the index, set to 0x7FFF, at 456.
             const size_t poly = 48 + 104 + size_t(verts) * 12;
             s[poly + 4] = 0xFF, s[poly + 5] = 0x7F;
         },
         0x80000008},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> set = good;
        c.damage(set);
        // Loaded by hand, since LoadTestNavMesh expects success.
        NavMeshPtr mesh(CreateNavMesh());
        EXPECT_EQ(LoadTileSet(mesh.get(), set.data(), set.size()), c.expected) << c.name;
    }
}

TEST(NavMeshTiles, ZeroTilesEmptyEntriesAndRestoredSalts)
{
    std::vector<uint8_t> set = BuildNavTileSet(FlatTestGrid());
    {
        // The header alone, with a count of 0 to match, is a valid set.
        std::vector<uint8_t> empty(set.begin(), set.begin() + 40);
        PutTileSetWord(empty, 8, 0);
        NavMeshPtr mesh = LoadTestNavMesh(empty);
        EXPECT_EQ(mesh->tileCount, 0);
        dtNavMeshQuery* query = CreateNavMeshQuery(mesh.get(), 64);
        EXPECT_EQ(NearestTestPoly(*query, Vector3f(1, 0, 1)), 0u);
        DestroyNavMeshQuery(query);
    }
    // An entry with reference 0 is skipped and the next one is still found after it.
    std::vector<uint8_t> skipped = set;
    // Only the reference is cleared; the size after it stays, and with it the way to the next
    // entry.
    PutTileSetWord(skipped, TileEntryOffset(skipped, 1), 0);
    NavMeshPtr partial = LoadTestNavMesh(skipped);
    EXPECT_EQ(partial->tileCount, 3);
    EXPECT_EQ(TileAtCell(partial.get(), 1, 0, 0), nullptr);
    EXPECT_NE(TileAtCell(partial.get(), 1, 1, 0), nullptr);

    NavMeshPtr mesh = LoadTestNavMesh(set);
    // The low bits pick polygon 5 of tile 2. Restoring the tile changes its salt, so this
    // reference goes stale although the same polygon is back in the same slot.
    const dtPolyRef before = TileRefOf(mesh.get(), TileAtIndex(mesh.get(), 2)) | 5;
    EXPECT_TRUE(IsPolygonRefValid(mesh.get(), before));
    ASSERT_EQ(RestoreTileFromSet(mesh.get(), set.data(), set.size(), 2), kNavSuccess);
    EXPECT_EQ(TileAtIndex(mesh.get(), 2)->salt, 2u);
    EXPECT_FALSE(IsPolygonRefValid(mesh.get(), before));
    EXPECT_EQ(mesh->tileCount, 4);
    // The set has entries 0 to 3, so 4 is past the end; below, entry 1 has reference 0 and nothing
    // to restore.
    EXPECT_EQ(RestoreTileFromSet(mesh.get(), set.data(), set.size(), 4), kNavFailure);
    EXPECT_EQ(RestoreTileFromSet(partial.get(), skipped.data(), skipped.size(), 1), kNavFailure);
}

TEST(NavMeshTiles, InitialisationAndSlots)
{
    NavMeshPtr mesh(CreateNavMesh());
    // 1 tile bit and 23 polygon bits leave 8 salt bits: refused, with no slot a tile could go into (its
    // references would not fit 32 bits).
    EXPECT_EQ(InitNavMesh(mesh.get(), Vector3f(0, 0, 0), 4, 4, 2, 1 << 23, 2), 0x80000008u);
    EXPECT_EQ(mesh->maxTiles, 0);
    std::vector<uint8_t> refused = BuildNavTile(FlatTestGrid(), 0, 0);
    EXPECT_TRUE(NavFailed(InsertTile(mesh.get(), refused.data(), int(refused.size()), 0, 0, nullptr)));

    ASSERT_EQ(InitNavMesh(mesh.get(), Vector3f(0, 0, 0), 4, 4, 4, 64, 3), kNavSuccess);
    // One lookup bucket for all three tiles: TileAtCell has to tell them apart by their cells.
    EXPECT_EQ(mesh->lookupSize, 1);
    const NavGridDesc desc = FlatTestGrid();
    std::vector<std::vector<uint8_t>> tiles = {BuildNavTile(desc, 0, 0), BuildNavTile(desc, 1, 0), BuildNavTile(desc, 0, 1)};
    dtTileRef refs[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(InsertTile(mesh.get(), tiles[size_t(i)].data(), int(tiles[size_t(i)].size()), 0, 0, &refs[i]), kNavSuccess);
    EXPECT_EQ(TileAtCell(mesh.get(), 1, 0, 0), TileOfRef(mesh.get(), refs[1]));
    EXPECT_EQ(TileAtCell(mesh.get(), 0, 1, 0), TileOfRef(mesh.get(), refs[2]));

    // Occupied cell, no free slot, an occupied wanted slot.
    std::vector<uint8_t> again = BuildNavTile(desc, 0, 0);
    // The three slots are full as well, so the plain failure shows that the cell is checked before
    // the slots.
    EXPECT_EQ(InsertTile(mesh.get(), again.data(), int(again.size()), 0, 0, nullptr), kNavFailure);
    std::vector<uint8_t> fourth = BuildNavTile(desc, 1, 1);
    EXPECT_EQ(InsertTile(mesh.get(), fourth.data(), int(fourth.size()), 0, 0, nullptr), 0x80000004u);

    uint8_t* data = nullptr;
    int size = 0;
    ASSERT_EQ(DetachTile(mesh.get(), refs[1], &data, &size), kNavSuccess);
    // The mesh uses the caller's buffer in place, so the buffer must stay put while its tile is in
    // the mesh.
    EXPECT_EQ(data, tiles[1].data());
    EXPECT_EQ(DetachTile(mesh.get(), refs[1], &data, &size), 0x80000008u);
    // The wanted slot counts even when another is free: refs[0] is still taken, refs[1] was just
    // emptied.
    EXPECT_EQ(InsertTile(mesh.get(), fourth.data(), int(fourth.size()), 0, refs[0], nullptr), 0x80000004u);
    EXPECT_EQ(InsertTile(mesh.get(), fourth.data(), int(fourth.size()), 0, refs[1], nullptr), kNavSuccess);
}

TEST(NavMeshTiles, BoxSearchesBatchPolygonsAndMissOutsideTheRange)
{
    NavGridDesc desc = FlatTestGrid(1, 8);
    for (bool tree : {true, false})
    {
        desc.boundingTree = tree;
        NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(desc));
        // 8 columns by 5 rows of cells: 40 polygons, handed on as 32 and then 8.
        CountingTileCallback inside;
        // Centre and half extents: x from 0.1 to 7.9 and z from 0.1 to 4.9.
        EXPECT_EQ(QueryPolygonsInBox(mesh.get(), Vector3f(4, 0, 2.5f), Vector3f(3.9f, 1, 2.4f), inside), kNavSuccess);
        EXPECT_EQ(inside.batches, (std::vector<int>{32, 8})) << tree;
        CountingTileCallback outside;
        EXPECT_EQ(QueryPolygonsInBox(mesh.get(), Vector3f(100, 0, 100), Vector3f(1, 1, 1), outside), kNavSuccess);
        EXPECT_TRUE(outside.batches.empty());
    }
}

TEST(NavMeshTiles, CellsOfFarPositionsAreClamped)
{
    NavMeshPtr mesh = LoadTestNavMesh(BuildNavTileSet(FlatTestGrid()));
    int x, y;
    CellOfPosition(mesh.get(), Vector3f(1e30f, 0, -1e30f), x, y);
    // The limit is 2^24, up to which a float holds every whole number; 1e30 / 4 would not fit an
    // int.
    EXPECT_EQ(x, 16777216);
    EXPECT_EQ(y, -16777216);
}

TEST(NavMeshNodePool, PoolAndHeap)
{
    dtNodePool pool;
    ASSERT_TRUE(InitNodePool(pool, 1, 1));
    dtNode* first = GetNode(pool, 7);
    ASSERT_NE(first, nullptr);
    // A full pool has no node for a new polygon but still finds the one it holds.
    EXPECT_EQ(GetNode(pool, 8), nullptr);
    EXPECT_EQ(GetNode(pool, 7), first);
    ClearNodePool(pool);
    EXPECT_EQ(FindNode(pool, 7), nullptr);
    FreeNodePool(pool);

    ASSERT_TRUE(InitNodePool(pool, 16, 4));
    dtNodeQueue open;
    ASSERT_TRUE(InitOpenList(open, 16));
    const float totals[] = {5, 3, 3, 9, 1, 4};
    for (int i = 0; i < 6; ++i)
    {
        dtNode* node = GetNode(pool, dtPolyRef(i + 1));
        // The heap orders by total, so it is set before the push. The two equal totals must both
        // come out.
        node->total = totals[i];
        PushOpen(open, node);
    }
    std::vector<float> popped;
    while (open.count)
        popped.push_back(PopOpen(open)->total);
    EXPECT_EQ(popped, (std::vector<float>{1, 3, 3, 4, 5, 9}));
    FreeOpenList(open);
    FreeNodePool(pool);
}
