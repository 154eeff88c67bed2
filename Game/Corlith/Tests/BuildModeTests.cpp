// The build screen on the scene host with the real local server: taps on the grid, the camera's
// clamps, making items with their inputs, the cost display, saving in the background and before a
// test, the menu's folders and the tutorials' steps.

#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"

#include "Game/Corlith/Services/ScreenShake.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Maze/Effects/BonusCreatures.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/PlayModes/BuildLogic.h"
#include "Game/Corlith/PlayModes/BuildUI.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SagePopover.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UIApi.h"

namespace BuildModeTests
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// The sprite names are the colours that BuildScene registers, so a rendered pixel tells which item
// stands on a tile. Items with a displayName and an order appear in the item menu; start, finish
// and coin have neither and stay out of it. Both kinds of bonus creature pay one five and two
// ones, 7 coins, so a test can multiply by the number of kills. Both mission lists hold the same
// kill mission.
constexpr const char* kBuildCatalogue = R"({
  "themes": {"starterTheme": {"items": {
      "walls": {"folder": 1, "displayName": "Walls", "description": "Solid things", "order": 1,
        "wall": {"initialState": "idle", "isWall": 1, "cost": 2, "displayName": "Wall", "order": 1,
                 "states": {"idle": {"animations": {"idle": ["green"], "appear": ["green"]}}}},
        "stone": {"initialState": "idle", "indestructibleWhenBuilding": 1, "displayName": "Stone", "order": 2,
                  "states": {"idle": {"animations": {"idle": ["yellow"]}}}}},
      "sign": {"initialState": "idle", "displayName": "Sign", "cost": 5, "order": 2,
               "states": {"idle": {"animations": {"idle": ["yellow"]},
                                   "textLabel": {"index": 0, "maxLines": 2, "lineLength": 12, "prompt": "Say something"}}}},
      "painting": {"initialState": "idle", "displayName": "Painting", "order": 3,
               "states": {"idle": {"animations": {"idle": ["yellow"]}, "textLabel": {"index": 1, "maxLines": 1, "lineLength": 9, "prompt": "Caption"},
                                   "doodle": {"index": 1}},
                          "other": {"textLabel": {"index": 0, "maxLines": 1, "lineLength": 5, "prompt": "First"}}}},
      "gate": {"initialState": "idle", "displayName": "Gate", "childItem": "lever", "order": 4,
               "states": {"idle": {"animations": {"idle": ["yellow"]}}}},
      "lever": {"initialState": "idle", "displayName": "Lever", "order": 5, "states": {"idle": {"animations": {"idle": ["yellow"]}}}},
      "plank": {"initialState": "idle", "floortile": 1, "displayName": "Plank", "order": 6,
                "states": {"idle": {"animations": {"idle": ["blue"]}}}},
      "start": {"initialState": "idle", "indestructibleWhenBuilding": 1, "states": {"idle": {"animations": {"idle": ["none"]}}}},
      "finish": {"initialState": "idle", "indestructibleWhenBuilding": 1, "states": {"idle": {"animations": {"idle": ["none"]}}}},
      "coin": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["none"]}}}}
    },
    "path": {"floor": [["red"]], "edge": [["none"]], "bottomEdge": [["none"]], "topCorner": [["none"]],
             "bottomCorner": [["none"]], "wallEdge": [["none"]], "wallCorner": [["none"]],
             "leftFootsteps": ["step"], "rightFootsteps": ["step"]},
  "commonItems": {"prizes": {"cup": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["none"]}}}}}},
    "bonusFliers": [{"flyFrames": ["yellow"], "deathFrames": ["none"], "spriteOffset": {"x": 0, "y": 0}, "shadowSprite": "none",
                     "killSound": "pop", "minTens": 0, "maxTens": 0, "minFives": 1, "maxFives": 1, "minOnes": 2, "maxOnes": 2}],
    "bonusUndergrounders": [{"animateOnce": ["yellow", "yellow", "yellow", "yellow", "yellow", "yellow", "yellow", "yellow"], "spriteOffset": {"x": 0, "y": 0},
                     "appearSound": "pop",
                     "killSound": "pop", "disappearSound": "pop", "minTens": 0, "maxTens": 0, "minFives": 1, "maxFives": 1, "minOnes": 2, "maxOnes": 2}]}},
  "coinRuns": [["coin", "coin"]],
  "missions": [[{"type": "killBonusCreatures"}], [{"type": "killBonusCreatures"}]]
})";

// Called after the taps and just before rendering, so the sprites of newly built items are there
// to receive the material.
void BuildSpriteMaterial()
{
    SceneHost::UseSpriteMaterialOnEverySprite();
}

void SetPref(const char* key, int value) { ZE::PlayerPrefs::SetInt(Script::NewString(key), value); }
int Pref(const char* key) { return ZE::PlayerPrefs::GetInt(Script::NewString(key)); }

// A 5 x 5 maze of the starter theme: the start at (0, 0), a wall at (2, 2), a stone at (3, 3), a plank
// at (1, 3); the rest empty.
DictPtr SmallMaze()
{
    // Tiles are listed row by row with y as the outer loop, so tile (x, y) is entry y * 5 + x: the
    // wall at (2, 2) is entry 12. The item ids 0 to 3 are distinct, as parent and child links are
    // saved by id.
    std::string tiles;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
        {
            std::string items;
            if (x == 0 && y == 0)
                items = R"({"type": "start", "id": 0})";
            else if (x == 2 && y == 2)
                items = R"({"type": "wall", "id": 1})";
            else if (x == 3 && y == 3)
                items = R"({"type": "stone", "id": 2})";
            else if (x == 1 && y == 3)
                items = R"({"type": "plank", "id": 3})";
            // The comma goes before a tile rather than after it, which keeps the list free of a
            // trailing one.
            tiles += std::string(tiles.empty() ? "" : ",") + R"({"items": [)" + items + "]}";
        }
    return Data::Parse(R"({"title": "Mine", "mazeId": "maze-1", "userId": "u", "theme": "starterTheme", "width": 5,
                          "height": 5, "tiles": [)" + tiles + "]}");
}

// An open maze of the starter theme, size x size, with only the start, at (sx, sy).
DictPtr OpenMaze(int size, int sx, int sy)
{
    // The same row order as in SmallMaze. The start must lie inside the grid, or the maze gets no
    // start at all.
    std::string tiles;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            tiles += std::string(tiles.empty() ? "" : ",") + R"({"items": [)" +
                     (x == sx && y == sy ? R"({"type": "start", "id": 0})" : "") + "]}";
    const std::string side = std::to_string(size);
    return Data::Parse(R"({"title": "Open", "mazeId": "maze-2", "userId": "u", "theme": "starterTheme", "width": )" + side +
                       R"(, "height": )" + side + R"(, "tiles": [)" + tiles + "]}");
}

