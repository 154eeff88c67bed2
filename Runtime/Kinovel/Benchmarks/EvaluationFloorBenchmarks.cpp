// The least the evaluation of 100 humanoid animators can cost: its arithmetic alone, from arrays laid out
// for it, against which BM_HumanoidAnimatorsInBatches and BM_GenericAnimatorsOnHumanoidSkeletons are read.
// The benchmark's animators settle in the controller's idle state (the moving state's exit time sends them
// there on the second update and the speed 0.4 keeps them there): a 1D tree of two clips. Each floor does
// what that state's update computes into the output it makes, each operation as the engine does it and in
// its order: the tree's weights, the state's time, the leaves' curve samples with their interpolation and
// their weighted sums; the human one also each leaf's body and motion and the blended pose and motion.
// Checked against the engine's own output before it is timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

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
constexpr int kAnimators = 100;
constexpr int kLeaves = 2;
constexpr float kDeltaTime = 1.0f / 60;

// ----- The benchmark's animators through the engine, for the floors' inputs and their check ---------------

// As KinovelBenchmarks.cpp's humanoid assets: human clips (the body's height and all 52 muscles) or generic
// clips (a rotation of each of the 23 bones below the root).
struct EngineAssets
{
    memory::ChainedAllocator allocator{1 << 18};
    ControllerConstant* controller = fixtures::BuildTestController(allocator);
    AvatarConstant* avatar = fixtures::BuildHumanoid(allocator);
    AvatarFrames* frames = CreateAvatarFrames(*avatar, allocator);
    std::vector<CurveBinding> curves;
    ControllerClipBindings* bindings = nullptr;

    explicit EngineAssets(bool humanClips)
    {
        for (auto& layer : controller->m_LayerArray)
            layer->m_BodyMask = FullHumanPoseMask();
        std::vector<std::pair<int, std::vector<float>>> channels;
        if (humanClips)
        {
            channels.push_back({kRootTChannel + 1, {0.9f, 0.95f}});
            for (int m = 0; m < human::kMuscleCount; ++m)
                channels.push_back({kMuscleChannel + m, {0.3f * std::sin(float(m)), 0.3f * std::cos(float(m))}});
        }
        else
        {
            const Skeleton& skeleton = *avatar->m_AvatarSkeleton;
            for (uint32_t node = 1; node < skeleton.NodeCount(); ++node)
                curves.push_back({skeleton.m_ID[node], CurveBinding::kRotation, 0, CurveBinding::kTransformClass, 0, 0});
            for (size_t c = 0; c < curves.size(); ++c)
                for (int k = 0; k < 4; ++k)
                    channels.push_back({int(4 * c + size_t(k)), {k == 3 ? 1.0f : 0.1f, k == 3 ? 1.0f : -0.1f}});
        }
        std::vector<ClipBindingSource> sources;
        for (uint32_t c = 0; c < GetLeafCount(*controller); ++c)
        {
            ClipMuscleConstant* clip = humanClips ? fixtures::BuildMuscleClip(allocator, channels, 30)
                                                  : fixtures::BuildDenseClip(allocator, uint32_t(channels.size()), 31);
            sources.push_back({clip, curves.data(), uint32_t(curves.size())});
        }
        bindings = BuildControllerClipBindings(controller, sources.data(), uint32_t(sources.size()), allocator);
    }
};

struct EngineRig
{
    memory::ChainedAllocator allocator{1 << 16};
    const EngineAssets& assets;
    bool isHuman;
    ControllerMemory* memory = nullptr;
    ControllerWorkspace* workspace = nullptr;
    std::vector<ClipMemory*> clipMemories;
    ValueArray* defaults = nullptr;
    ValueArray* output = nullptr;
    GotoStateInfo requests[2];
    AvatarInput* input = nullptr;
    AvatarMemory* avatarMemory = nullptr;
    AvatarWorkspace* avatarWorkspace = nullptr;
    AvatarOutput* avatarOutput = nullptr;
    AvatarEvaluation human;

