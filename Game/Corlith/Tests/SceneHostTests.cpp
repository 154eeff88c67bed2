// The scene host itself: the fixed frame time, the seeded generator, prefabs as resources, scene
// changes, the server answering by event key and the headless pixels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Backend/BackendResponses.h"
#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/SceneLoading.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/ServerStore.h"

namespace
{
namespace ZE = ZanthEngine;
using Corlith::Testing::SceneHost;

// Counts its messages and keeps what it saw of the clocks and the generator.
struct HostProbe : ZE::ScriptBehaviour
{
    // No constructor sets these fields. The counts rest on the runtime handing out zeroed memory,
    // so a probe has to be made through AddBehaviour or by instantiating a copy, not as a plain
    // C++ object.
    int32_t m_Awakes;
    int32_t m_Starts;
    int32_t m_Updates;
    float m_LastDelta;
    int32_t m_Draw;

    void Awake() { ++m_Awakes; }
    void Start()
    {
        // The draw is taken here and not in Update, so each probe draws once. The value then
        // depends on the seed and on the draws made before the probe's first frame, not on how
        // many frames a test runs.
        ++m_Starts;
        m_Draw = ZE::Random::Range(0, 1000000);
    }
    void Update()
    {
        ++m_Updates;
        m_LastDelta = ZE::Time::get_deltaTime();
    }

    ZANTH_MANAGED_CLASS(HostProbe);
};

ZANTH_REGISTER(HostProbe)
{
    // The list mirrors the struct above by hand. A field or message added to the probe needs its
    // own line here before the script runtime can know of it.
    c.Name("CorlithTests", "HostProbe").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(m_Awakes);
    ZANTH_FIELD(m_Starts);
    ZANTH_FIELD(m_Updates);
    ZANTH_FIELD(m_LastDelta);
    ZANTH_FIELD(m_Draw);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}

void RegisterHostProbe()
{
    // A function-local static runs its initialiser once per process, so every test that uses the
    // probe can call this function without registering the class twice. The tests call it before
    // they build their SceneHost.
    static const bool registered = [] {
        Script::RegisterClass<HostProbe>(SceneHost::TestImage());
        return true;
    }();
    (void)registered;
}

HostProbe* ProbeOn(SceneHost& host, const char* name)
{
    return host.AddBehaviour<HostProbe>(host.NewGameObject(name));
}
} // namespace

TEST(SceneHost, FramesRunAtTheFixedFrameTimeAndTheGeneratorIsSeeded)
{
    RegisterHostProbe();
    std::vector<int32_t> draws;
    // The repeated 7 shows that equal seeds give equal draws, and the 8 shows that the seed
    // matters at all. With only equal seeds, a generator stuck on one value would pass.
    for (std::uint32_t seed : {7u, 7u, 8u})
    {
        // The host lives for one pass of the loop. Each pass therefore begins with a new clock and
        // a newly seeded generator, which is why the time below is 0.5 in all three passes.
        SceneHost host({.framesPerSecond = 4, .seed = seed});
        HostProbe* probe = ProbeOn(host, "probe");
        // Awake has already run inside AddBehaviour, before any frame. Start waits for the first
        // frame, so it is checked only after Frames.
        EXPECT_EQ(probe->m_Awakes, 1);
        host.Frames(2);
        EXPECT_EQ(probe->m_Starts, 1);
        EXPECT_EQ(probe->m_Updates, 2);
        // Four frames a second make each frame 1/4 = 0.25 s, whatever the real time taken, and two
        // frames bring the clock to 0.5 s.
        EXPECT_FLOAT_EQ(probe->m_LastDelta, 0.25f);
        EXPECT_FLOAT_EQ(ZE::Time::get_time(), 0.5f);
        host.Seconds(1.0f);
        // One second at four frames a second is four more updates on top of the first two: 2 + 4 =
        // 6.
        EXPECT_EQ(probe->m_Updates, 6);
        draws.push_back(probe->m_Draw);
    }
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_NE(draws[0], draws[2]);
}

