#pragma once

// Batches of up to eight entries sorted into groups of four that match, so each group's work runs an
// entry a lane; what matches nothing goes one entry at a time.

#include <cstdint>

namespace kinovel
{
struct LaneGroups
{
    uint32_t groups[2][4];
    uint32_t groupCount = 0;
    uint32_t rest[8]; // in batch order
    uint32_t restCount = 0;
    bool inLanes[8] = {};
};

// Each entry not yet grouped heads a group of the first three after it that match(head, other); a head
// that finds fewer leaves them all for later heads. count is at most 8.
template <typename Match>
LaneGroups SortIntoLanes(uint32_t count, Match match)
{
    LaneGroups lanes;
    for (uint32_t k = 0; k < count; ++k)
    {
        if (lanes.inLanes[k])
            continue;
        uint32_t group[4] = {k};
        uint32_t n = 1;
        for (uint32_t j = k + 1; j < count && n < 4; ++j)
            if (!lanes.inLanes[j] && match(k, j))
                group[n++] = j;
        if (n < 4)
            continue;
        for (uint32_t i = 0; i < 4; ++i)
        {
            lanes.inLanes[group[i]] = true;
            lanes.groups[lanes.groupCount][i] = group[i];
        }
        ++lanes.groupCount;
    }
    for (uint32_t k = 0; k < count; ++k)
        if (!lanes.inLanes[k])
            lanes.rest[lanes.restCount++] = k;
    return lanes;
}
} // namespace kinovel
