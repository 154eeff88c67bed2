#pragma once

#include <cstdint>

// 64-bit seed of the spatial cache's cell keys.
inline constexpr uint64_t kSpatialCacheHashSeed = 0xdeadbeef186726feULL;
// 32-bit seed of the renderer property blocks and the other engine tables.
inline constexpr uint32_t kDefaultHashSeed32 = 0x9747b28cu;
// 32-bit seed of the script class cache.
inline constexpr uint32_t kScriptClassCacheHashSeed = 0xd00dd00du;

// MurmurHash64A of length bytes at data (64-bit platforms' variant of MurmurHash2).
uint64_t MurmurHash64A(const void* data, int length, uint64_t seed);

// MurmurHash2A (the incremental, Merkle-Damgard variant of MurmurHash2) of length bytes at data.
uint32_t MurmurHash2A(const void* data, int length, uint32_t seed);
