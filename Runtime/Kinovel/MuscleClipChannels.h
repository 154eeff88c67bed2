#pragma once

#include <cstdint>

// The names of a muscle clip's 134 channels (motion, body, goals, muscles, fingers) and their CRC-32
// hashes, sorted, for finding a channel from the hash of a curve name.
namespace kinovel
{
constexpr int kMuscleClipChannelCount = 134;
constexpr int kMuscleClipChannelNameSize = 128;

struct MuscleClipChannelHash
{
    int32_t index;
    uint32_t hash;
};

// Fills both tables; the animation module calls it once at start-up, before any lookup.
void InitMuscleClipChannelNames();
const char* GetMuscleClipChannelName(int32_t channel);
// The 134 entries, ascending by hash.
const MuscleClipChannelHash* GetMuscleClipChannelHashes();
// The channel whose name has that hash, -1 when none.
int32_t FindMuscleClipChannel(uint32_t hash);
} // namespace kinovel
