/*
 * Checks how a mesh asset turns its stored bytes and heightmaps into a runtime mesh, a query and a
 * height query, and how it is written and read back. Tests fill the stored fields, or read them
 * from bytes, and call AwakeFromLoad where runtime data is needed. Heights are tested through a
 * stand-alone HeightMeshQuery with a scripted terrain manager behind the global interface pointer.
 * The last test reads heightmaps that stay inside a resource image, so the image has to outlive
 * the asset that points into it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

namespace
{
// The caller owns the result and must end it with Object::DestroyObject.
NavMesh* NewNavMeshAsset()
{
    return static_cast<NavMesh*>(Object::Produce(ClassID(NavMesh), 0, kMemBaseObject, kCreateObjectDefault));
}

// Two by two tiles, which is where the tile count of 4 after the round trip comes from.
std::vector<uint8_t> GridTileSet()
{
    NavGridDesc desc;
    desc.tilesX = desc.tilesZ = 2;
    return BuildNavTileSet(desc);
}

// Terrains that answer one height wherever they cover, and remember the point they were asked at.
class FixedHeightTerrains : public ITerrainManager
{
public:
    bool GetInterpolatedHeight(Object*, const float*, const float point[3], float& height) override
    {
        // Recorded before the coverage check, so the point asked for is known even when the answer
        // is no.
        askedY = point[1];
        if (!covers)
            return false;
        height = answer;
        return true;
    }
    bool covers = true;
    float answer = 0.0f;
    float askedY = 0.0f;
};
} // namespace

TEST(NavMeshAsset, RuntimeDataFollowsTheStoredTileSetAndTerrains)
{
    const std::vector<uint8_t> set = GridTileSet();
    std::vector<uint8_t> damaged = set;
    // Damaging the first byte alone is enough for the tile set to be refused.
    damaged[0] ^= 0xFF;
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* bytes;
        int heightmaps;
        bool mesh;
        // Whether the asset should have its own height query, which takes both a mesh and at least
        // one heightmap here.
        bool hook;
        size_t failures;
    };
    const std::vector<uint8_t> none;
    const Case cases[] = {
        {"empty", &none, 0, false, false, 0},
        {"damaged", &damaged, 0, false, false, 1},
        {"detail triangles only", &set, 0, true, false, 0},
        {"over a terrain", &set, 1, true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NavMesh* asset = NewNavMeshAsset();
        asset->m_MeshData.assign(c.bytes->begin(), c.bytes->end());
        for (int i = 0; i < c.heightmaps; ++i)
            asset->m_Heightmaps.push_back(HeightmapData());
        LogCapture capture;
        asset->AwakeFromLoad(kAwakeFromLoadQueue);
        // An empty tile set is no failure: it gives no mesh and no message, while a damaged one
        // gives no mesh and one message.
        EXPECT_EQ(capture.CountContaining("Creating NavMesh failed"), c.failures);
        EXPECT_EQ(asset->GetInternalNavMesh() != nullptr, c.mesh);
        EXPECT_EQ(asset->GetQuery() != nullptr, c.mesh);
        EXPECT_EQ(asset->GetHeightQuery() != nullptr, c.hook);
        // Without a mesh there is no query either, so its members may only be read in this branch.
        if (c.mesh)
        {
            EXPECT_EQ(asset->GetQueryExtents(), Vector3f(0.5f, 2.0f, 0.5f));
            // Compared by address: with no heightmaps the query must use the shared default
            // object, otherwise the asset's own.
            const dtHeightQuery* expected = c.hook ? asset->GetHeightQuery() : &DefaultHeightQuery();
            EXPECT_EQ(asset->GetQuery()->heightQuery, expected);
        }
        Object::DestroyObject(asset);
    }
}

TEST(NavMeshAsset, StoredFormRoundTripsAndNamesItsFields)
{
    NavMesh* asset = NewNavMeshAsset();
    const std::vector<uint8_t> set = GridTileSet();
    asset->m_MeshData.assign(set.begin(), set.end());
    HeightmapData terrain;
    terrain.position = Vector3f(1, 2, 3);
    asset->m_Heightmaps.push_back(terrain);

    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    EXPECT_EQ(tree.m_Type, "NavMesh");
    // In a type tree path, Array.data stands for the element of an array, so this finds the type
    // of one stored byte.
    const TypeTree* bytes = FindTypeTreeByPath(tree, "m_MeshData.Array.data");
    const TypeTree* position = FindTypeTreeByPath(tree, "m_Heightmaps.Array.data.position");
    const TypeTree* terrainData = FindTypeTreeByPath(tree, "m_Heightmaps.Array.data.terrainData");
    ASSERT_TRUE(bytes && position && terrainData);
    EXPECT_EQ(bytes->m_Type, "UInt8");
    EXPECT_EQ(position->m_Type, "Vector3f");
    EXPECT_EQ(position->m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_EQ(terrainData->m_Type, "PPtr<Object>");

    const std::vector<uint8_t> stored = WriteObjectBytes(*asset);
    NavMesh* read = NewNavMeshAsset();
    // The count read must equal the count written; a smaller one would mean that a field was
    // written but not read back.
    EXPECT_EQ(ReadObjectBytes(*read, stored.data(), stored.size()), stored.size());
    // Reading fills the stored fields; waking the object is the step that builds the mesh from
    // them.
    read->AwakeFromLoad(kAwakeFromLoadQueue);
    ASSERT_NE(read->GetInternalNavMesh(), nullptr);
    EXPECT_EQ(read->GetInternalNavMesh()->tileCount, 4);
    ASSERT_EQ(read->m_Heightmaps.size(), 1u);
    EXPECT_EQ(read->m_Heightmaps[0].position, Vector3f(1, 2, 3));
    Object::DestroyObject(read);
    Object::DestroyObject(asset);
}

// Flat ground at height 0; heights are probed 1 above the asked position.
TEST(NavHeightMeshQuery, TheCloserOfHeightMeshAndTerrainWinsAndTheTerrainOnATie)
{
    NavMesh* asset = NewNavMeshAsset();
    const std::vector<uint8_t> set = GridTileSet();
    asset->m_MeshData.assign(set.begin(), set.end());
    asset->m_Heightmaps.push_back(HeightmapData());
    asset->AwakeFromLoad(kAwakeFromLoadQueue);
    ASSERT_NE(asset->GetHeightQuery(), nullptr);
    HeightMeshQuery query;
    // The 1.0 is how far above the asked position heights are probed, which the askedY check below
    // relies on.
    query.Init(&asset->m_Heightmaps, 1.0f);
    const dtMeshTile* tile = TileAtCell(asset->GetInternalNavMesh(), 0, 0, 0);
    const NavPoly* cell = &tile->polys[0]; // the cell [0, 1] x [0, 1]

    FixedHeightTerrains terrains;
    SetITerrainManager(&terrains);
    struct Case
    {
        const char* name;
        Vector3f position;
        bool covers;
        float terrain;
        dtStatus status;
        float height;
    };
    // The distance is measured from the probe, at y 1 for the first four cases. Ground at 0 is 1
    // away, so terrain at 2.0 ties and wins, 1.5 is nearer at 0.5, and 3.0 loses at 2. Off the
    // polygon the mesh has no height, so even a terrain at -7 is taken; with no terrain as well,
    // the call fails and hands back the asked height, 0.25.
    const Case cases[] = {
        {"tie", Vector3f(0.5f, 0, 0.5f), true, 2.0f, kNavSuccess, 2.0f},
        {"terrain closer", Vector3f(0.5f, 0, 0.5f), true, 1.5f, kNavSuccess, 1.5f},
        {"mesh closer", Vector3f(0.5f, 0, 0.5f), true, 3.0f, kNavSuccess, 0.0f},
        {"no terrain there", Vector3f(0.5f, 0, 0.5f), false, 0.0f, kNavSuccess, 0.0f},
        {"off the polygon over a terrain", Vector3f(2.5f, 0.25f, 2.5f), true, -7.0f, kNavSuccess, -7.0f},
        {"off the polygon and any terrain", Vector3f(2.5f, 0.25f, 2.5f), false, 0.0f, kNavFailure, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        terrains.covers = c.covers;
        terrains.answer = c.terrain;
        // No case expects 99, so an output that was never written shows up, in the failing case
        // too.
        float height = 99.0f;
        EXPECT_EQ(query.GetHeight(tile, cell, c.position, &height), c.status);
        EXPECT_EQ(height, c.height);
        // The terrain is asked at the raised point in each case, also when the mesh's height wins.
        EXPECT_EQ(terrains.askedY, c.position.y + 1.0f);
    }
    // The terrains are a local of this test, so the global pointer is cleared before they go.
    SetITerrainManager(nullptr);
    Object::DestroyObject(asset);
}

TEST(NavMeshAsset, HeightmapsKeptInAResourceImageAreReadInPlace)
{
    // The image: 16 bytes of something else, then two heightmaps as they lie in memory.
    HeightmapData stored[2];
    stored[0].position = Vector3f(1, 2, 3);
    stored[1].position = Vector3f(-4, 5, 6);
    // The filler is not zero, so a read from the wrong offset does not pass for an empty
    // heightmap.
    std::vector<uint8_t> image(16 + sizeof(stored), 0xAB);
    std::memcpy(image.data() + 16, stored, sizeof(stored));
    TemporaryFolder folder;
    const std::string path = folder.Path("level.resS");
    {
        // The stream lives in its own scope: it is flushed and closed before the image opens the
        // same file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    ResourceImage resources(path.c_str(), false);

    // The object: an empty name, no tile set, then the heightmaps' count and offset into the image.
    const struct
    {
        int32_t count, offset;
        size_t read;
        // A count of 0 is valid and silent. Refused with one error each are a negative count, two
        // heightmaps at offset 18, which end 2 bytes past the image, and three at 16, where the
        // image holds only two.
        size_t errors;
    } cases[] = {{2, 16, 2, 0}, {0, 0, 0, 0}, {-1, 16, 0, 1}, {2, 18, 0, 1}, {3, 16, 0, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count * 100 + c.offset);
        const int32_t fields[] = {0, 0, c.count, c.offset};
        std::vector<uint8_t> object(reinterpret_cast<const uint8_t*>(fields),
                                    reinterpret_cast<const uint8_t*>(fields) + sizeof(fields));
        uint8_t* blocks[1] = {object.data()};
        // The whole object is one block, so the read never crosses a block boundary.
        MemoryCacherReadBlocks cacher(blocks, object.size(), object.size());
        BinaryReadTransfer reader;
        reader.GetCachedReader().InitRead(cacher, 0, object.size());
        // Must be set before the transfer, since the heightmaps' offset is resolved against the
        // active image.
        reader.GetCachedReader().SetActiveResourceImage(&resources);
        NavMesh* asset = NewNavMeshAsset();
        LogCapture capture;
        asset->TransferRead(reader);
        // The object is consumed to its end for refused heightmaps as well, so whatever is read
        // next would start at the right place.
        EXPECT_EQ(reader.GetCachedReader().EndReadGetPosition(), object.size());
        ASSERT_EQ(asset->m_Heightmaps.size(), c.read);
        EXPECT_EQ(capture.Count(), c.errors);
        if (c.read == 2)
        {
            // The array borrows the image's memory instead of copying it. The image is declared
            // outside the loop and so outlives each asset that points into it.
            EXPECT_FALSE(asset->m_Heightmaps.owns_data());
            EXPECT_EQ(asset->m_Heightmaps.data(), reinterpret_cast<const HeightmapData*>(resources.GetData() + 16));
            EXPECT_EQ(asset->m_Heightmaps[1].position, Vector3f(-4, 5, 6));
        }
        Object::DestroyObject(asset);
    }
}
