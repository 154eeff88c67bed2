// The explicit-rectangle controls, sliders and skins, driven through queued events and real OnGUI passes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/GUIStateObjects.h"
#include "ScriptApi/IMGUI/GUIStyleApi.h"
#include "ScriptApi/IMGUI/GUIApi.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/IMGUI/GameSkin.h"
#include "Runtime/IMGUI/GUIClipDrawing.h"
#include "Platform/ScriptRuntime/Collections.h"
#include "ScriptApi/IMGUI/ScriptIMGUIModule.h"
#include "ScriptApi/IMGUI/TextEditor.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"

namespace
{
// The comma expression runs push_back while this file's statics are initialised, so the module is
// listed before the first test builds its world. The bool just gives the expression a variable to
// initialise.
const bool kControlsModulesListed = (IMGUITestExtraModules().push_back(&kScriptIMGUIModule), true);

namespace zc = ZanthEngine;

// A skin with its style objects in place but none of the game skin's table applied, so the
// expected rectangles follow from the few paddings and margins a test sets itself.
zc::GUISkin* ControlsSkin()
{
    zc::GUISkin* skin = zc::ScriptableObject::CreateInstance<zc::GUISkin>();
    skin->BuildStyleCache();
    return skin;
}

zc::GUIContent* ControlsText(const char* text)
{
    zc::GUIContent* content = Script::New<zc::GUIContent>();
    content->Ctor(Script::NewString(text));
    return content;
}

// The "(null)" text keeps a null string apart from an empty one in a failed expectation.
std::string ControlsUTF8(System::String* s) { return s != nullptr ? Script::ToUTF8(s).c_str() : "(null)"; }

// The on-screen keyboard stand-in: active once shown, typed into by the test.
struct ControlsKeyboard : ITouchInput
{
    void KeyboardShow(int, bool, bool, bool secure, bool, const char* text, const char*) override
    {
        ++shows;
        lastSecure = secure;
        // A std::string cannot be built from a null pointer, so null becomes empty text.
        typed = text != nullptr ? text : "";
        active = true;
        // Each show starts a new session, so a finished state left from the previous field is
        // cleared.
        done = false;
    }
    // Hiding changes nothing but the active flag; the typed text and the done flag can still be
    // read afterwards.
    void KeyboardHide() override { active = false; }
    std::string KeyboardGetText() override { return typed; }
    void KeyboardSetText(const char* text) override { typed = text; }
    bool KeyboardIsActive() override { return active; }
    bool KeyboardIsDone() override { return done; }
    int shows = 0;
    bool lastSecure = false, active = false, done = false;
    std::string typed;
};

struct ControlsTest : ::testing::Test
{
    // Members are initialised in declaration order, so the world is up before ControlsSkin creates
    // managed objects. The skin has to stay below it.
    GUIWorld world;
    zc::GUISkin* skin = ControlsSkin();
    void Click(float x, float y, float upX, float upY)
    {
        // Press and release are both queued before one ProcessEvents call; the GUI code still sees
        // them as separate events.
        world.Queue(GUIWorld::Event(kEventMouseDown, x, y));
        world.Queue(GUIWorld::Event(kEventMouseUp, upX, upY));
        world.ProcessEvents();
    }
};
} // namespace