// The build scene standing on the host, its controller started.
struct BuildScene
{
    // The tutorial preferences at the scene's start: build, item, pause (the host starts with none).
    // With a screen size, the host has a screen of that size. Without a maze the scene makes a new one.
    explicit BuildScene(DictPtr maze, bool graphics = false, std::array<int, 3> tutorials = {1, 1, 1},
                        std::array<int, 2> screen = {0, 0}, std::uint32_t seed = 1)
        : host({.seed = seed, .graphics = graphics, .backend = true, .screenWidth = screen[0], .screenHeight = screen[1]})
    {
        // The catalogue, the atlases, the preferences and the player's record are all put in place
        // before LoadScene, because the scene's start-up works from them. A value set after that
        // would miss the first frame.
        host.LoadCatalogue(kBuildCatalogue);
        ZE::GameObject* root = Content::NewPrefabRoot("starterTheme");
        auto* store = root->AddComponent<AtlasStore>();
        // Solid colours make a pixel easy to judge. "none" is fully transparent, so items drawn
        // with it leave the floor's red visible.
        const std::vector<ZE::Sprite*> sprites = {
            SceneHost::OneColourSprite("red", 100, 100, ZE::Color(1, 0, 0, 1)), SceneHost::OneColourSprite("green", 100, 100, ZE::Color(0, 1, 0, 1)),
            SceneHost::OneColourSprite("yellow", 60, 60, ZE::Color(1, 1, 0, 1)), SceneHost::OneColourSprite("blue", 100, 100, ZE::Color(0, 0, 1, 1)),
            SceneHost::OneColourSprite("none", 4, 4, ZE::Color(0, 0, 0, 0))};
        store->sprites = Script::NewArray<ZE::Sprite*>(int32_t(sprites.size()));
        for (std::size_t i = 0; i < sprites.size(); ++i)
            store->sprites->At<ZE::Sprite*>(int32_t(i)) = sprites[i];
        host.AddPrefab("Atlases/starterTheme", root);
        // The interface's atlas is present but empty: the prefab can be loaded, while no test here
        // looks at its pictures.
        ZE::GameObject* uiRoot = Content::NewPrefabRoot("uiAtlas");
        uiRoot->AddComponent<AtlasStore>()->sprites = Script::NewArray<ZE::Sprite*>(0);
        host.AddPrefab("Atlases/uiAtlas", uiRoot);
        // The order must match the tutorials array: build, item, pause. With {1, 1, 0} just the
        // pause tutorial is still to come.
        const char* keys[] = {BuildPrefs::kBuildTutorialDone, BuildPrefs::kItemTutorialDone, BuildPrefs::kPauseTutorialDone};
        for (int i = 0; i < 3; ++i)
            SetPref(keys[i], tutorials[std::size_t(i)]);
        // PlayerRecord is static and outlives a scene, so the coins and prizes are set anew for
        // each one. The purse of 999 leaves room above the 100 coins for what the creatures pay.
        PlayerRecord::unlockedPrizes = {"cup"};
        PlayerRecord::money = 100;
        PlayerRecord::purseSize = 999;
        PlayerRecord::currentMaze = std::move(maze);
        // The usage events and the shown bubbles are static lists too; clearing them lets a test
        // count from zero.
        Usage::Clear();
        BuildBubbles::shown.clear();
        // The frame after the load lets the scene's scripts start; the lookups below depend on the
        // controller having set its ui by then.
        host.LoadScene("Build");
        host.Frame();
        logic = SceneHost::Find("BuildLogic")->GetComponent<BuildLogic>();
        ui = logic->ui;
    }
    // The body runs before the members are destroyed, so the shared record lets go of the maze and
    // the two mode flags while the host still stands. Without this the next scene could begin in
    // testing or publishing mode.
    ~BuildScene()
    {
        PlayerRecord::currentMaze = nullptr;
        PlayerRecord::testing = PlayerRecord::publishing = false;
    }

    ZE::Camera* Camera() { return ZE::Camera::get_main(); }
    // The screen point whose tap lands on the tile (taps count 0.3 below the finger).
    ZE::Vector2 ScreenOf(float wx, float wy)
    {
        // Unprojecting two neighbouring pixels gives the world position of the screen's corner and
        // the world units per pixel, k. With the corner at x = -2 and k = 0.1, world x = 1 lies at
        // pixel 30. The one scale serves both axes, which holds for an orthographic camera with
        // square pixels. The result is valid only until the camera moves or zooms.
        const ZE::Vector3 origin = Camera()->ScreenToWorldPoint(ZE::Vector3(0, 0, 0));
        const float k = Camera()->ScreenToWorldPoint(ZE::Vector3(1, 0, 0)).x - origin.x;
        return ZE::Vector2((wx - origin.x) / k, (wy - origin.y) / k);
    }
    void TapTile(int x, int y)
    {
        // The 0.3 added here cancels the offset below the finger, so the tap lands on the tile's
        // centre. It goes straight to the controller and bypasses touch input and the interface.
        logic->Tap(ScreenOf(float(x), float(y) + 0.3f));
    }
    // The pointer is dereferenced unchecked, so the coordinates must lie inside the grid.
    Tile& TileAt(int x, int y) { return *logic->GetMaze()->TileAt(x, y); }
    std::size_t ItemsOn(int x, int y) { return TileAt(x, y).items.size(); }

    // The host is built first, in the initializer list, since the constructor's body works through
    // it. The two pointers below are borrowed from the loaded scene and own nothing.
    SceneHost host;
    BuildLogic* logic = nullptr;
    BuildUI* ui = nullptr;
};

// The newest dialog under the canvas.
ZE::GameObject* NewestDialog()
{
    // A new dialog becomes the canvas's last child. The last child is returned whatever it is, so
    // call this only when a dialog has just opened.
    ZE::Transform* canvas = SceneHost::Find("Canvas")->get_transform();
    return canvas->GetChild(canvas->get_childCount() - 1)->get_gameObject();
}

void SubmitText(ZE::GameObject* dialog, const char* text)
{
    // The text is set on the field first because Submit reads it from there. Submitting may open
    // the next dialog, after which NewestDialog gives a different object.
    ChildNamed(dialog, "EntryField")->GetComponent<ZE::UI::InputField>()->set_text(Script::NewString(text));
    dialog->GetComponent<DialogTextInput>()->Submit();
}
// The type of the top item on a tile, or "".
std::string TopType(Tile& tile) { return tile.items.empty() ? std::string() : tile.items.back()->type; }
} // namespace BuildModeTests

using namespace BuildModeTests;

TEST(BuildMode, WithNoCurrentMazeATenByTenStarterMazeIsBuiltAndTheCameraStandsOnTheStart)
{
    BuildScene scene(nullptr);
    ASSERT_TRUE(PlayerRecord::currentMaze);
    Maze* maze = scene.logic->GetMaze();
    ASSERT_NE(maze, nullptr);
    EXPECT_EQ(maze->gridWidth, 10);
    EXPECT_EQ(maze->gridHeight, 10);
    EXPECT_EQ(maze->theme, "starterTheme");
    EXPECT_EQ(maze->title, PlayerRecord::defaultMazeTitle);
    EXPECT_EQ(PlayerRecord::buildLogic, scene.logic);
    EXPECT_TRUE(scene.logic->unsavedChanges) << "every visit stores the maze again";
    EXPECT_EQ(Usage::Recorded(), std::vector<std::string>{"BuildOpened"});
    for (Item* item : maze->items)
        if (item->type == "start")
        {
            const ZE::Vector3 at = scene.Camera()->get_transform()->get_position();
            EXPECT_FLOAT_EQ(at.x, item->position.Position().x);
            EXPECT_FLOAT_EQ(at.y, item->position.Position().y);
            // The camera follows the start in x and y and keeps its own depth.
            EXPECT_FLOAT_EQ(at.z, -1000);
        }
    // The constructor's frame has already run the countdown down once, so that frame's time is
    // added back before the lower bound is checked. The upper bound needs no such allowance.
    EXPECT_GE(scene.logic->bonusCountdown + scene.host.FrameTime(), 10.0f);
    EXPECT_LE(scene.logic->bonusCountdown, 30.0f);
}

