/*
 * Stores plain function pointers in fixed slots where null means empty, so registering and
 * invoking allocate nothing.
 */
#include "Foundation/Utilities/GlobalCallbacks.h"

void CallbackArray::Register(Function function)
{
    // Freed slots are filled first, so call order can differ from registration order: with A, B,
    // C, removing A and adding D gives D, B, C.
    for (Function& slot : m_Slots)
    {
        if (slot == nullptr)
        {
            slot = function;
            return;
        }
    }
}

void CallbackArray::Unregister(Function function)
{
    for (Function& slot : m_Slots)
        if (slot == function)
            slot = nullptr;
}

void CallbackArray::Invoke()
{
    // Each slot is read when reached: a callback may register or unregister others meanwhile.
    for (int i = 0; i < kSlotCount; ++i)
        if (Function function = m_Slots[i])
            function();
}

void CallbackArray::Clear()
{
    for (Function& slot : m_Slots)
        slot = nullptr;
}

GlobalCallbacks& GlobalCallbacks::Get()
{
    static GlobalCallbacks callbacks;
    return callbacks;
}
