#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/NetKit/NetTypes.h"

class NetBitStream;
class NetPeer;

// One received message or event: the first byte is its id (NetTypes.h).
struct NetPacket
{
    SystemAddress systemAddress;
    NetGUID guid;
    std::vector<uint8_t> bytes;
    // A connected peer's own data whose id (the first byte, or the one after a time stamp) is one the
    // kit gives its events: it is no event of the connection, and reaches its receiver only so that it
    // can be reported as a message the receiver does not handle.
    bool carriesKitEventID = false;

    const uint8_t* data() const { return bytes.data(); }
    size_t length() const { return bytes.size(); }
};

// What a remote procedure's handler is given.
struct NetRPCParameters
{
    const char* functionName = "";
    const uint8_t* input = nullptr;
    size_t numberOfBitsOfData = 0;
    SystemAddress sender;
    // The sender's time stamp in milliseconds, 0 when it sent none.
    uint64_t remoteTimestamp = 0;
    NetPeer* recipient = nullptr;
};
typedef void (*NetRPCHandler)(NetRPCParameters* parameters);

// A plug-in sees every message of its peer before the peer queues it.
class NetPlugin
{
public:
    virtual ~NetPlugin() = default;
    virtual void OnAttach(NetPeer& peer) { (void)peer; }
    virtual void OnDetach(NetPeer& peer) { (void)peer; }
    // True when the plug-in consumed the packet (it is not queued).
    virtual bool OnReceive(NetPeer& peer, const NetPacket& packet)
    {
        (void)peer, (void)packet;
        return false;
    }
};

// A UDP peer: connections with a password checked by a keyed-hash challenge and a GUID each, sends with
// priority, reliability and channel, one queue of received messages and events, and an RPC registry by
// name. Main thread only. Made and destroyed by the factory.
class NetPeer
{
public:
    static constexpr int kChannelCount = 32;
    static constexpr size_t kMaximumPacketBytes = 1u << 20;
    static constexpr size_t kKeyBytes = 32;

    static NetPeer* Create();
    static void Destroy(NetPeer* peer);

    // Binds the port (0: any free one) on bindHost (null: every interface) for up to maxConnections
    // connections; false when the socket cannot be made.
    bool Startup(unsigned maxConnections, int threadSleepMs, uint16_t port, const char* bindHost = nullptr);
    // How many of the connections may come in (default: all of them).
    void SetMaximumIncomingConnections(unsigned count);
    // Closes every connection with notice, waits up to blockMs for them to go out, and unbinds.
    void Shutdown(unsigned blockMs, uint8_t channel = 0, NetPriority priority = kNetLowPriority);
    bool IsActive() const;

    // Starts connecting; events 14 (accepted) or 15, 16, 18, 22, 23 follow. The connect is given up
    // after attempts x intervalMs; once accepted, the connection keeps the usual time-outs. False when it
    // cannot start (not active, bad host, no free slot).
    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, unsigned socketIndex = 0,
                 unsigned attempts = 12, unsigned intervalMs = 500);
    // Ends a connection; with notice the other side gets event 19, without it event 20 in time.
    void CloseConnection(const SystemAddress& target, bool sendNotice, uint8_t channel = 0,
                         NetPriority priority = kNetLowPriority);
    // Whether the handshake with that address finished (or, with includeInProgress, is under way).
    bool IsConnected(const SystemAddress& target, bool includeInProgress = false) const;
    unsigned NumberOfConnections() const;
    unsigned GetMaximumNumberOfPeers() const;

    // Sends to a connected target, or to every connected peer but the target when broadcast; false when
    // no one is reached or the message is empty or too long.
    bool Send(const NetBitStream& stream, NetPriority priority, NetReliability reliability, uint8_t channel,
              const SystemAddress& target, bool broadcast);
    bool Send(const uint8_t* data, size_t length, NetPriority priority, NetReliability reliability, uint8_t channel,
              const SystemAddress& target, bool broadcast);
    // Puts every send made so far on the wire (sends otherwise leave with the next Receive).
    void Flush();
    // The next message or event, or null; give it back with DeallocatePacket.
    NetPacket* Receive();
    void DeallocatePacket(NetPacket* packet);
    // Queues a packet as if it had been received (plug-ins' results).
    void PushPacket(NetPacket* packet);

    void RegisterRPC(const char* name, NetRPCHandler handler);
    void UnregisterRPC(const char* name);
    bool IsRPCRegistered(const char* name) const;
    // Sends message 11 carrying the name, the optional time stamp and the parameter bits.
    bool RPC(const char* name, const NetBitStream* parameters, NetPriority priority, NetReliability reliability,
             uint8_t channel, const SystemAddress& target, bool broadcast, const uint64_t* timestamp);
    // The same message behind a relay header (relayId, the final address) sent to the proxy.
    bool RPCThroughProxy(const char* name, const NetBitStream* parameters, NetPriority priority,
                         NetReliability reliability, uint8_t channel, const SystemAddress& proxy,
                         const uint64_t* timestamp, uint8_t relayId, const SystemAddress& finalTarget);
    // Decodes a message 11 and calls its handler; returns null, or the reason it could not.
    const char* HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender);
    // Writes message 11 for the name and parameters into out (used for relayed and buffered calls).
    static void BuildRPCMessage(NetBitStream& out, const char* name, const NetBitStream* parameters,
                                const uint64_t* timestamp);

    // The bound address (127.0.0.1 for a socket on every interface), unassigned when not active.
    SystemAddress GetInternalID() const;
    NetGUID GetMyGUID() const;
    NetGUID GetGuidFromSystemAddress(const SystemAddress& address) const;
    // The password incoming connections must prove they know (empty: none).
    void SetIncomingPassword(const char* password, int length);
    std::string GetIncomingPassword() const;
    // Makes this peer prove who it is to the peers that connect to it: with the private key given
    // (kKeyBytes), or a fresh one when null; false when the key cannot be made.
    bool InitializeSecurity(const uint8_t* privateKey = nullptr);
    void DisableSecurity();
    // This peer's public key (kKeyBytes), empty without security.
    std::vector<uint8_t> GetPublicKey() const;
    // The public key a peer this one connects to must present and prove (kKeyBytes); another key, none,
    // or a failed proof ends the connect with event 21. Null: any peer is accepted.
    void SetRemotePublicKey(const uint8_t* publicKey);
    // Refuses incoming connections from a dotted address (event 22 on the other side).
    void AddToBanList(const char* address);
    void ClearBanList();
    void SetOccasionalPing(bool on);
    // Sends a ping; its answer arrives as event 28 with the 64-bit send time after the id.
    bool Ping(const SystemAddress& target);
    // The last round-trip time in milliseconds, -1 when not connected.
    int GetAveragePing(const SystemAddress& target) const;

    void AttachPlugin(NetPlugin* plugin);
    void DetachPlugin(NetPlugin* plugin);
    // The peer with that GUID in this process, or null (the loopback stand-ins find each other by it).
    static NetPeer* FindPeerInProcess(const NetGUID& guid);

    // Test seam: drops this fraction of the arriving datagrams (the protocol's resends repair the
    // reliable ones), from a generator with the seed.
    void SetIncomingLoss(float fraction, uint32_t seed);

    struct Impl;

private:
    NetPeer();
    ~NetPeer();
    Impl* m_Impl;
};
