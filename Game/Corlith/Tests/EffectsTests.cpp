// Explosions, fragments and the maze background on the scene host.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Maze/Effects/Background.h"
#include "Game/Corlith/Maze/Effects/Explosion.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeScene.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Game/Corlith/Tests/MazeTestSupport.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/PlatformLayer/ScreenState.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace EffectsTests
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Minimum equals maximum in each of cloud's ranges, which takes chance out of its count, scale,
// alpha and speed: three floaters moving right. The entry none asks for zero, so the background
// test must find just those three.
constexpr const char* kEffectsCatalogue = R"({
  "commonItems": {"thing": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["t0"]}}}}},
  "themes": {"forest": {"items": {},
    "background": {"sprites": ["sky"],
                   "floaters": {"cloud": {"sprites": ["cloud"], "minCount": 3, "maxCount": 3, "minScale": 1, "maxScale": 1,
                                          "minAlpha": 0.5, "maxAlpha": 0.5, "directionX": 1, "directionY": 0,
                                          "minSpeed": 0.05, "maxSpeed": 0.05},
                                "none": {"sprites": ["cloud"], "minCount": 0, "maxCount": 0, "minScale": 1, "maxScale": 1,
                                         "minAlpha": 1, "maxAlpha": 1, "directionX": 0, "directionY": 1,
                                         "minSpeed": 1, "maxSpeed": 1}}},
    "path": {"defaultFragments": {"fragments": ["bit"]}}}}
})";

ZE::Sprite* EffectSprite(const char* name, int w, int h)
{
    ZE::Texture2D* texture = ZE::Texture2D::New(w, h);
    // Pivot in the centre and 100 pixels to a world unit, so the 320 x 240 sky measures 3.2 x 2.4
    // units at scale 1, which the background test relies on.
    ZE::Sprite* sprite = ZE::Sprite::Create(texture, ZE::Rect(0, 0, float(w), float(h)), ZE::Vector2(0.5f, 0.5f), 100);
    sprite->set_name(Script::NewString(name));
    return sprite;
}

// The theme's sprites in an atlas, the catalogue, a current maze of the theme.
void StandUpEffects(SceneHost& host)
{
    host.LoadCatalogue(kEffectsCatalogue);
    ZE::GameObject* root = Content::NewPrefabRoot("effects");
    auto* store = root->AddComponent<AtlasStore>();
    std::vector<ZE::Sprite*> sprites = {EffectSprite("sky", 320, 240), EffectSprite("cloud", 20, 10), EffectSprite("bit", 8, 8)};
    store->sprites = Script::NewArray<ZE::Sprite*>(int32_t(sprites.size()));
    for (std::size_t i = 0; i < sprites.size(); ++i)
        store->sprites->At<ZE::Sprite*>(int32_t(i)) = sprites[i];
    // The prefab is offered with its sprites already in place, then loaded by the name that
    // follows Atlases/.
    host.AddPrefab("Atlases/effects", root);
    SpriteStore::LoadAtlas("effects");
    auto maze = std::make_shared<GSDict>();
    maze->Set("theme", GSValue("forest"));
    // Static, so it outlives the host; the tests that call this set it back to null at their end.
    PlayerRecord::currentMaze = maze;
}

// Find returns one object at a time, so each hit is renamed to uncover the next, and the names are
// put back afterwards. Must not be called with "seen", since that search would never run out.
std::vector<ZE::GameObject*> FindAll(const char* name)
{
    std::vector<ZE::GameObject*> found;
    while (ZE::GameObject* g = SceneHost::Find(name))
    {
        found.push_back(g);
        g->set_name(Script::NewString("seen"));
    }
    for (ZE::GameObject* g : found)
        g->set_name(Script::NewString(name));
    return found;
}

// Passed as the random draw where none may happen. ADD_FAILURE records the failure without leaving
// the function, so a value is still returned.
float Never(float, float)
{
    ADD_FAILURE() << "a settling fragment draws no spin";
    return 0;
}
float Seven(float, float) { return 7; }

