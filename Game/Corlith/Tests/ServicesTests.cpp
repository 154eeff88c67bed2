// Scene transitions, the player state, the music loops, the screen shake, texture scaling, the
// notification routing, the panel behaviour and the touch gestures on the scene host.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/NotificationRegistration.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/ScreenShake.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/ApplicationServices.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/PlatformLayer/Notifications.h"
#include "Tools/BackendServer/BackendServer.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/TextApi.h"
#include "ScriptApi/UI/Text.h"
#include "ScriptApi/UIApi.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Reads the CanvasGroup on the component's own game object, so it suits only panels that carry
// one; the result is dereferenced unchecked.
float AlphaOf(ZE::Component* component) { return component->GetComponent<ZE::CanvasGroup>()->get_alpha(); }
} // namespace

// ---- scene transitions ----

TEST(SceneTransition, LeavingTheCharacterScreenSavesTheCharacterOnceAndLoadsOnceWhenFullyDimmed)
{
    // Twenty frames a second make every step 0.05 s, and the alpha figures below rest on that: a
    // fade of 0.3 s takes six frames, each adding 0.05 / 0.3 = 1/6.
    SceneHost host({.framesPerSecond = 20, .backend = true});
    host.LoadScene(kCharacterSelectScene);
    // Only the scene's name matters here: its own controller (which lifts the dimmer) stays out.
    ZE::Object::DestroyImmediate(SceneHost::Find("CharacterSelectController"));
    host.MakeCanvas();
    SceneManager::Preload();
    PlayerRecord::head = "knight";
    PlayerRecord::body = "elf";
    PlayerRecord::skin = 3;
    // With loads held, the old scene and its complete dimmer keep receiving frames after the
    // request. That is the state in which a dimmer asking on every frame would show up as more
    // than one entry in SceneLoads.
    host.HoldSceneLoads(true);
    SceneManager::Transition("Loading", "Welcome");
    Dimmer* dimmer = SceneManager::dimmer;
    ASSERT_NE(dimmer, nullptr);
    EXPECT_EQ(LabelOf(ChildNamed(dimmer->get_gameObject(), "LabelText")), "Loading");

    // dt 0.05: the alpha rises by a sixth a frame; 0, 0.15, 0.3 s
    host.Frame();
    EXPECT_FLOAT_EQ(AlphaOf(dimmer), 1.0f / 6);
    host.Frames(2);
    EXPECT_NEAR(AlphaOf(dimmer), 0.5f, 1e-5f);
    host.Frames(3);
    EXPECT_NEAR(AlphaOf(dimmer), 1.0f, 1e-5f);
    // Six frames have run and the alpha has just reached 1. The load is asked for only on a later
    // frame, so the full cover is up before the scene can change.
    EXPECT_TRUE(host.SceneLoads().empty());
    // a slow load: the complete dimmer asks for it once, however many frames pass
    host.Frames(5);
    EXPECT_EQ(host.SceneLoads(), (std::vector<std::string>{"Welcome"}));
    // The save reaches the test backend some frames after it is sent, so the test waits for it
    // instead of counting frames. It asserts because saved[0] is indexed right after.
    ASSERT_TRUE(host.FramesUntil([&] { return host.Events("SaveCharacter").size() == 1; }));
    const auto saved = host.Events("SaveCharacter");
    EXPECT_EQ(saved[0].Text("head"), "knight");
    EXPECT_EQ(saved[0].Text("body"), "elf");
    EXPECT_EQ(saved[0].Number("skin"), 3.0);
    host.HoldSceneLoads(false);
    host.Frame();
    EXPECT_EQ(host.SceneName(), "Welcome");

    // From any other scene no character is saved; a dimmer already up keeps its label.
    host.MakeCanvas();
    SceneManager::Dim("Saving");
    SceneManager::Transition("Other", "MainMenu");
    EXPECT_EQ(LabelOf(ChildNamed(SceneManager::dimmer->get_gameObject(), "LabelText")), "Saving");
    // Ten frames are 0.5 s, enough for the 0.3 s fade and the load after it. The ten that follow
    // give a mistaken second save time to arrive; the count of 1 is the save of the first
    // transition.
    host.Frames(10);
    EXPECT_EQ(host.SceneName(), "MainMenu");
    host.Frames(10);
    EXPECT_EQ(host.Events("SaveCharacter").size(), 1u);
}