    EngineRig(const EngineAssets& a, bool humanClips) : assets(a), isHuman(humanClips)
    {
        const AnimationSet& set = *a.bindings->m_AnimationSet;
        const AvatarConstant* humanAvatar = humanClips ? a.avatar : nullptr;
        memory = CreateControllerMemory(*a.controller, set, allocator, humanAvatar);
        workspace = CreateControllerWorkspace(*a.controller, set, allocator, humanAvatar);
        clipMemories.resize(set.m_ClipCount);
        CreateClipMemories(set, clipMemories.data(), allocator);
        defaults = CreateValueArray(*set.m_AnimatedValues, allocator);
        output = CreateValueArray(*set.m_AnimatedValues, allocator);
        input = CreateAvatarInput(allocator);
        avatarMemory = CreateAvatarMemory(allocator);
        avatarWorkspace = CreateAvatarWorkspace(*a.avatar, allocator, a.frames);
        avatarOutput = CreateAvatarOutput(*a.avatar, true, allocator);
        human = {a.avatar, input, avatarOutput, avatarMemory, avatarWorkspace};
        memory->m_StateMachineMemory[0]->m_CurrentStateIndex = 1; // Move
        memory->m_Values->m_FloatValues[0] = 0.4f;                // Speed
        memory->m_Values->m_FloatValues[1] = 0.3f;                // Direction
    }
    void Evaluate()
    {
        const ControllerInput controllerInput{kDeltaTime, requests};
        const AnimationSet& set = *assets.bindings->m_AnimationSet;
        EvaluateControllerStateMachines(*assets.controller, set, controllerInput, *memory, *workspace);
        EvaluateController({assets.controller, &set, defaults}, controllerInput, *memory, *workspace, clipMemories.data(), *output,
                           isHuman ? &human : nullptr);
    }
    // Whether the rig plays the idle state's two leaves, as the floors are written for.
    bool Settled() const
    {
        const StateMachineMemory& machine = *memory->m_StateMachineMemory[0];
        const StateMachineOutput& out = *workspace->m_StateMachineOutput[0];
        const MotionLeafList& leaves = out.m_CurrentState.m_MotionLeafListArray[0];
        return machine.m_CurrentStateIndex == 0 && !machine.m_InTransition && !machine.m_InInterruptedTransition &&
               leaves.m_Count == kLeaves && leaves.m_LeafIndexArray[0] == 0 && leaves.m_LeafIndexArray[1] == 1 &&
               out.m_NextState.m_MotionLeafListArray[0].m_Count == 0 && memory->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray[0] == 0;
    }
};

std::vector<std::unique_ptr<EngineRig>> SettledRigs(const EngineAssets& assets, bool human)
{
    std::vector<std::unique_ptr<EngineRig>> rigs;
    for (int i = 0; i < kAnimators; ++i)
    {
        rigs.push_back(std::make_unique<EngineRig>(assets, human));
        for (int frame = 0; frame < 200; ++frame)
            rigs.back()->Evaluate();
        if (!rigs.back()->Settled())
            return {};
    }
    return rigs;
}

// ----- What the idle state's update reads, laid out once -----------------------------------------------

// The state, its tree and its two clips' timing: every clip of the benchmark is dense, not looped.
struct FloorState
{
    float thresholds[kLeaves];
    float lengths[kLeaves]; // each leaf's clip length times its node's duration, unsigned
    float speed;
    float start[kLeaves], stop[kLeaves], begin[kLeaves], rate[kLeaves];
    int32_t frames[kLeaves];
    uint32_t curves[kLeaves];
    const float* samples[kLeaves];
};