TEST(SceneHost, APrefabIsAnAssetAsleepAndItsCopiesLive)
{
    RegisterHostProbe();
    SceneHost host;
    ZE::GameObject* root = Corlith::Content::NewPrefabRoot("Probed");
    // The same call on a scene object runs Awake at once, as the test above shows. On a prefab
    // root it must not, and the two frames below give a wrongly live prefab the chance to count
    // something.
    HostProbe* inPrefab = host.AddBehaviour<HostProbe>(root);
    host.AddPrefab("Prefabs/Probed", root);
    host.Frames(2);
    EXPECT_EQ(inPrefab->m_Awakes, 0);
    EXPECT_EQ(inPrefab->m_Updates, 0);
    EXPECT_EQ(SceneHost::Find("Probed"), nullptr) << "an asset is no scene object";

    // The prefab was added as "Prefabs/Probed" and is asked for in lower case, so this also checks
    // that the lookup ignores case.
    auto* loaded = ZE::Resources::Load<ZE::GameObject>(Script::NewString("prefabs/probed"));
    ASSERT_NE(loaded, nullptr);
    auto* copy = ZE::Object::Instantiate<ZE::GameObject>(loaded);
    ASSERT_NE(copy, nullptr);
    // Instantiating wakes the copy, but its Start needs a frame. Without this one m_Starts would
    // still be 0.
    host.Frame();
    auto* live = Script::Cast<HostProbe>(copy->GetComponent(Script::TypeOf<HostProbe>()));
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->m_Awakes, 1);
    EXPECT_EQ(live->m_Starts, 1);
    // The copy has its own component: its frame leaves the prefab's counters where they were.
    EXPECT_EQ(inPrefab->m_Updates, 0);
    EXPECT_NE(SceneHost::Find("Probed(Clone)"), nullptr);
}