TEST(SceneTransition, UndimWithoutPrepareReplacesTheDimmerAndTheUndimmerGoesAfterItsFade)
{
    SceneHost host({.framesPerSecond = 20});
    host.MakeCanvas();
    SceneManager::Preload();
    SceneManager::Dim("Working");
    host.Frame();
    // The pointer is kept because Undim clears the static one. After the next frame it is tested
    // through op_Implicit, which tells whether the engine object still lives; the pointer itself
    // stays non-null.
    Dimmer* dimmer = SceneManager::dimmer;
    SceneManager::Undim();
    EXPECT_EQ(SceneManager::undimmer, nullptr) << "released at once";
    EXPECT_EQ(SceneManager::dimmer, nullptr);
    host.Frame();
    EXPECT_FALSE(ZE::Object::op_Implicit(dimmer));
    // SceneManager has already let go of the undimmer, so the overlay can only be found by its
    // name in the scene. It takes over the label of the dimmer it replaces, so the text does not
    // change when the two are swapped.
    ZE::GameObject* overlay = SceneHost::Find("UndimmerPanel(Clone)");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(LabelOf(ChildNamed(overlay, "LabelText")), "Working");
    host.Seconds(0.4f);
    EXPECT_EQ(SceneHost::Find("UndimmerPanel(Clone)"), nullptr);
}

TEST(SceneTransition, TheScenesCamerasRestInTheFrameTheUndimmerComesIn)
{
    // The frame of a level load, where the new screen puts the undimmer up: its cover hides the scene,
    // whose first drawing waits for the next frame, still covered.
    SceneHost host({.framesPerSecond = 20});
    host.MakeCanvas();
    SceneManager::Preload();
    const auto covered = [] { return GetRenderManager().IsScreenCoveredThisFrame(); };
    SceneManager::Dim("Working");
    host.Seconds(0.3f);
    EXPECT_FALSE(covered()) << "the old scene under a complete dimmer draws on, little changes there";
    // PrepareUndim puts the undimmer up, and that marks the frame as covered. The mark lasts for
    // this frame only, and the Undim below, finding its undimmer ready, does not set it again.
    SceneManager::PrepareUndim();
    EXPECT_TRUE(covered());
    host.Frame();
    EXPECT_FALSE(covered()) << "for one frame";
    SceneManager::Undim();
    EXPECT_FALSE(covered()) << "an undim with its undimmer up already";
}

// ---- the player state ----

TEST(MainLogic, StartsWithTheBuildSettingsAndTurnsTheLookIntoSpriteNames)
{
    SceneHost host;
    EXPECT_EQ(PlayerRecord::appVersion, 1);
    // Width and height are checked in one number, width * 100 + height, so 1010 means 10 by 10.
    // The two cannot be confused as long as the height stays below 100.
    EXPECT_EQ(PlayerRecord::smallWidth * 100 + PlayerRecord::smallHeight, 1010);
    EXPECT_EQ(PlayerRecord::bigWidth * 100 + PlayerRecord::bigHeight, 1313);
    EXPECT_EQ(PlayerRecord::massiveWidth * 100 + PlayerRecord::massiveHeight, 1616);
    EXPECT_FALSE(PlayerRecord::cheatMode || PlayerRecord::adminMode || PlayerRecord::testing || PlayerRecord::publishing);
    EXPECT_EQ(PlayerRecord::money, 0);
    EXPECT_EQ(PlayerRecord::currentMaze, nullptr);
    // what the start-up restore takes for a record without the key
    EXPECT_EQ(PlayerRecord::kRecordSkin, 2);
    EXPECT_EQ(PlayerRecord::kRecordLvl, 1);
    EXPECT_EQ(PlayerRecord::kRecordMoney, 900);
    EXPECT_EQ(PlayerRecord::kRecordPurseSize, 999);
    EXPECT_EQ(PlayerRecord::kRecordAdReward, 20);
    EXPECT_STREQ(PlayerRecord::kRecordTheme, "starterTheme");

    // Two series with one character each: "nobody" is in neither, and its head prefix falls back
    // to k_sir, while "lin" is found and also yields its series, "elves". The part name is
    // appended to the prefix directly, without a separator.
    host.LoadCatalogue(R"({"characters": {"knights": {"sir": {"prefix": "k_sir"}}, "elves": {"lin": {"prefix": "e_lin"}}}})");
    PlayerRecord::head = "nobody";
    PlayerRecord::body = "lin";
    EXPECT_EQ(PlayerRecord::GetHeadPrefix(), "k_sirHeadPart");
    EXPECT_EQ(PlayerRecord::GetBodyPrefix(), "e_linBodyPart");
    EXPECT_EQ(PlayerRecord::GetBodySeries(), "elves");
    // The skin number is appended without padding, so one and two digits are both tried.
    for (auto [skin, postfix] : {std::pair{0, "skin0"}, std::pair{12, "skin12"}})
    {
        PlayerRecord::skin = skin;
        EXPECT_EQ(PlayerRecord::GetSkinPostfix(), postfix);
    }
}