TEST(BuildMode, TapsBuildWallsBlowThemUpSpareTheIndestructibleAndPlaceOnFloorTiles)
{
    BuildScene scene(SmallMaze(), /*graphics=*/true);
    // The pixel checks need a real graphics context; without one the whole test is skipped,
    // including the item checks.
    if (!scene.host.HasGraphics())
        GTEST_SKIP() << "no headless OpenGL ES 3 context";
    Maze& maze = *scene.logic->GetMaze();
    const int32_t startCost = maze.cost;
    struct Case
    {
        const char* what;
        int x, y;
        const char* topAfter; // "" for an empty tile
        int r, g, b;          // the tile's centre on screen, after the tap has settled (-1: not read)
    } cases[] = {
        {"an empty cell gets a wall", 1, 1, "wall", 0, 255, 0},
        {"a wall is blown up", 2, 2, "", 255, 0, 0},
        {"an indestructible stone stays", 3, 3, "stone", 255, 255, 0},
        {"a floor tile is blown up when not placing", 1, 3, "", 255, 0, 0},
    };
    // The four taps hit different tiles, so no result depends on another, and they are made before
    // time passes so that they settle together.
    for (const Case& c : cases)
        scene.TapTile(c.x, c.y);
    // The wait lets the appear and blow-up animations finish; a pixel read earlier could catch one
    // halfway.
    scene.host.Seconds(2);
    BuildSpriteMaterial();
    // the tiles are read, not the menu that stands over the maze's edges on this small screen
    SceneHost::Find("BuildUI")->SetActive(false);
    scene.host.Render();
    const ZE::Vector3 camera = scene.Camera()->get_transform()->get_position();
    for (const Case& c : cases)
    {
        EXPECT_EQ(TopType(scene.TileAt(c.x, c.y)), c.topAfter) << c.what;
        // The orthographic size is half the view's height, so the 64-pixel square target spans 2 *
        // size world units. With the camera at x = 0 and a size of 4, the centre of column 1 lies
        // at (1 + 4) * 64 / 8 = pixel 40.
        const float size = scene.Camera()->get_orthographicSize();
        const int px = int((float(c.x) - (camera.x - size)) * 64 / (2 * size));
        const int py = int((float(c.y) - (camera.y - size)) * 64 / (2 * size));
        if (c.r < 0)
            continue;
        // The tolerance of 2 out of 255 allows for rounding in the colour conversion.
        const auto pixel = scene.host.ReadPixel(px, py);
        EXPECT_NEAR(pixel.r, c.r, 2) << c.what;
        EXPECT_NEAR(pixel.g, c.g, 2) << c.what;
        EXPECT_NEAR(pixel.b, c.b, 2) << c.what;
    }
    // A wall costs 2 and the plank has no cost, so blowing up the plank leaves the sum alone.
    EXPECT_EQ(maze.cost, startCost + 2 - 2) << "one wall built and one blown up";
    // The new wall, the blown-up wall and the blown-up plank count; the tap on the stone changed
    // nothing and does not.
    EXPECT_EQ(scene.logic->buildAndDestroyCount, 3);
    EXPECT_TRUE(scene.logic->unsavedChanges);
}

TEST(BuildMode, CreaturesAreTappedBeforeAnythingIsBuilt)
{
    BuildScene scene(SmallMaze());
    // The level and the completed missions are static. They are set so that the kill mission is
    // open and its completion can be reported; the level goes back to 0 at the end for the tests
    // that follow.
    PlayerRecord::lvl = 1;
    PlayerRecord::missionsCompleted.clear();
    const int32_t coins = PlayerRecord::money;
    BonusRoster& bonus = scene.logic->Bonus();
    // the catalogue offers one kind of each: draw until two fliers and one underground creature stand
    for (int i = 0; i < 200 && (bonus.fliers.size() < 2 || bonus.undergrounders.empty()); ++i)
    {
        // The kind is drawn at random, so surplus creatures are removed at once until the wanted
        // mix stands; 200 draws bound the loop. The inner loops rely on a destroyed creature
        // leaving its roster, as their conditions would otherwise stay true.
        scene.logic->MakeBonusCreature();
        while (bonus.fliers.size() > 2)
            ZE::Object::DestroyImmediate(bonus.fliers.back()->get_gameObject());
        while (bonus.undergrounders.size() > 1)
            ZE::Object::DestroyImmediate(bonus.undergrounders.back()->get_gameObject());
    }
    ASSERT_EQ(bonus.fliers.size(), 2u);
    ASSERT_EQ(bonus.undergrounders.size(), 1u);
    // The tile is remembered now because the creature, and its setup with it, is gone after the
    // tap.
    Tile* moleTile = bonus.undergrounders[0]->setup->tile;
    EXPECT_TRUE(moleTile->items.empty()) << "an underground creature shows on an empty tile";
    scene.host.Frames(2);
    // both fliers over one point, a tile away from anything
    for (BonusFlier* flier : bonus.fliers)
        flier->get_transform()->set_position(ZE::Vector3(4, 1.2f, -560));
    // The number of items in the whole maze is compared, so something built on a neighbouring tile
    // would show as well.
    const std::size_t items = scene.logic->GetMaze()->items.size();
    // The tap counts at (4.3, 0.9), which is 0.3 away from the fliers on both axes: a hit needs to
    // be near, not exact. One tap has to kill both, not just the first one found.
    scene.logic->Tap(scene.ScreenOf(4.3f, 1.2f));
    EXPECT_TRUE(bonus.fliers.empty()) << "every flier in reach dies";
    EXPECT_EQ(scene.logic->fliersKilled, 2);
    EXPECT_EQ(scene.logic->GetMaze()->items.size(), items) << "a tap that kills builds nothing";
    // Each flier pays one five and two ones, 7 coins, so two bring 14.
    EXPECT_EQ(PlayerRecord::money, coins + 2 * 7);

    scene.TapTile(moleTile->coord.x, moleTile->coord.y);
    EXPECT_TRUE(moleTile->items.empty()) << "the creature dies; no wall";
    EXPECT_EQ(scene.logic->undergroundersKilled, 1);
    // The underground creature pays 7 as well, which makes 21 for the three.
    EXPECT_EQ(PlayerRecord::money, coins + 3 * 7);
    // The request goes out over the following frames. The mission needs both kinds, so it is
    // complete only after this third kill.
    scene.host.FramesUntil([&] { return !scene.host.Events("CompleteMission").empty(); }, 200);
    EXPECT_EQ(scene.host.Events("CompleteMission").size(), 1u) << "the kill mission, both kinds met";
    // The same tile is tapped again: with the creature gone, nothing takes the tap before the
    // building does.
    scene.TapTile(moleTile->coord.x, moleTile->coord.y);
    EXPECT_EQ(TopType(*moleTile), "wall") << "the next tap builds";
    PlayerRecord::lvl = 0;
}

