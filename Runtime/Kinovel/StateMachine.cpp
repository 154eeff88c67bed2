/*
 * Advances a state machine by one step and produces, for the current and the next state, the
 * weighted motion leaves, normalized times and blend factor. The memory carries progress from step
 * to step, the workspace holds scratch data plus cached results, and the output receives the
 * leaves; all three are sized from the same constant. A step times the current state first,
 * because exit-time conditions need the interval it has just covered, then handles a goto request
 * or tries transitions, and finally times the next state if one is running. A request with state
 * id 0 is the internal way to hand a start time to the state evaluated next.
 */
#include "Runtime/Kinovel/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Kinovel/KinovelAllocator.h"

namespace kinovel
{
namespace
{
using memory::Free;
using memory::NewArray;

// Takes partly built lists too, since CreateLeafLists leaves whatever it managed to allocate in
// place. The count has to be the one the lists were created with, because the per-list arrays are
// reachable only through their list and must go before it.
void DestroyLeafLists(MotionLeafList* lists, uint32_t count, memory::Allocator& allocator)
{
    if (lists == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        Free(allocator, lists[i].m_LeafIndexArray);
        Free(allocator, lists[i].m_WeightArray);
        Free(allocator, lists[i].m_ReverseArray);
        Free(allocator, lists[i].m_MirrorArray);
        Free(allocator, lists[i].m_CycleOffsetArray);
    }
    allocator.Deallocate(lists);
}

// Leaf lists with room for capacity leaves each; false when any array could not be made.
bool CreateLeafLists(MotionLeafList*& lists, uint32_t count, uint32_t capacity, memory::Allocator& allocator)
{
    // The result is handed back through the reference even on failure, so the caller owns it in
    // both cases and must release it with DestroyLeafLists.
    lists = NewArray<MotionLeafList>(allocator, count);
    if (count == 0)
        return true;
    if (lists == nullptr)
        return false;
    bool complete = true;
    // A capacity of 0 makes no arrays and still counts as complete. After a failed allocation the
    // loop goes on, and only the returned flag tells that some list is unusable.
    for (uint32_t i = 0; i < count && capacity > 0; ++i)
    {
        MotionLeafList& list = lists[i];
        list.m_LeafIndexArray = NewArray<uint32_t>(allocator, capacity);
        list.m_WeightArray = NewArray<float>(allocator, capacity);
        list.m_ReverseArray = NewArray<bool>(allocator, capacity);
        list.m_MirrorArray = NewArray<bool>(allocator, capacity);
        list.m_CycleOffsetArray = NewArray<float>(allocator, capacity);
        complete = complete && list.m_LeafIndexArray && list.m_WeightArray && list.m_ReverseArray && list.m_MirrorArray &&
                   list.m_CycleOffsetArray;
    }
    return complete;
}

// Null when no parameter has that id; callers treat that as a condition that fails or a trigger
// that needs no reset.
const ValueConstant* FindParameter(const ValueArrayConstant& parameters, uint32_t id)
{
    const int32_t index = FindValueIndex(&parameters, id);
    return index < 0 ? nullptr : &parameters.m_ValueArray[uint32_t(index)];
}

// Sum over the motion sets of the trees' durations, weighted by timing; fills the part's leaf lists.
float ComputeStateLeaves(const StateConstant& state, uint32_t motionSetCount, const StateMachineInput& input,
                         const StateMachineWorkspace& workspace, StateOutput& part, uint32_t capacity,
                         const AnimationSet& animationSet)
{
    const float* timing = input.m_MotionSetTimingWeightArray;
    // Without timing weights only motion set 0 counts, with full weight, so the state's duration
    // is that of the first set's tree.
    auto timingWeight = [&](uint32_t set) { return timing != nullptr ? timing[set] : (set == 0 ? 1.0f : 0.0f); };
    const BlendTreeWorkspaceSet& trees = *workspace.m_BlendTreeWorkspaceSet;
    float sum = 0;
    // Bounded by the workspace set as well: with a count of 0 there, no tree is evaluated and the
    // sum stays 0.
    for (uint32_t i = 0; i < motionSetCount && i < trees.m_Count; ++i)
    {
        const BlendTreeConstant* tree = state.GetBlendTree(i);
        if (tree == nullptr)
            continue;
        BlendTreeInput& treeInput = *trees.m_InputArray[i];
        BlendTreeOutput& treeOutput = *trees.m_OutputArray[i];
        treeInput.m_ValueArrayConstant = workspace.m_ValueArrayConstant;
        treeInput.m_Values = input.m_Values;
        const LeafInfoConstant& leafInfo = state.m_LeafInfoArray[i];
        EvaluateBlendTree(*tree, treeInput, treeOutput, *trees.m_WorkspaceArray[i], animationSet, leafInfo.m_IndexOffset);

        MotionLeafList& list = part.m_MotionLeafListArray[i];
        // The search resumes behind the previous match, so the tree must report its leaves in the
        // order of the id array. This also keeps repeated ids apart: with ids 7, 9, 7 and leaves
        // 7, 7 the matches are entries 0 and 2.
        uint32_t searchFrom = 0;
        // An id of -1 ends the tree's leaves early, and the capacity keeps the writes inside the
        // list's arrays. With capacity 0 nothing is recorded, yet the tree's duration still enters
        // the sum below.
        for (uint32_t k = 0; k < treeOutput.m_LeafCount && treeOutput.m_LeafArray[k].m_ID != -1 && list.m_Count < capacity; ++k)
        {
            const BlendTreeLeaf& leaf = treeOutput.m_LeafArray[k];
            uint32_t p = searchFrom;
            while (p < leafInfo.m_IDArray.count && leafInfo.m_IDArray[p] != uint32_t(leaf.m_ID))
                ++p;
            // A leaf whose id is not found ends this set's list; the leaves already added stay.
            if (p == leafInfo.m_IDArray.count)
                break;
            searchFrom = p + 1;
            const uint32_t n = list.m_Count++;
            // The position within this set's ids is shifted by the set's offset, giving one index
            // range across all motion sets of the state.
            list.m_LeafIndexArray[n] = p + leafInfo.m_IndexOffset;
            list.m_WeightArray[n] = leaf.m_Weight;
            // Two reversals cancel out: a reversed leaf in a state of negative speed plays
            // forward. The direction lives only in this flag, as EvaluateState advances time by
            // the absolute speed.
            list.m_ReverseArray[n] = leaf.m_Reverse ? state.m_Speed >= 0 : state.m_Speed < 0;
            // Mirroring combines in the same way: a mirrored leaf in a mirrored state is not
            // mirrored.
            list.m_MirrorArray[n] = state.m_Mirror != leaf.m_Mirror;
            list.m_CycleOffsetArray[n] = leaf.m_CycleOffset + state.m_CycleOffset;
        }

        // Each later set that has a tree takes its share away from the earlier ones, as layers on
        // top would. With durations 2 and 4 and timings 1 and 0.25, the sum is 0.75 * 2 * 1 + 1 *
        // 4 * 0.25 = 2.5.
        float g = 1;
        for (uint32_t f = i + 1; f < motionSetCount; ++f)
            if (state.GetBlendTree(f) != nullptr)
                g *= 1 - timingWeight(f);
        sum += g * treeOutput.m_Duration * timingWeight(i);
    }
    return sum;
}

// Whether count values are bit for bit the same (a short loop: the arrays hold a few values).
template<class T>
bool SameBits(const T* a, const T* b, uint32_t count)
{
    // Comparing bytes rather than values lets a NaN match itself and tells 0 from -0, so a match
    // means exactly the same input. With a count of 0 the pointers are never read and may be null.
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count * sizeof(T); ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// Times one state; the duration it computed (0 for a state playing nothing). With leavesKept the part
// already holds the state's leaves and sum is their timed duration sum; else both are made here.
float EvaluateState(const StateConstant& state, uint32_t motionSetCount, const StateMachineInput& input,
                    StateMachineMemory& memory, StateOutput& part, const StateMachineWorkspace& workspace, bool isCurrent,
                    uint32_t capacity, const AnimationSet& animationSet, bool leavesKept, float& sum)
{
    if (!leavesKept)
    {
        // ComputeStateLeaves appends to the lists, so the counts have to be cleared first.
        for (uint32_t i = 0; i < motionSetCount; ++i)
            part.m_MotionLeafListArray[i].m_Count = 0;
        sum = ComputeStateLeaves(state, motionSetCount, input, workspace, part, capacity, animationSet);
    }
    part.m_IKOnFeet = state.m_IKOnFeet;
    const float speed = std::fabs(state.m_Speed);
    // A state of speed 0 stands still (its duration stays that of its leaves).
    const float duration = speed > 0 ? sum / speed : sum;
    // A state without duration is timed as if it lasted one second, which avoids the division by
    // zero; the duration that is stored and returned remains 0.
    const float timeDuration = duration == 0 ? 1 : duration;
    // Progress is a fraction of the duration: a sum of 2 at speed 0.5 lasts 4 seconds, so a step
    // of 0.1 seconds advances the state by 0.025.
    const float advance = speed > 0 ? input.m_DeltaTime / timeDuration : 0;

    GotoStateInfo& request = *input.m_GotoStateInfo;
    float time, previous;
    // State id 0 means that the start time is meant for whichever state is evaluated now. A
    // request naming a state is left alone here and is resolved by EvaluateStateMachine.
    if (memory.m_ActiveGotoState && request.m_StateID == 0)
    {
        // The second term is in seconds and is scaled by this state's own duration: a start of
        // 0.25 plus 0.1 seconds in a state of 2 seconds gives 0.3.
        time = request.m_NormalizedTime + request.m_DenormalizedTimeOffset / timeDuration;
        // The previous time is set one step behind the new one, so the covered interval has the
        // usual length instead of spanning the jump.
        previous = time - advance;
        // Clearing the flag uses the request up; otherwise the next state evaluated would jump as
        // well.
        memory.m_ActiveGotoState = false;
        request.m_DenormalizedTimeOffset = 0;
    }
    else
    {
        previous = isCurrent ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
        time = previous + advance;
    }
    part.m_NormalizedTime = time;
    part.m_PreviousNormalizedTime = previous;
    if (isCurrent)
    {
        // The time is stored unwrapped and keeps growing past 1; EvaluateTransition relies on that
        // for exit times beyond the first cycle.
        memory.m_CurrentStatePreviousTime = time;
        memory.m_CurrentStateDuration = duration;
    }
    else
    {
        memory.m_NextStatePreviousTime = time;
        memory.m_NextStateDuration = duration;
    }
    return duration;
}
} // namespace

// Null when the record cannot be made. If only the weight array fails, the memory is still usable:
// its set count becomes 0 and the loops over the auto weights do nothing.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    auto* memory = memory::New<StateMachineMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    memory->m_MotionSetAutoWeightArray = NewArray<float>(allocator, constant.m_MotionSetCount);
    memory->m_MotionSetCount = memory->m_MotionSetAutoWeightArray != nullptr ? constant.m_MotionSetCount : 0;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    Free(allocator, memory->m_MotionSetAutoWeightArray);
    memory::Delete(allocator, memory);
}

// Null only when the record itself cannot be made; other failures give a workspace that does less.
// Without the blend tree set EvaluateStateMachine stops early, and without the kept timing weights
// leaves are rebuilt at each step when there are motion sets.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t largestLeafCount,
                                                   memory::Allocator& allocator)
{
    auto* workspace = memory::New<StateMachineWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t states = constant.m_StateConstantArray.count;
    workspace->m_StateNeedsTime = NewArray<bool>(allocator, states);
    workspace->m_KeptTimingWeights = NewArray<float>(allocator, constant.m_MotionSetCount);
    if (workspace->m_StateNeedsTime != nullptr)
    {
        // Mode 5 is the exit-time condition, the only one whose outcome can change while the
        // parameters stay the same. A state that depends on it must never be marked quiet.
        auto needsTime = [](const BlobArray<OffsetPtr<TransitionConstant>>& transitions) {
            for (const auto& transition : transitions)
                for (const auto& condition : transition->m_ConditionConstantArray)
                    if (condition->m_ConditionMode == 5)
                        return true;
            return false;
        };
        // Any-state transitions are tried from every state, so one exit-time condition among them
        // affects all states.
        const bool anyNeedsTime = needsTime(constant.m_AnyStateTransitionConstantArray);
        for (uint32_t i = 0; i < states; ++i)
            workspace->m_StateNeedsTime[i] = anyNeedsTime || needsTime(constant.m_StateConstantArray[i]->m_TransitionConstantArray);
    }
    auto* set = memory::New<BlendTreeWorkspaceSet>(allocator);
    workspace->m_BlendTreeWorkspaceSet = set;
    if (set == nullptr)
        return workspace;
    const uint32_t count = constant.m_MotionSetCount;
    const uint32_t nodes = GetMaxNodeCount(constant);
    set->m_InputArray = NewArray<BlendTreeInput*>(allocator, count);
    set->m_OutputArray = NewArray<BlendTreeOutput*>(allocator, count);
    set->m_WorkspaceArray = NewArray<BlendTreeWorkspace*>(allocator, count);
    if (count == 0 || set->m_InputArray == nullptr || set->m_OutputArray == nullptr || set->m_WorkspaceArray == nullptr)
        return workspace;
    set->m_Count = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        set->m_InputArray[i] = CreateBlendTreeInput(allocator);
        set->m_OutputArray[i] = CreateBlendTreeOutput(largestLeafCount, allocator);
        set->m_WorkspaceArray[i] = CreateBlendTreeWorkspace(nodes, allocator);
        if (set->m_InputArray[i] == nullptr || set->m_OutputArray[i] == nullptr || set->m_WorkspaceArray[i] == nullptr)
            set->m_Count = 0; // an incomplete set plays nothing
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    if (BlendTreeWorkspaceSet* set = workspace->m_BlendTreeWorkspaceSet)
    {
        if (set->m_InputArray != nullptr && set->m_OutputArray != nullptr && set->m_WorkspaceArray != nullptr)
        {
            // m_Count may be 0 for an incomplete set: free by the arrays' own length, which is at least it.
            for (uint32_t i = 0; i < set->m_Count; ++i)
            {
                DestroyBlendTreeInput(set->m_InputArray[i], allocator);
                DestroyBlendTreeOutput(set->m_OutputArray[i], allocator);
                DestroyBlendTreeWorkspace(set->m_WorkspaceArray[i], allocator);
            }
        }
        Free(allocator, set->m_InputArray);
        Free(allocator, set->m_OutputArray);
        Free(allocator, set->m_WorkspaceArray);
        memory::Delete(allocator, set);
    }
    Free(allocator, workspace->m_StateNeedsTime);
    Free(allocator, workspace->m_KeptTimingWeights);
    memory::Delete(allocator, workspace);
}

