/*
 * Joins two ENet hosts in one process and measures what arrives between them. The constructor
 * completes the handshake, the send methods queue a reliable packet and flush it, and the receive
 * methods both run through Receive with the host roles swapped. Nothing runs in the background, so
 * a host makes progress only while one of these calls services it. Check Connected before sending,
 * since the peers are null or unusable after a failed setup.
 */
#include "Platform/NetKit/Testing/PlainTransport.h"

#include <enet/enet.h>

#include <cstring>

namespace
{
// Waits of a millisecond each that find nothing before a round counts as failed.
constexpr int kMaximumIdleWaits = 5000;
}

PlainTransportPair::PlainTransportPair()
{
    enet_initialize();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 lets the system pick a free one; ENet stores the chosen port in the host's address,
    // which the connect below uses.
    address.port = 0;
    m_Server = enet_host_create(&address, 2, 2, 0, 0);
    m_Client = enet_host_create(&address, 1, 2, 0, 0);
    if (m_Server == nullptr || m_Client == nullptr)
        return;
    m_ToServer = enet_host_connect(m_Client, &m_Server->address, 2, 0);
    ENetEvent e;
    ENetPeer* toClient = nullptr;
    // The handshake needs answers from both ends, so the hosts are serviced in turn with waits of
    // up to 1 ms each. The loop ends once both sides report the connection or after 5000 rounds.
    for (int idle = 0; idle < kMaximumIdleWaits && (toClient == nullptr || m_ToServer->state != ENET_PEER_STATE_CONNECTED);
         ++idle)
    {
        if (enet_host_service(m_Server, &e, 1) > 0 && e.type == ENET_EVENT_TYPE_CONNECT)
            toClient = e.peer;
        enet_host_service(m_Client, &e, 1);
    }
    // Connected tests m_ToClient alone, so it is set only if the client's side finished too.
    if (m_ToServer->state == ENET_PEER_STATE_CONNECTED)
        m_ToClient = toClient;
}

PlainTransportPair::~PlainTransportPair()
{
    if (m_Client != nullptr)
        enet_host_destroy(m_Client);
    if (m_Server != nullptr)
        enet_host_destroy(m_Server);
}

void PlainTransportPair::SendToClient(const void* data, size_t size)
{
    // ENet copies the bytes with these flags, so the caller may reuse its buffer at once. The
    // flush sends now instead of at the next service call.
    enet_peer_send(m_ToClient, 0, enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(m_Server);
}

void PlainTransportPair::SendToServer(const void* data, size_t size)
{
    enet_peer_send(m_ToServer, 0, enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(m_Client);
}

size_t PlainTransportPair::ReceiveOnClient(int count, std::vector<uint8_t>& last)
{
    return Receive(m_Client, m_Server, count, last);
}

size_t PlainTransportPair::ReceiveOnServer(int count, std::vector<uint8_t>& last)
{
    return Receive(m_Server, m_Client, count, last);
}

void PlainTransportPair::ServiceServer()
{
    ENetEvent e;
    // Handles at most one event per call; a received packet belongs to the caller and has to be
    // destroyed even though its content is not wanted.
    if (enet_host_service(m_Server, &e, 0) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE)
        enet_packet_destroy(e.packet);
}

size_t PlainTransportPair::Receive(ENetHost* host, ENetHost* sender, int count, std::vector<uint8_t>& last)
{
    // Adds up all packets but keeps only the last one's content: three packets of 100 bytes return
    // 300 and leave 100 bytes in last.
    size_t bytes = 0;
    ENetEvent e;
    int idle = 0;
    while (count > 0)
    {
        const int got = enet_host_service(host, &e, 1);
        if (got > 0 && e.type == ENET_EVENT_TYPE_RECEIVE)
        {
            bytes += e.packet->dataLength;
            last.resize(e.packet->dataLength);
            std::memcpy(last.data(), e.packet->data, e.packet->dataLength);
            enet_packet_destroy(e.packet);
            --count;
            // The limit applies to each gap between packets, not to the whole transfer, so a long
            // run that keeps moving does not time out.
            idle = 0;
        }
        // Only a wait that found nothing services the sender too, or a datagram lost under load would
        // never be sent again; the usual path is unchanged.
        if (got == 0)
        {
            if (++idle > kMaximumIdleWaits)
                return 0;
            if (enet_host_service(sender, &e, 0) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        }
    }
    return bytes;
}
