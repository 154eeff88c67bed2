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

// The engine's one record of callback arrays.
struct GlobalCallbacks
{
    CallbackArray levelLoaded;          // after a level's objects are loaded on the main thread
    CallbackArray animationManagerHook; // registered by the legacy animation manager; never invoked
    CallbackArray levelUnloaded;        // after the previous level's objects are destroyed
    CallbackArray unused3;
    CallbackArray unused4;
    CallbackArray graphicsInitialized;  // last step of the engine's graphics initialisation
    CallbackArray unused6;
    CallbackArray unused7;

    static GlobalCallbacks& Get();
};
