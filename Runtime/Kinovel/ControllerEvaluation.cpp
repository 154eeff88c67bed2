/*
 * Steps a controller's state machines, then turns the clips their states play into output values
 * and, for an avatar with motion, into root motion and human poses.
 * EvaluateControllerStateMachines fills the state machine outputs that EvaluateController reads,
 * so it runs first. Each layer's leaves become blend inputs, the inputs become the layer's values,
 * pose and motion, and these merge into the output before the next layer reuses the same
 * workspace. The memories carry what lasts between updates: parameters, interrupted blends, the
 * feet pivot and the root's place. FinishRootMotion comes last, since it advances the root that
 * EvaluateController places the body from.
 */
#include "Runtime/Kinovel/ControllerEvaluation.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Kinovel/HumanPoseOps.h"
#include "Runtime/Kinovel/KinovelAllocator.h"
#include "Runtime/Kinovel/MotionOutput.h"
#include "Runtime/Kinovel/SkeletonPose.h"

namespace kinovel
{
namespace
{
// The clip's curves into the values it binds (defaults elsewhere); with kMarks, bound marks which it wrote.
template<bool kMarks>
void ValuesFromClip(const ValueArray& defaults, const AnimationSet::Clip& entry, const float* curves, ValueArray& values,
                    ValueArrayMask* bound)
{
    // Picks one kind's flag array through a pointer to member. Without kMarks the callers pass a
    // null bound, so it must not be read.
    auto flagsOf = [bound](BlobArray<bool> ValueArrayMask::*kind) -> bool* { return kMarks ? (bound->*kind).begin() : nullptr; };
    // The component count comes as an integral_constant, so the choice between three and four
    // curves is made at compile time. The argument w is the fourth component of the
    // three-component kinds: 0 for positions, 1 for scales.
    auto fill = [&](auto components, BlobArray<float4>& outArray, const BlobArray<float4>& fallbackArray, bool* flags,
                    const int16_t* table, float w) {
        // Plain pointers: the flag stores would otherwise make every element read the arrays' offsets again.
        float4* out = outArray.begin();
        const float4* fallback = fallbackArray.begin();
        // The output's count drives the loop, so the defaults and the binding table need at least
        // as many entries.
        const uint32_t count = outArray.count;
        // A null table means the clip binds nothing of this kind: every value takes its default
        // and, with kMarks, every flag is cleared, because the mask may still hold an earlier
        // clip's marks.
        if (table == nullptr)
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                if constexpr (kMarks)
                    flags[i] = false;
                out[i] = fallback[i];
            }
            return;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            // An entry is the index of the first of several consecutive curves, negative where the
            // clip has none. With 7, a position reads curves 7, 8 and 9, and a quaternion reads 10
            // as well.
            const int32_t c = table[i];
            if constexpr (kMarks)
                flags[i] = c >= 0;
            if (c < 0)
                out[i] = fallback[i];
            else
                out[i] = {curves[c], curves[c + 1], curves[c + 2], components.value == 4 ? curves[c + 3] : w};
        }
    };
    using Three = std::integral_constant<int, 3>;
    using Four = std::integral_constant<int, 4>;
    fill(Three(), values.m_PositionValues, defaults.m_PositionValues, flagsOf(&ValueArrayMask::m_PositionValues),
         entry.m_Bindings[AnimationSet::kPositionBindings], 0);
    fill(Four(), values.m_QuaternionValues, defaults.m_QuaternionValues, flagsOf(&ValueArrayMask::m_QuaternionValues),
         entry.m_Bindings[AnimationSet::kQuaternionBindings], 0);
    fill(Three(), values.m_ScaleValues, defaults.m_ScaleValues, flagsOf(&ValueArrayMask::m_ScaleValues),
         entry.m_Bindings[AnimationSet::kScaleBindings], 1);
    const int16_t* floats = entry.m_Bindings[AnimationSet::kFloatBindings];
    for (uint32_t i = 0; i < values.m_FloatValues.count; ++i)
    {
        // A missing table is treated like an unbound entry, so one negative test covers both cases
        // below.
        const int32_t c = floats != nullptr ? floats[i] : -1;
        if constexpr (kMarks)
            bound->m_FloatValues[i] = c >= 0;
        values.m_FloatValues[i] = c >= 0 ? curves[c] : defaults.m_FloatValues[i];
    }
    // An object-reference curve's value picks one of the clip's referenced objects (none outside the list).
    const int16_t* ints = entry.m_Bindings[AnimationSet::kIntBindings];
    for (uint32_t i = 0; i < values.m_IntValues.count; ++i)
    {
        const int32_t c = ints != nullptr ? ints[i] : -1;
        if constexpr (kMarks)
            bound->m_IntValues[i] = c >= 0;
        // The -1 stands in for an unbound value so that curves is not read at a negative index;
        // the selection below tests c first and takes the default then.
        const float pick = c >= 0 ? curves[c] : -1.0f;
        // The range is tested as a float before the cast, which truncates. With three mapped
        // objects, 2.7 picks entry 2, while 3.0, a negative value or a NaN gives 0.
        values.m_IntValues[i] = c < 0 ? defaults.m_IntValues[i]
                                : pick >= 0 && pick < float(entry.m_PPtrMappingCount) ? entry.m_PPtrMapping[uint32_t(pick)]
                                                                                      : 0;
    }
}

