/*
 * Builds the table of channel names and an index of their hashes sorted for binary search. Names
 * are appended through one running channel counter, so the order of the loops is the channel
 * numbering itself. Lookups read the static tables without checking that they have been filled.
 */
#include "Runtime/Kinovel/MuscleClipChannels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/PathHash.h"

namespace kinovel
{
namespace
{
char gNames[kMuscleClipChannelCount][kMuscleClipChannelNameSize];
MuscleClipChannelHash gHashes[kMuscleClipChannelCount];

// Truncates at the slot's size, as every composed name fits well below it.
void SetName(int& channel, const char* a, const char* b = "", const char* c = "", const char* d = "", const char* e = "")
{
    // The counter is not checked against the table, so the loops in the initializer must add up to
    // exactly kMuscleClipChannelCount names.
    std::snprintf(gNames[channel++], kMuscleClipChannelNameSize, "%s%s%s%s%s", a, b, c, d, e);
}
} // namespace

void InitMuscleClipChannelNames()
{
    int channel = 0;
    for (const char* prefix : {"MotionT", "MotionQ", "RootT", "RootQ"})
    {
        // Translations have no w channel, so this loop fills 14: MotionT from 0, MotionQ from 3,
        // RootT from 7 and RootQ from 10.
        const bool rotation = prefix[std::strlen(prefix) - 1] == 'Q';
        for (const char* axis : {".x", ".y", ".z", ".w"})
            if (rotation || axis[1] != 'w')
                SetName(channel, prefix, axis);
    }
    // Seven channels a goal, position before rotation, so goal g starts at 14 + 7 * g.
    for (int goal = 0; goal < human::kLastGoal; ++goal)
    {
        const char* bone = HumanBoneName(human::kGoalBones[goal][0]);
        for (const char* axis : {".x", ".y", ".z"})
            SetName(channel, bone, "T", axis);
        for (const char* axis : {".x", ".y", ".z", ".w"})
            SetName(channel, bone, "Q", axis);
    }
    for (int muscle = 0; muscle < human::kMuscleCount; ++muscle)
        SetName(channel, MuscleName(muscle));
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (int finger = 0; finger < human::kFingerCount; ++finger)
            for (int dof = 0; dof < human::kFingerDoFCount; ++dof)
                SetName(channel, hand, GetFingerName(finger), ".", GetFingerDoFName(dof));

    // The channel number is stored beside its hash because sorting separates position from
    // channel.
    for (int i = 0; i < kMuscleClipChannelCount; ++i)
        gHashes[i] = {i, Crc32(gNames[i])};
    // The hashes are distinct, so any sort gives the one order.
    std::sort(gHashes, gHashes + kMuscleClipChannelCount,
              [](const MuscleClipChannelHash& a, const MuscleClipChannelHash& b) { return a.hash < b.hash; });
}

// The channel is not range-checked; it must be from 0 to 133.
const char* GetMuscleClipChannelName(int32_t channel) { return gNames[channel]; }
const MuscleClipChannelHash* GetMuscleClipChannelHashes() { return gHashes; }

int32_t FindMuscleClipChannel(uint32_t hash)
{
    const MuscleClipChannelHash* end = gHashes + kMuscleClipChannelCount;
    const MuscleClipChannelHash* found =
        std::lower_bound(static_cast<const MuscleClipChannelHash*>(gHashes), end, hash, [](const MuscleClipChannelHash& e, uint32_t h) { return e.hash < h; });
    // lower_bound gives the first hash not below the wanted one, which may be a different hash or
    // the end, so both are tested.
    return found != end && found->hash == hash ? found->index : -1;
}
} // namespace kinovel
