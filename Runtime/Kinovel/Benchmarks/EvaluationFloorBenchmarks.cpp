// The least the evaluation of 100 humanoid animators can cost: its arithmetic alone, from arrays laid out
// for it, against which BM_HumanoidAnimatorsInBatches and BM_GenericAnimatorsOnHumanoidSkeletons are read.
// The benchmarks' animators settle in the controller's idle state (the moving state's exit time sends them
// there, after two updates with the human clips, about seventy with the generic ones, and the speed 0.4
// keeps them there): a 1D tree of two clips, both held at their end. Each floor does what that state's
// update computes into the output it makes, each operation as the engine does it and in its order: the
// tree's weights, the state's time, the leaves' curve samples with their interpolation and their weighted
// sums; the human one also each leaf's body and motion and the blended pose and motion. lanes: 4 runs
// four animators a register, 1 an animator at a time. Checked against the engine's output before it is
// timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "Runtime/Kinovel/AxesLanes.h"
#include "Runtime/Kinovel/Benchmarks/HumanoidRigs.h"
#include "Runtime/Kinovel/BlendTree.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/ClipEvaluation.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Kinovel/MotionOutput.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;

namespace
{
constexpr int kAnimators = bench::kHumanoids;
// The tree's leaves, and so the clips blended: BuildFloorState requires a tree of three nodes, the
// root at index 0 and the leaves at 1 and 2. The arrays and loops below are sized by this number.
constexpr int kLeaves = 2;
constexpr float kDeltaTime = bench::kHumanoidDeltaTime;

// ----- The benchmark's animators through the engine, for the floors' inputs and their check ---------------

using bench::HumanoidAssets;
using EngineRig = bench::HumanoidRig;

// The benchmarks' rigs, or none when one is not in the idle state the floors are written for.
std::vector<std::unique_ptr<EngineRig>> SettledRigs(bool human)
{
    auto rigs = bench::MakeHumanoids(human);
    // One rig out of the idle state empties the whole result. The benchmarks test for an empty
    // vector and skip, since the floors' arithmetic would not be that of a rig in another state.
    for (const auto& rig : rigs)
        if (!rig->InIdle())
            return {};
    return rigs;
}

// ----- What the idle state's update reads, laid out once -----------------------------------------------

// The state, its tree and its two clips' timing: every clip of the benchmark is dense, not looped.
struct FloorState
{
    float thresholds[kLeaves];
    float lengths[kLeaves]; // each leaf's clip length times its node's duration, unsigned
    float speed;
    // start and stop are the clip's own time range, begin and rate the time of its first sample
    // and the samples per unit of time. FramesAt needs both pairs: it first turns a normalized
    // time into clip time, then clip time into a frame position.
    float start[kLeaves], stop[kLeaves], begin[kLeaves], rate[kLeaves];
    int32_t frames[kLeaves];
    uint32_t curves[kLeaves];
    // Points into the clip's own samples without copying them, so the assets must outlive the
    // state. The samples lie frame after frame, and curve c of frame f is at f * curves + c.
    const float* samples[kLeaves];
};

// Copies what StateUpdate reads and returns false for a state that would need a step the floor
// leaves out, such as looping, mirroring, a cycle offset or streamed and constant curves. The
// output is filled as the checks go, so after false it may be partly set and must not be used.
bool BuildFloorState(const HumanoidAssets& assets, FloorState& s)
{
    const ControllerConstant& controller = *assets.controller;
    const StateConstant& idle = *controller.m_StateMachineArray[0]->m_StateConstantArray[0];
    const BlendTreeConstant* tree = idle.GetBlendTree(0);
    // The speed test also guards StateUpdate, which divides the blended duration by the speed: a
    // speed of 0 is turned away here.
    if (tree == nullptr || tree->m_NodeArray.count != 3 || tree->m_NodeArray[0]->m_BlendType != kSimple1D || idle.m_Speed <= 0 ||
        idle.m_CycleOffset != 0 || idle.m_Mirror)
        return false;
    const BlendTreeNodeConstant& blend = *tree->m_NodeArray[0];
    s.speed = std::fabs(idle.m_Speed);
    const AnimationSet& set = *assets.bindings->m_AnimationSet;
    for (int l = 0; l < kLeaves; ++l)
    {
        const BlendTreeNodeConstant& leaf = *tree->m_NodeArray[1 + l];
        // Leaf l is paired with the set's clip l by position. If the tree used the clips in
        // another order, the weights would go to the wrong samples.
        const ClipMuscleConstant& clip = *set.m_ClipConstant[l].m_Clip;
        const DenseClip& dense = clip.m_Clip->m_DenseClip;
        // The root's children must be nodes 1 and 2 in that order, because threshold l is stored
        // below for the leaf at node 1 + l.
        if (blend.m_ChildIndices[l] != uint32_t(1 + l) || leaf.m_Duration < 0 || leaf.m_CycleOffset != 0 || leaf.m_Mirror ||
            clip.m_LoopTime || clip.m_Mirror || clip.m_CycleOffset != 0 || clip.m_Clip->m_StreamedClip.curveCount != 0 ||
            clip.m_Clip->m_ConstantClip.data.count != 0 || dense.m_FrameCount <= 0)
            return false;
        s.thresholds[l] = blend.m_Blend1dData->m_ChildThresholdArray[l];
        s.lengths[l] = std::fabs((clip.m_StopTime - clip.m_StartTime) * leaf.m_Duration);
        s.start[l] = clip.m_StartTime;
        s.stop[l] = clip.m_StopTime;
        s.begin[l] = dense.m_BeginTime;
        s.rate[l] = dense.m_SampleRate;
        s.frames[l] = dense.m_FrameCount;
        s.curves[l] = dense.m_CurveCount;
        s.samples[l] = dense.m_SampleArray.begin();
    }
    return true;
}

// The tree's weights (the child's times the root's 1), the state's time advanced by its duration, and each
// leaf's two frames and fraction at that time and, for the human clips, at the one before.
struct LeafFrames
{
    float weight;
    const float *a, *b;
    float fraction;
    const float *previousA, *previousB;
    float previousFraction;
};

[[gnu::always_inline]] inline void FramesAt(const FloorState& s, int l, float time, const float*& a, const float*& b, float& fraction)
{
    // time is normalized, 0 at the clip's start and 1 at its stop. The clamp is what holds a clip
    // that is not looped at its end: the state's time keeps growing past 1 while the clip time
    // stays at stop.
    const float clipTime = s.start[l] + (s.stop[l] - s.start[l]) * std::clamp(time, 0.0f, 1.0f);
    // A frame position whose whole part picks the frame and whose fraction blends to the next.
    // With start 0, stop 1, begin 0, rate 30 and 31 frames, time 0.75 gives 22.5, so frames 22 and
    // 23 with fraction 0.5. Time 2 is clamped to 1 and gives 30, so both frames are 30, the last.
    const float x = (clipTime - s.begin[l]) * s.rate[l];
    float whole;
    fraction = std::modf(x, &whole);
    // A NaN position gives a NaN whole part, which passes through clamp unchanged and has no
    // defined conversion to an integer. It becomes frame 0 with no fraction instead.
    if (std::isnan(whole))
        whole = fraction = 0;
    const int32_t last = std::max(s.frames[l] - 1, 0);
    // Clamped while still a float, so that a huge position cannot overflow the integer conversion.
    // The lower bound is -1 and not 0 so that i + 1 is then 0 as well, and both sides read the
    // first frame.
    const int32_t i = int32_t(std::clamp(whole, -1.0f, float(last)));
    const int32_t fa = std::clamp(i, 0, last), fb = std::clamp(i + 1, 0, last);
    // Outside the sampled range both frames are already the same one, and the fraction is dropped
    // along with the position it came from.
    if (whole < -1 || whole > float(last))
        fraction = 0;
    a = s.samples[l] + size_t(fa) * s.curves[l];
    b = s.samples[l] + size_t(fb) * s.curves[l];
}

// Advances one animator's state and finds the samples to read. The order is fixed: the weights
// give the duration, the duration gives the time step, and the new time gives the frames. With
// kPrevious false the previous members of the leaves are left unset, so a caller may read them
// only when it passes true.
template <bool kPrevious>
[[gnu::always_inline]] inline void StateUpdate(const FloorState& s, float parameter, float& time, LeafFrames* leaves)
{
    float weights[kLeaves];
    GetWeightsSimple1D(s.thresholds, kLeaves, weights, parameter);
    float duration = 0;
    for (int l = 0; l < kLeaves; ++l)
    {
        // The product with the root's weight is kept although it is 1, as one of the operations
        // being counted.
        leaves[l].weight = weights[l] * 1.0f;
        // The state lasts as long as its leaves' weighted mean: lengths 2 and 4 with weights 0.25
        // and 0.75 give 0.5 + 3 = 3.5, which the speed then divides.
        duration += s.lengths[l] * leaves[l].weight;
    }
    duration = duration / s.speed;
    const float previous = time;
    // The step is the part of the state's duration that the frame covers: 0.02 over a duration of
    // 2 adds 0.01. A duration of 0 counts as 1, which avoids a division by zero. The result is not
    // wrapped or clamped here, since FramesAt does the clamping.
    time = previous + kDeltaTime / (duration == 0 ? 1 : duration);
    for (int l = 0; l < kLeaves; ++l)
    {
        FramesAt(s, l, time, leaves[l].a, leaves[l].b, leaves[l].fraction);
        if constexpr (kPrevious)
            FramesAt(s, l, previous, leaves[l].previousA, leaves[l].previousB, leaves[l].previousFraction);
    }
}

// ----- The human evaluation's arithmetic ---------------------------------------------------------------

constexpr int kMuscleVectors = human::kMuscleCount / 4;
// The muscles are sampled four at a time with no loop for a remainder, so a count that is not a
// multiple of four would leave the last ones out.
static_assert(human::kMuscleCount % 4 == 0);

// Where the human clips keep the body's height and the muscles: every other channel of the benchmark's clips
// is missing, so its value is the missing channel's constant.
struct HumanLayout
{
    int32_t height;   // the root's y curve
    int32_t muscle0;  // the first muscle's curve; the rest follow it
    float level;
    float4 bodyQ;     // the root's rotation of missing curves
    float4 motionQ;   // the motion's, from the body's yaw and the orientation offset
    // The translation and rotation of a goal without curves. Its scale is not what the frames use:
    // they take the animator's goalScale in its place.
    xform missingGoal;
};

// Takes the layout from the first clip, then holds both clips to it, so that one pair of curve
// indices serves every leaf. It also turns away the clip options that would change how the
// motion's reference is found, as the frames have a single formula for it.
bool BuildHumanLayout(const HumanoidAssets& assets, HumanLayout& h)
{
    const AnimationSet& set = *assets.bindings->m_AnimationSet;
    const ClipMuscleConstant& first = *set.m_ClipConstant[0].m_Clip;
    h.height = first.m_IndexArray[kRootTChannel + 1];
    h.muscle0 = first.m_IndexArray[kMuscleChannel];
    h.level = first.m_Level;
    for (int l = 0; l < kLeaves; ++l)
    {
        const ClipMuscleConstant& clip = *set.m_ClipConstant[l].m_Clip;
        for (int c = 0; c < int(std::size(clip.m_IndexArray)); ++c)
        {
            const bool muscle = c >= kMuscleChannel && c < kMuscleChannel + human::kMuscleCount;
            // What each channel must hold: the shared height curve, a muscle curve in sequence, or
            // -1 for missing. If the first muscle is curve 5, the channel three further on must be
            // curve 8. The sequence is what lets Sample load four muscles with one read.
            const int32_t expected = c == kRootTChannel + 1 ? h.height : muscle ? h.muscle0 + (c - kMuscleChannel) : -1;
            if (clip.m_IndexArray[c] != expected)
                return false;
        }
        if (clip.m_LoopBlend || clip.m_HeightFromFeet || clip.m_KeepOriginalPositionY || clip.m_KeepOriginalPositionXZ ||
            clip.m_KeepOriginalOrientation || clip.m_Level != h.level || clip.m_OrientationOffsetY != first.m_OrientationOffsetY)
            return false;
    }
    // The identity is normalized rather than written out, so that any rounding in QuatNormalize is
    // in the value too. The comparison with the engine accepts no difference, so such a last bit
    // counts.
    h.bodyQ = QuatNormalize({0, 0, 0, 1});
    // Dropping x and z and normalizing again leaves the part of the body's rotation that turns
    // about Y.
    const float4 yaw = QuatNormalize({0, h.bodyQ.y, 0, h.bodyQ.w});
    // Half the offset, from degrees to radians. The clamp stops just short of a quarter turn,
    // where the tangent would run off to infinity.
    const float half = std::clamp(first.m_OrientationOffsetY * 0.017453292f * 0.5f, -1.5707954f, 1.5707954f);
    // Normalizing (0, tan, 0, 1) gives (0, sin, 0, cos) of the half angle, a turn about Y. An
    // offset of 90 degrees has the half angle 0.785398 and the tangent 1, so the rotation is about
    // (0, 0.7071, 0, 0.7071). It is applied after the yaw.
    h.motionQ = QuatNormalize(QuatMul(QuatNormalize({0, std::tan(half), 0, 1}), yaw));
    h.missingGoal = {{0, 0, 0, 0}, QuatNormalize({0, 0, 0, 1}), {1, 1, 1, 1}};
    return true;
}

// One animator's evaluation: its parameter and state time in, its human pose (body, goals, muscles) and the
// motion its root moves by out.
struct alignas(16) HumanFloorAnimator
{
    __m128 muscles[kMuscleVectors];
    xform root, goals[human::kLastGoal];
    xform dx, bodyX;
    // Input only: the frames read it to place bodyX and do not move it, so each update starts from
    // the same placement.
    xform avatarX;
    // Each leaf's goal scales: a missing goal's curves set its translation and rotation only, so its scale is
    // what the leaf's pose held before (the transition's blend copied into the first).
    float4 goalScale[kLeaves][human::kLastGoal];
    // speed is the parameter the tree blends by, not the playback speed, which is in FloorState.
    // time is the state's normalized time, advanced in place by each update, so the next one
    // depends on it.
    float speed, time;
};

// Four neighbouring curves between two frames, as a + f (b - a): 2 and 4 with f = 0.25 give 2.5.
// The loads are unaligned because a curve may start anywhere within a frame, and all four curves
// from the pointer on must exist.
[[gnu::always_inline]] inline __m128 Sample(const float* a, const float* b, __m128 f)
{
    const __m128 from = _mm_loadu_ps(a);
    return _mm_add_ps(from, _mm_mul_ps(f, _mm_sub_ps(_mm_loadu_ps(b), from)));
}
// The same formula in the same order for a single curve, here the body's height.
[[gnu::always_inline]] inline float Sample(const float* a, const float* b, float f, int32_t c) { return a[c] + f * (b[c] - a[c]); }

// sum.t += x.t w and sum.q += x.q (+-w by the sign of their dot), as the poses' and motions' blends sum.
[[gnu::always_inline]] inline void AddWeighted(__m128& t, __m128& q, const xform& x, float w)
{
    // q and -q are the same rotation, so adding one from the far side would cancel the sum instead
    // of strengthening it. With a sum of (0, 0, 0, 0.5), a rotation (0, 0, 0, -1) and w = 0.5, the
    // dot is -0.5, the weight becomes -0.5 and the sum's w reaches 1. For an empty sum the dot is
    // 0 and the weight keeps its sign.
    const __m128 xq = packed::Load(x.q);
    t = _mm_add_ps(t, _mm_mul_ps(packed::Load(x.t), _mm_set1_ps(w)));
    float4 sum;
    _mm_storeu_ps(&sum.x, q);
    q = _mm_add_ps(q, _mm_mul_ps(xq, _mm_set1_ps(Dot4(sum, x.q) < 0 ? -w : w)));
}

// One update of each animator in turn: advance the state, sample and sum the leaves, then give the
// missing weight to the identity and normalize. The animators are both input and output, as time
// and goalScale carry over, so two calls are two updates and not one repeated.
[[gnu::noinline]] void HumanFloorFrame(const FloorState& s, const HumanLayout& h, float scale, HumanFloorAnimator* animators, int count)
{
    using namespace packed;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (int i = 0; i < count; ++i)
    {
        HumanFloorAnimator& out = animators[i];
        LeafFrames leaves[kLeaves];
        StateUpdate<true>(s, out.speed, out.time, leaves);

        __m128 muscles[kMuscleVectors];
        for (__m128& m : muscles)
            m = zero;
        // The sums are gathered in locals and written out after the last leaf, so the output never
        // holds a half-blended pose.
        __m128 rootT = zero, rootQ = zero, rootS = zero, dxT = zero, dxQ = zero;
        __m128 goalT[human::kLastGoal], goalQ[human::kLastGoal], goalS[human::kLastGoal];
        for (int g = 0; g < human::kLastGoal; ++g)
            goalT[g] = goalQ[g] = goalS[g] = zero;
        // The weights are summed alongside the leaves, because what they leave short of 1 is
        // needed to finish the rotations.
        float sum = 0;
        for (int l = 0; l < kLeaves; ++l)
        {
            const LeafFrames& leaf = leaves[l];
            const float w = leaf.weight;
            sum += w;
            const __m128 f = _mm_set1_ps(leaf.fraction), weight = _mm_set1_ps(w);
            for (int m = 0; m < kMuscleVectors; ++m)
                muscles[m] = _mm_add_ps(muscles[m], _mm_mul_ps(Sample(leaf.a + h.muscle0 + 4 * m, leaf.b + h.muscle0 + 4 * m, f), weight));
            // The body now and before, and the motion they give (no motion curves: from the body).
            const float height = Sample(leaf.a, leaf.b, leaf.fraction, h.height);
            // The height at the time before this update, which is why the state is updated with
            // kPrevious true. Without it there would be nothing to measure the motion from.
            const float before = Sample(leaf.previousA, leaf.previousB, leaf.previousFraction, h.height);
            const xform body{{0, height, 0, 0}, h.bodyQ, {1, 1, 1, 1}};
            // C and P are the motion's frame now and before: the body's height plus the level,
            // turned by the motion's rotation. With heights 1 now and 0.9 before and a level of
            // 0.1, they stand at 1.1 and 1.
            const xform C{{0, height + h.level, 0, 0}, h.motionQ, {1, 1, 1, 1}};
            const xform P{{0, before + h.level, 0, 0}, h.motionQ, {1, 1, 1, 1}};
            // P's inverse times C is the step from the old frame to the new one, in the old one's
            // axes. For the heights above it is 0.1 upward, as a turn about Y leaves the vertical
            // part alone.
            const xform dx = XformInvMulPacked(P, C);
            // The body as seen from the motion's frame, so the pose does not repeat what dx
            // already moves. In the same example its y is 1 - 1.1 = -0.1, the level taken off.
            const xform root = XformInvMulPacked(C, body);
            AddWeighted(rootT, rootQ, root, w);
            rootS = _mm_add_ps(rootS, _mm_mul_ps(Load(root.s), weight));
            for (int g = 0; g < human::kLastGoal; ++g)
            {
                // The goal is carried into the root's space, and its scale comes from the update
                // before.
                const xform goal = XformMulPacked(root, {h.missingGoal.t, h.missingGoal.q, out.goalScale[l][g]});
                // The product replaces the scale it was made from, so the scale is a state like
                // the time. It is kept per leaf because each leaf multiplies its own.
                out.goalScale[l][g] = goal.s;
                AddWeighted(goalT[g], goalQ[g], goal, w);
                goalS[g] = _mm_add_ps(goalS[g], _mm_mul_ps(Load(goal.s), weight));
            }
            // The motion's scale is not summed. It is written as 1 when the result is stored.
            AddWeighted(dxT, dxQ, dx, w);
        }
        for (int m = 0; m < kMuscleVectors; ++m)
            out.muscles[m] = muscles[m];
        // The weight missing from 1, which goes to the identity through w: leaves of 0.25 and 0.5
        // leave 0.25. Weights that sum to 1 or more add nothing. Translations and scales get no
        // such share.
        const float poseRest = 1 - (sum < 0 ? 0 : sum > 1 ? 1 : sum);
        const __m128 poseW = _mm_setr_ps(0, 0, 0, poseRest);
        out.root = Store(rootT, QuatNormalize(_mm_add_ps(rootQ, poseW)), rootS);
        for (int g = 0; g < human::kLastGoal; ++g)
            out.goals[g] = Store(goalT[g], QuatNormalize(_mm_add_ps(goalQ[g], poseW)), goalS[g]);
        // The same remainder as for the pose when the sum is between 0 and 1, but the subtraction
        // comes before the clamp.
        const float motionRest = std::clamp(1 - sum, 0.0f, 1.0f);
        out.dx = Store(dxT, QuatNormalize(_mm_add_ps(dxQ, _mm_setr_ps(0, 0, 0, motionRest))), one);
        // The body placed where the root moves to.
        const xform scaled{out.dx.t * scale, out.dx.q, out.dx.s};
        out.bodyX = XformMulPacked(out.avatarX, scaled);
    }
}

// ----- The same, four animators a register -----------------------------------------------------------

using lanes::Vec4;
using lanes::XformLanes;

// Reaches a single lane in memory. Lane 0 is the register's lowest float, the place Gather gives
// its first argument, so lane k belongs to the group's animator k.
inline float& LaneOf(__m128& v, int lane) { return reinterpret_cast<float*>(&v)[lane]; }
[[gnu::always_inline]] inline Vec4 Splat(const float4& v) { return {_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z), _mm_set1_ps(v.w)}; }
// Adds all four parts, so it serves translations and scales as well as rotations. A translation's
// w is 0 and stays 0.
[[gnu::always_inline]] inline Vec4 AddScaled(const Vec4& sum, const Vec4& v, __m128 w)
{
    return {_mm_add_ps(sum.x, _mm_mul_ps(v.x, w)), _mm_add_ps(sum.y, _mm_mul_ps(v.y, w)), _mm_add_ps(sum.z, _mm_mul_ps(v.z, w)),
            _mm_add_ps(sum.w, _mm_mul_ps(v.w, w))};
}
// The rotation's sum, each lane's weight negated where the rotation is on the far side of it.
[[gnu::always_inline]] inline Vec4 AddNear(const Vec4& sum, const Vec4& q, __m128 w)
{
    // The comparison is strict, so a lane whose sum is still zero adds with its plain weight, as
    // in AddWeighted.
    return AddScaled(sum, q, lanes::Select(_mm_cmplt_ps(lanes::Dot4(sum, q), _mm_setzero_ps()), lanes::Neg(w), w));
}

