// Automatic layout: groups measured and placed directly, and the two passes of a real OnGUI.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/IMGUI/GUIPassApi.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/IMGUI/GameSkin.h"
#include "ScriptApi/IMGUI/GUIApi.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUILayoutApi.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/IMGUI/ScriptIMGUIModule.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/SerializedValueClasses.h"


namespace
{
// Checks automatic layout at two levels. The direct tests build entries and groups by hand, run
// the measuring and placing calls themselves and compare rectangles. The others register an OnGUI
// body with the world and repaint: one pass records the controls, the next replays that record and
// hands out the placed rectangles, which are read from the layout caches or from drawn pixels.
// Widths are settled before heights throughout, and a replaying pass must ask for the same
// controls in the same order as the recording one.
const bool kLayoutModulesListed = (IMGUITestExtraModules().push_back(&kScriptIMGUIModule), true);

// The test framework makes a new fixture for each test, so each one starts with its own world,
// already standing when the body creates script objects.
struct LayoutTest : ::testing::Test
{
    GUIWorld world;
};

// Gives all four sides of the padding one value and all four sides of the margin another. The loop
// tells the two apart by comparing pointers, which relies on get_padding returning the same object
// on each call.
ZanthEngine::GUIStyle* LayoutStyle(int padding, int margin, bool stretchWidth = false)
{
    ZanthEngine::GUIStyle* style = Script::New<ZanthEngine::GUIStyle>();
    style->Ctor();
    for (ZanthEngine::RectOffset* o : {style->get_padding(), style->get_margin()})
    {
        const int v = o == style->get_padding() ? padding : margin;
        o->set_left(v);
        o->set_right(v);
        o->set_top(v);
        o->set_bottom(v);
    }
    style->set_stretchWidth(stretchWidth);
    return style;
}

// The arguments are minimum and maximum width, then minimum and maximum height. Equal pairs make a
// fixed size; a gap between them leaves the group room to shrink or grow the entry.
ZanthEngine::GUILayoutEntry* LayoutEntry(float w0, float w1, float h0, float h1, ZanthEngine::GUIStyle* style)
{
    ZanthEngine::GUILayoutEntry* e = Script::New<ZanthEngine::GUILayoutEntry>();
    e->Ctor(w0, w1, h0, h1, style);
    return e;
}

// Builds a group outside any OnGUI pass. The order of the children is the order in which they are
// placed, downwards when vertical is true and from left to right otherwise.
ZanthEngine::GUILayoutGroup* LayoutGroupOf(bool vertical, ZanthEngine::GUIStyle* style, std::vector<ZanthEngine::GUILayoutEntry*> children)
{
    ZanthEngine::GUILayoutGroup* g = Script::New<ZanthEngine::GUILayoutGroup>();
    g->Ctor();
    g->set_style(style);
    g->isVertical = vertical;
    for (ZanthEngine::GUILayoutEntry* e : children)
        g->Add(e);
    return g;
}

// Runs the four steps in their required order. Each Set call shares out space using what the Calc
// call before it measured, and heights wait for the final widths because wrapped text grows taller
// as it gets narrower.
void PlaceGroup(ZanthEngine::GUILayoutGroup* g, float width, float height)
{
    g->CalcWidth();
    g->SetHorizontal(0, width);
    g->CalcHeight();
    g->SetVertical(0, height);
}
} // namespace

