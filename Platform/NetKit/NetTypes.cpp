/*
 * Converts addresses and peer ids between their binary, text and wire forms, and supplies the
 * clock, the sleep and the host lookup. The address stays in network byte order throughout, so the
 * text, wire and lookup functions all pass the same four bytes around, and only the loopback test
 * converts them to host order.
 */
#include "Platform/NetKit/NetTypes.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Platform/NetKit/NetBitStream.h"

std::string SystemAddress::ToString(bool withPort) const
{
    char text[32];
    in_addr a;
    a.s_addr = binaryAddress;
    if (inet_ntop(AF_INET, &a, text, sizeof(text)) == nullptr)
        std::strcpy(text, "0.0.0.0");
    if (!withPort)
        return text;
    char full[48];
    std::snprintf(full, sizeof(full), "%s:%u", text, unsigned(port));
    return full;
}

bool SystemAddress::SetBinaryAddress(const char* dotted)
{
    in_addr a;
    if (dotted == nullptr || inet_pton(AF_INET, dotted, &a) != 1)
        return false;
    binaryAddress = a.s_addr;
    return true;
}

bool SystemAddress::IsLoopback() const { return (ntohl(binaryAddress) >> 24) == 127; }

void SystemAddress::Write(NetBitStream& stream) const
{
    // Going byte by byte keeps the octets in dotted order whatever the host's endianness. An octet
    // of 127 is sent as 128, and Read inverts it back.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&binaryAddress);
    for (int i = 0; i < 4; ++i)
        stream.Write(uint8_t(~b[i]));
    stream.Write(port);
}

bool SystemAddress::Read(NetBitStream& stream)
{
    // 32 bits of address and 16 of port are checked together, so a short stream leaves the address
    // unchanged and the reads below need no checks.
    if (stream.GetNumberOfUnreadBits() < 48)
        return false;
    uint8_t b[4];
    for (uint8_t& v : b)
    {
        stream.Read(v);
        v = uint8_t(~v);
    }
    std::memcpy(&binaryAddress, b, 4);
    stream.Read(port);
    return true;
}

std::string NetGUID::ToString() const
{
    if (IsUnassigned())
        return "UNASSIGNED_NET_GUID";
    char text[32];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(g));
    return text;
}

bool NetGUID::FromString(const char* text)
{
    if (text == nullptr || *text == 0)
        return false;
    // The whole text must be a number: "12x" stops at the x and fails, as does the text ToString
    // gives for an unassigned id. systemIndex is not touched.
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == nullptr || *end != 0)
        return false;
    g = v;
    return true;
}

uint64_t NetGetTimeMs()
{
    using namespace std::chrono;
    // Only differences between two values mean something; the count does not start at a calendar
    // date.
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void NetSleep(unsigned milliseconds)
{
    // The kit keeps no thread of its own (the caller's frame drives the socket), so a sleep of 0 has
    // nothing to yield to.
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool NetResolveHost(const char* hostName, SystemAddress& address)
{
    if (hostName == nullptr || *hostName == 0)
        return false;
    // Dotted text is settled here without a lookup. In both cases the port is left as it was.
    if (address.SetBinaryAddress(hostName))
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &result) != 0 || result == nullptr)
        return false;
    // The first result is used. Asking for AF_INET makes the cast valid, and the address must be
    // copied before the list is freed.
    address.binaryAddress = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return true;
}