TEST(SceneHost, AResourceAddedUnderATakenPathReplacesTheOldOne)
{
    SceneHost host;
    // The path asked for stays the same while the loop adds under two spellings. The second pass
    // can only return its own prefab if the upper-case path replaced the entry of the first.
    auto load = [] { return ZE::Resources::Load<ZE::GameObject>(Script::NewString("Atlases/uiAtlas")); };
    // Loaded before anything is added, to prove that the path is really taken. Otherwise the loop
    // would test adding and not replacing.
    ZE::GameObject* content = load();
    ASSERT_NE(content, nullptr) << "the content has this atlas";
    for (const char* path : {"Atlases/uiAtlas", "ATLASES/UIATLAS"}) // any case is the same path
    {
        ZE::GameObject* mine = Corlith::Content::NewPrefabRoot(path);
        host.AddPrefab(path, mine);
        EXPECT_EQ(load(), mine) << path;
    }
    host.AddTextAsset("notes", "first");
    host.AddTextAsset("notes", "second");
    auto* notes = ZE::Resources::Load<ZE::TextAsset>(Script::NewString("notes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(std::string(Script::ToUTF8(notes->get_text()).c_str()), "second");
}

TEST(SceneHost, TheGamesSceneChangesBuildContentScenesAndKeepKeptObjects)
{
    RegisterHostProbe();
    SceneHost host;
    ZE::GameObject* kept = host.NewGameObject("Kept");
    // Marked before the change is asked for. "Left" gets no such mark, so the two objects differ
    // only in this call and show both outcomes of one scene change.
    ZE::Object::DontDestroyOnLoad(kept);
    host.NewGameObject("Left");
    // The change goes through the game's own scene service, not through host.LoadScene, so it
    // covers the path the screens use. The request is only noted here and carried out in the next
    // frame.
    Corlith::GetISceneLoading().LoadScene("Empty");
    EXPECT_NE(SceneHost::Find("Left"), nullptr) << "the load waits for the next frame";
    host.Frame();
    EXPECT_EQ(host.SceneLoads(), (std::vector<std::string>{"Empty"}));
    EXPECT_EQ(host.SceneName(), "Empty");
    EXPECT_EQ(Script::ToUTF8(ZE::Application::get_loadedLevelName()), EngineString("Empty"));
    EXPECT_EQ(SceneHost::Find("Left"), nullptr);
    EXPECT_NE(SceneHost::Find("Kept"), nullptr);
}

// The game's screens build their canvases from code, which starts a canvas in world space: every scene's
// "Canvas" must be the overlay over the screen, as the host's own is.
TEST(SceneHost, EveryContentScenesCanvasIsTheOverlayOverTheScreen)
{
    SceneHost host;
    // The reference size comes from the host's own canvas, taken before the first content scene is
    // loaded.
    const ZE::Vector2 screen = host.MakeCanvas()->GetComponent<ZE::RectTransform>()->get_sizeDelta();
    // A reference of zero width would let canvases that were never laid out pass the comparisons
    // below.
    ASSERT_GT(screen.x, 0);
    int canvases = 0;
    for (const Corlith::Content::SceneSource& scene : Corlith::Content::Scenes())
    {
        const std::string name(scene.name);
        host.LoadScene(name);
        ZE::GameObject* canvas = SceneHost::Find("Canvas");
        // A scene may have no canvas, so a missing one is skipped and not failed. The count after
        // the loop keeps the test from passing because nothing was found.
        if (canvas == nullptr)
            continue;
        ++canvases;
        EXPECT_EQ(canvas->GetComponent<ZE::Canvas>()->get_renderMode(), ZE::RenderMode::ScreenSpaceOverlay) << name;
        const ZE::Vector2 size = canvas->GetComponent<ZE::RectTransform>()->get_sizeDelta();
        EXPECT_EQ(size.x, screen.x) << name;
        EXPECT_EQ(size.y, screen.y) << name;
    }
    EXPECT_GE(canvases, 10);
}

TEST(SceneHost, TheServerAnswersTheGamesEventsByKey)
{
    SceneHost host({.backend = true});
    ASSERT_FALSE(host.UserId().empty());
    // Answers are scripted by event key. SaveCharacter gets none and must still succeed, so the
    // three requests cover the default answer, a scripted one and a failure.
    host.AnswerEvent("CheckDisplayName", R"({"nameTaken":1})");
    host.FailEvent("SaveMoney");

    std::vector<std::string> seen;
    Corlith::GameEventRequest(Corlith::GameEvents::kSaveCharacter).Set(Corlith::GameEvents::Keys::kHead, "knight").Set(Corlith::GameEvents::Keys::kBody, "elf").Set(Corlith::GameEvents::Keys::kSkin, 2)
        .Send([&](const LogEventResponse& r) { seen.push_back(r.HasErrors() ? "character failed" : "character"); });
    Corlith::GameEventRequest(Corlith::GameEvents::kCheckDisplayName).Set(Corlith::GameEvents::Keys::kDisplayName, "Ann")
        .Send([&](const LogEventResponse& r) {
            // Only the presence of the key decides here, not its value.
            seen.push_back(r.ScriptData().ContainsKey(Corlith::GameEvents::Keys::kNameTaken) ? "name taken" : "name free");
        });
    Corlith::GameEventRequest(Corlith::GameEvents::kSaveMoney).Set(Corlith::GameEvents::Keys::kMoney, 5)
        .Send([&](const LogEventResponse& r) { seen.push_back(r.HasErrors() ? "money failed" : "money"); });
    // The callbacks write to locals of this test by reference, so the test waits until all three
    // have run before it reads them.
    ASSERT_TRUE(host.FramesUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"character", "name taken", "money failed"}));

    const auto looks = host.Events("SaveCharacter");
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].userId, host.UserId());
    EXPECT_EQ(looks[0].Text("head"), "knight");
    EXPECT_EQ(looks[0].Number("skin"), 2.0);
    // The failed SaveMoney counts too: the host records what was sent, whatever the answer.
    EXPECT_EQ(host.Events().size(), 3u);
}