TEST_F(LayoutTest, PaddedColumnMeasuresAndPlacesWithCollapsedMargins)
{
    ZanthEngine::GUILayoutEntry* a = LayoutEntry(50, 50, 20, 20, LayoutStyle(0, 2));
    ZanthEngine::GUILayoutEntry* b = LayoutEntry(70, 70, 30, 30, LayoutStyle(0, 6));
    ZanthEngine::GUILayoutGroup* column = LayoutGroupOf(true, LayoutStyle(4, 0), {a, b});
    // The least side margin is 2, so b needs 70 + (6 - 2) + (6 - 2) = 78, more than a's 50. Each
    // side then adds the larger of padding 4 and that margin 2, which gives 78 + 4 + 4 = 86.
    column->CalcWidth();
    EXPECT_EQ(column->minWidth, 86);
    EXPECT_EQ(column->maxWidth, 86);
    column->SetHorizontal(0, 86);
    // Down the column, the top takes the larger of 4 and 2, the gap the larger of 2 and 6, and the
    // bottom the larger of 4 and 6: 4 + 20 + 6 + 30 + 6 = 66. So b starts at 4 + 20 + 6 = 30, and
    // its own margin of 6 beats the padding on the left.
    column->CalcHeight();
    EXPECT_EQ(column->minHeight, 66);
    column->SetVertical(0, 66);
    EXPECT_EQ(a->rect, ZanthEngine::Rect(4, 4, 50, 20));
    EXPECT_EQ(b->rect, ZanthEngine::Rect(6, 30, 70, 30));

    // Without a frame the smallest margins go outward, and neighbours' margins 4 and 10 give a gap of 10.
    ZanthEngine::GUILayoutEntry* c = LayoutEntry(10, 10, 10, 10, LayoutStyle(0, 4));
    ZanthEngine::GUILayoutEntry* d = LayoutEntry(10, 10, 10, 10, LayoutStyle(0, 10));
    ZanthEngine::GUILayoutGroup* bare = LayoutGroupOf(true, ZanthEngine::GUIStyle::get_none(), {c, d});
    PlaceGroup(bare, 100, 100);
    // 10 + 10 for the children and 10 for the gap. The outer margins are not part of the size; the
    // group passes them on as its own, the first child's 4 at the top and the last child's 10 at
    // the bottom.
    EXPECT_EQ(bare->minHeight, 30);
    EXPECT_EQ(bare->get_margin()->get_top(), 4);
    EXPECT_EQ(bare->get_margin()->get_bottom(), 10);
    EXPECT_EQ(d->rect.get_y() - c->rect.get_yMax(), 10);
}

// A column and the row that is its mirror image (widths for heights, left and right margins for top
// and bottom) place their children at the mirrored rectangles, framed by a style or bare, squeezed or
// with room to stretch.
TEST_F(LayoutTest, AColumnAndItsMirroredRowPlaceTheirChildrenAlike)
{
    // Sides left, right, top, bottom; mirrored: top, bottom, left, right.
    const auto styled = [](std::array<int, 4> padding, std::array<int, 4> margin, bool mirrored) {
        ZanthEngine::GUIStyle* style = Script::New<ZanthEngine::GUIStyle>();
        style->Ctor();
        // The binding takes copies, so the swap below leaves the arguments as they are. Mirrored,
        // the padding {2, 7, 4, 3} becomes {4, 3, 2, 7}.
        for (auto [offset, sides] : {std::pair{style->get_padding(), padding}, std::pair{style->get_margin(), margin}})
        {
            if (mirrored)
                sides = {sides[2], sides[3], sides[0], sides[1]};
            offset->set_left(sides[0]);
            offset->set_right(sides[1]);
            offset->set_top(sides[2]);
            offset->set_bottom(sides[3]);
        }
        return style;
    };
    // Sizes are given along and across the direction of the group, so that one record can describe
    // both a column's child and its mirror image in the row.
    struct Child
    {
        float minAlong, maxAlong, minAcross, maxAcross;
        int stretchAlong, stretchAcross;
        std::array<int, 4> margin;
    };
    // The first child stretches only across, the second has a fixed length but stretches along,
    // and the third does not stretch at all. Unequal margins on all four sides make a mixed-up
    // side show.
    const Child children[] = {{20, 40, 30, 60, 0, 1, {1, 2, 3, 4}}, {10, 10, 50, 50, 1, 0, {6, 5, 2, 8}},
                              {15, 30, 10, 80, 0, 0, {0, 9, 7, 1}}};
    for (bool framed : {true, false})
        for (float along : {40.0f, 90.0f, 200.0f})
        {
            std::vector<ZanthEngine::GUILayoutEntry*> column, row;
            for (const Child& c : children)
            {
                ZanthEngine::GUILayoutEntry* down =
                    LayoutEntry(c.minAcross, c.maxAcross, c.minAlong, c.maxAlong, styled({}, c.margin, false));
                // The stretch weights are set on the entry itself, after construction, since the
                // style carries only padding and margins here.
                down->stretchWidth = c.stretchAcross;
                down->stretchHeight = c.stretchAlong;
                ZanthEngine::GUILayoutEntry* across =
                    LayoutEntry(c.minAlong, c.maxAlong, c.minAcross, c.maxAcross, styled({}, c.margin, true));
                across->stretchWidth = c.stretchAlong;
                across->stretchHeight = c.stretchAcross;
                column.push_back(down);
                row.push_back(across);
            }
            const std::array<int, 4> padding = {2, 7, 4, 3};
            ZanthEngine::GUILayoutGroup* down =
                LayoutGroupOf(true, framed ? styled(padding, {}, false) : ZanthEngine::GUIStyle::get_none(), column);
            ZanthEngine::GUILayoutGroup* across =
                LayoutGroupOf(false, framed ? styled(padding, {}, true) : ZanthEngine::GUIStyle::get_none(), row);
            // The origins are mirrored too: the column starts at x 10 and y 20, the row at x 20
            // and y 10. Both still measure and place widths first, so the row settles its long
            // direction before its short one and the column the other way round.
            down->CalcWidth();
            down->SetHorizontal(10, 70);
            down->CalcHeight();
            down->SetVertical(20, along);
            across->CalcWidth();
            across->SetHorizontal(20, along);
            across->CalcHeight();
            across->SetVertical(10, 70);
            for (size_t i = 0; i < column.size(); ++i)
            {
                const ZanthEngine::Rect& a = column[i]->rect;
                const ZanthEngine::Rect& b = row[i]->rect;
                // The row's rectangle is read with its axes swapped, y before x and height before
                // width, and must then equal the column's exactly.
                EXPECT_EQ((std::array<float, 4>{b.get_y(), b.get_x(), b.get_height(), b.get_width()}),
                          (std::array<float, 4>{a.get_x(), a.get_y(), a.get_width(), a.get_height()}))
                    << (framed ? "framed" : "bare") << ", " << along << " along, child " << i;
            }
        }
}