// The clip's start and stop curve values where it binds values.
void StartStopValues(const ClipMuscleConstant& clip, const AnimationSet::Clip& entry, const ValueArrayMask& bound,
                     ValueArray& start, ValueArray& stop)
{
    const BlobArray<ValueDelta>& delta = clip.m_ValueArrayDelta;
    auto fill = [&](BlobArray<float4>& a, BlobArray<float4>& b, const BlobArray<bool>& flags, const int16_t* table, int components) {
        for (uint32_t i = 0; i < a.count; ++i)
        {
            // The flag is tested first because an unbound entry is negative and the whole table
            // may be null; flags are set only where the table has an index. The last curve must
            // fit too: with 10 deltas and first index 7, three components end at 10 and pass, four
            // end at 11 and are skipped.
            if (!flags[i] || uint32_t(table[i] + components) > delta.count)
                continue;
            const ValueDelta* d = &delta[uint32_t(table[i])];
            a[i] = {d[0].m_Start, d[1].m_Start, d[2].m_Start, components == 4 ? d[3].m_Start : 0};
            b[i] = {d[0].m_Stop, d[1].m_Stop, d[2].m_Stop, components == 4 ? d[3].m_Stop : 0};
        }
    };
    fill(start.m_PositionValues, stop.m_PositionValues, bound.m_PositionValues, entry.m_Bindings[AnimationSet::kPositionBindings], 3);
    fill(start.m_QuaternionValues, stop.m_QuaternionValues, bound.m_QuaternionValues,
         entry.m_Bindings[AnimationSet::kQuaternionBindings], 4);
    fill(start.m_ScaleValues, stop.m_ScaleValues, bound.m_ScaleValues, entry.m_Bindings[AnimationSet::kScaleBindings], 3);
    const int16_t* floats = entry.m_Bindings[AnimationSet::kFloatBindings];
    // Floats take one delta each, with the same order of tests: the flag guards the read of a
    // table that may be null. Int values get no start and stop here, as object references are
    // picked rather than interpolated.
    for (uint32_t i = 0; i < start.m_FloatValues.count; ++i)
        if (bound.m_FloatValues[i] && uint32_t(floats[i]) < delta.count)
        {
            start.m_FloatValues[i] = delta[uint32_t(floats[i])].m_Start;
            stop.m_FloatValues[i] = delta[uint32_t(floats[i])].m_Stop;
        }
}

// What one layer's evaluation needs and what it hands back. EvaluateController makes a fresh one
// for each layer; EvaluateStateLeaves advances count and layerMasked, EvaluateLayer sets values,
// and the caller reads these to merge the layer.
struct LayerContext
{
    const ControllerBindings& bindings;
    ControllerWorkspace& workspace;
    ClipMemory* const* clipMemories;
    uint32_t layer;
    uint32_t motionSet;
    bool additive;
    const AvatarEvaluation* human; // null for a generic avatar
    bool generic;                  // the avatar has a root-motion bone
    const AvatarEvaluation* rerooting; // a generic avatar whose root-motion bone's values follow the motion
    HumanPoseMask bodyMask;
    float deltaTime;
    float weight; // the layer's weight in the blend of layers
    uint32_t count = 0;      // blend inputs made
    bool layerMasked = false; // the layer mask holds what the inputs so far bind
    const ValueArray* values = nullptr; // the layer's blended values, where its mask is set
    ValueArray* direct = nullptr;       // the output, when the layer's one input is all of it
};

// The translation of XformInvMul(previous, XformMul(dx, foot)), the same bits, without the rotations
// and scales nobody reads.
float4 FootMovement(const xform& previous, const xform& dx, const xform& foot)
{
    using namespace packed;
    // The foot after the update's motion: scaled, rotated, then translated by dx, in that order.
    // The fourth lane is cleared so that it cannot leak into the length taken later.
    const __m128 moved = ZeroW(_mm_add_ps(Load(dx.t), QuatRotate(Load(dx.q), _mm_mul_ps(Load(dx.s), Load(foot.t)))));
    // The inverse runs the steps backwards: subtract the translation, undo the rotation, divide by
    // the scale. The conjugate is the inverse rotation only for a unit quaternion, so previous.q
    // has to be normalized.
    const __m128 t = _mm_mul_ps(QuatRotate(Conj(Load(previous.q)), _mm_sub_ps(moved, Load(previous.t))), Rcp(Load(previous.s)));
    float4 out;
    _mm_store_ps(&out.x, ZeroW(t));
    return out;
}

// How far each input's feet moved this update, seen from where they were: the largest for the left foot
// into x, for the right into z.
void MeasureFeet(const LayerContext& context)
{
    const ControllerWorkspace& workspace = context.workspace;
    // EvaluateController clears the measure once per update, so the maxima here gather over the
    // inputs of all layers, not just this one. PlaceBody turns them into the pivot weight.
    float4& measure = context.human->m_Workspace->m_FeetMeasure;
    for (uint32_t i = 0; i < context.count; ++i)
    {
        const MotionOutput& motion = *workspace.m_BlendMotions[i];
        const HumanPose& pose = *workspace.m_BlendHumanPoses[i];
        const float4 left = FootMovement(motion.m_PrevLeftFootX, motion.m_DX, pose.m_GoalArray[human::kLeftFootGoal].m_X);
        const float4 right = FootMovement(motion.m_PrevRightFootX, motion.m_DX, pose.m_GoalArray[human::kRightFootGoal].m_X);
        measure.x = std::max(measure.x, std::sqrt(Dot4(left, left)));
        measure.z = std::max(measure.z, std::sqrt(Dot4(right, right)));
    }
}

// The leaf's human pose and motion into blend input n (the clip's curves already evaluated at its time);
// an additive layer takes the pose relative to the clip's start and no motion.
void EvaluateHumanLeaf(LayerContext& context, const ClipMuscleConstant& clip, const ClipInput& input, const ClipTimes& times,
                       ClipMemory& memory)
{
    ControllerWorkspace& workspace = context.workspace;
    MotionOutput& motion = *workspace.m_BlendMotions[context.count];
    HumanPose& pose = *workspace.m_BlendHumanPoses[context.count];
    // Reads the curve values left in the shared clip output, so it has to run before the next
    // leaf's EvaluateClip overwrites them.
    EvaluateHumanClip(clip, input, times, workspace.m_ClipOutput->m_Values, motion, pose, memory);
    if (context.additive && context.human->m_Workspace->m_HumanPoseWs != nullptr)
    {
        HumanPose& start = *context.human->m_Workspace->m_HumanPoseWs;
        HumanPoseFromClipStartValues(clip, start);
        if (clip.m_Mirror)
            HumanPoseMirror(start, start);
        HumanPoseSub(pose, pose, start);
        motion = MotionOutput();
    }
}