// Four animators with their transforms spread over lanes. The muscles stay animator by animator,
// since four muscles of one animator already fill a register and spreading them would save
// nothing. time and goalScale are the state carried between updates here too.
struct alignas(16) HumanFloorGroup
{
    __m128 muscles[4][kMuscleVectors];
    XformLanes root, goals[human::kLastGoal], dx, bodyX, avatarX;
    Vec4 goalScale[kLeaves][human::kLastGoal];
    float speed[4], time[4];
};

// HumanFloorFrame for four animators at once. The state update and the curve samples are still
// done one animator at a time, because each has its own frames and fraction. The transforms, their
// sums and the normalizations then run in lanes, with the operations in the same order so that the
// results agree.
[[gnu::noinline]] void HumanFloorFrameLanes(const FloorState& s, const HumanLayout& h, float scale, HumanFloorGroup* groups, int count)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const Vec4 zeros{zero, zero, zero, zero}, ones{one, one, one, one};
    const Vec4 bodyQ = Splat(h.bodyQ), motionQ = Splat(h.motionQ), goalT = Splat(h.missingGoal.t), goalQ = Splat(h.missingGoal.q);
    const __m128 level = _mm_set1_ps(h.level);
    for (int i = 0; i < count; ++i)
    {
        HumanFloorGroup& out = groups[i];
        LeafFrames leaves[4][kLeaves];
        for (int k = 0; k < 4; ++k)
        {
            StateUpdate<true>(s, out.speed[k], out.time[k], leaves[k]);
            // The muscles are summed straight in the output, so they are cleared first: the last
            // update's values are still there.
            __m128* muscles = out.muscles[k];
            for (int m = 0; m < kMuscleVectors; ++m)
                muscles[m] = zero;
            for (const LeafFrames& leaf : leaves[k])
            {
                const __m128 f = _mm_set1_ps(leaf.fraction), weight = _mm_set1_ps(leaf.weight);
                for (int m = 0; m < kMuscleVectors; ++m)
                    muscles[m] = _mm_add_ps(muscles[m], _mm_mul_ps(Sample(leaf.a + h.muscle0 + 4 * m, leaf.b + h.muscle0 + 4 * m, f), weight));
            }
        }
        // The sums start from zero, except for the motion's scale, which starts at 1 and is left
        // out of the loop's sums.
        XformLanes root{zeros, zeros, zeros}, dx{zeros, zeros, ones}, goals[human::kLastGoal];
        for (XformLanes& g : goals)
            g = {zeros, zeros, zeros};
        __m128 sum = zero;
        for (int l = 0; l < kLeaves; ++l)
        {
            // The three registers start unset, and the loop below fills all four lanes of each
            // before they are used.
            __m128 w, height, before;
            for (int k = 0; k < 4; ++k)
            {
                const LeafFrames& leaf = leaves[k][l];
                LaneOf(w, k) = leaf.weight;
                LaneOf(height, k) = Sample(leaf.a, leaf.b, leaf.fraction, h.height);
                LaneOf(before, k) = Sample(leaf.previousA, leaf.previousB, leaf.previousFraction, h.height);
            }
            sum = _mm_add_ps(sum, w);
            const XformLanes body{{zero, height, zero, zero}, bodyQ, ones};
            const XformLanes C{{zero, _mm_add_ps(height, level), zero, zero}, motionQ, ones};
            const XformLanes P{{zero, _mm_add_ps(before, level), zero, zero}, motionQ, ones};
            const XformLanes leafDx = lanes::XformInvMul(P, C);
            const XformLanes leafRoot = lanes::XformInvMul(C, body);
            root = {AddScaled(root.t, leafRoot.t, w), AddNear(root.q, leafRoot.q, w), AddScaled(root.s, leafRoot.s, w)};
            for (int g = 0; g < human::kLastGoal; ++g)
            {
                const XformLanes goal = lanes::XformMul(leafRoot, {goalT, goalQ, out.goalScale[l][g]});
                out.goalScale[l][g] = goal.s;
                goals[g] = {AddScaled(goals[g].t, goal.t, w), AddNear(goals[g].q, goal.q, w), AddScaled(goals[g].s, goal.s, w)};
            }
            dx.t = AddScaled(dx.t, leafDx.t, w);
            dx.q = AddNear(dx.q, leafDx.q, w);
        }
        // The lane form of the one-animator path's clamp: each lane picks 0, 1 or its own sum, as
        // there is no branch that could differ between lanes.
        const __m128 clamped = lanes::Select(_mm_cmplt_ps(sum, zero), zero, lanes::Select(_mm_cmpgt_ps(sum, one), one, sum));
        const __m128 poseRest = _mm_sub_ps(one, clamped);
        // Gives the remaining weight to the identity by adding it to w, then normalizes. The
        // remainder is added without a sign test, as in the one-animator path.
        auto finish = [](const Vec4& q, __m128 rest) { return lanes::Normalize({q.x, q.y, q.z, _mm_add_ps(q.w, rest)}); };
        root.q = finish(root.q, poseRest);
        out.root = root;
        for (int g = 0; g < human::kLastGoal; ++g)
        {
            goals[g].q = finish(goals[g].q, poseRest);
            out.goals[g] = goals[g];
        }
        // The motion's remainder, subtracted first and clamped after, in the order std::clamp is
        // applied on the other path.
        const __m128 left = _mm_sub_ps(one, sum);
        const __m128 motionRest = lanes::Select(_mm_cmplt_ps(left, zero), zero, lanes::Select(_mm_cmpgt_ps(left, one), one, left));
        dx.q = finish(dx.q, motionRest);
        out.dx = dx;
        const __m128 k = _mm_set1_ps(scale);
        out.bodyX = lanes::XformMul(out.avatarX, {lanes::Scale(dx.t, k), dx.q, dx.s});
    }
}

