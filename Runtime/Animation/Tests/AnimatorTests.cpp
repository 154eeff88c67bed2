#include <gtest/gtest.h>

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Tests/AnimationTestEnvironment.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/Tests/KinovelTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"

using namespace kinovel;

namespace
{
class AnimatorTests : public AnimationTest
{
protected:
    // A clip moving "child" along x from `from` to `to` over one second (two dense frames).
    AnimationClip& MoveClip(const char* name, float from, float to)
    {
        AnimationClip& clip = MakeClip(name);
        clip.m_AnimationType = AnimationClip::kGeneric;
        clip.m_MuscleClipSize = 64;
        const std::vector<uint8_t> bytes = WriteObjectBytes(clip);
        ReadObjectBytes(clip, bytes.data(), bytes.size());
        ClipMuscleConstant* muscle = clip.GetMuscleClip();
        DenseClip& dense = muscle->m_Clip->m_DenseClip;
        fixtures::Builder b{clip.GetAllocator()};
        b.Array(dense.m_SampleArray, {from, 0.0f, 0.0f, to, 0.0f, 0.0f});
        dense.m_CurveCount = 3;
        dense.m_FrameCount = 2;
        dense.m_SampleRate = 1;
        muscle->m_StartTime = 0;
        muscle->m_StopTime = 1;
        muscle->m_LoopTime = true;
        clip.m_ClipBindingConstant.genericBindings.push_back(GenericBinding{Crc32("child"), 1, PPtr<Object>(), 4, 0, 0});
        return clip;
    }

    // States A (clip 0) and B (clip 1); any state -> B on the trigger "Go" over 0.2 of A; a float "Speed".
    AnimatorController& TwoStateController(AnimationClip& a, AnimationClip& b)
    {
        auto* controller = static_cast<AnimatorController*>(
            Object::Produce(ClassID(AnimatorController), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(controller->GetInstanceID());
        fixtures::Builder builder{controller->GetAllocator()};
        auto* constant = builder.New<ControllerConstant>();
        ValueArrayConstant* parameters = builder.Parameters({{Crc32("Go"), 0, kTriggerType, 0}, {Crc32("Speed"), 0, kFloatType, 0}});
        constant->m_Values.Set(parameters);
        constant->m_DefaultValues.Set(builder.Defaults(*parameters));
        StateConstant* stateA = builder.State(Crc32("A"), builder.Tree({builder.Leaf(1, 0)}), 0);
        StateConstant* stateB = builder.State(Crc32("B"), builder.Tree({builder.Leaf(2, 1)}), 1);
        StateMachineConstant* machine =
            builder.StateMachine({stateA, stateB}, {builder.Transition(1, 0.2f, {{1, Crc32("Go"), 0, 0}})});
        builder.Records(constant->m_StateMachineArray, {machine});
        auto* layer = builder.New<LayerConstant>();
        layer->m_DefaultWeight = 1;
        builder.Records(constant->m_LayerArray, {layer});
        controller->SetController(constant, 0);
        controller->m_AnimationClips = {PPtr<AnimationClip>(&a), PPtr<AnimationClip>(&b)};
        controller->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *controller;
    }

    void Frame(double time)
    {
        GetTimeManager().SetTime(time);
        RunFramePhase(FramePhase::kAnimatorsFirstPass);
        RunFramePhase(FramePhase::kLegacyAnimation);
        RunFramePhase(FramePhase::kAnimatorsSecondPass);
    }
};
} // namespace

TEST_F(AnimatorTests, ATriggerCrossFadesBetweenStatesThroughTheFramePhases)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeObject("child");
    GameObject& other = MakeObject("other");
    child.GetTransform().SetParent(&root.GetTransform());
    other.GetTransform().SetParent(&root.GetTransform());
    other.GetTransform().SetLocalPosition(Vector3f(5, 0, 0));
    AnimationClip& a = MoveClip("a", 0, 1);
    AnimationClip& b = MoveClip("b", 10, 10);
    AnimatorController& controller = TwoStateController(a, b);

    auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
    // Before it has a controller the animator cannot take a trigger.
    EXPECT_EQ(animator->SetTrigger(Crc32("Go")), Animator::kSetNotInitialized);
    animator->m_Controller = PPtr<RuntimeAnimatorController>(&controller);
    animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    ASSERT_TRUE(animator->IsInitialized());
    EXPECT_EQ(animator->GetBoundTransform(Crc32("child"), 1), &child.GetTransform());
    EXPECT_EQ(animator->SetTrigger(Crc32("Speed")), Animator::kSetWrongType);
    EXPECT_EQ(animator->SetTrigger(Crc32("Missing")), Animator::kSetNoParameter);

    for (int frame = 1; frame <= 3; ++frame)
    {
        Frame(0.1 * frame);
        EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.1f * float(frame), 1e-4f) << frame;
    }
    EXPECT_FLOAT_EQ(other.GetTransform().GetLocalPosition().x, 5); // not animated

    ASSERT_EQ(animator->SetTrigger(Crc32("Go")), Animator::kSetOK);
    uint32_t state = 0;
    bool inTransition = false;
    float blend = 0;
    Frame(0.4); // starts: the transition's first step makes no progress
    ASSERT_TRUE(animator->GetLayerState(0, state, inTransition, blend));
    EXPECT_TRUE(inTransition);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.4f, 1e-4f);
    Frame(0.5); // half way: A at 0.5 and B at 10
    animator->GetLayerState(0, state, inTransition, blend);
    EXPECT_NEAR(blend, 0.5f, 1e-4f);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.5f * 0.5f + 0.5f * 10, 1e-3f);
    Frame(0.6); // done: B alone, the trigger consumed
    animator->GetLayerState(0, state, inTransition, blend);
    EXPECT_FALSE(inTransition);
    EXPECT_EQ(state, 1u);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 10, 1e-4f);
    bool go = true;
    ASSERT_TRUE(animator->GetBool(Crc32("Go"), go));
    EXPECT_FALSE(go);

    // Destroying the controller clears the runtime set: the animator stays out of evaluation.
    DestroyObjectImmediate(&controller);
    EXPECT_FALSE(animator->IsInitialized());
    Frame(0.7);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 10, 1e-4f);
}

TEST_F(AnimatorTests, TriggersWaitForTheRuntimeSetAndVanishingRotationsBecomeIdentity)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeObject("child");
    GameObject& twin = MakeObject("child"); // a second sibling of the same name
    child.GetTransform().SetParent(&root.GetTransform());
    twin.GetTransform().SetParent(&root.GetTransform());
    AnimationClip& a = MoveClip("a", 0, 1);
    AnimationClip& b = MoveClip("b", 3, 3);
    // b also turns "child" to the zero rotation
    ClipMuscleConstant* muscle = b.GetMuscleClip();
    DenseClip& dense = muscle->m_Clip->m_DenseClip;
    fixtures::Builder builder{b.GetAllocator()};
    builder.Array(dense.m_SampleArray, {3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    dense.m_CurveCount = 7;
    b.m_ClipBindingConstant.genericBindings.push_back(GenericBinding{Crc32("child"), 2, PPtr<Object>(), 4, 0, 0});
    AnimatorController& controller = TwoStateController(a, b);
    auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
    animator->m_Controller = PPtr<RuntimeAnimatorController>(&controller);
    animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_EQ(animator->GetBoundTransform(Crc32("child"), 1), &child.GetTransform()); // the first in pre-order

    // A trigger set while the runtime set is gone builds it and is kept.
    animator->ClearBindings();
    EXPECT_EQ(animator->SetTrigger(Crc32("Go")), Animator::kSetOK);
    child.GetTransform().SetLocalRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    for (int frame = 1; frame <= 4; ++frame)
        Frame(0.1 * frame);
    uint32_t state = 0;
    bool inTransition = true;
    float blend = 0;
    ASSERT_TRUE(animator->GetLayerState(0, state, inTransition, blend));
    EXPECT_EQ(state, 1u);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 3, 1e-4f);
    const Quaternionf q = child.GetTransform().GetLocalRotation();
    EXPECT_FLOAT_EQ(q.w, 1);
    EXPECT_FLOAT_EQ(q.y, 0);
    EXPECT_FLOAT_EQ(twin.GetTransform().GetLocalPosition().x, 0);
}