// The root-motion bone's chain re-rooted at the motion x: the bone keeps its place in the clip, now
// seen from where the motion carries the root, so the root's motion is not played twice.
void RerootValues(const AvatarEvaluation& records, const int32_t* chain, const xform& x, ValueArray& values)
{
    const AvatarConstant& avatar = *records.m_Avatar;
    const Skeleton& skeleton = *avatar.m_RootMotionSkeleton;
    // The skeleton may have more nodes than the workspace pose has room for; the smaller count
    // bounds every loop here and also decides which node is taken as the bone.
    const uint32_t count = std::min(skeleton.NodeCount(), records.m_Workspace->m_RootMotionSkeletonPoseWsA->m_X.count);
    if (count == 0)
        return;
    SkeletonPose& local = *records.m_Workspace->m_RootMotionSkeletonPoseWsA;
    SkeletonPose& global = *records.m_Workspace->m_RootMotionSkeletonPoseWsB;
    const SkeletonPose* rest = avatar.m_AvatarSkeletonPose.Get();
    const BlobArray<int32_t>& toAvatar = avatar.m_RootMotionSkeletonIndexArray;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t node = i < toAvatar.count ? toAvatar[i] : -1;
        // A node starts from the avatar's rest pose, or from a default transform where it has no
        // place in it. The bound values then replace its parts one by one, so a chain with only
        // rotations bound still gets its rest offsets.
        xform n = rest != nullptr && node >= 0 && uint32_t(node) < rest->m_X.count ? rest->m_X[uint32_t(node)] : xform();
        // The chain holds three indices for each node, for position, quaternion and scale, each
        // negative where the value is not bound. Node 2 uses entries 6, 7 and 8.
        const int32_t* b = chain + 3 * i;
        if (b[0] >= 0)
            n.t = values.m_PositionValues[uint32_t(b[0])];
        if (b[1] >= 0)
            n.q = values.m_QuaternionValues[uint32_t(b[1])];
        if (b[2] >= 0)
            n.s = values.m_ScaleValues[uint32_t(b[2])];
        n.t.w = 0;
        local.m_X[i] = n;
    }
    // This fixes the bone's global place as the clip has it, before the root is exchanged for the
    // motion. Taken after the exchange, it would already include the motion and nothing would be
    // removed.
    SkeletonPoseComputeGlobal(skeleton, local, global);
    // The bone is taken to be the last node of the skeleton, so the node order matters here.
    const int32_t bone = int32_t(count) - 1;
    local.m_X[0] = x;
    if (bone > 0)
    {
        // Only the globals from the bone's parent upwards follow the new root; the bone's own
        // global stays, and its local is then derived from the two. With a bone 3 ahead of the
        // root in the clip and a motion of 2, the parent moves to 2 and the bone's local offset
        // becomes 1.
        SkeletonPoseComputeGlobalChain(skeleton, local, global, skeleton.m_Node[uint32_t(bone)].m_ParentId, -1);
        SkeletonPoseComputeLocalChain(skeleton, global, local, bone, bone);
    }
    // The root's own bindings get a default transform, as the motion output now carries what x
    // described. With a single node this reset is the whole effect, there being no parent to
    // measure against.
    local.m_X[0] = xform();
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t* b = chain + 3 * i;
        const xform& n = local.m_X[i];
        // Only bound values are written back; the parts filled in from the rest pose served the
        // calculation alone.
        if (b[0] >= 0)
            values.m_PositionValues[uint32_t(b[0])] = n.t;
        if (b[1] >= 0)
            values.m_QuaternionValues[uint32_t(b[1])] = n.q;
        if (b[2] >= 0)
            values.m_ScaleValues[uint32_t(b[2])] = n.s;
    }
}