// Copies the inputs and the carried state, not the results, which the first update writes. Group g
// holds animators 4g to 4g + 3, so animator 6 is lane 2 of group 1. A count that is not a multiple
// of four would lose its last animators, and the benchmark skips such a count beforehand.
void ToLanes(const std::vector<HumanFloorAnimator>& animators, std::vector<HumanFloorGroup>& groups)
{
    groups.resize(animators.size() / 4);
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const HumanFloorAnimator* a = &animators[4 * g];
        HumanFloorGroup& group = groups[g];
        group.avatarX = lanes::GatherXform(a[0].avatarX, a[1].avatarX, a[2].avatarX, a[3].avatarX);
        for (int l = 0; l < kLeaves; ++l)
            for (int goal = 0; goal < human::kLastGoal; ++goal)
                group.goalScale[l][goal] = lanes::Gather(a[0].goalScale[l][goal], a[1].goalScale[l][goal], a[2].goalScale[l][goal],
                                                         a[3].goalScale[l][goal]);
        for (int k = 0; k < 4; ++k)
        {
            group.speed[k] = a[k].speed;
            group.time[k] = a[k].time;
        }
    }
}

// Copies back the results that are compared and nothing else. The time and goal scales of the
// animators stay as they were, so in lanes the groups hold the running state and must not be
// rebuilt from the animators between updates. The animators must already number four for each
// group.
void FromLanes(const std::vector<HumanFloorGroup>& groups, std::vector<HumanFloorAnimator>& animators)
{
    for (size_t g = 0; g < groups.size(); ++g)
    {
        HumanFloorAnimator* a = &animators[4 * g];
        const HumanFloorGroup& group = groups[g];
        auto scatter = [&](const XformLanes& x, xform HumanFloorAnimator::*member) {
            lanes::ScatterXform(x, a[0].*member, a[1].*member, a[2].*member, a[3].*member);
        };
        scatter(group.root, &HumanFloorAnimator::root);
        scatter(group.dx, &HumanFloorAnimator::dx);
        scatter(group.bodyX, &HumanFloorAnimator::bodyX);
        for (int goal = 0; goal < human::kLastGoal; ++goal)
            lanes::ScatterXform(group.goals[goal], a[0].goals[goal], a[1].goals[goal], a[2].goals[goal], a[3].goals[goal]);
        for (int k = 0; k < 4; ++k)
            for (int m = 0; m < kMuscleVectors; ++m)
                a[k].muscles[m] = group.muscles[k][m];
    }
}