// Null only when the record cannot be made. Missing list arrays leave an output with no motion
// sets, and a missing leaf array leaves one with capacity 0, which still keeps time but lists no
// leaves.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t largestLeafCount,
                                             memory::Allocator& allocator)
{
    auto* output = memory::New<StateMachineOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    const bool current = CreateLeafLists(output->m_CurrentState.m_MotionLeafListArray, constant.m_MotionSetCount,
                                         largestLeafCount, allocator);
    const bool next = CreateLeafLists(output->m_NextState.m_MotionLeafListArray, constant.m_MotionSetCount,
                                      largestLeafCount, allocator);
    output->m_MotionSetCount = constant.m_MotionSetCount;
    // One capacity serves both states, so a gap in either one's arrays closes both to writing.
    output->m_LeafCapacity = current && next ? largestLeafCount : 0;
    if (output->m_CurrentState.m_MotionLeafListArray == nullptr || output->m_NextState.m_MotionLeafListArray == nullptr)
    {
        // The set count must still hold its original value here, since it tells how many lists to
        // release; it is zeroed only afterwards. Resetting the pointers keeps
        // DestroyStateMachineOutput from releasing them a second time.
        DestroyLeafLists(output->m_CurrentState.m_MotionLeafListArray, output->m_MotionSetCount, allocator);
        DestroyLeafLists(output->m_NextState.m_MotionLeafListArray, output->m_MotionSetCount, allocator);
        output->m_CurrentState.m_MotionLeafListArray = output->m_NextState.m_MotionLeafListArray = nullptr;
        output->m_MotionSetCount = 0;
    }
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyLeafLists(output->m_CurrentState.m_MotionLeafListArray, output->m_MotionSetCount, allocator);
    DestroyLeafLists(output->m_NextState.m_MotionLeafListArray, output->m_MotionSetCount, allocator);
    memory::Delete(allocator, output);
}