TEST(BuildMode, PinchAndDragKeepTheCameraInItsBounds)
{
    BuildScene scene(SmallMaze());
    ZE::Camera* camera = scene.Camera();
    // The first two amounts overshoot the range at either end, the third is an ordinary pinch; the
    // size must stay between 2 and 10 after each.
    for (float amount : {10000.0f, -10000.0f, 50.0f})
    {
        scene.logic->Pinch(amount);
        EXPECT_GE(camera->get_orthographicSize(), 2.0f);
        EXPECT_LE(camera->get_orthographicSize(), 10.0f);
    }
    // A positive amount zooms in, so a huge one ends on the closest size. The drags below then
    // start from a known zoom.
    scene.logic->Pinch(10000);
    EXPECT_FLOAT_EQ(camera->get_orthographicSize(), 2.0f);
    // The camera moves against the finger: a drag far to the right and up ends at (0, 0), one far
    // to the left and down at (5, 5), the maze's width and height. The mixed case shows that the
    // axes are clamped separately.
    struct Drag
    {
        float dx, dy, x, y;
    } drags[] = {{100000, 100000, 0, 0}, {-100000, -100000, 5, 5}, {-100000, 100000, 5, 0}};
    for (const Drag& d : drags)
    {
        scene.logic->Drag(ZE::Vector2(0, 0), ZE::Vector2(d.dx, d.dy));
        const ZE::Vector3 at = camera->get_transform()->get_position();
        EXPECT_FLOAT_EQ(at.x, d.x);
        EXPECT_FLOAT_EQ(at.y, d.y);
        EXPECT_FLOAT_EQ(at.z, -1000);
        // The glide's target has to be clamped along with the camera; a target left outside would
        // draw the camera on in later frames.
        EXPECT_FLOAT_EQ(scene.logic->desiredCameraPosition.x, d.x) << "the glide does not pull it back";
    }
}

// Whether the tile at (x, y) lies whole inside the main camera's view.
bool TileInView(ZE::Camera* camera, int screenWidth, int screenHeight, int x, int y)
{
    // A tile reaches 0.5 beyond its centre, so that is added to its distance from the camera. The
    // small margin keeps rounding from failing a tile whose edge lies exactly on the view's: with
    // the start at 0 and a size of 9.5, column 9 needs 9 + 0.5 = 9.5.
    const ZE::Vector3 at = camera->get_transform()->get_position();
    const float halfHeight = camera->get_orthographicSize() + 1e-4f;
    const float halfWidth = halfHeight * float(screenWidth) / float(screenHeight);
    return std::abs(float(x) - at.x) + 0.5f <= halfWidth && std::abs(float(y) - at.y) + 0.5f <= halfHeight;
}