TEST(MainLogic, StartKeepsItselfRegistersForNotificationsAndLoadsTheFirstScene)
{
    SceneHost host;
    ZE::GameObject* holder = host.NewGameObject("Main");
    host.NewGameObject("PersistentObjectA");
    auto* main = host.AddBehaviour<MainLogic>(holder);
    // The first frame runs the start-up, which sets the singleton, loads the prefabs and registers
    // for notifications. The scene change shows only after the second frame, and both named
    // objects must have survived it.
    host.Frame();
    EXPECT_EQ(PlayerRecord::singleton, main);
    EXPECT_NE(SceneManager::dimmerPrefab, nullptr);
    EXPECT_NE(Dialogs::dialogPrefab, nullptr);
    EXPECT_EQ(KVBNotificationServices::lastRoute, KVBNotificationServices::Route::Engine) << "this system's kernel is older than 8";
    host.Frame();
    EXPECT_EQ(host.SceneName(), kFirstSceneName);
    EXPECT_NE(SceneHost::Find("Main"), nullptr);
    EXPECT_NE(SceneHost::Find("PersistentObjectA"), nullptr);
}

TEST(NotificationRouting, TheMajorVersionChoosesTheWay)
{
    using R = KVBNotificationServices::Route;
    // The major version is compared as a number: 12 counts as later than 8, though as text it
    // would sort before it, and it is read even with no dot behind it. From 8 on the route is
    // Native, below that Engine. The editor gets None whatever the version, and so does a version
    // that does not start with a number.
    const struct
    {
        const char* os;
        bool editor;
        R route;
    } cases[] = {
        {"Linux 6.1.0-13-amd64", false, R::Engine}, {"Linux 7.9", false, R::Engine}, {"Linux 8.0", false, R::Native},
        {"Linux 12", false, R::Native},             {"Linux 6.1", true, R::None},    {"Linux x.1", false, R::None},
    };
    LogCapture quiet;
    for (const auto& c : cases)
        EXPECT_EQ(KVBNotificationServices::RouteFor(c.os, c.editor), c.route) << c.os;
}

// ---- music ----

TEST(AudioLoop, FadesLinearlyOnACubicCurveAndMutingFreezesTheFade)
{
    SceneHost host({.framesPerSecond = 10});
    auto* loop = host.NewGameObject("loop")->AddComponent<AudioLoop>();
    host.Frame();
    ASSERT_NE(loop->source, nullptr);
    EXPECT_FLOAT_EQ(loop->source->get_volume(), 1);
    // The loop's own volume falls in a straight line and the source gets its cube. After one frame
    // of 0.1 s the volume is 1 - 0.1 / 1.9 = 0.947, and the source plays at about 0.850.
    loop->FadeOut(kMenuMusicFadeOut);
    host.Frame(); // 0.1 of 1.9 s
    const float v = 1 - 0.1f / 1.9f;
    EXPECT_NEAR(loop->get_volume(), v, 1e-5f);
    EXPECT_NEAR(loop->source->get_volume(), v * v * v, 1e-5f);
    // Muting silences the source but leaves the loop's volume where it was. Had the fade run on
    // through these five frames, the volume would be down to 1 - 0.6 / 1.9 = 0.684.
    loop->set_mute(true);
    host.Frames(5);
    EXPECT_NEAR(loop->get_volume(), v, 1e-5f);
    EXPECT_FLOAT_EQ(loop->source->get_volume(), 0);
    loop->set_mute(false);
    host.Seconds(1.9f);
    EXPECT_LE(loop->get_volume(), 0.0f);
    EXPECT_FLOAT_EQ(loop->source->get_volume(), 0);
    loop->FadeIn(kMenuMusicFadeIn);
    // The two waits bracket the end of the fade-in: not complete after 4.8 s, complete after 5.4
    // s. The loop's volume can step slightly past either end, hence the inequalities, while the
    // source is expected at exactly 0 or 1.
    host.Seconds(4.8f);
    EXPECT_LT(loop->get_volume(), 1.0f);
    host.Seconds(0.6f); // the fade-out ended a step below 0
    EXPECT_GE(loop->get_volume(), 1.0f);
    EXPECT_FLOAT_EQ(loop->source->get_volume(), 1);
}

TEST(MainAudio, MutesTheMenuMusicByThePreferenceAndReplacesTheSolveLoop)
{
    SceneHost host;
    host.LoadCatalogue(R"({"menuMusics": []})");
    MainAudio::PlaySound("nothing"); // before Start: nothing
    // Has to be stored before the first frame, because MainAudio reads the preference when it
    // starts. With music off the menu loop still exists but is muted, so switching music on only
    // has to lift the mute.
    ZE::PlayerPrefs::SetInt(Script::NewString("musicOn"), 0);
    auto* audio = host.NewGameObject("Audio")->AddComponent<MainAudio>();
    host.Frame();
    EXPECT_EQ(MainAudio::singleton, audio);
    EXPECT_FALSE(audio->musicEnabled);
    EXPECT_TRUE(audio->menuMusic->get_mute());
    MainAudio::SetMusicEnabled(true);
    EXPECT_FALSE(audio->menuMusic->get_mute());
    MainAudio::PlaySound("unknown"); // silently nothing
    MainAudio::PlaySolveMusic({});
    AudioLoop* first = audio->solveMusic;
    // The second call puts a new loop in place of the first. The destroyed loop is checked after a
    // frame, when its destruction has taken effect.
    MainAudio::PlaySolveMusic({});
    host.Frame();
    EXPECT_FALSE(ZE::Object::op_Implicit(first));
    EXPECT_TRUE(ZE::Object::op_Implicit(audio->solveMusic));
}