TEST_F(LayoutTest, RowsShareTheirWidthByRangeAndStretchWeight)
{
    struct Case
    {
        int stretchA, stretchB;
        float widthA, widthB;
    };
    // 300 wide, children 50 to 100: both at their maximum; a stretching child takes the surplus; a flexible
    // space of weight 10000 beside weight 1 takes 10000/10001 of it.
    for (const Case& row : {Case{0, 0, 100, 100}, Case{1, 0, 200, 100},
                             Case{10000, 1, 100 + 10000.0f / 10001 * 100, 100 + 100.0f / 10001}})
    {
        ZanthEngine::GUILayoutEntry* a = LayoutEntry(50, 100, 10, 10, ZanthEngine::GUIStyle::get_none());
        ZanthEngine::GUILayoutEntry* b = LayoutEntry(50, 100, 10, 10, ZanthEngine::GUIStyle::get_none());
        a->stretchWidth = row.stretchA;
        b->stretchWidth = row.stretchB;
        ZanthEngine::GUILayoutGroup* g = LayoutGroupOf(false, ZanthEngine::GUIStyle::get_none(), {a, b});
        PlaceGroup(g, 300, 10);
        // Expected widths are rounded because placed ones are whole numbers: 199.99 and 100.01
        // become 200 and 100.
        EXPECT_NEAR(a->rect.get_width(), std::round(row.widthA), 0.5f) << row.stretchA;
        EXPECT_NEAR(b->rect.get_width(), std::round(row.widthB), 0.5f) << row.stretchA;
        // The empty style has no margins, so the children must touch, with neither a gap nor an
        // overlap from rounding.
        EXPECT_EQ(b->rect.get_x(), a->rect.get_xMax()) << row.stretchA;
    }
    // Positions round half away from zero while the running position keeps the unrounded widths.
    ZanthEngine::GUILayoutEntry* e[3];
    for (ZanthEngine::GUILayoutEntry*& one : e)
        one = LayoutEntry(2.5f, 2.5f, 1, 1, ZanthEngine::GUIStyle::get_none());
    // The unrounded starts are 0, 2.5 and 5, placed at 0, 3 and 5. Adding up the rounded widths of
    // 3 instead would push the last child to 6.
    ZanthEngine::GUILayoutGroup* g = LayoutGroupOf(false, ZanthEngine::GUIStyle::get_none(), {e[0], e[1], e[2]});
    PlaceGroup(g, 7.5f, 1);
    EXPECT_EQ(e[0]->rect.get_width(), 3);
    EXPECT_EQ(e[1]->rect.get_x(), 3);  // 2.5
    EXPECT_EQ(e[2]->rect.get_x(), 5);  // 5.0
}

