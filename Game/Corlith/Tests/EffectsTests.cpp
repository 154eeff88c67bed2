// Explosions, fragments and the maze background on the scene host.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Maze/Effects/Background.h"
#include "Game/Corlith/Maze/Effects/Explosion.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Screens/MainLogic.h"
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
    host.AddPrefab("Atlases/effects", root);
    SpriteStore::LoadAtlas("effects");
    auto maze = std::make_shared<GSDict>();
    maze->Set("theme", GSValue("forest"));
    MainLogic::currentMaze = maze;
}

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
        const bool floor = c.height + c.verticalSpeed - 0.02f <= 0;
        const FragmentMotion::Step step = m.Advance(1, c.bounces ? &Seven : &Never);
        if (c.bounces)
        {
            EXPECT_NEAR(m.verticalSpeed, 0.105f, 1e-6) << c.verticalSpeed;
            EXPECT_FLOAT_EQ(step.spin, 7);
        }
        else if (floor)
        {
            EXPECT_EQ(m.height, 0) << c.verticalSpeed;
            EXPECT_EQ(m.verticalSpeed, 0);
            EXPECT_FLOAT_EQ(step.spin, 1);
        }
        EXPECT_FLOAT_EQ(m.xSpeed, floor ? 0.2f : 0.3f) << c.verticalSpeed;
    }
    // The shrink: slow at full size, faster when small, over in finite frames; f scales a frame.
    FragmentMotion m;
    m.decay = 1.5f;
    m.verticalSpeed = 0.2f;
    m.height = 100;
    m.Advance(2, &Never);
    EXPECT_NEAR(m.scaleX, 1 - 2 * 1.5f * 0.01f / 10, 1e-6);
    int frames = 0;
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
    Explosion::MakeAnExplosion(at, nullptr, *maze);
    std::vector<ZE::GameObject*> fragments = FindAll("Fragment");
    ASSERT_EQ(fragments.size(), 15u);
    const float z = fragments[0]->get_transform()->get_position().z;
    EXPECT_FLOAT_EQ(z, maze->PosToZ(Vector2f(at.x, at.y - 0.3f)) - 26);
    // In front of the item they burst from.
    EXPECT_LT(z, crate.position.GetZ());
    host.Frame();
    auto* renderer = fragments[0]->GetComponent<ZE::SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->get_sprite(), nullptr);
    EXPECT_EQ(std::string(Script::ToUTF8(renderer->get_sprite()->get_name()).c_str()).rfind("bit", 0), 0u);
    ASSERT_TRUE(host.FramesUntil([] { return SceneHost::Find("Fragment") == nullptr; }, 600));

    // While building, 20 further in front; a count of 0 makes none.
    world.host.build = true;
    Explosion::MakeAnExplosion(at, Data::Parse(R"({"fragmentCount": 2, "fragments": ["bit"]})"), *maze);
    fragments = FindAll("Fragment");
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_FLOAT_EQ(fragments[0]->get_transform()->get_position().z, maze->PosToZ(Vector2f(at.x, at.y - 0.3f)) - 46);
    host.FramesUntil([] { return SceneHost::Find("Fragment") == nullptr; }, 600);
    Explosion::MakeAnExplosion(at, Data::Parse(R"({"fragmentCount": 0})"), *maze);
    EXPECT_EQ(SceneHost::Find("Fragment"), nullptr);
    MainLogic::currentMaze = nullptr;
}

TEST(Backgrounds, ThePictureFillsTheViewAtEveryZoomAndFloatersWrapRightToLeft)
{
    SceneHost host;
    StandUpEffects(host);
    // A 320 x 240 screen, as the shell would report it.
    PlatformScreenState& screen = GetPlatformScreenState();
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
    const float edge = floater->halfParentWidth + floater->halfWidth;
    const float y = floaters[0]->get_transform()->get_localPosition().y;
    bool wrapped = false;
    for (int i = 0; i < 4000 && !wrapped; ++i)
    {
        host.Frame();
        wrapped = floaters[0]->get_transform()->get_localPosition().x < 0 &&
                  std::fabs(floaters[0]->get_transform()->get_localPosition().x + edge) < 1e-4;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_FLOAT_EQ(floaters[0]->get_transform()->get_localPosition().y, y);
    MainLogic::currentMaze = nullptr;
    screen = before;
}
} // namespace EffectsTests
