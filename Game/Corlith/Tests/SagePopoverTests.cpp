// The guide's popover on the scene host: one current at a time, completions once, no button or shade
// when not asked for, the y offset, highlight copies that cannot be pressed, and hiding every live one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SagePopover.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/EventSystems/InputModules.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Log of the completions that ran, in order. It is shared by both scene types, whose constructors
// empty it so that one test does not see another's entries.
std::vector<std::string> g_sageDone;

// Receives completions and button clicks. Handlers are bound to its methods by name, so A and B
// must also be listed in the registration below.
struct SageProbe : ZE::ScriptBehaviour
{
    void A() { g_sageDone.push_back("A"); }
    void B() { g_sageDone.push_back("B"); }
    ZANTH_MANAGED_CLASS(SageProbe);
};
ZANTH_REGISTER(SageProbe)
{
    c.Name("CorlithTests", "SageProbe").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(A);
    ZANTH_METHOD(B);
}

// A scene with a canvas, an event system and a probe, for popovers that are driven by direct calls
// instead of touches.
struct SageScene
{
    explicit SageScene(SceneHost::Options options = {}) : host(options)
    {
        // A static local, so this constructor registers the class on its first run only, however
        // many scenes are built. It has to happen before the probe component is added below.
        static const bool registered = (Script::RegisterClass<SageProbe>(SceneHost::TestImage()), true);
        (void)registered;
        g_sageDone.clear();
        // The current popover is a static pointer. It is cleared here and in the destructor, so
        // that no test starts with a popover from a scene that is gone.
        Dialogs::currentSage = nullptr;
        canvas = host.MakeCanvas();
        host.NewGameObject("EventSystem")->AddComponent<ZE::EventSystems::EventSystem>();
        probe = host.NewGameObject("probe")->AddComponent<SageProbe>();
    }
    ~SageScene() { Dialogs::currentSage = nullptr; }
    // The method is looked up by name on the probe, so which must be "A" or "B".
    DialogHandler* Done(const char* which) { return MakeHandler<DialogHandler>(probe, which, 0); }
    // Type 0 gives the large popover and type 1 the small one. A null button means no button, a
    // null done no completion, and the result is null for an unknown type.
    ZE::GameObject* Show(const char* text, const std::string* button, bool dimmer, DialogHandler* done,
                         const std::vector<ZE::GameObject*>* lit = nullptr, int type = 0, float yOffset = 0)
    {
        // The text is handed over by pointer to this local, which is valid only until SagePopover
        // returns.
        const std::string t = text;
        return Dialogs::SagePopover(&t, button, dimmer, lit, done, type, yOffset);
    }
    // Requires a RectTransformDynamics on the part. It reports the state asked for, so it is true
    // from the moment a fade-out begins.
    static bool Hidden(ZE::GameObject* part) { return part->GetComponent<RectTransformDynamics>()->hidden; }
    // Declared before the pointers, which refer to objects made through this host.
    SceneHost host;
    ZE::GameObject* canvas;
    SageProbe* probe;
};

ZE::RectTransform* SageRectOf(ZE::GameObject* object) { return Script::As<ZE::RectTransform>(object->get_transform()); }

ZE::GameObject* SageWhiteSquare(const char* name, ZE::GameObject* parent, float x)
{
    ZE::GameObject* square = NewUIObject(name, parent);
    square->AddComponent<ZE::CanvasRenderer>();
    square->AddComponent<ZE::UI::Image>()->set_color(ZE::Color(1, 1, 1, 1));
    SageRectOf(square)->set_anchoredPosition(ZE::Vector2(x, 0));
    SageRectOf(square)->set_sizeDelta(ZE::Vector2(16, 16));
    return square;
}
} // namespace