bool BuildFloorState(const EngineAssets& assets, FloorState& s)
{
    const ControllerConstant& controller = *assets.controller;
    const StateConstant& idle = *controller.m_StateMachineArray[0]->m_StateConstantArray[0];
    const BlendTreeConstant* tree = idle.GetBlendTree(0);
    if (tree == nullptr || tree->m_NodeArray.count != 3 || tree->m_NodeArray[0]->m_BlendType != kSimple1D || idle.m_Speed <= 0 ||
        idle.m_CycleOffset != 0 || idle.m_Mirror)
        return false;
    const BlendTreeNodeConstant& blend = *tree->m_NodeArray[0];
    s.speed = std::fabs(idle.m_Speed);
    const AnimationSet& set = *assets.bindings->m_AnimationSet;
    for (int l = 0; l < kLeaves; ++l)
    {
        const BlendTreeNodeConstant& leaf = *tree->m_NodeArray[1 + l];
        const ClipMuscleConstant& clip = *set.m_ClipConstant[l].m_Clip;
        const DenseClip& dense = clip.m_Clip->m_DenseClip;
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
    const float clipTime = s.start[l] + (s.stop[l] - s.start[l]) * std::clamp(time, 0.0f, 1.0f);
    const float x = (clipTime - s.begin[l]) * s.rate[l];
    float whole;
    fraction = std::modf(x, &whole);
    if (std::isnan(whole))
        whole = fraction = 0;
    const int32_t last = std::max(s.frames[l] - 1, 0);
    const int32_t i = int32_t(std::clamp(whole, -1.0f, float(last)));
    const int32_t fa = std::clamp(i, 0, last), fb = std::clamp(i + 1, 0, last);
    if (whole < -1 || whole > float(last))
        fraction = 0;
    a = s.samples[l] + size_t(fa) * s.curves[l];
    b = s.samples[l] + size_t(fb) * s.curves[l];
}

template <bool kPrevious>
[[gnu::always_inline]] inline void StateUpdate(const FloorState& s, float parameter, float& time, LeafFrames* leaves)
{
    float weights[kLeaves];
    GetWeightsSimple1D(s.thresholds, kLeaves, weights, parameter);
    float duration = 0;
    for (int l = 0; l < kLeaves; ++l)
    {
        leaves[l].weight = weights[l] * 1.0f;
        duration += s.lengths[l] * leaves[l].weight;
    }
    duration = duration / s.speed;
    const float previous = time;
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
    xform missingGoal;
};

bool BuildHumanLayout(const EngineAssets& assets, HumanLayout& h)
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
            const int32_t expected = c == kRootTChannel + 1 ? h.height : muscle ? h.muscle0 + (c - kMuscleChannel) : -1;
            if (clip.m_IndexArray[c] != expected)
                return false;
        }
        if (clip.m_LoopBlend || clip.m_HeightFromFeet || clip.m_KeepOriginalPositionY || clip.m_KeepOriginalPositionXZ ||
            clip.m_KeepOriginalOrientation || clip.m_Level != h.level || clip.m_OrientationOffsetY != first.m_OrientationOffsetY)
            return false;
    }
    h.bodyQ = QuatNormalize({0, 0, 0, 1});
    const float4 yaw = QuatNormalize({0, h.bodyQ.y, 0, h.bodyQ.w});
    const float half = std::clamp(first.m_OrientationOffsetY * 0.017453292f * 0.5f, -1.5707954f, 1.5707954f);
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
    xform avatarX;
    // Each leaf's goal scales: a missing goal's curves set its translation and rotation only, so its scale is
    // what the leaf's pose held before (the transition's blend copied into the first).
    float4 goalScale[kLeaves][human::kLastGoal];
    float speed, time;
};

[[gnu::always_inline]] inline __m128 Sample(const float* a, const float* b, __m128 f)
{
    const __m128 from = _mm_loadu_ps(a);
    return _mm_add_ps(from, _mm_mul_ps(f, _mm_sub_ps(_mm_loadu_ps(b), from)));
}
[[gnu::always_inline]] inline float Sample(const float* a, const float* b, float f, int32_t c) { return a[c] + f * (b[c] - a[c]); }