TEST(Fragments, BounceBelowMinusPointTwoAtHalfSpeedAndSettleOtherwise)
{
    struct Case
    {
        float height, verticalSpeed;
        bool bounces;
    };
    // gravity -0.02 is added first: -0.19 arrives at -0.21, -0.18 at exactly -0.2.
    for (const Case c : {Case{0, -0.19f, true}, Case{0, -0.18f, false}, Case{0.05f, -0.1f, false}, Case{1, -0.5f, false}})
    {
        FragmentMotion m;
        m.height = c.height;
        m.verticalSpeed = c.verticalSpeed;
        m.xSpeed = 0.3f;
        m.rotateSpeed = 10;
        // Gravity first, then the move: 0.05 - 0.1 - 0.02 = -0.07 reaches the floor but too slowly
        // to bounce, while 1 - 0.5 - 0.02 = 0.48 stays in the air however fast it falls.
        const bool floor = c.height + c.verticalSpeed - 0.02f <= 0;
        const FragmentMotion::Step step = m.Advance(1, c.bounces ? &Seven : &Never);
        if (c.bounces)
        {
            // Arrives at -0.21 and leaves at half that speed, turned upwards: 0.105.
            EXPECT_NEAR(m.verticalSpeed, 0.105f, 1e-6) << c.verticalSpeed;
            EXPECT_FLOAT_EQ(step.spin, 7);
        }
        else if (floor)
        {
            EXPECT_EQ(m.height, 0) << c.verticalSpeed;
            EXPECT_EQ(m.verticalSpeed, 0);
            EXPECT_FLOAT_EQ(step.spin, 1);
        }
        // Touching the floor cuts the sideways speed from 0.3 to 0.2, whether the fragment bounces
        // or settles; in the air it is unchanged.
        EXPECT_FLOAT_EQ(m.xSpeed, floor ? 0.2f : 0.3f) << c.verticalSpeed;
    }
    // The shrink: slow at full size, faster when small, over in finite frames; f scales a frame.
    FragmentMotion m;
    m.decay = 1.5f;
    // Rising at height 100, the fragment stays off the floor, so no draw may happen in the next
    // step. Two frames at decay 1.5 take 2 * 1.5 * 0.01 / 10 = 0.003 off the scale, leaving 0.997.
    m.verticalSpeed = 0.2f;
    m.height = 100;
    m.Advance(2, &Never);
    EXPECT_NEAR(m.scaleX, 1 - 2 * 1.5f * 0.01f / 10, 1e-6);
    int frames = 0;
    // The cap makes a fragment that never finishes fail the test instead of hanging it. Seven
    // replaces Never because the fragment may land on the way.
    while (!m.Done() && frames < 10000)
        m.Advance(1, &Seven), ++frames;
    EXPECT_LT(frames, 200);
}

TEST(Explosions, FragmentsStartInFrontOfTheirPointAndShrinkAway)
{
    SceneHost host;
    MazeTesting::MazeWorldScope world;
    StandUpEffects(host);
    auto maze = MazeTesting::ReadMaze(4, 4, {{1, 2, "thing", 1}});
    ASSERT_NE(maze, nullptr);
    Item& crate = *maze->ItemWithId(1);
    const Vector2f at = crate.position.Position();
    // Null data falls back to the theme's defaultFragments and to a count of 15.
    Explosion::MakeAnExplosion(at, nullptr, *maze);
    std::vector<ZE::GameObject*> fragments = FindAll("Fragment");
    ASSERT_EQ(fragments.size(), 15u);
    const float z = fragments[0]->get_transform()->get_position().z;
    // Lower z is nearer the viewer. The depth is taken at a point 0.3 below the burst and then
    // brought 26 forward.
    EXPECT_FLOAT_EQ(z, maze->PosToZ(Vector2f(at.x, at.y - 0.3f)) - 26);
    // In front of the item they burst from.
    EXPECT_LT(z, crate.position.GetZ());
    host.Frame();
    auto* renderer = fragments[0]->GetComponent<ZE::SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->get_sprite(), nullptr);
    // rfind from position 0 asks whether the name starts with "bit", so an ending added to it does
    // no harm.
    EXPECT_EQ(std::string(Script::ToUTF8(renderer->get_sprite()->get_name()).c_str()).rfind("bit", 0), 0u);
    ASSERT_TRUE(host.FramesUntil([] { return SceneHost::Find("Fragment") == nullptr; }, 600));

    // While building, 20 further in front; a count of 0 makes none.
    world.host.build = true;
    Explosion::MakeAnExplosion(at, Data::Parse(R"({"fragmentCount": 2, "fragments": ["bit"]})"), *maze);
    fragments = FindAll("Fragment");
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_FLOAT_EQ(fragments[0]->get_transform()->get_position().z, maze->PosToZ(Vector2f(at.x, at.y - 0.3f)) - 46);
    // The second burst has to be gone first, or its leftovers would be mistaken for fragments of
    // the empty one.
    host.FramesUntil([] { return SceneHost::Find("Fragment") == nullptr; }, 600);
    Explosion::MakeAnExplosion(at, Data::Parse(R"({"fragmentCount": 0})"), *maze);
    EXPECT_EQ(SceneHost::Find("Fragment"), nullptr);
    PlayerRecord::currentMaze = nullptr;
}