// Follows a popover through its whole life: shown, replaced by another, pressed and hidden again
// while it fades, and finally destroyed.
TEST(SagePopover, ANewPopoverDismissesTheCurrentOneWhoseCompletionRunsOnce)
{
    SageScene scene;
    const std::string ok = "OK";
    ZE::GameObject* a = scene.Show("first", &ok, true, scene.Done("A"));
    EXPECT_EQ(Dialogs::currentSage, a);
    EXPECT_EQ(LabelOf(ChildNamed(a, "SageText")), "first");
    EXPECT_EQ(LabelOf(ChildNamed(a, "SageButtonLabel")), "OK");
    scene.host.Frame();
    ZE::GameObject* b = scene.Show("second", nullptr, false, scene.Done("B"));
    // The log is read right after Show returns, so A's completion ran inside that call and not in
    // a later frame.
    EXPECT_EQ(g_sageDone, (std::vector<std::string>{"A"})) << "A's completion before B shows";
    EXPECT_EQ(Dialogs::currentSage, b);
    for (const char* part : {"SageShade", "SageFigure", "SageBubble"})
        EXPECT_TRUE(SageScene::Hidden(ChildNamed(a, part))) << part;
    EXPECT_TRUE(SageScene::Hidden(a));
    // A's OK pressed while it fades out, then hidden again: nothing more
    ChildNamed(a, "SageButton")->GetComponent<ZE::UI::Button>()->Press();
    // This dismisses the second popover, which adds "B". Neither the press above nor this call may
    // add another "A".
    Dialogs::HideSagePopover();
    EXPECT_EQ(g_sageDone, (std::vector<std::string>{"A", "B"}));
    // no button and no shade for B; it stayed until hidden
    EXPECT_FALSE(ChildNamed(b, "SageButton")->get_activeSelf());
    EXPECT_FALSE(ChildNamed(b, "SageShade")->get_activeSelf());
    scene.host.Seconds(1);
    // The pointer itself is not null, so the engine's own object test is used; it turns false once
    // the object has been destroyed.
    EXPECT_FALSE(ZE::Object::op_Implicit(a)) << "a dismissed popover destroys itself";
}

TEST(SagePopover, TheYOffsetAppliesOnlyAbove099)
{
    SageScene scene;
    // The limit is strict: 0.99 itself still gives 0, while 1 is applied in full. Negative offsets
    // are dropped as well, so -5 leaves the popover at 0.
    const std::pair<float, float> offsets[] = {{0.5f, 0}, {0.99f, 0}, {1, 1}, {40, 40}, {-5, 0}};
    for (const auto& [offset, raised] : offsets)
    {
        ZE::GameObject* sage = scene.Show("up", nullptr, false, nullptr, nullptr, 1, offset);
        EXPECT_EQ(SageRectOf(sage)->get_anchoredPosition().y, raised) << offset;
    }
    EXPECT_EQ(scene.Show("none", nullptr, false, nullptr, nullptr, 7), nullptr) << "an unknown type shows nothing";
}

TEST(SagePopover, AHighlightIsAnUnpressableCopyThatFadesOverPointSevenSeconds)
{
    SageScene scene;
    ZE::GameObject* button = SageWhiteSquare("Go", scene.canvas, -16);
    button->AddComponent<ZE::UI::Button>();
    const std::vector<ZE::GameObject*> lit{button};
    ZE::GameObject* sage = scene.Show("press go", nullptr, true, scene.Done("A"), &lit);
    // Highlight copies are made when the popover starts, so a frame has to pass before the list
    // can be read.
    scene.host.Frame();
    SagePopover* popover = sage->GetComponent<SagePopover>();
    ASSERT_EQ(popover->highlights->get_Length(), 1);
    ZE::GameObject* copy = popover->highlights->At<ZE::GameObject*>(0);
    EXPECT_EQ(copy->GetComponent<ZE::UI::Button>(), nullptr) << "the copy cannot be pressed";
    EXPECT_NE(button->GetComponent<ZE::UI::Button>(), nullptr) << "the original is untouched";
    EXPECT_EQ(copy->get_transform()->get_parent(), scene.canvas->get_transform());
    ZE::Transform* canvas = scene.canvas->get_transform();
    // Later siblings are drawn over earlier ones, so being the canvas's last child puts the copy
    // on top.
    EXPECT_EQ(canvas->GetChild(canvas->get_childCount() - 1)->get_gameObject(), copy) << "drawn above the shade";
    EXPECT_EQ(SageRectOf(copy)->get_anchoredPosition().x, -16.0f);
    EXPECT_EQ(SageRectOf(button)->get_anchoredPosition().x, -16.0f);
    RectTransformDynamics* fade = copy->GetComponent<RectTransformDynamics>();
    EXPECT_FLOAT_EQ(fade->showDuration, 0.7f);
    EXPECT_FLOAT_EQ(fade->hideDuration, 0.7f);
    // Starting hidden makes the copy fade in, and destroying itself once hidden removes it after
    // the fade-out, so nobody else has to clean it up.
    EXPECT_TRUE(fade->fade && fade->destroyWhenHidden && fade->startHidden);

    // dismissed before its Start: no copies ever
    const std::vector<ZE::GameObject*> again{button};
    // Showing this one also dismisses the first popover, whose copy is checked below. It is hidden
    // again before any frame runs, so its own start never comes.
    scene.Show("early", nullptr, true, nullptr, &again);
    Dialogs::HideSagePopover();
    EXPECT_TRUE(fade->hidden) << "the first popover's copy fades out with it";
    const int32_t before = canvas->get_childCount();
    scene.host.Frame();
    // The count must really drop: if the early popover went but left one copy behind, -1 and +1
    // would cancel out and the count would stay the same.
    EXPECT_LT(canvas->get_childCount(), before) << "the early popover went away without making a copy";
}