TEST_F(ControlsTest, ButtonsAnswerAReleaseOverThemAndRepeatButtonsWhileHeld)
{
    // The callback runs once for each event, layout and repaint included, so the answers are
    // logged with the event type instead of keeping just the last one.
    std::vector<std::pair<int32_t, bool>> button, repeat;
    world.AddGUIBehaviour(
        "Buttons",
        [&] {
            const int32_t type = zc::Event::get_current()->get_type();
            button.push_back({type, zc::GUI::Button(zc::Rect(0, 0, 50, 20), ControlsText("ok"), skin->m_button)});
            repeat.push_back({type, zc::GUI::DoRepeatButton(zc::Rect(0, 30, 50, 20), ControlsText("+"),
                                                             skin->m_button, zc::kFocusNative)});
        },
        false);
    Click(10, 10, 12, 12);
    auto trues = [](const std::vector<std::pair<int32_t, bool>>& seen) {
        std::vector<int32_t> out;
        for (const auto& [type, result] : seen)
            if (result)
                out.push_back(type);
        return out;
    };
    // Comparing the whole list also proves that the press, layout and repaint passes answered
    // false.
    EXPECT_EQ(trues(button), std::vector<int32_t>{kEventMouseUp});
    button.clear();
    Click(10, 10, 80, 80); // released outside
    EXPECT_TRUE(trues(button).empty());

    // Held over the repeat button: true in every repaint; the release outside answers false.
    world.Queue(GUIWorld::Event(kEventMouseDown, 10, 35));
    world.ProcessEvents();
    // Drops the answers given while the press was processed, so that the two repaints are counted
    // alone.
    repeat.clear();
    world.Repaint();
    world.Repaint();
    EXPECT_EQ(trues(repeat), (std::vector<int32_t>{kEventRepaint, kEventRepaint}));
    repeat.clear();
    world.Queue(GUIWorld::Event(kEventMouseUp, 90, 90));
    // The release at 90, 90 lies outside the repeat button, which spans 0 to 50 across and 30 to
    // 50 down. The following repaint must answer false too, as the button is no longer held.
    world.ProcessEvents();
    world.Repaint();
    EXPECT_TRUE(trues(repeat).empty());
}

TEST_F(ControlsTest, AGridOfFiveInTwoColumnsSelectsTheCellUnderOrNearTheRelease)
{
    System::Array* contents = Script::NewArray<zc::GUIContent*>(5);
    for (int32_t i = 0; i < 5; ++i)
        contents->Elements<zc::GUIContent*>()[i] = ControlsText("cell");
    // Starts at -1, so nothing is selected and the first click has to set the value.
    int32_t selected = -1;
    int32_t columns = 2;
    world.AddGUIBehaviour(
        "Grid",
        [&] {
            // Set inside the callback because each pass starts again with the default skin.
            zc::GUI::set_skin(skin);
            selected = zc::GUI::SelectionGrid(zc::Rect(0, 0, 100, 60), selected, contents, columns, nullptr);
        },
        false);
    Click(10, 10, 30, 45); // rows of 20: the release is over cell 4 (third row, first column)
    EXPECT_EQ(selected, 4);
    // The press at 55, 25 is inside the grid. The release at y 30 falls in row 1, and x 200 is
    // nearest to column 1, which gives cell 1 * 2 + 1 = 3.
    Click(55, 25, 200, 30); // far right of cell 3: the nearest cell counts
    EXPECT_EQ(selected, 3);
    Click(150, 10, 10, 10); // a tap that starts outside does nothing
    EXPECT_EQ(selected, 3);
    // Zero columns must log a message and hand the selection back unchanged, rather than divide by
    // zero.
    columns = 0;
    LogCapture log;
    world.Repaint();
    EXPECT_EQ(selected, 3);
    EXPECT_NE(log.Count(), 0u);

    // Spacing and cell rounding: three columns with margins 4 have 8 between; 10.4 wide 20.3 becomes 10 and 21.
    for (zc::RectOffset* m : {skin->m_box->get_margin()})
    {
        m->set_left(4);
        m->set_right(4);
    }
    // Facing margins share one gap of 4 instead of adding up to 8, so three columns have 2 * 4 = 8
    // between them and a single column has none.
    EXPECT_EQ(zc::GUI::CalcTotalHorizSpacing(3, skin->m_box, skin->m_box, skin->m_box, skin->m_box), 8);
    EXPECT_EQ(zc::GUI::CalcTotalHorizSpacing(1, skin->m_box, skin->m_box, skin->m_box, skin->m_box), 0);
    System::Array* rects = zc::GUI::CalcMouseRects(zc::Rect(10.4f, 0, 20.3f, 10), 1, 1, 20.3f, 10, skin->m_label,
                                                    skin->m_label, skin->m_label, skin->m_label, false);
    // The width comes from the rounded edges: 10.4 + 20.3 = 30.7 rounds to 31, and 31 - 10 = 21.
    // Rounding the width by itself would give 20 and could leave gaps between neighbouring cells.
    EXPECT_EQ(rects->Elements<zc::Rect>()[0], zc::Rect(10, 0, 21, 10));
}

