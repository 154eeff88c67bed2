/*
 * Fills 16 bytes with random data, stamps the version and variant bits, and can write them as
 * text. Each source is tried only when the one before it fails: getrandom, then the device file,
 * then the clocks with a counter.
 */
#include "Foundation/Strings/UUID.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sys/random.h>

namespace
{
bool ReadKernelRandom(uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        // The call may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // keeps asking for the rest.
        ssize_t n = getrandom(bytes + done, count - done, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        done += size_t(n);
    }
    if (done == count)
        return true;

    // Kernels without getrandom(2): the device gives the same source.
    FILE* device = std::fopen("/dev/urandom", "rb");
    if (device == nullptr)
        return false;
    // Reads all count bytes from the start, replacing any that getrandom had already delivered.
    bool ok = std::fread(bytes, 1, count, device) == count;
    std::fclose(device);
    return ok;
}
}

void GenerateUUID(uint8_t bytes[16])
{
    if (!ReadKernelRandom(bytes, 16))
    {
        // Last resort, never taken on a working system: still distinct within the process.
        static std::atomic<uint64_t> counter{0};
        uint64_t a = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        uint64_t b = counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL ^ uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
        for (int i = 0; i < 8; ++i)
        {
            bytes[i] = uint8_t(a >> (8 * i));
            bytes[8 + i] = uint8_t(b >> (8 * i));
        }
    }
    // The stamps must follow the fill, whichever source supplied it; they replace 6 bits and leave
    // 122.
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80); // variant 1
}

EngineString UUIDToHexString(const uint8_t bytes[16])
{
    static const char kDigits[] = "0123456789abcdef";
    EngineString text(32, '0');
    for (int i = 0; i < 16; ++i)
    {
        // 0x4A is written as "a4", so HexStringToBytes, which takes the high digit first, does not
        // reverse this text.
        text[2 * i] = kDigits[bytes[i] & 0x0F];
        text[2 * i + 1] = kDigits[bytes[i] >> 4];
    }
    return text;
}