// Turns a state's motion leaves into blend inputs, appending at context.count. EvaluateLayer calls
// it for the current and then the next state of a machine, so both share one list of inputs, one
// capacity and one layer mask; stateWeight is the state's share in the transition.
void EvaluateStateLeaves(LayerContext& context, const StateOutput& state, float stateWeight)
{
    const AnimationSet& set = *context.bindings.m_AnimationSet;
    ControllerWorkspace& workspace = context.workspace;
    const MotionLeafList& leaves = state.m_MotionLeafListArray[context.motionSet];
    // When the inputs are used up, the remaining leaves are dropped rather than written past the
    // arrays.
    for (uint32_t k = 0; k < leaves.m_Count && context.count < workspace.m_BlendCapacity; ++k)
    {
        const uint32_t c = leaves.m_LeafIndexArray[k];
        // A leaf without a usable clip takes no input slot. SoleInputIsOutput repeats these tests
        // and must stay in step with them.
        if (c >= set.m_ClipCount || set.m_ClipConstant[c].m_Clip == nullptr || context.clipMemories[c] == nullptr)
            continue;
        const AnimationSet::Clip& entry = set.m_ClipConstant[c];
        const ClipMuscleConstant& clip = *entry.m_Clip;
        ValueArray& destination = context.direct != nullptr ? *context.direct : *workspace.m_BlendValues[context.count];
        // The clip's own offset and the leaf's add up; the human and generic inputs are given only
        // the leaf's part, next to the clip itself.
        const float offset = clip.m_CycleOffset + leaves.m_CycleOffsetArray[k];
        const bool reverse = leaves.m_ReverseArray[k];
        float normalized = 0, cycles = 0;
        const float time = ComputeClipTime(state.m_NormalizedTime, clip.m_StartTime, clip.m_StopTime, offset, clip.m_LoopTime,
                                           reverse, normalized, cycles);
        ClipInput human;
        // A human clip's times are worked out once here, for the clip, its motion and the clip info.
        ClipTime previous;
        if (context.human != nullptr)
        {
            const AvatarInput& avatarInput = *context.human->m_Input;
            // The target index is forced into 0 to 5, so 7 becomes 5 and -1 becomes 0.
            human = {state.m_NormalizedTime, state.m_PreviousNormalizedTime, std::clamp(avatarInput.m_TargetIndex, 0, 5),
                     avatarInput.m_TargetTime, reverse, leaves.m_MirrorArray != nullptr && leaves.m_MirrorArray[k],
                     leaves.m_CycleOffsetArray[k]};
            previous.time = ComputeClipTime(state.m_PreviousNormalizedTime, clip.m_StartTime, clip.m_StopTime, offset, clip.m_LoopTime,
                                            reverse, previous.normalized, previous.cycles);
            EvaluatePreviousRootAndFeet(clip, previous, *workspace.m_BlendMotions[context.count], *context.clipMemories[c]);
        }
        else if (context.generic)
        {
            MotionOutput& motion = *workspace.m_BlendMotions[context.count];
            const ClipInput generic{state.m_NormalizedTime, state.m_PreviousNormalizedTime, 0, 1, reverse, false, leaves.m_CycleOffsetArray[k]};
            EvaluateGenericRootMotion(clip, generic, motion, *context.clipMemories[c]);
            if (context.additive)
                MotionOutputClear(motion);
        }
        // The clip output is one buffer shared by all leaves. Whatever needs this clip's curves,
        // the human pose as well as the bound values, has to read them before the loop comes round
        // again.
        EvaluateClip(*clip.m_Clip, time, *context.clipMemories[c], *workspace.m_ClipOutput);
        if (context.human != nullptr)
            EvaluateHumanLeaf(context, clip, human, {{time, normalized, cycles}, previous}, *context.clipMemories[c]);
        // The first input's flags are the layer's own: written in place, with no clear and merge pass.
        ValueArrayMask& bound = context.layerMasked ? *workspace.m_BoundMask : *workspace.m_LayerMask;
        // Both flags are needed: without looping there is no seam between the clip's end and its
        // start to blend away.
        const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
        // Straight into the output nothing reads the layer's marks, unless the loop blend below does.
        if (context.direct == nullptr || context.additive || loopBlend)
            ValuesFromClip<true>(*context.bindings.m_DefaultValues, entry, workspace.m_ClipOutput->m_Values, destination, &bound);
        else
            ValuesFromClip<false>(*context.bindings.m_DefaultValues, entry, workspace.m_ClipOutput->m_Values, destination, nullptr);
        // Later inputs mark a scratch mask of their own, because their bound marks are still
        // needed alone for the start, stop and loop steps below; the layer's mask gets the union.
        if (context.layerMasked)
            OrValueArrayMask(*workspace.m_LayerMask, bound);
        context.layerMasked = true;
        if (context.human != nullptr || context.generic)
        {
            // An animated gravity weight where the clip has one, else whether the clip keeps its height.
            const int32_t g = set.m_GravityWeightIndex;
            // The weight is read here, while destination still holds the clip's own value. After
            // the additive subtraction further down it would be a difference from the clip's
            // start.
            const int16_t* floats = entry.m_Bindings[AnimationSet::kFloatBindings];
            workspace.m_BlendMotions[context.count]->m_GravityWeight =
                g >= 0 && floats != nullptr && floats[g] >= 0 ? destination.m_FloatValues[uint32_t(g)]
                                                              : (clip.m_LoopBlendPositionY ? 1.0f : 0.0f);
        }
        // Start and stop are shared scratch arrays, refilled for each leaf that needs them and
        // only at the values this clip binds, which is why every later use passes the same bound
        // mask.
        if (context.additive || loopBlend)
            StartStopValues(clip, entry, bound, *workspace.m_StartValues, *workspace.m_StopValues);
        if (context.rerooting != nullptr && !context.additive)
        {
            const MotionOutput& motion = *workspace.m_BlendMotions[context.count];
            const int32_t* chain = context.bindings.m_RootMotionBindings;
            // The loop blend works on the difference between start and stop. Both are re-rooted at
            // the motion's own start and stop transforms, so they are in the same space as the
            // re-rooted values and the distance travelled is not taken for a loop error.
            if (loopBlend)
            {
                RerootValues(*context.rerooting, chain, motion.m_MotionStartX, *workspace.m_StartValues);
                RerootValues(*context.rerooting, chain, motion.m_MotionStopX, *workspace.m_StopValues);
            }
            RerootValues(*context.rerooting, chain, motion.m_MotionX, destination);
        }
        // An additive layer keeps values relative to the clip's start, so the start values
        // gathered above must be complete by now.
        if (context.additive)
            ValueArraySub(*workspace.m_StartValues, destination, bound);
        if (loopBlend)
            ValueArrayAddDelta(*workspace.m_StartValues, *workspace.m_StopValues, destination, normalized, bound);

        // The leaf's share in its blend times the state's share in the transition: a leaf at 0.5
        // in a state fading in at 0.4 ends up with 0.2.
        const float weight = leaves.m_WeightArray[k] * stateWeight;
        workspace.m_BlendWeights[context.count] = weight;
        workspace.m_BlendInputs[context.count] = &destination;
        // The list of clip infos has its own capacity. Once it is full, further leaves still blend
        // and are just not reported.
        if (workspace.m_ClipInfoCount < workspace.m_ClipInfoCapacity)
        {
            float unused = 0;
            // The human branch already has the previous time; otherwise it is worked out only when
            // an info is recorded. Reusing cycles as an output loses nothing, since only the human
            // branch reads the earlier count.
            const float previousTime = context.human != nullptr
                                           ? previous.time
                                           : ComputeClipTime(state.m_PreviousNormalizedTime, clip.m_StartTime, clip.m_StopTime, offset,
                                                             clip.m_LoopTime, reverse, unused, cycles);
            ClipInfo& info = workspace.m_ClipInfos[workspace.m_ClipInfoCount++];
            info = {entry.m_ClipIndex, int32_t(context.layer), weight, previousTime, time, reverse};
        }
        ++context.count;
    }
}

// Whether the controller's only layer plays one clip at full weight this update, outside a transition,
// without motion and under a mask that passes everything: the clip's values are then the output as they
// stand (where it binds none, the defaults), so they are evaluated there with no blend pass.
bool SoleInputIsOutput(const LayerContext& context, const ControllerMemory& memory)
{
    const LayerConstant& layer = *context.bindings.m_Controller->m_LayerArray[context.layer];
    const StateMachineMemory& machine = *memory.m_StateMachineMemory[layer.m_StateMachineIndex];
    const StateMachineOutput& output = *context.workspace.m_StateMachineOutput[layer.m_StateMachineIndex];
    // Everything that would need a second input or a later pass over the values rules the shortcut
    // out. A zero capacity does so too, since the leaf loop would then run no leaf and leave the
    // output unwritten.
    if (memory.m_LayerCount != 1 || context.additive || context.human != nullptr || context.generic || machine.m_InTransition ||
        machine.m_InInterruptedTransition || context.workspace.m_BlendCapacity == 0)
        return false;
    const MotionLeafList& current = output.m_CurrentState.m_MotionLeafListArray[context.motionSet];
    const MotionLeafList& next = output.m_NextState.m_MotionLeafListArray[context.motionSet];
    // Written as a negated comparison so that a NaN weight also takes the ordinary path. A weight
    // of 0.9999995 counts as full, 0.9999 does not.
    if (current.m_Count != 1 || next.m_Count != 0 || !(std::fabs(current.m_WeightArray[0] - 1) < 1e-6f))
        return false;
    const AnimationSet& set = *context.bindings.m_AnimationSet;
    const uint32_t c = current.m_LeafIndexArray[0];
    // A layer beyond the set's layer count has no mask at all, which passes everything;
    // EvaluateController passes a null mask for it.
    const bool maskPassesAll = context.layer >= set.m_LayerCount || set.m_LayerMaskPassesAll[context.layer];
    // The leaf must be certain to play. If EvaluateStateLeaves skipped it, the output would keep
    // its old content while the caller takes it as fully written, so not even the defaults would
    // be filled in.
    return maskPassesAll && c < set.m_ClipCount && set.m_ClipConstant[c].m_Clip != nullptr && context.clipMemories[c] != nullptr;
}