TEST_F(ControlsTest, TextFieldsTakeTheKeyboardsTextInRepaintAndHandItOver)
{
    ControlsKeyboard keyboard;
    SetITouchInput(&keyboard);
    System::String* first = Script::NewString("one");
    System::String* second = Script::NewString("two");
    System::String* password = Script::NewString("abc");
    std::string shownPassword;
    bool changed = false;
    world.AddGUIBehaviour(
        "Fields",
        [&] {
            zc::GUI::set_skin(skin);
            const zc::Rect a(0, 0, 100, 20), b(0, 30, 100, 20), c(0, 60, 100, 20);
            first = zc::GUI::TextArea(a, first);
            zc::GUIContent* content = zc::GUIContent::Temp(second);
            const int32_t id = zc::GUIUtility::GetControlID(zc::kFocusKeyboard, b);
            zc::GUI::DoTextField(b, id, content, false, 3, skin->m_textField, nullptr, 0);
            // DoTextField edits the content object in place and returns nothing used here, so the
            // new text has to be read back from it.
            second = content->m_Text;
            zc::GUIContent* secret = ControlsText("");
            const int32_t secretID = zc::GUIUtility::GetControlID(zc::kFocusKeyboard, c);
            zc::GUI::DoTextField(c, secretID, secret, false, -1, skin->m_textField, password, u'*');
            if (zc::Event::get_current()->get_type() == kEventRepaint)
                shownPassword = ControlsUTF8(zc::GUI::PasswordFieldGetStrToShow(password, u'*'));
            // Latched across passes: one pass with a change is enough, and later passes cannot
            // clear it. That lets the test assert that no earlier pass reported a change.
            changed = changed || zc::GUI::get_changed();
        },
        false);
    Click(10, 10, 10, 10); // tap on the text area
    EXPECT_EQ(keyboard.shows, 1);
    keyboard.typed = "typed";
    // A repaint is enough to bring the typed text into the script's string. The change flag waits
    // until the keyboard reports that it is done.
    world.Repaint();
    EXPECT_EQ(ControlsUTF8(first), "typed");
    EXPECT_FALSE(changed);
    keyboard.done = true;
    world.Repaint();
    EXPECT_TRUE(changed);
    EXPECT_EQ(shownPassword, "***");

    // The second field takes the keyboard over; the first no longer reads it.
    keyboard.done = false;
    // The tap at y 35 lands in the second field, which spans 30 to 50, and must open a new
    // keyboard session.
    Click(10, 35, 10, 35);
    EXPECT_EQ(keyboard.shows, 2);
    keyboard.typed = "longer";
    world.Repaint();
    EXPECT_EQ(ControlsUTF8(second), "lon"); // cut to its maximum length
    EXPECT_EQ(ControlsUTF8(first), "typed");

    // A password field opens a secure keyboard with the password.
    Click(10, 65, 10, 65);
    EXPECT_TRUE(keyboard.lastSecure);
    // The keyboard receives the password itself; the asterisks are just what the field draws.
    EXPECT_EQ(keyboard.typed, "abc");
    // The keyboard is a local of this test, so the global interface must let go of it before it is
    // destroyed.
    SetITouchInput(nullptr);
}