// ---- shake and scaling ----

TEST(ScreenShake, DecaysInFortyNineFramesAndPutsTheCameraBack)
{
    SceneHost host;
    ZE::Camera* camera = host.MakeCamera(4, 1, 2);
    auto* shaker = host.NewGameObject("shake")->AddComponent<ScreenShake>();
    host.Frame();
    // The strength is divided by 1.1 each frame until it is no longer above 0.01: 1.1 to the power
    // -48 is about 0.0103 and to the power -49 about 0.0094, hence 49 frames. The limit of 100 in
    // the loop ends the test if the shake never decays.
    ScreenShake::Shake(1, 1.1f);
    int frames = 0;
    while (shaker->shake > 0.01f && frames < 100)
    {
        host.Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 49);
    const ZE::Vector3 at = camera->get_transform()->get_position();
    EXPECT_NEAR(at.x, 1, 1e-4f);
    EXPECT_NEAR(at.y, 2, 1e-4f);
    ScreenShake::Shake(0.01f, 1.1f); // too small: nothing moves
    host.Frame();
    EXPECT_NEAR(camera->get_transform()->get_position().x, 1, 1e-4f);
}

TEST(TextureScale, SamplesAsSpecifiedAndRefusesSizesItCannotScale)
{
    using ZE::Color;
    // 2 x 2 to 3 x 3 bilinear: columns 0, 1/3, 2/3 of the source
    const std::vector<Color> source = {Color(0, 0, 0, 1), Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(1, 1, 0, 1)};
    // One thread and more threads than the three rows must give the same picture. Column x samples
    // the source at x * (2 - 1) / 3, so the last output column stops at 2/3 and never reaches the
    // right-hand source pixel. Entry 3 is the first pixel of the second row, where the same holds
    // for green.
    for (int threads : {1, 8})
    {
        const auto out = TextureScale::Scale(source, 2, 2, 3, 3, true, threads);
        EXPECT_FLOAT_EQ(out[0].r, 0);
        EXPECT_NEAR(out[1].r, 1.0f / 3, 1e-5f);
        EXPECT_NEAR(out[2].r, 2.0f / 3, 1e-5f);
        EXPECT_NEAR(out[3].g, 1.0f / 3, 1e-5f);
    }
    // Nearest sampling uses x * 2 / 4 cut down to a whole number: column 1 gives 0.5 and takes
    // source pixel 0, column 2 gives 1 and takes the red one. The single row is shared among four
    // threads.
    const auto nearest = TextureScale::Scale(source, 2, 2, 4, 1, false, 4);
    EXPECT_FLOAT_EQ(nearest[1].r, 0);
    EXPECT_FLOAT_EQ(nearest[2].r, 1);

    SceneHost host;
    ZE::Texture2D* narrow = ZE::Texture2D::New(1, 4);
    ZE::Texture2D* square = ZE::Texture2D::New(4, 4);
    LogCapture log;
    // Both refusals log a line and leave the texture as it was: a target height of 0, and a source
    // one pixel wide in bilinear mode. The same narrow texture scales in nearest mode, and success
    // changes the texture itself, not a copy.
    EXPECT_FALSE(TextureScale::ThreadedScale(square, 8, 0, false));
    EXPECT_FALSE(TextureScale::ThreadedScale(narrow, 3, 3, true));
    EXPECT_EQ(log.CountContaining("cannot be scaled"), 2);
    EXPECT_EQ(narrow->get_width(), 1);
    EXPECT_TRUE(TextureScale::ThreadedScale(narrow, 3, 3, false));
    EXPECT_EQ(narrow->get_width(), 3);
    EXPECT_TRUE(TextureScale::ThreadedScale(square, 2, 2, true));
    EXPECT_EQ(square->get_height(), 2);
}

// ---- the panel behaviour ----