// Accepts either the path id or the name id. The lowest matching index wins, and -1 means no such
// state.
int32_t GetStateIndex(const StateMachineConstant& constant, uint32_t id)
{
    for (uint32_t i = 0; i < constant.m_StateConstantArray.count; ++i)
    {
        const StateConstant& state = *constant.m_StateConstantArray[i];
        if (state.m_PathID == id || state.m_NameID == id)
            return int32_t(i);
    }
    return -1;
}

// The id itself tells where a transition comes from: ids from 0 are the state's own, those from
// kAnyStateTransitionBase are any-state ones, and kGotoStateTransitionId has no constant behind
// it. Negative, goto and out-of-range ids give null.
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateConstant& state, int32_t id)
{
    if (id < 0 || id >= kGotoStateTransitionId)
        return nullptr;
    if (id < kAnyStateTransitionBase)
        return uint32_t(id) < state.m_TransitionConstantArray.count ? state.m_TransitionConstantArray[uint32_t(id)].Get() : nullptr;
    const uint32_t any = uint32_t(id - kAnyStateTransitionBase);
    return any < constant.m_AnyStateTransitionConstantArray.count ? constant.m_AnyStateTransitionConstantArray[any].Get() : nullptr;
}

// All conditions must hold, and the first that fails ends the check. The overshoot says how far,
// in normalized time, the state has run past its exit time; it is meaningful only when the
// transition passed.
void EvaluateTransition(const TransitionConstant& transition, const ConditionInput& input, TransitionResult& result,
                        const ValueArrayConstant& parameters)
{
    // A transition without conditions never starts by itself.
    result.m_Passed = transition.m_ConditionConstantArray.count > 0;
    result.m_Overshoot = 0;
    const ValueArray& values = *input.m_Values;
    for (const auto& pointer : transition.m_ConditionConstantArray)
    {
        const ConditionConstant& condition = *pointer;
        bool pass = false;
        const uint32_t mode = condition.m_ConditionMode;
        if (mode == 5)
        {
            const float x = condition.m_ExitTime;
            const float p = input.m_PreviousStateTime, n = input.m_StateTime;
            // An exit time up to 1 comes round in every cycle, so only the fractions count. A
            // larger one is compared with the unwrapped time further down and is therefore crossed
            // once.
            if (x <= 1)
            {
                const float pm = std::fmod(p, 1.0f), nm = std::fmod(n, 1.0f);
                const bool wrapped = pm > nm;
                // When the step crosses a cycle boundary, the interval is laid out twice, once
                // around the old cycle and once around the new. Going from 1.9 to 2.1 gives 0.9 to
                // 1.1 and -0.1 to 0.1: an exit time of 0.95 matches the first with overshoot 0.15,
                // and one of 0.05 matches the second with overshoot 0.05.
                const float nw = wrapped ? nm + 1 : nm, pw = wrapped ? pm - 1 : pm;
                // The start is excluded and the end included, so an exit time that falls exactly
                // on a step's end passes in that step and not again in the following one.
                if (pw < x && x <= nm)
                {
                    pass = true;
                    result.m_Overshoot = nm - x;
                }
                else if (pm < x && x <= nw)
                {
                    pass = true;
                    result.m_Overshoot = nw - x;
                }
            }
            else if (p < x && x <= n)
            {
                pass = true;
                result.m_Overshoot = n - x;
            }
        }
        else if (mode >= 1 && mode <= 7)
        {
            // An unknown parameter, or a slot beyond the value array, leaves the condition failed.
            if (const ValueConstant* parameter = FindParameter(parameters, condition.m_EventID))
            {
                const uint32_t slot = parameter->m_Index;
                switch (mode)
                {
                case 1: pass = slot < values.m_BoolValues.count && values.m_BoolValues[slot]; break;
                case 2: pass = slot < values.m_BoolValues.count && !values.m_BoolValues[slot]; break;
                case 6:
                case 7:
                    if (slot < values.m_IntValues.count)
                        pass = (float(values.m_IntValues[slot]) == condition.m_EventThreshold) == (mode == 6);
                    break;
                case 3:
                case 4:
                {
                    // Modes 3 and 4 are strict comparisons and take int or float parameters. With
                    // any other type the break leaves the switch and the condition fails.
                    float value;
                    if (parameter->m_Type == kIntType && slot < values.m_IntValues.count)
                        value = float(values.m_IntValues[slot]);
                    else if (parameter->m_Type == kFloatType && slot < values.m_FloatValues.count)
                        value = values.m_FloatValues[slot];
                    else
                        break;
                    pass = mode == 3 ? value > condition.m_EventThreshold : value < condition.m_EventThreshold;
                    break;
                }
                default: break;
                }
            }
        }
        if (!pass)
        {
            result.m_Passed = false;
            return;
        }
    }
}

