// One evaluation of the test controller's moving state (a 2D tree of 5 clips of 30 curves): the state
// machine step, each played leaf's clip sampled and the leaves blended by weight, against a plain loop
// sampling and blending the same curves.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Kinovel/ClipEvaluation.h"
#include "Runtime/Kinovel/StateMachine.h"
#include "Runtime/Kinovel/Tests/KinovelTestSupport.h"

using namespace kinovel;

namespace
{
constexpr uint32_t kCurves = 30;

struct Rig
{
    memory::ChainedAllocator allocator{1 << 16};
    ControllerConstant* controller = fixtures::BuildTestController(allocator);
    const StateMachineConstant& machine = *controller->m_StateMachineArray[0];
    AnimationSet* set = CreateAnimationSet(*controller, allocator);
    ValueArray* values = CreateValueArray(*controller->m_Values, allocator);
    StateMachineMemory* memory = CreateStateMachineMemory(machine, allocator);
    StateMachineWorkspace* workspace = CreateStateMachineWorkspace(machine, set->m_LargestBlendedLeafCount, allocator);
    StateMachineOutput* output = CreateStateMachineOutput(machine, set->m_LargestBlendedLeafCount, allocator);
    std::vector<ClipMemory*> clipMemories;
    ClipOutput* clipOutput = CreateClipOutput(kCurves, allocator);
    std::vector<float> blended = std::vector<float>(kCurves);
    GotoStateInfo request;
    float timing[1] = {1};
    bool resets[4] = {};

    Rig()
    {
        for (uint32_t i = 0; i < set->m_ClipCount; ++i)
        {
            set->m_ClipConstant[i].m_Clip = fixtures::BuildDenseClip(allocator, kCurves, 31);
            clipMemories.push_back(CreateClipMemory(*set->m_ClipConstant[i].m_Clip->m_Clip, int32_t(kCurves), allocator));
        }
        workspace->m_ValueArrayConstant = controller->m_Values.Get();
        workspace->m_TriggerResetArray = resets;
        memory->m_CurrentStateIndex = 1; // Move
        values->m_FloatValues[0] = 0.4f;  // Speed
        values->m_FloatValues[1] = 0.3f;  // Direction
    }
};
} // namespace

static void BM_KinovelStateAndLeaves(benchmark::State& state)
{
    Rig rig;
    float time = 0;
    for (auto _ : state)
    {
        StateMachineInput input{1.0f / 60, rig.values, rig.timing, &rig.request};
        EvaluateStateMachine(rig.machine, input, *rig.output, *rig.memory, *rig.workspace, *rig.set);
        const MotionLeafList& leaves = rig.output->m_CurrentState.m_MotionLeafListArray[0];
        std::fill(rig.blended.begin(), rig.blended.end(), 0.0f);
        const float clipTime = rig.output->m_CurrentState.m_NormalizedTime;
        for (uint32_t l = 0; l < leaves.m_Count; ++l)
        {
            const uint32_t leaf = leaves.m_LeafIndexArray[l];
            EvaluateClip(*rig.set->m_ClipConstant[leaf].m_Clip->m_Clip, clipTime, *rig.clipMemories[leaf], *rig.clipOutput);
            for (uint32_t c = 0; c < kCurves; ++c)
                rig.blended[c] += leaves.m_WeightArray[l] * rig.clipOutput->m_Values[c];
        }
        benchmark::DoNotOptimize(rig.blended.data());
        time += 1.0f / 60;
    }
}
BENCHMARK(BM_KinovelStateAndLeaves);

// The same curves sampled and blended with the weights the tree gives, without the state machine.
static void BM_PlainSampleAndBlend(benchmark::State& state)
{
    Rig rig;
    StateMachineInput input{1.0f / 60, rig.values, rig.timing, &rig.request};
    EvaluateStateMachine(rig.machine, input, *rig.output, *rig.memory, *rig.workspace, *rig.set);
    const MotionLeafList& leaves = rig.output->m_CurrentState.m_MotionLeafListArray[0];
    std::vector<const float*> samples;
    std::vector<float> weights;
    for (uint32_t l = 0; l < leaves.m_Count; ++l)
    {
        samples.push_back(rig.set->m_ClipConstant[leaves.m_LeafIndexArray[l]].m_Clip->m_Clip->m_DenseClip.m_SampleArray.begin());
        weights.push_back(leaves.m_WeightArray[l]);
    }
    std::vector<float> out(kCurves);
    float time = 0;
    for (auto _ : state)
    {
        const float x = time * 30;
        const int frame = int(x) % 30;
        const float fraction = x - float(int(x));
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
}
BENCHMARK(BM_PlainSampleAndBlend);
