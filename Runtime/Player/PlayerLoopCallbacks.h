#pragma once

// The fixed points of the frame at which optional modules hook in: 21 slots of functions without
// arguments or result, each filled once by its module's registration at start-up (null while empty).
//  0 animators, fixed second pass     1 animators, second pass       2 animators, first pass
//  3 animators, fixed first pass      4 3D physics fixed step        5 3D physics interpolation
//  6 3D physics step without time     7 cloth                        8 3D physics before fixed steps
//  9 2D physics write-back           10 2D physics fixed step       11 navigation agents
// 12 legacy animation (not called)   13 legacy animation sampling   14 canvases of render mode 2
// 15 canvases of render mode 1       16 overlay canvases            17 per-canvas update
// 18 canvases of render mode 1 update 19 "SendWillRenderCanvases"  20 never filled
struct PlayerLoopCallbacks
{
    typedef void (*Callback)();
    static constexpr int kSlotCount = 21;
    Callback slots[kSlotCount] = {};

    // Calls the slot when it is filled.
    void Call(int slot) const
    {
        if (slots[slot] != nullptr)
            slots[slot]();
    }
};

// The process-wide table.
PlayerLoopCallbacks& GetPlayerLoopCallbacks();
