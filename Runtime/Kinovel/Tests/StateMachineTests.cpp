/*
 * Steps small hand-built controllers through the state machine evaluator and checks where a
 * machine stands after an update. Runner sets up one machine with the records EvaluateStateMachine
 * needs, and Check compares its state, transition and blend with an Expect. The last two tests go
 * through EvaluateControllerStateMachines instead: one hashes the records and leaves of a long
 * scripted run, the other follows a state's duration under changing layer weights. Parameters are
 * written first and the update runs after them. The memory records carry the state from one step
 * to the next, so the steps of a test depend on their order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/StateMachine.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;

namespace
{
// One machine of a controller with its per-animator records, stepped like the controller does.
struct Runner
{
    kinovel::memory::ChainedAllocator allocator{4096};
    ControllerConstant* controller = nullptr;
    const StateMachineConstant* machine = nullptr;
    AnimationSet* set = nullptr;
    ValueArray* values = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    StateMachineOutput* output = nullptr;
    // Passed by pointer to each step and left at its defaults, so no test here asks a Runner for a
    // jump to a state.
    GotoStateInfo request;
    float timing[1] = {1};
    std::vector<bool> resets;

    // Builds the records in order of need: the animation set comes before the workspace and the
    // output, which are sized by its largest blended leaf count. Every clip gets the same length,
    // so a change of blend weights does not change a state's duration.
    void Start(ControllerConstant* built, uint32_t index)
    {
        controller = built;
        machine = controller->m_StateMachineArray[index].Get();
        set = CreateAnimationSet(*controller, GetLeafCount(*controller), allocator);
        for (uint32_t i = 0; i < set->m_ClipCount; ++i)
            set->m_ClipConstant[i].m_Clip = fixtures::BuildDenseClip(allocator, 1, 31); // 1 s each
        values = CreateValueArray(*controller->m_Values, allocator);
        memory = CreateStateMachineMemory(*machine, allocator);
        workspace = CreateStateMachineWorkspace(*machine, set->m_LargestBlendedLeafCount, allocator);
        output = CreateStateMachineOutput(*machine, set->m_LargestBlendedLeafCount, allocator);
        resets.assign(values->m_BoolValues.count, false);
        workspace->m_ValueArrayConstant = controller->m_Values.Get();
        // The workspace keeps a pointer into this Runner, so a started Runner must stay where it
        // is and not be copied or moved.
        workspace->m_TriggerResetArray = reinterpret_cast<bool*>(resetBytes);
    }
    void Step(float dt)
    {
        // Cleared first, so a flag found true after the step was set by this step and not by an
        // earlier one.
        std::fill(std::begin(resetBytes), std::end(resetBytes), false);
        StateMachineInput input{dt, values, timing, &request};
        EvaluateStateMachine(*machine, input, *output, *memory, *workspace, *set);
    }
    // One flag for each bool slot, triggers included. The size is fixed, so a machine run here may
    // have at most 8 bool and trigger parameters.
    bool resetBytes[8] = {};
};

// What a machine should show after one step. The id is the transition's index in its state's list,
// or 20000 plus the index for an any-state transition. It is 0 as well when no transition runs, so
// it has to be read together with inTransition.
struct Expect
{
    uint32_t current;
    bool inTransition;
    uint32_t next;
    float blend;
    int32_t transitionId;
};

// The next state is compared only inside a transition, which lets rows without one leave that
// field at 0. The step number goes into each message because the calls share these lines.
void Check(const Runner& r, const Expect& e, int step)
{
    EXPECT_EQ(r.memory->m_CurrentStateIndex, e.current) << "step " << step;
    EXPECT_EQ(r.memory->m_InTransition, e.inTransition) << "step " << step;
    if (e.inTransition)
    {
        EXPECT_EQ(r.memory->m_NextStateIndex, e.next) << "step " << step;
    }
    EXPECT_NEAR(r.output->m_BlendFactor, e.blend, 1e-5f) << "step " << step;
    EXPECT_EQ(r.memory->m_TransitionId, e.transitionId) << "step " << step;
}

// Goes from id to entry to slot: FindValueIndex gives the entry's position among the constants,
// and the entry's m_Index gives the slot in the float array. The id must exist, because the -1 for
// an unknown one would turn into a huge index in the cast.
float& Float(Runner& r, uint32_t id) { return r.values->m_FloatValues[r.controller->m_Values->m_ValueArray[uint32_t(FindValueIndex(r.controller->m_Values.Get(), id))].m_Index]; }
// Serves triggers as well as bools, since both kinds live in the bool array.
bool& Bool(Runner& r, uint32_t id) { return r.values->m_BoolValues[r.controller->m_Values->m_ValueArray[uint32_t(FindValueIndex(r.controller->m_Values.Get(), id))].m_Index]; }
} // namespace

// Each row edits the parameters, runs one step and names the expected result. The rows continue
// from each other, so inserting or reordering one changes what the later ones see.
TEST(KinovelStateMachines, StepsThroughTransitionsTriggersAndSelfTransitions)
{
    Runner r;
    r.Start(fixtures::BuildTestController(r.allocator), 0);
    // Taken by position: entry 2 has to be the Go trigger, because the loop below answers a reset
    // in this slot by clearing kGoID.
    const uint32_t goSlot = r.controller->m_Values->m_ValueArray[2].m_Index;
    struct Row
    {
        float dt;
        std::function<void(Runner&)> edit;
        Expect expect;
        bool goReset;
    };
    // Each 0.1 s step adds 0.4 to the first blend, so that transition takes a quarter of a second:
    // 0, 0.4, 0.8, and then 1.2 is past the end. Go is set during it, waits until it has ended and
    // only then starts the any-state transition. The trigger is marked for reset in the step where
    // that transition ends, not where it starts.
    const Row rows[] = {
        {0.1f, [](Runner&) {}, {0, false, 0, 0, 0}, false},
        {0.1f, [](Runner& m) { Float(m, fixtures::kSpeedID) = 1; }, {0, true, 1, 0, 0}, false}, // starts, no progress yet
        {0.1f, [](Runner&) {}, {0, true, 1, 0.4f, 0}, false},
        {0.1f, [](Runner& m) { Bool(m, fixtures::kGoID) = true; }, {0, true, 1, 0.8f, 0}, false}, // atomic: no interruption
        {0.1f, [](Runner&) {}, {1, false, 0, 1, 0}, false},                                    // ends
        {0.1f, [](Runner&) {}, {1, true, 2, 0, 20000}, false},                                 // any state: Go
        {0.1f, [](Runner&) {}, {2, false, 0, 1, 0}, true},                                     // ends, Go marked
        {0.1f, [](Runner& m) { Bool(m, fixtures::kGoID) = true; }, {2, false, 0, 0, 0}, false}, // no self transition
    };
    int step = 0;
    for (const Row& row : rows)
    {
        // The edit comes before the step, so the same row already shows its effect.
        row.edit(r);
        r.Step(row.dt);
        Check(r, row.expect, step);
        EXPECT_EQ(r.resetBytes[goSlot], row.goReset) << "step " << step;
        if (r.resetBytes[goSlot])
            Bool(r, fixtures::kGoID) = false; // the controller resets a consumed trigger once
        ++step;
    }
    // The Move state plays the directional tree's leaves in the flat numbering after Idle's two.
    EXPECT_EQ(r.output->m_CurrentState.m_MotionLeafListArray[0].m_Count, 0u); // Jump has no tree
}

// Checks a lone exit time condition against pairs of times first, then runs a machine where
// several transitions compete, then one transition of no duration.
TEST(KinovelStateMachines, ExitTimesWrapAndHigherPrioritiesInterrupt)
{
    kinovel::memory::ChainedAllocator allocator(4096);
    fixtures::Builder b{allocator};
    // Parameters and values stay empty, since the condition tested here depends on the two times
    // alone.
    ValueArrayConstant parameters;
    TransitionConstant* exit = b.Transition(0, 0, {{5, 0, 0, 0.9f}});
    ValueArray values;
    // Rewrites the one condition's exit time and evaluates the transition for an update that went
    // from previous to now. The input takes the current time before the previous one, the reverse
    // of this lambda's order.
    auto passes = [&](float x, float previous, float now, float& overshoot) {
        exit->m_ConditionConstantArray[0]->m_ExitTime = x;
        TransitionResult result;
        EvaluateTransition(*exit, {&values, now, previous}, result, parameters);
        overshoot = result.m_Overshoot;
        return result.m_Passed;
    };
    float overshoot = 0;
    // The time passes 0.9 on its way to 1.05, and the overshoot is what lies beyond: 1.05 - 0.9 =
    // 0.15.
    EXPECT_TRUE(passes(0.9f, 0.85f, 1.05f, overshoot));
    EXPECT_NEAR(overshoot, 0.15f, 1e-5f);
    // An exit time below 1 comes round in each loop: 0.01 is met again at 1.01, which lies between
    // 0.95 and 1.02 and leaves 0.01.
    EXPECT_TRUE(passes(0.01f, 0.95f, 1.02f, overshoot));
    EXPECT_NEAR(overshoot, 0.01f, 1e-5f);
    EXPECT_TRUE(passes(2.5f, 2.4f, 2.6f, overshoot));
    EXPECT_NEAR(overshoot, 0.1f, 1e-5f);
    // An exit time above 1 counts whole loops and does not wrap: 2.5 is not met at 1.5, although
    // the fraction is the same.
    EXPECT_FALSE(passes(2.5f, 1.4f, 1.6f, overshoot));
    EXPECT_FALSE(passes(0.9f, 0.2f, 0.3f, overshoot));

    // States A B C D; A: t0 -> B (P0, duration 0), t1 -> C (P1), t2 -> D (P2); any: a0 -> D (P3), a1 -> C (P4).
    Runner r;
    ControllerConstant* controller = b.New<ControllerConstant>();
    std::vector<uint32_t> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(Crc32("P" + std::to_string(i)));
    // P0 to P4 get the bool slots 0 to 4 in order, which lets the set lambda below use the
    // parameter number directly as the slot.
    ValueArrayConstant* table = b.Parameters({{ids[0], 0, kBoolType, 0}, {ids[1], 0, kBoolType, 1}, {ids[2], 0, kBoolType, 2},
                                              {ids[3], 0, kBoolType, 3}, {ids[4], 0, kBoolType, 4}});
    controller->m_Values.Set(table);
    controller->m_DefaultValues.Set(b.Defaults(*table));
    // A condition that passes while bool parameter p is true.
    auto on = [&](int p) { return ConditionConstant{1, ids[size_t(p)], 0, 0}; };
    StateConstant* a = b.State(1, nullptr, 0);
    // The list order gives the ids 0, 1 and 2 and is also the priority among the state's own
    // transitions.
    b.Records(a->m_TransitionConstantArray, {b.Transition(1, 0, {on(0)}, false), b.Transition(2, 1, {on(1)}, false),
                                             b.Transition(3, 1, {on(2)}, false)});
    StateMachineConstant* machine = b.StateMachine({a, b.State(2, nullptr, 0), b.State(3, nullptr, 0), b.State(4, nullptr, 0)},
                                                   {b.Transition(3, 1, {on(3)}, false), b.Transition(2, 1, {on(4)}, false)});
    b.Records(controller->m_StateMachineArray, {machine});
    auto* layer = b.New<LayerConstant>();
    b.Records(controller->m_LayerArray, {layer});
    std::string error;
    ASSERT_TRUE(ValidateControllerConstant(*controller, error)) << error;
    // The controller lives in the test's own allocator, declared before both runners, so it
    // outlives them.
    r.Start(controller, 0);
    auto set = [&](int p, bool v) { r.values->m_BoolValues[uint32_t(p)] = v; };

    set(2, true);
    // Only P2 holds, so t2 towards D starts with a blend of 0.
    r.Step(0.1f);
    Check(r, {0, true, 3, 0, 2}, 0);
    set(1, true); // t1 comes before t2: it interrupts
    r.Step(0.1f);
    // P2 still holds, but t1 takes over: the target changes from D to C and the blend starts again
    // from 0.
    Check(r, {0, true, 2, 0, 1}, 1);
    EXPECT_TRUE(r.memory->m_InInterruptedTransition);
    set(4, true); // any-state transitions come before every own one
    r.Step(0.1f);
    Check(r, {0, true, 2, 0, 20001}, 2);
    set(1, false);
    set(2, false);
    set(0, true); // own transitions cannot interrupt an any-state one
    r.Step(0.1f);
    EXPECT_EQ(r.memory->m_TransitionId, 20001);
    set(3, true); // a0 comes before a1
    r.Step(0.1f);
    Check(r, {0, true, 3, 0, 20000}, 4);

    // A duration of 0 starts and ends in one step.
    Runner quick;
    set(3, false);
    set(4, false);
    // A second Runner on the same controller begins in A with its own values and memory, untouched
    // by the steps taken above.
    quick.Start(controller, 0);
    quick.values->m_BoolValues[0] = true;
    quick.Step(0.1f);
    // Already in B after one step, with the blend at 1 and no transition left running.
    Check(quick, {1, false, 0, 1, 0}, 5);
}

// Every machine's records and leaves, frame by frame through the controller's step, while parameters
// change and stand still, triggers fire and reset, exit times pass, an any-state transition and a
// self transition of no duration run, and a layer weight moves; fingerprinted against the steps the
// machines took before they kept anything from one update to the next.
TEST(KinovelStateMachines, StepTheSameFrameByFrameWhileParametersChangeAndStandStill)
{
    kinovel::memory::ChainedAllocator allocator(1 << 16);
    fixtures::Builder b{allocator};
    ControllerConstant* controller = fixtures::BuildTestController(allocator);
    // Jump: back to itself at once while the Jump bool holds; Move also leaves for Jump when Count is 3.
    StateConstant& jump = *controller->m_StateMachineArray[0]->m_StateConstantArray[2];
    // The destination, state 2, is Jump itself, hence the self flag on the next line.
    TransitionConstant* again = b.Transition(2, 0, {{1, fixtures::kJumpID, 0, 0}}, false);
    again->m_CanTransitionToSelf = true;
    b.Records(jump.m_TransitionConstantArray, {again});
    StateConstant& move = *controller->m_StateMachineArray[0]->m_StateConstantArray[1];
    // The list given becomes Move's transitions, so its first one is passed along to keep index 0,
    // and the new one on Count gets index 1.
    b.Records(move.m_TransitionConstantArray,
              {move.m_TransitionConstantArray[0].Get(), b.Transition(2, 0.2f, {{6, fixtures::kCountID, 3, 0}}, false)});
    std::string error;
    ASSERT_TRUE(ValidateControllerConstant(*controller, error)) << error;
    AnimationSet* set = CreateAnimationSet(*controller, GetLeafCount(*controller), allocator);
    // The clips differ in length, so a change in leaf weights also shows in the state durations
    // that are hashed.
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
        set->m_ClipConstant[i].m_Clip = fixtures::BuildDenseClip(allocator, 1, 11 + 7 * int32_t(i)); // 1/3 s and longer
    ControllerMemory* memory = CreateControllerMemory(*controller, *set, allocator);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, *set, allocator);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(workspace, nullptr);
    // The controller's live values: a write through the references below is seen by the next
    // update.
    ValueArray& values = *memory->m_Values;
    auto slot = [&](uint32_t id) { return controller->m_Values->m_ValueArray[uint32_t(FindValueIndex(controller->m_Values.Get(), id))].m_Index; };
    float& speed = values.m_FloatValues[slot(fixtures::kSpeedID)];
    float& direction = values.m_FloatValues[slot(fixtures::kDirectionID)];
    bool& go = values.m_BoolValues[slot(fixtures::kGoID)];
    bool& jumping = values.m_BoolValues[slot(fixtures::kJumpID)];
    int32_t& count = values.m_IntValues[slot(fixtures::kCountID)];

    uint64_t hash = 1469598103934665603ull;
    // Folds bytes in one by one with xor and multiply, the FNV-1a scheme. The result depends on
    // the order, so moving, adding or dropping a mix call changes the final value even when the
    // machines behave the same.
    auto mix = [&hash](const void* data, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i)
            hash = (hash ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    };
    // Hashes the count before the entries and stops there, since entries past m_Count do not
    // belong to this update's list.
    auto mixPart = [&](const StateOutput& part, uint32_t motionSets) {
        mix(&part.m_NormalizedTime, sizeof(float));
        mix(&part.m_PreviousNormalizedTime, sizeof(float));
        for (uint32_t k = 0; k < motionSets; ++k)
        {
            const MotionLeafList& list = part.m_MotionLeafListArray[k];
            mix(&list.m_Count, sizeof(uint32_t));
            for (uint32_t i = 0; i < list.m_Count; ++i)
            {
                mix(&list.m_LeafIndexArray[i], sizeof(uint32_t));
                mix(&list.m_WeightArray[i], sizeof(float));
                mix(&list.m_ReverseArray[i], sizeof(bool));
                mix(&list.m_MirrorArray[i], sizeof(bool));
                mix(&list.m_CycleOffsetArray[i], sizeof(float));
            }
        }
    };
    GotoStateInfo requests[2];
    for (int frame = 0; frame < 240; ++frame)
    {
        // Edits take effect in the update of the same frame. Frame 170 writes the state index
        // directly, without a transition. It clears Go along with it, because the trigger left set
        // at frame 130 would otherwise send the machine from Move back to Jump.
        switch (frame)
        {
        case 20: speed = 0.3f; break;      // Idle's tree blends its two leaves
        case 21: speed = 0.3f; break;      // set again to the same value
        case 40: speed = 0.8f; break;      // Idle -> Move, and back at Move's exit time, again and again
        case 60: direction = 0.5f; break;  // Move's directional tree moves
        case 61: direction = 0.6f; break;
        case 62: direction = 0.5f; break;  // and back
        case 90: speed = 0.1f; break;      // the next exit time stays in Idle
        case 100: memory->m_LayerWeights[1] = 0.25f; break;
        case 110: go = true; break;        // any state -> Jump
        case 113: go = true; break;        // again inside the transition
        case 130: go = true; break;        // in Jump: no transition to itself, the trigger stays set
        case 150: jumping = true; break;   // Jump to itself each update
        case 160: jumping = false; break;
        case 170: memory->m_StateMachineMemory[0]->m_CurrentStateIndex = 1; go = false; break; // back in Move
        case 180: count = 3; break;        // Move -> Jump on the int
        case 181: count = 0; break;
        default: break;
        }
        // Steps vary between 0.02 and 0.05 s, for example 0.025 s at frame 8, where the remainder
        // is 1. Frames 50 and 175 pass no time at all, to cover an update that must not advance.
        const float dt = frame == 50 || frame == 175 ? 0.0f : 0.02f + 0.005f * float(frame % 7);
        const ControllerInput input{dt, requests};
        EvaluateControllerStateMachines(*controller, *set, input, *memory, *workspace);
        for (uint32_t s = 0; s < memory->m_StateMachineCount; ++s)
        {
            const StateMachineMemory& m = *memory->m_StateMachineMemory[s];
            // Copied into plain arrays, so no padding bytes of the record reach the hash. The
            // three flags share one word as bits 0, 1 and 2: a plain transition gives 2, an
            // interrupted one 3.
            const uint32_t fields[] = {m.m_CurrentStateIndex, m.m_NextStateIndex, uint32_t(m.m_TransitionId),
                                       uint32_t(m.m_InInterruptedTransition) | uint32_t(m.m_InTransition) << 1 |
                                           uint32_t(m.m_ActiveGotoState) << 2};
            mix(fields, sizeof(fields));
            const float times[] = {m.m_CurrentStatePreviousTime, m.m_NextStatePreviousTime, m.m_CurrentStateDuration,
                                   m.m_NextStateDuration, m.m_TransitionTime, m.m_TransitionDuration, m.m_TransitionOffset};
            mix(times, sizeof(times));
            mix(m.m_MotionSetAutoWeightArray, m.m_MotionSetCount * sizeof(float));
            const StateMachineOutput& out = *workspace->m_StateMachineOutput[s];
            mix(&out.m_BlendFactor, sizeof(float));
            mixPart(out.m_CurrentState, out.m_MotionSetCount);
            // Outside a transition the next state's output is not part of the result, so it stays
            // out of the hash.
            if (m.m_InTransition)
                mixPart(out.m_NextState, out.m_MotionSetCount);
        }
        // Hashed after the update, so a trigger reset in the wrong frame changes the result too.
        mix(values.m_BoolValues.begin(), values.m_BoolValues.count * sizeof(bool));
        if (frame == 139)
        {
            EXPECT_EQ(memory->m_StateMachineMemory[0]->m_CurrentStateIndex, 2u); // the script reached Jump
        }
    }
    // Floats are hashed by their bits, so even a different rounding, such as from additions in
    // another order, changes this number. It tells that something differs, not which frame or
    // field.
    EXPECT_EQ(hash, 14023950363497669887ull);
    DestroyControllerWorkspace(workspace, allocator);
    DestroyControllerMemory(memory, allocator);
}

// A synced layer that affects timing weighs the state's duration in each update, though no parameter moves.
TEST(KinovelStateMachines, ASyncedLayersWeightTimesTheStateWhileParametersStandStill)
{
    kinovel::memory::ChainedAllocator allocator(1 << 14);
    fixtures::Builder b{allocator};
    auto* controller = b.New<ControllerConstant>();
    ValueArrayConstant* parameters = b.Parameters({{fixtures::kSpeedID, 0, kFloatType, 0}});
    controller->m_Values.Set(parameters);
    controller->m_DefaultValues.Set(b.Defaults(*parameters));
    // The base layer's tree plays the clip at its length, the synced layer's at three times it.
    BlendTreeConstant* base = b.Tree({b.Leaf(1, 0, 1)});
    StateConstant* state = b.State(Crc32("A"), base, 0, 2);
    // Tree 0 remains the base layer's, and the index set below points motion set 1 at tree 1.
    b.Records(state->m_BlendTreeConstantArray, {base, b.Tree({b.Leaf(1, 0, 3)})});
    state->m_BlendTreeConstantIndexArray[1] = 1;
    b.Records(controller->m_StateMachineArray, {b.StateMachine({state}, {}, 2)});
    auto* layer0 = b.New<LayerConstant>();
    layer0->m_DefaultWeight = 1;
    auto* layer1 = b.New<LayerConstant>();
    // The controller has a single machine with two motion sets. This layer plays set 1 of it, so
    // both layers share one state and one clock.
    layer1->m_StateMachineMotionSetIndex = 1;
    layer1->m_SyncedLayerAffectsTiming = true;
    layer1->m_DefaultWeight = 0.5f;
    b.Records(controller->m_LayerArray, {layer0, layer1});
    std::string error;
    ASSERT_TRUE(ValidateControllerConstant(*controller, error)) << error;
    AnimationSet* set = CreateAnimationSet(*controller, GetLeafCount(*controller), allocator);
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
        set->m_ClipConstant[i].m_Clip = fixtures::BuildDenseClip(allocator, 1, 31); // 1 s
    ControllerMemory* memory = CreateControllerMemory(*controller, *set, allocator);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, *set, allocator);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(workspace, nullptr);
    GotoStateInfo requests[2];
    float time = 0;
    // Weights are repeated and changed in turn while the speed never moves. A duration kept from
    // the last update because no parameter changed would fail at the third entry.
    for (const float weight : {0.5f, 0.5f, 0.25f, 0.25f, 1.0f, 0.5f})
    {
        memory->m_LayerWeights[1] = weight;
        EvaluateControllerStateMachines(*controller, *set, {0.1f, requests}, *memory, *workspace);
        const StateMachineMemory& machine = *memory->m_StateMachineMemory[0];
        // Between the base length of 1 s and the synced length of 3 s, by the layer's weight: 0.25
        // gives 1.5 s, 0.5 gives 2 s and 1 gives 3 s.
        const float duration = 1 + 2 * weight;
        EXPECT_FLOAT_EQ(machine.m_CurrentStateDuration, duration) << "weight " << weight;
        // Time is kept as a fraction of the state, so 0.1 s at a duration of 2 s adds 0.05. The
        // new duration already counts in the update that sees the new weight. The sum stays below
        // 1, so no loop is involved.
        time += 0.1f / duration;
        EXPECT_NEAR(machine.m_CurrentStatePreviousTime, time, 1e-5f) << "weight " << weight;
    }
    DestroyControllerWorkspace(workspace, allocator);
    DestroyControllerMemory(memory, allocator);
}
