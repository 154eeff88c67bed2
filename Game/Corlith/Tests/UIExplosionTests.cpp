// Bursts on a panel: the defaults (the theme's fragments, 15 of them), an empty burst, the size factor,
// fragments that never bounce, and their shrinking away.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/UIExplosion.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// The sprite's rect covers the whole texture, so w and h are also the size a burst gives a
// fragment before any factor.
ZE::Sprite* BurstSprite(const char* name, int w, int h)
{
    ZE::Sprite* sprite = ZE::Sprite::Create(ZE::Texture2D::New(w, h), ZE::Rect(0, 0, float(w), float(h)), ZE::Vector2(0.5f, 0.5f), 100);
    sprite->set_name(Script::NewString(name));
    return sprite;
}

// Puts in place what a burst looks up: a theme with default fragments, a sprite atlas, a current
// maze naming that theme, and a panel to spawn on. The current maze is a static, so the destructor
// clears it for the next scene.
struct BurstScene
{
    BurstScene()
    {
        host.LoadCatalogue(R"({"themes": {"forest": {"items": {}, "path": {"defaultFragments": {"fragments": ["bit"]}}}}})");
        ZE::GameObject* root = Content::NewPrefabRoot("bursts");
        auto* store = root->AddComponent<AtlasStore>();
        store->sprites = Script::NewArray<ZE::Sprite*>(2);
        store->sprites->At<ZE::Sprite*>(0) = BurstSprite("bit", 8, 8);
        store->sprites->At<ZE::Sprite*>(1) = BurstSprite("big", 10, 6);
        host.AddPrefab("Atlases/bursts", root);
        // Comes after AddPrefab, since the atlas is found under the name registered there.
        SpriteStore::LoadAtlas("bursts");
        auto maze = std::make_shared<GSDict>();
        maze->Set("theme", GSValue("forest"));
        PlayerRecord::currentMaze = maze;
        panel = NewUIObject("Panel", host.MakeCanvas());
    }
    ~BurstScene() { PlayerRecord::currentMaze = nullptr; }
    // Looks at the panel's direct children only and skips those without a UIFragment, so other
    // objects on the panel don't count.
    std::vector<UIFragment*> Fragments() const
    {
        std::vector<UIFragment*> found;
        for (int32_t i = 0; i < panel->get_transform()->get_childCount(); ++i)
            if (UIFragment* f = panel->get_transform()->GetChild(i)->get_gameObject()->GetComponent<UIFragment>())
                found.push_back(f);
        return found;
    }
    static ZE::Vector2 SizeOf(UIFragment* f) { return Script::As<ZE::RectTransform>(f->get_transform())->get_sizeDelta(); }
    SceneHost host;
    ZE::GameObject* panel;
};

DictPtr BurstData(const char* json)
{
    return Data::Parse(json);
}
} // namespace

TEST(UIExplosion, NullDataGivesFifteenOfTheThemesFragmentsAndACountOfZeroNone)
{
    {
        // The block ends this scene before the next one is built, so the two never exist side by
        // side.
        BurstScene scene;
        UIExplosion::MakeAnExplosion(ZE::Vector2(0, 0), nullptr, scene.panel->get_transform());
        // Two frames let the burst spawn its fragments and remove itself.
        scene.host.Frames(2);
        const std::vector<UIFragment*> fragments = scene.Fragments();
        ASSERT_EQ(fragments.size(), 15u);
        for (UIFragment* f : fragments)
        {
            EXPECT_EQ(BurstScene::SizeOf(f).x, 8.0f);
            EXPECT_EQ(f->image->get_sprite()->get_rect().get_width(), 8.0f);
        }
        EXPECT_EQ(SceneHost::Find("UIExplosion"), nullptr) << "the burst goes once it has spawned";
    }

    BurstScene empty;
    // A given 0 is taken as it is; the default of 15 stands in for null data, not for a zero.
    UIExplosion::MakeAnExplosion(ZE::Vector2(0, 0), BurstData(R"({"fragmentCount": 0})"), empty.panel->get_transform());
    empty.host.Frames(2);
    EXPECT_TRUE(empty.Fragments().empty());
    EXPECT_EQ(SceneHost::Find("UIExplosion"), nullptr);
}

TEST(UIExplosion, TheSizeFactorScalesEachSpritesSize)
{
    BurstScene scene;
    // The burst's own fragment list replaces the theme's, so "big" at 10 by 6 is used, and the
    // factor 2 gives 20 by 12.
    UIExplosion::MakeAnExplosion(ZE::Vector2(0, 0), BurstData(R"({"fragmentCount": 3, "fragments": ["big"], "sizeMultiplier": 2})"),
                                 scene.panel->get_transform());
    scene.host.Frames(2);
    const std::vector<UIFragment*> fragments = scene.Fragments();
    ASSERT_EQ(fragments.size(), 3u);
    for (UIFragment* f : fragments)
    {
        EXPECT_EQ(BurstScene::SizeOf(f).x, 20.0f);
        EXPECT_EQ(BurstScene::SizeOf(f).y, 12.0f);
    }
}

TEST(UIExplosion, AFragmentNeverBouncesAndShrinksAway)
{
    BurstScene scene;
    UIExplosion::MakeAnExplosion(ZE::Vector2(0, 0), BurstData(R"({"fragmentCount": 1, "lifetime": 1})"),
                                 scene.panel->get_transform());
    scene.host.Frames(2);
    ASSERT_EQ(scene.Fragments().size(), 1u);
    UIFragment* f = scene.Fragments()[0];
    f->verticalSpeed = -0.01f; // already falling below its floor
    // Set by hand to give known numbers: a frame divides it by 1.5, so 0.9 goes to 0.6 and then
    // 0.4.
    f->xSpeed = 0.9f;
    float lastHeight = f->height;
    float lastX = f->xSpeed;
    for (int frame = 0; frame < 5; ++frame)
    {
        scene.host.Frame();
        EXPECT_LT(f->height, lastHeight) << "it keeps sinking: no bounce";
        EXPECT_NEAR(f->xSpeed, lastX / 1.5f, 1e-6f);
        lastHeight = f->height;
        lastX = f->xSpeed;
    }
    // Fetched while the fragment is alive. The wait then tests the object itself, as op_Implicit
    // turns false once the engine has destroyed it, and f is not touched again.
    ZE::GameObject* object = f->get_gameObject();
    EXPECT_TRUE(scene.host.FramesUntil([&] { return !ZE::Object::op_Implicit(object); }, 600)) << "shrunk below 0.1";
}
