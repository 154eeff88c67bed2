// The sprite store and the frame animation on the scene host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"

namespace
{
namespace ZE = ZanthEngine;
using Corlith::SpriteAnimation;
using Corlith::SpriteStore;
using Corlith::Testing::SceneHost;

// Tests tell sprites apart by the name set here, so a lookup result can be traced to the sprite
// that was filed.
ZE::Sprite* NamedSprite(const char* name, int size = 8)
{
    ZE::Texture2D* texture = ZE::Texture2D::New(size, size);
    ZE::Sprite* sprite = ZE::Sprite::Create(texture, ZE::Rect(0, 0, float(size), float(size)), ZE::Vector2(0.5f, 0.5f), 100);
    sprite->set_name(Script::NewString(name));
    return sprite;
}

// An atlas prefab "Atlases/<name>" listing the sprites, and single sprites under "Sprites/".
void AddAtlas(SceneHost& host, const char* name, std::vector<ZE::Sprite*> sprites)
{
    ZE::GameObject* root = Corlith::Content::NewPrefabRoot(name);
    auto* store = root->AddComponent<Corlith::AtlasStore>();
    // The array is created at its full length first, because the loop below assigns by index and
    // does not append.
    store->sprites = Script::NewArray<ZE::Sprite*>(int32_t(sprites.size()));
    for (std::size_t i = 0; i < sprites.size(); ++i)
        store->sprites->At<ZE::Sprite*>(int32_t(i)) = sprites[i];
    // The prefab key is the folder plus the name, so AddAtlas(host, "ui", ...) is what
    // LoadAtlas("ui") finds.
    host.AddPrefab(std::string("Atlases/") + name, root);
}

// The std::string is built from the pointer before the temporary returned by ToUTF8 goes away.
std::string NameOf(ZE::Object* object) { return Script::ToUTF8(object->get_name()).c_str(); }

// Counts the frames its callback saw.
struct FrameCounter : ZE::ScriptBehaviour
{
    int32_t m_Calls;
    void Called() { ++m_Calls; }
    ZANTH_MANAGED_CLASS(FrameCounter);
};

ZANTH_REGISTER(FrameCounter)
{
    c.Name("CorlithTests", "FrameCounter").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(m_Calls);
    // MakeCallback(counter, "Called") names the method by string, so this registration and that
    // string must agree.
    ZANTH_METHOD(Called);
}

void RegisterFrameCounter()
{
    // The static local makes the registration run once per process, however many tests call this;
    // the comma operator drops the call's result and yields true.
    static const bool registered = (Script::RegisterClass<FrameCounter>(SceneHost::TestImage()), true);
    (void)registered;
}
} // namespace