TEST(RectTransformDynamics, AHiddenPanelSlidesAwayIsDestroyedAndHideAllSparesKeptPanels)
{
    SceneHost host({.framesPerSecond = 10});
    ZE::GameObject* canvas = host.MakeCanvas();
    ZE::GameObject* panel = NewUIObject("panel", canvas);
    auto* dynamics = panel->AddComponent<RectTransformDynamics>();
    dynamics->direction = int32_t(HideShowDirection::up);
    dynamics->destroyWhenHidden = true;
    ZE::GameObject* kept = NewUIObject("kept", canvas);
    auto* keptDynamics = kept->AddComponent<RectTransformDynamics>();
    keptDynamics->dontHideOnSceneChange = true;
    host.Frame();
    // HideAll only sets the hidden flag, and skips panels with dontHideOnSceneChange. The slide
    // starts on the next frame, and with destroyWhenHidden the panel's object is gone once the
    // slide is over, here within three more frames of 0.1 s.
    RectTransformDynamics::HideAll();
    EXPECT_TRUE(dynamics->hidden);
    EXPECT_FALSE(keptDynamics->hidden);
    host.Frame();
    EXPECT_TRUE(dynamics->IsHiding());
    auto* rect = Script::As<ZE::RectTransform>(panel->get_transform());
    EXPECT_GT(rect->get_anchorMin().y, 0.5f) << "on its way to the top edge";
    host.Seconds(0.3f);
    EXPECT_EQ(SceneHost::Find("panel"), nullptr);
    EXPECT_NE(SceneHost::Find("kept"), nullptr);
}

// Panels of every direction, curve and option turning every tenth frame: every frame's pose, scale,
// rectangle and opacity folded into one number, so the writes of a frame may be gathered, never changed.
TEST(RectTransformDynamics, PanelsTurningEveryTenthFramePassThroughThePinnedPoses)
{
    SceneHost host({.framesPerSecond = 60});
    // A frame of its own size, so that the screen an earlier test left does not move the panels.
    ZE::GameObject* frame = NewUIObject("frame", host.MakeCanvas());
    auto* frameRect = Script::As<ZE::RectTransform>(frame->get_transform());
    frameRect->set_anchorMin(ZE::Vector2(0.5f, 0.5f));
    frameRect->set_anchorMax(ZE::Vector2(0.5f, 0.5f));
    frameRect->set_sizeDelta(ZE::Vector2(640, 480));
    std::vector<RectTransformDynamics*> panels;
    // The remainders by 3, 4 and 5 spread the options over the twelve panels. All five directions
    // and four curves occur, and the show curve is one ahead of the hide curve, so panel 3 hides
    // with curve 3 and shows with curve 0. Panel 0 has every effect switched on; panels 1, 5, 7
    // and 11 have neither shrink, fade nor pulse.
    for (int i = 0; i < 12; ++i)
    {
        ZE::GameObject* panel = NewUIObject("panel", frame);
        auto* rect = Script::As<ZE::RectTransform>(panel->get_transform());
        rect->set_anchorMin(ZE::Vector2(0.1f * float(i % 4), 0.2f));
        rect->set_anchorMax(ZE::Vector2(0.1f * float(i % 4) + 0.3f, 0.7f));
        rect->set_pivot(ZE::Vector2(0.25f * float(i % 3), 0.5f));
        auto* dynamics = panel->AddComponent<RectTransformDynamics>();
        dynamics->direction = i % 5;
        dynamics->hideCurve = i % 4;
        dynamics->showCurve = (i + 1) % 4;
        dynamics->shrinkGrow = i % 2 == 0;
        dynamics->fade = i % 3 == 0;
        dynamics->widthPulseAmount = i % 2 == 0 ? 0.1f : 0;
        dynamics->heightPulseAmount = i % 3 == 0 ? 0.05f : 0;
        panels.push_back(dynamics);
    }
    // The start value and multiplier are those of 64-bit FNV-1a, applied to whole 32-bit words
    // instead of bytes. The raw bits of each float go in, so even a last-digit rounding
    // difference, or -0 in place of 0, changes the result.
    std::uint64_t digest = 14695981039346656037ull;
    auto fold = [&digest](float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        digest = (digest ^ bits) * 1099511628211ull;
    };
    for (int step = 1; step <= 60; ++step)
    {
        // The flags turn at steps 10, 20 and so on up to 60, before the frame of that step, so
        // each turn gets ten frames, a sixth of a second. The same pointers are used throughout,
        // so no panel here may destroy itself when hidden.
        if (step % 10 == 0)
            for (RectTransformDynamics* panel : panels)
                panel->hidden = !panel->hidden;
        host.Frame();
        for (RectTransformDynamics* panel : panels)
        {
            auto* rect = Script::As<ZE::RectTransform>(panel->get_transform());
            const ZE::Vector2 a = rect->get_anchoredPosition(), lo = rect->get_anchorMin(), hi = rect->get_anchorMax(),
                              pivot = rect->get_pivot();
            const ZE::Vector3 s = rect->get_localScale(), p = rect->get_localPosition();
            const ZE::Rect r = rect->get_rect();
            // Nineteen values per panel and frame, 19 * 12 * 60 = 13680 in all. Their order is
            // part of the digest: reordering this list, or adding a panel or a step, changes the
            // number even when the panels behave the same.
            for (float v : {a.x, a.y, lo.x, lo.y, hi.x, hi.y, pivot.x, pivot.y, s.x, s.y, s.z, p.x, p.y, p.z, r.get_x(),
                            r.get_y(), r.get_width(), r.get_height(),
                            panel->GetComponent<ZE::CanvasGroup>()->get_alpha()})
                fold(v);
        }
    }
    // A mismatch says that some pose differs but not which one. To find it, compare the folded
    // values frame by frame with those of a build that still matches.
    EXPECT_EQ(digest, 9512999616461909208ull);
}