// Evaluates one layer: collects the inputs of the current state, or of the frozen interrupted
// blend, then those of the next state, and blends them into the layer's values, mask, motion and
// pose. It also stores a running transition's blend in the memory, from which an interruption
// starts.
void EvaluateLayer(LayerContext& context, ControllerMemory& memory)
{
    const ControllerConstant& controller = *context.bindings.m_Controller;
    const LayerConstant& layer = *controller.m_LayerArray[context.layer];
    const uint32_t machineIndex = layer.m_StateMachineIndex;
    const StateMachineMemory& machine = *memory.m_StateMachineMemory[machineIndex];
    const StateMachineOutput& output = *context.workspace.m_StateMachineOutput[machineIndex];
    ControllerWorkspace& workspace = context.workspace;

    const float f = output.m_BlendFactor;
    // A side with no leaves must not pull the blend down. With a factor of 0.3 and nothing in the
    // next state, the current state plays at 1 instead of 0.7.
    const bool nextPlays = output.m_NextState.m_MotionLeafListArray[context.motionSet].m_Count > 0;
    const bool currentPlays = output.m_CurrentState.m_MotionLeafListArray[context.motionSet].m_Count > 0;
    if (!machine.m_InInterruptedTransition)
        EvaluateStateLeaves(context, output.m_CurrentState, nextPlays ? 1 - f : 1);
    else if (workspace.m_BlendCapacity > 0)
    {
        // The interrupted blend, frozen, fades out under the new destination.
        ValueArrayCopy(*memory.m_InterruptedValues[context.layer], *workspace.m_BlendValues[0]);
        // The mask still holds the preceding layer's marks, so it is cleared before the stored
        // ones are merged in.
        SetValueArrayMask(*workspace.m_LayerMask, false);
        OrValueArrayMask(*workspace.m_LayerMask, *memory.m_InterruptedMasks[context.layer]);
        context.layerMasked = true;
        workspace.m_BlendInputs[0] = workspace.m_BlendValues[0];
        // The frozen blend takes the place of the current state: at a factor of 0.25 it weighs
        // 0.75 and the next state 0.25.
        workspace.m_BlendWeights[0] = 1 - f;
        if (context.human != nullptr)
            HumanPoseCopy(*workspace.m_BlendHumanPoses[0], *memory.m_InterruptedHumanPoses[context.layer]);
        if (workspace.m_BlendMotions != nullptr && memory.m_InterruptedMotions != nullptr)
            MotionOutputCopy(*workspace.m_BlendMotions[0], *memory.m_InterruptedMotions[context.layer], context.generic,
                             context.human != nullptr, context.bodyMask);
        // Input 0 is taken now, so the next state's leaves are appended from input 1 on.
        context.count = 1;
    }
    EvaluateStateLeaves(context, output.m_NextState, currentPlays || machine.m_InInterruptedTransition ? f : 1);
    // No input has written the mask, so it would otherwise still show what an earlier layer bound.
    if (!context.layerMasked)
        SetValueArrayMask(*workspace.m_LayerMask, false);

    const uint32_t n = context.count;
    // The defaults are withheld from an additive layer's blend below, because its inputs are
    // differences from a clip's start and not whole values.
    const ValueArray& defaults = *context.bindings.m_DefaultValues;
    // One input at full weight is the layer's values as it stands: read in place, not copied.
    context.values = workspace.m_LayerValues;
    if (n == 1 && std::fabs(workspace.m_BlendWeights[0] - 1) < 1e-6f)
        context.values = workspace.m_BlendInputs[0];
    else if (n > 0)
        ValueArrayBlend(context.additive ? nullptr : &defaults, *workspace.m_LayerValues, workspace.m_BlendInputs,
                        workspace.m_BlendWeights, n, *workspace.m_LayerMask);
    else
        ValueArrayCopyMasked(defaults, *workspace.m_LayerValues, *workspace.m_LayerMask);
    // Every update of a transition stores its blend together with the mask saying which values are
    // meaningful, as the copy covers only those. An interrupted transition later reads both back
    // as its first input.
    if (machine.m_InTransition)
    {
        ValueArrayCopyMasked(*context.values, *memory.m_InterruptedValues[context.layer], *workspace.m_LayerMask);
        CopyValueArrayMask(*memory.m_InterruptedMasks[context.layer], *workspace.m_LayerMask);
    }
    // A later layer without weight adds nothing to the output poses and motion; a transition still keeps them.
    const bool blended = context.layer == 0 || context.weight > 0 || machine.m_InTransition;
    // Skipping the blend can leave an earlier layer's motion in the workspace. BlendMotionLayer
    // and BlendHumanLayer return before reading it for a later layer without weight, so the
    // conditions there and here belong together.
    if ((context.human != nullptr || context.generic) && workspace.m_LayerMotion != nullptr && blended)
    {
        MotionOutput& layerMotion = *workspace.m_LayerMotion;
        const bool human = context.human != nullptr;
        // The same shortcut as for the values: a single input at full weight is copied, not
        // blended.
        if (n == 1 && std::fabs(workspace.m_BlendWeights[0] - 1) < 1e-6f)
            MotionOutputCopy(layerMotion, *workspace.m_BlendMotions[0], context.generic, human, context.bodyMask);
        else
            MotionOutputBlend(layerMotion, workspace.m_BlendMotions, workspace.m_BlendWeights, n, context.generic, human,
                              context.bodyMask);
        if (machine.m_InTransition && memory.m_InterruptedMotions != nullptr)
            *memory.m_InterruptedMotions[context.layer] = layerMotion;
    }
    if (context.human == nullptr)
        return;
    HumanPose& layerPose = *workspace.m_LayerHumanPose;
    if (blended)
    {
        if (n == 1 && std::fabs(workspace.m_BlendWeights[0] - 1) < 1e-6f)
            HumanPoseCopy(layerPose, *workspace.m_BlendHumanPoses[0]);
        else
            HumanPoseBlend(layerPose, workspace.m_BlendHumanPoses, workspace.m_BlendWeights, n);
        if (machine.m_InTransition)
            HumanPoseCopy(*memory.m_InterruptedHumanPoses[context.layer], layerPose);
    }
    // With no time passed there is no movement to measure. The measure then stays at what other
    // layers gave, or at zero, which PlaceBody turns into an even pivot weight.
    if (context.deltaTime != 0 && n > 0)
        MeasureFeet(context);
}