// Every fragment's world pose and scale, every frame of a burst's life, folded into one number: the
// transform writes of a frame may be gathered, never changed.
TEST(Explosions, ABurstMovesSpinsAndShrinksFrameByFrameAsPinned)
{
    SceneHost host;
    MazeTesting::MazeWorldScope world;
    StandUpEffects(host);
    auto maze = MazeTesting::ReadMaze(4, 4, {{1, 2, "thing", 1}});
    ASSERT_NE(maze, nullptr);
    Explosion::MakeAnExplosion(maze->ItemWithId(1)->position.Position(),
                               Data::Parse(R"({"fragmentCount": 40, "lifetime": 3, "power": 0.2})"), *maze);
    const std::vector<ZE::GameObject*> fragments = FindAll("Fragment");
    ASSERT_EQ(fragments.size(), 40u);
    std::uint64_t digest = 14695981039346656037ull;
    // Folds the raw bits with no tolerance, and each step builds on the last, so a difference in
    // the final decimal place or in the order of the values shows up.
    auto fold = [&digest](float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        digest = (digest ^ bits) * 1099511628211ull;
    };
    int frames = 0, alive = 0;
    // Stops on the first frame that finds no fragment alive, and counts that frame: 87 means the
    // last pose was folded on frame 86. The 400 bounds a burst that never ends.
    do
    {
        host.Frame();
        ++frames;
        alive = 0;
        for (ZE::GameObject* fragment : fragments)
        {
            // Pointers stay in the list after their objects are destroyed, so each is asked
            // whether it still lives before its transform is read.
            if (!ZE::Object::op_Implicit(fragment))
                continue;
            ++alive;
            ZE::Transform* t = fragment->get_transform();
            const ZE::Vector3 p = t->get_position(), s = t->get_localScale();
            const ZE::Quaternion q = t->get_rotation();
            for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z})
                fold(v);
        }
    } while (alive > 0 && frames < 400);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(frames, 87);
    // A change in the random draws, the order of the fragments or the arithmetic moves this
    // number. Replace it only when the burst is meant to look different.
    EXPECT_EQ(digest, 14900451938690416641ull);
    PlayerRecord::currentMaze = nullptr;
}