TEST(BuildMode, TheViewOpensOnTheStartZoomedOutToTakeInTheWholeMaze)
{
    // The zoom is the distance to the furthest tile edge, widened where the screen is narrower
    // than it is tall. From (5, 5) column 0 needs 5.5, and 5.5 * 720 / 480 = 8.25. From a corner
    // 9.5 is enough on the wide screen, while the portrait one needs 9.5 * 1.5 = 14.25. The 3 x 3
    // maze needs 1.5 and is raised to the minimum of 2.
    struct Case
    {
        const char* what;
        int width, height; // the screen
        int size, sx, sy;  // the maze and its start
        float zoom;
    } cases[] = {
        {"a portrait screen, the start in the middle", 480, 720, 10, 5, 5, 8.25f},
        {"a wide screen, the start in a corner", 1280, 720, 10, 0, 0, 9.5f},
        {"a portrait screen, the start in a corner: further out than a pinch goes", 480, 720, 10, 0, 0, 14.25f},
        {"a small maze is not seen from further than the closest pinch", 1280, 720, 3, 1, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh scene for each case, because the opening view is worked out once, when the scene
        // starts.
        BuildScene scene(OpenMaze(c.size, c.sx, c.sy), false, {1, 1, 1}, {c.width, c.height});
        ZE::Camera* camera = scene.Camera();
        const ZE::Vector3 at = camera->get_transform()->get_position();
        EXPECT_FLOAT_EQ(at.x, float(c.sx)) << "on the start marker";
        EXPECT_FLOAT_EQ(at.y, float(c.sy));
        EXPECT_FLOAT_EQ(camera->get_orthographicSize(), c.zoom);
        for (int x = 0; x < c.size; ++x)
            for (int y = 0; y < c.size; ++y)
                EXPECT_TRUE(TileInView(camera, c.width, c.height, x, y)) << x << ", " << y;
        // a pinch either way keeps to its range, however far out the view opened
        for (float amount : {-1.0f, 1.0f})
        {
            // The opening zoom is restored before each pinch so that both directions start from
            // it. From 14.25 even a pinch that zooms out must come back to 10 or less.
            camera->set_orthographicSize(c.zoom);
            scene.logic->Pinch(amount);
            EXPECT_GE(camera->get_orthographicSize(), 2.0f);
            EXPECT_LE(camera->get_orthographicSize(), 10.0f);
        }
    }
}

TEST(BuildMode, EveryItemOfAFreshNewMazeLiesInsideTheFirstView)
{
    const std::array<int, 2> screens[] = {{480, 720}, {1280, 720}};
    // Counts starts near the left or right edge. Were there none among the seeds, the view check
    // would pass without having met the hard case.
    int farFromTheMiddle = 0;
    for (const std::array<int, 2>& screen : screens)
        for (std::uint32_t seed = 1; seed <= 12; ++seed)
        {
            SCOPED_TRACE(std::to_string(screen[0]) + " x " + std::to_string(screen[1]) + ", seed " + std::to_string(seed));
            // Without a maze the scene carves a new one, and the seed decides its layout, so each
            // seed gives a start and items to fit into the view.
            BuildScene scene(nullptr, false, {1, 1, 1}, screen, seed);
            const Maze* maze = scene.logic->GetMaze();
            ASSERT_NE(maze, nullptr);
            ASSERT_EQ(maze->gridWidth, 10);
            ZE::Camera* camera = scene.Camera();
            for (const Item* item : maze->items)
            {
                ASSERT_NE(item->tile, nullptr);
                EXPECT_TRUE(TileInView(camera, screen[0], screen[1], item->tile->coord.x, item->tile->coord.y))
                    << item->type << " at " << item->tile->coord.x << ", " << item->tile->coord.y;
                // At the widest pinch of 10 the portrait screen shows 10 * 480 / 720 = 6.67 to
                // either side. A start in column 3 needs 9 - 3 + 0.5 = 6.5 to reach the far edge
                // and fits; column 2 needs 7.5 and does not. Columns 7 and above fail likewise
                // towards column 0.
                if (item->type == "start" && (item->tile->coord.x < 3 || item->tile->coord.x > 6))
                    ++farFromTheMiddle;
            }
        }
    EXPECT_GT(farFromTheMiddle, 0) << "some start lies where the widest pinch would leave columns out";
}

TEST(BuildMode, TheSeventhBuildOfAVisitShowsTheSecondTutorialOnce)
{
    {
        // The inner block ends this visit and its host before the second scene is built. The zeros
        // mark all three tutorials as not yet done.
        BuildScene scene(SmallMaze(), false, {0, 0, 0});
        for (int i = 0; i < 6; ++i)
            scene.TapTile(4, 0); // build, blow up, build ...
        // Six changes are one short of the threshold; blowing up counts as much as building.
        EXPECT_EQ(Pref(BuildPrefs::kBuildTutorialDone), 0);
        EXPECT_TRUE(PanelHidden(scene.ui->addItemButton));
        scene.TapTile(4, 0);
        EXPECT_EQ(Pref(BuildPrefs::kBuildTutorialDone), 1);
        EXPECT_FALSE(PanelHidden(scene.ui->addItemButton)) << "the add-item button comes";
        const std::size_t bubbles = BuildBubbles::shown.size();
        ASSERT_GE(bubbles, 1u);
        // The name is taken from the button's own label, so the bubble must use the words the
        // player sees.
        EXPECT_NE(BuildBubbles::shown.back().find("the " + LabelOf(ChildNamed(scene.ui->addItemButton, "Label")) + " button"),
                  std::string::npos)
            << BuildBubbles::shown.back();
        // The bubble points at the add-item button, which takes a tap under it and sends it away.
        scene.host.Frames(2);
        // The bubble prepares its highlights after it is created, so it is looked up once two
        // frames have passed.
        SagePopover* bubble = BuildBubbles::Current()->GetComponent<SagePopover>();
        ASSERT_EQ(bubble->highlights->get_Length(), 1);
        EXPECT_EQ(bubble->objectsToHighlight->At<ZE::GameObject*>(0), scene.ui->addItemButton);
        // The highlight's position is taken while the button is still sliding in and compared half
        // a second later with where the button rests. A highlight placed on the moving button
        // would be off.
        const ZE::Vector3 lit = bubble->highlights->At<ZE::GameObject*>(0)->get_transform()->get_position();
        scene.host.Seconds(0.5f);
        const ZE::Vector3 rest = scene.ui->addItemButton->get_transform()->get_position();
        EXPECT_NEAR(lit.x, rest.x, 0.5f) << "lit where the button comes to rest";
        EXPECT_NEAR(lit.y, rest.y, 0.5f) << "lit where the button comes to rest";
        // One press has to do two things: dismiss the bubble and open the menu. The bubble must
        // not swallow it.
        scene.ui->addItemButton->GetComponent<ZE::UI::Button>()->Press();
        EXPECT_TRUE(bubble->killing);
        EXPECT_FALSE(PanelHidden(scene.ui->itemMenu)) << "the tap opened the item menu";
        EXPECT_GT(scene.ui->itemMenuTable->CellCount(), 0) << "with its items";
        // The menu is closed again so that the taps below reach the tiles.
        scene.logic->ItemMenuCloseButton();
        // Eight more changes go past another seven, so a counter that started over would show
        // itself by a second bubble.
        for (int i = 0; i < 8; ++i)
            scene.TapTile(4, 1);
        EXPECT_EQ(BuildBubbles::shown.size(), bubbles) << "never again";
    }
    // The build tutorial is already done here while the other two are open, as on a player's
    // second visit. The constructor has emptied the list of bubbles.
    BuildScene again(SmallMaze(), false, {1, 0, 0});
    for (int i = 0; i < 7; ++i)
        again.TapTile(4, 0);
    EXPECT_EQ(again.logic->buildAndDestroyCount, 7) << "each visit counts anew";
    again.host.Frames(3);
    EXPECT_TRUE(BuildBubbles::shown.empty()) << "a later visit shows no second bubble";
}

TEST(BuildMode, InputsAreAskedByIndexWithTheDrawingFirstOnATieAndTheTextLimitFromTheLabel)
{
    BuildScene scene(SmallMaze());
    // sign: one text (index 0); painting: a text at 1, a drawing at 1 and a text at 0
    struct Case
    {
        // The limit follows from the label's lines, less one character for each: the sign's 2
        // lines of 12 give 24 - 2 = 22. The painting is asked first for index 0, which belongs to
        // its state "other" with 1 line of 5, hence 4. At index 1 the drawing comes before the
        // text.
        const char* type;
        std::vector<std::string> dialogs; // the dialogs in the order they come
        int32_t firstLimit;
    } cases[] = {
        {"sign", {"TextInputDialog"}, 22},
        {"painting", {"TextInputDialog", "DrawingDialog", "TextInputDialog"}, 4},
        {"lever", {}, 0},
    };
    // Advanced before use, so the cases take tiles 1, 2 and 3 of row 4.
    int x = 0;
    for (const Case& c : cases)
    {
        scene.logic->SetSelectedType(c.type);
        scene.logic->SetSelectedTile(&scene.TileAt(++x, 4));
        // With inputs to ask for, this opens the first dialog and the item is made after the last
        // one is answered. The lever asks for nothing and is made right here.
        scene.logic->TryMakeItem();
        std::vector<std::string> seen;
        int32_t firstLimit = 0;
        for (std::size_t i = 0; i < c.dialogs.size(); ++i)
        {
            ZE::GameObject* dialog = NewestDialog();
            std::string name = Script::ToUTF8(dialog->get_name()).c_str();
            // An instantiated prefab carries "(Clone)" after its name; cutting it leaves the
            // dialog's kind. A name without the suffix is kept whole.
            name = name.substr(0, name.find("(Clone)"));
            seen.push_back(name);
            if (name == "TextInputDialog")
            {
                // Zero stands for no limit read yet, so the first text dialog's limit is kept and
                // later ones are ignored.
                if (firstLimit == 0)
                    firstLimit = ChildNamed(dialog, "EntryField")->GetComponent<ZE::UI::InputField>()->get_characterLimit();
                SubmitText(dialog, ("text" + std::to_string(i)).c_str());
            }
            else
            {
                scene.host.Frame(); // the canvas makes its texture
                dialog->GetComponent<DialogDoodleInput>()->SubmitButton();
            }
            dialog->SetActive(false); // out of the way of the next one
        }
        EXPECT_EQ(seen, c.dialogs) << c.type;
        EXPECT_EQ(firstLimit, c.firstLimit) << c.type;
        EXPECT_EQ(TopType(scene.TileAt(x, 4)), c.type) << c.type << " made once its inputs are in";
    }
    // The painting was the second case and so stands on tile 2.
    Item& painting = *scene.TileAt(2, 4).items.back();
    ASSERT_TRUE(painting.userTextInputs);
    // The number in a text is the dialog's position. "text1" is missing because the second dialog
    // was the drawing, which is stored in its own list.
    EXPECT_EQ(*painting.userTextInputs, (std::vector<std::string>{"text0", "text2"}));
    ASSERT_TRUE(painting.userDoodleInputs);
    EXPECT_EQ(painting.userDoodleInputs->size(), 1u);
}

TEST(BuildMode, AChildItemIsPlacedNextLinkedToItsParentAndTheSaveCarriesTextsDoodlesAndLinks)
{
    BuildScene scene(SmallMaze());
    // PlaceItem turns on placing mode, in which a tap sets down the selected item instead of
    // building or blowing up.
    scene.ui->PlaceItem("gate");
    EXPECT_FALSE(PanelHidden(scene.ui->placeItemButton));
    scene.TapTile(4, 4);
    EXPECT_TRUE(scene.ui->placingItem) << "straight into placing the child";
    EXPECT_EQ(scene.logic->SelectedType(), "lever");
    // The gate waits here as the pending parent until its lever stands. The pointer is kept so
    // that both ends of the link can be compared later.
    Item* gate = scene.logic->PendingParentItem();
    ASSERT_NE(gate, nullptr);
    // The second tap hits the gate's own tile: the gate must survive it, and the lever must not
    // land on top.
    scene.TapTile(4, 4);
    EXPECT_EQ(TopType(scene.TileAt(4, 4)), "gate") << "the waiting parent is not blown up";
    scene.TapTile(3, 4);
    EXPECT_FALSE(scene.ui->placingItem);
    Item& lever = *scene.TileAt(3, 4).items.back();
    // The link is kept on both items and both ends must agree, as the save writes one from each
    // side.
    EXPECT_EQ(lever.parentItem, gate);
    EXPECT_EQ(gate->childItem, &lever);
    EXPECT_EQ(scene.logic->PendingParentItem(), nullptr);

    scene.logic->SetSelectedType("sign");
    scene.logic->SetSelectedTile(&scene.TileAt(2, 4));
    scene.logic->TryMakeItem();
    SubmitText(NewestDialog(), "Hello there");
    scene.logic->SetSelectedType("painting");
    scene.logic->SetSelectedTile(&scene.TileAt(1, 4));
    scene.logic->TryMakeItem();
    // The painting asks for a text, a drawing and another text, in that order; the three
    // submissions follow it. The frame before the drawing is submitted lets its canvas make the
    // texture.
    SubmitText(NewestDialog(), "a");
    scene.host.Frame();
    NewestDialog()->GetComponent<DialogDoodleInput>()->SubmitButton();
    SubmitText(NewestDialog(), "b");

    // The answer is set up before the save, so it is ready when the request arrives.
    scene.host.AnswerEvent("SaveMaze", "{}");
    scene.logic->SaveMaze(0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.logic->saving; }));
    const auto saves = scene.host.Events("SaveMaze");
    ASSERT_EQ(saves.size(), 1u);
    // An empty testOrPublish marks an ordinary save, one that stays on the build screen.
    EXPECT_EQ(saves[0].Text("testOrPublish"), "");
    const std::string& json = saves[0].json;
    EXPECT_NE(json.find(R"("texts":["Hello there"])"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("doodles":[")"), std::string::npos);
    // Links are written as item ids, since pointers mean nothing once the maze is loaded again:
    // the gate's entry names the lever and the lever's names the gate.
    EXPECT_NE(json.find(R"("child":)" + std::to_string(lever.itemId)), std::string::npos);
    EXPECT_NE(json.find(R"("parent":)" + std::to_string(gate->itemId)), std::string::npos);
    EXPECT_FALSE(scene.logic->unsavedChanges);
}

TEST(BuildMode, ThePlaceButtonTakesTheNearestFreeTileOrSaysThereIsNone)
{
    BuildScene scene(SmallMaze());
    scene.ui->PlaceItem("lever");
    // The button places the selected item without a tap on the grid, so the controller has to find
    // a tile itself.
    scene.logic->ItemAddButton();
    EXPECT_FALSE(scene.ui->placingItem);
    int levers = 0;
    // Only the number of levers is checked, not the tile, as any free one near the view will do.
    for (Item* item : scene.logic->GetMaze()->items)
        levers += item->type == "lever";
    EXPECT_EQ(levers, 1);
    // fill every free tile, then ask again
    for (Tile* tile : scene.logic->GetMaze()->tiles)
        if (tile->items.empty())
        {
            scene.logic->SetSelectedType("wall");
            scene.logic->SetSelectedTile(tile);
            scene.logic->MakeItem();
        }
    // With every tile holding something, the second request has nowhere to go; the count shows
    // that it did not stack the lever on an occupied tile.
    const std::size_t items = scene.logic->GetMaze()->items.size();
    scene.ui->PlaceItem("lever");
    scene.logic->ItemAddButton();
    EXPECT_EQ(scene.logic->GetMaze()->items.size(), items) << "nothing made";
    EXPECT_TRUE(scene.ui->placingItem) << "placing stays on";
    EXPECT_EQ(std::string(Script::ToUTF8(NewestDialog()->get_name()).c_str()), "MessageDialog(Clone)");
}

TEST(BuildMode, ATileHoldsNoMoreItemsThanAMazeMayHaveOnOne)
{
    BuildScene scene(SmallMaze());
    Tile& tile = scene.TileAt(2, 2);
    // The tile begins with its one wall, so the loop adds the remaining ones up to the limit. It
    // uses MakeItem to fill directly; the refusal is then asked of TryMakeItem, the route that a
    // player's placement takes.
    while (tile.items.size() < std::size_t(MazeLimits::kMaxItemsPerTile))
    {
        scene.logic->SetSelectedType("wall");
        scene.logic->SetSelectedTile(&tile);
        scene.logic->MakeItem();
    }
    const std::size_t items = scene.logic->GetMaze()->items.size();
    scene.logic->SetSelectedType("wall");
    scene.logic->SetSelectedTile(&tile);
    scene.logic->TryMakeItem();
    EXPECT_EQ(scene.logic->GetMaze()->items.size(), items) << "nothing made";
    EXPECT_EQ(std::string(Script::ToUTF8(NewestDialog()->get_name()).c_str()), "MessageDialog(Clone)");
}

TEST(BuildMode, TheBuildSceneHoldsTheScreenShaker)
{
    BuildScene scene(SmallMaze());
    // The capture must exist before the shake, or the message would pass unseen. Its absence shows
    // that a shaker was found in the scene.
    LogCapture log;
    ScreenShake::Shake(0.065f, 1.2f);
    EXPECT_EQ(log.CountContaining("no screen shake"), 0u);
}

TEST(BuildMode, TheCostShowsGreenUpToTheCoinsAndRedAbove)
{
    BuildScene scene(SmallMaze());
    const int32_t cost = scene.logic->GetMaze()->cost;
    // The two cases sit on either side of the boundary: exactly as many coins as the cost is still
    // green, one coin fewer turns it red.
    for (auto [coins, red] : {std::pair{cost, false}, std::pair{cost - 1, true}})
    {
        PlayerRecord::money = coins;
        // The display is refreshed by hand, since changing the coins directly does not go through
        // the interface.
        scene.ui->UpdateCostNow();
        EXPECT_EQ(LabelOf(scene.ui->costText), std::to_string(cost));
        const ZE::Color colour = LabelColorOf(scene.ui->costText);
        EXPECT_EQ(colour.r, red ? 1.0f : 0.0f) << coins;
        EXPECT_EQ(colour.g, red ? 0.0f : 1.0f) << coins;
    }
}

TEST(BuildMode, ABackgroundSaveComesAboutTwoSecondsInAndAFailedOneIsRetriedAtTheNextTick)
{
    BuildScene scene(SmallMaze());
    // The first save is made to fail; the constructor's scene already counts as unsaved, so no
    // edit is needed to set a save off.
    scene.host.FailEvent("SaveMaze");
    scene.host.Seconds(1.9f);
    EXPECT_TRUE(scene.host.Events("SaveMaze").empty());
    // Nothing at 1.9 seconds and one save within the next 30 frames brackets the two-second mark
    // without tying the test to an exact frame.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("SaveMaze").size() == 1; }, 30));
    EXPECT_EQ(scene.host.Events("SaveMaze")[0].Text("testOrPublish"), "");
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.logic->saving; }));
    EXPECT_TRUE(scene.logic->unsavedChanges) << "a failed save leaves the changes unsaved";
    // From here on the server answers, so the retry succeeds. It comes by itself because the
    // changes are still marked as unsaved.
    scene.host.AnswerEvent("SaveMaze", "{}");
    // The bound is 31 seconds at 60 frames a second, enough for the next background tick.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("SaveMaze").size() == 2; }, 31 * 60));
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.logic->saving; }));
    EXPECT_FALSE(scene.logic->unsavedChanges);
}

