/*
 * Checks how horizontal, vertical and grid layout groups size and place their children, and which
 * roots land in the rebuild queue when something changes. The placement tests build a small tree
 * under a root rect, set the group's options, run a layout pass and compare the children's rects,
 * converted to distances from the parent's top-left corner, with expected numbers. The last two
 * tests look at the queue itself, so they flush it first and then see what a single change adds.
 * Root objects are remembered by instance id and destroyed at teardown, while the script world
 * still exists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/LayoutFitters.h"
#include "ScriptApi/UI/LayoutGroup.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::RectTransform;
using ZanthEngine::Vector2;

struct LayoutGroupFixture : testing::Test
{
    ScriptWorld world;
    // Ids are kept instead of pointers because an id can still be looked up after its object has
    // gone; TearDown then gets null and skips it.
    std::vector<int> made;

    // Records the new object for teardown and leaves the layout group to the caller, so each case
    // can configure its own.
    RectTransform* Root(float w, float h)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New("group");
        made.push_back(gameObject->GetInstanceID());
        RectTransform* rect = gameObject->AddComponent<RectTransform>();
        rect->set_sizeDelta(Vector2(w, h));
        return rect;
    }
    // The sizes come as min, preferred, flexible, first for the width and then for the height; the
    // height trio defaults to zero so that tests of the width can leave it out. The child is not
    // recorded in made, since it hangs below a recorded root. The values are written straight into
    // the element's fields, so run Layout afterwards before reading any rect.
    UITests::SizedLayoutElement* Child(RectTransform* parent, float minW, float prefW, float flexW, float minH = 0,
                                       float prefH = 0, float flexH = 0)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New("child");
        RectTransform* rect = gameObject->AddComponent<RectTransform>();
        rect->SetParent(parent, false);
        auto* e = gameObject->AddComponent<UITests::SizedLayoutElement>();
        e->m_MinWidth = minW;
        e->m_PreferredWidth = prefW;
        e->m_FlexibleWidth = flexW;
        e->m_MinHeight = minH;
        e->m_PreferredHeight = prefH;
        e->m_FlexibleHeight = flexH;
        return e;
    }
    static RectTransform* RectOf(ZanthEngine::Component* c) { return c->get_gameObject()->GetComponent<RectTransform>(); }
    // The child's rect measured right and down from the parent's top-left corner.
    static ZanthEngine::Rect Placed(ZanthEngine::Component* child)
    {
        RectTransform* rect = RectOf(child);
        // The parent is cast and dereferenced unchecked, so this works for children of a rect and
        // not for a root.
        RectTransform* parent = static_cast<RectTransform*>(rect->get_parent());
        ZanthEngine::Rect own = rect->get_rect(), outer = parent->get_rect();
        // An edge is the anchor point plus the anchored position, less the part of the child on
        // that side of its pivot. For the left edge, anchor 0, pos.x 140, width 100 and pivot 0.5
        // give 140 - 50 = 90.
        const Vector2 pos = rect->get_anchoredPosition(), pivot = rect->get_pivot();
        const Vector2 anchorMin = rect->get_anchorMin();
        // Anchors are at the parent's left (x) and top (y) edges after a layout pass.
        const float left = outer.get_width() * anchorMin.x + pos.x - own.get_width() * pivot.x;
        // Anchored positions grow upwards while the result grows downwards, hence the subtracted
        // pos.y and the 1 - y terms. A child 40 high, anchored at the top with pivot 0.5 and pos.y
        // -30, gives 0 + 30 - 20 = 10.
        const float top = outer.get_height() * (1 - rect->get_anchorMax().y) - pos.y - own.get_height() * (1 - pivot.y);
        return ZanthEngine::Rect(left, top, own.get_width(), own.get_height());
    }
    // Marking by hand asks for a pass even if the preceding changes queued none. The forced update
    // runs it before returning, so rects and group sizes can be read straight afterwards.
    static void Layout(RectTransform* root)
    {
        UI::LayoutRebuilder::MarkLayoutForRebuild(root);
        ZanthEngine::Canvas::ForceUpdateCanvases();
    }
    void TearDown() override
    {
        // Work still queued by the test runs while the rects it refers to exist; the objects are
        // destroyed after that.
        ZanthEngine::Canvas::ForceUpdateCanvases();
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
};

// Three children of min 50 and preferred 100 with two gaps of 10 give the row a min of 170 and a
// preferred width of 320. The cases put the row's own width between these two, then above them
// with and without forced expansion.
TEST_F(LayoutGroupFixture, HorizontalRowSharesMinToPreferredThenFlexibleAndAligns)
{
    struct Case
    {
        const char* name;
        float width;
        bool forceExpand;
        int32_t alignment;
        float expectedWidth, expectedFirstX;
    };
    // At 300 the row is 130 of the 150 units from min to preferred, so a child gets 50 + 50 * 130
    // / 150 = 93.33, which is 280 / 3. At 400 the surplus of 80 is split three ways on top of 100.
    // At 500 nothing may grow, so the surplus of 180 stays outside the row and alignment 1 puts
    // half of it, 90, on the left.
    const Case cases[] = {
        {"between min and preferred", 300, false, 0, 280.0f / 3, 0},
        {"forced expansion shares the surplus", 400, true, 0, 100 + 80.0f / 3, 0},
        {"no flexible child: the row is aligned", 500, false, 1, 100, 90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectTransform* root = Root(c.width, 100);
        auto* group = root->get_gameObject()->AddComponent<UI::HorizontalLayoutGroup>();
        group->set_spacing(10);
        group->set_childForceExpandWidth(c.forceExpand);
        group->set_childAlignment(c.alignment);
        UITests::SizedLayoutElement* children[3] = {Child(root, 50, 100, 0), Child(root, 50, 100, 0),
                                                    Child(root, 50, 100, 0)};
        Layout(root);
        EXPECT_FLOAT_EQ(group->get_minWidth(), 170);
        EXPECT_FLOAT_EQ(group->get_preferredWidth(), 320);
        for (int i = 0; i < 3; ++i)
        {
            const ZanthEngine::Rect placed = Placed(children[i]);
            EXPECT_NEAR(placed.get_width(), c.expectedWidth, 1e-3);
            // Neighbours are one child width plus the spacing of 10 apart, so this checks the gaps
            // as well as the start.
            EXPECT_NEAR(placed.get_x(), c.expectedFirstX + i * (c.expectedWidth + 10), 1e-3);
        }
    }
}

// The height works per child: no sum over the row is involved, and the alignment places the child
// within the height left between the paddings.
TEST_F(LayoutGroupFixture, AcrossTheRowEachChildIsAlignedAlone)
{
    struct Case
    {
        int32_t alignment;
        float flexible, expectedHeight, expectedY;
    };
    // Padding of 10 at top and bottom leaves 80 of the 100. A child of preferred height 40 then
    // has 40 to spare: alignment 0 starts it at 10, alignment 3 at 10 + 20 = 30, and alignment 6
    // at 10 + 40 = 50. With a flexible height of 1 it fills all 80, so it starts at 10.
    const Case cases[] = {{0, 0, 40, 10}, {3, 0, 40, 30}, {6, 0, 40, 50}, {0, 1, 80, 10}};
    for (const Case& c : cases)
    {
        // Gives each case its own number in a failure message: 0, 30, 60 and 1.
        SCOPED_TRACE(c.alignment * 10 + c.flexible);
        RectTransform* root = Root(200, 100);
        auto* group = root->get_gameObject()->AddComponent<UI::HorizontalLayoutGroup>();
        // Switched off so that the child's own flexible height decides whether it stretches.
        group->set_childForceExpandHeight(false);
        group->get_padding()->set_top(10);
        group->get_padding()->set_bottom(10);
        group->set_childAlignment(c.alignment);
        auto* child = Child(root, 0, 50, 0, 0, 40, c.flexible);
        Layout(root);
        EXPECT_NEAR(Placed(child).get_height(), c.expectedHeight, 1e-3);
        EXPECT_NEAR(Placed(child).get_y(), c.expectedY, 1e-3);
    }
}

// Four children ask for space, but two must drop out: one through its ignore flag, the other
// because its object is inactive. Both stand between the counted ones, so a gap left for either
// would move b.
TEST_F(LayoutGroupFixture, VerticalColumnSkipsIgnoredAndInactiveChildren)
{
    RectTransform* root = Root(100, 300);
    auto* group = root->get_gameObject()->AddComponent<UI::VerticalLayoutGroup>();
    group->set_childForceExpandHeight(false);
    group->set_childAlignment(7); // LowerCenter
    auto* a = Child(root, 0, 0, 0, 20, 40, 0);
    auto* ignored = Child(root, 0, 0, 0, 20, 40, 0);
    ignored->m_IgnoreLayout = true;
    auto* inactive = Child(root, 0, 0, 0, 20, 40, 0);
    inactive->get_gameObject()->SetActive(false);
    auto* b = Child(root, 0, 0, 0, 20, 60, 0);
    // A size the group would not hand out, so the last check shows that the ignored rect was left
    // alone.
    RectOf(ignored)->set_sizeDelta(Vector2(7, 7));
    Layout(root);
    // Only a and b count: 40 + 60 = 100. Aligned to the bottom of 300, the column starts at 200,
    // and b follows directly at 240.
    EXPECT_FLOAT_EQ(group->get_preferredHeight(), 100);
    EXPECT_NEAR(Placed(a).get_y(), 200, 1e-3);
    EXPECT_NEAR(Placed(a).get_height(), 40, 1e-3);
    EXPECT_NEAR(Placed(b).get_y(), 240, 1e-3);
    EXPECT_NEAR(Placed(b).get_height(), 60, 1e-3);
    EXPECT_NEAR(Placed(a).get_width(), 100, 1e-3); // forced across the column
    EXPECT_FLOAT_EQ(RectOf(ignored)->get_sizeDelta().x, 7);
}

// The cells are 100 by 100 without spacing, as the expected places show. The preferred width is
// checked separately because it need not match the columns that fit.
TEST_F(LayoutGroupFixture, GridPlacesCellsFromItsStartCorner)
{
    struct Case
    {
        const char* name;
        float width, height;
        int32_t corner, constraint, count, children;
        std::vector<ZanthEngine::Vector2> expected;
        float preferredWidth;
    };
    // In the first case two columns fit into 250, yet the preferred width for five children is
    // three columns, 300. In the second, corner 3 starts at the lower right and fills leftwards,
    // then upwards. In the third, seven children in two fixed rows need four columns, so the
    // second row holds three.
    const Case cases[] = {
        {"flexible, two columns", 250, 300, 0, 0, 2, 5, {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {0, 200}}, 300},
        {"lower right start", 200, 200, 3, 0, 2, 3, {{100, 100}, {0, 100}, {100, 0}}, 200},
        {"fixed rows", 400, 200, 0, 2, 2, 7, {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {0, 100}, {100, 100}, {200, 100}},
         400},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectTransform* root = Root(c.width, c.height);
        auto* grid = root->get_gameObject()->AddComponent<UI::GridLayoutGroup>();
        grid->set_startCorner(c.corner);
        grid->set_constraint(c.constraint);
        grid->set_constraintCount(c.count);
        std::vector<UITests::SizedLayoutElement*> children;
        for (int i = 0; i < c.children; ++i)
            children.push_back(Child(root, 0, 0, 0));
        Layout(root);
        EXPECT_FLOAT_EQ(grid->get_preferredWidth(), c.preferredWidth);
        for (int i = 0; i < c.children; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NEAR(Placed(children[i]).get_x(), c.expected[i].x, 1e-3);
            EXPECT_NEAR(Placed(children[i]).get_y(), c.expected[i].y, 1e-3);
            EXPECT_NEAR(Placed(children[i]).get_width(), 100, 1e-3);
        }
    }
}

// A cell width of zero makes the horizontal step zero, so the number of columns cannot be found by
// dividing the width by it.
TEST_F(LayoutGroupFixture, GridWithNoStepPutsEveryChildInOneRowAndCountsStayPositive)
{
    RectTransform* root = Root(300, 300);
    auto* grid = root->get_gameObject()->AddComponent<UI::GridLayoutGroup>();
    grid->set_cellSize(Vector2(0, 50));
    // A count of zero is raised to 1 by the setter, as the next check shows.
    grid->set_constraintCount(0);
    EXPECT_EQ(grid->get_constraintCount(), 1);
    auto* a = Child(root, 0, 0, 0);
    auto* b = Child(root, 0, 0, 0);
    Layout(root);
    EXPECT_FLOAT_EQ(grid->get_minHeight(), 50); // one row, no division by zero
    EXPECT_NEAR(Placed(a).get_y(), 0, 1e-3);
    EXPECT_NEAR(Placed(b).get_y(), 0, 1e-3);
}

// The flush clears what adding the group and the first spacing queued, so the counts below come
// from the later setter calls alone.
TEST_F(LayoutGroupFixture, SettersMarkOnlyOnChange)
{
    RectTransform* root = Root(100, 100);
    auto* group = root->get_gameObject()->AddComponent<UI::HorizontalLayoutGroup>();
    group->set_spacing(4);
    ZanthEngine::Canvas::ForceUpdateCanvases();
    auto queued = [] { return UI::CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Count(); };
    group->set_spacing(4);
    EXPECT_EQ(queued(), 0);
    group->set_spacing(5);
    EXPECT_EQ(queued(), 1);
}
// Turning a rect off and on again queues the one layout that depends on it (the topmost group above
// it, or its own fitter) and nothing where none does; the laid-out places come back as they were.
TEST_F(LayoutGroupFixture, ReactivatingARectQueuesOnlyTheLayoutThatDependsOnIt)
{
    // Makes a rect without any layout element. Without a parent it is a root of its own and has to
    // be recorded for teardown.
    auto plain = [this](RectTransform* parent) {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New("plain");
        RectTransform* rect = gameObject->AddComponent<RectTransform>();
        if (parent != nullptr)
            rect->SetParent(parent, false);
        else
            made.push_back(gameObject->GetInstanceID());
        return rect;
    };
    auto* registry = UI::CanvasUpdateRegistry::get_instance();
    // The roots queued, in order.
    auto toggle = [registry](RectTransform* rect) {
        ZanthEngine::Canvas::ForceUpdateCanvases();
        rect->get_gameObject()->SetActive(false);
        rect->get_gameObject()->SetActive(true);
        std::vector<ZanthEngine::Transform*> roots;
        for (int32_t i = 0; i < registry->m_LayoutRebuildQueue->get_Count(); ++i)
            roots.push_back(Script::Cast<UI::LayoutRebuilder>(registry->m_LayoutRebuildQueue->get_Item(i))->get_transform());
        return roots;
    };
    using Roots = std::vector<ZanthEngine::Transform*>;

    // a plain child of a row inside a column: the column's rect
    RectTransform* column = Root(200, 200);
    column->get_gameObject()->AddComponent<UI::VerticalLayoutGroup>();
    RectTransform* row = plain(column);
    row->get_gameObject()->AddComponent<UI::HorizontalLayoutGroup>();
    auto* before = Child(row, 10, 30, 0);
    RectTransform* inRow = plain(row);
    auto* after = Child(row, 10, 30, 0);
    Layout(column);
    const ZanthEngine::Rect placedBefore = Placed(before), placedAfter = Placed(after), placed = Placed(inRow);
    // The row is a group too, but it is itself laid out by the column, so the column is the single
    // root queued.
    EXPECT_EQ(toggle(inRow), Roots{column});
    ZanthEngine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Placed(before), placedBefore);
    EXPECT_EQ(Placed(after), placedAfter);
    EXPECT_EQ(Placed(inRow), placed);

    // under a disabled group, and alone: nothing
    RectTransform* off = Root(100, 100);
    off->get_gameObject()->AddComponent<UI::HorizontalLayoutGroup>()->set_enabled(false);
    RectTransform* underOff = plain(off);
    EXPECT_EQ(toggle(underOff), Roots{});
    RectTransform* alone = plain(nullptr);
    EXPECT_EQ(toggle(alone), Roots{});

    // a rect that sizes itself queues itself; so does a parent that became a group since the last time
    RectTransform* fitted = plain(nullptr);
    fitted->get_gameObject()->AddComponent<UI::ContentSizeFitter>();
    EXPECT_EQ(toggle(fitted), Roots{fitted});
    RectTransform* parent = Root(100, 100);
    RectTransform* child = plain(parent);
    EXPECT_EQ(toggle(child), Roots{});
    parent->get_gameObject()->AddComponent<UI::HorizontalLayoutGroup>();
    EXPECT_EQ(toggle(child), Roots{parent});
    // Enabling the group may queue work of its own, but toggle flushes before it starts, so the
    // root seen here comes from the child.
    off->get_gameObject()->GetComponent<UI::HorizontalLayoutGroup>()->set_enabled(true);
    EXPECT_EQ(toggle(underOff), Roots{off});
}
} // namespace
