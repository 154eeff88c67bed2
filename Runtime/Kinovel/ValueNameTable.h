#pragma once

#include <cstdint>

namespace kinovel
{
struct ValueNameEntry
{
    uint32_t id;
    const char* name;
};

constexpr int kValueNameCount = 103;
constexpr int kGravityWeightName = 43;

// The runtime's internal value names with their CRC-32 ids, built on first use (any thread).
const ValueNameEntry* GetValueNameTable();
uint32_t GetValueNameId(int position);
} // namespace kinovel