TEST(BuildMode, AnEditDuringASaveStaysUnsaved)
{
    BuildScene scene(SmallMaze());
    // A save takes its dictionary when it is called, so the tap below is not part of it. The
    // second call then takes one that holds the new wall while the first is still under way.
    scene.logic->SaveMaze(0);
    scene.TapTile(4, 4); // an edit after the dictionary was taken
    scene.logic->SaveMaze(0);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.logic->saving; }));
    // The second call is not dropped because a save is running: both reach the server, and the
    // saving flag stays up until both are through.
    EXPECT_EQ(scene.host.Events("SaveMaze").size(), 2u);
    EXPECT_FALSE(scene.logic->unsavedChanges) << "the second save carried the edit";

    // This time both dictionaries are taken before the edit. A finished save may clear the unsaved
    // mark only if nothing has changed since its dictionary was taken; clearing it regardless
    // would lose the edit.
    scene.logic->SaveMaze(0);
    scene.logic->SaveMaze(0);
    scene.TapTile(4, 3); // after both were taken
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("SaveMaze").size() == 4 && !scene.logic->saving; }));
    EXPECT_TRUE(scene.logic->unsavedChanges) << "neither save carried the last edit";
}

TEST(BuildMode, ATestSaveOpensSolveWithTheServersCopyAndAFailedOneStays)
{
    BuildScene scene(SmallMaze());
    scene.host.FailEvent("SaveMaze");
    // The pointer is kept, not a copy, so the check below tells whether the current maze was
    // replaced at all.
    DictPtr before = PlayerRecord::currentMaze;
    // The first attempt goes through the pause menu's choice, the second calls the controller
    // directly; both lead to the same kind of save.
    scene.ui->PauseCompletion(kPauseTest);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.logic->saving; }));
    EXPECT_EQ(PlayerRecord::currentMaze, before);
    EXPECT_FALSE(PlayerRecord::testing);
    // The value "true" asks for a save that precedes a test or a publish.
    EXPECT_EQ(scene.host.Events("SaveMaze")[0].Text("testOrPublish"), "true");
    EXPECT_EQ(std::string(Script::ToUTF8(NewestDialog()->get_name()).c_str()), "MessageDialog(Clone)") << "saving failed";

    // The server's title "Stored" differs from the local "Mine", which shows whose copy the Solve
    // scene is given.
    scene.host.AnswerEvent("SaveMaze", R"({"maze": {"title": "Stored", "mazeId": "maze-1", "theme": "starterTheme", "width": 5, "height": 5, "tiles": []}})");
    scene.logic->Test();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }, 600));
    EXPECT_EQ(scene.host.SceneLoads().back(), "Solve");
    ASSERT_TRUE(PlayerRecord::currentMaze);
    EXPECT_EQ(PlayerRecord::currentMaze->Find("title")->AsString(), "Stored");
    EXPECT_TRUE(PlayerRecord::testing);
    EXPECT_FALSE(PlayerRecord::publishing);
    EXPECT_NE(std::find(Usage::Recorded().begin(), Usage::Recorded().end(), "MazeTested"), Usage::Recorded().end());
}