// sum.t += x.t w and sum.q += x.q (+-w by the sign of their dot), as the poses' and motions' blends sum.
[[gnu::always_inline]] inline void AddWeighted(__m128& t, __m128& q, const xform& x, float w)
{
    const __m128 xq = packed::Load(x.q);
    t = _mm_add_ps(t, _mm_mul_ps(packed::Load(x.t), _mm_set1_ps(w)));
    const float4 sum = packed::Store(q, q, q).q;
    q = _mm_add_ps(q, _mm_mul_ps(xq, _mm_set1_ps(Dot4(sum, x.q) < 0 ? -w : w)));
}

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
        __m128 rootT = zero, rootQ = zero, rootS = zero, dxT = zero, dxQ = zero;
        __m128 goalT[human::kLastGoal], goalQ[human::kLastGoal], goalS[human::kLastGoal];
        for (int g = 0; g < human::kLastGoal; ++g)
            goalT[g] = goalQ[g] = goalS[g] = zero;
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
            const float before = Sample(leaf.previousA, leaf.previousB, leaf.previousFraction, h.height);
            const xform body{{0, height, 0, 0}, h.bodyQ, {1, 1, 1, 1}};
            const xform C{{0, height + h.level, 0, 0}, h.motionQ, {1, 1, 1, 1}};
            const xform P{{0, before + h.level, 0, 0}, h.motionQ, {1, 1, 1, 1}};
            const xform dx = XformInvMulPacked(P, C);
            const xform root = XformInvMulPacked(C, body);
            AddWeighted(rootT, rootQ, root, w);
            rootS = _mm_add_ps(rootS, _mm_mul_ps(Load(root.s), weight));
            for (int g = 0; g < human::kLastGoal; ++g)
            {
                const xform goal = XformMulPacked(root, {h.missingGoal.t, h.missingGoal.q, out.goalScale[l][g]});
                out.goalScale[l][g] = goal.s;
                AddWeighted(goalT[g], goalQ[g], goal, w);
                goalS[g] = _mm_add_ps(goalS[g], _mm_mul_ps(Load(goal.s), weight));
            }
            AddWeighted(dxT, dxQ, dx, w);
        }
        for (int m = 0; m < kMuscleVectors; ++m)
            out.muscles[m] = muscles[m];
        const float poseRest = 1 - (sum < 0 ? 0 : sum > 1 ? 1 : sum);
        const __m128 poseW = _mm_setr_ps(0, 0, 0, poseRest);
        out.root = Store(rootT, QuatNormalize(_mm_add_ps(rootQ, poseW)), rootS);
        for (int g = 0; g < human::kLastGoal; ++g)
            out.goals[g] = Store(goalT[g], QuatNormalize(_mm_add_ps(goalQ[g], poseW)), goalS[g]);
        const float motionRest = std::clamp(1 - sum, 0.0f, 1.0f);
        out.dx = Store(dxT, QuatNormalize(_mm_add_ps(dxQ, _mm_setr_ps(0, 0, 0, motionRest))), one);
        // The body placed where the root moves to.
        const xform scaled{out.dx.t * scale, out.dx.q, out.dx.s};
        out.bodyX = XformMulPacked(out.avatarX, scaled);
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
        for (const HumanPose* pose : {rig.avatarOutput->m_HumanPoseOutput, rig.avatarOutput->m_HumanPoseBaseOutput})
        {
            most = std::max(most, Difference(a.root, pose->m_RootX));
            for (int g = 0; g < human::kLastGoal; ++g)
                most = std::max(most, Difference(a.goals[g], pose->m_GoalArray[g].m_X));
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

// The human evaluation's arithmetic for the 100 animators of BM_HumanoidAnimatorsInBatches, an animator at
// a time, the muscles four to a register.
static void BM_HumanEvaluationArithmeticFloor(benchmark::State& state)
{
    static EngineAssets assets(true);
    auto rigs = SettledRigs(assets, true);
    FloorState s;
    HumanLayout h;
    if (rigs.empty() || !BuildFloorState(assets, s) || !BuildHumanLayout(assets, h))
    {
        state.SkipWithError("the floor is written for the benchmark's idle animators");
        return;
    }
    const float scale = assets.avatar->m_Human->m_Scale;
    std::vector<HumanFloorAnimator> animators(rigs.size());
    for (size_t i = 0; i < rigs.size(); ++i)
    {
        animators[i].speed = rigs[i]->memory->m_Values->m_FloatValues[0];
        animators[i].time = rigs[i]->memory->m_StateMachineMemory[0]->m_CurrentStatePreviousTime;
        animators[i].avatarX = rigs[i]->avatarMemory->m_AvatarX;
        for (int l = 0; l < kLeaves; ++l)
            for (int g = 0; g < human::kLastGoal; ++g)
                animators[i].goalScale[l][g] = rigs[i]->workspace->m_BlendHumanPoses[l]->m_GoalArray[g].m_X.s;
    }
    // A few updates of both from the same state, every one compared.
    float difference = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        for (auto& rig : rigs)
            rig->Evaluate();
        HumanFloorFrame(s, h, scale, animators.data(), int(animators.size()));
        difference = std::max(difference, HumanDifference(animators, rigs));
        if (!(difference <= 0))
        {
            state.SkipWithError("the floor's poses and motions differ from the engine's");
            return;
        }
    }
    for (auto _ : state)
    {
        HumanFloorFrame(s, h, scale, animators.data(), int(animators.size()));
        benchmark::DoNotOptimize(animators.data());
        benchmark::ClobberMemory();
    }
    state.counters["vs_engine"] = difference;
}
BENCHMARK(BM_HumanEvaluationArithmeticFloor)->Unit(benchmark::kMicrosecond);

