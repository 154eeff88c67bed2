#pragma once

#include <cstdint>

#include "Runtime/Kinovel/BlendTree.h"

namespace kinovel
{
constexpr int32_t kAnyStateTransitionBase = 20000;
constexpr int32_t kGotoStateTransitionId = 30000;

struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    float* m_MotionSetAutoWeightArray = nullptr;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    int32_t m_TransitionId = 0;
    float m_CurrentStatePreviousTime = 0;
    float m_NextStatePreviousTime = 0;
    float m_CurrentStateDuration = 0;
    float m_NextStateDuration = 0;
    float m_ExitStateDuration = 0;
    float m_TransitionTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_ActiveGotoState = false;
};

struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionTime = 0;
    float m_DenormalizedTimeOffset = 0;
};

struct StateMachineInput
{
    float m_DeltaTime = 0;
    const ValueArray* m_Values = nullptr;
    const float* m_MotionSetTimingWeightArray = nullptr;
    GotoStateInfo* m_GotoStateInfo = nullptr;
    // Names the parameters' values: a number given at an earlier step too means the same values bit for
    // bit, so what that step worked out from them alone still holds. 0: unnamed, nothing is kept.
    uint32_t m_ParametersGeneration = 0;
};

struct MotionLeafList
{
    uint32_t m_Count = 0;
    uint32_t* m_LeafIndexArray = nullptr;
    float* m_WeightArray = nullptr;
    bool* m_ReverseArray = nullptr;
    bool* m_MirrorArray = nullptr;
    float* m_CycleOffsetArray = nullptr;
};

struct StateOutput
{
    MotionLeafList* m_MotionLeafListArray = nullptr;
    float m_NormalizedTime = 0;
    float m_PreviousNormalizedTime = 0;
    bool m_IKOnFeet = false;
};

struct StateMachineOutput
{
    float m_BlendFactor = 0;
    StateOutput m_CurrentState;
    StateOutput m_NextState;
    uint32_t m_MotionSetCount = 0;
    uint32_t m_LeafCapacity = 0;
};

struct BlendTreeWorkspaceSet
{
    uint32_t m_Count = 0;
    BlendTreeInput** m_InputArray = nullptr;
    BlendTreeOutput** m_OutputArray = nullptr;
    BlendTreeWorkspace** m_WorkspaceArray = nullptr;
};

constexpr uint32_t kNoState = ~0u;

struct StateMachineWorkspace
{
    BlendTreeWorkspaceSet* m_BlendTreeWorkspaceSet = nullptr;
    const ValueArrayConstant* m_ValueArrayConstant = nullptr;
    bool* m_TriggerResetArray = nullptr; // one flag a bool parameter
    // One flag a state: a transition it may take (its own or any state's) waits for an exit time.
    bool* m_StateNeedsTime = nullptr;
    // What an earlier step worked out from the parameters alone, for the generation of values it had.
    // The output's current part holds the leaves of this state, made with these timing weights, and
    // their timed duration sum:
    uint32_t m_KeptLeavesState = kNoState;
    uint32_t m_KeptLeavesGeneration = 0;
    float m_KeptLeavesSum = 0;
    float* m_KeptTimingWeights = nullptr; // one a motion set
    // None of this state's transitions (nor any state's) starts outside a transition:
    uint32_t m_QuietState = kNoState;
    uint32_t m_QuietGeneration = 0;
};

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t largestLeafCount,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t largestLeafCount,
                                             memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

// One step of the machine: time, transitions and the leaves each playing state plays. Needs a constant
// that passed ValidateControllerConstant and records made for it.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace, const AnimationSet& animationSet);

// The first state whose path id, else name id, is id; -1 when none.
int32_t GetStateIndex(const StateMachineConstant& constant, uint32_t id);
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateConstant& state, int32_t id);

struct ConditionInput
{
    const ValueArray* m_Values = nullptr;
    float m_StateTime = 0;
    float m_PreviousStateTime = 0;
};

struct TransitionResult
{
    bool m_Passed = false;
    float m_Overshoot = 0;
};

void EvaluateTransition(const TransitionConstant& transition, const ConditionInput& input, TransitionResult& result,
                        const ValueArrayConstant& parameters);
} // namespace kinovel
