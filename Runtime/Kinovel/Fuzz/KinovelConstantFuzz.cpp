// Reading a controller or an avatar constant from its stored form, checking it, and for a controller
// that passes, stepping each state machine a few times; a human avatar that passes is posed through the
// retarget, look-at, IK and twist steps. Input: one byte choosing the constant, then
// the serialized bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/AvatarPoseSteps.h"
#include "Runtime/Kinovel/ControllerConstant.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/StateMachine.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;

namespace
{
// Everything made here comes from the caller's allocator, and a failed creation ends the run or
// skips one machine. The values start as a copy of the controller's defaults and are shared by its
// machines, so what one machine's steps leave in them is what the next one starts from.
void StepMachines(ControllerConstant& controller, memory::Allocator& allocator)
{
    AnimationSet* set = CreateAnimationSet(controller, GetLeafCount(controller), allocator);
    ValueArray* values = CreateValueArray(*controller.m_Values, allocator);
    if (set == nullptr || values == nullptr)
        return;
    ValueArrayCopy(*controller.m_DefaultValues, *values);
    // Shared by the machines and indexed by bool value, which is why a controller with more than
    // 64 bools is skipped below.
    bool resets[64] = {};
    for (const auto& machine : controller.m_StateMachineArray)
    {
        StateMachineMemory* memory = CreateStateMachineMemory(*machine, allocator);
        StateMachineWorkspace* workspace = CreateStateMachineWorkspace(*machine, set->m_LargestBlendedLeafCount, allocator);
        StateMachineOutput* output = CreateStateMachineOutput(*machine, set->m_LargestBlendedLeafCount, allocator);
        if (memory == nullptr || workspace == nullptr || output == nullptr || values->m_BoolValues.count > 64)
            continue;
        workspace->m_ValueArrayConstant = controller.m_Values.Get();
        workspace->m_TriggerResetArray = resets;
        GotoStateInfo request;
        // Only the first entry is 1, the other 63 are 0. The array has one entry for each motion
        // set, hence the limit of 64 before stepping.
        float timing[64] = {1};
        StateMachineInput input{0.3f, values, timing, &request};
        // Four steps on the same memory and request, so a transition begun in one step can go on
        // in the next.
        if (machine->m_MotionSetCount <= 64)
            for (int step = 0; step < 4; ++step)
                EvaluateStateMachine(*machine, input, *output, *memory, *workspace, *set);
    }
}
// A pose with every muscle, a look-at and all four goals, through the steps.
void PoseHuman(const AvatarConstant& avatar, ControllerConstant& controller, memory::Allocator& allocator)
{
    AvatarInput* input = CreateAvatarInput(allocator);
    AvatarMemory* memory = CreateAvatarMemory(allocator);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(avatar, allocator);
    AvatarOutput* output = CreateAvatarOutput(avatar, true, allocator);
    if (input == nullptr || memory == nullptr || workspace == nullptr || output == nullptr || output->m_HumanPoseOutput == nullptr)
        return;
    HumanPose& pose = *output->m_HumanPoseOutput;
    // 52 is the muscle count of the body model, human::kMuscleCount.
    for (int i = 0; i < 52; ++i)
        pose.m_DoFArray[i] = 0.5f;
    pose.m_LookAtPosition = {1, 2, 3, 0};
    pose.m_LookAtWeight = {0.5f, 1, 1, 1};
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X.t = {0.3f, 0.5f, 0.2f, 0};
        goal.m_WeightT = goal.m_WeightR = 1;
    }
    *output->m_HumanPoseBaseOutput = pose;
    workspace->m_IKOnFeet = true;
    // The three steps hand their results on through the same output, memory and workspace, so they
    // run in this order.
    AvatarRetargetStep(avatar, *input, *output, *memory, *workspace, &controller);
    AvatarIKStep(avatar, *output, *memory, *workspace, &controller);
    AvatarAfterIKStep(avatar, *output, *memory, *workspace);
}
} // namespace

void ZanthFuzzInitialize() {}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is nothing to choose the constant by.
    if (size == 0)
        return 0;
    memory::ChainedAllocator allocator(4096);
    std::string error;
    // Only the parity counts: 0, 2 or 254 reads a controller, 1 or 7 an avatar.
    if (data[0] % 2 == 0)
    {
        ControllerConstant* controller = fixtures::ReadControllerBytes(data + 1, size - 1, allocator);
        if (controller != nullptr && ValidateControllerConstant(*controller, error))
            StepMachines(*controller, allocator);
    }
    else
    {
        AvatarConstant* avatar = fixtures::ReadAvatarBytes(data + 1, size - 1, allocator);
        if (avatar != nullptr)
        {
            // Runs on any avatar that could be read, before validation and whatever validation
            // then says.
            AvatarCheckConsistency(*avatar, allocator);
            // Validation comes first, so IsHuman and the pose steps see only avatars that passed.
            // The input holds no controller in this case, so the fixture's is used.
            if (ValidateAvatarConstant(*avatar, error) && avatar->IsHuman())
                PoseHuman(*avatar, *fixtures::BuildTestController(allocator), allocator);
        }
    }
    return 0;
}

// Each seed is the choosing byte followed by the bytes its writer gives, the same layout
// ZanthFuzzOneInput reads: 0 before the controller, 1 before both avatars.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    memory::ChainedAllocator allocator(4096);
    std::vector<uint8_t> controller{0};
    const std::vector<uint8_t> controllerBytes = fixtures::WriteControllerBytes(*fixtures::BuildTestController(allocator), allocator);
    controller.insert(controller.end(), controllerBytes.begin(), controllerBytes.end());
    seeds.Add("controller", controller.data(), controller.size());
    std::vector<uint8_t> avatar{1};
    const std::vector<uint8_t> avatarBytes = fixtures::WriteAvatarBytes(*fixtures::BuildTestAvatar(allocator), allocator);
    avatar.insert(avatar.end(), avatarBytes.begin(), avatarBytes.end());
    seeds.Add("avatar", avatar.data(), avatar.size());
    // Chest and left shoulder are left unmapped, so this seed also covers a human avatar with
    // bones missing.
    std::vector<uint8_t> humanoid{1};
    const std::vector<uint8_t> humanoidBytes =
        fixtures::WriteAvatarBytes(*fixtures::BuildHumanoid(allocator, {human::kChest, human::kLeftShoulder}), allocator);
    humanoid.insert(humanoid.end(), humanoidBytes.begin(), humanoidBytes.end());
    seeds.Add("humanoid", humanoid.data(), humanoid.size());
}
