// Reading a controller or an avatar constant from its stored form, checking it, and for a controller
// that passes, stepping each state machine a few times. Input: one byte choosing the constant, then
// the serialized bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/ControllerConstant.h"
#include "Runtime/Kinovel/StateMachine.h"
#include "Runtime/Kinovel/Tests/KinovelTestSupport.h"

using namespace kinovel;

namespace
{
void StepMachines(ControllerConstant& controller, memory::Allocator& allocator)
{
    AnimationSet* set = CreateAnimationSet(controller, GetLeafCount(controller), allocator);
    ValueArray* values = CreateValueArray(*controller.m_Values, allocator);
    if (set == nullptr || values == nullptr)
        return;
    ValueArrayCopy(*controller.m_DefaultValues, *values);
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
        float timing[64] = {1};
        StateMachineInput input{0.3f, values, timing, &request};
        if (machine->m_MotionSetCount <= 64)
            for (int step = 0; step < 4; ++step)
                EvaluateStateMachine(*machine, input, *output, *memory, *workspace, *set);
    }
}
} // namespace

void ZanthFuzzInitialize() {}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    memory::ChainedAllocator allocator(4096);
    std::string error;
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
            AvatarCheckConsistency(*avatar, allocator);
            ValidateAvatarConstant(*avatar, error);
        }
    }
    return 0;
}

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
}
