// One frame of the solve screen on a 16 x 16 maze with the hero walking, updated and drawn headless,
// against the same sprites drawn with no game behaviours.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Backend/GSValue.h"
#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/PlayModes/SolveLogic.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace
{
namespace ZE = ZanthEngine;
using Corlith::Testing::SceneHost;

constexpr const char* kSolveBenchCatalogue = R"({
  "themes": {"forest": {"items": {}, "path": {"floor": [["tile"]], "edge": [["tile"]], "bottomEdge": [["tile"]], "topCorner": [["tile"]],
                                  "bottomCorner": [["tile"]], "wallEdge": [["tile"]], "wallCorner": [["tile"]],
                                  "leftFootsteps": ["tile"], "rightFootsteps": ["tile"]},
                        "background": {"sprites": ["tile"], "floaters": {"leaves": {"sprites": ["tile"], "minCount": 3,
                                       "maxCount": 6, "minScale": 0.5, "maxScale": 1, "minAlpha": 0.4, "maxAlpha": 0.9,
                                       "minSpeed": 0.01, "maxSpeed": 0.03, "directionX": 1, "directionY": -0.2}}}}},
  "commonItems": {
    "base": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["tile"]}}}},
    "stone": {"parent": "base", "states": {"idle": {"size": 0.6, "animations": {"idle": ["tile"]}}}},
    "start": {"parent": "base"},
    "hero": {"parent": "base", "states": {"idle": {"size": 0.8, "attributes": ["walker", "hero"],
             "animations": {"idle": [["tile"], ["tile"]], "walk": [["tile", "tile"], ["tile", "tile"]]}}}}
  }
})";

// 16 x 16: the start at the bottom left, a stone on every tile of the odd rows but the first column.
Corlith::DictPtr SolveBenchMaze()
{
    std::string tiles;
    int id = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const char* type = (x == 0 && y == 0) ? "start" : (y % 2 == 1 && x > 0) ? "stone" : nullptr;
            std::string tile = type ? std::string("{\"items\": [{\"type\": \"") + type + "\", \"id\": " + std::to_string(id++) + "}]}" : "{}";
            tiles += (tiles.empty() ? "" : ", ") + tile;
        }
    return Corlith::Data::Parse(R"({"title": "Bench", "mazeId": "bench", "userId": "someone", "theme": "forest",
      "width": 16, "height": 16, "tiles": [)" + tiles + "]}");
}

ZE::Sprite* BenchSprite() { return SceneHost::OneColourSprite("tile", 32, 32, ZE::Color(0.2f, 0.6f, 0.3f, 1), 32); }

// The player gives sprite renderers the built-in sprite material; the host has no built-in resources
// file, so both scenes give every sprite renderer that material themselves.
void UseBenchSpriteMaterial()
{
    // Both kept for the process: the material names its shader by id only, which the leak checker
    // cannot follow.
    static ::Shader* const shader = [] {
        std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/Sprites-Default.shader", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        auto* made = static_cast<::Shader*>(Object::Produce(::Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        made->SetScriptText(EngineString(text.str().c_str()));
        return made;
    }();
    static ::Material* const material = ::Material::CreateMaterial(*shader, 0);
    auto* managed = reinterpret_cast<ZE::Material*>(ObjectToScriptingObject(material));
    System::Array* renderers = ZE::Object::FindObjectsOfType(Script::TypeOf<ZE::SpriteRenderer>());
    for (int32_t i = 0; renderers != nullptr && i < renderers->get_Length(); ++i)
        renderers->At<ZE::SpriteRenderer*>(i)->set_sharedMaterial(managed);
}