float Difference(float a, float e) { return std::isfinite(a) && std::isfinite(e) ? std::fabs(a - e) : NAN; }
float Difference(const float4& a, const float4& e)
{
    float most = 0;
    for (int k = 0; k < 4; ++k)
        most = std::max(most, Difference((&a.x)[k], (&e.x)[k]));
    return most;
}
float Difference(const xform& a, const xform& e) { return std::max({Difference(a.t, e.t), Difference(a.q, e.q), Difference(a.s, e.s)}); }

// The largest difference between the floor's poses and motions and the engine's, NaN when any is not
// finite: both output poses, fingers (never animated: zero) included, the motion and the body's placement.
float HumanDifference(const std::vector<HumanFloorAnimator>& floor, const std::vector<std::unique_ptr<EngineRig>>& rigs)
{
    float most = 0;
    for (size_t i = 0; i < floor.size(); ++i)
    {
        const HumanFloorAnimator& a = floor[i];
        const EngineRig& rig = *rigs[i];
        // Both output poses are held against the same floor pose.
        for (const HumanPose* pose : {rig.avatarOutput->m_HumanPoseOutput, rig.avatarOutput->m_HumanPoseBaseOutput})
        {
            most = std::max(most, Difference(a.root, pose->m_RootX));
            for (int g = 0; g < human::kLastGoal; ++g)
                most = std::max(most, Difference(a.goals[g], pose->m_GoalArray[g].m_X));
            // The muscle registers are read as one flat array: kMuscleVectors times four is the
            // muscle count, and the lanes lie in curve order.
            for (int m = 0; m < human::kMuscleCount; ++m)
                most = std::max(most, Difference(reinterpret_cast<const float*>(a.muscles)[m], pose->m_DoFArray[m]));
            for (int f = 0; f < human::kHandDoFCount; ++f)
                most = std::max({most, Difference(0.0f, pose->m_LeftHandPose.m_DoFArray[f]),
                                 Difference(0.0f, pose->m_RightHandPose.m_DoFArray[f])});
        }
        most = std::max({most, Difference(a.dx, rig.avatarOutput->m_MotionOutput->m_DX), Difference(a.bodyX, rig.avatarWorkspace->m_BodyX)});
        if (std::isnan(most))
            return NAN;
    }
    return most;
}
} // namespace

