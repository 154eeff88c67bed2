// The scrolling tables on the scene host: rows and columns, the content's growth, stepping back one
// row, emptying, the sideways strip's pages and eased scroll, and a list following a quick drag.

#include <gtest/gtest.h>

#include <vector>

#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/EventSystems/InputModules.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UIApi.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

ZE::RectTransform* TableRectOf(ZE::GameObject* object) { return Script::As<ZE::RectTransform>(object->get_transform()); }

struct TableScene
{
    explicit TableScene(int columns, float contentWidth = 500)
    {
        ZE::GameObject* view = NewUIObject("ScrollView", host.MakeCanvas());
        content = NewUIObject("Content", view);
        TableRectOf(content)->set_sizeDelta(ZE::Vector2(contentWidth, 0));
        table = view->AddComponent<Table>();
        table->contentPanel = content;
        table->columns = columns;
        table->Awake(); // as the scene's fields are set before it
    }
    ZE::GameObject* Cell(float width, float height)
    {
        ZE::GameObject* cell = NewUIObject("Cell", nullptr);
        TableRectOf(cell)->set_sizeDelta(ZE::Vector2(width, height));
        cell->AddComponent<RectTransformDynamics>();
        return cell;
    }
    ZE::GameObject* Add(float height, float width = 100)
    {
        ZE::GameObject* cell = Cell(width, height);
        table->AddCell(cell);
        return cell;
    }
    static ZE::Vector2 At(ZE::GameObject* cell) { return TableRectOf(cell)->get_anchoredPosition(); }
    float ContentHeight() const { return TableRectOf(content)->get_sizeDelta().y; }
    SceneHost host;
    ZE::GameObject* content;
    Table* table;
};
} // namespace

TEST(Table, OneColumnStacksCellsDownwardAndStepsBackOneRow)
{
    TableScene scene(1);
    ZE::GameObject* first = scene.Add(80);
    ZE::GameObject* second = scene.Add(80);
    EXPECT_EQ(TableScene::At(first).y, -54.0f);
    EXPECT_EQ(TableScene::At(second).y, -138.0f);
    EXPECT_EQ(TableScene::At(first).x, 0.0f);
    EXPECT_EQ(scene.ContentHeight(), 210.0f);
    EXPECT_EQ(first->get_transform()->get_parent(), scene.content->get_transform());

    scene.table->RemoveLastCell();
    EXPECT_EQ(scene.table->nextY, -94.0f);
    EXPECT_EQ(scene.table->rowCounter, 1);
    EXPECT_EQ(scene.table->CellCount(), 1);
    EXPECT_TRUE(second->GetComponent<RectTransformDynamics>()->hidden);
    EXPECT_TRUE(second->GetComponent<RectTransformDynamics>()->destroyWhenHidden);
    EXPECT_EQ(TableScene::At(scene.Add(80)).y, -138.0f) << "the next cell takes the removed one's place";

    scene.table->EmptyTable();
    EXPECT_TRUE(first->GetComponent<RectTransformDynamics>()->hidden);
    EXPECT_EQ(scene.table->CellCount(), 0);
    EXPECT_EQ(scene.table->nextY, -10.0f);
    EXPECT_EQ(TableScene::At(scene.Add(80)).y, -54.0f);
    scene.table->EmptyTable();
    scene.table->EmptyTable(); // an empty table only resets
    EXPECT_EQ(scene.table->rowCounter, 0);
}

