#pragma once

#include <cstdint>
#include <string>

class NetBitStream;

// The kit's event and message ids: the first byte of every received packet (after an optional time
// stamp, kTimestamp and a 64-bit time in milliseconds).
enum NetMessageID : uint8_t
{
    kNetInternalPing = 1,
    kNetRPC = 11,
    kNetConnectionRequestAccepted = 14,
    kNetConnectionAttemptFailed = 15,
    kNetAlreadyConnected = 16,
    kNetNewIncomingConnection = 17,
    kNetNoFreeIncomingConnections = 18,
    kNetDisconnectionNotification = 19,
    kNetConnectionLost = 20,
    kNetRSAPublicKeyMismatch = 21,
    kNetConnectionBanned = 22,
    kNetInvalidPassword = 23,
    kNetModifiedPacket = 26,
    kNetTimestamp = 27,
    kNetPong = 28,
    kNetNatTargetNotConnected = 69,
    kNetNatTargetUnresponsive = 70,
    kNetNatConnectionToTargetLost = 71,
    kNetNatAlreadyInProgress = 72,
    kNetNatPunchthroughFailed = 73,
    kNetNatPunchthroughSucceeded = 74,
    kNetDatabaseQueryReply = 78,
    kNetDatabaseUnknownTable = 79,
    kNetDatabaseIncorrectPassword = 80,
    kNetNatTypeDetectionResult = 108,
};

enum NetPriority
{
    kNetSystemPriority = 0,
    kNetHighPriority = 1,
    kNetMediumPriority = 2,
    kNetLowPriority = 3,
};

enum NetReliability
{
    kNetUnreliable = 0,
    kNetUnreliableSequenced = 1,
    kNetReliable = 2,
    kNetReliableOrdered = 3,
    kNetReliableSequenced = 4,
};

// An IPv4 address (network byte order, as the socket calls keep it) and a port.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }
    // "a.b.c.d:port" (or only the address when withPort is false).
    std::string ToString(bool withPort = true) const;
    // Parses a dotted IPv4 text; false (the address unchanged) for anything else.
    bool SetBinaryAddress(const char* dotted);
    // Whether the address is in 127.0.0.0/8.
    bool IsLoopback() const;
    // On the wire: 32 bits of the address with every bit inverted, then the port.
    void Write(NetBitStream& stream) const;
    bool Read(NetBitStream& stream);
};
inline const SystemAddress kUnassignedSystemAddress{};

// A peer's 64-bit identity, fixed when the peer is made, and the index of its connection (-1 unknown).
struct NetGUID
{
    uint64_t g = 0xFFFFFFFFFFFFFFFFull;
    int16_t systemIndex = -1;

    bool operator==(const NetGUID& o) const { return g == o.g; }
    bool operator!=(const NetGUID& o) const { return g != o.g; }
    bool IsUnassigned() const { return g == 0xFFFFFFFFFFFFFFFFull; }
    // Decimal text of the 64 bits.
    std::string ToString() const;
    bool FromString(const char* text);
};

// Milliseconds of a monotonic clock.
uint64_t NetGetTimeMs();
// Gives up the thread for at least the milliseconds (0: returns at once; the kit runs no thread of its
// own that a yield would let run).
void NetSleep(unsigned milliseconds);
// Resolves a host name or dotted text to an IPv4 address; false when it cannot.
bool NetResolveHost(const char* hostName, SystemAddress& address);