TEST_F(ControlsTest, ASliderJumpsToTheFingerAndDragsOnATestClock)
{
    zc::GUIStyle* track = skin->m_horizontalSlider;
    zc::GUIStyle* thumb = Script::New<zc::GUIStyle>();
    thumb->Ctor();
    thumb->set_fixedHeight(0);
    // A 10-wide thumb through its padding.
    thumb->get_padding()->set_left(5);
    // With the fixed size at 0, the thumb's width is its padding, 5 + 5 = 10.
    thumb->get_padding()->set_right(5);
    float value = 0;
    // A track of 110 less the thumb of 10 leaves 100 pixels of travel for 100 units, so one pixel
    // is one unit in the checks below.
    float start = 0, end = 100, sliderWidth = 110;
    world.AddGUIBehaviour(
        "Slider",
        [&] {
            const int32_t id = zc::GUIUtility::GetControlID(zc::GUI::sliderHash, zc::kFocusPassive);
            value = zc::GUI::Slider(zc::Rect(0, 0, sliderWidth, 20), value, 0, start, end, track, thumb, true, id);
        },
        false);
    world.Queue(GUIWorld::Event(kEventMouseDown, 60, 10));
    world.ProcessEvents(true);
    // The thumb is centred under the finger: 60 less half its width of 10 is 55.
    EXPECT_FLOAT_EQ(value, 55);
    InputEvent drag = GUIWorld::Event(kEventMouseDrag, 80, 10);
    world.Queue(drag);
    world.Queue(GUIWorld::Event(kEventMouseUp, 80, 10));
    world.ProcessEvents();
    // The drag is measured from the press: 80 - 60 = 20 pixels, and 55 + 20 = 75.
    EXPECT_FLOAT_EQ(value, 75);

    // Start equal to end: no travel, no input, and a thumb at the track's start rather than NaN.
    start = end = 50;
    value = 50;
    world.Queue(GUIWorld::Event(kEventMouseDown, 60, 10));
    world.ProcessEvents();
    EXPECT_FLOAT_EQ(value, 50);
    zc::SliderHandler empty{zc::Rect(0, 0, 110, 20), 50, 0, 50, 50, track, thumb, true, 1};
    EXPECT_EQ(empty.ThumbRect(), zc::Rect(0, 0, 10, 20));
    // A thumb smaller than 12 by 12 is touched through a 12 by 12 target about its centre.
    zc::SliderHandler thin{zc::Rect(0, 0, 110, 4), 50, 0, 0, 100, track, thumb, true, 1};
    EXPECT_EQ(thin.ThumbRect(), zc::Rect(50, 0, 10, 4));
    // The thumb at 50, 0 of 10 by 4 has its centre at 55, 2. Half of 12 is 6, so the target starts
    // at 49, -4 and reaches above the track.
    EXPECT_EQ(thin.ThumbSelectionRect(), zc::Rect(49, -4, 12, 12));
    // A track no longer than its thumb: the thumb at the start, and no input.
    zc::SliderHandler cramped{zc::Rect(5, 0, 8, 20), 30, 0, 0, 100, track, thumb, true, 1};
    // Here the track of 8 is shorter than the thumb of 10, so the thumb stays at the track's x of
    // 5 although the value is 30.
    EXPECT_EQ(cramped.ThumbRect(), zc::Rect(5, 0, 10, 20));
    start = 0;
    end = 100;
    value = 30;
    // Exactly as long as the thumb, so the travel is 10 - 10 = 0 and a press has nothing to map
    // to.
    sliderWidth = 10;
    world.Queue(GUIWorld::Event(kEventMouseDown, 5, 10));
    world.ProcessEvents();
    EXPECT_FLOAT_EQ(value, 30);
}