TEST_F(LayoutTest, AScrollGroupLaysOutItsWholeContentAndReportsASmallMinimum)
{
    ZanthEngine::GUIScrollGroup* scroll = Script::New<ZanthEngine::GUIScrollGroup>();
    scroll->Ctor();
    scroll->isVertical = true;
    // Both scrollbar styles have no padding and no margins, so they bring no spacing of their own
    // into the sizes below.
    scroll->horizontalScrollbar = LayoutStyle(0, 0);
    scroll->verticalScrollbar = LayoutStyle(0, 0);
    scroll->Add(LayoutEntry(500, 500, 20, 20, ZanthEngine::GUIStyle::get_none()));
    scroll->CalcWidth();
    // The content is 500 wide, yet the group asks for just 32, so a parent may make it far
    // narrower than what it holds.
    EXPECT_EQ(scroll->minWidth, 32);
    // 200 is less than the content's 500, so the scrollbar is needed. The content keeps its full
    // width in clientWidth while the group's own rectangle takes the 200 it was given.
    scroll->SetHorizontal(0, 200);
    EXPECT_TRUE(scroll->needsHorizontalScrollbar);
    EXPECT_EQ(scroll->clientWidth, 500);
    EXPECT_EQ(scroll->rect.get_width(), 200);
}

