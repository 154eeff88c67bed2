// Setting up the build scene of a 16 x 16 maze from its dictionary against making as many sprite
// objects directly.

#include <benchmark/benchmark.h>

#include <vector>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/PlayModes/BuildLogic.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;

constexpr const char* kBuildBenchCatalogue = R"({
  "themes": {"benchTheme": {"items": {
      "wall": {"initialState": "idle", "isWall": 1, "cost": 1, "states": {"idle": {"shadow": "s", "animations": {"idle": ["w"]}}}},
      "start": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["w"]}}}},
      "finish": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["w"]}}}},
      "coin": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["w"]}}}}},
    "path": {"floor": [["f"]], "edge": [["e"]], "bottomEdge": [["e"]], "topCorner": [["e"]], "bottomCorner": [["e"]],
             "wallEdge": [["e"]], "wallCorner": [["e"]], "leftFootsteps": ["x"], "rightFootsteps": ["x"]},
    "background": {"sprites": ["b"], "floaters": {"leaves": {"sprites": ["b"], "minCount": 3, "maxCount": 6, "minScale": 0.5,
                   "maxScale": 1, "minAlpha": 0.4, "maxAlpha": 0.9, "minSpeed": 0.01, "maxSpeed": 0.03, "directionX": 1,
                   "directionY": -0.2}}}}},
  "commonItems": {"prizes": {"cup": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["w"]}}}}}},
  "coinRuns": [["coin", "coin"]]
})";

// A 4 x 4 sprite over its whole texture, with the pivot in the middle. The name has to be set
// here, as the sprites are later asked for by name, as in GetSprite("w").
ZE::Sprite* BenchSprite(const char* name)
{
    ZE::Texture2D* texture = ZE::Texture2D::New(4, 4);
    texture->Apply();
    ZE::Sprite* sprite = ZE::Sprite::Create(texture, ZE::Rect(0, 0, 4, 4), ZE::Vector2(0.5f, 0.5f), 100);
    sprite->set_name(Script::NewString(name));
    return sprite;
}

// Registers an atlas prefab under "Atlases/" with one sprite for each name the bench catalogue
// uses. A sprite name added to the catalogue has to be added here too, and the array's length and
// the loop's bound are both a literal 6.
void BenchAtlas(Testing::SceneHost& host, const char* name)
{
    ZE::GameObject* root = Content::NewPrefabRoot(name);
    auto* store = root->AddComponent<AtlasStore>();
    const char* names[] = {"w", "s", "f", "e", "x", "b"};
    store->sprites = Script::NewArray<ZE::Sprite*>(6);
    for (int32_t i = 0; i < 6; ++i)
        store->sprites->At<ZE::Sprite*>(i) = BenchSprite(names[i]);
    host.AddPrefab(std::string("Atlases/") + name, root);
}

struct BuildBench
{
    // The catalogue and both atlases are loaded before the maze dictionary is made. "benchTheme"
    // has to be the same in the catalogue, the atlas and the dictionary, and "cup" has to be one
    // of the catalogue's prizes.
    BuildBench()
    {
        host.LoadCatalogue(kBuildBenchCatalogue);
        BenchAtlas(host, "benchTheme");
        BenchAtlas(host, "uiAtlas");
        PlayerRecord::unlockedPrizes = {"cup"};
        const std::string title = "Bench";
        dictionary = MazeSerialization::NewMazeDictionary(16, 16, "benchTheme", &title, &title, false);
    }
    Testing::SceneHost host;
    DictPtr dictionary;
};

// Searches the whole scene for sprite renderers, so both benchmarks call it outside the timed
// part.
int32_t SpriteObjectCount()
{
    return ZE::Object::FindObjectsOfType(Script::TypeOf<ZE::SpriteRenderer>())->get_Length();
}

// Timed are the load of the build scene and its first frame. Counting and unloading happen with
// the clock stopped.
void BM_BuildSceneOfA16x16Maze(benchmark::State& state)
{
    BuildBench bench;
    int32_t sprites = 0;
    for (auto _ : state)
    {
        PlayerRecord::currentMaze = bench.dictionary;
        bench.host.LoadScene("Build");
        bench.host.Frame();
        state.PauseTiming();
        sprites = SpriteObjectCount();
        // Leaves the build scene, so the next round loads it afresh and does not find it already
        // open.
        bench.host.LoadScene("Empty");
        state.ResumeTiming();
    }
    state.counters["sprites"] = double(sprites);
    // The current maze is global and would otherwise stay set for the next benchmark.
    PlayerRecord::currentMaze = nullptr;
}
BENCHMARK(BM_BuildSceneOfA16x16Maze)->Unit(benchmark::kMillisecond);

// Builds the real scene once, untimed, to learn how many sprite objects it makes, then times
// making that number by hand. The count follows the scene, so the two stay comparable when the
// scene changes.
void BM_AsManySpriteObjectsDirectly(benchmark::State& state)
{
    BuildBench bench;
    PlayerRecord::currentMaze = bench.dictionary;
    bench.host.LoadScene("Build");
    bench.host.Frame();
    const int32_t count = SpriteObjectCount();
    bench.host.LoadScene("Empty");
    // Fetched once before the loop, so the lookup by name is not part of the time.
    ZE::Sprite* sprite = SpriteStore::GetSprite("w");
    for (auto _ : state)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            ZE::GameObject* made = ZE::GameObject::New("MazePiece");
            made->AddComponent<ZE::SpriteRenderer>()->set_sprite(sprite);
        }
        // The scene benchmark also runs one frame a round, so both times include it.
        bench.host.Frame();
        state.PauseTiming();
        // Drops the round's objects. Without this they would pile up, and the frame in round n
        // would carry n times `count` of them.
        bench.host.LoadScene("Empty");
        state.ResumeTiming();
    }
    state.counters["sprites"] = double(count);
    PlayerRecord::currentMaze = nullptr;
}
BENCHMARK(BM_AsManySpriteObjectsDirectly)->Unit(benchmark::kMillisecond);
} // namespace
