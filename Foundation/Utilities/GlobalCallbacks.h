#pragma once

// Six function slots that optional parts of the engine fill and the core invokes at a fixed point.
class CallbackArray
{
public:
    typedef void (*Function)();
    static const int kSlotCount = 6;

    // Stores the function in the first empty slot; a full array ignores it. Duplicates fill two slots.
    void Register(Function function);
    // Clears every slot that holds the function.
    void Unregister(Function function);
    // Calls the function of each non-empty slot in slot order.
    void Invoke();
    void Clear();

    Function GetSlot(int i) const { return m_Slots[i]; }

private:
    Function m_Slots[kSlotCount] = {};
};

// The engine's one record of callback arrays: the points the core invokes for whichever modules listen.
struct GlobalCallbacks
{
    CallbackArray levelLoaded;         // after a level's objects are loaded on the main thread
    CallbackArray levelUnloaded;       // after the previous level's objects are destroyed
    CallbackArray graphicsInitialized; // last step of the engine's graphics initialisation

    static GlobalCallbacks& Get();
};
