#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviourLists.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"

namespace
{
typedef std::vector<std::string> Log;

// The GUI module as far as a behaviour's pass needs it: states, the current one, the event type.
int gEventType = 0;
// Just its address matters: it is the state handed out by CreateGUIState and recognised again in
// BeginGUIState.
int gStateToken = 0;
class StandInGUI : public IGUI
{
public:
    void* CreateGUIState() override { return &gStateToken; }
    void* BeginGUIState(void* state) override
    {
        // Logs "gui-state" when the pass brings back the state made for the behaviour, and
        // "no-state" for anything else.
        ScriptLog().push_back(state == &gStateToken ? "gui-state" : "no-state");
        return nullptr;
    }
    void EndGUIState(void*, bool afterException) override
    {
        ScriptLog().push_back(afterException ? "gui-reset" : "gui-restored");
    }
    int GetCurrentEventType() override { return gEventType; }
};
StandInGUI gStandInGUI;

// The audio module's side of script filters.
class StandInAudio : public IAudio
{
public:
    void SetPause(bool) override {}
    void StopVideoTextures() override {}
    void VideoTexturesLevelWillChange() override {}
    void* CreateScriptFilter(Object*) override
    {
        ScriptLog().push_back("filter-made");
        // The address of a member, so the test can check that this very pointer comes back from
        // the behaviour.
        return &filter;
    }
    void SetScriptFilterBypass(void*, bool bypass) override { ScriptLog().push_back(bypass ? "bypass" : "play"); }
    int filter = 0;
};

class CallbackTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetIGUI(nullptr);
        SetIAudio(nullptr);
        Tests::Callbacks::s_ThrowInGUI = false;
    }
    ScriptWorld world;
};

TEST_F(CallbackTest, TheRenderPassCallsEnabledBehavioursWithOnRenderObjectAfterTheirStart)
{
    // The count is compared with its value before the object was made, so behaviours already in
    // the list do not matter.
    int before = CountRenderObjectBehaviours();
    GameObject& object = world.MakeObject("c", Script::ClassOf<Tests::Callbacks>());
    EXPECT_EQ(CountRenderObjectBehaviours(), before + 1);
    EXPECT_EQ(CountGUIBehaviours(), 1);
    ScriptLog().clear();
    CallOnRenderObjectOfAllBehaviours();
    // No frame has run, so the pass itself must call Start first.
    EXPECT_EQ(ScriptLog(), (Log{"c:Start", "c:OnRenderObject"}));
    object.QueryComponent<ScriptBehaviour>()->SetEnabled(false);
    EXPECT_EQ(CountRenderObjectBehaviours(), before);
    EXPECT_EQ(CountGUIBehaviours(), 0);
}

TEST_F(CallbackTest, TheGUIPassRunsInTheBehavioursOwnStateAndLogsAThrowingOnGUI)
{
    SetIGUI(&gStandInGUI);
    GameObject& object = world.MakeObject("g", Script::ClassOf<Tests::Callbacks>());
    ScriptBehaviour* behaviour = object.QueryComponent<ScriptBehaviour>();
    ScriptLog().clear();
    gEventType = 12;
    EXPECT_TRUE(behaviour->DoGUI(0, 0)) << "the event was used";
    gEventType = 0;
    EXPECT_FALSE(behaviour->DoGUI(0, 0));
    // Start comes before the GUI state is entered and is not repeated in the second pass.
    EXPECT_EQ(ScriptLog(), (Log{"g:Start", "gui-state", "g:OnGUI", "gui-restored", "gui-state", "g:OnGUI", "gui-restored"}));

    LogCapture capture;
    Tests::Callbacks::s_ThrowInGUI = true;
    gEventType = 12;
    // The event type is 12 as in the first pass, which returned true; the exception alone turns
    // the result to false and makes the state end with afterException set.
    EXPECT_FALSE(behaviour->DoGUI(0, 0)) << "nothing on the managed GUI side took the exception";
    EXPECT_EQ(ScriptLog().back(), "gui-reset");
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entries()[0].message.find("gui failed"), std::string::npos);
}

TEST_F(CallbackTest, TheAudioFilterIsMadeThroughTheAudioModuleAndBypassedWhileDisabled)
{
    StandInAudio audio;
    SetIAudio(&audio);
    GameObject& object = world.MakeObject("a", Script::ClassOf<Tests::Callbacks>());
    ScriptBehaviour* behaviour = object.QueryComponent<ScriptBehaviour>();
    EXPECT_NE(behaviour->GetCache()->GetMethods()[kScriptOnAudioFilterRead], nullptr);
    EXPECT_EQ(behaviour->GetAudioCustomFilterDSP(), &audio.filter);
    behaviour->SetEnabled(false);
    EXPECT_EQ(ScriptLogOf("filter"), (Log{"filter-made"}));
    Log log = ScriptLog();
    // One filter is made and set playing once; disabling the behaviour then bypasses it instead of
    // removing it.
    EXPECT_EQ(std::count(log.begin(), log.end(), "play"), 1);
    EXPECT_EQ(log.back(), "bypass");
    DestroyObjectImmediate(&object);
}
} // namespace
