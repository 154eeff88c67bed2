/*
 * Follows the link between the scene's settings, the mesh asset they name and the manager's crowd.
 * Waking the settings puts the crowd on the asset's mesh; rebuilding the asset or clearing the
 * reference takes it off again. Carving is driven by NavigationFrameUpdate and seen through a
 * tile's bounding volume node count, which is 0 while the tile is carved. The tests depend on the
 * order in which settings and asset wake and are destroyed.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"
#include "Runtime/ObjectModel/ManagerContext.h"

namespace
{
// A carving box that asks to be cut once.
class OnceCarvedBox : public INavCarveObstacle
{
public:
    // Answers true once and false from then on, so the carver cuts one hole and does not recut it
    // each frame.
    bool HasChanged() override { return std::exchange(m_Pending, false); }
    void FillCarveData(Matrix4x4f& matrix, Vector3f& halfExtents) override
    {
        // With half extents of 0.3 the box covers 1.2 to 1.8 in x and z, well inside the tile at
        // (0, 0) that the test looks at.
        matrix.SetTranslate(Vector3f(1.5f, 0.5f, 1.5f));
        halfExtents = Vector3f(0.3f, 0.5f, 0.3f);
    }
    int handle = -1;

private:
    bool m_Pending = true;
};

// The scene's settings pointing at an asset made from a 2 x 2 tile grid.
class NavMeshSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        asset = static_cast<NavMesh*>(Object::Produce(ClassID(NavMesh), 0, kMemBaseObject, kCreateObjectDefault));
        NavGridDesc desc;
        desc.tilesX = desc.tilesZ = 2;
        const std::vector<uint8_t> set = BuildNavTileSet(desc);
        asset->m_MeshData.assign(set.begin(), set.end());
        settings = static_cast<NavMeshSettings*>(
            Object::Produce(ClassID(NavMeshSettings), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, settings);
        settings->m_NavMesh = asset;
        manager = GetNavMeshManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // The settings go first, while the asset's mesh still exists, and must leave the manager
        // without a mesh before the asset is destroyed.
        Object::DestroyObject(settings);
        EXPECT_FALSE(manager->HasNavMesh());
        Object::DestroyObject(asset);
    }
    NavMesh* asset = nullptr;
    NavMeshSettings* settings = nullptr;
    NavMeshManager* manager = nullptr;
};
} // namespace

TEST_F(NavMeshSettingsTest, LoadingStartsTheCrowdOnTheAssetsMeshAndItsRebuildStopsIt)
{
    settings->AwakeFromLoad(kAwakeFromLoadQueue);
    ASSERT_TRUE(manager->HasNavMesh());
    EXPECT_EQ(&GetNavMeshSettings(), settings);
    EXPECT_EQ(manager->GetInternalNavMesh(), asset->GetInternalNavMesh());
    EXPECT_EQ(settings->GetInternalNavMesh(), asset->GetInternalNavMesh());
    // Ten agent radii (0.5) as the size: search extents 2, 1.5 and 2 times it.
    EXPECT_EQ(manager->GetCrowd()->searchExtents, Vector3f(10.0f, 7.5f, 10.0f));
    // One row for each avoidance quality from 1 to 4: divisions, rings and depth. Entry 0 is the
    // base the others are compared with, so row i is checked against entry i + 1.
    const uint8_t sampling[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i)
    {
        const ObstacleAvoidanceParams& params = GetAvoidanceParams(*manager->GetCrowd(), i + 1);
        EXPECT_EQ(params.adaptiveDivs, sampling[i][0]);
        EXPECT_EQ(params.adaptiveRings, sampling[i][1]);
        EXPECT_EQ(params.adaptiveDepth, sampling[i][2]);
        EXPECT_EQ(params.velBias, GetAvoidanceParams(*manager->GetCrowd(), 0).velBias);
    }

    // Rebuilding the asset takes the crowd off the old mesh before it is freed.
    asset->Create();
    EXPECT_FALSE(manager->HasNavMesh());
    // After the asset's rebuild the crowd returns only when the settings wake again; here nothing
    // else loads the mesh.
    settings->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_TRUE(manager->HasNavMesh());

    // Settings without an asset, or a mesh without tiles, clear the crowd; the services answer 0.
    settings->m_NavMesh = nullptr;
    settings->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_FALSE(manager->HasNavMesh());
    EXPECT_EQ(settings->SetOffMeshLinkActivated(1, false), 0u);
    EXPECT_EQ(settings->SetOffMeshLinkCostOverride(1, 2.0f), 0u);
    EXPECT_FALSE(settings->IsOffMeshLinkOwnedBy(1, 5));
    dtNavMesh* empty = CreateNavMesh();
    manager->LoadNavMesh(empty, nullptr);
    EXPECT_FALSE(manager->HasNavMesh());
    // The manager refused the mesh without tiles and did not keep it, so it is freed here.
    DestroyNavMesh(empty);
}

TEST_F(NavMeshSettingsTest, AFrameWithoutTimeStillCarves)
{
    settings->AwakeFromLoad(kAwakeFromLoadQueue);
    OnceCarvedBox box;
    manager->GetCarving()->AddObstacle(&box, box.handle);
    const dtMeshTile* tile = TileAtCell(asset->GetInternalNavMesh(), 0, 0, 0);
    EXPECT_GT(tile->header->bvNodeCount, 0);
    NavigationFrameUpdate();
    // The tile is looked up again because carving rebuilds it and the earlier pointer may no
    // longer be the tile in the mesh.
    tile = TileAtCell(asset->GetInternalNavMesh(), 0, 0, 0);
    EXPECT_EQ(tile->header->bvNodeCount, 0);
    manager->GetCarving()->RemoveObstacle(box.handle);
    NavigationFrameUpdate();
    // With the obstacle gone, the next update gives the tile its uncarved form back.
    EXPECT_GT(TileAtCell(asset->GetInternalNavMesh(), 0, 0, 0)->header->bvNodeCount, 0);
}

TEST_F(NavMeshSettingsTest, AnAssetWokenAfterTheSettingsBringsTheCrowdOntoItsNewMesh)
{
    // A scene's managers wake before its assets: the asset's own rebuild must not leave the scene without.
    settings->AwakeFromLoad(kAwakeFromLoadQueue);
    // Waking the asset builds its mesh anew, which takes the crowd off the old one. The settings
    // are not woken a second time, so the asset's wake must itself put the crowd on the new mesh.
    asset->AwakeFromLoad(kAwakeFromLoadQueue);
    ASSERT_TRUE(manager->HasNavMesh());
    EXPECT_EQ(manager->GetInternalNavMesh(), asset->GetInternalNavMesh());
}
