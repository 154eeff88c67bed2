#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Math/Vector3.h"
#include "Runtime/NavMesh/NavMeshTileBuilder.h"
#include "Runtime/ObjectModel/Object.h"

class GameObject;
class NavMesh;
class NavMeshAgent;
class NavMeshLayers;
class NavMeshManager;
class NavMeshObstacle;
class NavMeshSettings;
class OffMeshLink;
class TimeManager;

// Starts the engine with the navigation and the modules below it (the graphics ones too, for the pixel
// tests), once per test binary.
void StartNavigationTests();

// A scene walking on a mesh the tile builder writes from a grid: its asset, settings, layers and a time
// manager whose frames last 1/30 s; what a test made goes after it.
class NavSceneTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The scene's mesh from the grid (loaded at once).
    void LoadGrid(const NavGridDesc& desc);
    GameObject& MakeObject(const char* name, const Vector3f& position);
    NavMeshAgent& MakeAgent(const char* name, const Vector3f& position);
    NavMeshObstacle& MakeObstacle(const char* name, const Vector3f& position, const Vector3f& halfSize, bool carve);
    OffMeshLink& MakeLink(const Vector3f& start, const Vector3f& end, uint32_t layer = 0);
    // One frame of the navigation step.
    void Step(int frames = 1);
    // A frame without time: the navigation step with a delta time of 0.
    void StepWithoutTime();

    TimeManager* time = nullptr;
    NavMeshLayers* layers = nullptr;
    NavMesh* asset = nullptr;
    NavMeshSettings* settings = nullptr;
    NavMeshManager* manager = nullptr;
    std::vector<InstanceID> made;
};

// A grid of side cells (tiles of 8 cells), every cell walkable unless blocked.
NavGridDesc OpenGrid(int tiles);
void BlockCell(NavGridDesc& desc, int x, int z);
void SetCellArea(NavGridDesc& desc, int x, int z, uint8_t area);
