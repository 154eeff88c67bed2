/*
 * Checks which life-cycle messages a script behaviour receives, and in which order, as it is
 * created, enabled, disabled and destroyed. The test scripts write each message to a shared log as
 * "name:message", and the world adds a "frame N" line for each frame it runs. Tests compare whole
 * stretches of this log, so an extra, missing or misplaced message fails them.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"

namespace
{
typedef std::vector<std::string> Log;

// The test framework builds a new fixture for each test, so each one starts with its own world.
class LifeCycleTest : public ::testing::Test
{
protected:
    ScriptWorld world;
};

TEST_F(LifeCycleTest, AnEnabledBehaviourHearsEveryMessageInOrderOverFrames)
{
    GameObject& object = world.MakeObject("a", Script::ClassOf<Tests::LifeCycle>());
    ScriptBehaviour* behaviour = object.QueryComponent<ScriptBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    world.Frame();
    world.Frame();
    behaviour->SetEnabled(false);
    world.Frame();
    behaviour->SetEnabled(true);
    world.Frame();
    // Destroying an enabled behaviour says OnDisable before OnDestroy. Start is not repeated after
    // the second OnEnable, and frame 3 shows only its marker.
    DestroyObjectImmediate(&object);
    // The first frame catches up two fixed steps (at 0 and 0.02 s).
    EXPECT_EQ(ScriptLog(), (Log{"a:Awake", "a:OnEnable",
                                "frame 1", "a:Start", "a:FixedUpdate", "a:FixedUpdate", "a:Update", "a:LateUpdate",
                                "frame 2", "a:FixedUpdate", "a:Update", "a:LateUpdate",
                                "a:OnDisable",
                                "frame 3",
                                "a:OnEnable",
                                "frame 4", "a:FixedUpdate", "a:Update", "a:LateUpdate",
                                "a:OnDisable", "a:OnDestroy"}));
}

TEST_F(LifeCycleTest, ADisabledBehaviourGetsAwakeOnlyAndAnInactiveObjectNothingUntilActivated)
{
    // The last argument leaves the object inactive, so not even Awake is heard at first.
    GameObject& sleeping = world.MakeObject("inactive", Script::ClassOf<Tests::LifeCycle>(), false);
    GameObject& object = CreateGameObjectWithHideFlags("disabled", 0, 0, "Transform", nullptr);
    ScriptBehaviour* behaviour = world.AddScript(object, Script::ClassOf<Tests::LifeCycle>());
    // Disabling has to come before Activate; an enabled behaviour would hear OnEnable right after
    // Awake.
    behaviour->SetEnabled(false);
    object.Activate();
    world.Frame();
    EXPECT_EQ(ScriptLog(), (Log{"disabled:Awake", "frame 1"}));

    ScriptLog().clear();
    sleeping.SetActive(true);
    world.Frame();
    // Only one FixedUpdate here: the first frame, with its two steps, passed while the object was
    // inactive.
    EXPECT_EQ(ScriptLog(), (Log{"inactive:Awake", "inactive:OnEnable", "frame 2", "inactive:Start",
                                "inactive:FixedUpdate", "inactive:Update", "inactive:LateUpdate"}));
    ScriptLog().clear();
    sleeping.SetActive(false);
    world.Frame();
    EXPECT_EQ(ScriptLog(), (Log{"inactive:OnDisable", "frame 3"}));
    DestroyObjectImmediate(&object);
}

TEST_F(LifeCycleTest, AThrowingAwakeLeavesTheBehaviourDisabled)
{
    // The capture must exist before MakeObject, because Awake runs and throws inside that call.
    LogCapture capture;
    GameObject& object = world.MakeObject("thrower", Script::ClassOf<Tests::ThrowingAwake>());
    world.Frame();
    // Disabling an awake behaviour says OnDisable; it never had OnEnable, Start or an update.
    EXPECT_EQ(ScriptLog(), (Log{"thrower:Awake", "thrower:OnDisable", "frame 1"}));
    EXPECT_FALSE(object.QueryComponent<ScriptBehaviour>()->GetEnabled());
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entries()[0].message.find("awake failed"), std::string::npos);
}

TEST_F(LifeCycleTest, DestroyingTheObjectInsideAwakeSkipsOnEnable)
{
    int before = int(ScriptLog().size());
    GameObject& object = CreateGameObjectWithHideFlags("doomed", 1, 0, "Transform", nullptr);
    // The ID is read now because the object is gone once AddScript returns; after that, the
    // reference must not be used, and only the ID can be looked up.
    InstanceID id = object.GetInstanceID();
    EXPECT_EQ(world.AddScript(object, Script::ClassOf<Tests::DestroyInAwake>()), nullptr);
    EXPECT_EQ(Object::IDToPointerNoLock(id), nullptr);
    world.Frame();
    // The destruction itself says OnDisable and OnDestroy; OnEnable never comes.
    EXPECT_EQ(Log(ScriptLog().begin() + before, ScriptLog().end()),
              (Log{"doomed:Awake", "doomed:OnDisable", "doomed:OnDestroy", "frame 1"}));
}

TEST_F(LifeCycleTest, StartRunsBeforeTheFirstUpdateEvenAheadOfItsDelayedCall)
{
    GameObject& object = world.MakeObject("early", Script::ClassOf<Tests::LifeCycle>());
    // Update is called directly, before a frame has run. Start is inserted ahead of it, and frame
    // 1 then goes straight to FixedUpdate without a second Start.
    object.QueryComponent<ScriptBehaviour>()->Update();
    world.Frame();
    EXPECT_EQ(ScriptLogOf("early"), (Log{"early:Awake", "early:OnEnable", "early:Start", "early:Update", "frame 1",
                                         "early:FixedUpdate", "early:FixedUpdate", "early:Update", "early:LateUpdate"}));
}
} // namespace