// The layer's human pose into the two output poses: the first layer is copied into both, a later one is
// blended into the second, and into the first only where it moves the root.
void BlendHumanLayer(const AvatarEvaluation& human, const LayerConstant& layer, uint32_t index, uint32_t inputs, float weight,
                     bool additive, const HumanPose& layerPose)
{
    HumanPose& base = *human.m_Output->m_HumanPoseBaseOutput;
    HumanPose& full = *human.m_Output->m_HumanPoseOutput;
    // Without inputs the layer's pose holds nothing of this update, so a first layer clears both
    // outputs instead of copying it.
    if (index == 0 && inputs == 0)
    {
        HumanPoseClear(base);
        HumanPoseClear(full);
        return;
    }
    // A copy, because the hand bits are cleared for this avatar alone while the layer's constant
    // may not change.
    HumanPoseMask mask = layer.m_BodyMask;
    const Human& body = *human.m_Avatar->m_Human;
    if (!body.m_HasLeftHand)
        SetMaskBit(mask, kMaskLeftHandBit, false);
    if (!body.m_HasRightHand)
        SetMaskBit(mask, kMaskRightHandBit, false);
    if (index == 0)
    {
        HumanPoseCopyMasked(base, layerPose, mask);
        HumanPoseCopyMasked(full, layerPose, mask);
        return;
    }
    // Written this way a NaN weight is refused along with zero and negative ones.
    if (!(weight > 0))
        return;
    auto blend = additive ? &HumanPoseLayerAdditive : &HumanPoseLayerOverride;
    blend(full, layerPose, weight, mask);
    // The base pose takes a later layer only if its mask includes the root, so an upper-body
    // layer, for one, changes the full pose alone.
    if (MaskBit(mask, kMaskRootBit))
        blend(base, layerPose, weight, mask);
}

// A layer's motion into the animator's: the first layer is copied, a later one with weight added or blended.
void BlendMotionLayer(MotionOutput& out, const MotionOutput& layerMotion, uint32_t index, uint32_t inputs, float weight,
                      bool additive, bool generic, bool human, const HumanPoseMask& mask)
{
    if (index == 0)
    {
        if (inputs == 0)
            MotionOutputClear(out);
        else
            MotionOutputCopy(out, layerMotion, generic, human, mask);
        return;
    }
    if (!(weight > 0))
        return;
    if (additive)
        MotionOutputAdditive(out, layerMotion, weight, generic, human, mask);
    else
        MotionOutputLerp(out, layerMotion, weight, generic, human, mask);
}

// The factor is not clamped; 0 gives a and values beyond 1 run past b, so callers keep it within 0
// to 1.
float4 Lerp4(const float4& a, const float4& b, float t) { return a + (b - a) * t; }

float HumanScale(const AvatarConstant& avatar)
{
    // IsHuman is tested before the human is read. A generic avatar, or a human without skeleton
    // nodes, gets 1, which leaves the translation as it is.
    return avatar.IsHuman() && avatar.m_Human->m_Skeleton->NodeCount() > 0 ? avatar.m_Human->m_Scale : 1.0f;
}

// A human's motion is in the body's units: its translation in the world is that times the human's scale.
xform ScaledMotion(const AvatarConstant& avatar, xform dx)
{
    dx.t = dx.t * HumanScale(avatar);
    return dx;
}

// The feet pivot corrects the update's motion so that a planted foot stays put, and the body of this
// evaluation is placed where the root moves to.
void PlaceBody(const AvatarEvaluation& human, MotionOutput& motion)
{
    AvatarMemory& memory = *human.m_Memory;
    AvatarWorkspace& workspace = *human.m_Workspace;
    const HumanPose& pose = *human.m_Output->m_HumanPoseOutput;
    // On the first evaluation there is no pivot from an earlier update to hold on to, so the
    // motion is used unchanged.
    if (!memory.m_FirstEval)
    {
        // Where the pivot point lies by the previous feet of this motion, using the weight chosen
        // last update. It has to be read before the weight is replaced below, as the stored pivot
        // was made with the same one.
        const float4 feet = Lerp4(motion.m_PrevLeftFootX.t, motion.m_PrevRightFootX.t, memory.m_PivotWeight);
        float4 d = memory.m_Pivot - feet;
        // Only the horizontal drift is corrected; height stays with the motion. The active factor
        // then scales the correction, 0 switching it off.
        d.y = 0;
        d.w = 0;
        d = d * human.m_Input->m_FeetPivotActive;
        // The offset is measured in the space before the motion, so it is scaled and rotated by
        // the motion before it joins the translation.
        motion.m_DX.t = motion.m_DX.t + QuatRotate(motion.m_DX.q, motion.m_DX.s * d);
        motion.m_DX.t.w = 0;
    }
    const float left = workspace.m_FeetMeasure.x, right = workspace.m_FeetMeasure.z;
    // The pivot leans towards the foot that moved less. With the left foot still and the right one
    // moving 0.5, the weight is 0.25 / 1.0 = 0.25, nearer the left. The added constants give 0.5
    // when neither moves and keep the divisor from being zero.
    memory.m_PivotWeight = std::clamp((left + 0.25f) / (left + right + 0.5f), 0.0f, 1.0f);
    memory.m_Pivot = Lerp4(pose.m_GoalArray[human::kLeftFootGoal].m_X.t, pose.m_GoalArray[human::kRightFootGoal].m_X.t,
                           memory.m_PivotWeight);
    // The body is placed with the root still where this update began. FinishRootMotion applies the
    // same motion to the root afterwards; moving the root here as well would play it twice.
    workspace.m_BodyX = XformMul(memory.m_AvatarX, ScaledMotion(*human.m_Avatar, motion.m_DX));
}

bool MotionRecordsReady(const AvatarEvaluation* avatar, const ControllerWorkspace& workspace, const ControllerMemory& memory)
{
    // Interrupted motions are kept per layer, so they are required only if the controller has
    // layers.
    return avatar != nullptr && avatar->m_Avatar != nullptr && AvatarHasMotion(*avatar->m_Avatar) && avatar->m_Output != nullptr &&
           avatar->m_Output->m_MotionOutput != nullptr && workspace.m_BlendMotions != nullptr && workspace.m_LayerMotion != nullptr &&
           (memory.m_LayerCount == 0 || memory.m_InterruptedMotions != nullptr);
}

