#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

// Two ENet hosts on 127.0.0.1 joined to each other, sending reliable packets with nothing of the kit
// between: the least a reliable transport of the same bytes costs, for the network layer's baselines.
class PlainTransportPair
{
public:
    PlainTransportPair();
    ~PlainTransportPair();
    PlainTransportPair(const PlainTransportPair&) = delete;
    PlainTransportPair& operator=(const PlainTransportPair&) = delete;

    bool Connected() const { return m_ToClient != nullptr; }
    // One reliable packet of these bytes, flushed at once.
    void SendToClient(const void* data, size_t size);
    void SendToServer(const void* data, size_t size);
    // Services the receiving host until count packets arrived, the last one's bytes kept in last; their
    // bytes, or 0 when they did not come within a bounded wait (a broken pair fails, not hangs).
    size_t ReceiveOnClient(int count, std::vector<uint8_t>& last);
    size_t ReceiveOnServer(int count, std::vector<uint8_t>& last);
    // The server's acknowledgements and resends, without waiting.
    void ServiceServer();

private:
    static size_t Receive(_ENetHost* host, _ENetHost* sender, int count, std::vector<uint8_t>& last);

    _ENetHost* m_Server = nullptr;
    _ENetHost* m_Client = nullptr;
    _ENetPeer* m_ToServer = nullptr;
    _ENetPeer* m_ToClient = nullptr;
};