TEST(Table, ColumnsShareARowStandingOnItsBottomEdge)
{
    TableScene scene(2);
    ZE::GameObject* a = scene.Add(80);
    ZE::GameObject* b = scene.Add(120);
    ZE::GameObject* c = scene.Add(80);
    EXPECT_EQ(TableScene::At(a).x, -100.0f);
    EXPECT_EQ(TableScene::At(b).x, 100.0f);
    EXPECT_EQ(TableScene::At(a).y, -54.0f);
    EXPECT_EQ(TableScene::At(b).y - 60, TableScene::At(a).y - 40) << "both on the row's bottom edge";
    EXPECT_EQ(TableScene::At(c).x, -100.0f);
    EXPECT_EQ(TableScene::At(c).y, -138.0f) << "the next row starts below the first cell's height only";
    EXPECT_EQ(scene.table->rowCounter, 1);

    TableScene three(3, 1000);
    const float xs[] = {TableScene::At(three.Add(10)).x, TableScene::At(three.Add(10)).x, TableScene::At(three.Add(10)).x};
    EXPECT_FLOAT_EQ(xs[0], -300.0f);
    EXPECT_NEAR(xs[1], 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(xs[2], 300.0f);
}

TEST(SidewaysTable, OneCellAPageAndAnEasedScrollThatSnapsWhenClose)
{
    SceneHost host;
    ZE::GameObject* view = NewUIObject("Strip", host.MakeCanvas());
    TableRectOf(view)->set_sizeDelta(ZE::Vector2(300, 100));
    ZE::GameObject* content = NewUIObject("Content", view);
    TableRectOf(content)->set_sizeDelta(ZE::Vector2(300, 100));
    auto* scroll = view->AddComponent<ZE::UI::ScrollRect>();
    scroll->m_Content = TableRectOf(content);
    scroll->m_Horizontal = true;
    scroll->m_Vertical = false;
    scroll->m_Inertia = false;
    scroll->m_MovementType = 2; // clamped
    SidewaysTable* strip = view->AddComponent<SidewaysTable>();
    strip->contentPanel = content;
    host.Frame();

    std::vector<ZE::GameObject*> cells;
    for (int i = 0; i < 3; ++i)
    {
        ZE::GameObject* cell = NewUIObject("Page", nullptr);
        TableRectOf(cell)->set_sizeDelta(ZE::Vector2(300, 100));
        cell->AddComponent<RectTransformDynamics>();
        strip->AddCell(cell);
        cells.push_back(cell);
    }
    EXPECT_EQ(TableRectOf(cells[0])->get_anchoredPosition().x, 150.0f);
    EXPECT_EQ(TableRectOf(cells[1])->get_anchoredPosition().x, 450.0f);
    EXPECT_EQ(TableRectOf(cells[2])->get_anchoredPosition().x, 750.0f);
    EXPECT_EQ(TableRectOf(content)->get_sizeDelta().x, 900.0f);
    strip->ScrollToCell(2);
    EXPECT_EQ(strip->targetNormalizedX, 1.0f);
    strip->ScrollToCell(1);
    EXPECT_EQ(strip->targetNormalizedX, 0.5f);
    // the jumps the additions asked for happen at the end of the frame, to the target of that time
    strip->ScrollToCellInstantly(0);
    host.Frame();
    EXPECT_EQ(scroll->get_horizontalNormalizedPosition(), 0.0f);

    // eased: a third of the way a frame at 60 frames per second, then a snap
    strip->ScrollToCell(1);
    host.Frame();
    const float afterOne = scroll->get_horizontalNormalizedPosition();
    EXPECT_NEAR(afterOne, 0.5f / 3, 0.01f);
    host.Frames(40);
    EXPECT_EQ(scroll->get_horizontalNormalizedPosition(), 0.5f);

    strip->EmptyTable();
    for (ZE::GameObject* cell : cells)
        EXPECT_TRUE(cell->GetComponent<RectTransformDynamics>()->hidden);
    ZE::GameObject* only = NewUIObject("Only", nullptr);
    only->AddComponent<RectTransformDynamics>();
    strip->AddCell(only);
    strip->ScrollToCell(3);
    EXPECT_EQ(strip->targetNormalizedX, 0.0f) << "one cell: every target is 0";
}

namespace
{
// A list as the screens make it, on a canvas of the screens with the touch input of the game's main
// scene, the frames 10 ms apart; twenty cells of 40 in a view 60 high.
struct FlickScene
{
    FlickScene() : host({.framesPerSecond = 100, .screenWidth = 480, .screenHeight = 720})
    {
        ZE::GameObject* canvas = NewScreenCanvas();
        ZE::GameObject* input = host.NewGameObject("EventSystem");
        input->AddComponent<ZE::EventSystems::EventSystem>();
        input->AddComponent<ZE::EventSystems::TouchInputModule>();
        table = Content::ScrollingTable("List", canvas, Content::kMiddle, 0, 0, 100, 60);
        for (int i = 0; i < 20; ++i)
        {
            ZE::GameObject* cell = NewUIObject("Cell", nullptr);
            TableRectOf(cell)->set_sizeDelta(ZE::Vector2(100, 40));
            table->AddCell(cell);
        }
        host.Frames(30);
        // The canvas drawn once, as a frame on the screen would: only drawn pictures catch touches.
        ZE::Canvas::ForceUpdateCanvases();
        static_cast<::Canvas*>(ScriptingObjectGetCachedPtr(canvas->GetComponent<ZE::Canvas>()))->UpdateBatches();
    }
    // The content's height on the screen, in pixels.
    float ContentY() const { return table->contentPanel->get_transform()->get_position().y; }
    // The finger down over the list's middle, then `moves` moves of `step` pixels upwards, one every
    // `framesAMove` frames (standing still between), the last in the frame it lifts; how far the list
    // has gone on the screen once it has come to rest. The host's fixed frames take no real time, so
    // the list does not coast on: this is how far it followed the finger.
    float Scrolled(int moves, int framesAMove, float step)
    {
        const ZE::Vector3 middle = table->get_transform()->get_position();
        const float start = ContentY();
        float y = middle.y;
        host.SetTouches({{0, middle.x, y, 0, 0, 0}});
        host.Frame();
        for (int move = 1; move <= moves; ++move)
        {
            for (int still = 1; still < framesAMove; ++still)
            {
                host.SetTouches({{0, middle.x, y, 0, 0, 2}});
                host.Frame();
            }
            y += step;
            host.SetTouches({{0, middle.x, y, 0, step, move == moves ? 3 : 1}});
            host.Frame();
        }
        host.SetTouches({});
        host.Frames(300);
        return ContentY() - start;
    }
    SceneHost host;
    Table* table;
};
} // namespace

TEST(ListFlick, AQuickDragScrollsTheListAsFarAsTheFingerWentAsASlowOneDoes)
{
    // The same 60 pixels: ten moves over 300 ms, and six over 120 ms.
    FlickScene slow;
    const float slowly = slow.Scrolled(10, 3, 6);
    EXPECT_GE(slowly, 60.0f - 0.5f) << "the list follows the finger from where it went down";
    FlickScene quick;
    const float quickly = quick.Scrolled(6, 2, 10);
    EXPECT_GE(quickly, 60.0f - 0.5f) << "the list follows the finger from where it went down";
    EXPECT_GE(quickly, slowly) << "the quicker finger sends the list on at least as far";
    // Three frames: down, past the drag threshold, lifted further on.
    FlickScene flick;
    EXPECT_GE(flick.Scrolled(2, 1, 20), 40.0f - 0.5f);
    // A touch that never passes the threshold is a tap: the list stays.
    FlickScene tap;
    EXPECT_EQ(tap.Scrolled(2, 1, 2), 0.0f);
}