// An atlas prefab of one-colour sprites of those names, under "Atlases/<name>".
void AddAtlas(SceneHost& host, const char* atlas, const std::vector<std::string>& names)
{
    ZE::GameObject* root = Corlith::Content::NewPrefabRoot(atlas);
    auto* store = root->AddComponent<Corlith::AtlasStore>();
    store->sprites = Script::NewArray<ZE::Sprite*>(int32_t(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        store->sprites->At<ZE::Sprite*>(int32_t(i)) =
            SceneHost::OneColourSprite(names[i].c_str(), 32, 32, ZE::Color(0.2f, 0.6f, 0.3f, 1), 32);
    host.AddPrefab(std::string("Atlases/") + atlas, root);
}

std::vector<std::string> CodeSpriteNames() { return {std::begin(Corlith::kCodeSpriteNames), std::end(Corlith::kCodeSpriteNames)}; }

void AddBenchAtlas(SceneHost& host)
{
    AddAtlas(host, "forest", {"tile"});
    // The atlas every screen loads: the sprites the game's code names (the hero's speech bubble among them).
    AddAtlas(host, "uiAtlas", CodeSpriteNames());
}

// The solve screen on the benchmark's maze after three seconds, or null.
Corlith::SolveLogic* StandSolveScene(SceneHost& host)
{
    host.LoadCatalogue(kSolveBenchCatalogue);
    AddBenchAtlas(host);
    Corlith::PlayerRecord::userId = "player";
    Corlith::PlayerRecord::currentMaze = SolveBenchMaze();
    host.LoadScene("Solve");
    host.Seconds(3);
    Corlith::SolveLogic* solve = Corlith::SolveLogic::Current();
    return solve != nullptr && solve->hero != nullptr ? solve : nullptr;
}

// What the solve screen draws, for the plain scene to draw the same: each sprite renderer's place and
// sprite, and the camera.
struct DrawnPiece
{
    ZE::Vector3 position;
    ZE::Vector3 scale;
};
struct DrawnScene
{
    std::vector<DrawnPiece> pieces;
    ZE::Vector3 cameraAt{7.5f, 7.5f, -10};
    float cameraSize = 5.5f;
};

DrawnScene CaptureSolveScene()
{
    DrawnScene drawn;
    System::Array* renderers = ZE::Object::FindObjectsOfType(Script::TypeOf<ZE::SpriteRenderer>());
    for (int32_t i = 0; renderers != nullptr && i < renderers->get_Length(); ++i)
    {
        ZE::SpriteRenderer* renderer = renderers->At<ZE::SpriteRenderer*>(i);
        ZE::Transform* transform = renderer->get_transform();
        drawn.pieces.push_back({transform->get_position(), transform->get_lossyScale()});
    }
    if (ZE::Camera* camera = ZE::Camera::get_main())
    {
        drawn.cameraAt = camera->get_transform()->get_position();
        drawn.cameraSize = camera->get_orthographicSize();
    }
    return drawn;
}

void BM_SolveFrameWithTheHeroWalking(benchmark::State& state)
{
    SceneHost host({.graphics = true});
    Corlith::SolveLogic* solve = StandSolveScene(host);
    if (solve == nullptr)
    {
        state.SkipWithError("no solve screen");
        Corlith::PlayerRecord::currentMaze = nullptr;
        return;
    }
    UseBenchSpriteMaterial();
    int turns = 0;
    for (auto _ : state)
    {
        // back and forth along the bottom row, the finger held
        const int x = solve->hero->tile ? solve->hero->tile->coord.x : 0;
        const float held = solve->touchManager->cumDelta0.x;
        if (x >= 15 && held >= 0)
        {
            solve->touchManager->cumDelta0 = ZE::Vector2(-30, 0);
            ++turns;
        }
        else if (x <= 0 && held <= 0)
        {
            solve->touchManager->cumDelta0 = ZE::Vector2(30, 0);
            ++turns;
        }
        host.Frame();
        host.Render();
    }
    state.counters["turns"] = double(turns);
    state.counters["drawn"] = host.HasGraphics() ? 1 : 0;
    state.counters["sprites"] = double(CaptureSolveScene().pieces.size());
    Corlith::PlayerRecord::currentMaze = nullptr;
}
BENCHMARK(BM_SolveFrameWithTheHeroWalking)->Unit(benchmark::kMicrosecond);

// The sprites are those the solve screen shows once stood up, captured here from a solve scene of
// its own and then drawn by plain renderers in a fresh scene.
void BM_TheSameSpritesWithoutGameBehaviours(benchmark::State& state)
{
    DrawnScene drawn;
    {
        SceneHost solveHost({.graphics = true});
        const bool stood = StandSolveScene(solveHost) != nullptr;
        if (stood)
            drawn = CaptureSolveScene();
        Corlith::PlayerRecord::currentMaze = nullptr;
        if (!stood || drawn.pieces.empty())
        {
            state.SkipWithError("no solve screen to draw the sprites of");
            return;
        }
    }
    SceneHost host({.graphics = true});
    ZE::Camera* camera = host.MakeCamera(2 * drawn.cameraSize, drawn.cameraAt.x, drawn.cameraAt.y);
    camera->get_transform()->set_position(drawn.cameraAt);
    ZE::Sprite* sprite = BenchSprite();
    for (const DrawnPiece& piece : drawn.pieces)
    {
        ZE::GameObject* object = host.NewGameObject("piece");
        object->get_transform()->set_position(piece.position);
        object->get_transform()->set_localScale(piece.scale);
        auto* renderer = object->AddComponent<ZE::SpriteRenderer>();
        renderer->set_sprite(sprite);
    }
    UseBenchSpriteMaterial();
    host.Frame();
    for (auto _ : state)
    {
        host.Frame();
        host.Render();
    }
    state.counters["sprites"] = double(drawn.pieces.size());
}
BENCHMARK(BM_TheSameSpritesWithoutGameBehaviours)->Unit(benchmark::kMicrosecond);
// The game's largest level: a massive (16 x 16) maze of the starter theme on the solve screen, with
// the game's own catalogue loaded; walls on every odd row but one gap, coins on the even rows.
Corlith::DictPtr MassiveLevelMaze()
{
    std::string tiles;
    int id = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const char* type = (x == 0 && y == 0)     ? "start"
                               : (x == 15 && y == 15) ? "finish"
                               : y % 2 == 1           ? (x == (y % 4 == 1 ? 15 : 0) ? nullptr : "wall")
                               : x % 3 == 1           ? "coin"
                                                      : nullptr;
            std::string tile = type ? std::string("{\"items\": [{\"type\": \"") + type + "\", \"id\": " + std::to_string(id++) + "}]}" : "{}";
            tiles += (tiles.empty() ? "" : ", ") + tile;
        }
    return Corlith::Data::Parse(R"({"title": "Massive", "mazeId": "massive", "userId": "someone", "theme": "starterTheme",
      "width": 16, "height": 16, "tiles": [)" + tiles + "]}");
}

