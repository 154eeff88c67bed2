/*
 * Runs whole animators through the frame phases and judges them by the transforms they write. A
 * test builds a small hierarchy, gives an Animator a controller with two states, awakes it and
 * moves the clock with Frame; the clips are straight lines, so expected positions can be worked
 * out by hand. The later tests repeat the same frames with zero, one and two workers and expect
 * equal results. They replace the global job scheduler for each run and leave one with two workers
 * behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Animation/Testing/AnimatorTestAssets.h"
#include "Runtime/Animation/Tests/AnimationTestEnvironment.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"

using namespace kinovel;

namespace
{
// Adds clips that move one child, a controller that crosses from one clip to another, and a frame
// that covers the animator and legacy phases.
class AnimatorTests : public AnimationTest
{
protected:
    // Moves the object at path "child" along x in a straight line over one second. From 0 to 1, x
    // equals the seconds played; with equal ends the clip holds still. The animated object has to
    // be a direct child of the animator's object, with that name.
    AnimationClip& MoveClip(const char* name, float from, float to)
    {
        AnimationClip& clip = MakeClip(name);
        AnimatorTesting::FillMoveClip(clip, "child", from, to);
        return clip;
    }

    // Play begins in state 0 with clip a. The trigger "Go" starts a cross-fade of 0.2 s to state 1
    // with clip b. Several animators may share the controller returned.
    AnimatorController& TwoStateController(AnimationClip& a, AnimationClip& b)
    {
        auto* controller = static_cast<AnimatorController*>(
            Object::Produce(ClassID(AnimatorController), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(controller->GetInstanceID());
        AnimatorTesting::FillTwoStateController(*controller, a, b);
        return *controller;
    }

    // The step is the time since the previous call. Legacy animation runs between the two animator
    // passes, so a test sees the transforms after all three phases.
    void Frame(double time)
    {
        GetTimeManager().SetTime(time);
        RunFramePhase(FramePhase::kAnimatorsFirstPass);
        RunFramePhase(FramePhase::kLegacyAnimation);
        RunFramePhase(FramePhase::kAnimatorsSecondPass);
    }
};
} // namespace

// Follows one trigger through its life: refused without a controller, accepted, blended over two
// frames and consumed at the end. Clip a moves with time while b stays at 10, so x shows the share
// each has in the blend.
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
    // A failed call tells its reason: "Speed" exists but is no trigger, while "Missing" is no
    // parameter at all.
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
    // A has reached 0.5 and B holds 10, so equal weights give 0.25 + 5 = 5.25.
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.5f * 0.5f + 0.5f * 10, 1e-3f);
    Frame(0.6); // done: B alone, the trigger consumed
    animator->GetLayerState(0, state, inTransition, blend);
    EXPECT_FALSE(inTransition);
    EXPECT_EQ(state, 1u);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 10, 1e-4f);
    // Starts as true, so the check below passes only if GetBool really stores false.
    bool go = true;
    ASSERT_TRUE(animator->GetBool(Crc32("Go"), go));
    EXPECT_FALSE(go);

    // Destroying the controller clears the runtime set: the animator stays out of evaluation.
    DestroyObjectImmediate(&controller);
    EXPECT_FALSE(animator->IsInitialized());
    // With no controller left, the frame must neither fail nor move the child from where B put it.
    Frame(0.7);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 10, 1e-4f);
}

// Covers three edge cases of binding and writing: two siblings with the same path, a trigger that
// arrives while the bindings are cleared, and a clip whose rotation has no length.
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
    // Builds with the clip's own allocator, so the new samples belong to the clip like the rest of
    // its data.
    fixtures::Builder builder{b.GetAllocator()};
    // Two samples of seven values each: the position (3, 0, 0), then four zeros for the rotation.
    builder.Array(dense.m_SampleArray, {3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    // The count has to grow from the three position values to seven along with the array, since it
    // gives the width of a sample.
    dense.m_CurveCount = 7;
    // Appended after the position binding because values go to bindings in order: the first three
    // to the position, the next four to attribute 2, the rotation. All of this has to be done
    // before the animator awakes and binds.
    b.m_ClipBindingConstant.genericBindings.push_back(GenericBinding{Crc32("child"), 2, PPtr<Object>(), 4, 0, 0});
    AnimatorController& controller = TwoStateController(a, b);
    auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
    animator->m_Controller = PPtr<RuntimeAnimatorController>(&controller);
    animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_EQ(animator->GetBoundTransform(Crc32("child"), 1), &child.GetTransform()); // the first in pre-order

    // A trigger set while the runtime set is gone builds it and is kept.
    animator->ClearBindings();
    EXPECT_EQ(animator->SetTrigger(Crc32("Go")), Animator::kSetOK);
    // A quarter turn about y, so the identity found at the end cannot be merely the rotation the
    // child began with.
    child.GetTransform().SetLocalRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    // Four steps of 0.1 s leave room for the waiting trigger to start its 0.2 s transition and
    // finish it.
    for (int frame = 1; frame <= 4; ++frame)
        Frame(0.1 * frame);
    uint32_t state = 0;
    bool inTransition = true;
    float blend = 0;
    ASSERT_TRUE(animator->GetLayerState(0, state, inTransition, blend));
    EXPECT_EQ(state, 1u);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 3, 1e-4f);
    const Quaternionf q = child.GetTransform().GetLocalRotation();
    // Four zeros cannot be normalised to a rotation, so the write has to put the identity in their
    // place.
    EXPECT_FLOAT_EQ(q.w, 1);
    EXPECT_FLOAT_EQ(q.y, 0);
    // The twin shares the path but was not bound, so it never moves.
    EXPECT_FLOAT_EQ(twin.GetTransform().GetLocalPosition().x, 0);
}

namespace
{
// An avatar over the test skeleton: root, "hips", "hips/spine" (at y = 1 on the hips), "hips/leg".
Avatar& TestAvatar(std::vector<InstanceID>& made)
{
    auto* avatar = static_cast<Avatar*>(Object::Produce(ClassID(Avatar), 0, kMemBaseObject, kCreateObjectDefault));
    made.push_back(avatar->GetInstanceID());
    // The constant is built in the avatar's own allocator, so its memory goes with the avatar.
    avatar->SetAsset(fixtures::BuildTestAvatar(avatar->GetAllocator()), 0);
    return *avatar;
}

// Get takes row and column; the translation is in the fourth column.
Vector3f MatrixPosition(const Matrix4x4f& m) { return Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3)); }
// Adds up the differences on the three axes, so the tolerance is for their sum and not for each
// axis.
bool Near(const Vector3f& a, const Vector3f& b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-4f; }
} // namespace

// With its transform hierarchy off, the animator evaluates the avatar's skeleton, and game objects
// merely follow the nodes they match. The bone calls have to work at each stage: before a
// controller exists, after a frame, and after the root moves.
TEST_F(AnimatorTests, TheSkeletonDoorGivesTheRestPoseAtTheTransformThenTheWrittenPose)
{
    GameObject& root = MakeObject("root");
    GameObject& spine = MakeObject("spine"); // kept: follows its skeleton node
    GameObject& child = MakeObject("child"); // no skeleton node: a clip of its path animates nothing
    spine.GetTransform().SetParent(&root.GetTransform());
    child.GetTransform().SetParent(&root.GetTransform());
    root.GetTransform().SetPosition(Vector3f(2, 0, 0));
    auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
    // Set before the awake, so that the animator binds to skeleton nodes and not to child
    // transforms.
    animator->m_HasTransformHierarchy = false;
    animator->m_Avatar = PPtr<Avatar>(&TestAvatar(m_Made));
    IAnimation& door = GetIAnimation();

    // Not evaluated yet (no controller even): the rest pose placed at the transform.
    EXPECT_EQ(door.GetSkeletonPose(*animator), nullptr);
    // Indices of skeleton nodes: 0 is the root and 2 is "hips/spine".
    const uint16_t bones[] = {0, 2};
    Matrix4x4f matrices[2];
    ASSERT_TRUE(door.GetBoneMatrices(*animator, bones, matrices, 2));
    EXPECT_TRUE(Near(MatrixPosition(matrices[0]), Vector3f(2, 0, 0)));
    // The root's 2 in x plus the spine's rest offset of 1 in y.
    EXPECT_TRUE(Near(MatrixPosition(matrices[1]), Vector3f(2, 1, 0)));

    AnimationClip& a = MakeClip("a");
    // The path follows the skeleton, through "hips", although the spine object itself hangs
    // directly below the root.
    AnimatorTesting::FillMoveClip(a, "hips/spine", 0, 1);
    AnimationClip& b = MoveClip("b", 7, 7);
    animator->m_Controller = PPtr<RuntimeAnimatorController>(&TwoStateController(a, b));
    animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    ASSERT_TRUE(animator->IsInitialized());
    // A game object of that name does exist, but the skeleton has no such node, so the curve stays
    // unbound.
    EXPECT_EQ(animator->GetBoundTransform(Crc32("child"), 1), nullptr);
    Frame(0.5);
    const kinovel::SkeletonPose* pose = door.GetSkeletonPose(*animator);
    ASSERT_NE(pose, nullptr);
    ASSERT_TRUE(door.GetBoneMatrices(*animator, bones, matrices, 2));
    // The clip replaces the whole local position, so the rest height of 1 is gone: x is 2 from the
    // root plus 0.5 from the clip, and y is 0.
    EXPECT_TRUE(Near(MatrixPosition(matrices[1]), Vector3f(2.5f, 0, 0)));
    EXPECT_TRUE(Near(spine.GetTransform().GetPosition(), Vector3f(2.5f, 0, 0)));
    EXPECT_TRUE(Near(child.GetTransform().GetPosition(), Vector3f(2, 0, 0)));

    // Skin matrices: base × node × bind pose.
    Matrix4x4f base, bind[2], skin[2];
    base.SetIdentity();
    // Cancels the root's offset. For the spine this gives -2 + 2.5 + 0 = 0.5 in x, and the bind
    // pose alone gives -1 in y.
    base.Get(0, 3) = -2;
    bind[0].SetIdentity();
    bind[1].SetIdentity();
    bind[1].Get(1, 3) = -1;
    door.ComputeSkinMatrices({pose, bones, &base, 2, bind, skin});
    EXPECT_TRUE(Near(MatrixPosition(skin[1]), Vector3f(0.5f, -1, 0)));

    // The root follows the transform.
    root.GetTransform().SetPosition(Vector3f(3, 0, 0));
    // The root's new 3 plus 0.6 from the clip puts the spine at 3.6.
    Frame(0.6);
    EXPECT_TRUE(Near(spine.GetTransform().GetPosition(), Vector3f(3.6f, 0, 0)));
}

// Turns path hashes into node indices. A missing bone ends the search with an error that names the
// avatar, while an animator that keeps its transforms is simply answered with false and no
// message.
TEST_F(AnimatorTests, BoneMappingFindsSkeletonNodesAndNamesTheAvatarOnAMissingBone)
{
    GameObject& root = MakeObject("root");
    auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
    animator->m_Avatar = PPtr<Avatar>(&TestAvatar(m_Made));
    static_cast<Avatar*>(animator->m_Avatar)->SetName("Hero");
    IAnimation& door = GetIAnimation();
    // Three of the paths exist; "hips/tail" does not. It stands before "hips/leg" so the test can
    // see whether the search goes on after it.
    const uint32_t hashes[] = {Crc32("hips/spine"), Crc32("hips"), Crc32("hips/tail"), Crc32("hips/leg")};
    // 9 is no node of this skeleton, so an entry that still holds it was not written.
    int16_t nodes[4] = {9, 9, 9, 9};
    {
        LogCapture log;
        EXPECT_FALSE(door.GetBoneMapping(*animator, hashes, 2, nodes)) << "the animator keeps its transforms";
        EXPECT_EQ(log.Entries().size(), 0u);
    }
    animator->m_HasTransformHierarchy = false;
    ASSERT_TRUE(door.GetBoneMapping(*animator, hashes, 2, nodes));
    EXPECT_EQ(nodes[0], 2);
    EXPECT_EQ(nodes[1], 1);
    // An empty request succeeds, as no bone can be missing from it.
    EXPECT_TRUE(door.GetBoneMapping(*animator, hashes, 0, nodes));
    LogCapture log;
    EXPECT_FALSE(door.GetBoneMapping(*animator, hashes, 4, nodes));
    EXPECT_EQ(nodes[2], -1);
    EXPECT_EQ(nodes[3], 9) << "the search stops at the missing bone";
    EXPECT_EQ(log.CountContaining("The input bones do not match the skeleton of the Avatar(Hero)."), 1u);
}

// A culled animator goes on counting time but leaves its transforms alone. The test follows it
// through being never seen, seen, hidden, seen again, and losing its renderer.
TEST_F(AnimatorTests, ACulledAnimatorKeepsItsTimeAndWritesOnceWhenSeenAgain)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeObject("child");
    child.GetTransform().SetParent(&root.GetTransform());
    auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
    // With this mode the animator writes its transforms only while one of its renderers is
    // visible.
    animator->m_CullingMode = 1;
    animator->m_Controller = PPtr<RuntimeAnimatorController>(&TwoStateController(MoveClip("a", 0, 1), MoveClip("b", 5, 5)));
    animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_FALSE(animator->IsVisible()) << "no renderer: never written";
    Frame(0.1);
    EXPECT_FLOAT_EQ(child.GetTransform().GetLocalPosition().x, 0);

    // A renderer added below the root is watched. Seen for the first time, the animator steps and writes
    // at once; afterwards a culled one keeps its time unwritten and, seen again, writes once where it is.
    auto* renderer = static_cast<Renderer*>(AddComponent(child, ClassID(MeshRenderer), nullptr, nullptr));
    // The renderer was added after the awake, so the animator has to look for its renderers again
    // before it can hear from this one.
    animator->InitializeVisibility();
    renderer->BecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    // The hidden frame brought the clip to 0.1, and being seen for the first time steps it by
    // another 0.1. From here on the clip is 0.1 s ahead of the clock, which is why the next frame,
    // at 0.2, reads 0.3.
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.2f, 1e-4f);
    Frame(0.2);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.3f, 1e-4f);
    renderer->BecameInvisible();
    Frame(0.3);
    Frame(0.4);
    // Two hidden frames have moved the clip's time on to 0.5, yet the child stays at the last
    // value written.
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.3f, 1e-4f);
    renderer->BecameVisible();
    // Seen again, the animator writes the time it has kept, 0.5, without a further step.
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.5f, 1e-4f);
    Frame(0.5);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.6f, 1e-4f);

    // A destroyed renderer is let go.
    DestroyObjectImmediate(renderer);
    EXPECT_FALSE(animator->IsVisible());
    // The renderer was visible when it was destroyed. Had the animator gone on counting it, this
    // frame would have written 0.7.
    Frame(0.6);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.6f, 1e-4f);
}

// In this update mode the frame's own phases pass the animator by, and only the fixed phases step
// it.
TEST_F(AnimatorTests, AnimatePhysicsStepsOnlyInTheFixedSteps)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeObject("child");
    child.GetTransform().SetParent(&root.GetTransform());
    auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
    animator->m_UpdateMode = Animator::kUpdateAnimatePhysics;
    animator->m_Controller = PPtr<RuntimeAnimatorController>(&TwoStateController(MoveClip("a", 0, 1), MoveClip("b", 5, 5)));
    animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    Frame(0.1);
    EXPECT_FLOAT_EQ(child.GetTransform().GetLocalPosition().x, 0) << "not in the frame's phases";
    // The clock is not moved here: each round advances the animator by one fixed time step. The
    // earlier frame of 0.1 s is not made up for either, so exactly three steps show in x.
    for (int step = 0; step < 3; ++step)
    {
        RunFramePhase(FramePhase::kFixedAnimatorsFirstPass);
        RunFramePhase(FramePhase::kFixedAnimatorsSecondPass);
    }
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 3 * GetTimeManager().GetFixedDeltaTime(), 1e-4f);

}

// An override controller borrows its source's state machines and changes only the clips. The test
// takes it through the choice of pairs, a write and read, the loss of a replacement and the loss
// of its source.
TEST_F(AnimatorTests, AnOverrideControllerPlaysItsClipsInThePlaceOfTheSourcesUntilTheyGo)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeObject("child");
    child.GetTransform().SetParent(&root.GetTransform());
    AnimationClip& a = MoveClip("a", 0, 1);
    AnimationClip& b = MoveClip("b", 5, 5);
    AnimatorController& source = TwoStateController(a, b);
    AnimationClip& replacement = MoveClip("c", 20, 20);
    AnimationClip& unused = MoveClip("d", 30, 30);
    auto* override = static_cast<AnimatorOverrideController*>(
        Object::Produce(ClassID(AnimatorOverrideController), 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(override->GetInstanceID());
    override->m_Controller = PPtr<RuntimeAnimatorController>(&source);
    // Each pair holds a source clip and then its replacement. The source plays a and b: a finds
    // the first pair, whereas b is nowhere listed as a source clip and plays as itself.
    override->m_Clips = {{PPtr<AnimationClip>(&a), PPtr<AnimationClip>(&replacement)},
                         {PPtr<AnimationClip>(&unused), PPtr<AnimationClip>(&b)}, // a clip the source does not play
                         {PPtr<AnimationClip>(&a), PPtr<AnimationClip>(&b)}};     // the first pair wins
    override->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_EQ(override->GetAnimationClips(), (std::vector<PPtr<AnimationClip>>{PPtr<AnimationClip>(&replacement), PPtr<AnimationClip>(&b)}));
    EXPECT_EQ(override->GetAsset(), source.GetAsset());

    // Written and read back, then played.
    const std::vector<uint8_t> bytes = WriteObjectBytes(*override);
    // Emptied first, so the three pairs counted below can only come from the bytes.
    override->m_Clips.clear();
    ReadObjectBytes(*override, bytes.data(), bytes.size());
    ASSERT_EQ(override->m_Clips.size(), 3u);
    // The pairs were just read in, so the controller has to awake again before an animator uses
    // it.
    override->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
    animator->m_Controller = PPtr<RuntimeAnimatorController>(override);
    animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    Frame(0.1);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 20, 1e-4f);

    // The replacement destroyed: its pair falls back to the replaced clip, still reported as overridden.
    DestroyObjectImmediate(&replacement);
    EXPECT_EQ(override->GetAnimationClips()[0], PPtr<AnimationClip>(&a));
    // Compared by instance id, since the clip itself no longer exists and only its id remains in
    // the pair.
    EXPECT_EQ(override->GetOverriddenClips()[0].GetInstanceID(), override->m_Clips[0].m_OverrideClip.GetInstanceID());
    // The clock goes from 0.1 to 0.3. Clip a, restarted by the rebuild, has played 0.2 s, while an
    // animator that had kept its time would show 0.3.
    Frame(0.3);
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.2f, 1e-4f) << "rebuilt from the start with a";

    // Without a source nothing plays and a rebuild drops the pairs.
    override->m_Controller = PPtr<RuntimeAnimatorController>();
    override->RebuildBindings();
    EXPECT_TRUE(override->m_Clips.empty());
    EXPECT_EQ(override->GetAnimationSetBindings(), nullptr);
    // The animator was not touched, so losing the override's bindings has to reach the animators
    // that use it.
    EXPECT_FALSE(animator->IsInitialized());
}

// Recording stores the state of each frame in a ring that overwrites its oldest entry when full.
// Playback then seeks by time: it restores a stored frame and leaves the rest of the time for the
// next step.
TEST_F(AnimatorTests, TheRecorderKeepsTheLastFramesInItsRingAndSeeksPlayBackTheirState)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeObject("child");
    child.GetTransform().SetParent(&root.GetTransform());
    auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
    animator->m_Controller = PPtr<RuntimeAnimatorController>(&TwoStateController(MoveClip("a", 0, 1), MoveClip("b", 10, 10)));
    animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    ASSERT_TRUE(animator->IsInitialized());
    {
        // Without a capacity nothing is recorded.
        LogCapture log;
        AvatarPlayback refusing(kMemAnimation);
        kinovel::xform x;
        bool flag = false;
        refusing.Record(0.1f, {nullptr, &x, &flag, &flag});
        EXPECT_TRUE(log.Contains("Could not record Animator. Frame allocation has failed."));
        EXPECT_TRUE(refusing.GetFrames().empty());
    }

    // Room for three frames while five are recorded, so the first two are overwritten.
    animator->StartRecording(3);
    for (int frame = 1; frame <= 5; ++frame)
    {
        // Set just before the fourth frame: recording 3 is the last one without the transition,
        // and recording 5 lies inside it.
        if (frame == 4)
        {
            ASSERT_EQ(animator->SetTrigger(Crc32("Go")), Animator::kSetOK);
        }
        Frame(0.1 * frame);
    }
    const AvatarPlayback& recorder = animator->GetRecorder();
    ASSERT_EQ(recorder.GetFrames().size(), 3u);
    // Recordings 3, 4 and 5 in slots 2, 0 and 1; the start at recording 3.
    EXPECT_EQ(recorder.GetStartIndex(), 2);
    EXPECT_EQ(recorder.GetLastIndex(), 1);
    EXPECT_NEAR(recorder.GetFrames()[2].time, 0.3f, 1e-5f);
    EXPECT_NEAR(recorder.GetFrames()[0].time, 0.4f, 1e-5f);
    EXPECT_NEAR(recorder.GetFrames()[1].time, 0.5f, 1e-5f);

    // Played back, the setters refuse; a seek restores a frame and leaves the remainder to advance by.
    animator->StopRecording();
    animator->StartPlayback();
    EXPECT_EQ(animator->SetTrigger(Crc32("Go")), Animator::kSetInPlayback);
    uint32_t state = 0;
    bool inTransition = false;
    float blend = 0;
    // The nearest recording at or before 0.35 is the one at 0.3, which leaves 0.05 to advance.
    animator->SetPlaybackTime(0.35f); // recording 3: before the trigger, in A at 0.3 s
    animator->GetLayerState(0, state, inTransition, blend);
    EXPECT_FALSE(inTransition);
    // The clock moves by 0.1, but playback ignores it and uses up the 0.05 left by the seek. The
    // frame after that has nothing left to use.
    Frame(0.6); // advances by 0.05 only
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.35f, 1e-4f);
    Frame(0.7); // then by nothing
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.35f, 1e-4f);
    animator->SetPlaybackTime(0.1f); // before every frame: the first, with a negative remainder
    // Slot 2 holds the oldest recording, at 0.3, so the remainder is 0.1 - 0.3 = -0.2.
    EXPECT_EQ(recorder.GetCursor(), 2);
    animator->SetPlaybackTime(9.0f); // past every frame: the newest, in the transition
    EXPECT_EQ(recorder.GetCursor(), 1);
    animator->GetLayerState(0, state, inTransition, blend);
    EXPECT_TRUE(inTransition);
    Frame(0.8);
    // Clip a never goes above 1, so a larger x can only come from the share of clip b.
    EXPECT_GT(child.GetTransform().GetLocalPosition().x, 1.0f) << "B's clip weighs in";
}

// Sixty animators with different speeds run the same frames under three schedulers, and their
// positions are compared as bit patterns.
TEST_F(AnimatorTests, ManyAnimatorsEndBitForBitTheSameOnAnyNumberOfWorkers)
{
    // The animators' steps run in ranges of several animators a job; how many jobs and which thread runs
    // them must not show in any transform.
    AnimationClip& a = MoveClip("a", 0, 1);
    AnimationClip& b = MoveClip("b", 10, 3);
    AnimatorController& controller = TwoStateController(a, b);
    std::vector<std::vector<uint32_t>> results;
    int run = 0;
    for (int workers : {0, 1, 2})
    {
        // The scheduler is global, so the old one is destroyed before another takes its place.
        DestroyJobScheduler();
        CreateJobScheduler(workers);
        // Every run's frames last the same.
        const double start = 100.0 * ++run;
        // Takes up the long jump of the clock while this run has no animators yet, so their first
        // step is an ordinary 0.07 s.
        Frame(start);
        std::vector<GameObject*> roots;
        std::vector<Transform*> children;
        std::vector<Animator*> animators;
        for (int i = 0; i < 60; ++i)
        {
            GameObject& root = MakeObject("root");
            GameObject& child = MakeObject("child");
            child.GetTransform().SetParent(&root.GetTransform());
            auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
            animator->m_Controller = PPtr<RuntimeAnimatorController>(&controller);
            // Speeds go from 0.5 to about 2.68, so a result written to the wrong animator's child
            // would show.
            animator->m_Speed = 0.5f + 0.037f * float(i);
            animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
            roots.push_back(&root);
            children.push_back(&child.GetTransform());
            animators.push_back(animator);
        }
        for (int frame = 1; frame <= 8; ++frame)
        {
            // One animator in three starts a transition, so blending and plain playback occur side
            // by side in the list.
            if (frame == 3)
                for (size_t i = 0; i < animators.size(); i += 3)
                    animators[i]->SetTrigger(Crc32("Go"));
            Frame(start + 0.07 * frame);
        }
        // Floats are kept as their raw bits because the comparison has to be exact: as floats, 0
        // and -0 would pass for equal and a NaN would differ from itself.
        std::vector<uint32_t> bits;
        for (Transform* child : children)
        {
            const Vector3f p = child->GetLocalPosition();
            for (float v : {p.x, p.y, p.z})
            {
                uint32_t b32;
                std::memcpy(&b32, &v, 4);
                bits.push_back(b32);
            }
        }
        results.push_back(bits);
        // Destroying the roots takes their children and animators along, so the next run starts
        // without them.
        for (GameObject* root : roots)
            DestroyObjectImmediate(root);
    }
    DestroyJobScheduler();
    CreateJobScheduler(2);
    ASSERT_EQ(results.size(), 3u);
    // Each animator adds three values, so index 3 is the x of the second one. Without this check,
    // runs in which nothing differed would pass as well.
    EXPECT_NE(results[0][0], results[0][3 * 1]); // the animators differ from one another
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

// Animators with nothing left to do on the main thread are skipped there. The recording one sits
// among such animators and must not be skipped with them.
TEST_F(AnimatorTests, ARecordingAnimatorAmongQuietOnesRecordsEveryFrameOnAnyNumberOfWorkers)
{
    // The main thread passes by the animators whose jobs left it nothing to do after the write; one
    // recording in the middle of the list, and one culled before it, must still be found.
    AnimationClip& a = MoveClip("a", 0, 1);
    AnimationClip& b = MoveClip("b", 10, 3);
    AnimatorController& controller = TwoStateController(a, b);
    int run = 0;
    for (int workers : {0, 1, 2})
    {
        DestroyJobScheduler();
        CreateJobScheduler(workers);
        const double start = 100.0 * ++run;
        Frame(start);
        std::vector<GameObject*> roots;
        std::vector<Animator*> animators;
        for (int i = 0; i < 40; ++i)
        {
            GameObject& root = MakeObject("root");
            MakeObject("child").GetTransform().SetParent(&root.GetTransform());
            auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
            animator->m_Controller = PPtr<RuntimeAnimatorController>(&controller);
            animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
            roots.push_back(&root);
            animators.push_back(animator);
        }
        // One ordinary frame comes before hiding and recording begin, so the recorder misses it
        // and sees only the four that follow.
        Frame(start + 0.05);
        // The hidden animator comes earlier in the list than the recording one, so the search has
        // to get past it.
        animators[20]->SetVisible(false);
        animators[27]->StartRecording(10);
        for (int frame = 2; frame <= 5; ++frame)
            Frame(start + 0.05 * frame);
        // Four recordings: slots 0 to 3.
        EXPECT_EQ(animators[27]->GetRecorder().GetStartIndex(), 0) << workers << " workers";
        EXPECT_EQ(animators[27]->GetRecorder().GetLastIndex(), 3) << workers << " workers";
        // The neighbour never recorded, so its last index stays -1; this would fail if the
        // recording went to the wrong animator.
        EXPECT_EQ(animators[26]->GetRecorder().GetLastIndex(), -1) << workers << " workers";
        for (GameObject* root : roots)
            DestroyObjectImmediate(root);
    }
    DestroyJobScheduler();
    CreateJobScheduler(2);
}

// Compares a leaf's cached world matrix with its position after each write. Three kinds of
// hierarchy are mixed in one list, so both ways of giving notice are used within the same frame.
TEST_F(AnimatorTests, NestedAnimatorsAndListenersAreToldOfEveryWriteOnAnyNumberOfWorkers)
{
    // Transforms are told of a write on the job that wrote them only where the animator's hierarchy is
    // its own and nobody listens; an animator inside another's hierarchy, or a listening transform, leaves
    // the notices to the main thread. Either way every cached world matrix below a write goes stale.
    AnimationClip& a = MoveClip("a", 0, 1);
    AnimationClip& b = MoveClip("b", 10, 3);
    AnimatorController& controller = TwoStateController(a, b);
    auto animate = [&](GameObject& root, float speed) {
        auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
        animator->m_Controller = PPtr<RuntimeAnimatorController>(&controller);
        animator->m_Speed = speed;
        animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    };
    std::vector<std::vector<float>> results;
    int run = 0;
    for (int workers : {0, 1, 2})
    {
        DestroyJobScheduler();
        CreateJobScheduler(workers);
        const double start = 100.0 * ++run;
        Frame(start);
        std::vector<GameObject*> roots;
        std::vector<Transform*> leaves;
        std::vector<GameObject*> inners;
        // kind 0: an animator inside another's hierarchy; 1: a listener (a second animator, without a
        // controller) on the animated transform; 2: a hierarchy of its own.
        for (int i = 0; i < 30; ++i)
        {
            const int kind = i % 3;
            GameObject& root = MakeObject("root");
            GameObject& child = MakeObject("child");
            GameObject& leaf = MakeObject("leaf");
            child.GetTransform().SetParent(&root.GetTransform());
            // The leaf itself is not animated. In world space it lies 0.5 beyond the animated
            // object above it, so it moves only through its parent.
            leaf.GetTransform().SetLocalPosition(Vector3f(0.5f, 0, 0));
            animate(root, 0.5f + 0.037f * float(i));
            // The leaf hangs below the inner animator's child here, so its matrix goes stale
            // through the inner animator's writes and not the outer one's.
            if (kind == 0)
            {
                // Below a transform of the outer hierarchy that the outer animator leaves alone.
                GameObject& holder = MakeObject("holder");
                GameObject& innerRoot = MakeObject("inner");
                GameObject& inner = MakeObject("child");
                holder.GetTransform().SetParent(&root.GetTransform());
                innerRoot.GetTransform().SetParent(&holder.GetTransform());
                inner.GetTransform().SetParent(&innerRoot.GetTransform());
                leaf.GetTransform().SetParent(&inner.GetTransform());
                inners.push_back(&innerRoot);
            }
            else
            {
                leaf.GetTransform().SetParent(&child.GetTransform());
                if (kind == 1)
                    AddComponent(child, ClassID(Animator), nullptr, nullptr);
            }
            roots.push_back(&root);
            leaves.push_back(&leaf.GetTransform());
        }
        // Far from the outer ones in the list, so in other ranges.
        for (size_t i = 0; i < inners.size(); ++i)
            animate(*inners[i], 0.8f + 0.01f * float(i));
        std::vector<float> seen;
        for (int frame = 1; frame <= 6; ++frame)
        {
            Frame(start + 0.07 * frame);
            for (Transform* leaf : leaves)
            {
                // The cached matrix, filled here and read after the next write.
                const Matrix4x4f world = leaf->GetLocalToWorldMatrix();
                // Element 12 is the x of the translation. If a notice were lost, the matrix would
                // still hold the last frame's x and differ from the position.
                EXPECT_FLOAT_EQ(world[12], leaf->GetPosition().x) << workers << " workers, frame " << frame;
                seen.push_back(world[12]);
            }
        }
        results.push_back(seen);
        for (GameObject* root : roots)
            DestroyObjectImmediate(root);
    }
    DestroyJobScheduler();
    CreateJobScheduler(2);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

// Puts one animator's transform reference back to a bare id before each frame, which sends that
// animator and those behind it in the list down the main thread's path.
TEST_F(AnimatorTests, AnAnimatorWithAnUnresolvedTransformAndAllAfterItAreWrittenOnAnyNumberOfWorkers)
{
    // The jobs read what the write needs of each animator without resolving a reference; one whose
    // transform is still an id is left to the main thread, with every animator after it, and all of
    // them must still be written and their hierarchies told.
    AnimationClip& a = MoveClip("a", 0, 1);
    AnimationClip& b = MoveClip("b", 10, 3);
    AnimatorController& controller = TwoStateController(a, b);
    std::vector<std::vector<float>> results;
    int run = 0;
    for (int workers : {0, 1, 2})
    {
        DestroyJobScheduler();
        CreateJobScheduler(workers);
        const double start = 100.0 * ++run;
        Frame(start);
        std::vector<GameObject*> roots;
        std::vector<Transform*> leaves;
        for (int i = 0; i < 40; ++i)
        {
            GameObject& root = MakeObject("root");
            GameObject& child = MakeObject("child");
            GameObject& leaf = MakeObject("leaf");
            child.GetTransform().SetParent(&root.GetTransform());
            leaf.GetTransform().SetParent(&child.GetTransform());
            leaf.GetTransform().SetLocalPosition(Vector3f(0.5f, 0, 0));
            auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
            animator->m_Controller = PPtr<RuntimeAnimatorController>(&controller);
            animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
            roots.push_back(&root);
            leaves.push_back(&leaf.GetTransform());
        }
        std::vector<float> seen;
        for (int frame = 1; frame <= 4; ++frame)
        {
            // Entry 0 of the object's components is its transform. Number 17 of 40 leaves
            // animators on both sides, so the jobs and the main thread each have some to write.
            // The frame resolves the reference again, so this is repeated every time.
            auto& entry = roots[17]->GetComponentContainerInternal()[0].component;
            entry.SetInstanceID(roots[17]->GetTransform().GetInstanceID());
            Frame(start + 0.07 * frame);
            EXPECT_FALSE(entry.IsMarked()) << workers << " workers, frame " << frame;
            for (Transform* leaf : leaves)
            {
                // The cached matrix, filled here and read after the next write.
                const Matrix4x4f world = leaf->GetLocalToWorldMatrix();
                EXPECT_FLOAT_EQ(world[12], leaf->GetPosition().x) << workers << " workers, frame " << frame;
                // The animators share a controller, a start time and a speed, so their leaves must
                // agree exactly; one left unwritten would fall behind the first.
                EXPECT_EQ(world[12], leaves[0]->GetLocalToWorldMatrix()[12]) << workers << " workers, frame " << frame;
                seen.push_back(world[12]);
            }
        }
        results.push_back(seen);
        for (GameObject* root : roots)
            DestroyObjectImmediate(root);
    }
    DestroyJobScheduler();
    CreateJobScheduler(2);
    ASSERT_EQ(results.size(), 3u);
    // Each frame adds 40 values, so index 40 is the first leaf again, one frame later.
    EXPECT_NE(results[0][0], results[0][40]); // the frames moved the leaves
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

// A write is skipped when the transform already holds the value, because flagging it would tell
// others of a change that did not happen. The second half shows that moving values are still
// written.
TEST_F(AnimatorTests, AnUnchangedValueIsNotWrittenSoTheTransformIsNotFlagged)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeObject("child");
    child.GetTransform().SetParent(&root.GetTransform());
    AnimationClip& still = MoveClip("still", 4, 4);
    AnimationClip& moving = MoveClip("moving", 0, 1);
    AnimatorController& controller = TwoStateController(still, moving);
    auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
    animator->m_Controller = PPtr<RuntimeAnimatorController>(&controller);
    animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // The child starts away from 4, so this first frame does write. The flag is cleared after it,
    // and the next frame has nothing new to say.
    Frame(0.1);
    EXPECT_FLOAT_EQ(child.GetTransform().GetLocalPosition().x, 4);
    child.GetTransform().SetHasChanged(false);
    Frame(0.2);
    EXPECT_FALSE(child.GetTransform().GetHasChanged()) << "a constant curve rewrote its transform";
    EXPECT_FLOAT_EQ(child.GetTransform().GetLocalPosition().x, 4);

    // A value that moves is written and told as before.
    ASSERT_EQ(animator->SetTrigger(Crc32("Go")), Animator::kSetOK);
    // The transition starts at 0.3 and ends at 0.5, so by 0.6 only the moving clip is playing.
    for (int frame = 3; frame <= 6; ++frame)
        Frame(0.1 * frame);
    // Cleared right before the last frame, so the flag cannot be left over from the transition.
    child.GetTransform().SetHasChanged(false);
    Frame(0.7);
    EXPECT_TRUE(child.GetTransform().GetHasChanged());
}
