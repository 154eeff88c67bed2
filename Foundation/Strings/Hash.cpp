/*
 * Two MurmurHash variants that fold the input into the state word by word, then the leftover
 * bytes, and finally scramble the state so that the last input bits spread through it. A negative
 * length, or a null pointer with a positive one, is treated as empty input, whose hash depends on
 * the seed alone.
 */
#include "Foundation/Strings/Hash.h"

#include <cstring>

uint64_t MurmurHash64A(const void* data, int length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ULL;
    const int r = 47;
    if (length < 0 || (data == nullptr && length > 0))
        length = 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // The length enters the starting state, so inputs that differ only in trailing zero bytes
    // already start apart.
    uint64_t h = seed ^ (static_cast<uint64_t>(length) * m);

    const int blocks = length / 8;
    for (int i = 0; i < blocks; ++i)
    {
        uint64_t k;
        // memcpy: the input need not be aligned; words are read little-endian as on the original target.
        std::memcpy(&k, bytes + i * 8, 8);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    const unsigned char* tail = bytes + blocks * 8;
    // The 1 to 7 leftover bytes go in as a little-endian word: with length 11, bytes 8, 9 and 10
    // land at shifts 0, 8 and 16. The cases fall through to case 1, whose multiply runs once for
    // all of them.
    switch (length & 7)
    {
    case 7: h ^= static_cast<uint64_t>(tail[6]) << 48; [[fallthrough]];
    case 6: h ^= static_cast<uint64_t>(tail[5]) << 40; [[fallthrough]];
    case 5: h ^= static_cast<uint64_t>(tail[4]) << 32; [[fallthrough]];
    case 4: h ^= static_cast<uint64_t>(tail[3]) << 24; [[fallthrough]];
    case 3: h ^= static_cast<uint64_t>(tail[2]) << 16; [[fallthrough]];
    case 2: h ^= static_cast<uint64_t>(tail[1]) << 8; [[fallthrough]];
    case 1:
        h ^= static_cast<uint64_t>(tail[0]);
        h *= m;
        break;
    default: break;
    }

    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

namespace
{
constexpr uint32_t kM2 = 0x5bd1e995u;
constexpr int kR2 = 24;

inline void Mix(uint32_t& h, uint32_t k)
{
    k *= kM2;
    k ^= k >> kR2;
    k *= kM2;
    h *= kM2;
    h ^= k;
}
}

uint32_t MurmurHash2A(const void* data, int length, uint32_t seed)
{
    if (length < 0 || (data == nullptr && length > 0))
        length = 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const uint32_t len = static_cast<uint32_t>(length);
    uint32_t h = seed;

    int remaining = length;
    while (remaining >= 4)
    {
        uint32_t k;
        std::memcpy(&k, bytes, 4);
        Mix(h, k);
        bytes += 4;
        remaining -= 4;
    }

    uint32_t t = 0;
    switch (remaining)
    {
    case 3: t ^= static_cast<uint32_t>(bytes[2]) << 16; [[fallthrough]];
    case 2: t ^= static_cast<uint32_t>(bytes[1]) << 8; [[fallthrough]];
    case 1: t ^= static_cast<uint32_t>(bytes[0]); break;
    default: break;
    }

    // The tail word is mixed in even when it is zero, and the length after it, which tells one
    // zero byte from no input.
    Mix(h, t);
    Mix(h, len);

    h ^= h >> 13;
    h *= kM2;
    h ^= h >> 15;
    return h;
}