// A full collection with what that level keeps live after three seconds of play. usedMB is what is
// live (about 2.5 MB); heapMB is the collector's whole heap, which also holds what benchmarks run
// before it left behind (about 4 MB when run alone, 13 to 16 MB after the others).
void BM_CollectWithTheMassiveLevelLive(benchmark::State& state)
{
    SceneHost host;
    std::ifstream file(ZANTH_GAME_CATALOGUE, std::ios::binary);
    std::stringstream catalogue;
    catalogue << file.rdbuf();
    host.LoadCatalogue(catalogue.str());
    host.AddCatalogueSprites();
    Corlith::PlayerRecord::userId = "player";
    // A player's look: the skins are numbered from 1.
    Corlith::PlayerRecord::skin = 1;
    Corlith::PlayerRecord::currentMaze = MassiveLevelMaze();
    host.LoadScene("Solve");
    host.Seconds(3);
    if (Corlith::SolveLogic::Current() == nullptr)
    {
        state.SkipWithError("no solve screen");
        return;
    }
    for (auto _ : state)
        Script::Collect();
    state.counters["heapMB"] = double(Script::GetHeapSize()) / (1024 * 1024);
    state.counters["usedMB"] = double(Script::GetUsedHeapSize()) / (1024 * 1024);
    Corlith::PlayerRecord::currentMaze = nullptr;
}
BENCHMARK(BM_CollectWithTheMassiveLevelLive)->Unit(benchmark::kMillisecond);
} // namespace
