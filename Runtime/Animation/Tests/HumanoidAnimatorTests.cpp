/*
 * Drives humanoid animators through whole frames and checks what lands in their transforms: muscle
 * poses, root motion, look-at, equal results across worker counts, and an avatar replaced or
 * destroyed while in use. The fixture builds an avatar, then a tree of game objects matching its
 * skeleton with an animator on the root, then gives that animator a controller. Time is set by
 * hand before the animation phases run, and the tests read the outcome back from the transforms.
 * The lookup helpers work on the humanoid built last, so a test with several must keep its own
 * copies of the node lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Foundation/Threads/JobScheduler.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Testing/AnimatorTestAssets.h"
#include "Runtime/Animation/Tests/AnimationTestEnvironment.h"
#include "Runtime/Kinovel/Axes.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Kinovel/HumanRetarget.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"

using namespace kinovel;

namespace
{
class HumanoidAnimatorTests : public AnimationTest
{
protected:
    // The test humanoid, changed by edit before the avatar takes it.
    Avatar& MakeAvatar(void (*edit)(AvatarConstant&) = nullptr)
    {
        auto* avatar = static_cast<Avatar*>(Object::Produce(ClassID(Avatar), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(avatar->GetInstanceID());
        AvatarConstant* constant = fixtures::BuildHumanoid(avatar->GetAllocator());
        // The edit has to come before SetAsset, so that the avatar is handed a constant that is
        // already changed.
        if (edit != nullptr)
            edit(*constant);
        avatar->SetAsset(constant, 0);
        return *avatar;
    }
    // The test humanoid's bones as game objects below a root, at their rest places, and an animator on the
    // root with its avatar (a new one unless given).
    Animator& MakeHumanoid(Avatar* shared = nullptr)
    {
        Avatar* avatar = shared != nullptr ? shared : &MakeAvatar();
        m_Avatar = avatar->GetAsset();
        GameObject& root = MakeObject("root");
        // Restarting the list here makes index n in m_Nodes the transform of skeleton node n, with
        // the root as node 0. The previous humanoid's list is lost.
        m_Nodes.assign(1, &root.GetTransform());
        const Skeleton& skeleton = *m_Avatar->m_AvatarSkeleton;
        // Node n takes the name of human bone n - 1, because node 0 is the root. The parent lookup
        // relies on parents coming before their children in the skeleton: a child placed first
        // would index past the end of m_Nodes.
        for (uint32_t node = 1; node < skeleton.NodeCount(); ++node)
        {
            Transform& t = MakeObject(HumanBoneName(int32_t(node) - 1)).GetTransform();
            t.SetParent(m_Nodes[size_t(skeleton.m_Node[node].m_ParentId)]);
            const float4& p = m_Avatar->m_AvatarSkeletonPose->m_X[node].t;
            t.SetLocalPosition(Vector3f(p.x, p.y, p.z));
            m_Nodes.push_back(&t);
        }
        auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
        animator->m_Avatar = PPtr<Avatar>(avatar);
        return *animator;
    }
    void Play(Animator& animator, AnimationClip& clip)
    {
        auto* controller = static_cast<AnimatorController*>(
            Object::Produce(ClassID(AnimatorController), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(controller->GetInstanceID());
        // The same clip fills both states, so the pose comes from this clip whichever state is
        // playing.
        AnimatorTesting::FillTwoStateController(*controller, clip, clip);
        animator.m_Controller = PPtr<RuntimeAnimatorController>(controller);
        // Avatar and controller are both assigned by now, so the animator wakes with everything it
        // needs to initialize.
        animator.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    }
    // Takes an absolute time, not a step: Frame(0.5) followed by Frame(0.6) advances the animators
    // by 0.1.
    void Frame(double time)
    {
        GetTimeManager().SetTime(time);
        RunFramePhase(FramePhase::kAnimatorsFirstPass);
        RunFramePhase(FramePhase::kLegacyAnimation);
        RunFramePhase(FramePhase::kAnimatorsSecondPass);
    }
    Transform& Bone(int32_t bone) { return *m_Nodes[size_t(m_Avatar->m_Human->m_HumanBoneIndex[bone])]; }
    // Turns a bone's local rotation back into muscle values through the axes of its skeleton node,
    // which lets a test compare a transform directly with the number in the clip's curve.
    float4 Muscles(int32_t bone)
    {
        const Quaternionf q = Bone(bone).GetLocalRotation();
        const int32_t node = m_Avatar->m_Human->m_HumanBoneIndex[bone];
        return AxesRotationToValues(m_Avatar->m_AvatarSkeleton->m_AxesArray[uint32_t(m_Avatar->m_AvatarSkeleton->m_Node[uint32_t(node)].m_AxesId)],
                                    {q.x, q.y, q.z, q.w});
    }

    // Gives seven words per node, four for rotation and three for position. Comparing bit patterns
    // is stricter than comparing floats: 0 and -0 differ here, while a NaN equals an identical
    // NaN.
    static std::vector<uint32_t> Bits(const std::vector<Transform*>& nodes)
    {
        std::vector<uint32_t> bits;
        for (Transform* node : nodes)
        {
            const Quaternionf q = node->GetLocalRotation();
            const Vector3f p = node->GetLocalPosition();
            for (float v : {q.x, q.y, q.z, q.w, p.x, p.y, p.z})
            {
                uint32_t b;
                std::memcpy(&b, &v, 4);
                bits.push_back(b);
            }
        }
        return bits;
    }

    // Borrowed from the avatar passed to the latest MakeHumanoid, and not refreshed if that avatar
    // later reads a new constant.
    const AvatarConstant* m_Avatar = nullptr;
    std::vector<Transform*> m_Nodes;
};
} // namespace

TEST_F(HumanoidAnimatorTests, AMuscleClipPosesTheHumanoidsTransformsWithItsBodyAtTheRoot)
{
    Animator& animator = MakeHumanoid();
    AnimationClip& clip = MakeClip("wave");
    AnimatorTesting::FillHumanClip(clip, {{kMuscleChannel + 18, {0, 0.8f}}, // "Left Upper Leg Front-Back"
                                          {kMuscleChannel + 45, {-0.5f, -0.5f}}, // "Right Arm Down-Up"
                                          {kRootTChannel + 1, {0.95f, 0.95f}}});
    Play(animator, clip);
    ASSERT_TRUE(animator.IsInitialized());
    animator.GetGameObject().GetTransform().SetPosition(Vector3f(2, 0, 1));
    Frame(0.5);
    // The curve climbs from 0 to 0.8 over one second, so halfway through it stands at 0.4.
    EXPECT_NEAR(Muscles(human::kLeftUpperLeg).z, 0.4f, 1e-3f);
    EXPECT_NEAR(Muscles(human::kRightUpperArm).z, -0.5f, 1e-3f);
    // No curve touches the right leg, so it must stay at zero while the left one swings.
    EXPECT_NEAR(Muscles(human::kRightUpperLeg).z, 0, 1e-5f);
    // The body's centre of mass, from where the transforms stand, is 0.95 above the game object.
    memory::KinovelAllocator allocator(kMemAnimation);
    SkeletonPose* world = CreateSkeletonPose(*m_Avatar->m_AvatarSkeleton, allocator);
    for (size_t node = 0; node < m_Nodes.size(); ++node)
    {
        const Vector3f p = m_Nodes[node]->GetPosition();
        // Only positions are copied. The index serves both arrays because m_Nodes follows the
        // skeleton's node order.
        world->m_X[uint32_t(node)].t = {p.x, p.y, p.z, 0};
    }
    const float4 centre = HumanComputeMassCenter(*m_Avatar->m_Human, *world);
    EXPECT_NEAR(centre.x, 2, 1e-4f);
    EXPECT_NEAR(centre.y, 0.95f, 1e-4f);
    EXPECT_NEAR(centre.z, 1, 1e-4f);
    DestroySkeletonPose(world, allocator);

    // A look-at turns the head toward a point for one update.
    const Quaternionf before = Bone(human::kHead).GetLocalRotation();
    ASSERT_TRUE(animator.SetLookAt(Vector3f(5, 1.5f, 6), 1, 0, 1, 0, 0.5f));
    Frame(0.6);
    const Quaternionf turned = Bone(human::kHead).GetLocalRotation();
    // The absolute value is needed because q and -q are the same rotation. The dot product is the
    // cosine of half the angle between the two, so below 0.999 means the head turned by more than
    // about 5 degrees; the 0.99999 further down allows about half a degree.
    EXPECT_LT(std::fabs(turned.x * before.x + turned.y * before.y + turned.z * before.z + turned.w * before.w), 0.999f);
    Frame(0.7);
    const Quaternionf back = Bone(human::kHead).GetLocalRotation();
    EXPECT_GT(std::fabs(back.x * before.x + back.y * before.y + back.z * before.z + back.w * before.w), 0.99999f);
}

TEST_F(HumanoidAnimatorTests, AClipMovingTheBodyMovesTheObjectInTheHumansScale)
{
    Animator& animator = MakeHumanoid();
    const_cast<Human&>(*m_Avatar->m_Human).m_Scale = 2;
    AnimationClip& clip = MakeClip("walk");
    AnimatorTesting::FillHumanClip(clip, {{kRootTChannel, {0, 1}}, {kRootTChannel + 1, {0.95f, 0.95f}}}); // 1 a second along x
    Play(animator, clip);
    Transform& root = animator.GetGameObject().GetTransform();
    root.SetPosition(Vector3f(0, 0, 3));
    // Eight frames end at 0.8 seconds, before the one-second curve runs out. Each frame covers 0.1
    // in the clip, doubled by the scale to 0.2, so frame 3 expects x = 0.6.
    for (int frame = 1; frame <= 8; ++frame)
    {
        Frame(0.1 * frame);
        EXPECT_NEAR(root.GetPosition().x, 0.2f * float(frame), 1e-4f) << frame;
        EXPECT_NEAR(root.GetPosition().z, 3, 1e-5f) << frame;
        EXPECT_NEAR(animator.GetDeltaPosition().x, 0.2f, 1e-4f) << frame;
        // The body goes along with the object rather than away from it.
        EXPECT_NEAR(Bone(human::kHips).GetPosition().x, root.GetPosition().x, 1e-4f) << frame;
    }
}

TEST_F(HumanoidAnimatorTests, HumanoidsEndBitForBitTheSameOnAnyNumberOfWorkers)
{
    // Retarget, IK and writes run in ranges of humanoids, a range's steps a few humanoids together (more
    // of them here than go together at once); how many workers share them must not show.
    AnimationClip& clip = MakeClip("wave");
    AnimatorTesting::FillHumanClip(clip, {{kMuscleChannel + 18, {0, 0.8f}}, {kMuscleChannel + 45, {-0.5f, 0.3f}},
                                          {kRootTChannel + 1, {0.95f, 0.9f}}});
    std::vector<std::vector<uint32_t>> results;
    int run = 0;
    for (int workers : {0, 1, 2})
    {
        DestroyJobScheduler();
        CreateJobScheduler(workers);
        const double start = 100.0 * ++run;
        // Moves the clock to this run's start before its animators exist, so the jump from the
        // previous run (100.2 to 200) is not a step they have to play.
        Frame(start);
        std::vector<Animator*> animators;
        std::vector<std::vector<Transform*>> bones;
        for (int i = 0; i < 11; ++i)
        {
            Animator& animator = MakeHumanoid();
            Play(animator, clip);
            // Speeds run from 0.6 to 2.1, and the look-at points differ too, so each humanoid has
            // its own pose and results swapped between two of them would show.
            animator.m_Speed = 0.6f + 0.15f * float(i);
            animator.SetLookAt(Vector3f(float(i), 1.5f, 4), 1, 0.2f, 1, 0, 0.5f);
            animators.push_back(&animator);
            // Copied, since the next MakeHumanoid overwrites m_Nodes.
            bones.push_back(m_Nodes);
        }
        for (int frame = 1; frame <= 4; ++frame)
        {
            // A look-at lasts for one update, so it is set again before each frame.
            for (size_t i = 0; i < animators.size(); ++i)
                animators[i]->SetLookAt(Vector3f(float(i), 1.5f, 4), 1, 0.2f, 1, 0, 0.5f);
            Frame(start + 0.05 * frame);
        }
        std::vector<uint32_t> bits;
        for (const std::vector<Transform*>& nodes : bones)
        {
            const std::vector<uint32_t> nodeBits = Bits(nodes);
            bits.insert(bits.end(), nodeBits.begin(), nodeBits.end());
        }
        results.push_back(bits);
        for (Animator* animator : animators)
            animator->GetGameObject().SetActive(false);
    }
    DestroyJobScheduler();
    CreateJobScheduler(2);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST_F(HumanoidAnimatorTests, AnAvatarReadAgainOrDestroyedUnderALiveAnimatorTakesItsFramesWithIt)
{
    // The animators of one avatar read its constant and the frames built with it; a live one must follow
    // the avatar to a constant read again and let go of one destroyed.
    AnimationClip& clip = MakeClip("stand");
    // Every curve is constant, so passing time alone cannot change the pose. Any difference
    // between the frames at 0.1 and 0.2 must come from the avatar.
    AnimatorTesting::FillHumanClip(clip, {{kMuscleChannel + 18, {0.6f, 0.6f}}, {kMuscleChannel + 45, {-0.5f, -0.5f}},
                                          {kRootTChannel + 1, {0.95f, 0.95f}}});
    Avatar& avatar = MakeAvatar();
    Animator& live = MakeHumanoid(&avatar);
    const std::vector<Transform*> liveNodes = m_Nodes;
    Play(live, clip);
    Frame(0.1);
    const std::vector<uint32_t> before = Bits(liveNodes);

    // The same humanoid with a narrower left upper leg, which the frames' axes hold.
    Avatar& narrower = MakeAvatar([](AvatarConstant& constant) {
        Skeleton& skeleton = *constant.m_Human->m_Skeleton;
        Axes& leg = skeleton.m_AxesArray[uint32_t(skeleton.m_Node[uint32_t(constant.m_Human->m_HumanBoneIndex[human::kLeftUpperLeg])].m_AxesId)];
        // With both limits halved, the same muscle value of 0.6 gives a smaller leg angle.
        leg.m_Limit.m_Max = leg.m_Limit.m_Max * 0.5f;
        leg.m_Limit.m_Min = leg.m_Limit.m_Min * 0.5f;
    });
    Animator& reference = MakeHumanoid(&narrower);
    Play(reference, clip);
    const std::vector<uint8_t> bytes = WriteObjectBytes(narrower);
    // Reads into the existing object, so the live animator still refers to the same avatar while
    // the constant beneath it is replaced.
    ReadObjectBytes(avatar, bytes.data(), bytes.size());
    avatar.AwakeFromLoad(kAwakeFromLoadQueue);
    Frame(0.2);
    EXPECT_NE(Bits(liveNodes), before);
    // m_Nodes now belongs to the reference humanoid, built last. It has played for less time than
    // the live one, but the constant curves make their poses comparable bit for bit.
    EXPECT_EQ(Bits(liveNodes), Bits(m_Nodes));

    DestroyObjectImmediate(&avatar);
    EXPECT_EQ(live.GetAvatarConstant(), nullptr);
    // Nothing is checked after this frame; it has to run through with the live animator's avatar
    // gone while the reference animator still has its own.
    Frame(0.3);
}