TEST_F(ControlsTest, AScrollBarPagesAtOnceThenAfter250AndEvery30Milliseconds)
{
    zc::GUIStyle* thumb = skin->m_horizontalScrollbarThumb;
    thumb->get_padding()->set_left(5);
    thumb->get_padding()->set_right(5);
    float value = 0;
    float size = 20;
    world.AddGUIBehaviour(
        "Bar",
        [&] {
            zc::GUI::set_skin(skin);
            value = zc::GUI::HorizontalScrollbar(zc::Rect(0, 0, 110, 20), value, size, 0, 100, skin->m_horizontalScrollbar);
        },
        false);
    // A clock tick is 100 nanoseconds, so a millisecond is 10,000 ticks.
    const int64_t kMs = 10000;
    int64_t now = int64_t(638000000000000000);
    zc::SystemClock::s_TestTicks = now;
    // Thumb 0..(20 units * 0.9 px + 10); a press at 100 pages right by 18.
    world.Queue(GUIWorld::Event(kEventMouseDown, 100, 10));
    world.ProcessEvents(true);
    // A page is nine tenths of the visible size: 20 * 0.9 = 18. The press pages once at once, and
    // the held repeats then give 36 and 54.
    EXPECT_FLOAT_EQ(value, 18);
    world.Repaint();
    EXPECT_FLOAT_EQ(value, 18); // not yet 250 ms
    // Exactly 250 ms after the press, so the first repeat is due on the deadline itself and not
    // just after it.
    zc::SystemClock::s_TestTicks = now += 250 * kMs;
    world.Repaint();
    EXPECT_FLOAT_EQ(value, 36);
    // 20 ms after the last page is too early; the 10 ms added next complete the 30.
    zc::SystemClock::s_TestTicks = now += 20 * kMs;
    world.Repaint();
    EXPECT_FLOAT_EQ(value, 36);
    zc::SystemClock::s_TestTicks = now += 10 * kMs;
    world.Repaint();
    EXPECT_FLOAT_EQ(value, 54);
    world.Queue(GUIWorld::Event(kEventMouseUp, 100, 10));
    world.ProcessEvents();

    // Reversed (100..0): the same press pages the other way.
    zc::GUIUtility::set_hotControl(0);
    // The highest value for a size of 20 in a range of 100. The first bar still runs in each pass
    // and writes the same variable, and it leaves 80 as it is because that is within its limits.
    value = 80;
    world.AddGUIBehaviour(
        "Reversed",
        [&] {
            zc::GUI::set_skin(skin);
            value = zc::GUI::HorizontalScrollbar(zc::Rect(0, 40, 110, 20), value, size, 100, 0, skin->m_horizontalScrollbar);
        },
        false);
    world.Queue(GUIWorld::Event(kEventMouseDown, 100, 50));
    world.ProcessEvents();
    // The press at y 50 is over the second bar alone. Its range runs down to 0, so paging right
    // subtracts: 80 - 18 = 62.
    EXPECT_FLOAT_EQ(value, 62);
    // The test clock is a static that outlives this test, so the fixed time must be removed before
    // the next one.
    zc::SystemClock::s_TestTicks = -1;
}

TEST_F(ControlsTest, StyleStatesAreKeptWrappersOfTheStylesRecord)
{
    zc::GUIStyle* style = skin->m_button;
    zc::GUIStyleState* hover = style->get_hover();
    EXPECT_EQ(style->get_hover(), hover);
    EXPECT_NE(style->get_onHover(), hover);
    hover->set_textColor(zc::Color(0.25f, 0.5f, 0.75f, 1));
    // The wrapper writes straight into the style's record: slot 1, hover, has the new green, while
    // slot 0, normal, keeps its 0.
    EXPECT_EQ(style->m_Ptr->states[1].textColor.g, 0.5f);
    EXPECT_EQ(style->m_Ptr->states[0].textColor.g, 0.0f);
    // A script's own state owns a record of its own.
    zc::GUIStyleState* own = Script::New<zc::GUIStyleState>();
    own->Ctor();
    ASSERT_NE(own->m_Ptr, nullptr);
    EXPECT_EQ(own->m_SourceStyle, nullptr);
    EXPECT_EQ(hover->m_SourceStyle, style);
    EXPECT_EQ(ControlsUTF8(style->ToString()), "GUIStyle 'button'");
}

TEST_F(ControlsTest, SkinsFindStylesByNameWithoutRegardToCase)
{
    EXPECT_EQ(skin->GetStyle("BUTTON"), skin->m_button);
    EXPECT_EQ(ControlsUTF8(skin->m_button->get_name()), "button");
    zc::GUIStyle* custom = Script::New<zc::GUIStyle>();
    custom->Ctor();
    custom->set_name(Script::NewString("Button"));
    System::Array* styles = Script::NewArray<zc::GUIStyle*>(2);
    // Slot 0 is left null, so building the cache must cope with gaps in the custom array.
    styles->Elements<zc::GUIStyle*>()[1] = custom;
    skin->set_customStyles(styles);
    // A custom style hides the built-in one of the same name in lookups, while get_button still
    // returns the built-in style.
    EXPECT_EQ(skin->GetStyle("button"), custom);
    EXPECT_NE(skin->get_button(), custom);
    LogCapture log;
    EXPECT_EQ(skin->GetStyle("no such style"), zc::GUISkin::get_error());
    EXPECT_EQ(skin->FindStyle(Script::NewString("no such style")), nullptr);
    // One message for two failed lookups: GetStyle logs and returns the error style, FindStyle
    // returns null quietly.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(zc::GUISkin::get_error()->get_stretchHeight());
}