TEST(SceneHost, EachAnswerLandsInTheFrameAfterItsRequestAndAHeldAnswerIsNotWaitedFor)
{
    SceneHost host({.backend = true});
    // The mode is set for the request type that carries all game events, not for a single event
    // key.
    host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Hold, "LogEventRequest");
    std::vector<std::string> seen;
    Corlith::GameEventRequest(Corlith::GameEvents::kSaveMoney).Set(Corlith::GameEvents::Keys::kMoney, 1).Send([&](const LogEventResponse&) {
        seen.push_back("first");
        // The second request is sent from inside the first one's callback, in the middle of a
        // frame. It shows that an answer is not delivered in the frame that sent its request.
        Corlith::GameEventRequest(Corlith::GameEvents::kSaveMoney).Set(Corlith::GameEvents::Keys::kMoney, 2).Send([&](const LogEventResponse&) {
            seen.push_back("second");
        });
    });
    host.Frames(3);
    EXPECT_TRUE(seen.empty()) << "held by the server";

    // The mode goes back to answering before the held request is released. The second request is
    // sent while the first answer is handled, and would otherwise be held as well.
    host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Answer, "LogEventRequest");
    host.Server().ReleaseHeld();
    host.Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
    host.Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"})) << "sent in a frame, answered in the next";
}

TEST(SceneHost, TheCameraDrawsOnTheHeadlessContext)
{
    SceneHost host({.graphics = true});
    if (!host.HasGraphics())
        GTEST_SKIP() << "no headless OpenGL ES 3 context";
    ASSERT_NE(host.MakeCamera(4, 0, 0, ZE::Color(1, 0, 0, 1)), nullptr);
    host.Frame();
    host.Render();
    const auto pixel = host.ReadPixel(32, 32);
    // Nothing stands before the camera, so the pixel is its red background. Red alone would also
    // fit white or yellow, so green is checked to be 0.
    EXPECT_EQ(pixel.r, 255);
    EXPECT_EQ(pixel.g, 0);
}

// An image on the host's overlay canvas draws over what the camera drew, at screen pixels.
TEST(SceneHost, AnImageOnTheOverlayCanvasDrawsOverTheCamera)
{
    SceneHost host({.graphics = true});
    if (!host.HasGraphics())
        GTEST_SKIP() << "no headless OpenGL ES 3 context";
    ASSERT_NE(host.MakeCamera(4, 0, 0, ZE::Color(0, 0, 1, 1)), nullptr);
    ZE::GameObject* canvas = host.MakeCanvas();
    ZE::GameObject* element = host.NewGameObject("red");
    auto* rect = element->AddComponent<ZE::RectTransform>();
    rect->SetParent(canvas->get_transform(), false);
    // With both anchors and the pivot at the lower left corner, position and size are plain screen
    // pixels: from 8 to 8 + 16 = 24 on both axes.
    rect->set_anchorMin(ZE::Vector2(0, 0));
    rect->set_anchorMax(ZE::Vector2(0, 0));
    rect->set_pivot(ZE::Vector2(0, 0));
    rect->set_anchoredPosition(ZE::Vector2(8, 8));
    rect->set_sizeDelta(ZE::Vector2(16, 16));
    element->AddComponent<ZE::CanvasRenderer>();
    element->AddComponent<ZE::UI::Image>()->set_color(ZE::Color(1, 0, 0, 1));
    host.Frame();
    host.Render();
    struct Case
    {
        // The first two points lie inside the square, (9, 23) close to its upper left corner. The
        // others lie outside: (7, 16) is one pixel left of the edge at 8, and (24, 16) is the
        // first pixel past the right edge. Outside, the camera's blue must remain.
        int x, y, r, b;
    } cases[] = {{16, 16, 255, 0}, {9, 23, 255, 0}, {40, 40, 0, 255}, {7, 16, 0, 255}, {24, 16, 0, 255}};
    for (const Case& c : cases)
    {
        const auto pixel = host.ReadPixel(c.x, c.y);
        EXPECT_EQ(pixel.r, c.r) << c.x << ", " << c.y;
        EXPECT_EQ(pixel.b, c.b) << c.x << ", " << c.y;
    }
}

