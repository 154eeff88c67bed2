/*
 * Flattens a controller's mutable state into one byte block and restores it. A single walk over
 * the memory defines which pieces belong and in which order, and sizing, writing and reading each
 * run it with a different visitor, so the three agree on the layout. The block holds no counts or
 * tags: its shape comes entirely from the memory being walked.
 */
#include "Runtime/Kinovel/MemorySnapshot.h"

#include <cstring>

#include "Runtime/Kinovel/AvatarRuntime.h"
#include "Runtime/Kinovel/ControllerEvaluation.h"
#include "Runtime/Kinovel/StateMachine.h"
#include "Runtime/Kinovel/ValueArray.h"

namespace kinovel
{
namespace
{
template<class T>
void Array(const BlobArray<T>& array, auto& visit)
{
    // An empty array reports zero bytes, possibly with a null address, which is why the copying
    // visitors test the size before memcpy.
    visit(array.begin(), sizeof(T) * array.count);
}

template<class Values>
void ValueArrays(Values& values, auto& visit)
{
    Array(values.m_BoolValues, visit);
    Array(values.m_IntValues, visit);
    Array(values.m_FloatValues, visit);
    Array(values.m_PositionValues, visit);
    Array(values.m_QuaternionValues, visit);
    Array(values.m_ScaleValues, visit);
}

// Every piece of state in a fixed order; visit(address, bytes).
template<class Visit>
void ForEachPiece(const ControllerMemory& memory, Visit&& visit)
{
    for (uint32_t i = 0; i < memory.m_StateMachineCount; ++i)
    {
        const StateMachineMemory& machine = *memory.m_StateMachineMemory[i];
        // from the current state on: the fields after the auto-weight pointer
        const auto* first = reinterpret_cast<const uint8_t*>(&machine.m_CurrentStateIndex);
        // Copies the raw tail of the struct, so the order of its fields matters: a pointer
        // declared after m_CurrentStateIndex would be saved as an address and overwrite the live
        // one on reading.
        visit(first, sizeof(StateMachineMemory) - size_t(first - reinterpret_cast<const uint8_t*>(&machine)));
        visit(machine.m_MotionSetAutoWeightArray, sizeof(float) * machine.m_MotionSetCount);
    }
    visit(memory.m_LayerWeights, sizeof(float) * memory.m_LayerCount);
    if (memory.m_Values != nullptr)
        ValueArrays(*memory.m_Values, visit);
    for (uint32_t layer = 0; layer < memory.m_LayerCount; ++layer)
    {
        // Absent buffers add nothing to the block, so the memory read into must have the same ones
        // allocated as the memory written from.
        if (memory.m_InterruptedValues != nullptr && memory.m_InterruptedValues[layer] != nullptr)
            ValueArrays(*memory.m_InterruptedValues[layer], visit);
        if (memory.m_InterruptedMasks != nullptr && memory.m_InterruptedMasks[layer] != nullptr)
            ValueArrays(*memory.m_InterruptedMasks[layer], visit);
        if (memory.m_InterruptedHumanPoses != nullptr && memory.m_InterruptedHumanPoses[layer] != nullptr)
            visit(memory.m_InterruptedHumanPoses[layer], sizeof(HumanPose));
        if (memory.m_InterruptedMotions != nullptr && memory.m_InterruptedMotions[layer] != nullptr)
            visit(memory.m_InterruptedMotions[layer], sizeof(MotionOutput));
    }
}
} // namespace

size_t ControllerMemorySnapshotSize(const ControllerMemory& memory)
{
    size_t size = 0;
    ForEachPiece(memory, [&size](const void*, size_t bytes) { size += bytes; });
    return size;
}

void WriteControllerMemorySnapshot(const ControllerMemory& memory, uint8_t* out)
{
    ForEachPiece(memory, [&out](const void* data, size_t bytes) {
        if (bytes != 0)
            std::memcpy(out, data, bytes);
        out += bytes;
    });
}

bool ReadControllerMemorySnapshot(const uint8_t* in, size_t size, ControllerMemory& memory)
{
    // Compared before the first copy, so a mismatch leaves no half-restored state.
    if (size != ControllerMemorySnapshotSize(memory))
        return false;
    ForEachPiece(memory, [&in](const void* data, size_t bytes) {
        // The shared walk hands out const addresses; the cast is valid because this function
        // received the memory as non-const.
        if (bytes != 0)
            std::memcpy(const_cast<void*>(data), in, bytes);
        in += bytes;
    });
    return true;
}
} // namespace kinovel
