#pragma once

// The benchmarks' 100 humanoid animators of one character, shared by the benchmarks that time them and the
// floors checked against them.

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Kinovel/AvatarPoseSteps.h"
#include "Runtime/Kinovel/AvatarRuntime.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Kinovel/StateMachine.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

namespace kinovel::bench
{
constexpr int kHumanoids = 100;
constexpr float kHumanoidDeltaTime = 1.0f / 60;

// What animators of one character share, as the engine's animators share their controller, avatar and clip
// assets: the test controller in its five-clip blend tree on the test humanoid and the avatar's frames for
// the human steps, with human clips (body and all 52 muscles) or generic clips turning the same 24 bones.
struct HumanoidAssets
{
    memory::ChainedAllocator allocator{1 << 18};
    ControllerConstant* controller = fixtures::BuildTestController(allocator);
    AvatarConstant* avatar = fixtures::BuildHumanoid(allocator);
    AvatarFrames* frames = CreateAvatarFrames(*avatar, allocator);
    std::vector<CurveBinding> curves;
    ControllerClipBindings* bindings = nullptr;

    explicit HumanoidAssets(bool humanClips)
    {
        for (auto& layer : controller->m_LayerArray)
            layer->m_BodyMask = FullHumanPoseMask();
        std::vector<ClipBindingSource> sources;
        std::vector<std::pair<int, std::vector<float>>> channels;
        if (humanClips)
        {
            channels.push_back({kRootTChannel + 1, {0.9f, 0.95f}});
            for (int m = 0; m < human::kMuscleCount; ++m)
                channels.push_back({kMuscleChannel + m, {0.3f * std::sin(float(m)), 0.3f * std::cos(float(m))}});
        }
        else
        {
            // A rotation of each bone: as many transform curves as the human clips' muscles turn.
            const Skeleton& skeleton = *avatar->m_AvatarSkeleton;
            for (uint32_t node = 1; node < skeleton.NodeCount(); ++node)
                curves.push_back({skeleton.m_ID[node], CurveBinding::kRotation, 0, CurveBinding::kTransformClass, 0, 0});
            for (size_t c = 0; c < curves.size(); ++c)
                for (int k = 0; k < 4; ++k)
                    channels.push_back({int(4 * c + size_t(k)), {k == 3 ? 1.0f : 0.1f, k == 3 ? 1.0f : -0.1f}});
        }
        for (uint32_t c = 0; c < GetLeafCount(*controller); ++c)
        {
            ClipMuscleConstant* clip = humanClips ? fixtures::BuildMuscleClip(allocator, channels, 30)
                                                  : fixtures::BuildDenseClip(allocator, uint32_t(channels.size()), 31);
            sources.push_back({clip, curves.data(), uint32_t(curves.size())});
        }
        bindings = BuildControllerClipBindings(controller, sources.data(), uint32_t(sources.size()), allocator);
    }
};

// Built once and kept for the process, as a loaded asset is.
inline const HumanoidAssets& SharedHumanoidAssets(bool human)
{
    static const HumanoidAssets humanAssets(true), genericAssets(false);
    return human ? humanAssets : genericAssets;
}

// One animator of the shared assets, started in the controller's moving state, whose exit time takes it to
// the idle state (a 1D tree of two clips held at their end) where the speed keeps it: its own memories,
// workspaces and outputs, with retarget, twist, look-at and a hand goal when its clips are human.
struct HumanoidRig
{
    memory::ChainedAllocator allocator{1 << 16};
    const HumanoidAssets& assets;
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
    bool isHuman;

    HumanoidRig(const HumanoidAssets& a, bool humanClips) : assets(a), isHuman(humanClips)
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
        const ControllerInput controllerInput{kHumanoidDeltaTime, requests};
        const AnimationSet& set = *assets.bindings->m_AnimationSet;
        EvaluateControllerStateMachines(*assets.controller, set, controllerInput, *memory, *workspace);
        EvaluateController({assets.controller, &set, defaults}, controllerInput, *memory, *workspace, clipMemories.data(), *output,
                           isHuman ? &human : nullptr);
    }
    // Whether the rig plays the idle state's two leaves and nothing else, as the floors are written for.
    bool InIdle() const
    {
        const StateMachineMemory& machine = *memory->m_StateMachineMemory[0];
        const StateMachineOutput& out = *workspace->m_StateMachineOutput[0];
        const MotionLeafList& leaves = out.m_CurrentState.m_MotionLeafListArray[0];
        return machine.m_CurrentStateIndex == 0 && !machine.m_InTransition && !machine.m_InInterruptedTransition &&
               leaves.m_Count == 2 && leaves.m_LeafIndexArray[0] == 0 && leaves.m_LeafIndexArray[1] == 1 &&
               out.m_NextState.m_MotionLeafListArray[0].m_Count == 0 && memory->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray[0] == 0;
    }
    // The goals the steps' benchmarks set every frame.
    void SetGoals()
    {
        HumanPose& pose = *avatarOutput->m_HumanPoseOutput;
        pose.m_LookAtPosition = {1, 1.6f, 2, 0};
        pose.m_LookAtWeight = {0.5f, 0.5f, 1, 1};
        pose.m_GoalArray[human::kLeftHandGoal].m_X.t = {-0.4f, 0.6f, 0.3f, 0};
        pose.m_GoalArray[human::kLeftHandGoal].m_WeightT = 1;
    }
    AvatarStepEntry Steps() { return {assets.avatar, input, avatarOutput, avatarMemory, avatarWorkspace, assets.controller}; }
    void HumanSteps()
    {
        SetGoals();
        AvatarRetargetStep(*assets.avatar, *input, *avatarOutput, *avatarMemory, *avatarWorkspace, assets.controller);
        AvatarIKStep(*assets.avatar, *avatarOutput, *avatarMemory, *avatarWorkspace, assets.controller);
        AvatarAfterIKStep(*assets.avatar, *avatarOutput, *avatarMemory, *avatarWorkspace);
    }
};

// kHumanoids rigs of the shared assets, settled in the idle state before timing (the human rigs get there
// in two updates, the generic ones in about seventy), so every timed frame, and every fixed count of
// frames, is that state's.
inline std::vector<std::unique_ptr<HumanoidRig>> MakeHumanoids(bool human)
{
    std::vector<std::unique_ptr<HumanoidRig>> rigs;
    for (int i = 0; i < kHumanoids; ++i)
    {
        rigs.push_back(std::make_unique<HumanoidRig>(SharedHumanoidAssets(human), human));
        for (int update = 0; update < 200; ++update)
            rigs.back()->Evaluate();
    }
    return rigs;
}
} // namespace kinovel::bench
