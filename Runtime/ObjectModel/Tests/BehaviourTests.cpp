#include <gtest/gtest.h>

#include <stdexcept>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Tests/SceneTestSetup.h"

namespace
{
using Log = std::vector<std::string>;

Log Updates()
{
    Log out;
    for (const std::string& line : SceneLog())
        if (line.rfind("update:", 0) == 0)
            out.push_back(line);
    return out;
}

class BehaviourTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        GameObject& root = MakeObject("root");
        root.Activate();
        m_Root = &root;
    }
    // An enabled recorder in the Update list under the key.
    SceneRecorder& Add(const char* label, int order = 0)
    {
        SceneRecorder& recorder = AddRecorder(*m_Root, label);
        recorder.order = order;
        recorder.UpdateManagerMembership(false);
        recorder.UpdateManagerMembership(true);
        return recorder;
    }
    void Pass()
    {
        SceneLog().clear();
        GetBehaviourManager().Update();
    }
    GameObject* m_Root = nullptr;
};

TEST_F(BehaviourTest, PassRunsByAscendingKeyThenByEnableOrder)
{
    Add("b0", 0);
    Add("c100", 100);
    Add("a-100", -100);
    Add("d0", 0);
    Pass();
    EXPECT_EQ(Updates(), (Log{"update:a-100", "update:b0", "update:d0", "update:c100"}));
    Pass();
    EXPECT_EQ(Updates(), (Log{"update:a-100", "update:b0", "update:d0", "update:c100"}));
}

TEST_F(BehaviourTest, ChangesDuringAPassFollowThePassRules)
{
    SceneRecorder& first = Add("first");
    SceneRecorder& second = Add("second");
    SceneRecorder& third = Add("third");
    SceneRecorder& late = Add("late");
    late.SetEnabled(false);

    // first disables second (before its turn) and enables late; third removes and re-adds itself.
    first.other = &second;
    first.onUpdate = [](SceneRecorder& self) { self.other->SetEnabled(false); };
    third.other = &late;
    third.onUpdate = [](SceneRecorder& self) {
        self.other->SetEnabled(true);
        self.SetEnabled(false);
        self.SetEnabled(true);
    };
    Pass();
    EXPECT_EQ(Updates(), (Log{"update:first", "update:third"}));
    EXPECT_FALSE(second.IsAddedToManager());

    first.onUpdate = nullptr;
    third.onUpdate = nullptr;
    Pass();
    // Added during the last pass: both from this pass on, in the order they were added.
    EXPECT_EQ(Updates(), (Log{"update:first", "update:late", "update:third"}));
}

TEST_F(BehaviourTest, BehavioursDueNextThatLeaveDuringATurnAreSkipped)
{
    // The running behaviour takes out the one due next by destroying its game object, then the one
    // after by disabling and enabling it again.
    GameObject& doomed = MakeObject("doomed");
    doomed.Activate();
    SceneRecorder& first = Add("first");
    SceneRecorder& gone = AddRecorder(doomed, "gone");
    gone.UpdateManagerMembership(false);
    gone.UpdateManagerMembership(true);
    SceneRecorder& again = Add("again");
    Add("last");
    first.other = &again;
    static GameObject* s_Doomed = nullptr;
    s_Doomed = &doomed;
    first.onUpdate = [](SceneRecorder& self) {
        DestroyObjectImmediate(s_Doomed);
        self.other->SetEnabled(false);
        self.other->SetEnabled(true);
    };
    Pass();
    EXPECT_EQ(Updates(), (Log{"update:first", "update:last"}));

    first.onUpdate = nullptr;
    Pass();
    EXPECT_EQ(Updates(), (Log{"update:first", "update:last", "update:again"}));
    EXPECT_EQ(GetBehaviourManager().CountBehaviours(), 3u);
}

TEST_F(BehaviourTest, OrderHoldsAcrossRemovalsAndReAdds)
{
    SceneRecorder& a = Add("a");
    SceneRecorder& b = Add("b");
    SceneRecorder& c = Add("c");
    SceneRecorder& d = Add("d");
    SceneRecorder& e = Add("e");
    Add("f");
    // b takes out a, already called, and adds it again; c takes out e before its turn.
    b.other = &a;
    b.onUpdate = [](SceneRecorder& self) {
        self.other->SetEnabled(false);
        self.other->SetEnabled(true);
    };
    c.other = &e;
    c.onUpdate = [](SceneRecorder& self) { self.other->SetEnabled(false); };
    Pass();
    EXPECT_EQ(Updates(), (Log{"update:a", "update:b", "update:c", "update:d", "update:f"}));

    b.onUpdate = nullptr;
    c.onUpdate = nullptr;
    Pass();
    EXPECT_EQ(Updates(), (Log{"update:b", "update:c", "update:d", "update:f", "update:a"}));

    // Most of the list leaves between passes; those left keep their order, those back come last.
    b.SetEnabled(false);
    c.SetEnabled(false);
    d.SetEnabled(false);
    e.SetEnabled(true);
    c.SetEnabled(true);
    EXPECT_EQ(GetBehaviourManager().CountBehaviours(), 4u);
    Pass();
    EXPECT_EQ(Updates(), (Log{"update:f", "update:a", "update:e", "update:c"}));
}

TEST_F(BehaviourTest, MembershipFollowsEnabledAndActive)
{
    SceneRecorder& recorder = Add("r");
    EXPECT_TRUE(recorder.IsAddedToManager());
    m_Root->Deactivate(0);
    EXPECT_FALSE(recorder.IsAddedToManager());

    recorder.SetEnabled(false);
    recorder.SetEnabled(true); // inactive game object: stored, not added
    EXPECT_TRUE(recorder.GetEnabled());
    EXPECT_FALSE(recorder.IsAddedToManager());
    Pass();
    EXPECT_TRUE(Updates().empty());

    m_Root->Activate();
    EXPECT_TRUE(recorder.IsAddedToManager());
    Pass();
    EXPECT_EQ(Updates(), Log{"update:r"});
}

TEST_F(BehaviourTest, ThrowingUpdateDropsTheRestOfThePass)
{
    Add("ok");
    SceneRecorder& thrower = Add("thrower");
    Add("after");
    thrower.onUpdate = [](SceneRecorder&) { throw std::runtime_error("update failed"); };
    SceneLog().clear();
    EXPECT_THROW(GetBehaviourManager().Update(), std::runtime_error);
    thrower.onUpdate = nullptr;
    Pass();
    // "after" was still waiting in the pass's own list and dropped out.
    EXPECT_EQ(Updates(), (Log{"update:ok", "update:thrower"}));
}
} // namespace

namespace
{
TEST(BehaviourManagerLifetime, NodesOutliveTheirManagerSafely)
{
    UpdateListNode first(nullptr);
    UpdateListNode second(nullptr);
    {
        BehaviourManager manager;
        manager.AddBehaviour(first, 0);
        manager.AddBehaviour(second, 5);
        EXPECT_EQ(manager.CountBehaviours(), 2u);
    }
    // The heads are gone: the nodes are in no list, and removing them again touches nothing.
    EXPECT_FALSE(first.IsInList());
    EXPECT_FALSE(second.IsInList());
    BaseBehaviourManager::RemoveBehaviour(first);
}
} // namespace