TEST_F(LayoutTest, TwoPassesReplayOneRecordAndAMismatchIsReported)
{
    ZanthEngine::GUISkin* skin = ZanthEngine::ScriptableObject::CreateInstance<ZanthEngine::GUISkin>();
    skin->BuildStyleCache();
    // With empty text a control is nothing but its padding, 10 + 10 wide and 5 + 5 high.
    // Stretching is off so that the row does not widen them beyond 20 by 10.
    for (ZanthEngine::GUIStyle* style : {skin->m_button, skin->m_label, skin->m_textField})
    {
        ZanthEngine::RectOffset* p = style->get_padding();
        p->set_left(10);
        p->set_right(10);
        p->set_top(5);
        p->set_bottom(5);
        style->set_stretchWidth(false);
    }
    std::vector<std::pair<int32_t, std::vector<ZanthEngine::Rect>>> seen;
    bool extra = false;
    std::string error;
    world.AddGUIBehaviour("Row", [&] {
        ZanthEngine::GUI::set_skin(skin);
        std::vector<ZanthEngine::Rect> rects;
        ZanthEngine::GUILayout::BeginHorizontal(nullptr);
        // Temp hands out a shared scratch object, so the content is used at once and not kept.
        rects.push_back(ZanthEngine::GUILayoutUtility::GetRect(ZanthEngine::GUIContent::Temp(Script::NewString("")), skin->m_button, nullptr));
        ZanthEngine::GUILayout::Label(Script::NewString(""), nullptr);
        ZanthEngine::GUILayout::TextField(Script::NewString(""), nullptr);
        ZanthEngine::GUILayout::EndHorizontal();
        seen.push_back({ZanthEngine::Event::get_current()->get_type(), rects});
        // Adds a control in the repaint pass only, so the pass that recorded the layout never saw
        // it. The top level holds one entry, the row, and the button asks for the entry at index
        // 1.
        if (extra && ZanthEngine::Event::get_current()->get_type() == 7)
        {
            try
            {
                ZanthEngine::GUILayout::Button(Script::NewString(""), nullptr);
            }
            catch (System::Exception* e)
            {
                error = Script::ToUTF8(e->get_Message()).c_str();
                // Thrown on after the message is copied, so the pass still ends with the exception
                // instead of carrying on as if the button had worked.
                throw;
            }
        }
    });
    world.Repaint();
    // One repaint runs the body twice. The first run, type 8, records and gets only the dummy
    // rectangle; the second, type 7, gets the placed one.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 8);
    EXPECT_EQ(seen[0].second[0], ZanthEngine::GUILayoutEntry::kDummyRect);
    EXPECT_EQ(seen[1].first, 7);
    EXPECT_EQ(seen[1].second[0], ZanthEngine::Rect(0, 0, 20, 10));
    // The record is still the current one after the repaint. Its first top-level entry is the row,
    // whose three children lie edge to edge at 0, 20 and 40.
    ZanthEngine::GUILayoutGroup* row = Script::Cast<ZanthEngine::GUILayoutGroup>(ZanthEngine::GUILayoutUtility::current->topLevel->entries->get_Item(0));
    ASSERT_EQ(row->entries->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(row->entries->get_Item(i)->rect, ZanthEngine::Rect(20.0f * float(i), 0, 20, 10)) << i;
    extra = true;
    world.Repaint();
    EXPECT_NE(error.find("Getting control 1's position in a group with only 1 controls when doing Repaint"),
              std::string::npos)
        << error;
}

namespace
{
// A solid picture for one of the default skin's styles.
Texture2D* LayoutSolidPicture(const ColorRGBAf& color)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->InitTexture(8, 8, RGBA32, 0, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texture->SetPixel(0, x, y, color);
    texture->SetFilterMode(kTexFilterNearest);
    texture->Apply(false, false);
    return texture;
}
} // namespace

TEST_F(LayoutTest, TheDefaultSkinsRowOfControlsDrawsSideBySide)
{
    GfxDevice* device = StartGUIPixels();
    if (device == nullptr)
        GTEST_SKIP() << "no headless GL context";
    Texture2D* red = LayoutSolidPicture(ColorRGBAf(1, 0, 0, 1));
    Texture2D* blue = LayoutSolidPicture(ColorRGBAf(0, 0, 1, 1));
    ZanthEngine::GUISkin* skin = ZanthEngine::ScriptableObject::CreateInstance<ZanthEngine::GUISkin>();
    // The callback maps a picture's name to an instance ID. It answers 0 for all but two names,
    // which leaves the other styles, the label among them, without a background to draw.
    ZanthEngine::FillGameSkin(
        skin,
        [&](const char* name) {
            const std::string picture(name);
            if (picture == "GameSkin/button.png")
                return red->GetInstanceID();
            if (picture == "GameSkin/textfield.png")
                return blue->GetInstanceID();
            return 0;
        },
        nullptr);
    std::vector<ZanthEngine::Rect> layoutRects;
    world.AddGUIBehaviour("DefaultRow", [&] {
        ZanthEngine::GUI::set_skin(skin);
        ZanthEngine::GUILayout::BeginHorizontal(nullptr);
        ZanthEngine::GUILayout::Button(Script::NewString(""), nullptr);
        ZanthEngine::GUILayout::Label(Script::NewString(""), nullptr);
        ZanthEngine::GUILayout::TextField(Script::NewString(""), nullptr);
        ZanthEngine::GUILayout::EndHorizontal();
    });
    const float black[4] = {0, 0, 0, 1};
    // Starts from black, so a pixel that no control covers reads 0 in red and blue.
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    world.Repaint();
    // Turns the row around: the tests count y from the top as the GUI does, while the pixel reader
    // counts from the bottom.
    auto at = [](int x, int y) { return ReadTestPixel(x, kTestHeight - 1 - y); };
    // Button (padding 8, 8, 4, 4) at x 0 to 16, the label 4 further (collapsed margins) to 28, the field from 32.
    EXPECT_GT(at(8, 4).r, 200);
    EXPECT_LT(at(8, 4).b, 60);
    // x 24 lies in the label, which runs from 16 + 4 = 20 to 28, x 34 in the field that starts at
    // 32, and x 50 to the right of the whole row.
    EXPECT_EQ(at(24, 3).r + at(24, 3).b, 0) << "the label has no background";
    EXPECT_GT(at(34, 3).b, 200);
    EXPECT_LT(at(34, 3).r, 60);
    EXPECT_EQ(at(50, 3).r + at(50, 3).b, 0);
    Object::DestroyObject(red);
    Object::DestroyObject(blue);
}

namespace
{
// Window functions for the window tests.
struct LayoutWindowBodies : System::Object
{
    // Static because the window function is a static method called without a target, so the tests
    // have no object through which to pass it a choice.
    static int32_t s_Mode; // 0 a layout button, 1 an exit, 2 another exception
    static void Fill(int32_t)
    {
        if (s_Mode == 1)
            Script::Throw(Script::NewException<ZanthEngine::ExitGUIException>(""));
        if (s_Mode == 2)
            Script::ThrowNew<System::ArgumentException>("broken window");
        ZanthEngine::GUILayout::Button(Script::NewString(""), nullptr);
    }
};
int32_t LayoutWindowBodies::s_Mode = 0;

// The script class is registered once, on the first call, and kept in the local static; each call
// makes a new delegate. The null is the missing target of a static method, and the 1 is Fill's
// parameter count.
ZanthEngine::GUI::WindowFunction* LayoutWindowFunction()
{
    static Script::Class* klass = [] {
        Script::Image* image = Script::CreateImage("GUILayoutWindowTests.dll");
        return Script::RegisterClass<LayoutWindowBodies>(image, [](Script::ClassBuilder<LayoutWindowBodies>& c) {
            c.Name("Tests", "LayoutWindowBodies");
            ZANTH_METHOD(Fill);
        });
    }();
    return static_cast<ZanthEngine::GUI::WindowFunction*>(Script::CreateDelegate(
        Script::ClassOf<ZanthEngine::GUI::WindowFunction>(), nullptr, Script::FindMethod(klass, "Fill", 1)));
}
} // namespace

TEST_F(LayoutTest, LayoutWindowsAndAreasGetTheirRectanglesAndAWindowMayExitQuietly)
{
    ZanthEngine::GUISkin* skin = ZanthEngine::ScriptableObject::CreateInstance<ZanthEngine::GUISkin>();
    ZanthEngine::FillGameSkin(skin, [](const char*) { return 0; }, nullptr);
    ZanthEngine::GUI::WindowFunction* function = LayoutWindowFunction();
    bool plain = false;
    // The body draws one window and one area in every pass. The flag chooses the kind of window: a
    // layout window with ID 2 first, then a plain one with ID 1 for the two throwing runs.
    ScriptBehaviour& windows = world.AddGUIBehaviour("Windows", [&] {
        ZanthEngine::GUI::set_skin(skin);
        if (plain)
            ZanthEngine::GUI::Window(1, ZanthEngine::Rect(0, 0, 60, 40), function, Script::NewString(""));
        else
            ZanthEngine::GUILayout::Window(2, ZanthEngine::Rect(0, 0, 120, 100), function, Script::NewString(""),
                                           nullptr);
        ZanthEngine::GUILayout::BeginArea(ZanthEngine::Rect(10, 20, 300, 200));
        ZanthEngine::GUILayout::Button(Script::NewString(""), nullptr);
        ZanthEngine::GUILayout::EndArea();
    });
    world.Repaint();
    ZanthEngine::GUILayoutUtility::LayoutCache* cache = nullptr;
    // An area is stored with the layout of the behaviour that opened it, under the behaviour's
    // instance ID. A layout window has a record of its own, stored under its window ID, as the
    // lookup of 2 further down shows.
    ZanthEngine::GUILayoutUtility::storedLayouts->TryGetValue(windows.GetInstanceID(), &cache);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->windows->entries->get_Count(), 1);
    EXPECT_EQ(cache->windows->entries->get_Item(0)->rect, ZanthEngine::Rect(10, 20, 300, 200));
    ZanthEngine::GUILayoutUtility::storedWindows->TryGetValue(2, &cache);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->topLevel->entries->get_Count(), 1);
    // Inside the window's padding (8 left, 20 top), in the window's own coordinates.
    const ZanthEngine::Rect button = cache->topLevel->entries->get_Item(0)->rect;
    EXPECT_EQ(button.get_x(), 8);
    EXPECT_EQ(button.get_y(), 20);

    plain = true;
    LayoutWindowBodies::s_Mode = 1;
    {
        // The capture lives in its own block, so it has ended before the next one starts and each
        // count belongs to one repaint.
        LogCapture log;
        world.Repaint();
        EXPECT_EQ(log.Count(), 0u) << "an exit ends the window's pass silently";
    }
    LayoutWindowBodies::s_Mode = 2;
    LogCapture log;
    world.Repaint();
    EXPECT_NE(log.Count(), 0u);
    // The mode is static and outlives the test, so it goes back to the plain button.
    LayoutWindowBodies::s_Mode = 0;
}

