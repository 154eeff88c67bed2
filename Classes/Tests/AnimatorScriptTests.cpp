// The animator as scripts drive it: every call goes through the managed member and the internal-call
// table, and a trigger set by script moves the state machine in the next frames.

#include <string>

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Testing/AnimatorTestAssets.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/Tests/KinovelTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/AnimationApi.h"

namespace ZE = ZanthEngine;
using RenderingApiTesting::Raised;
using namespace kinovel;

namespace
{
System::String* Str(const char* text) { return Script::NewString(text); }

class AnimatorScript : public RenderingApiTesting::RenderingApiTest
{
protected:
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        previousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = Make<TimeManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        time->ResetTime();
    }
    void TearDown() override
    {
        RenderingApiTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kTimeManager, previousTime);
    }

    AnimatorController& TwoStateController()
    {
        AnimationClip& a = MoveClip(0, 1);
        AnimationClip& b = MoveClip(10, 10);
        auto* controller = Make<AnimatorController>();
        AnimatorTesting::FillTwoStateController(*controller, a, b);
        return *controller;
    }

    AnimationClip& MoveClip(float from, float to)
    {
        AnimationClip& clip = *Make<AnimationClip>();
        clip.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        AnimatorTesting::FillMoveClip(clip, "child", from, to);
        return clip;
    }

    ::Animator& PlayingAnimator(GameObject& root)
    {
        GameObject& child = MakeGameObject("child");
        child.GetTransform().SetParent(&root.GetTransform());
        auto* animator = AddComponentTo<::Animator>(root);
        animator->m_Controller = PPtr<RuntimeAnimatorController>(&TwoStateController());
        animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *animator;
    }

    void Frame(double seconds)
    {
        time->SetTime(seconds);
        RunFramePhase(FramePhase::kAnimatorsFirstPass);
        RunFramePhase(FramePhase::kLegacyAnimation);
        RunFramePhase(FramePhase::kAnimatorsSecondPass);
    }

    uint32_t State(::Animator& animator)
    {
        uint32_t state = 0;
        bool inTransition = false;
        float blend = 0;
        EXPECT_TRUE(animator.GetLayerState(0, state, inTransition, blend));
        return inTransition ? 100 + state : state;
    }

    Object* previousTime = nullptr;
    TimeManager* time = nullptr;
};
} // namespace

TEST_F(AnimatorScript, StringToHashIsTheSignedCrcOfTheName)
{
    EXPECT_EQ(ZE::Animator::StringToHash(Str("abc")), int32_t(0x352441C2));
    EXPECT_EQ(ZE::Animator::StringToHash(Str("")), 0);
    EXPECT_EQ(ZE::Animator::StringToHash(nullptr), 0);
    EXPECT_EQ(ZE::Animator::StringToHash(Str("Go")), int32_t(Crc32("Go")));
}

TEST_F(AnimatorScript, ATriggerSetByScriptMovesTheStateMachine)
{
    GameObject& root = MakeGameObject("root");
    ::Animator& native = PlayingAnimator(root);
    auto* animator = Wrap<ZE::Animator>(&native);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(ScriptingObjectToObject(reinterpret_cast<ScriptingObjectPtr>(animator->get_runtimeAnimatorController())),
              static_cast<RuntimeAnimatorController*>(native.m_Controller));

    Frame(0.1);
    EXPECT_EQ(State(native), 0u);
    // Reset takes back a trigger not yet consumed.
    animator->SetTrigger(Str("Go"));
    animator->ResetTrigger(Str("Go"));
    Frame(0.2);
    EXPECT_EQ(State(native), 0u);

    LogCapture log;
    animator->SetTrigger(Str("Go"));
    Frame(0.3);
    EXPECT_EQ(State(native), 100u); // still A, crossing to B
    Frame(0.4);
    Frame(0.6);
    EXPECT_EQ(State(native), 1u);
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(AnimatorScript, AFailedSetIsLoggedWithTheParameterNameAndChangesNothing)
{
    GameObject& root = MakeGameObject("root");
    ::Animator& native = PlayingAnimator(root);
    auto* animator = Wrap<ZE::Animator>(&native);
    const struct
    {
        const char* name;
        const char* message;
    } cases[] = {
        {"Missing", "Parameter 'Missing' does not exist."},
        {"Speed", "Parameter type 'Speed' does not match."},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        animator->SetTrigger(Str(c.name));
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.name;
        animator->ResetTrigger(Str(c.name));
        EXPECT_EQ(log.CountContaining(c.message), 2u) << c.name;
    }
    float speed = -1;
    ASSERT_TRUE(native.GetFloat(Crc32("Speed"), speed));
    EXPECT_EQ(speed, 0);
    Frame(0.1);
    EXPECT_EQ(State(native), 0u);
}

TEST_F(AnimatorScript, AnAnimatorWithoutControllerGivesNullAndAGoneOneRaises)
{
    GameObject& root = MakeGameObject("root");
    auto* native = AddComponentTo<::Animator>(root);
    auto* animator = Wrap<ZE::Animator>(native);
    EXPECT_EQ(animator->get_runtimeAnimatorController(), nullptr);
    {
        LogCapture log;
        animator->SetTrigger(Str("Go")); // not playing: nothing to set, nothing to say
        EXPECT_EQ(log.Entries().size(), 0u);
    }
    DestroyObjectImmediate(native);
    EXPECT_NE(Raised([&] { animator->SetTrigger(Str("Go")); }).find("NullReferenceException"), std::string::npos);
    EXPECT_NE(Raised([&] { animator->get_runtimeAnimatorController(); }).find("NullReferenceException"), std::string::npos);
}

TEST_F(AnimatorScript, StateRecordsMatchNamesByHash)
{
    const int32_t shortName = ZE::Animator::StringToHash(Str("Run"));
    const int32_t path = ZE::Animator::StringToHash(Str("Base.Run"));
    ZE::AnimatorStateInfo state{shortName, path, 0.5f, 2, ZE::Animator::StringToHash(Str("Moving")), 1};
    EXPECT_TRUE(state.IsName(Str("Run")));
    EXPECT_TRUE(state.IsName(Str("Base.Run")));
    EXPECT_FALSE(state.IsName(Str("Walk")));
    EXPECT_EQ(state.get_nameHash(), path);
    EXPECT_TRUE(state.IsTag(Str("Moving")));
    EXPECT_TRUE(state.get_loop());
    ZE::AnimatorTransitionInfo transition{shortName, path, 0.25f};
    EXPECT_TRUE(transition.IsName(Str("Run")));
    EXPECT_FALSE(transition.IsName(Str("Base.Run")));
    EXPECT_TRUE(transition.IsUserName(Str("Base.Run")));
    EXPECT_EQ(transition.get_userNameHash(), path);
}
