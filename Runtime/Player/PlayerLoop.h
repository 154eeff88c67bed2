#pragma once

#include <cstdint>

// Per-phase times of the current frame, in absolute time units of the monotonic clock, summed over
// the frame; the present step zeroes the record.
struct PlayerFrameStats
{
    uint64_t fixedBehaviours = 0;
    uint64_t fixedPhysics = 0;
    uint64_t behaviours = 0;
    uint64_t delayedCalls = 0;
    uint64_t skinning = 0;
    uint64_t animators = 0;
    uint64_t rendering = 0;
    uint64_t presenting = 0; // the device's end of frame and present, with any wait for the display
    int32_t fixedSteps = 0;
};

// One frame of the engine, every subsystem in its fixed turn. False when the frame was skipped (device
// lost); a call from inside a frame logs an error and returns true. Main thread only.
bool PlayerLoop(bool batchMode, bool performRendering);
// The record of the current frame (read-write).
PlayerFrameStats& GetPlayerFrameStats();
// The record of the last presented frame, present included.
const PlayerFrameStats& GetLastPresentedFrameStats();
// Frames run so far (the glyph caches age by it).
int GetPlayerLoopFrameCounter();
