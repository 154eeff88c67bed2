/*
 * Finds equal positions through a chained hash table, compacting the array in place while it
 * records where each old vertex went, and then redirects the indices.
 */
#include "Runtime/Player/VertexWelding.h"

#include <cstring>

#include "Foundation/Memory/MemoryManager.h"

bool WeldVertices(DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices, DynamicArray<uint16_t>& remap)
{
    const uint32_t count = uint32_t(positions.size());
    uint32_t buckets = 1;
    // A power of two lets the mask pick a bucket: 5 vertices give 8 buckets and mask 7, and no
    // vertices give 1 bucket.
    while (buckets < count)
        buckets <<= 1;
    const uint32_t mask = buckets - 1;
    int32_t* table = static_cast<int32_t*>(ZANTH_MALLOC(kMemTempAlloc, sizeof(int32_t) * (buckets + count + 1)));
    int32_t* heads = table;
    int32_t* links = table + buckets;
    for (uint32_t b = 0; b < buckets; ++b)
        heads[b] = -1;

    remap.resize(count);
    uint32_t unique = 0;
    for (uint32_t v = 0; v < count; ++v)
    {
        const Vector3f p = positions[v];
        uint32_t bits[3];
        std::memcpy(&bits[0], &p.x, 4);
        std::memcpy(&bits[1], &p.y, 4);
        std::memcpy(&bits[2], &p.z, 4);
        uint32_t h = (bits[0] + 11u * bits[1] - 17u * bits[2]) & 0x7FFFFFFFu;
        h = h ^ (h >> 12) ^ (h >> 22);
        uint32_t bucket = h & mask;
        int32_t match = -1;
        for (int32_t d = heads[bucket]; d != -1; d = links[d])
            if (positions[d].x == p.x && positions[d].y == p.y && positions[d].z == p.z)
            {
                match = d;
                break;
            }
        if (match >= 0)
            remap[v] = uint16_t(match);
        else
        {
            remap[v] = uint16_t(unique);
            // The unique count never exceeds v, so this overwrites no unread position. A B A C
            // gives remap 0 1 0 2 and moves C to slot 2.
            positions[unique] = p;
            links[unique] = heads[bucket];
            heads[bucket] = int32_t(unique);
            ++unique;
        }
    }
    ZANTH_FREE(kMemTempAlloc, table);
    // Every position was written onto itself and remap is the identity, so the indices already
    // fit.
    if (unique == count)
        return false;
    positions.resize(unique);
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}
