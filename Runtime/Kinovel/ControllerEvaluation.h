#pragma once

#include <cstdint>

#include "Runtime/Kinovel/AvatarRuntime.h"
#include "Runtime/Kinovel/ClipEvaluation.h"
#include "Runtime/Kinovel/StateMachine.h"

namespace kinovel
{
// What one animator keeps of its controller from update to update.
struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    StateMachineMemory** m_StateMachineMemory = nullptr;
    uint32_t m_LayerCount = 0;
    float* m_LayerWeights = nullptr;
    ValueArray* m_Values = nullptr; // the parameters
    // Per layer the blend of a running transition, the start of an interrupting one.
    ValueArray** m_InterruptedValues = nullptr;
    ValueArrayMask** m_InterruptedMasks = nullptr;
    HumanPose** m_InterruptedHumanPoses = nullptr; // human avatars only
    MotionOutput** m_InterruptedMotions = nullptr;  // avatars with root motion only
};

// A clip played in one evaluation, for its events.
struct ClipInfo
{
    int32_t m_ClipIndex = -1;
    int32_t m_LayerIndex = -1;
    float m_Weight = 0;
    float m_PreviousTime = 0;
    float m_Time = 0;
    bool m_Reverse = false;
};

// Scratch of one evaluation, sized from the controller's largest blended leaf count.
struct ControllerWorkspace
{
    uint32_t m_StateMachineCount = 0;
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    StateMachineOutput** m_StateMachineOutput = nullptr;
    float* m_MotionSetTimingWeights = nullptr;
    uint32_t m_MotionSetCapacity = 0;
    bool* m_TriggerResets = nullptr;
    // The parameters as the machines last stepped with them, and the generation naming them (0: none yet).
    ValueArray* m_SteppedParameters = nullptr;
    uint32_t m_ParametersGeneration = 0;
    uint32_t m_BlendCapacity = 0;
    ValueArray** m_BlendValues = nullptr;
    const ValueArray** m_BlendInputs = nullptr;
    float* m_BlendWeights = nullptr;
    ValueArray* m_LayerValues = nullptr;
    ValueArray* m_StartValues = nullptr;
    ValueArray* m_StopValues = nullptr;
    ValueArrayMask* m_LayerMask = nullptr;
    ValueArrayMask* m_BoundMask = nullptr;
    ValueArrayMask* m_RemainingMask = nullptr;
    ClipOutput* m_ClipOutput = nullptr;
    ClipInfo* m_ClipInfos = nullptr;
    uint32_t m_ClipInfoCapacity = 0;
    uint32_t m_ClipInfoCount = 0;
    // Human avatars only: a pose per blend input and the layer's pose.
    HumanPose** m_BlendHumanPoses = nullptr;
    HumanPose* m_LayerHumanPose = nullptr;
    // Avatars with root motion (human, or a root-motion bone): a motion per blend input and the layer's.
    MotionOutput** m_BlendMotions = nullptr;
    MotionOutput* m_LayerMotion = nullptr;
};

struct ControllerInput
{
    float m_DeltaTime = 0;
    GotoStateInfo* m_GotoStateInfo = nullptr; // one a layer
};

// The avatar records an evaluation with root motion writes into: the motion for a human avatar or one
// with a root-motion bone, the poses and the feet pivot for a human one.
struct AvatarEvaluation
{
    const AvatarConstant* m_Avatar = nullptr;
    const AvatarInput* m_Input = nullptr;
    AvatarOutput* m_Output = nullptr;
    AvatarMemory* m_Memory = nullptr;
    AvatarWorkspace* m_Workspace = nullptr;
};

// What the evaluation reads that every animator of the controller shares.
struct ControllerBindings
{
    const ControllerConstant* m_Controller = nullptr;
    const AnimationSet* m_AnimationSet = nullptr;
    const ValueArray* m_DefaultValues = nullptr; // of the animation set's animated values
    // A generic avatar's root-motion skeleton (the chain to its root-motion bone): per node its position,
    // rotation and scale value, -1 where the node's part is not animated. Null: the clips' values stay
    // as they are.
    const int32_t* m_RootMotionBindings = nullptr;
};

// The memory of a validated controller: parameters at their defaults, layers at their default weights.
// An avatar (given) with root motion adds the layers' and blend inputs' motions, a human one their poses.
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AnimationSet& set, memory::Allocator& allocator,
                                         const AvatarConstant* avatar = nullptr);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AnimationSet& set,
                                               memory::Allocator& allocator, const AvatarConstant* avatar = nullptr);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);
// One clip memory per clip of the set (null for an empty entry); false when one could not be made.
bool CreateClipMemories(const AnimationSet& set, ClipMemory** memories, memory::Allocator& allocator);
void DestroyClipMemories(const AnimationSet& set, ClipMemory** memories, memory::Allocator& allocator);

// The clip time of a state's normalized time: offset and loop wrap, a non-looping clip holds its ends.
float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop, bool reverse,
                      float& normalized, float& cycles);

// Advances every layer's state machine once and resets the triggers the transitions consumed.
void EvaluateControllerStateMachines(const ControllerConstant& controller, const AnimationSet& set,
                                     const ControllerInput& input, ControllerMemory& memory, ControllerWorkspace& workspace);
// Evaluates and blends every layer's clips into the animated values; curve-driven parameters take their
// values. With the records of an avatar with root motion (memory and workspace made for it) every layer's
// motion is blended into the output motion, and a human avatar's poses into the two output poses, its
// feet pivot and body placement kept. Allocates nothing.
void EvaluateController(const ControllerBindings& bindings, const ControllerInput& input, ControllerMemory& memory,
                        ControllerWorkspace& workspace, ClipMemory* const* clipMemories, ValueArray& output,
                        const AvatarEvaluation* avatar = nullptr);
// The update's motion in the world, from the root placement before it: the translation the root moves by.
// A human avatar's motion is in the body's units, taken in the human's scale here and below.
float4 RootMotionDeltaPosition(const AvatarConstant& avatar, const MotionOutput& motion, const xform& root);
// The root placement moved by the update's motion.
void FinishRootMotion(const AvatarConstant& avatar, const AvatarOutput& output, AvatarMemory& memory);
} // namespace kinovel
