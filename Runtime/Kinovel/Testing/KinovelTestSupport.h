#pragma once

// Builders of controller and avatar constants in code, and their stream round trips, for the tests and
// benchmarks of the runtime.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/ClipMuscleConstant.h"
#include "Runtime/Kinovel/ControllerConstant.h"
#include "Runtime/Kinovel/Figures/KinovelFigures.h"
#include "Runtime/Kinovel/KinovelAllocator.h"

namespace kinovel::fixtures
{
using figures::Builder;
using figures::BuildHumanoid;

// The parameters of the test controller, by name hash.
extern const uint32_t kSpeedID, kDirectionID, kGoID, kJumpID, kCountID;

// Two layers (the second additive, with a one-state machine), three states in the first machine
// (Idle: 1D tree of 2 clips on Speed; Move: 2D directional tree of 5 clips on Speed and Direction;
// Jump: no tree), Idle -> Move when Speed > 0.5, Move -> Idle at exit time 0.9, any state -> Jump on the
// trigger Go; parameters Speed, Direction (floats), Go (trigger), Jump (bool), Count (int).
ControllerConstant* BuildTestController(memory::Allocator& allocator);

// A skeleton "root" -> "hips" -> ("spine", "leg") with path ids and a default pose.
AvatarConstant* BuildTestAvatar(memory::Allocator& allocator);

std::vector<uint8_t> WriteControllerBytes(ControllerConstant& controller, memory::Allocator& allocator);
ControllerConstant* ReadControllerBytes(const uint8_t* data, size_t size, memory::Allocator& allocator);
std::vector<uint8_t> WriteAvatarBytes(AvatarConstant& avatar, memory::Allocator& allocator);
AvatarConstant* ReadAvatarBytes(const uint8_t* data, size_t size, memory::Allocator& allocator);

// A muscle clip whose curves are all dense: curveCount curves sampled frames times at 30 per second,
// value of curve c at frame f = c + f / 10.
ClipMuscleConstant* BuildDenseClip(memory::Allocator& allocator, uint32_t curveCount, int32_t frames);
// A muscle clip of dense curves, one a channel given with its value at each frame (every channel as many
// frames), sampled at the rate; start and stop values from the first and last frames.
ClipMuscleConstant* BuildMuscleClip(memory::Allocator& allocator, const std::vector<std::pair<int, std::vector<float>>>& channels,
                                    float sampleRate = 1);
} // namespace kinovel::fixtures