// Hiding has to work by searching the scene, since the current pointer knows one popover at most.
// Clearing that pointer by hand is how the test gets several live ones.
TEST(SagePopover, HidingFindsEveryLivePopoverOnceByItsRealName)
{
    SageScene scene;
    ZE::GameObject* first = scene.Show("one", nullptr, false, scene.Done("A"));
    // a second large one beside it, as a scene may hold after a reload
    const std::string t = "two";
    // With no current popover known, the next one does not dismiss the first, so two large ones
    // stand side by side.
    Dialogs::currentSage = nullptr;
    ZE::GameObject* second = Dialogs::SagePopover(&t, nullptr, false, nullptr, scene.Done("B"), 0, 0);
    // The second popover is the current one here, so it alone is replaced and its "B" is logged;
    // the first stays up.
    ZE::GameObject* small = scene.Show("three", nullptr, false, nullptr, nullptr, 1);
    EXPECT_EQ(g_sageDone, (std::vector<std::string>{"B"})) << "the small one replaced the current large one";
    g_sageDone.clear();
    // Forgets the small one too, so the call below has no pointer to go by.
    Dialogs::currentSage = nullptr;
    Dialogs::HideSagePopover();
    // Just "A": the second popover had its completion earlier, and the small one was given none.
    EXPECT_EQ(g_sageDone, (std::vector<std::string>{"A"}));
    // A dismissed popover carries a changed name, so a later search by the real name passes it
    // over and its completion cannot run again.
    EXPECT_EQ(Script::ToUTF8(first->get_name()), EngineString("SageLargeGone"));
    EXPECT_EQ(Script::ToUTF8(second->get_name()), EngineString("SageLargeGone"));
    EXPECT_EQ(Script::ToUTF8(small->get_name()), EngineString("SageSmallGone"));
    EXPECT_TRUE(first->GetComponent<SagePopover>()->killing);
    Dialogs::HideSagePopover();
    EXPECT_EQ(g_sageDone, (std::vector<std::string>{"A"}));
}

