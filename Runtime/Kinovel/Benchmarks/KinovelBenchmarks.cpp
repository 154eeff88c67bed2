// One evaluation of the two-layer test controller in its moving state (a 2D tree of 5 clips, each 30
// curves on 10 transform positions): state machines, clip sampling and value blending into the animated
// values, against a plain loop sampling and blending the same curves with the same weights.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Kinovel/Benchmarks/HumanoidRigs.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;

namespace
{
constexpr uint32_t kCurves = 30;

struct Rig
{
    memory::ChainedAllocator allocator{1 << 16};
    ControllerConstant* controller = fixtures::BuildTestController(allocator);
    std::vector<CurveBinding> curves;
    ControllerClipBindings* bindings = nullptr;
    ControllerMemory* memory = nullptr;
    ControllerWorkspace* workspace = nullptr;
    std::vector<ClipMemory*> clipMemories;
    ValueArray* defaults = nullptr;
    ValueArray* output = nullptr;
    GotoStateInfo requests[2];

    Rig()
    {
        for (uint32_t i = 0; i < kCurves / 3; ++i)
            curves.push_back({Crc32("bone" + std::to_string(i)), CurveBinding::kPosition, 0, CurveBinding::kTransformClass, 0, 0});
        std::vector<ClipBindingSource> sources;
        for (uint32_t c = 0; c < GetLeafCount(*controller); ++c)
            sources.push_back({fixtures::BuildDenseClip(allocator, kCurves, 31), curves.data(), uint32_t(curves.size())});
        bindings = BuildControllerClipBindings(controller, sources.data(), uint32_t(sources.size()), allocator);
        const AnimationSet& set = *bindings->m_AnimationSet;
        memory = CreateControllerMemory(*controller, set, allocator);
        workspace = CreateControllerWorkspace(*controller, set, allocator);
        clipMemories.resize(set.m_ClipCount);
        CreateClipMemories(set, clipMemories.data(), allocator);
        defaults = CreateValueArray(*set.m_AnimatedValues, allocator);
        output = CreateValueArray(*set.m_AnimatedValues, allocator);
        memory->m_StateMachineMemory[0]->m_CurrentStateIndex = 1; // Move
        memory->m_Values->m_FloatValues[0] = 0.4f;                // Speed
        memory->m_Values->m_FloatValues[1] = 0.3f;                // Direction
    }
    void Step()
    {
        const ControllerInput input{1.0f / 60, requests};
        EvaluateControllerStateMachines(*controller, *bindings->m_AnimationSet, input, *memory, *workspace);
        EvaluateController({controller, bindings->m_AnimationSet, defaults}, input, *memory, *workspace, clipMemories.data(), *output);
    }
};
} // namespace

static void BM_KinovelTwoLayerController(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
    {
        rig.Step();
        benchmark::DoNotOptimize(rig.output->m_PositionValues.begin());
    }
}
BENCHMARK(BM_KinovelTwoLayerController);

// The same curves sampled and blended with the weights the tree gives, without the controller.
static void BM_PlainSampleAndBlend(benchmark::State& state)
{
    Rig rig;
    rig.Step();
    const MotionLeafList& leaves = rig.workspace->m_StateMachineOutput[0]->m_CurrentState.m_MotionLeafListArray[0];
    const AnimationSet& set = *rig.bindings->m_AnimationSet;
    std::vector<const float*> samples;
    std::vector<float> weights;
    for (uint32_t l = 0; l < leaves.m_Count; ++l)
    {
        samples.push_back(set.m_ClipConstant[leaves.m_LeafIndexArray[l]].m_Clip->m_Clip->m_DenseClip.m_SampleArray.begin());
        weights.push_back(leaves.m_WeightArray[l]);
    }
    std::vector<float> out(kCurves);
    float time = 0;
    for (auto _ : state)
    {
        const float x = time * 30;
        const int frame = int(x);
        const float fraction = x - float(frame);
        std::fill(out.begin(), out.end(), 0.0f);
        for (size_t l = 0; l < samples.size(); ++l)
        {
            const float* a = samples[l] + frame * kCurves;
            const float* b = a + kCurves;
            for (uint32_t c = 0; c < kCurves; ++c)
                out[c] += weights[l] * (a[c] + fraction * (b[c] - a[c]));
        }
        benchmark::DoNotOptimize(out.data());
        time += 1.0f / 60;
        if (time > 0.9f)
            time = 0;
    }
    state.counters["leaves"] = double(samples.size());
}
BENCHMARK(BM_PlainSampleAndBlend);