// Made after a frame, parented, then grown and moved by its father once it is drawn: the renderer hears
// every change, as the player's engine tells its components.
TEST(SceneHost, ASpriteMadeDuringPlayFollowsItsTransform)
{
    SceneHost host;
    host.Frame();
    ZE::GameObject* root = host.NewGameObject("root");
    ZE::GameObject* piece = host.NewGameObject("piece");
    auto* renderer = piece->AddComponent<ZE::SpriteRenderer>();
    renderer->set_sprite(ZE::Sprite::Create(ZE::Texture2D::New(100, 50), ZE::Rect(0, 0, 100, 50),
                                            ZE::Vector2(0.5f, 0.5f), 100));
    piece->get_transform()->SetParent(root->get_transform(), false);
    // The piece goes through a frame at zero size first. Bounds kept from that frame would stay
    // empty, so the later check proves that the renderer took the new scale.
    piece->get_transform()->set_localScale(ZE::Vector3(0, 0, 0));
    host.Frame();
    piece->get_transform()->set_localScale(ZE::Vector3(2, 2, 1));
    // Only the parent moves. The piece's own local position is untouched, so its renderer has to
    // learn of the change through the hierarchy.
    root->get_transform()->set_position(ZE::Vector3(3, 4, 0));
    host.Frame();
    const ZE::Bounds bounds = renderer->get_bounds();
    EXPECT_FLOAT_EQ(bounds.get_center().x, 3);
    EXPECT_FLOAT_EQ(bounds.get_center().y, 4);
    // The sprite is 100 by 50 pixels at 100 pixels a unit, so 1 by 0.5 units. Scaled by 2 it is 2
    // by 1, and extents are half of that: 1 and 0.5. The middle pivot puts the centre on the
    // root's position.
    EXPECT_FLOAT_EQ(bounds.get_extents().x, 1);
    EXPECT_FLOAT_EQ(bounds.get_extents().y, 0.5f);
}

// The game's own client against the local server's game scripts: what the client sends is stored,
// but the coin count stays within the purse and the maze's author is the session's player.
TEST(SceneHost, TheGameServerScriptsStoreWhatTheGameSends)
{
    SceneHost host({.backend = true, .gameServer = true});
    ASSERT_FALSE(host.UserId().empty());
    std::vector<std::string> seen;
    std::string author;
    Corlith::GameEventRequest(Corlith::GameEvents::kSaveMoney).Set(Corlith::GameEvents::Keys::kMoney, 5000)
        .Send([&](const LogEventResponse& r) { seen.push_back(r.HasErrors() ? "money failed" : "money"); });
    GSRequestData maze;
    maze.AddString("mazeId", "host-maze").AddString("title", "Mine").AddString("userId", "somebody-else");
    Corlith::GameEventRequest(Corlith::GameEvents::kSaveMaze).Set(Corlith::GameEvents::Keys::kMaze, maze).Set(Corlith::GameEvents::Keys::kTestOrPublish, "")
        .Send([&](const LogEventResponse& r) {
            seen.push_back(r.HasErrors() ? "maze failed" : "maze");
            // The id is copied into a local while the response is at hand, because the pointer
            // belongs to the response's data.
            if (const std::string* id = r.ScriptData().GetObject(Corlith::GameEvents::Keys::kMaze).GetString("userId"))
                author = *id;
        });
    ASSERT_TRUE(host.FramesUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"money", "maze"}));
    EXPECT_EQ(author, host.UserId());
    EXPECT_EQ(host.Events().size(), 2u) << "still recorded";
    std::string record;
    // The two start values differ on purpose. If neither the player nor the maze is found, -1
    // against 0 still fails the comparison at the end.
    std::int64_t mazeAuthor = -1, player = 0;
    host.Server().WithStore([&](Zanth::ServerStore& store) {
        std::optional<Zanth::ServerStore::Player> row = store.PlayerByUserId(host.UserId());
        record = row ? row->scriptData : std::string();
        player = row ? row->id : 0;
        if (std::optional<Zanth::ServerStore::Maze> saved = store.MazeById("host-maze"))
            mazeAuthor = saved->author;
    });
    // The whole record is compared, so this shows both that 5000 was cut to 999 and that nothing
    // else was written to the player's data.
    EXPECT_EQ(record, R"({"money":999})");
    EXPECT_EQ(mazeAuthor, player);
}