namespace
{
// A bubble on the screens' canvas with the touch input of the game's main scene, over two buttons.
struct TappedSageScene
{
    TappedSageScene() : host({.screenWidth = 480, .screenHeight = 720})
    {
        static const bool registered = (Script::RegisterClass<SageProbe>(SceneHost::TestImage()), true);
        (void)registered;
        g_sageDone.clear();
        Dialogs::currentSage = nullptr;
        canvas = NewScreenCanvas();
        ZE::GameObject* input = host.NewGameObject("EventSystem");
        input->AddComponent<ZE::EventSystems::EventSystem>();
        input->AddComponent<ZE::EventSystems::TouchInputModule>();
        probe = host.NewGameObject("probe")->AddComponent<SageProbe>();
        // The buttons are 120 wide and centred at -120 and 120, so they cover -180 to -60 and 60
        // to 180 and a tap on one cannot hit the other.
        lit = Button("Lit", -120, "A");
        dark = Button("Dark", 120, "B");
    }
    ~TappedSageScene() { Dialogs::currentSage = nullptr; }
    ZE::GameObject* Button(const char* name, float x, const char* method)
    {
        // above the bubble
        ZE::GameObject* button = SageWhiteSquare(name, canvas, x);
        // Replaces the small square's place and size with a target big enough to tap.
        SageRectOf(button)->set_anchoredPosition(ZE::Vector2(x, 300));
        SageRectOf(button)->set_sizeDelta(ZE::Vector2(120, 80));
        button->AddComponent<ZE::UI::Button>()->get_onClick()->AddListener(MakeHandler<ZE::Events::ZanthAction>(probe, method, 0));
        return button;
    }
    // A finger down and up again over the middle of the object, as the screen shows it now.
    void Tap(ZE::GameObject* target)
    {
        // Layout and drawing order are brought up to date first, so that the position read below
        // and the object found under the finger match the current scene.
        ZE::Canvas::ForceUpdateCanvases();
        static_cast<::Canvas*>(ScriptingObjectGetCachedPtr(canvas->GetComponent<ZE::Canvas>()))->UpdateBatches();
        const ZE::Vector3 at = target->get_transform()->get_position();
        // Finger down, finger up and no finger each get a frame of their own, so the press and the
        // release are handled separately. One tap therefore costs three frames of scene time.
        host.SetTouches({{0, at.x, at.y, 0, 0, 0}});
        host.Frame();
        host.SetTouches({{0, at.x, at.y, 0, 0, 3}});
        host.Frame();
        host.SetTouches({});
        host.Frame();
    }
    SceneHost host;
    ZE::GameObject* canvas;
    SageProbe* probe;
    ZE::GameObject* lit;
    ZE::GameObject* dark;
};
} // namespace

// Under a shaded bubble the object it points at still takes a tap (through its copy and the shade),
// does what it does and dismisses the bubble; anything else under the shade is out of reach; the OK
// button takes no tap before the bubble has been up long enough to be read.
TEST(SagePopover, WhatABubblePointsAtTakesTapsThroughTheShadeAndItsOkWaitsToBeRead)
{
    TappedSageScene scene;
    const std::string ok = "OK";
    const std::vector<ZE::GameObject*> pointed{scene.lit};
    ZE::GameObject* sage = Dialogs::SagePopover(&ok, &ok, true, &pointed, nullptr, 0, 0);
    // the shade has come in
    scene.host.Seconds(0.3f);
    SagePopover* popover = sage->GetComponent<SagePopover>();
    scene.Tap(scene.dark);
    EXPECT_TRUE(g_sageDone.empty()) << "the shade keeps what the bubble does not point at";
    scene.Tap(ChildNamed(sage, SageParts::kButton));
    EXPECT_FALSE(popover->killing) << "a tap as the bubble comes does not dismiss it unread";
    scene.Tap(scene.lit);
    // A single "A": the tap reaches the button's listener once, although both the copy and the
    // original lie at that spot.
    EXPECT_EQ(g_sageDone, (std::vector<std::string>{"A"})) << "what the bubble points at is pressed";
    EXPECT_TRUE(popover->killing) << "and the bubble goes";
    // Lets the popover and its copy fade away, so the next tap lands on the plain button and adds
    // just its own "A".
    scene.host.Seconds(1);
    scene.Tap(scene.lit);
    EXPECT_EQ(g_sageDone, (std::vector<std::string>{"A", "A"})) << "once, and no more dismissals";

    ZE::GameObject* next = Dialogs::SagePopover(&ok, &ok, true, nullptr, nullptr, 0, 0);
    // Waits a little past the read delay; the same tap on OK that was ignored before now dismisses
    // the bubble.
    scene.host.Seconds(kSageReadDelay + 0.1f);
    scene.Tap(ChildNamed(next, SageParts::kButton));
    EXPECT_TRUE(next->GetComponent<SagePopover>()->killing) << "read, the OK button dismisses it";
}