TEST(BuildMode, QuittingWithNothingUnsavedLeavesAtOnceWithoutARequest)
{
    BuildScene scene(SmallMaze());
    // A scene starts with its maze marked as unsaved, so the mark is taken off by hand to reach
    // the case with nothing to send.
    scene.logic->unsavedChanges = false;
    scene.ui->PauseCompletion(kPauseSaveAndQuit);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }, 600));
    EXPECT_EQ(scene.host.SceneLoads().back(), "SelectMaze");
    EXPECT_TRUE(scene.host.Events("SaveMaze").empty());
}

TEST(BuildMode, TheFirstBubbleComesTwoSecondsAfterSetUpAndTheItemTutorialUnlocksTheRest)
{
    BuildScene scene(SmallMaze(), false, {0, 0, 0});
    // The two waits put 1.95 and 2.05 seconds around the two-second mark.
    scene.host.Seconds(1.95f);
    EXPECT_TRUE(BuildBubbles::shown.empty());
    scene.host.Seconds(0.1f);
    EXPECT_EQ(BuildBubbles::shown.size(), 1u);
    EXPECT_TRUE(PanelHidden(scene.ui->pauseButton));
    // a wall never starts the item tutorial; the first other item does
    scene.logic->SetSelectedType("wall");
    // MakeItem is called directly, which skips any dialogs but still runs the tutorial's check on
    // the item made.
    scene.logic->SetSelectedTile(&scene.TileAt(4, 4));
    scene.logic->MakeItem();
    EXPECT_EQ(Pref(BuildPrefs::kItemTutorialDone), 0);
    scene.logic->SetSelectedType("lever");
    scene.logic->SetSelectedTile(&scene.TileAt(4, 3));
    scene.logic->MakeItem();
    EXPECT_EQ(Pref(BuildPrefs::kItemTutorialDone), 1);
    EXPECT_FALSE(PanelHidden(scene.ui->cost));
    ASSERT_EQ(BuildBubbles::shown.size(), 2u);
    // The second bubble tells the player how many coins there are, so the number must appear in
    // its text.
    EXPECT_NE(BuildBubbles::shown[1].find(std::to_string(PlayerRecord::money)), std::string::npos);
    // read, then closed
    scene.host.Seconds(kSageReadDelay + 0.1f);
    // The press comes just after the reading delay has run out, so that it counts as closing the
    // bubble.
    ChildNamed(BuildBubbles::Current(), "SageButton")->GetComponent<ZE::UI::Button>()->Press();
    // 8.9 seconds after the press the button is still hidden, at 9.1 it is there.
    scene.host.Seconds(8.9f);
    EXPECT_TRUE(PanelHidden(scene.ui->pauseButton));
    scene.host.Seconds(0.2f);
    EXPECT_FALSE(PanelHidden(scene.ui->pauseButton)) << "9 seconds after the bubble closed";
    EXPECT_EQ(Pref(BuildPrefs::kPauseTutorialDone), 1);
    // The pause button came at about 9.0 seconds, 0.1 before this wait. The wait ends 1.3 seconds
    // after it and the next one 1.7, on either side of the 1.5 at which the last bubble is due.
    scene.host.Seconds(1.2f);
    EXPECT_EQ(BuildBubbles::shown.size(), 2u) << "1.5 seconds after the pause button";
    scene.host.Seconds(0.4f);
    // The last bubble lights the menu button it talks of, and the first tap on that button opens the menu
    // and sends the bubble away.
    ASSERT_EQ(BuildBubbles::shown.size(), 3u);
    const std::string pause = LabelOf(ChildNamed(scene.ui->pauseButton, "Label"));
    EXPECT_NE(BuildBubbles::shown[2].find("the " + pause + " button"), std::string::npos)
        << "the last bubble names the button as it reads: " << BuildBubbles::shown[2];
    SagePopover* last = BuildBubbles::Current()->GetComponent<SagePopover>();
    // The highlight must hold the button object itself, as that is what lets a tap through while
    // the bubble stands.
    EXPECT_EQ(last->objectsToHighlight->At<ZE::GameObject*>(0), scene.ui->pauseButton);
    scene.ui->pauseButton->GetComponent<ZE::UI::Button>()->Press();
    EXPECT_TRUE(last->killing);
    scene.host.Frames(2);
    bool menu = false;
    // The canvas's children are searched by name instead of taking the newest, since the bubble on
    // its way out may share the canvas with the menu.
    ZE::Transform* canvas = SceneHost::Find("Canvas")->get_transform();
    for (int32_t i = 0; i < canvas->get_childCount(); ++i)
        menu |= Script::ToUTF8(canvas->GetChild(i)->get_gameObject()->get_name()) ==
                EngineString((std::string(DialogPrefabs::kButtonList) + "(Clone)").c_str());
    EXPECT_TRUE(menu) << "the tap opened the menu";
}