// ---- touches ----

namespace
{
// The script runtime creates the delegate, so its calls are gathered in a global that the tests
// can read. TouchScene empties it, so each scene starts with no calls.
std::vector<std::string> g_touchCalls;

struct RecordingTouches : TouchDelegate
{
    static void Add(const std::string& call) { g_touchCalls.push_back(call); }
    // Rounded to whole numbers, so that the recorded strings can be compared exactly despite small
    // float errors.
    static std::string At(ZE::Vector2 v) { return std::to_string(int(std::lround(v.x))) + "," + std::to_string(int(std::lround(v.y))); }
    void TouchDown(ZE::Vector2 p) { Add("down " + At(p)); }
    void TouchUp(ZE::Vector2 p) { Add("up " + At(p)); }
    void Tap(ZE::Vector2 p) { Add("tap " + At(p)); }
    // Only the movement is recorded; the position handed in is dropped.
    void Drag(ZE::Vector2, ZE::Vector2 d) { Add("drag " + At(d)); }
    void Pinch(float amount) { Add("pinch " + std::to_string(int(std::lround(amount)))); }
    void SwipeLeft() { Add("left"); }
    void SwipeRight() { Add("right"); }
    // Stays distinct from a lifted finger, which is recorded as "up" followed by a position.
    void SwipeUp() { Add("up"); }
    void SwipeDown() { Add("down"); }
    ZANTH_MANAGED_CLASS(RecordingTouches);
};

// The handlers are made known to the script runtime here. One added to the struct must be listed
// here too, or calls through the runtime will not find it.
ZANTH_REGISTER(RecordingTouches)
{
    c.Name("CorlithTests", "RecordingTouches").Parent<TouchDelegate>();
    ZANTH_VIRTUAL(TouchDown);
    ZANTH_VIRTUAL(TouchUp);
    ZANTH_VIRTUAL(Tap);
    ZANTH_VIRTUAL(Drag);
    ZANTH_VIRTUAL(Pinch);
    ZANTH_VIRTUAL(SwipeLeft);
    ZANTH_VIRTUAL(SwipeRight);
    ZANTH_VIRTUAL(SwipeUp);
    ZANTH_VIRTUAL(SwipeDown);
}

// An input module that reports finger 7 as over a UI element.
struct FingerSevenOverUI : ZE::EventSystems::BaseInputModule
{
    bool IsPointerOverGameObject(int32_t pointerId) { return pointerId == 7; }
    // Lets the event system take this module as its active one, so that questions about pointers
    // over the UI reach it.
    bool ShouldActivateModule() { return true; }
    ZANTH_MANAGED_CLASS(FingerSevenOverUI);
};

ZANTH_REGISTER(FingerSevenOverUI)
{
    c.Name("CorlithTests", "FingerSevenOverUI").Parent<ZE::EventSystems::BaseInputModule>();
    ZANTH_VIRTUAL(IsPointerOverGameObject);
    ZANTH_VIRTUAL(ShouldActivateModule);
}

struct TouchScene
{
    // wired: the scene sets the receiver; otherwise the manager finds it (or, without one, nobody).
    explicit TouchScene(bool wired = true, bool receiver = true)
    {
        // The classes are registered once per process, however many scenes the tests build; the
        // static's initialiser runs only for the first.
        static const bool registered = [] {
            Script::RegisterClass<RecordingTouches>(SceneHost::TestImage());
            Script::RegisterClass<FingerSevenOverUI>(SceneHost::TestImage());
            return true;
        }();
        (void)registered;
        g_touchCalls.clear();
        ZE::GameObject* events = host.NewGameObject("EventSystem");
        events->AddComponent<ZE::EventSystems::EventSystem>();
        events->AddComponent<FingerSevenOverUI>();
        ZE::GameObject* holder = host.NewGameObject("touch");
        manager = holder->AddComponent<TouchManager>();
        TouchDelegate* touches = receiver ? holder->AddComponent<RecordingTouches>() : nullptr;
        // Set before the first frame, in which an unwired manager looks for a delegate beside it.
        // The calls are cleared again after that frame, so that only the test's own touches are
        // left.
        if (wired)
            manager->touchDelegate = touches;
        host.Frame();
        g_touchCalls.clear();
    }
    // One frame with these touches, then none.
    void Touch(std::vector<SceneHost::HostTouch> touches)
    {
        // A touch is given as finger, x, y, movement in x, movement in y and phase. The phases
        // used here are 0 for begun, 1 for moved, 2 for stationary and 3 for ended.
        host.SetTouches(std::move(touches));
        host.Frame();
        host.SetTouches({});
    }
    SceneHost host;
    TouchManager* manager;
};
} // namespace

