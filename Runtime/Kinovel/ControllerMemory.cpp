// Creating and releasing a controller's memory, its workspace and its clips' memories; the evaluation
// that uses them is in ControllerEvaluation.cpp.
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"

#include <algorithm>

#include "Runtime/Kinovel/KinovelAllocator.h"

namespace kinovel
{
namespace
{
using memory::Free;
using memory::NewArray;

// Gives callers a reference they can use without a null test: a set with no animated values yields
// one shared, default-made layout. The interrupted-blend buffers and the workspace's value arrays
// and masks are all sized through this, so for the same set their layouts agree.
const ValueArrayConstant& AnimatedValues(const AnimationSet& set)
{
    static const ValueArrayConstant empty;
    return set.m_AnimatedValues != nullptr ? *set.m_AnimatedValues : empty;
}

// The largest motion set count among the machines, 0 when there are none. The workspace has a
// single timing weight buffer of this size, so machines with 1, 3 and 2 motion sets give a buffer
// of 3, not of 6.
uint32_t MaxMotionSets(const ControllerConstant& controller)
{
    uint32_t most = 0;
    for (const auto& machine : controller.m_StateMachineArray)
        most = std::max(most, machine->m_MotionSetCount);
    return most;
}
} // namespace

// Builds in two stages: the pointer arrays and the parameter array are made and tested together,
// and only then are the counts set and the objects per machine and per layer made. Any failure
// ends at the same exit, which hands the partial memory to DestroyControllerMemory, so a caller
// gets a whole memory or null. The controller must carry m_Values and m_DefaultValues, as both are
// read without a null test.
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AnimationSet& set, memory::Allocator& allocator,
                                         const AvatarConstant* avatar)
{
    auto* memory = memory::New<ControllerMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    const uint32_t machines = controller.m_StateMachineArray.count;
    const uint32_t layers = controller.m_LayerArray.count;
    memory->m_StateMachineMemory = NewArray<StateMachineMemory*>(allocator, machines);
    memory->m_LayerWeights = NewArray<float>(allocator, layers);
    memory->m_InterruptedValues = NewArray<ValueArray*>(allocator, layers);
    memory->m_InterruptedMasks = NewArray<ValueArrayMask*>(allocator, layers);
    memory->m_Values = CreateValueArray(*controller.m_Values, allocator);
    // A null array counts as a failure only where something is to be stored in it: with 0 machines
    // and 2 layers, a null m_StateMachineMemory passes but a null m_LayerWeights does not.
    bool complete = memory->m_Values != nullptr && (machines == 0 || memory->m_StateMachineMemory != nullptr) &&
                    (layers == 0 || (memory->m_LayerWeights && memory->m_InterruptedValues && memory->m_InterruptedMasks));
    if (complete)
    {
        // DestroyControllerMemory loops over these counts, so they are set only once the arrays
        // are known to exist. When the test above fails they stay 0 and the destroy indexes none
        // of the arrays.
        memory->m_StateMachineCount = machines;
        memory->m_LayerCount = layers;
        // The array was made from the controller's value layout; its starting values come from
        // this copy, so m_DefaultValues has to have that same layout.
        ValueArrayCopy(*controller.m_DefaultValues, *memory->m_Values);
        // The creation stands left of the && so that it runs for each machine, even after an
        // earlier one failed; the failure itself is kept in complete.
        for (uint32_t s = 0; s < machines; ++s)
            complete = (memory->m_StateMachineMemory[s] = CreateStateMachineMemory(*controller.m_StateMachineArray[s], allocator)) && complete;
        for (uint32_t l = 0; l < layers; ++l)
        {
            memory->m_LayerWeights[l] = controller.m_LayerArray[l]->m_DefaultWeight;
            memory->m_InterruptedValues[l] = CreateValueArray(AnimatedValues(set), allocator);
            memory->m_InterruptedMasks[l] = CreateValueArrayMask(AnimatedValues(set), allocator);
            complete = complete && memory->m_InterruptedValues[l] && memory->m_InterruptedMasks[l];
        }
        // Without a human avatar the list stays null, which the destroy tests for. The loop stops
        // at the first failure while the destroy still visits every layer, so it counts on the
        // entries not reached being null.
        if (avatar != nullptr && avatar->IsHuman() && layers > 0)
        {
            memory->m_InterruptedHumanPoses = NewArray<HumanPose*>(allocator, layers);
            complete = complete && memory->m_InterruptedHumanPoses != nullptr;
            for (uint32_t l = 0; complete && l < layers; ++l)
                complete = (memory->m_InterruptedHumanPoses[l] = memory::New<HumanPose>(allocator)) != nullptr;
        }
        // Asked separately from IsHuman because a generic avatar with a root-motion bone has
        // motion too; it gets motions here but no poses.
        if (avatar != nullptr && AvatarHasMotion(*avatar) && layers > 0)
        {
            memory->m_InterruptedMotions = NewArray<MotionOutput*>(allocator, layers);
            complete = complete && memory->m_InterruptedMotions != nullptr;
            for (uint32_t l = 0; complete && l < layers; ++l)
                complete = (memory->m_InterruptedMotions[l] = memory::New<MotionOutput>(allocator)) != nullptr;
        }
    }
    if (!complete)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

// Takes a whole memory, a partly built one or null. What the lists point to is released before the
// lists, since the pointers are read from them. The allocator has to be the one the memory was
// made with.
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    for (uint32_t s = 0; s < memory->m_StateMachineCount; ++s)
        DestroyStateMachineMemory(memory->m_StateMachineMemory[s], allocator);
    for (uint32_t l = 0; l < memory->m_LayerCount; ++l)
    {
        DestroyValueArray(memory->m_InterruptedValues[l], allocator);
        DestroyValueArrayMask(memory->m_InterruptedMasks[l], allocator);
        if (memory->m_InterruptedHumanPoses != nullptr)
            memory::Delete(allocator, memory->m_InterruptedHumanPoses[l]);
        if (memory->m_InterruptedMotions != nullptr)
            memory::Delete(allocator, memory->m_InterruptedMotions[l]);
    }
    Free(allocator, memory->m_InterruptedHumanPoses);
    Free(allocator, memory->m_InterruptedMotions);
    Free(allocator, memory->m_StateMachineMemory);
    Free(allocator, memory->m_LayerWeights);
    Free(allocator, memory->m_InterruptedValues);
    Free(allocator, memory->m_InterruptedMasks);
    DestroyValueArray(memory->m_Values, allocator);
    memory::Delete(allocator, memory);
}