TEST(SpriteStore, LooksUpAtlasesFirstThenSinglesThenTheAlternateNameThenABlank)
{
    SceneHost host;
    EXPECT_EQ(SpriteStore::GetSprite("hero"), nullptr) << "nothing is loaded yet";
    // The atlas lists "hero" twice, so loading also has to get through a duplicate name.
    AddAtlas(host, "ui", {NamedSprite("hero"), NamedSprite("wall_baseA"), NamedSprite("hero")});
    // The resource path says "hero" but the sprite is named "hero-single", which shows later
    // whether the atlas or the single answered.
    host.AddResource("Sprites/hero", NamedSprite("hero-single"));
    host.AddResource("Sprites/portrait", NamedSprite("portrait-single"));
    SpriteStore::LoadAtlas("ui");
    SpriteStore::LoadSprite("hero");
    SpriteStore::LoadSprite("portrait");
    SpriteStore::LoadSprite("nobody"); // silently nothing
    host.Frame();
    ZE::Sprite* portrait = SpriteStore::GetSprite("portrait");
    ASSERT_NE(portrait, nullptr);
    // rfind with position 0 is a starts-with test, so a suffix after the name is accepted.
    EXPECT_EQ(NameOf(portrait).rfind("portrait-single", 0), 0u) << NameOf(portrait);

    ZE::Sprite* hero = SpriteStore::GetSprite("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(NameOf(hero), "hero") << "the atlas wins over the single sprite";
    // "wall_altA2" is not filed; the lookup turns "alt" into "base" and drops the final digit,
    // which gives "wall_baseA".
    ZE::Sprite* alternate = SpriteStore::GetSprite("wall_altA2");
    ASSERT_NE(alternate, nullptr);
    EXPECT_EQ(NameOf(alternate), "wall_baseA");

    LogCapture log;
    ZE::Sprite* blank = SpriteStore::GetSprite("door_altB1");
    ASSERT_NE(blank, nullptr);
    // The sprites made above are 8 pixels wide, so a width of 4 shows that this is the blank.
    EXPECT_EQ(blank->get_texture()->get_width(), 4);
    EXPECT_EQ(blank->get_rect().get_width(), 4);
    EXPECT_TRUE(log.Contains("door_baseB")) << "the log names the substituted name";
    EXPECT_NE(SpriteStore::GetSprite("door_altB1"), blank) << "a blank is never filed";

    SpriteStore::UnloadAll();
    // With nothing loaded a miss gives null again, not a blank.
    EXPECT_EQ(SpriteStore::GetSprite("hero"), nullptr);
}

TEST(SpriteAnimation, StepsByTheFrameTimeWrapsToTheFirstFrameAndCallsBackOnArrival)
{
    RegisterFrameCounter();
    // dt 0.25 at 10 frames a second: two frames a step, 0.05 s left in the counter.
    SceneHost host({.framesPerSecond = 4});
    AddAtlas(host, "frames", {NamedSprite("f0"), NamedSprite("f1"), NamedSprite("f2")});
    SpriteStore::LoadAtlas("frames");
    ZE::GameObject* object = host.NewGameObject("animated");
    object->AddComponent<ZE::SpriteRenderer>();
    auto* animation = object->AddComponent<SpriteAnimation>();
    auto* counter = object->AddComponent<FrameCounter>();
    animation->SetAnimation(std::vector<std::string>{"f0", "f1", "f2"}, false);
    // The first frame shows as soon as the animation is set, before any host frame has run.
    EXPECT_EQ(NameOf(animation->spriteRenderer->get_sprite()), "f0");
    animation->SetCallbackForFrame(Corlith::MakeCallback(counter, "Called"), 0);

    host.Frame();
    EXPECT_EQ(animation->currentIndex, 2);
    EXPECT_NEAR(animation->timeCounter, 0.05f, 1e-5f);
    EXPECT_EQ(NameOf(animation->spriteRenderer->get_sprite()), "f2");
    host.Frame(); // 2 + 2 is past the end: frame 0, not frame 1
    // The counter goes from about 0.05 to 0.30 s, so index 2 steps past the end; the wrap drops
    // the excess steps and lands on 0.
    EXPECT_EQ(animation->currentIndex, 0);
    EXPECT_EQ(counter->m_Calls, 1);

    // One frame: never changes, never calls back.
    animation->SetAnimation(std::vector<std::string>{"f1"}, false);
    animation->SetCallbackForFrame(Corlith::MakeCallback(counter, "Called"), 0);
    host.Frames(3);
    EXPECT_EQ(animation->currentIndex, 0);
    // Three frames are 0.75 s, several frame times, yet the count is still the 1 from the earlier
    // wrap.
    EXPECT_EQ(counter->m_Calls, 1);
}

TEST(SpriteStore, AMissingOrEmptyAtlasIsLoggedAndAddsNoSprites)
{
    SceneHost host;
    AddAtlas(host, "kept", {NamedSprite("kept")});
    host.AddPrefab("Atlases/bare", Corlith::Content::NewPrefabRoot("bare")); // no sprite list
    // The good atlas is loaded first so that the two failing loads after it could disturb it if
    // they cleared the store.
    SpriteStore::LoadAtlas("kept");
    for (const char* name : {"absent", "bare"})
    {
        // A new capture for each name keeps the message for "absent" from satisfying the check for
        // "bare".
        LogCapture log;
        SpriteStore::LoadAtlas(name);
        EXPECT_TRUE(log.Contains(name)) << name << ": " << log.Console();
    }
    host.Frame();
    EXPECT_EQ(SpriteStore::sprites->get_Count(), 1) << "the atlases that are there stay loaded";
    ASSERT_NE(SpriteStore::GetSprite("kept"), nullptr);
    // A miss in a loaded store returns a non-null blank, so the name has to be checked as well.
    EXPECT_EQ(NameOf(SpriteStore::GetSprite("kept")), "kept");
}