// ----- 100 humanoids: the human pipeline against the generic evaluation on the same skeletons -------------

namespace
{
using bench::HumanoidRig;
using bench::MakeHumanoids;

// The human steps of every rig, the animators' chains side by side.
struct StepBatch
{
    std::vector<AvatarStepEntry> entries;
    explicit StepBatch(const std::vector<std::unique_ptr<HumanoidRig>>& rigs)
    {
        for (const auto& rig : rigs)
            entries.push_back(rig->Steps());
    }
    void Run(const std::vector<std::unique_ptr<HumanoidRig>>& rigs)
    {
        for (const auto& rig : rigs)
            rig->SetGoals();
        const auto count = uint32_t(entries.size());
        AvatarRetargetSteps(entries.data(), count);
        AvatarIKSteps(entries.data(), count);
        AvatarAfterIKSteps(entries.data(), count);
        for (const auto& rig : rigs)
            benchmark::DoNotOptimize(rig->avatarOutput->m_SkeletonPoseOutput->m_X.begin());
    }
};
} // namespace

// One frame of 100 humanoid animators: evaluation of human clips, then retarget, IK and twist.
static void BM_HumanoidAnimators(benchmark::State& state)
{
    auto rigs = MakeHumanoids(true);
    for (auto _ : state)
        for (auto& rig : rigs)
        {
            rig->Evaluate();
            rig->HumanSteps();
            benchmark::DoNotOptimize(rig->avatarOutput->m_SkeletonPoseOutput->m_X.begin());
        }
}
BENCHMARK(BM_HumanoidAnimators)->Unit(benchmark::kMicrosecond);

// The human steps alone (retarget, look-at and hand IK, twist, the carry into the avatar pose).
static void BM_HumanoidStepsOnly(benchmark::State& state)
{
    auto rigs = MakeHumanoids(true);
    for (auto& rig : rigs)
        rig->Evaluate();
    for (auto _ : state)
        for (auto& rig : rigs)
        {
            rig->HumanSteps();
            benchmark::DoNotOptimize(rig->avatarOutput->m_SkeletonPoseOutput->m_X.begin());
        }
}
BENCHMARK(BM_HumanoidStepsOnly)->Unit(benchmark::kMicrosecond);

// Evaluation, then the human steps of all 100 together, as the animators' phases run them.
static void BM_HumanoidAnimatorsInBatches(benchmark::State& state)
{
    auto rigs = MakeHumanoids(true);
    StepBatch batch(rigs);
    for (auto _ : state)
    {
        for (auto& rig : rigs)
            rig->Evaluate();
        batch.Run(rigs);
    }
}
BENCHMARK(BM_HumanoidAnimatorsInBatches)->Unit(benchmark::kMicrosecond);

static void BM_HumanoidStepsOnlyInBatches(benchmark::State& state)
{
    auto rigs = MakeHumanoids(true);
    for (auto& rig : rigs)
        rig->Evaluate();
    StepBatch batch(rigs);
    for (auto _ : state)
        batch.Run(rigs);
}
BENCHMARK(BM_HumanoidStepsOnlyInBatches)->Unit(benchmark::kMicrosecond);

// The same 100 animators, generic: clips turning each of the 24 bones, no human steps.
static void BM_GenericAnimatorsOnHumanoidSkeletons(benchmark::State& state)
{
    auto rigs = MakeHumanoids(false);
    for (auto _ : state)
        for (auto& rig : rigs)
        {
            rig->Evaluate();
            benchmark::DoNotOptimize(rig->output->m_QuaternionValues.begin());
        }
}
BENCHMARK(BM_GenericAnimatorsOnHumanoidSkeletons)->Unit(benchmark::kMicrosecond);