namespace
{
// The game skin's real sizes and margins without textures or a font: each picture resolves to 0,
// which is enough for layout checks.
zc::GUISkin* ControlsDefaultSkin()
{
    zc::GUISkin* skin = zc::ScriptableObject::CreateInstance<zc::GUISkin>();
    zc::FillGameSkin(skin, [](const char*) { return 0; }, nullptr);
    return skin;
}
} // namespace

TEST_F(ControlsTest, ScrollViewsShowTheBarsTheyNeedAndTakeTheWheel)
{
    zc::GUISkin* bars = ControlsDefaultSkin();
    // One case with its expected outcome. Content of 50 by 50 fits the view of 100, so a given
    // scroll of 30 is pulled back to 0. Content 300 high can scroll to 300 - 84 = 216, so a given
    // 40 is kept.
    struct View
    {
        zc::Rect content;
        bool noneStyles;
        zc::Vector2 given, expected;
        float visibleWidth, visibleHeight;
    };
    // The bars are 15 with a margin of 1: a tall view narrows the clip to 84, which then needs the
    // horizontal bar too.
    const View views[] = {
        {zc::Rect(0, 0, 50, 50), false, zc::Vector2(30, 30), zc::Vector2(0, 0), 100, 100},
        {zc::Rect(0, 0, 50, 50), true, zc::Vector2(30, 30), zc::Vector2(0, 0), 100, 100},
        {zc::Rect(0, 0, 95, 300), false, zc::Vector2(0, 40), zc::Vector2(0, 40), 84, 84},
    };
    // The callback is registered once and reads the current case through this pointer, so it must
    // be set before the first repaint. After the loop it still points at the last case, which the
    // wheel check uses.
    const View* view = nullptr;
    zc::Vector2 returned(0, 0), scroll(0, 0);
    zc::Rect visible;
    world.AddGUIBehaviour(
        "Scroll",
        [&] {
            zc::GUI::set_skin(bars);
            zc::GUIStyle* none = zc::GUIStyle::get_none();
            zc::GUIStyle* hs = view->noneStyles ? none : bars->m_horizontalScrollbar;
            zc::GUIStyle* vs = view->noneStyles ? none : bars->m_verticalScrollbar;
            returned = zc::GUI::BeginScrollView(zc::Rect(0, 0, 100, 100), scroll, view->content, false, false, hs, vs, none);
            // Read between Begin and End, because EndScrollView takes the state off the stack.
            visible = static_cast<zc::ScrollViewState*>(zc::GUI::s_ScrollViewStates->Peek())->visibleRect;
            zc::GUI::EndScrollView();
        },
        false);
    for (const View& v : views)
    {
        view = &v;
        scroll = v.given;
        world.Repaint();
        EXPECT_EQ(returned.x, v.expected.x) << v.content.get_height();
        EXPECT_EQ(returned.y, v.expected.y) << v.content.get_height();
        EXPECT_EQ(visible.get_width(), v.visibleWidth) << v.content.get_height();
        EXPECT_EQ(visible.get_height(), v.visibleHeight) << v.content.get_height();
    }
    // The wheel over the view moves it 20 pixels a notch, up to the end; the next pass takes it.
    scroll = zc::Vector2(0, 0);
    // The end is at 216, so 12 notches of 20, making 240, are enough to run past it and show the
    // clamping.
    for (int notch = 0; notch < 12; ++notch)
    {
        InputEvent wheel = GUIWorld::Event(kEventScrollWheel, 50, 50);
        wheel.delta[1] = 1;
        world.Queue(wheel);
        world.ProcessEvents();
        world.Repaint();
        // Feeds the result back as a script would; without this, each pass would start again from
        // the old position.
        scroll = returned;
        if (notch == 0)
        {
            EXPECT_EQ(returned.y, 20);
        }
    }
    EXPECT_EQ(returned.y, 300 - 84);
}