TEST(Backgrounds, ThePictureFillsTheViewAtEveryZoomAndFloatersWrapRightToLeft)
{
    SceneHost host;
    StandUpEffects(host);
    // A 320 x 240 screen, as the shell would report it.
    PlatformScreenState& screen = GetPlatformScreenState();
    // The screen state is one shared object; this copy is written back at the end so that later
    // tests find it unchanged.
    const PlatformScreenState before = screen;
    SetSurfaceSizeAndOrientation(screen, 320, 240, 3);
    ASSERT_EQ(ZE::Screen::get_width(), 320);
    ASSERT_EQ(ZE::Screen::get_height(), 240);
    ZE::Camera* camera = host.MakeCamera(4, 1, 2);
    ZE::GameObject* object = host.NewGameObject("Background");
    auto* background = host.AddBehaviour<Background>(object);
    host.Frame();
    const float aspect = 320.0f / 240.0f;
    auto* renderer = object->GetComponent<ZE::SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    // At size 2 the view is 4 high and 4 * 4 / 3 = 5.33 wide, so the picture is scaled by 4 / 2.4
    // = 1.67; at size 10 by 20 / 2.4 = 8.33. The size changes on a live camera, so the background
    // must refit within the next frame.
    for (float size : {2.0f, 10.0f})
    {
        camera->set_orthographicSize(size);
        host.Frame();
        // The 320 x 240 pixel picture is 3.2 x 2.4 world units at scale 1.
        const ZE::Vector3 scale = object->get_transform()->get_localScale();
        const ZE::Vector3 extent(3.2f * scale.x, 2.4f * scale.y, 0);
        EXPECT_NEAR(extent.y, 2 * size, 1e-3) << size;
        EXPECT_NEAR(extent.x, 2 * size * aspect, 1e-3) << size;
        const ZE::Vector3 centre = object->get_transform()->get_position();
        EXPECT_FLOAT_EQ(centre.x, 1);
        EXPECT_FLOAT_EQ(centre.y, 2);
    }
    (void)background;
    std::vector<ZE::GameObject*> floaters = FindAll("BackgroundFloater");
    ASSERT_EQ(floaters.size(), 3u);
    auto* floater = floaters[0]->GetComponent<BackgroundFloater>();
    ASSERT_NE(floater, nullptr);
    EXPECT_FLOAT_EQ(floaters[0]->get_transform()->get_localPosition().z, -100);
    // At this distance from the centre a floater is just fully outside its parent's width;
    // wrapping moves it from there on the right to the same distance on the left.
    const float edge = floater->halfParentWidth + floater->halfWidth;
    const float y = floaters[0]->get_transform()->get_localPosition().y;
    bool wrapped = false;
    // Looks for the one frame in which the floater sits at -edge, to within 0.0001, and allows
    // 4000 frames for the crossing.
    for (int i = 0; i < 4000 && !wrapped; ++i)
    {
        host.Frame();
        wrapped = floaters[0]->get_transform()->get_localPosition().x < 0 &&
                  std::fabs(floaters[0]->get_transform()->get_localPosition().x + edge) < 1e-4;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_FLOAT_EQ(floaters[0]->get_transform()->get_localPosition().y, y);
    PlayerRecord::currentMaze = nullptr;
    screen = before;
}

// ---- pixels on the headless context

constexpr const char* kPixelCatalogue = R"({
  "themes": {"forest": {"items": {}, "path": {"floor": [["none"]], "edge": [["none"]], "bottomEdge": [["none"]], "topCorner": [["none"]],
                                  "bottomCorner": [["none"]], "wallEdge": [["none"]], "wallCorner": [["none"]],
                                  "leftFootsteps": ["none"], "rightFootsteps": ["none"], "defaultFragments": {"fragments": ["magenta"]}},
                        "background": {"sprites": ["sky"], "floaters": {}}}},
  "commonItems": {"pillar": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["green"]}}}}}
})";

// Solid colours make each layer readable from one pixel: red background, green pillar, magenta
// fragment. The theme's path art uses the clear sprite none, so floor and walls cannot hide them.
void StandUpPixels(SceneHost& host)
{
    host.LoadCatalogue(kPixelCatalogue);
    ZE::GameObject* root = Content::NewPrefabRoot("effectPixels");
    auto* store = root->AddComponent<AtlasStore>();
    const std::vector<ZE::Sprite*> sprites = {SceneHost::OneColourSprite("sky", 320, 240, ZE::Color(1, 0, 0, 1)),
                                              SceneHost::OneColourSprite("green", 40, 200, ZE::Color(0, 1, 0, 1)),
                                              SceneHost::OneColourSprite("magenta", 150, 150, ZE::Color(1, 0, 1, 1)),
                                              SceneHost::OneColourSprite("none", 4, 4, ZE::Color(0, 0, 0, 0))};
    store->sprites = Script::NewArray<ZE::Sprite*>(int32_t(sprites.size()));
    for (std::size_t i = 0; i < sprites.size(); ++i)
        store->sprites->At<ZE::Sprite*>(int32_t(i)) = sprites[i];
    host.AddPrefab("Atlases/effectPixels", root);
    SpriteStore::LoadAtlas("effectPixels");
    // Nine tiles for a 3 x 3 maze; the pillar is at index 4, the middle tile (1, 1).
    PlayerRecord::currentMaze = Data::Parse(R"({"title": "T", "mazeId": "m", "userId": "u", "theme": "forest", "width": 3, "height": 3,
      "tiles": [{}, {}, {}, {}, {"items": [{"type": "pillar", "id": 0}]}, {}, {}, {}, {}]})");
}