namespace
{
// ----- The generic evaluation's arithmetic -------------------------------------------------------------

// Where each bone's rotation is in the generic clips' curves (the same in both), and its default.
struct GenericLayout
{
    std::vector<int32_t> curve;
    std::vector<float4> defaults;
};

bool BuildGenericLayout(const EngineAssets& assets, const ValueArray& defaults, GenericLayout& g)
{
    const AnimationSet& set = *assets.bindings->m_AnimationSet;
    const uint32_t count = defaults.m_QuaternionValues.count;
    for (int l = 0; l < kLeaves; ++l)
    {
        const AnimationSet::Clip& entry = set.m_ClipConstant[l];
        const int16_t* table = entry.m_Bindings[AnimationSet::kQuaternionBindings];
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
    float speed, time;
    std::vector<float4> rotations;
};

// Dot4's sum, x, y, z then w, in one register.
[[gnu::always_inline]] inline float Dot4Packed(__m128 a, __m128 b)
{
    const __m128 products = _mm_mul_ps(a, b);
    __m128 dot = _mm_add_ss(products, packed::Broadcast(products, 1));
    dot = _mm_add_ss(dot, packed::Broadcast(products, 2));
    return _mm_cvtss_f32(_mm_add_ss(dot, packed::Broadcast(products, 3)));
}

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
        const float rest = sum < 1 ? 1 - sum : 0;
        __m128 f[kLeaves];
        for (int l = 0; l < kLeaves; ++l)
            f[l] = _mm_set1_ps(leaves[l].fraction);
        float4* result = out.rotations.data();
        for (size_t r = 0; r < rotations; ++r)
        {
            const int32_t c = g.curve[r];
            __m128 accumulator = _mm_setzero_ps();
            auto add = [&](__m128 q, float w) {
                accumulator = _mm_add_ps(accumulator, _mm_mul_ps(q, _mm_set1_ps(Dot4Packed(accumulator, q) < 0 ? -w : w)));
            };
            for (int l = 0; l < kLeaves; ++l)
                add(Sample(leaves[l].a + c, leaves[l].b + c, f[l]), leaves[l].weight);
            if (rest > 0)
                add(packed::Load(g.defaults[r]), rest);
            _mm_storeu_ps(&result[r].x, packed::QuatNormalize(accumulator));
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

// The generic evaluation's arithmetic for the 100 animators of BM_GenericAnimatorsOnHumanoidSkeletons, an
// animator at a time, a rotation to a register.
static void BM_GenericEvaluationArithmeticFloor(benchmark::State& state)
{
    static EngineAssets assets(false);
    auto rigs = SettledRigs(assets, false);
    FloorState s;
    GenericLayout g;
    if (rigs.empty() || !BuildFloorState(assets, s) || !BuildGenericLayout(assets, *rigs[0]->defaults, g))
    {
        state.SkipWithError("the floor is written for the benchmark's idle animators");
        return;
    }
    std::vector<GenericFloorAnimator> animators(rigs.size());
    for (size_t i = 0; i < rigs.size(); ++i)
    {
        animators[i].speed = rigs[i]->memory->m_Values->m_FloatValues[0];
        animators[i].time = rigs[i]->memory->m_StateMachineMemory[0]->m_CurrentStatePreviousTime;
        animators[i].rotations.resize(g.curve.size());
    }
    float difference = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        for (auto& rig : rigs)
            rig->Evaluate();
        GenericFloorFrame(s, g, animators.data(), int(animators.size()));
        difference = std::max(difference, GenericDifference(animators, rigs));
        if (!(difference <= 0))
        {
            state.SkipWithError("the floor's rotations differ from the engine's");
            return;
        }
    }
    for (auto _ : state)
    {
        GenericFloorFrame(s, g, animators.data(), int(animators.size()));
        benchmark::DoNotOptimize(animators.data());
        benchmark::ClobberMemory();
    }
    state.counters["vs_engine"] = difference;
}
BENCHMARK(BM_GenericEvaluationArithmeticFloor)->Unit(benchmark::kMicrosecond);