TEST_F(LayoutTest, SpacesWrappedTextAndEmptyGroupsMeasureAsRecorded)
{
    std::vector<ZanthEngine::GUILayoutEntry*> recorded;
    std::vector<float> emptyGroup;
    world.AddGUIBehaviour("Spaces", [&] {
        ZanthEngine::GUILayout::BeginVertical(nullptr);
        ZanthEngine::GUILayout::Space(10);
        ZanthEngine::GUILayout::FlexibleSpace();
        ZanthEngine::GUILayout::EndVertical();
        // Reads the entries in the repaint pass, when the record made by the layout pass before it
        // is complete and current.
        if (ZanthEngine::Event::get_current()->get_type() == 7)
        {
            auto* column = Script::Cast<ZanthEngine::GUILayoutGroup>(
                ZanthEngine::GUILayoutUtility::current->topLevel->entries->get_Item(0));
            recorded = {column->entries->get_Item(0), column->entries->get_Item(1)};
        }
    });
    world.Repaint();
    ASSERT_EQ(recorded.size(), 2u);
    // In a column a space is a height: exactly 10, with no stretching either way. The flexible
    // space has no fixed size to check but a stretch weight of 10000, which leaves next to nothing
    // of a surplus for a neighbour of weight 1.
    EXPECT_EQ(recorded[0]->minHeight, 10);
    EXPECT_EQ(recorded[0]->maxHeight, 10);
    EXPECT_EQ(recorded[0]->stretchHeight, 0);
    EXPECT_EQ(recorded[0]->stretchWidth, 0);
    EXPECT_EQ(recorded[1]->stretchHeight, 10000);

    // A wrapping label with a fixed height keeps it whatever its width.
    ZanthEngine::GUIStyle* wrapping = LayoutStyle(2, 0);
    wrapping->set_wordWrap(true);
    ZanthEngine::GUIWordWrapSizer* sizer = Script::New<ZanthEngine::GUIWordWrapSizer>();
    sizer->Ctor(wrapping, ZanthEngine::GUIContent::Temp(Script::NewString("some words to wrap")),
                ZanthEngine::LayoutOptions({ZanthEngine::GUILayout::Height(40)}));
    // At width 10 the words would need several lines and at 500 far fewer, so an equal height in
    // both rounds shows that the option decides. Placing the width comes before measuring the
    // height, as in a real pass.
    for (float width : {10.0f, 500.0f})
    {
        sizer->CalcWidth();
        sizer->SetHorizontal(0, width);
        sizer->CalcHeight();
        EXPECT_EQ(sizer->minHeight, 40) << width;
        EXPECT_EQ(sizer->maxHeight, 40) << width;
    }

    // A group without entries measures its padding, whatever size it was asked for.
    ZanthEngine::GUILayoutGroup* empty = LayoutGroupOf(true, LayoutStyle(3, 0), {});
    // The requested 200 is set before measuring and still has no effect: with no entries the
    // result is the padding alone, 3 + 3 = 6.
    empty->ApplyOptions(ZanthEngine::LayoutOptions({ZanthEngine::GUILayout::Width(200)}));
    empty->CalcWidth();
    EXPECT_EQ(empty->minWidth, 6);
    EXPECT_EQ(empty->maxWidth, 6);
}
