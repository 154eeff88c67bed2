/*
 * Drives the rebuild registry with probe components that append their name and stage to a shared
 * script log. Tests queue probes for layout or graphic rebuild, run a pass by forcing a canvas
 * update, and compare the log, so both the calls made and their order are checked. The queues
 * outlive a single test, which is why each one starts with a pass and a cleared log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Reflection.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"
#include "ScriptApi/UIApi.h"

namespace
{
using ZanthEngine::UI::CanvasUpdateRegistry;
using UITests::RebuildProbe;
typedef std::vector<std::string> RegistryLog;

struct CanvasUpdateRegistryFixture : testing::Test
{
    ScriptWorld world;
    std::vector<int> made;

    void SetUp() override
    {
        // Elements other tests left queued are dropped on the next pass, and dropping reorders the queue.
        Update();
        ScriptLog().clear();
    }
    RebuildProbe* Probe(const char* name, RebuildProbe* parent = nullptr)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New(name);
        made.push_back(gameObject->GetInstanceID());
        RebuildProbe* probe = gameObject->AddComponent<RebuildProbe>();
        // Nesting gives the probes the different depths by which the layout queue is sorted.
        if (parent != nullptr)
            probe->get_transform()->SetParent(parent->get_transform());
        return probe;
    }
    void TearDown() override
    {
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    // Inside the fixture this name hides the Layout stage, so the tests spell that stage out as
    // ZanthEngine::UI::Layout.
    static void Layout(RebuildProbe* probe) { CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(probe); }
    static void Graphic(RebuildProbe* probe) { CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(probe); }
    static void Update() { ZanthEngine::Canvas::ForceUpdateCanvases(); }
};

TEST_F(CanvasUpdateRegistryFixture, LayoutStagesRunShallowestFirstThenRenderStagesInRegistrationOrder)
{
    RebuildProbe* root = Probe("root");
    RebuildProbe* child = Probe("child", root);
    RebuildProbe* grandchild = Probe("grandchild", child);
    // Registration order differs from depth order here, so the expected log can only come from
    // sorting. Each stage covers the whole queue before the next one begins.
    Layout(grandchild);
    Layout(root);
    Layout(child);
    Layout(root); // a second registration is ignored
    // The graphic queue is not sorted by depth: child was registered first and stays ahead of its
    // parent in both render stages.
    Graphic(child);
    Graphic(root);
    Graphic(child);
    Update();
    EXPECT_EQ(ScriptLog(),
              (RegistryLog{"root:Prelayout", "child:Prelayout", "grandchild:Prelayout", "root:Layout", "child:Layout",
                           "grandchild:Layout", "root:PostLayout", "child:PostLayout", "grandchild:PostLayout",
                           "child:PreRender", "root:PreRender", "child:LatePreRender", "root:LatePreRender"}));
    ScriptLog().clear();
    Update(); // both queues were emptied
    EXPECT_TRUE(ScriptLog().empty());
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingGraphics());
}

TEST_F(CanvasUpdateRegistryFixture, AThrowingElementIsLoggedAndTheOthersGoOn)
{
    RebuildProbe* bad = Probe("bad");
    RebuildProbe* good = Probe("good");
    // The probe logs its stage before it throws, so bad:Layout still shows, and the failure does
    // not cost it the PostLayout call.
    bad->m_ThrowAt = ZanthEngine::UI::Layout;
    Layout(bad);
    Layout(good);
    LogCapture log;
    Update();
    EXPECT_EQ(ScriptLog(), (RegistryLog{"bad:Prelayout", "good:Prelayout", "bad:Layout", "good:Layout",
                                        "bad:PostLayout", "good:PostLayout"}));
    EXPECT_TRUE(log.Contains("rebuild failed"));
}

TEST_F(CanvasUpdateRegistryFixture, MisuseDuringAPass)
{
    struct Case
    {
        const char* name;
        int32_t queue; // the acting probe: 0 layout, 1 graphics
        int32_t actAt;
        // 0 queues the other probe for layout, 1 queues it for graphics, 2 unregisters it.
        int32_t action;
        bool otherInGraphics;
        RegistryLog expected;
        const char* error;
    };
    const Case cases[] = {
        // joins the running layout stages without their earlier stages
        {"layout during Layout", 0, ZanthEngine::UI::Layout, 0, false,
         {"actor:Prelayout", "actor:Layout", "other:Layout", "actor:PostLayout", "other:PostLayout"}, nullptr},
        // refused, and not rebuilt by the next pass either
        {"graphic during PreRender", 1, ZanthEngine::UI::PreRender, 1, false,
         {"actor:PreRender", "actor:LatePreRender"}, "for graphic rebuild while"},
        // the layout queue refuses, the graphic queue still lets go
        {"unregister during Layout", 0, ZanthEngine::UI::Layout, 2, true,
         {"actor:Prelayout", "actor:Layout", "actor:PostLayout"}, "from rebuild list while"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RebuildProbe* actor = Probe("actor");
        RebuildProbe* other = Probe("other");
        actor->m_ActAt = c.actAt;
        actor->m_Action = c.action;
        actor->m_Other = other;
        if (c.otherInGraphics)
            Graphic(other);
        c.queue == 0 ? Layout(actor) : Graphic(actor);
        // A capture per case keeps one case's errors out of the next one's count.
        LogCapture log;
        ScriptLog().clear();
        Update();
        // The second pass exposes leftovers: an element that was refused, or that joined midway,
        // must not turn up again.
        Update();
        EXPECT_EQ(ScriptLog(), c.expected);
        if (c.error != nullptr)
            EXPECT_TRUE(log.Contains(c.error));
        else
            EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(CanvasUpdateRegistryFixture, DestroyedElementsAreDroppedBeforeThePass)
{
    RebuildProbe* gone = Probe("gone");
    RebuildProbe* kept = Probe("kept");
    // Queued in both lists, so neither may still rebuild the destroyed element. Its id in made no
    // longer resolves, and TearDown skips it.
    Layout(gone);
    Graphic(gone);
    Layout(kept);
    ZanthEngine::Object::DestroyImmediate(gone->get_gameObject());
    Update();
    EXPECT_EQ(ScriptLog(), (RegistryLog{"kept:Prelayout", "kept:Layout", "kept:PostLayout"}));
}
} // namespace
