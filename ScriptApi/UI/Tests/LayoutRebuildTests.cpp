/*
 * Checks which root a layout request ends up at, in what order a rebuild calls the components, and
 * how competing layout elements on one rect are resolved. The tests attach scripts that write to a
 * shared log or return fixed sizes, mark a rect, and then either inspect the queue before it runs
 * or force an update and read the log. Setting up a tree can queue and log work as well, so the
 * queue is flushed first and the log cleared after that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"

namespace
{
namespace UI = ZanthEngine::UI;
typedef std::vector<std::string> LayoutLog;

struct LayoutRebuildFixture : testing::Test
{
    ScriptWorld world;
    std::vector<int> made;

    // Records only rects without a parent; the others hang below a recorded one.
    ZanthEngine::RectTransform* Rect(const char* name, ZanthEngine::RectTransform* parent = nullptr)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New(name);
        if (parent == nullptr)
            made.push_back(gameObject->GetInstanceID());
        auto* rect = gameObject->AddComponent<ZanthEngine::RectTransform>();
        if (parent != nullptr)
            rect->SetParent(parent, false);
        return rect;
    }
    template<class T>
    static T* Add(ZanthEngine::RectTransform* rect)
    {
        return rect->get_gameObject()->AddComponent<T>();
    }
    static int32_t QueuedLayouts()
    {
        return UI::CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Count();
    }
    // The cast is unchecked, so the queue may hold nothing but layout rebuilders when this is
    // called, and i must be below QueuedLayouts().
    static UI::LayoutRebuilder* QueuedLayout(int32_t i)
    {
        return static_cast<UI::LayoutRebuilder*>(UI::CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Item(i));
    }
    void TearDown() override
    {
        ZanthEngine::Canvas::ForceUpdateCanvases();
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
};

// A request for a leaf must reach the topmost rect of an unbroken chain of enabled groups, because
// a change in the leaf can alter the sizes all the way up.
TEST_F(LayoutRebuildFixture, MarkingClimbsThroughEnabledLayoutGroups)
{
    ZanthEngine::RectTransform* outer = Rect("outer");
    ZanthEngine::RectTransform* inner = Rect("inner", outer);
    ZanthEngine::RectTransform* leaf = Rect("leaf", inner);
    UITests::LoggingLayoutGroup* outerGroup = Add<UITests::LoggingLayoutGroup>(outer);
    Add<UITests::LoggingLayoutGroup>(inner);
    ZanthEngine::Canvas::ForceUpdateCanvases();
    ScriptLog().clear();

    UI::LayoutRebuilder::MarkLayoutForRebuild(leaf);
    UI::LayoutRebuilder::MarkLayoutForRebuild(leaf); // the same root once
    UI::LayoutRebuilder::MarkLayoutForRebuild(inner);
    // All three requests climb to outer, and a root already queued is not added again.
    ASSERT_EQ(QueuedLayouts(), 1);
    EXPECT_EQ(QueuedLayout(0)->m_ToRebuild, outer);

    // A disabled group on the parent stops the climb below it.
    ZanthEngine::Canvas::ForceUpdateCanvases();
    outerGroup->set_enabled(false);
    UI::LayoutRebuilder::MarkLayoutForRebuild(leaf);
    ASSERT_EQ(QueuedLayouts(), 1);
    EXPECT_EQ(QueuedLayout(0)->m_ToRebuild, inner);
    ZanthEngine::Canvas::ForceUpdateCanvases();

    // A lone rect queues nothing; with a fitter of its own it queues itself.
    ZanthEngine::RectTransform* lone = Rect("lone");
    UI::LayoutRebuilder::MarkLayoutForRebuild(lone);
    EXPECT_EQ(QueuedLayouts(), 0);
    Add<UITests::LoggingFitter>(lone);
    UI::LayoutRebuilder::MarkLayoutForRebuild(lone);
    ASSERT_EQ(QueuedLayouts(), 1);
    EXPECT_EQ(QueuedLayout(0)->m_ToRebuild, lone);
    // A null rect is ignored: the count stays at the one entry queued for lone.
    UI::LayoutRebuilder::MarkLayoutForRebuild(nullptr);
    EXPECT_EQ(QueuedLayouts(), 1);
}

// A parent needs its children's sizes before it can work out its own, so inputs run from the child
// up. A child can be arranged only once its parent has given it a size, so controllers run from
// the root down. The horizontal pass is complete before the vertical one starts, so heights can
// depend on final widths.
TEST_F(LayoutRebuildFixture, InputsChildrenFirstControllersParentsFirstHorizontalBeforeVertical)
{
    ZanthEngine::RectTransform* root = Rect("root");
    ZanthEngine::RectTransform* child = Rect("child", root);
    Add<UITests::LoggingLayoutGroup>(root);
    Add<UITests::LoggingFitter>(root); // after the group, but self controllers go first
    Add<UITests::LoggingLayoutGroup>(child);
    ZanthEngine::Canvas::ForceUpdateCanvases();
    ScriptLog().clear();
    // Marking the child is enough to rebuild both, since the request climbs to root.
    UI::LayoutRebuilder::MarkLayoutForRebuild(child);
    ZanthEngine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(ScriptLog(), (LayoutLog{"child:inputH", "root:inputH", "root:fitH", "root:setH", "child:setH",
                                      "child:inputV", "root:inputV", "root:fitV", "root:setV", "child:setV"}));
}

TEST_F(LayoutRebuildFixture, TheHighestPriorityWinsAndTiesTakeTheLargest)
{
    struct Case
    {
        const char* name;
        float preferredA, minA;
        int32_t priorityA;
        float preferredB;
        int32_t priorityB;
        float expected;
    };
    // In the third case A has the higher priority but returns -1, so B's 80 is used. In the fourth
    // the preferred width of 100 is lower than the min of 120, so 120 comes out.
    const Case cases[] = {
        {"higher priority wins", 50, -1, 1, 80, 0, 50},
        {"a tie takes the largest", 50, -1, 0, 80, 0, 80},
        {"a negative value never counts", -1, -1, 1, 80, 0, 80},
        {"preferred is at least min", 100, 120, 0, -1, 0, 120},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZanthEngine::RectTransform* rect = Rect("element");
        auto* a = Add<UITests::FixedLayoutElement>(rect);
        a->m_Preferred = c.preferredA;
        a->m_Min = c.minA;
        a->m_Priority = c.priorityA;
        auto* b = Add<UITests::FixedLayoutElement>(rect);
        b->m_Preferred = c.preferredB;
        // B never supplies a min, so any min in the result is A's.
        b->m_Min = -1;
        b->m_Priority = c.priorityB;
        EXPECT_FLOAT_EQ(UI::LayoutUtility::GetPreferredWidth(rect), c.expected);
    }
    // With no layout element, or no rect at all, the answer is zero.
    EXPECT_FLOAT_EQ(UI::LayoutUtility::GetFlexibleWidth(Rect("bare")), 0);
    EXPECT_FLOAT_EQ(UI::LayoutUtility::GetFlexibleWidth(nullptr), 0);
}
} // namespace