// One state machine: a frame of the layer's states, from the current one through a transition to the next.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace, const AnimationSet& animationSet)
{
    const uint32_t motionSets = std::min(output.m_MotionSetCount, constant.m_MotionSetCount);
    output.m_BlendFactor = 0;
    const uint32_t stateCount = constant.m_StateConstantArray.count;
    const uint32_t generation = input.m_ParametersGeneration;
    const uint32_t entryState = memory.m_CurrentStateIndex;
    // The current state's leaves follow from the parameters and timings alone: an earlier step's stand
    // while both are what they were.
    const float* timings = input.m_MotionSetTimingWeightArray;
    // Generation 0 turns off all reuse. The timing weights also need a place to be remembered,
    // unless there are no motion sets to weigh.
    const bool leavesKeepable = generation != 0 && (motionSets == 0 || (timings != nullptr && workspace.m_KeptTimingWeights != nullptr));
    const bool leavesKept = leavesKeepable && workspace.m_KeptLeavesGeneration == generation && workspace.m_KeptLeavesState == entryState &&
                            SameBits(timings, workspace.m_KeptTimingWeights, motionSets);
    for (uint32_t k = 0; k < motionSets; ++k)
    {
        // Kept leaves live in the output itself, so the same output has to be passed with this
        // workspace from step to step.
        if (!leavesKept)
            output.m_CurrentState.m_MotionLeafListArray[k].m_Count = 0;
        output.m_NextState.m_MotionLeafListArray[k].m_Count = 0;
    }
    if (stateCount == 0 || workspace.m_BlendTreeWorkspaceSet == nullptr || workspace.m_ValueArrayConstant == nullptr)
    {
        for (uint32_t k = 0; k < memory.m_MotionSetCount; ++k)
            memory.m_MotionSetAutoWeightArray[k] = 0;
        // Forgetting both cached states forces the next full step to rebuild the leaves and try
        // the transitions again.
        workspace.m_KeptLeavesState = workspace.m_QuietState = kNoState;
        return;
    }
    const uint32_t capacity = output.m_LeafCapacity;
    const ValueArrayConstant& parameters = *workspace.m_ValueArrayConstant;
    GotoStateInfo& request = *input.m_GotoStateInfo;

    const bool wasInTransition = memory.m_InTransition;
    const bool gotoAtEntry = memory.m_ActiveGotoState;
    const StateConstant& current = *constant.m_StateConstantArray[entryState];
    float leavesSum = workspace.m_KeptLeavesSum;
    // This also uses up a pending request with id 0. A request still active afterwards therefore
    // names a state.
    const float currentDuration = EvaluateState(current, motionSets, input, memory, output.m_CurrentState, workspace,
                                                true, capacity, animationSet, leavesKept, leavesSum);
    if (!leavesKept)
    {
        workspace.m_KeptLeavesState = leavesKeepable ? entryState : kNoState;
        workspace.m_KeptLeavesGeneration = generation;
        workspace.m_KeptLeavesSum = leavesSum;
        if (leavesKeepable && motionSets > 0)
            std::memcpy(workspace.m_KeptTimingWeights, timings, motionSets * sizeof(float));
    }
    const ConditionInput conditionInput{input.m_Values, output.m_CurrentState.m_NormalizedTime,
                                        output.m_CurrentState.m_PreviousNormalizedTime};
    const TransitionConstant* running = wasInTransition ? GetTransitionConstant(constant, current, memory.m_TransitionId) : nullptr;
    for (uint32_t k = 0; k < motionSets && k < memory.m_MotionSetCount; ++k)
        memory.m_MotionSetAutoWeightArray[k] = output.m_CurrentState.m_MotionLeafListArray[k].m_Count > 0 ? 1.0f : 0.0f;

    bool startedHere = false;
    float startOvershoot = 0;
    // A goto request is looked up before any transition and may replace one that is running, even
    // an atomic one.
    const int32_t gotoIndex = memory.m_ActiveGotoState ? GetStateIndex(constant, request.m_StateID) : -1;
    if (gotoIndex >= 0)
    {
        memory.m_ActiveGotoState = false;
        memory.m_InTransition = true;
        memory.m_NextStateIndex = uint32_t(gotoIndex);
        memory.m_TransitionId = kGotoStateTransitionId;
        memory.m_TransitionDuration = request.m_TransitionDuration;
        memory.m_TransitionOffset = request.m_NormalizedTime;
        memory.m_TransitionTime = request.m_TransitionTime;
        // The transition may begin part of the way through, and the next state's time is moved on
        // by the same amount. No jump request is needed here: EvaluateState simply advances from
        // this value.
        memory.m_NextStatePreviousTime = request.m_NormalizedTime + request.m_TransitionTime;
        memory.m_InInterruptedTransition = wasInTransition;
    }
    else if (!wasInTransition && !gotoAtEntry && generation != 0 && workspace.m_QuietGeneration == generation &&
             workspace.m_QuietState == entryState)
    {
        // An earlier step with these parameters found that none of this state's transitions starts, and
        // none of them waits for an exit time.
    }
    else if (memory.m_TransitionId != kGotoStateTransitionId || !memory.m_InTransition)
    {
        // Only transitions of higher priority than a running non-atomic one may interrupt it.
        uint32_t anyLimit = constant.m_AnyStateTransitionConstantArray.count;
        uint32_t ownLimit = current.m_TransitionConstantArray.count;
        if (memory.m_InTransition)
        {
            // Any-state transitions rank above the state's own, and lower indices above higher
            // ones. With own transition 3 running, all any-state ones and own 0 to 2 may
            // interrupt; with any-state transition 2 running, only any-state 0 and 1 may.
            if (running == nullptr || running->m_Atomic)
                anyLimit = ownLimit = 0;
            else if (memory.m_TransitionId < kAnyStateTransitionBase)
                ownLimit = std::min(ownLimit, uint32_t(memory.m_TransitionId));
            else
            {
                anyLimit = std::min(anyLimit, uint32_t(memory.m_TransitionId - kAnyStateTransitionBase));
                ownLimit = 0;
            }
        }
        auto tryStart = [&](const TransitionConstant& transition, int32_t id) {
            TransitionResult result;
            EvaluateTransition(transition, conditionInput, result, parameters);
            // A transition back into the current state starts only if it is allowed to target
            // itself.
            if (!result.m_Passed || (!transition.m_CanTransitionToSelf && transition.m_DestinationState == entryState))
                return false;
            memory.m_InTransition = true;
            memory.m_NextStateIndex = transition.m_DestinationState;
            memory.m_TransitionId = id;
            memory.m_TransitionDuration = transition.m_TransitionDuration;
            memory.m_TransitionOffset = transition.m_TransitionOffset;
            memory.m_TransitionTime = 0;
            memory.m_InInterruptedTransition = wasInTransition;
            // The flag with state id 0 passes the start time to the next state, which is evaluated
            // later in this same step.
            memory.m_ActiveGotoState = true;
            request.m_StateID = 0;
            request.m_NormalizedTime = transition.m_TransitionOffset;
            // The overshoot is converted to seconds with the current state's duration, because the
            // next state may have another length: 0.05 of 2 seconds is 0.1 seconds, which is 0.025
            // in a state of 4 seconds.
            request.m_DenormalizedTimeOffset = memory.m_CurrentStateDuration * result.m_Overshoot;
            startedHere = true;
            startOvershoot = result.m_Overshoot;
            return true;
        };
        bool started = false;
        for (uint32_t i = 0; i < anyLimit && !started; ++i)
            started = tryStart(*constant.m_AnyStateTransitionConstantArray[i], kAnyStateTransitionBase + int32_t(i));
        for (uint32_t i = 0; i < ownLimit && !started; ++i)
            started = tryStart(*current.m_TransitionConstantArray[i], int32_t(i));
        // Every transition was tried: none starts again while the parameters stay, unless time can tell.
        if (!started && !wasInTransition && !gotoAtEntry && generation != 0 && workspace.m_StateNeedsTime != nullptr &&
            !workspace.m_StateNeedsTime[entryState])
        {
            workspace.m_QuietState = entryState;
            workspace.m_QuietGeneration = generation;
        }
    }

    if (!memory.m_InTransition)
        return;

    // A transition started by tryStart gets only the time past its exit point; the rest of the
    // step belonged to the current state alone. Later steps, and goto requests, count the whole
    // step.
    const float normalizedDelta = startedHere ? 0 : input.m_DeltaTime / (currentDuration == 0 ? 1 : currentDuration);
    // Progress is measured in the current state's normalized time: with a transition duration of
    // 0.25, an overshoot of 0.05 gives 0.2. A duration of 0 adds 1, which completes the transition
    // in this step.
    memory.m_TransitionTime +=
        memory.m_TransitionDuration == 0 ? 1 : (normalizedDelta + startOvershoot) / memory.m_TransitionDuration;
    output.m_BlendFactor = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);

    const StateConstant& next = *constant.m_StateConstantArray[memory.m_NextStateIndex];
    float nextSum = 0;
    EvaluateState(next, motionSets, input, memory, output.m_NextState, workspace, false, capacity, animationSet, false, nextSum);
    for (uint32_t k = 0; k < motionSets && k < memory.m_MotionSetCount; ++k)
    {
        const bool currentPlays = output.m_CurrentState.m_MotionLeafListArray[k].m_Count > 0;
        const bool nextPlays = output.m_NextState.m_MotionLeafListArray[k].m_Count > 0;
        // A motion set that only one side plays fades with the transition: at a blend factor of
        // 0.2 it has weight 0.8 on the way out or 0.2 on the way in. A set played by both keeps
        // the 1 it was given above.
        if (currentPlays && !nextPlays)
            memory.m_MotionSetAutoWeightArray[k] = 1 - output.m_BlendFactor;
        else if (nextPlays && !currentPlays)
            memory.m_MotionSetAutoWeightArray[k] = output.m_BlendFactor;
    }

    if (memory.m_TransitionTime >= 1)
    {
        // Triggers are marked for reset when the transition completes, not when it starts. The
        // lookup needs the transition id, so it comes before the fields are cleared; a goto has no
        // constant and marks nothing.
        if (const TransitionConstant* finished = GetTransitionConstant(constant, current, memory.m_TransitionId))
            for (const auto& condition : finished->m_ConditionConstantArray)
            {
                if (condition->m_ConditionMode != 1 || workspace.m_TriggerResetArray == nullptr)
                    continue;
                const ValueConstant* parameter = FindParameter(parameters, condition->m_EventID);
                if (parameter != nullptr && parameter->m_Type == kTriggerType)
                    workspace.m_TriggerResetArray[parameter->m_Index] = true;
            }
        memory.m_InTransition = false;
        memory.m_TransitionTime = 0;
        memory.m_TransitionId = 0;
        memory.m_TransitionDuration = 0;
        memory.m_TransitionOffset = 0;
        // The next state becomes the current one along with its time and duration, so it continues
        // without a jump in the following step.
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_InInterruptedTransition = false;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        // In this step's output the finished state is still listed as the next one, so a factor of
        // 1 gives it the full weight.
        output.m_BlendFactor = 1;
    }
}
} // namespace kinovel
