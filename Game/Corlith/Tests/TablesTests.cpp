// The scrolling tables on the scene host: rows and columns, the content's growth, stepping back one
// row, emptying, and the sideways strip's pages and eased scroll.

#include <gtest/gtest.h>

#include <vector>

#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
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
// A list as the screens make it, on the host's canvas, with the touch input of the game's main scene;
// ten cells of 40 in a view 60 high.
struct FlickScene
{
    FlickScene()
    {
        ZE::GameObject* canvas = host.MakeCanvas();
        ZE::GameObject* input = host.NewGameObject("EventSystem");
        input->AddComponent<ZE::EventSystems::EventSystem>();
        input->AddComponent<ZE::EventSystems::TouchInputModule>();
        table = Content::ScrollingTable("List", canvas, Content::kMiddle, 0, 0, 100, 60);
        for (int i = 0; i < 10; ++i)
        {
            ZE::GameObject* cell = NewUIObject("Cell", nullptr);
            TableRectOf(cell)->set_sizeDelta(ZE::Vector2(100, 40));
            cell->AddComponent<RectTransformDynamics>();
            table->AddCell(cell);
        }
        host.Frames(30);
    }
    float ContentY() const { return TableRectOf(table->contentPanel)->get_anchoredPosition().y; }
    // The finger down at the first height over the list's middle, one frame at each next height, lifted
    // at the last; how far the list has gone once it has come to rest.
    float Scrolled(const std::vector<float>& ys)
    {
        const ZE::Vector3 middle = table->get_transform()->get_position();
        const float start = ContentY();
        for (std::size_t i = 0; i < ys.size(); ++i)
        {
            const int phase = i == 0 ? 0 : i + 1 == ys.size() ? 3 : 1;
            const float dy = i == 0 ? 0 : ys[i] - ys[i - 1];
            host.SetTouches({{0, middle.x, middle.y + ys[i], 0, dy, phase}});
            host.Frame();
        }
        host.SetTouches({});
        host.Frames(60);
        return ContentY() - start;
    }
    SceneHost host;
    Table* table;
};
} // namespace

TEST(ListFlick, AQuickFlickScrollsAtLeastAsFarAsTheFingerWentAsASlowDragDoes)
{
    // Three frames: down, past the drag threshold, lifted further on.
    FlickScene quick;
    EXPECT_GE(quick.Scrolled({-20, 0, 20}), 40.0f - 0.5f);
    FlickScene slow;
    EXPECT_GE(slow.Scrolled({-20, -15, -10, -5, 0, 5, 10, 15, 20, 20}), 40.0f - 0.5f);
    // A touch that never passes the threshold is a tap: the list stays.
    FlickScene tap;
    EXPECT_EQ(tap.Scrolled({0, 2, 2}), 0.0f);
}