bool HumanRecordsReady(const AvatarEvaluation* human, const ControllerWorkspace& workspace, const ControllerMemory& memory)
{
    // Includes the motion test, so whenever EvaluateController has a human it also has a motion
    // output, which its call of PlaceBody relies on.
    return human != nullptr && human->m_Avatar != nullptr && human->m_Avatar->IsHuman() && human->m_Input != nullptr &&
           human->m_Output != nullptr && human->m_Output->m_HumanPoseOutput != nullptr &&
           human->m_Output->m_HumanPoseBaseOutput != nullptr && human->m_Workspace != nullptr &&
           human->m_Memory != nullptr && workspace.m_LayerHumanPose != nullptr && workspace.m_BlendHumanPoses != nullptr &&
           (memory.m_LayerCount == 0 || memory.m_InterruptedHumanPoses != nullptr) && MotionRecordsReady(human, workspace, memory);
}
} // namespace

namespace
{
// Bit for bit the same values, of the same layout.
bool SameValues(const ValueArray& a, const ValueArray& b)
{
    // A short loop, not a call: parameters are a few values of each kind.
    auto same = [](const auto& x, const auto& y) {
        // The counts are compared first, since the byte loop is bounded by the first array alone.
        if (x.count != y.count)
            return false;
        // Comparing bytes differs from comparing floats: equal NaN patterns count as the same, so
        // they do not force a new generation every update, while 0 and -0 count as different.
        const auto* xBytes = reinterpret_cast<const unsigned char*>(x.begin());
        const auto* yBytes = reinterpret_cast<const unsigned char*>(y.begin());
        for (size_t i = 0; i < x.count * sizeof(*x.begin()); ++i)
            if (xBytes[i] != yBytes[i])
                return false;
        return true;
    };
    return same(a.m_BoolValues, b.m_BoolValues) && same(a.m_IntValues, b.m_IntValues) && same(a.m_FloatValues, b.m_FloatValues) &&
           same(a.m_PositionValues, b.m_PositionValues) && same(a.m_QuaternionValues, b.m_QuaternionValues) &&
           same(a.m_ScaleValues, b.m_ScaleValues);
}

// The generation naming the parameters' values: the last one while they are bit for bit what it named,
// else a new one (never 0); 0 without the room to keep them. Comparing the values themselves catches
// every change, whoever made it (setters, triggers reset, curves, a restored recording).
uint32_t ParametersGeneration(const ValueArray& parameters, ControllerWorkspace& workspace)
{
    ValueArray* kept = workspace.m_SteppedParameters;
    if (kept == nullptr)
        return 0;
    // Generation 0 means nothing has been kept yet, so the content of the kept array is not
    // trusted then.
    if (workspace.m_ParametersGeneration != 0 && SameValues(parameters, *kept))
        return workspace.m_ParametersGeneration;
    ValueArrayCopy(parameters, *kept);
    // Zero is reserved for having no generation, so the counter skips it when it wraps round.
    if (++workspace.m_ParametersGeneration == 0)
        workspace.m_ParametersGeneration = 1;
    return workspace.m_ParametersGeneration;
}
} // namespace

// Maps a state's normalized time to a time in the clip. From 2 to 6 seconds, looping, with time
// 2.75 and offset 0.5, the shifted time is 3.25: cycles becomes 3, normalized 0.25, and the result
// is 3 seconds. Reversed, normalized is 0.75 and the result 5 seconds.
float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop, bool reverse,
                      float& normalized, float& cycles)
{
    const float shifted = normalizedTime + cycleOffset;
    const float fraction = std::modf(shifted, &cycles);
    // A clip that does not loop is held at its ends and ignores the cycle offset for its time; the
    // offset still counts in cycles.
    float t = std::clamp(normalizedTime, 0.0f, 1.0f);
    if (loop)
        t = fraction;
    if (reverse)
        t = 1 - t;
    normalized = t;
    return startTime + (stopTime - startTime) * t;
}

void EvaluateControllerStateMachines(const ControllerConstant& controller, const AnimationSet& set,
                                     const ControllerInput& input, ControllerMemory& memory, ControllerWorkspace& workspace)
{
    const ValueArray& parameters = *memory.m_Values;
    // Taken once before any machine steps, so all machines of this update see one generation for
    // one set of parameters.
    const uint32_t generation = ParametersGeneration(parameters, workspace);
    // The resets are collected over all machines and applied only at the end. Reset at once, a
    // trigger used by the first machine would be gone for the next.
    std::fill_n(workspace.m_TriggerResets, parameters.m_BoolValues.count, false);
    for (uint32_t s = 0; s < memory.m_StateMachineCount; ++s)
    {
        // The weights are scratch space shared by the machines, so they are cleared for each one;
        // motion sets without a layer then have no influence on its timing.
        std::fill_n(workspace.m_MotionSetTimingWeights, workspace.m_MotionSetCapacity, 0.0f);
        GotoStateInfo* request = nullptr;
        // Per call, not shared: animators are evaluated on several threads at once.
        GotoStateInfo noRequest;
        for (uint32_t l = 0; l < memory.m_LayerCount; ++l)
        {
            const LayerConstant& layer = *controller.m_LayerArray[l];
            if (layer.m_StateMachineIndex != s)
                continue;
            const uint32_t m = layer.m_StateMachineMotionSetIndex;
            // The machine's own layer, motion set 0, sets the pace in full. A synced layer takes
            // part only if it is meant to affect timing, and then by its layer weight.
            workspace.m_MotionSetTimingWeights[m] = m == 0 ? 1.0f : layer.m_SyncedLayerAffectsTiming ? memory.m_LayerWeights[l] : 0.0f;
            // Requests are indexed by layer, but only the layer with motion set 0 may steer the
            // machine; a request on a synced layer is not read.
            if (m == 0 && input.m_GotoStateInfo != nullptr)
                request = &input.m_GotoStateInfo[l];
        }
        if (request == nullptr)
        {
            request = &noRequest; // a machine no layer owns still steps, with no goto
        }
        StateMachineWorkspace& machineWorkspace = *workspace.m_StateMachineWorkspace[s];
        machineWorkspace.m_ValueArrayConstant = controller.m_Values.Get();
        machineWorkspace.m_TriggerResetArray = workspace.m_TriggerResets;
        const StateMachineInput machineInput{input.m_DeltaTime, &parameters, workspace.m_MotionSetTimingWeights, request, generation};
        EvaluateStateMachine(*controller.m_StateMachineArray[s], machineInput, *workspace.m_StateMachineOutput[s],
                             *memory.m_StateMachineMemory[s], machineWorkspace, set);
    }
    // A consumed trigger changes the parameters after they were kept, so unless it is set again by
    // then, the next call finds a difference and makes a new generation.
    for (uint32_t i = 0; i < parameters.m_BoolValues.count; ++i)
        if (workspace.m_TriggerResets[i])
            memory.m_Values->m_BoolValues[i] = false;
}