// The host has no built-in resources: every sprite renderer gets the sprite material by hand.
void EffectSpriteMaterial()
{
    // Reaches the sprites that exist at this moment, so it is called after the frames that create
    // them, and again once a burst has added a fragment.
    SceneHost::UseSpriteMaterialOnEverySprite();
}

bool IsColour(const Corlith::Testing::HostPixel& p, int r, int g, int b)
{
    return std::abs(p.r - r) < 8 && std::abs(p.g - g) < 8 && std::abs(p.b - b) < 8;
}

TEST(EffectPixels, TheBackgroundFillsTheViewAtZoomTwoAndTen)
{
    PlatformScreenState& screen = GetPlatformScreenState();
    const PlatformScreenState before = screen;
    // A scene for each zoom (a scale changed after the first drawing is not yet redrawn by the
    // renderer here; the refit itself is shown by the background test above).
    for (float size : {2.0f, 10.0f})
    {
        SceneHost host({.graphics = true});
        if (!host.HasGraphics())
        {
            // GTEST_SKIP returns from the test at once, so the screen state has to be restored
            // before it.
            screen = before;
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        }
        StandUpPixels(host);
        SetSurfaceSizeAndOrientation(screen, 320, 240, 3);
        ASSERT_EQ(ZE::Screen::get_width(), 320);
        // The first argument is the full height of the view, twice the orthographic size. Clearing
        // to black makes a gap in the red picture visible.
        host.MakeCamera(2 * size, 3, -2, ZE::Color(0, 0, 0, 1));
        host.AddBehaviour<Background>(host.NewGameObject("Background"));
        host.Frames(2);
        EffectSpriteMaterial();
        host.Render();
        // The four corners and the centre of the 64 x 64 image.
        for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {32, 32}})
        {
            const auto p = host.ReadPixel(x, y);
            EXPECT_TRUE(IsColour(p, 255, 0, 0)) << "zoom " << size << " at " << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
        }
        PlayerRecord::currentMaze = nullptr;
    }
    screen = before;
}

TEST(EffectPixels, FragmentsDrawInFrontOfTheItemTheyBurstFrom)
{
    SceneHost host({.graphics = true});
    if (!host.HasGraphics())
        GTEST_SKIP() << "no headless OpenGL ES 3 context";
    StandUpPixels(host);
    std::unique_ptr<Maze> read = MazeSerialization::Deserialize(*PlayerRecord::currentMaze, false);
    ASSERT_TRUE(read);
    // Taken before ownership moves into Attach, which leaves read null.
    Maze* maze = read.get();
    MazeBehaviour::Attach(std::move(read));
    ZE::Camera* camera = host.MakeCamera(3, 1, 1, ZE::Color(0, 0, 0, 1));
    // Moved far back along z, because fragments lie at lower z than their item and must still be
    // in front of the camera.
    camera->get_transform()->set_position(ZE::Vector3(1, 1, -1000));
    host.Frames(3);
    EffectSpriteMaterial();
    host.Render();
    // The view is 3 units high and centred on 1, so it begins at -0.5 and a unit covers 64 / 3
    // pixels. The point (1.0, 0.8) becomes pixel (32, 27), the 27.7 being cut down.
    auto at = [&](float wx, float wy) { return host.ReadPixel(int((wx + 0.5f) * 64 / 3), int((wy + 0.5f) * 64 / 3)); };
    // Shows first that this pixel belongs to the pillar; without that, magenta there would say
    // nothing about which of the two is in front.
    ASSERT_TRUE(IsColour(at(1.0f, 0.8f), 0, 255, 0)) << "the pillar alone";
    Item& pillar = *maze->ItemWithId(0);
    // A single fragment with no power stays near the burst point, so it still covers the tested
    // pixel one frame later.
    Explosion::MakeAnExplosion(pillar.position.Position(), Data::Parse(R"({"fragmentCount": 1, "power": 0})"), *maze);
    host.Frame();
    EffectSpriteMaterial();
    host.Render();
    const auto p = at(1.0f, 0.8f);
    EXPECT_TRUE(IsColour(p, 255, 0, 255)) << p.r << " " << p.g << " " << p.b;
    PlayerRecord::currentMaze = nullptr;
}
} // namespace EffectsTests
