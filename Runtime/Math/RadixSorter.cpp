/*
 * Sorts indices rather than the keys themselves, in up to four passes of one byte each from the
 * lowest up. Each pass scatters into m_Ranks2 and swaps the buffers, so m_Ranks holds the newest
 * order. The returned array belongs to the sorter and is good until the next Sort.
 */
#include "Runtime/Math/RadixSorter.h"

#include <cstring>
#include <utility>

#include "Foundation/Memory/MemoryManager.h"

namespace
{
const MemoryLabel kRanksLabel = kMemGeometry;

uint32_t* AllocateRanks(uint32_t count)
{
    return static_cast<uint32_t*>(ZANTH_MALLOC(kRanksLabel, (count ? count : 1) * sizeof(uint32_t)));
}

void FreeRanks(uint32_t*& ranks)
{
    if (ranks)
        ZANTH_FREE(kRanksLabel, ranks);
    ranks = nullptr;
}
} // namespace

RadixSorter::RadixSorter()
{
    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
}

RadixSorter::~RadixSorter()
{
    FreeRanks(m_Ranks);
    FreeRanks(m_Ranks2);
}

void RadixSorter::Resize(uint32_t count)
{
    if (count <= m_Capacity && m_Ranks)
        return;
    FreeRanks(m_Ranks);
    FreeRanks(m_Ranks2);
    m_Ranks = AllocateRanks(count);
    m_Ranks2 = AllocateRanks(count);
    m_Capacity = count;
    m_CurrentCount = 0; // the old ranks are gone
}

const uint32_t* RadixSorter::Sort(const uint32_t* keys, uint32_t count, bool useCurrentRanks)
{
    Resize(count);
    bool haveOrder = useCurrentRanks && m_CurrentCount == count;

    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    // Counts don't depend on order, so one walk over the keys fills the tables for all four
    // passes.
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t key = keys[i];
        ++m_Histogram[0][key & 0xFF];
        ++m_Histogram[1][(key >> 8) & 0xFF];
        ++m_Histogram[2][(key >> 16) & 0xFF];
        ++m_Histogram[3][key >> 24];
    }

    for (int pass = 0; pass < 4; ++pass)
    {
        const int shift = pass * 8;
        const uint32_t* counts = m_Histogram[pass];
        // A byte shared by every key leaves the order as it is.
        if (count == 0 || counts[(keys[0] >> shift) & 0xFF] == count)
            continue;

        // Each offset is the first slot of its byte value: counts 2, 0, 3 give offsets 0, 2, 2.
        // The scatter advances them, so ids with equal bytes keep their order.
        m_Offsets[0] = 0;
        for (int b = 1; b < 256; ++b)
            m_Offsets[b] = m_Offsets[b - 1] + counts[b - 1];

        if (haveOrder)
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                uint32_t id = m_Ranks[i];
                m_Ranks2[m_Offsets[(keys[id] >> shift) & 0xFF]++] = id;
            }
        }
        else
        {
            for (uint32_t i = 0; i < count; ++i)
                m_Ranks2[m_Offsets[(keys[i] >> shift) & 0xFF]++] = i;
            haveOrder = true;
        }
        std::swap(m_Ranks, m_Ranks2);
    }

    // No pass ran and there was no earlier order, so all keys are equal and the input order is the
    // answer.
    if (!haveOrder)
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
    m_CurrentCount = count;
    return m_Ranks;
}