void EvaluateController(const ControllerBindings& bindings, const ControllerInput& input, ControllerMemory& memory,
                        ControllerWorkspace& workspace, ClipMemory* const* clipMemories, ValueArray& output,
                        const AvatarEvaluation* avatar)
{
    // Each step of support is optional: with incomplete human records the avatar can still have
    // motion, and without motion records only the values are evaluated.
    const AvatarEvaluation* human = HumanRecordsReady(avatar, workspace, memory) ? avatar : nullptr;
    MotionOutput* motion = MotionRecordsReady(avatar, workspace, memory) ? avatar->m_Output->m_MotionOutput : nullptr;
    const bool generic = motion != nullptr && human == nullptr && avatar->m_Avatar->m_RootMotionBoneIndex != -1;
    const AvatarEvaluation* rerooting = generic && bindings.m_RootMotionBindings != nullptr && avatar->m_Workspace != nullptr &&
                                                !avatar->m_Avatar->m_RootMotionSkeleton.IsNull() &&
                                                avatar->m_Workspace->m_RootMotionSkeletonPoseWsA != nullptr
                                            ? avatar
                                            : nullptr;
    if (human != nullptr)
        human->m_Workspace->m_FeetMeasure = {};
    if (motion != nullptr)
        MotionOutputClear(*motion);
    workspace.m_ClipInfoCount = 0;
    bool written = false;   // every value of the output is this update's
    bool remaining = false; // the remaining mask is made (all set) for the layers' blend
    // The mask is made on first use, so the path that writes straight into the output never pays
    // for it. It must be set just once per update, as the layers share it to track which output
    // values are still open.
    auto remainingMask = [&]() -> ValueArrayMask& {
        if (!remaining)
            SetValueArrayMask(*workspace.m_RemainingMask, true);
        remaining = true;
        return *workspace.m_RemainingMask;
    };
    const ControllerConstant& controller = *bindings.m_Controller;
    const AnimationSet& set = *bindings.m_AnimationSet;
    for (uint32_t i = 0; i < memory.m_LayerCount; ++i)
    {
        const LayerConstant& layer = *controller.m_LayerArray[i];
        if (layer.m_StateMachineIndex == kNoIndex)
            continue;
        const uint32_t m = layer.m_StateMachineMotionSetIndex;
        const StateMachineMemory& machine = *memory.m_StateMachineMemory[layer.m_StateMachineIndex];
        // The first layer plays at full weight whatever its stored weight says. Later ones
        // multiply theirs by the machine's automatic weight, so 0.5 and 0.8 give 0.4; a motion set
        // the machine does not know gives 0.
        const float weight = i == 0 ? 1.0f : memory.m_LayerWeights[i] * (m < machine.m_MotionSetCount ? machine.m_MotionSetAutoWeightArray[m] : 0.0f);
        LayerContext context{bindings, workspace, clipMemories, i, m, layer.m_LayerBlendingMode == 1, human, generic, rerooting,
                             layer.m_BodyMask, input.m_DeltaTime, weight};
        const ValueArrayMask* layerMask = i < set.m_LayerCount ? set.m_LayerMasks[i] : nullptr;
        // Writing straight into the output skips the motion and pose steps below, so it is allowed
        // only when there is no motion to blend.
        if (motion == nullptr && SoleInputIsOutput(context, memory))
            context.direct = &output;
        EvaluateLayer(context, memory);
        if (context.direct != nullptr)
        {
            written = true;
            continue;
        }
        if (motion != nullptr)
            BlendMotionLayer(*motion, *workspace.m_LayerMotion, i, context.count, weight, context.additive, generic, human != nullptr,
                             layer.m_BodyMask);
        if (human != nullptr)
            BlendHumanLayer(*human, layer, i, context.count, weight, context.additive, *workspace.m_LayerHumanPose);
        // The layer's values may point straight at a blend input, which the next layer's leaves
        // overwrite, so they have to be merged before the loop goes on.
        ValueArrayLayerBlend(*bindings.m_DefaultValues, *context.values, *workspace.m_LayerMask, weight, context.additive, output,
                             remainingMask(), layerMask);
    }
    // Whatever no layer has filled gets its default. If no layer ran at all, the mask is made here
    // with everything set, and the whole output becomes defaults.
    if (!written)
        ValueArrayCopyMasked(*bindings.m_DefaultValues, output, remainingMask());
    // Curves can drive the controller's own parameters. They are copied from the finished output,
    // so the state machines see them at their next step.
    if (set.m_AnimatedValues != nullptr && set.m_ParameterMap != nullptr)
        ValueArrayCopyIndexed(*set.m_AnimatedValues, output, *controller.m_Values, *memory.m_Values, set.m_ParameterMap);
    // Needs the finished pose and the motion of all layers, so it comes after the loop.
    if (human != nullptr)
        PlaceBody(*human, *motion);
}

float4 RootMotionDeltaPosition(const AvatarConstant& avatar, const MotionOutput& motion, const xform& root)
{
    // The motion is local to the root, so it is scaled by the root and turned by its rotation.
    // With a root scale of 2, a scaled motion of 0.5 along an axis moves 1 along that axis as the
    // root has it turned. The rotation is normalized first, as a longer quaternion would stretch
    // the result.
    return QuatRotate(QuatNormalize(root.q), ScaledMotion(avatar, motion.m_DX).t * root.s);
}

void FinishRootMotion(const AvatarConstant& avatar, const AvatarOutput& output, AvatarMemory& memory)
{
    if (!AvatarHasMotion(avatar) || output.m_MotionOutput == nullptr)
        return;
    // The motion is multiplied on the right because it is expressed in the root's own space. Each
    // call advances the root by the whole motion, so it belongs exactly once after each
    // evaluation.
    memory.m_AvatarX = XformMul(memory.m_AvatarX, ScaledMotion(avatar, output.m_MotionOutput->m_DX));
}
} // namespace kinovel
