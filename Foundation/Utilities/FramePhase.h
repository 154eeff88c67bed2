#pragma once

// The named points of the frame where modules do work (a module lists its work in its descriptor's
// frameWork). The enumeration and the names both come from FramePhaseList.h, in the order the player
// loop runs them; a phase that the loop skips in a frame (batch mode, no valid device, no fixed step)
// runs none of its work.
enum class FramePhase : int
{
#define ZANTH_FRAME_PHASE(Name) k##Name,
#include "Foundation/Utilities/FramePhaseList.h"
#undef ZANTH_FRAME_PHASE
    kCount
};

inline constexpr int kFramePhaseCount = int(FramePhase::kCount);

// The phase's name as listed, without the leading "k" ("StreamingUpdate").
const char* GetFramePhaseName(FramePhase phase);