// The human evaluation's arithmetic for the 100 animators of BM_HumanoidAnimatorsInBatches; the muscles
// four to a register either way.
static void BM_HumanEvaluationArithmeticFloor(benchmark::State& state)
{
    const HumanoidAssets& assets = bench::SharedHumanoidAssets(true);
    auto rigs = SettledRigs(true);
    FloorState s;
    HumanLayout h;
    // The tests run from left to right and stop at the first failure, so s and h are used only
    // after both builders have returned true. The multiple of four is needed for the groups, and
    // is asked for in the single-animator run as well.
    if (rigs.empty() || rigs.size() % 4 != 0 || !BuildFloorState(assets, s) || !BuildHumanLayout(assets, h))
    {
        state.SkipWithError("the floor is written for the benchmark's idle animators");
        return;
    }
    const float scale = assets.avatar->m_Human->m_Scale;
    std::vector<HumanFloorAnimator> animators(rigs.size());
    for (size_t i = 0; i < rigs.size(); ++i)
    {
        animators[i].speed = rigs[i]->memory->m_Values->m_FloatValues[0];
        // The time the rig's next update will advance from. The floor must be seeded before the
        // rigs are evaluated again, or it would run one update behind.
        animators[i].time = rigs[i]->memory->m_StateMachineMemory[0]->m_CurrentStatePreviousTime;
        animators[i].avatarX = rigs[i]->avatarMemory->m_AvatarX;
        for (int l = 0; l < kLeaves; ++l)
            for (int g = 0; g < human::kLastGoal; ++g)
                animators[i].goalScale[l][g] = rigs[i]->workspace->m_BlendHumanPoses[l]->m_GoalArray[g].m_X.s;
    }
    const bool inLanes = state.range(0) == 4;
    std::vector<HumanFloorGroup> groups;
    // Done for both variants and outside the timed loop, so the rearranging is not part of the
    // measured cost.
    ToLanes(animators, groups);
    auto frame = [&] {
        if (inLanes)
            HumanFloorFrameLanes(s, h, scale, groups.data(), int(groups.size()));
        else
            HumanFloorFrame(s, h, scale, animators.data(), int(animators.size()));
    };
    // A few updates of both from the same state, every one compared.
    float difference = 0;
    // The rigs and the floor advance together, one update each per round. Rounds after the first
    // also check the state that is carried over, the time and the goal scales, and not just a
    // single result.
    for (int update = 0; update < 3; ++update)
    {
        for (auto& rig : rigs)
            rig->Evaluate();
        frame();
        if (inLanes)
            FromLanes(groups, animators);
        difference = std::max(difference, HumanDifference(animators, rigs));
        // There is no tolerance: the largest difference must be exactly 0 to go on. Zeros of
        // opposite sign still count as equal.
        if (!(difference <= 0))
        {
            state.SkipWithError("the floor's poses and motions differ from the engine's");
            return;
        }
    }
    // Only the floor runs here, on the state the check left. The time goes on growing, but the
    // clamp in FramesAt keeps the clips within their range, so the work per update stays the same.
    for (auto _ : state)
    {
        frame();
        // The results are not read after the loop, so these calls and the memory clobber keep the
        // compiler from dropping the writes and the arithmetic behind them.
        benchmark::DoNotOptimize(animators.data());
        benchmark::DoNotOptimize(groups.data());
        benchmark::ClobberMemory();
    }
    // Reached only when the check has passed, so it reports the difference that was accepted.
    state.counters["vs_engine"] = difference;
}
BENCHMARK(BM_HumanEvaluationArithmeticFloor)->ArgName("lanes")->Arg(4)->Arg(1)->Unit(benchmark::kMicrosecond);

