#pragma once

#include <cstdint>

// Stable LSD radix sort of 32-bit unsigned keys. Gives ranks (indices into the keys) in ascending key
// order; its rank buffers are kept and reused between sorts.
class RadixSorter
{
public:
    RadixSorter();
    ~RadixSorter();
    RadixSorter(const RadixSorter&) = delete;
    RadixSorter& operator=(const RadixSorter&) = delete;

    // Sorts count keys; with useCurrentRanks the order of the previous sort of the same count is the
    // starting order, so equal keys keep it (sorting by several keys, least significant first).
    const uint32_t* Sort(const uint32_t* keys, uint32_t count, bool useCurrentRanks = false);
    // The ranks of the last sort.
    const uint32_t* GetRanks() const { return m_Ranks; }

private:
    void Resize(uint32_t count);

    uint32_t* m_Ranks = nullptr;
    uint32_t* m_Ranks2 = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_CurrentCount = 0;
    uint32_t m_Histogram[4][256]; // 4096 bytes: one counter table per byte of the key
    uint32_t m_Offsets[256];      // 1024 bytes
};
