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

// The sprite names of a catalogue, as its data is built: the values under the keys that name sprites
// (however deeply listed), outside the keys whose values never do. Names with placeholders ("[1]" a
// body prefix, "[2]" a head prefix, "[3]" a skin) are the hero's frames, single sprites.
struct CatalogueSprites
{
    std::map<std::string, std::set<std::string>> atlases; // the themes' own, and "uiAtlas" for the rest
    std::set<std::string> singles;                         // by name under "Sprites/"
};

void CollectSpriteNames(const GSValue& value, bool naming, std::set<std::string>& names,
                        std::set<std::string>& templates)
{
    static const std::set<std::string, std::less<>> kNaming = {
        "animations", "frames", "thumb", "shadow", "shadowSprite", "sprites", "fragments", "defaultFragments", "edge",
        "floor", "bottomEdge", "topCorner", "bottomCorner", "wallEdge", "wallCorner", "leftFootsteps", "rightFootsteps",
        "flyFrames", "deathFrames", "animateOnce"};
    static const std::set<std::string, std::less<>> kNamingNothing = {"actions", "carrierActions", "nextActions", "sound",
                                                                      "missions", "stats", "shares"};
    if (value.IsString() && naming && !value.AsString().empty())
        (value.AsString().find('[') != std::string::npos ? templates : names).insert(value.AsString());
    else if (value.IsList())
        for (const GSValue& item : *value.AsList().list)
            CollectSpriteNames(item, naming, names, templates);
    else if (value.IsDict())
        for (const auto& [key, item] : *value.AsDict().dict)
            if (kNamingNothing.count(key) == 0)
                CollectSpriteNames(item, naming || kNaming.count(key) != 0, names, templates);
}

CatalogueSprites CollectCatalogueSprites(const GSDict& catalogue)
{
    CatalogueSprites sprites;
    std::set<std::string> templates;
    for (const auto& [key, value] : catalogue)
        if (key == "themes" && value.IsDict())
            for (const auto& [theme, data] : *value.AsDict().dict)
                CollectSpriteNames(data, false, sprites.atlases[theme], templates);
        else
            CollectSpriteNames(value, false, sprites.atlases["uiAtlas"], templates);
    for (const std::string& name : CodeSpriteNames())
        sprites.atlases["uiAtlas"].insert(name);
    std::vector<std::string> prefixes;
    if (const GSValue* series = catalogue.Find("characters"); series != nullptr && series->IsDict())
        for (const auto& [seriesName, members] : *series->AsDict().dict)
        {
            if (!members.IsDict())
                continue;
            for (const auto& [name, character] : *members.AsDict().dict)
                if (const GSValue* prefix = character.IsDict() ? character.AsDict().dict->Find("prefix") : nullptr;
                    prefix != nullptr && prefix->IsString() && !prefix->AsString().empty())
                    prefixes.push_back(prefix->AsString());
        }
    // Every way of filling the placeholders, one after the other.
    for (const std::string& frame : templates)
    {
        std::vector<std::string> names{frame};
        for (int n = 1; n <= 3; ++n)
        {
            std::vector<std::string> options;
            if (n == 3)
                for (int skin = 1; skin <= 3; ++skin)
                    options.push_back("skin" + std::to_string(skin));
            else
                for (const std::string& prefix : prefixes)
                    options.push_back(prefix + (n == 1 ? "BodyPart" : "HeadPart"));
            const std::string placeholder = "[" + std::to_string(n) + "]";
            std::vector<std::string> filled;
            for (const std::string& name : names)
            {
                const std::size_t at = name.find(placeholder);
                if (at == std::string::npos)
                    filled.push_back(name);
                else
                    for (const std::string& option : options)
                        filled.push_back(std::string(name).replace(at, placeholder.size(), option));
            }
            names = std::move(filled);
        }
        sprites.singles.insert(names.begin(), names.end());
    }
    return sprites;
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
    // Every sprite the game's data holds for that catalogue: the themes' atlases, the interface's and
    // the hero's frames.
    const CatalogueSprites sprites = CollectCatalogueSprites(*Corlith::Data::get_data());
    for (const auto& [atlas, names] : sprites.atlases)
        AddAtlas(host, atlas.c_str(), {names.begin(), names.end()});
    for (const std::string& name : sprites.singles)
        host.AddResource("Sprites/" + name, SceneHost::OneColourSprite(name.c_str(), 32, 32, ZE::Color(1, 0, 0, 1), 32));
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