namespace
{
// ----- The generic evaluation's arithmetic -------------------------------------------------------------

// Where each bone's rotation is in the generic clips' curves (the same in both), and its default.
struct GenericLayout
{
    // The first of a rotation's four neighbouring curves, which one Sample reads together as x, y,
    // z and w.
    std::vector<int32_t> curve;
    std::vector<float4> defaults;
};

// Accepts clips that animate the rotations and nothing else, with all rotations bound to the same
// curves in both. The frames can then walk one list of curves with no test per bone. The layout is
// appended to, so it must come in empty.
bool BuildGenericLayout(const HumanoidAssets& assets, const ValueArray& defaults, GenericLayout& g)
{
    const AnimationSet& set = *assets.bindings->m_AnimationSet;
    const uint32_t count = defaults.m_QuaternionValues.count;
    for (int l = 0; l < kLeaves; ++l)
    {
        const AnimationSet::Clip& entry = set.m_ClipConstant[l];
        const int16_t* table = entry.m_Bindings[AnimationSet::kQuaternionBindings];
        // A missing table means that the clip binds nothing of the kind. Where there is one, an
        // entry of 0 or more is a bound value, which the floor has no step for.
        for (int kind = 0; kind < AnimationSet::kBindingKindCount; ++kind)
            if (kind != AnimationSet::kQuaternionBindings && entry.m_Bindings[kind] != nullptr)
                for (uint32_t i = 0; i < (kind == AnimationSet::kPositionBindings ? defaults.m_PositionValues.count
                                          : kind == AnimationSet::kScaleBindings  ? defaults.m_ScaleValues.count
                                          : kind == AnimationSet::kFloatBindings  ? defaults.m_FloatValues.count
                                                                                  : defaults.m_IntValues.count);
                     ++i)
                    if (entry.m_Bindings[kind][i] >= 0)
                        return false;
        if (table == nullptr)
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            // The first clip writes the list and the second is compared with it. For the first
            // clip the comparison below is with itself, so there only the test for an unbound
            // rotation counts.
            if (l == 0)
                g.curve.push_back(table[i]);
            if (table[i] < 0 || table[i] != g.curve[i])
                return false;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
        g.defaults.push_back(defaults.m_QuaternionValues[i]);
    return true;
}

struct GenericFloorAnimator
{
    // The tree's parameter and the state's normalized time, as in HumanFloorAnimator. The
    // rotations beside them must have their full size before a frame runs, because the frames
    // write through the pointer and do not grow the vector.
    float speed, time;
    std::vector<float4> rotations;
};

// Dot4's sum, x, y, z then w, in one register.
[[gnu::always_inline]] inline float Dot4Packed(__m128 a, __m128 b)
{
    // The products are made at once but added one by one, as the order of the additions decides
    // the rounding. For (1, 2, 3, 4) and four ones the sum goes 3, 6, 10. The additions touch the
    // lowest float alone, which is the one returned.
    const __m128 products = _mm_mul_ps(a, b);
    __m128 dot = _mm_add_ss(products, packed::Broadcast(products, 1));
    dot = _mm_add_ss(dot, packed::Broadcast(products, 2));
    return _mm_cvtss_f32(_mm_add_ss(dot, packed::Broadcast(products, 3)));
}

// One update of each animator: advance the state, then for each rotation sum the leaves' samples
// and the default's share and normalize. No earlier frame is needed, as no motion is computed, so
// kPrevious is false.
[[gnu::noinline]] void GenericFloorFrame(const FloorState& s, const GenericLayout& g, GenericFloorAnimator* animators, int count)
{
    const size_t rotations = g.curve.size();
    for (int i = 0; i < count; ++i)
    {
        GenericFloorAnimator& out = animators[i];
        LeafFrames leaves[kLeaves];
        StateUpdate<false>(s, out.speed, out.time, leaves);
        float sum = 0;
        for (const LeafFrames& leaf : leaves)
            sum += leaf.weight;
        // The share that goes to the default rotation when the weights fall short: a sum of 0.75
        // leaves 0.25. A sum of 1 or more leaves 0.
        const float rest = sum < 1 ? 1 - sum : 0;
        __m128 f[kLeaves];
        // The fractions are the same for all rotations of an animator, so they are spread over
        // registers once, before the loop.
        for (int l = 0; l < kLeaves; ++l)
            f[l] = _mm_set1_ps(leaves[l].fraction);
        float4* result = out.rotations.data();
        for (size_t r = 0; r < rotations; ++r)
        {
            const int32_t c = g.curve[r];
            __m128 accumulator = _mm_setzero_ps();
            auto add = [&](__m128 q, float w) {
                // Adds the rotation on the near side of the sum so far. The sign depends on what
                // has been added already, so the leaves must come in order and the default last.
                accumulator = _mm_add_ps(accumulator, _mm_mul_ps(q, _mm_set1_ps(Dot4Packed(accumulator, q) < 0 ? -w : w)));
            };
            for (int l = 0; l < kLeaves; ++l)
                add(Sample(leaves[l].a + c, leaves[l].b + c, f[l]), leaves[l].weight);
            // With full weights the default is not loaded at all.
            if (rest > 0)
                add(packed::Load(g.defaults[r]), rest);
            _mm_storeu_ps(&result[r].x, packed::QuatNormalize(accumulator));
        }
    }
}

// Four animators a register: each lane's rotation sampled in one, then the four turned into lanes.
struct GenericFloorGroup
{
    float speed[4], time[4];
    // Element r holds rotation r of all four animators, a lane each.
    std::vector<Vec4> rotations;
};

// The same update for four animators. The states advance one by one and the samples are read per
// animator, then the sums, the signs and the normalization are shared in lanes.
[[gnu::noinline]] void GenericFloorFrameLanes(const FloorState& s, const GenericLayout& g, GenericFloorGroup* groups, int count)
{
    const size_t rotations = g.curve.size();
    const __m128 zero = _mm_setzero_ps();
    for (int i = 0; i < count; ++i)
    {
        GenericFloorGroup& out = groups[i];
        LeafFrames leaves[4][kLeaves];
        for (int k = 0; k < 4; ++k)
            StateUpdate<false>(s, out.speed[k], out.time[k], leaves[k]);
        __m128 w[kLeaves], sum = zero;
        __m128 f[4][kLeaves];
        for (int l = 0; l < kLeaves; ++l)
        {
            for (int k = 0; k < 4; ++k)
            {
                LaneOf(w[l], k) = leaves[k][l].weight;
                f[k][l] = _mm_set1_ps(leaves[k][l].fraction);
            }
            sum = _mm_add_ps(sum, w[l]);
        }
        const __m128 one = _mm_set1_ps(1.0f), under = _mm_cmplt_ps(sum, one);
        // The mask clears the lanes whose sum is 1 or more, which gives the 0 of the one-animator
        // path without a branch.
        const __m128 rest = _mm_and_ps(under, _mm_sub_ps(one, sum));
        // Found once per group: when no lane has weight left, the default's step is skipped for
        // all the rotations.
        const bool anyRest = _mm_movemask_ps(_mm_cmpgt_ps(rest, zero)) != 0;
        Vec4* result = out.rotations.data();
        for (size_t r = 0; r < rotations; ++r)
        {
            const int32_t c = g.curve[r];
            Vec4 accumulator{zero, zero, zero, zero};
            for (int l = 0; l < kLeaves; ++l)
            {
                // Each register first holds one animator's x, y, z and w, as its samples lie in
                // memory at its own frames. The transpose then gathers the four x in one register,
                // the four y in the next and so on, the form AddNear expects.
                Vec4 q{Sample(leaves[0][l].a + c, leaves[0][l].b + c, f[0][l]), Sample(leaves[1][l].a + c, leaves[1][l].b + c, f[1][l]),
                       Sample(leaves[2][l].a + c, leaves[2][l].b + c, f[2][l]), Sample(leaves[3][l].a + c, leaves[3][l].b + c, f[3][l])};
                _MM_TRANSPOSE4_PS(q.x, q.y, q.z, q.w);
                accumulator = AddNear(accumulator, q, w[l]);
            }
            if (anyRest)
            {
                const Vec4 with = AddNear(accumulator, Splat(g.defaults[r]), rest);
                // The default has been added in all four lanes, but a lane without rest takes back
                // its earlier sum, just as the one-animator path skips the addition for it.
                const __m128 on = _mm_cmpgt_ps(rest, zero);
                accumulator = {lanes::Select(on, with.x, accumulator.x), lanes::Select(on, with.y, accumulator.y),
                               lanes::Select(on, with.z, accumulator.z), lanes::Select(on, with.w, accumulator.w)};
            }
            result[r] = lanes::Normalize(accumulator);
        }
    }
}

// The largest difference between the floor's rotations and the engine's output, every other value of which
// must be its default (nothing the floor leaves out writes them); NaN when any is not finite.
float GenericDifference(const std::vector<GenericFloorAnimator>& floor, const std::vector<std::unique_ptr<EngineRig>>& rigs)
{
    float most = 0;
    for (size_t i = 0; i < floor.size(); ++i)
    {
        const ValueArray& out = *rigs[i]->output;
        // The values the floor does not compute are compared with the rig's defaults, so a clip
        // that moved a position, scale or float would show up as a difference.
        const ValueArray& defaults = *rigs[i]->defaults;
        for (uint32_t r = 0; r < out.m_QuaternionValues.count; ++r)
            most = std::max(most, Difference(floor[i].rotations[r], out.m_QuaternionValues[r]));
        for (uint32_t p = 0; p < out.m_PositionValues.count; ++p)
            most = std::max(most, Difference(defaults.m_PositionValues[p], out.m_PositionValues[p]));
        for (uint32_t p = 0; p < out.m_ScaleValues.count; ++p)
            most = std::max(most, Difference(defaults.m_ScaleValues[p], out.m_ScaleValues[p]));
        for (uint32_t p = 0; p < out.m_FloatValues.count; ++p)
            most = std::max(most, Difference(defaults.m_FloatValues[p], out.m_FloatValues[p]));
        if (std::isnan(most))
            return NAN;
    }
    return most;
}
} // namespace

// The generic evaluation's arithmetic for the 100 animators of BM_GenericAnimatorsOnHumanoidSkeletons; an
// animator at a time, a rotation is one register.
static void BM_GenericEvaluationArithmeticFloor(benchmark::State& state)
{
    const HumanoidAssets& assets = bench::SharedHumanoidAssets(false);
    auto rigs = SettledRigs(false);
    FloorState s;
    GenericLayout g;
    // The first rig's defaults serve for the layout of all rigs, and the later comparison tests
    // the results against each rig's own output.
    if (rigs.empty() || rigs.size() % 4 != 0 || !BuildFloorState(assets, s) || !BuildGenericLayout(assets, *rigs[0]->defaults, g))
    {
        state.SkipWithError("the floor is written for the benchmark's idle animators");
        return;
    }
    std::vector<GenericFloorAnimator> animators(rigs.size());
    for (size_t i = 0; i < rigs.size(); ++i)
    {
        animators[i].speed = rigs[i]->memory->m_Values->m_FloatValues[0];
        animators[i].time = rigs[i]->memory->m_StateMachineMemory[0]->m_CurrentStatePreviousTime;
        // Sized here, once, which also keeps allocation out of the timed loop.
        animators[i].rotations.resize(g.curve.size());
    }
    std::vector<GenericFloorGroup> groups(rigs.size() / 4);
    for (size_t i = 0; i < groups.size(); ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Lane k of group i is animator 4i + k, the same order in which the results are
            // scattered back below.
            groups[i].speed[k] = animators[4 * i + size_t(k)].speed;
            groups[i].time[k] = animators[4 * i + size_t(k)].time;
        }
        groups[i].rotations.resize(g.curve.size());
    }
    const bool inLanes = state.range(0) == 4;
    float difference = 0;
    for (int update = 0; update < 3; ++update)
    {
        for (auto& rig : rigs)
            rig->Evaluate();
        if (inLanes)
        {
            GenericFloorFrameLanes(s, g, groups.data(), int(groups.size()));
            // Brings the lanes' rotations back for the comparison. The time is not copied, as the
            // groups advance their own and the animators' is not used in this variant.
            for (size_t i = 0; i < groups.size(); ++i)
                for (size_t r = 0; r < g.curve.size(); ++r)
                    lanes::Scatter(groups[i].rotations[r], animators[4 * i].rotations[r], animators[4 * i + 1].rotations[r],
                                   animators[4 * i + 2].rotations[r], animators[4 * i + 3].rotations[r]);
        }
        else
            GenericFloorFrame(s, g, animators.data(), int(animators.size()));
        difference = std::max(difference, GenericDifference(animators, rigs));
        // As for the human floor, the difference has to be exactly 0 in each of the three rounds
        // before anything is timed.
        if (!(difference <= 0))
        {
            state.SkipWithError("the floor's rotations differ from the engine's");
            return;
        }
    }
    // Times the floor alone, without the scattering back, so the lanes' figure covers the
    // arithmetic in the layout it was written for.
    for (auto _ : state)
    {
        if (inLanes)
            GenericFloorFrameLanes(s, g, groups.data(), int(groups.size()));
        else
            GenericFloorFrame(s, g, animators.data(), int(animators.size()));
        benchmark::DoNotOptimize(animators.data());
        benchmark::DoNotOptimize(groups.data());
        benchmark::ClobberMemory();
    }
    state.counters["vs_engine"] = difference;
}
BENCHMARK(BM_GenericEvaluationArithmeticFloor)->ArgName("lanes")->Arg(4)->Arg(1)->Unit(benchmark::kMicrosecond);