// The buffers are sized by maxima: the set's largest blended leaf count, the curve count of its
// largest clip and the largest motion set count of a machine. The controller, set and avatar
// therefore have to be those the evaluation later runs with, as a wider blend or a larger clip
// would not fit.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AnimationSet& set,
                                               memory::Allocator& allocator, const AvatarConstant* avatar)
{
    auto* workspace = memory::New<ControllerWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t machines = controller.m_StateMachineArray.count;
    const uint32_t leaves = set.m_LargestBlendedLeafCount;
    const ValueArrayConstant& values = AnimatedValues(set);
    // One clip output serves all clips, so it takes the size of the largest: clips with 12, 40 and
    // 7 curves give 40. Empty entries are passed over, and a set without clips leaves 0, for which
    // the final test asks no value buffer.
    uint32_t curves = 0;
    for (uint32_t c = 0; c < set.m_ClipCount; ++c)
        if (set.m_ClipConstant[c].m_Clip != nullptr)
            curves = std::max(curves, GetClipCurveCount(*set.m_ClipConstant[c].m_Clip));

    bool complete = true;
    workspace->m_StateMachineWorkspace = NewArray<StateMachineWorkspace*>(allocator, machines);
    workspace->m_StateMachineOutput = NewArray<StateMachineOutput*>(allocator, machines);
    complete = machines == 0 || (workspace->m_StateMachineWorkspace && workspace->m_StateMachineOutput);
    // Set before the machines' objects are made, so that when the third of four fails the destroy
    // still walks all four entries and releases those that exist.
    if (complete)
        workspace->m_StateMachineCount = machines;
    for (uint32_t s = 0; complete && s < machines; ++s)
    {
        workspace->m_StateMachineWorkspace[s] = CreateStateMachineWorkspace(*controller.m_StateMachineArray[s], leaves, allocator);
        workspace->m_StateMachineOutput[s] = CreateStateMachineOutput(*controller.m_StateMachineArray[s], leaves, allocator);
        complete = workspace->m_StateMachineWorkspace[s] && workspace->m_StateMachineOutput[s];
    }
    workspace->m_MotionSetCapacity = MaxMotionSets(controller);
    workspace->m_MotionSetTimingWeights = NewArray<float>(allocator, workspace->m_MotionSetCapacity);
    workspace->m_TriggerResets = NewArray<bool>(allocator, controller.m_DefaultValues->m_BoolValues.count);
    // Without it every step works everything out afresh.
    workspace->m_SteppedParameters = CreateValueArray(*controller.m_Values, allocator);
    // Each leaf of the widest blend gets a value array of its own, while m_BlendInputs gets only
    // room for pointers.
    workspace->m_BlendValues = NewArray<ValueArray*>(allocator, leaves);
    workspace->m_BlendInputs = NewArray<const ValueArray*>(allocator, leaves);
    workspace->m_BlendWeights = NewArray<float>(allocator, leaves);
    complete = complete && workspace->m_BlendValues && workspace->m_BlendInputs && workspace->m_BlendWeights;
    for (uint32_t i = 0; complete && i < leaves; ++i)
        complete = (workspace->m_BlendValues[i] = CreateValueArray(values, allocator)) != nullptr;
    if (complete)
        workspace->m_BlendCapacity = leaves;
    // m_BlendCapacity is set by now, so a pose list that fails part way is still walked by the
    // destroy. After an earlier failure this block is skipped and the pose fields stay null.
    if (complete && avatar != nullptr && avatar->IsHuman())
    {
        workspace->m_BlendHumanPoses = NewArray<HumanPose*>(allocator, leaves);
        workspace->m_LayerHumanPose = memory::New<HumanPose>(allocator);
        complete = workspace->m_BlendHumanPoses && workspace->m_LayerHumanPose;
        for (uint32_t i = 0; complete && i < leaves; ++i)
            complete = (workspace->m_BlendHumanPoses[i] = memory::New<HumanPose>(allocator)) != nullptr;
    }
    if (complete && avatar != nullptr && AvatarHasMotion(*avatar))
    {
        workspace->m_BlendMotions = NewArray<MotionOutput*>(allocator, leaves);
        workspace->m_LayerMotion = memory::New<MotionOutput>(allocator);
        complete = workspace->m_BlendMotions && workspace->m_LayerMotion;
        for (uint32_t i = 0; complete && i < leaves; ++i)
            complete = (workspace->m_BlendMotions[i] = memory::New<MotionOutput>(allocator)) != nullptr;
    }
    // From here on the buffers are requested even after a failure; none of them is indexed yet,
    // and the test below settles the outcome for all.
    workspace->m_LayerValues = CreateValueArray(values, allocator);
    workspace->m_StartValues = CreateValueArray(values, allocator);
    workspace->m_StopValues = CreateValueArray(values, allocator);
    workspace->m_LayerMask = CreateValueArrayMask(values, allocator);
    workspace->m_BoundMask = CreateValueArrayMask(values, allocator);
    workspace->m_RemainingMask = CreateValueArrayMask(values, allocator);
    workspace->m_ClipOutput = CreateClipOutput(curves, allocator);
    // Room for each leaf of the widest blend on each layer: 3 leaves and 2 layers give 6 clip
    // infos.
    workspace->m_ClipInfoCapacity = leaves * controller.m_LayerArray.count;
    workspace->m_ClipInfos = NewArray<ClipInfo>(allocator, workspace->m_ClipInfoCapacity);
    // m_ClipOutput has to be tested before its m_Values is read. m_SteppedParameters is not part
    // of the test, so a workspace can be returned with that field null.
    complete = complete && workspace->m_LayerValues && workspace->m_StartValues && workspace->m_StopValues &&
               workspace->m_LayerMask && workspace->m_BoundMask && workspace->m_RemainingMask && workspace->m_ClipOutput &&
               (curves == 0 || workspace->m_ClipOutput->m_Values) &&
               (workspace->m_ClipInfoCapacity == 0 || workspace->m_ClipInfos) &&
               (workspace->m_MotionSetCapacity == 0 || workspace->m_MotionSetTimingWeights) &&
               (controller.m_DefaultValues->m_BoolValues.count == 0 || workspace->m_TriggerResets);
    if (!complete)
    {
        // machines that were never made stay null, which the destroy accepts
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // Machines never made (an incomplete build) are null, which the destroys accept.
    for (uint32_t s = 0; s < workspace->m_StateMachineCount; ++s)
    {
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[s], allocator);
        DestroyStateMachineOutput(workspace->m_StateMachineOutput[s], allocator);
    }
    Free(allocator, workspace->m_StateMachineWorkspace);
    Free(allocator, workspace->m_StateMachineOutput);
    Free(allocator, workspace->m_MotionSetTimingWeights);
    Free(allocator, workspace->m_TriggerResets);
    DestroyValueArray(workspace->m_SteppedParameters, allocator);
    if (workspace->m_BlendValues != nullptr)
        for (uint32_t i = 0; i < workspace->m_BlendCapacity; ++i)
            DestroyValueArray(workspace->m_BlendValues[i], allocator);
    Free(allocator, workspace->m_BlendValues);
    // Poses and motions are independent options that share one capacity, so each list is tested on
    // its own before it is indexed.
    for (uint32_t i = 0; i < workspace->m_BlendCapacity; ++i)
    {
        if (workspace->m_BlendHumanPoses != nullptr)
            memory::Delete(allocator, workspace->m_BlendHumanPoses[i]);
        if (workspace->m_BlendMotions != nullptr)
            memory::Delete(allocator, workspace->m_BlendMotions[i]);
    }
    Free(allocator, workspace->m_BlendHumanPoses);
    Free(allocator, workspace->m_BlendMotions);
    memory::Delete(allocator, workspace->m_LayerHumanPose);
    memory::Delete(allocator, workspace->m_LayerMotion);
    // The entries of this list only refer to value arrays, so the list is freed without destroying
    // them.
    Free(allocator, workspace->m_BlendInputs);
    Free(allocator, workspace->m_BlendWeights);
    DestroyValueArray(workspace->m_LayerValues, allocator);
    DestroyValueArray(workspace->m_StartValues, allocator);
    DestroyValueArray(workspace->m_StopValues, allocator);
    DestroyValueArrayMask(workspace->m_LayerMask, allocator);
    DestroyValueArrayMask(workspace->m_BoundMask, allocator);
    DestroyValueArrayMask(workspace->m_RemainingMask, allocator);
    DestroyClipOutput(workspace->m_ClipOutput, allocator);
    Free(allocator, workspace->m_ClipInfos);
    memory::Delete(allocator, workspace);
}

