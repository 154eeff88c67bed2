/*
 * Builds small animation clips in memory, plays them on a three-object hierarchy and compares the
 * resulting positions, rotations, weights, active flags and blend shape weights with values worked
 * out by hand. Clips get their curves first, then AddAnimation attaches a component to the root,
 * and RunFrameAt moves time to a chosen moment and samples. One test leaves the component out and
 * calls BindCurve and BoundCurve directly. The last one sends a component through its serialized
 * bytes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Tests/AnimationTestEnvironment.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

namespace LegacyAnimationTestsNS
{
// The component sits on root and curve paths are relative to it, so "arm" and "arm/hand" reach the
// two children and root's own name is not part of a path.
class LegacyAnimationTests : public AnimationTest
{
protected:
    // root -> arm -> hand
    void SetUp() override
    {
        AnimationTest::SetUp();
        root = &MakeObject("root");
        arm = &MakeObject("arm");
        hand = &MakeObject("hand");
        arm->GetTransform().SetParent(&root->GetTransform());
        hand->GetTransform().SetParent(&arm->GetTransform());
    }

    // A clip moving the path's x from `from` at 0 to `to` at `length`.
    AnimationClip& LineClip(const char* name, const char* path, float from, float to, float length = 1, int wrap = 0)
    {
        AnimationClip& clip = MakeClip(name);
        Vector3Curve curve;
        curve.path = path;
        // Used as the tangent on both sides of both keys, which makes the segment a straight line:
        // 0 to 2 over a length of 1 gives slope 2 and x = 1 at 0.5. Equal ends give a constant.
        // length is a divisor and must not be 0.
        const float slope = (to - from) / length;
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(from, 0, 0), Vector3f(slope, 0, 0), Vector3f(slope, 0, 0)));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(length, Vector3f(to, 0, 0), Vector3f(slope, 0, 0), Vector3f(slope, 0, 0)));
        clip.m_PositionCurves.push_back(curve);
        clip.m_WrapMode = wrap;
        // Runs once the curve and wrap mode are in place; a test that adds curves afterwards has
        // to do so before the component is sampled.
        clip.AwakeFromLoad(kAwakeFromLoadQueue);
        return clip;
    }

    // Puts the component on root with the given clips. Every field is set before AwakeFromLoad, so
    // the component wakes with its clips and play flag already known.
    Animation& AddAnimation(std::initializer_list<AnimationClip*> clips, bool playAutomatically = true)
    {
        auto* animation = static_cast<Animation*>(AddComponent(*root, ClassID(Animation), nullptr, nullptr));
        for (AnimationClip* clip : clips)
            animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
        // The first clip becomes the default one, so the list must not be empty.
        animation->m_Animation = PPtr<AnimationClip>(*clips.begin());
        animation->m_PlayAutomatically = playAutomatically;
        animation->AwakeFromLoad(kAwakeFromLoadQueue);
        return *animation;
    }

    float ArmX() const { return arm->GetTransform().GetLocalPosition().x; }

    GameObject* root = nullptr;
    GameObject* arm = nullptr;
    GameObject* hand = nullptr;
};

// Both arm and hand are animated, but hand lies below arm, so arm alone is expected among the
// animated roots.
TEST_F(LegacyAnimationTests, PlayOnAwakeFollowsTheCurveAndNotifiesOnlyTheTopMostRoot)
{
    AnimationClip& clip = LineClip("move", "arm", 0, 2, 1, kWrapLoop);
    // A copy, not a reference: the push_back below may move the vector's elements.
    Vector3Curve handCurve = clip.m_PositionCurves[0];
    handCurve.path = "arm/hand";
    clip.m_PositionCurves.push_back(handCurve);
    Animation& animation = AddAnimation({&clip});
    RunFrameAt(0.5);
    EXPECT_NEAR(ArmX(), 1.0f, 1e-4f);
    EXPECT_NEAR(hand->GetTransform().GetLocalPosition().x, 1.0f, 1e-4f);
    ASSERT_EQ(animation.GetAnimatedRoots().size(), 1u);
    EXPECT_EQ(animation.GetAnimatedRoots()[0], &arm->GetTransform());
    EXPECT_EQ(animation.GetTransformChangeMask(), 1);
    // Time 1.25 wraps to 0.25 in the one-second loop, and 0.25 * 2 = 0.5.
    RunFrameAt(1.25);
    EXPECT_NEAR(ArmX(), 0.5f, 1e-4f); // looped
    // Root is never moved, so arm's world x equals its local x.
    EXPECT_NEAR(arm->GetTransform().GetPosition().x, 0.5f, 1e-4f);
}

// Each case builds its own clips and component. In the first, the upper layer takes 0.25 and
// leaves 0.75 for the lower one: 0.75 + 0.75 = 1.5.
TEST_F(LegacyAnimationTests, LayersAndWeightsShareTheProperty)
{
    struct Case
    {
        float upperWeight;
        int upperLayer;
        float lowerWeight;
        float expected;
    };
    // upper state holds x = 3, lower x = 1
    const Case cases[] = {
        {0.25f, 1, 1.0f, 0.25f * 3 + 0.75f * 1}, // higher layer first, the lower one shares what is left
        {1.0f, 1, 1.0f, 3.0f},                   // a full upper layer leaves nothing below
        {0.5f, 0, 0.5f, 2.0f},                   // one layer: an even blend
        {1.0f, 0, 1.0f, 2.0f},                   // a layer summing above 1 is scaled to 1
        {0.3f, 0, 0.0f, 3.0f},                   // a lone state is normalized to its full value
    };
    for (const Case& c : cases)
    {
        // Start and end values are equal, so the sampled time has no influence and only the
        // weights decide the result.
        AnimationClip& upper = LineClip("upper", "arm", 3, 3, 10, kWrapLoop);
        AnimationClip& lower = LineClip("lower", "arm", 1, 1, 10, kWrapLoop);
        // Automatic play is off, so that just the states enabled below take part.
        Animation& animation = AddAnimation({&upper, &lower}, false);
        AnimationState* up = animation.FindStateWithClip(&upper);
        AnimationState* down = animation.FindStateWithClip(&lower);
        up->SetLayer(c.upperLayer);
        for (auto [state, weight] : {std::pair{up, c.upperWeight}, std::pair{down, c.lowerWeight}})
        {
            // A weight of 0 also disables the state, which is how the last case gets a lone upper
            // state.
            state->SetEnabled(weight > 0);
            state->SetWeight(weight);
        }
        // Time goes on from the previous case instead of returning to a fixed value, so it never
        // runs backwards between cases.
        RunFrameAt(GetTimeManager().GetCurTime() + 0.1);
        EXPECT_NEAR(ArmX(), c.expected, 1e-4f) << c.upperWeight << " " << c.lowerWeight;
        // Removed before the next case, or two components would write the same arm.
        DestroyObjectImmediate(&animation);
    }
}

// q and -q are the same rotation, yet adding them component by component at equal weights gives
// 0.5q - 0.5q = 0, which has no direction to normalize. The blend has to bring both to the same
// sign first.
TEST_F(LegacyAnimationTests, OppositeQuaternionsBlendToTheirRotation)
{
    const Quaternionf q = Normalize(Quaternionf(0.3f, 0.2f, 0.1f, 0.9f));
    AnimationClip* clips[2];
    for (int i = 0; i < 2; ++i)
    {
        AnimationClip& clip = MakeClip(i == 0 ? "plus" : "minus");
        QuaternionCurve curve;
        curve.path = "arm";
        const Quaternionf value = i == 0 ? q : Quaternionf(-q.x, -q.y, -q.z, -q.w);
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(0, value));
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(1, value));
        clip.m_RotationCurves.push_back(curve);
        clip.m_WrapMode = kWrapLoop;
        clip.AwakeFromLoad(kAwakeFromLoadQueue);
        clips[i] = &clip;
    }
    Animation& animation = AddAnimation({clips[0], clips[1]}, false);
    for (AnimationClip* clip : clips)
    {
        animation.FindStateWithClip(clip)->SetEnabled(true);
        animation.FindStateWithClip(clip)->SetWeight(0.5f);
    }
    RunFrameAt(0.5);
    const Quaternionf r = arm->GetTransform().GetLocalRotation();
    // The dot product of two unit quaternions is 1 or -1 for the same rotation, so the absolute
    // value accepts either sign.
    EXPECT_NEAR(std::fabs(r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w), 1.0f, 1e-4f);
}

TEST_F(LegacyAnimationTests, OnceClipWritesItsLastPoseInItsStopFrameOnly)
{
    AnimationClip& clip = LineClip("once", "arm", 0, 1, 1, kWrapOnce);
    Animation& animation = AddAnimation({&clip});
    RunFrameAt(0.5);
    EXPECT_NEAR(ArmX(), 0.5f, 1e-4f);
    // The first frame past the clip's end at 1: the pose is held at the last key, not extrapolated
    // to 1.2, and the state stops in this same frame.
    RunFrameAt(1.2);
    EXPECT_NEAR(ArmX(), 1.0f, 1e-4f);
    EXPECT_FALSE(animation.IsPlaying());
    // A value the clip never produces; it survives the next frame only if the stopped state writes
    // nothing, hence the exact comparison.
    arm->GetTransform().SetLocalPosition(Vector3f(5, 0, 0));
    RunFrameAt(1.5);
    EXPECT_EQ(ArmX(), 5.0f);
}

// With kCompleteOthers the queued state starts once the others are done, and a looping state does
// not finish by itself.
TEST_F(LegacyAnimationTests, QueuedPlayWaitsBehindALoopingState)
{
    AnimationClip& loop = LineClip("loop", "arm", 0, 1, 1, kWrapLoop);
    AnimationClip& next = LineClip("next", "arm", 7, 7, 1, kWrapOnce);
    Animation& animation = AddAnimation({&loop, &next});
    AnimationState* queued = animation.QueueCrossFade(animation.FindStateWithClip(&next), 0, Animation::kCompleteOthers,
                                                      Animation::kStopSameLayer);
    ASSERT_NE(queued, nullptr);
    // Samples at 0.7, 1.4, 2.1, 2.8 and 3.5, so the loop passes its end several times without
    // releasing the queue.
    for (int frame = 1; frame <= 5; ++frame)
        RunFrameAt(frame * 0.7);
    EXPECT_EQ(animation.GetQueuedCount(), 1);
    animation.FindStateWithClip(&loop)->Stop();
    // One frame after the stop is enough to empty the queue and sample the new state; its clip is
    // a constant 7, so its own start time does not matter.
    RunFrameAt(4.0);
    EXPECT_EQ(animation.GetQueuedCount(), 0);
    EXPECT_NEAR(ArmX(), 7.0f, 1e-4f);
}

TEST_F(LegacyAnimationTests, CrossFadeMovesTheWeightsAndRefusesForeignStates)
{
    AnimationClip& a = LineClip("a", "arm", 0, 0, 10, kWrapLoop);
    AnimationClip& b = LineClip("b", "arm", 4, 4, 10, kWrapLoop);
    Animation& animation = AddAnimation({&a, &b});
    RunFrameAt(0.1);
    // The fade starts at 0.1 and lasts 1 second, so at 0.6 it is half done: both weights are 0.5
    // and x = 0.5 * 0 + 0.5 * 4 = 2.
    animation.CrossFade(animation.FindStateWithClip(&b), 1.0f, Animation::kStopSameLayer, true);
    RunFrameAt(0.6);
    EXPECT_NEAR(animation.FindStateWithClip(&a)->GetWeight(), 0.5f, 1e-4f);
    EXPECT_NEAR(animation.FindStateWithClip(&b)->GetWeight(), 0.5f, 1e-4f);
    EXPECT_NEAR(ArmX(), 2.0f, 1e-3f);
    // Belongs to no component, so CrossFade must report it instead of playing it. The log capture
    // starts just before the call and counts that message alone.
    AnimationState stranger;
    LogCapture log;
    animation.CrossFade(&stranger, 0, Animation::kStopSameLayer, true);
    EXPECT_EQ(log.CountContaining("is not attached to the animation component"), 1u);
}

TEST_F(LegacyAnimationTests, ActiveCurveAndDestroyedTargetsRebind)
{
    AnimationClip& clip = LineClip("active", "arm/hand", 0, 0, 1, kWrapLoop);
    FloatCurve active;
    active.path = "arm/hand";
    active.classID = ClassID(GameObject);
    active.attribute = "m_IsActive";
    // Both keys are 0, so the object is switched off at whatever time is sampled.
    active.curve.AddKey(Keyframe(0, 0));
    active.curve.AddKey(Keyframe(1, 0));
    clip.m_FloatCurves.push_back(active);
    // Repeated because the float curve was added after LineClip had already woken the clip.
    clip.AwakeFromLoad(kAwakeFromLoadQueue);
    AddAnimation({&clip});
    RunFrameAt(0.2);
    EXPECT_FALSE(hand->IsSelfActive());
    // the hand goes; a new one at the same path is bound on the next sample
    DestroyObjectImmediate(hand);
    hand = &MakeObject("hand");
    hand->GetTransform().SetParent(&arm->GetTransform());
    // Starts away from the curve's value, so that x = 0 below proves the position curve reached
    // the new object.
    hand->GetTransform().SetLocalPosition(Vector3f(9, 9, 9));
    RunFrameAt(0.4);
    EXPECT_FALSE(hand->IsSelfActive());
    EXPECT_EQ(hand->GetTransform().GetLocalPosition().x, 0.0f);
}

// Channels are found by name, not by curve order: "smile" is the mesh's second channel, so its
// weight arrives at index 1 while "frown" at index 0 stays 0.
TEST_F(LegacyAnimationTests, BlendShapeCurvesDriveTheNamedChannel)
{
    Mesh* mesh = NewMeshObject();
    m_Made.push_back(mesh->GetInstanceID());
    for (const char* name : {"frown", "smile"})
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        mesh->GetBlendShapeData().channels.push_back(channel);
    }
    auto* face = static_cast<SkinnedMeshRenderer*>(AddComponent(*hand, ClassID(SkinnedMeshRenderer), nullptr, nullptr));
    face->SetMesh(mesh);
    AnimationClip& clip = MakeClip("smile");
    for (const char* attribute : {"blendShape.smile", "blendShape.grin"})
    {
        FloatCurve weight;
        weight.path = "arm/hand";
        weight.classID = ClassID(SkinnedMeshRenderer);
        weight.attribute = attribute;
        weight.curve.AddKey(Keyframe(0, 0));
        weight.curve.AddKey(Keyframe(1, 100));
        clip.m_FloatCurves.push_back(weight);
    }
    clip.m_WrapMode = kWrapLoop;
    clip.AwakeFromLoad(kAwakeFromLoadQueue);
    Animation& animation = AddAnimation({&clip});
    RunFrameAt(0.5);
    EXPECT_NEAR(face->GetBlendShapeWeight(1), 50.0f, 1e-3f);
    EXPECT_EQ(face->GetBlendShapeWeight(0), 0.0f);
    // a name the mesh lacks is not animated
    ASSERT_EQ(animation.GetBoundCurves().size(), 2u);
    // The unmatched "grin" curve keeps its place in the list, so bound curves still line up with
    // the clip's float curves.
    EXPECT_EQ(animation.GetBoundCurves()[1].GetKind(), BoundCurve::kNone);
}

// Uses no fixture, so it starts the engine and destroys its object itself. BindCurve answers
// through two outputs: kind packs the curve kind and component together, and for materials pointer
// carries the material index instead of an address.
TEST(LegacyBindingTests, MaterialAttributesAndBoolThreshold)
{
    StartAnimationTests();
    struct Case
    {
        const char* attribute;
        bool binds;
        int kind;
        int component;
        intptr_t material;
    };
    const Case cases[] = {
        {"[1]._Color.a", true, BoundCurve::kMaterialColor, 3, 1},
        {"_Color.rgb", false, 0, 0, 0},
        {"_Color.r", true, BoundCurve::kMaterialColor, 0, 0},
        {"_MainTex.offset.y", true, BoundCurve::kMaterialScaleOffset, 3, 0},
        {"_MainTex.scale.x", true, BoundCurve::kMaterialScaleOffset, 0, 0},
        {"_Glossiness", true, BoundCurve::kMaterialFloat, 0, 0},
        {"[2]_Color.a", false, 0, 0, 0},
    };
    GameObject& holder = CreateGameObjectWithHideFlags("holder", 1, 0, "Transform", nullptr);
    for (const Case& c : cases)
    {
        void* pointer = nullptr;
        int kind = 0;
        EXPECT_EQ(BindCurve(ClassID(Material), holder, c.attribute, pointer, kind), c.binds) << c.attribute;
        if (!c.binds)
            continue;
        // The low four bits hold the kind.
        EXPECT_EQ(kind & 0xF, c.kind) << c.attribute;
        // The top four bits hold the component; the unsigned cast keeps the shift from copying the
        // sign bit down. "_MainTex.offset.y" gives 3, since the two scale components come before
        // the two offset ones.
        EXPECT_EQ(int(uint32_t(kind) >> 28), c.component) << c.attribute;
        EXPECT_EQ(reinterpret_cast<intptr_t>(pointer), c.material) << c.attribute;
    }
    // m_LocalPosition.x is not one of the three transform fields: the field lookup takes it
    void* pointer = nullptr;
    int kind = 0;
    EXPECT_TRUE(BindCurve(ClassID(Transform), holder.GetTransform(), "m_LocalPosition.x", pointer, kind));
    EXPECT_EQ(kind, BoundCurve::kFloatField);
    // The binding points at the transform's stored x itself, so writes through it need no further
    // lookup.
    EXPECT_EQ(pointer, &holder.GetTransform().GetLocalPosition().x);
    DestroyObjectImmediate(&holder);

    uint8_t flag = 1;
    BoundCurve boolField;
    boolField.kind = BoundCurve::kBoolField;
    boolField.targetPointer = &flag;
    // The flag starts at 1 so that this write shows. 0.0005 counts as false, while -0.002 counts
    // as true: the magnitude decides, not the sign.
    boolField.WriteFloat(0.0005f);
    EXPECT_EQ(flag, 0);
    boolField.WriteFloat(-0.002f);
    EXPECT_EQ(flag, 1);
}

TEST_F(LegacyAnimationTests, StoredFormReadsOldCullingTypesAsRenderers)
{
    Animation& animation = AddAnimation({&LineClip("c", "arm", 0, 1)}, false);
    // Set after waking, so the old value goes into the bytes unchanged and the conversion is seen
    // on the reading side.
    animation.m_CullingType = 3;
    Animation& copy = *static_cast<Animation*>(AddComponent(MakeObject("copy"), ClassID(Animation), nullptr, nullptr));
    ReadObjectBytes(copy, WriteObjectBytes(animation));
    EXPECT_EQ(copy.m_CullingType, Animation::kBasedOnRenderers);
    // The clip list also arrives, so converting the culling type does not disturb the other stored
    // fields.
    EXPECT_EQ(copy.m_Animations.size(), 1u);
}
} // namespace LegacyAnimationTestsNS