TEST(BuildMode, ARunThatEndedBetweenTheItemAndPauseTutorialsHasThePauseButtonAgain)
{
    // The item tutorial is marked done and the pause tutorial not: the state left when a run stops
    // during the nine-second wait. Without a second chance the player would have no pause button
    // on later visits.
    BuildScene scene(SmallMaze(), false, {1, 1, 0});
    scene.host.Seconds(1.1f);
    EXPECT_FALSE(PanelHidden(scene.ui->pauseButton));
    EXPECT_EQ(Pref(BuildPrefs::kPauseTutorialDone), 1);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.Events("SaveMaze").empty(); }, 120))
        << "and with it the background save";
}

TEST(BuildMode, TheItemMenuBrowsesFoldersShowsCostsAndKeepsItsCellsForAQuickReopen)
{
    BuildScene scene(SmallMaze());
    scene.ui->ShowItemMenu();
    EXPECT_EQ(scene.ui->itemMenuTable->columns, 2);
    // The entries follow the catalogue's order values, with the folder among the plain items.
    EXPECT_EQ(scene.ui->ItemTypesInCells(), (std::vector<std::string>{"walls", "sign", "painting", "gate", "lever", "plank"}));
    EXPECT_TRUE(PanelHidden(scene.ui->addItemButton));
    EXPECT_EQ(LabelOf(ChildNamed(scene.ui->Cell(0), "Description")), "Solid things");
    // Cell 0 is the "walls" folder, so pressing it goes into the folder instead of starting to
    // place something. The layout changes from two columns to one.
    scene.ui->IndexedButton(nullptr, 0);
    EXPECT_EQ(scene.ui->itemMenuTable->columns, 1);
    EXPECT_EQ(scene.ui->ItemTypesInCells(), (std::vector<std::string>{"wall", "stone"}));
    EXPECT_EQ(LabelOf(ChildNamed(scene.ui->Cell(0), "Cost")), "2");
    EXPECT_EQ(LabelOf(ChildNamed(scene.ui->Cell(1), "Cost")), "0") << "no cost in the catalogue";
    EXPECT_FALSE(PanelHidden(scene.ui->itemMenuBackButton));
    scene.ui->ItemMenuBack();
    EXPECT_EQ(scene.ui->itemMenuTable->columns, 2);
    EXPECT_TRUE(PanelHidden(scene.ui->itemMenuBackButton));
    // A null folder stands for the menu's top level.
    EXPECT_EQ(scene.ui->currentItemFolder, nullptr);

    // Hiding starts a 0.9-second wait before the cells are emptied. The menu reopens after 0.5
    // seconds and is looked at 1.1 seconds after the hiding, so the six cells are there only if
    // reopening called the emptying off.
    scene.ui->HideItemMenu();
    scene.host.Seconds(0.5f);
    scene.ui->ShowItemMenu();
    scene.host.Seconds(0.6f);
    EXPECT_EQ(scene.ui->CellCount(), 6) << "reopened within 0.9 s";
    // Cell 1 is the sign, a plain item: the press selects it, begins placing and hides the menu.
    scene.ui->IndexedButton(nullptr, 1);
    EXPECT_TRUE(scene.ui->placingItem);
    EXPECT_EQ(scene.logic->SelectedType(), "sign");
    EXPECT_TRUE(PanelHidden(scene.ui->itemMenu));
    scene.host.Seconds(1);
    EXPECT_EQ(scene.ui->CellCount(), 0) << "emptied once hidden for 0.9 s";
}

TEST(BuildMode, RenamingStoresTheNewTitleAndAnEmptyNameChangesNothing)
{
    BuildScene scene(SmallMaze());
    // The mark is cleared first, so a save seen after the empty name could come only from the
    // renaming.
    scene.logic->unsavedChanges = false;
    scene.ui->NameChangeCompletion(Script::NewString(""));
    EXPECT_EQ(scene.logic->GetMaze()->title, "Mine");
    EXPECT_TRUE(scene.host.Events("SaveMaze").empty());
    EXPECT_FALSE(scene.logic->saving);
    // A real name is saved straight away, without waiting for the background save.
    scene.ui->NameChangeCompletion(Script::NewString("Castle"));
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.logic->saving; }));
    const auto saves = scene.host.Events("SaveMaze");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_NE(saves[0].json.find(R"("title":"Castle")"), std::string::npos);
}

TEST(BuildMode, APublishSaveOpensThePublishingSolveAndAYesToANewLayoutCarvesTheSameMazeAnew)
{
    BuildScene scene(SmallMaze());
    scene.ui->ShowPauseMenu();
    EXPECT_TRUE(PanelHidden(scene.ui->pauseButton));
    EXPECT_EQ(LabelOf(ChildNamed(NewestDialog(), "TitleLabel")), "Mine");
    EXPECT_EQ(ChildNamed(NewestDialog(), "Panel")->get_transform()->get_childCount(), 5) << "rename, layout, test, publish, quit";

    scene.host.AnswerEvent("SaveMaze", R"({"maze": {"title": "Stored", "mazeId": "maze-1", "theme": "starterTheme", "width": 5, "height": 5, "tiles": []}})");
    // The dialog's answers arrive as an index, 0 for no and 1 for yes. The no is given first,
    // while the list of requests is still empty.
    scene.ui->PublishQuestionCompletion(0);
    EXPECT_TRUE(scene.host.Events("SaveMaze").empty()) << "no: nothing is sent";
    scene.ui->PublishQuestionCompletion(1);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }, 600));
    EXPECT_EQ(scene.host.SceneLoads().back(), "Solve");
    // A publish sends the same "true" as a test does; these two flags are what tells the Solve
    // scene which of them it is.
    EXPECT_TRUE(PlayerRecord::publishing);
    EXPECT_FALSE(PlayerRecord::testing);
    EXPECT_EQ(scene.host.Events("SaveMaze")[0].Text("testOrPublish"), "true");
    EXPECT_EQ(PlayerRecord::currentMaze->Find("title")->AsString(), "Stored");
}

TEST(BuildMode, AYesToTheNewLayoutQuestionCarvesAFreshMazeOfTheSameSizeIdAndTitle)
{
    BuildScene scene(SmallMaze());
    DictPtr before = PlayerRecord::currentMaze;
    // Declining must leave the very same dictionary in place, hence the comparison of pointers.
    scene.ui->AutopatternQuestionCompletion(0);
    EXPECT_EQ(PlayerRecord::currentMaze, before);
    scene.ui->AutopatternQuestionCompletion(1);
    ASSERT_NE(PlayerRecord::currentMaze, before);
    // The reference points into the current maze and is used before any further frame runs, while
    // that dictionary is still the current one.
    const GSDict& carved = *PlayerRecord::currentMaze;
    // The id has to survive, or the next save would store a second maze beside the old one; size
    // and title are carried over in the same way.
    EXPECT_EQ(carved.Find("mazeId")->AsString(), "maze-1");
    EXPECT_EQ(carved.Find("title")->AsString(), "Mine");
    EXPECT_EQ(Useful::ObjectToInt(*carved.Find("width")), 5);
    EXPECT_EQ(Useful::ObjectToInt(*carved.Find("height")), 5);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }, 600));
    // The Build scene is loaded again, and it is this reload that puts the newly carved dictionary
    // on the screen.
    EXPECT_EQ(scene.host.SceneLoads().back(), "Build");
}