// The caller provides memories with room for m_ClipCount entries, and entry c belongs to clip c of
// the set. A failure does not stop the loop, so even on false each entry has been written and the
// array can go to DestroyClipMemories.
bool CreateClipMemories(const AnimationSet& set, ClipMemory** memories, memory::Allocator& allocator)
{
    bool complete = true;
    for (uint32_t c = 0; c < set.m_ClipCount; ++c)
    {
        const ClipMuscleConstant* clip = set.m_ClipConstant[c].m_Clip;
        memories[c] = clip != nullptr ? CreateClipMemory(*clip->m_Clip, int32_t(GetClipCurveCount(*clip)), allocator) : nullptr;
        if (memories[c] != nullptr)
            ComputeHumanClipFrames(*clip, memories[c]->m_HumanFrames);
        // A null entry has two meanings: an empty clip slot, which is fine, and a memory that
        // could not be made. If slot 1 is empty and clip 2 fails, both entries are null but only
        // the second makes the result false.
        complete = complete && (clip == nullptr || memories[c] != nullptr);
    }
    return complete;
}

// Needs the set the memories were made from, as its clip count bounds the loop. The entries are
// cleared so that no stale pointer stays behind; the array itself remains the caller's.
void DestroyClipMemories(const AnimationSet& set, ClipMemory** memories, memory::Allocator& allocator)
{
    for (uint32_t c = 0; c < set.m_ClipCount; ++c)
    {
        DestroyClipMemory(memories[c], allocator);
        memories[c] = nullptr;
    }
}
} // namespace kinovel