TEST(TouchManager, AnUnwiredManagerTellsTheDelegateBesideItAndWithoutOneIgnoresTouches)
{
    {
        // The inner block ends this scene, and with it its host, before the next one is made.
        TouchScene scene(false);
        scene.Touch({{0, 0, 0, 0, 0, 0}});
        scene.Touch({{0, 11, 0, 11, 0, 1}});
        EXPECT_EQ(g_touchCalls, (std::vector<std::string>{"down 0,0", "right", "drag 11,0"}));
    }
    TouchScene alone(false, false);
    alone.Touch({{0, 0, 0, 0, 0, 0}});
    alone.Touch({{0, 0, 0, 0, 0, 3}});
    EXPECT_TRUE(g_touchCalls.empty());
    EXPECT_EQ(alone.manager->touches, 0);
}

TEST(TouchManager, TapsBelowTheThresholdAtTheTrackedPosition)
{
    // The limit is exclusive: 9 units of movement still make a tap, 10 do not. The touch-up call
    // comes before the tap, so the last recorded call tells the two cases apart.
    for (float moved : {9.0f, 10.0f})
    {
        TouchScene scene;
        scene.Touch({{0, 100, 100, 0, 0, 0}});
        scene.Touch({{0, 100 + moved, 100, moved, 0, 1}});
        scene.Touch({{0, 150, 150, 0, 0, 3}}); // the up position is not the tap's
        const std::string last = g_touchCalls.empty() ? "" : g_touchCalls.back();
        if (moved < 10)
            EXPECT_EQ(last, "tap 109,100");
        else
            EXPECT_EQ(last, "up 150,150");
        EXPECT_FLOAT_EQ(scene.manager->cumDelta0.x, 0) << "cleared when the touch ends";
    }
}

TEST(TouchManager, OneSwipeATouchHorizontalFirstAndAPinchPerMovingFinger)
{
    TouchScene scene;
    scene.Touch({{0, 0, 0, 0, 0, 0}});
    scene.Touch({{0, 11, 0, 11, 0, 1}});
    // The upward move of 30 would be a swipe of its own, but this touch has already given its
    // "right", so only the drag is reported. In a frame with both, the swipe comes before the
    // drag.
    scene.Touch({{0, 11, 30, 0, 30, 1}});
    EXPECT_EQ(g_touchCalls, (std::vector<std::string>{"down 0,0", "right", "drag 11,0", "drag 0,30"}));

    g_touchCalls.clear();
    scene.Touch({{0, 100, 0, 0, 0, 0}, {1, 200, 0, 0, 0, 0}});
    // The fingers move from 100 apart to 110 apart. Each moving finger reports its own share of 5
    // and then its drag, so the two pinches add up to the whole change.
    scene.Touch({{0, 95, 0, -5, 0, 1}, {1, 205, 0, 5, 0, 1}});
    EXPECT_EQ(g_touchCalls, (std::vector<std::string>{"down 100,0", "down 200,0", "pinch 5", "drag -5,0", "pinch 5",
                                                      "drag 5,0"}));
    // a stationary touch gives nothing
    g_touchCalls.clear();
    scene.Touch({{0, 95, 0, 0, 0, 2}});
    EXPECT_TRUE(g_touchCalls.empty());
}

TEST(TouchManager, ATouchBeginningOverUIIsIgnoredUnlessAllowed)
{
    TouchScene scene;
    scene.Touch({{7, 10, 10, 0, 0, 0}});
    // The end is ignored as well, because the touch was turned away when it began. With allowUI
    // set, the same two frames give down, up and tap.
    scene.Touch({{7, 10, 10, 0, 0, 3}});
    EXPECT_TRUE(g_touchCalls.empty());
    scene.manager->allowUI = true;
    scene.Touch({{7, 10, 10, 0, 0, 0}});
    scene.Touch({{7, 10, 10, 0, 0, 3}});
    EXPECT_EQ(g_touchCalls, (std::vector<std::string>{"down 10,10", "up 10,10", "tap 10,10"}));
}