TEST_F(ControlsTest, TheCurrentSkinNamesStylesAndFallsBackToTheDefault)
{
    zc::GUISkin* fallback = ControlsDefaultSkin();
    SetDefaultSkinObject(fallback->GetInstanceID());
    zc::GUISkin* atStart = nullptr;
    zc::GUISkin* afterNull = nullptr;
    zc::GUIStyle* box = nullptr;
    world.AddGUIBehaviour(
        "Skins",
        [&] {
            atStart = zc::GUI::get_skin();
            zc::GUI::set_skin(skin);
            box = zc::GUIStyle::op_Implicit(Script::NewString("box"));
            zc::GUI::set_skin(nullptr);
            afterNull = zc::GUI::get_skin();
        },
        false);
    world.Repaint();
    EXPECT_EQ(atStart, fallback) << "each pass starts with the default skin";
    EXPECT_EQ(box, skin->m_box);
    EXPECT_EQ(afterNull, fallback);
    // The default skin is global state, so it is cleared for the tests that follow.
    SetDefaultSkinObject(0);

    zc::GUIStyle* label = Script::New<zc::GUIStyle>();
    label->Ctor();
    skin->set_label(label);
    EXPECT_EQ(skin->GetStyle("Label"), label);
    // The setter names the new style after its slot and makes it findable at once, with no
    // separate cache build.
    EXPECT_EQ(ControlsUTF8(label->get_name()), "label");

    // With no current skin, turning a name into a style must log one message and give the error
    // style instead of a null.
    zc::GUISkin::current = nullptr;
    LogCapture log;
    EXPECT_EQ(zc::GUIStyle::op_Implicit(Script::NewString("box")), zc::GUISkin::get_error());
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ControlsTest, AHeldStepButtonStepsAtOnceThenAfter250AndEvery30Milliseconds)
{
    zc::GUISkin* bars = ControlsDefaultSkin();
    // Step buttons 10 wide (their rectangles come from the styles' fixed widths).
    zc::GUIStyle* step = Script::New<zc::GUIStyle>();
    step->Ctor();
    // With both step buttons 10 wide, the right one covers 100 to 110 of the bar, so the press at
    // 105 hits its middle.
    step->m_Ptr->fixedWidth = 10;
    float value = 0;
    world.AddGUIBehaviour(
        "Steps",
        [&] {
            value = zc::GUI::Scroller(zc::Rect(0, 0, 110, 20), value, 20, 0, 1000, bars->m_horizontalScrollbar,
                                      bars->m_horizontalScrollbarThumb, step, step, true);
        },
        false);
    const int64_t kMs = 10000;
    int64_t now = int64_t(638000000000000000);
    zc::SystemClock::s_TestTicks = now;
    world.Queue(GUIWorld::Event(kEventMouseDown, 105, 10)); // the right step button
    world.ProcessEvents(true);
    // The 10 ms stride divides both 250 and 30, so a repaint falls exactly on each deadline and
    // none is taken late.
    for (int ms = 0; ms <= 1000; ms += 10)
    {
        zc::SystemClock::s_TestTicks = now + ms * kMs;
        world.Repaint();
    }
    // One step of 10 at the press, one at 250 ms and 750 / 30 = 25 more up to 1000 ms: 27 steps,
    // so 270. The repaint at 0 ms adds none.
    EXPECT_FLOAT_EQ(value, 10 * (1 + 1 + 750 / 30));
    // The last step came at 1000 ms and the next is due at 1030, so a release at 1005 falls
    // between the two.
    zc::SystemClock::s_TestTicks = now + 1005 * kMs;
    world.Queue(GUIWorld::Event(kEventMouseUp, 105, 10));
    world.ProcessEvents();
    EXPECT_FLOAT_EQ(value, 270) << "no step on a release before the next deadline";
    zc::SystemClock::s_TestTicks = -1;
}
