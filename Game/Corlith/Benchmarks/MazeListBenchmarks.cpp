// The popular list filled with 100 summaries (the cells built, filled and placed by the screen)
// against 100 plain copies of the same cell prefab given the same title texts.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Screens/SelectMazeLogic.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Resources.h"

namespace
{
namespace ZE = ZanthEngine;
constexpr int kListSummaries = 100;

struct MazeListBench
{
    // Loads the catalogue, the atlas and the guide preference before the scene, so the screen
    // finds them when it starts. The controller and its table are looked up after one frame has
    // run.
    MazeListBench()
    {
        // The screen reads the game's catalogue, as the player's resources hold it.
        std::stringstream catalogue;
        catalogue << std::ifstream(ZANTH_GAME_CATALOGUE, std::ios::binary).rdbuf();
        host.LoadCatalogue(catalogue.str());
        ZE::GameObject* atlas = Corlith::Content::NewPrefabRoot("uiAtlas");
        // An atlas without sprites: the prefab is there to be loaded, but no sprite can come from
        // it.
        atlas->AddComponent<Corlith::AtlasStore>()->sprites = Script::NewArray<ZE::Sprite*>(0);
        host.AddPrefab("Atlases/uiAtlas", atlas);
        ZE::PlayerPrefs::SetInt(Script::NewString("mazeListGuideSeen"), 1);
        host.LoadScene("SelectMaze");
        host.Frames(1);
        screen = Corlith::Testing::SceneHost::Find("SelectMazeController")->GetComponent<Corlith::SelectMazeLogic>();
        table = screen->table;
        prefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString("OtherMazeCellPrefab"));
        // Made once and reused every round. The titles run from "Maze 0" to "Maze 99", the same
        // texts the plain copies get.
        for (int i = 0; i < kListSummaries; ++i)
        {
            auto entry = std::make_shared<GSDict>();
            entry->Set("title", GSValue("Maze " + std::to_string(i)));
            entry->Set("mazeId", GSValue("m" + std::to_string(i)));
            entry->Set("userName", GSValue(std::string("Ann")));
            entry->Set("plays", GSValue(i));
            entry->Set("rating", GSValue(3.6));
            summaries.push_back(entry);
        }
    }
    // Returns the screen to an empty list between rounds. The cells are destroyed first because
    // the loop reaches them through the table, which keeps its entries until EmptyTable. `mazes`
    // is static and would otherwise carry its entries into later rounds and benchmarks.
    void Clear()
    {
        for (int32_t i = 0; i < table->CellCount(); ++i)
            ZE::Object::DestroyImmediate(table->CellAt(i));
        table->EmptyTable();
        Corlith::SelectMazeLogic::mazes.clear();
    }
    // Owns the scene that the plain pointers below point into, so they are valid only while it
    // lives.
    Corlith::Testing::SceneHost host;
    Corlith::SelectMazeLogic* screen;
    Corlith::Table* table;
    ZE::GameObject* prefab;
    std::vector<Corlith::DictPtr> summaries;
};

// Only AddSolveCells is timed. Clearing runs with the clock stopped, so every round fills an empty
// list.
void BM_MazeListFill100(benchmark::State& state)
{
    MazeListBench bench;
    for (auto _ : state)
    {
        bench.screen->AddSolveCells(bench.summaries);
        state.PauseTiming();
        bench.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MazeListFill100)->Unit(benchmark::kMillisecond);

// Uses the same prepared screen, but the copies go straight under the table's panel without being
// entered in the table. `made` is therefore what finds them again for removal.
void BM_MazeCellCopies100(benchmark::State& state)
{
    MazeListBench bench;
    std::vector<ZE::GameObject*> made;
    for (auto _ : state)
    {
        for (int i = 0; i < kListSummaries; ++i)
        {
            auto* cell = ZE::Object::Instantiate<ZE::GameObject>(bench.prefab);
            // With false the cell keeps its local placement and is not adjusted to hold its world
            // position.
            cell->get_transform()->SetParent(bench.table->contentPanel->get_transform(), false);
            Corlith::SetChildLabel(cell, "TitleText", "Maze " + std::to_string(i));
            made.push_back(cell);
        }
        state.PauseTiming();
        for (ZE::GameObject* cell : made)
            ZE::Object::DestroyImmediate(cell);
        // The pointers are stale once the cells are destroyed. Clearing keeps the vector's
        // capacity, so only the first round pays for its growth.
        made.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MazeCellCopies100)->Unit(benchmark::kMillisecond);
} // namespace