TEST(MainAudio, TheMenuMusicFadesOutAndBackInTheMixedOutput)
{
    SceneHost host({.framesPerSecond = 10, .audio = true});
    host.LoadCatalogue(R"({"menuMusics": ["hum"]})");
    // a long constant clip in the sound store, the only menu music
    auto* sounds = Script::Cast<ZE::GameObject>(ZE::Resources::Load(Script::NewString("Sounds")));
    ASSERT_NE(sounds, nullptr);
    auto* store = sounds->GetComponent<SoundStore>();
    store->clips = Script::NewArray<ZE::AudioClip*>(1);
    // Every sample has the same value, so the measured level depends on the volume alone and not
    // on which part of the clip is playing. The name must match the one in the catalogue.
    store->clips->At<ZE::AudioClip*>(0) = host.MakeClip("hum", std::vector<float>(44100 * 20, 0.5f));
    ZE::GameObject* holder = host.NewGameObject("Audio");
    SceneHost::AddEngineComponent(holder, "AudioListener");
    holder->AddComponent<MainAudio>();
    host.Frames(2);
    // This block is mixed and thrown away, so that the measurement starts after the latest volume
    // has come through. The later levels are divided by this full one, which takes the clip's own
    // loudness out of the comparison.
    host.Mix(2048);
    const double full = SceneHost::Rms(host.Mix(1024));
    ASSERT_GT(full, 0.1) << "the menu loop plays its clip";

    MainAudio::FadeOutMenuMusic();
    host.Seconds(0.5f); // volume 1 - 0.5 / 1.9, heard as its cube
    host.Mix(2048);
    // v is 0.737 and its cube 0.400, so the output should be at about two fifths of full level.
    const double v = 1 - 0.5 / 1.9;
    EXPECT_NEAR(SceneHost::Rms(host.Mix(1024)) / full, v * v * v, 0.03);
    host.Seconds(1.6f);
    host.Mix(2048);
    EXPECT_LT(SceneHost::Rms(host.Mix(1024)), full * 0.01) << "faded out: the clip goes on silently";
    MainAudio::FadeInMenuMusic();
    host.Seconds(5.3f);
    host.Mix(2048);
    EXPECT_NEAR(SceneHost::Rms(host.Mix(1024)) / full, 1.0, 0.03);
}

namespace
{
int g_textEnables = 0;

// Sits beside the Text, so it counts only when the whole game object is switched off and on;
// toggling the Text component alone would not reach it.
struct EnableCounter : ZE::ScriptBehaviour
{
    void OnEnable() { ++g_textEnables; }
    ZANTH_MANAGED_CLASS(EnableCounter);
};

ZANTH_REGISTER(EnableCounter)
{
    c.Name("CorlithTests", "EnableCounter").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(OnEnable);
}
} // namespace

TEST(SceneTransition, AFontRebuildTogglesEveryUITextNowAndAfterTheFrame)
{
    static const bool registered = (Script::RegisterClass<EnableCounter>(SceneHost::TestImage()), true);
    (void)registered;
    SceneHost host;
    host.AddBehaviour<MainLogic>(host.NewGameObject("Main"));
    host.Frames(2); // its start-up loads the first scene
    host.MakeCanvas();
    auto* font = Script::Cast<ZE::Font>(host.MakeEngineAsset("Font"));
    ZE::GameObject* label = NewUIObject("label", SceneHost::Find("Canvas"));
    label->AddComponent<ZE::CanvasRenderer>();
    label->AddComponent<ZE::UI::Text>()->set_font(font);
    label->AddComponent<EnableCounter>();
    SceneManager::Undim();
    ASSERT_NE(font->get_textureRebuildCallback(), nullptr);
    // Adding the counter to an active object has already raised the count, so it starts again from
    // 0 here. Calling the font's delegate directly then plays the part of a rebuilt font texture.
    g_textEnables = 0;
    Script::InvokeDelegate(font->get_textureRebuildCallback(), nullptr);
    EXPECT_EQ(g_textEnables, 1);
    host.Frame();
    EXPECT_EQ(g_textEnables, 2) << "once more after the end of the frame";
}


TEST(MainLogic, HandsThePushTokenToTheBackendOnceAsLowerCaseHex)
{
    SceneHost host({.backend = true});
    auto* main = host.AddBehaviour<MainLogic>(host.NewGameObject("Main"));
    host.Frames(3);
    EXPECT_FALSE(main->tokenSent) << "no device token yet";
    // The bytes are chosen for the conversion: 0x0a and 0x01 need their leading zero, and 0xff and
    // 0xb2 show the lower case.
    GetNotifications().SetDeviceToken({0x0a, 0xff, 0x01, 0xb2});
    ASSERT_TRUE(host.FramesUntil([&] { return host.Server().PushTokenOf(host.UserId()).has_value(); }));
    EXPECT_EQ(*host.Server().PushTokenOf(host.UserId()), "0aff01b2");
    // Gives a repeated registration time to reach the server before the requests are counted.
    host.Frames(20);
    int registrations = 0;
    for (const auto& frame : host.Server().Received())
        registrations += frame.type == ".PushRegistrationRequest";
    EXPECT_EQ(registrations, 1);
    // The notification state is shared by the whole process, so the token is cleared to keep it
    // from later tests.
    GetNotifications().Reset();
}

