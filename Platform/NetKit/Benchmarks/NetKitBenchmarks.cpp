// The baselines of the network layer's goals, as plain transport programs on 127.0.0.1: 100 transforms
// sent unpacked (an id and ten floats each, reliable) a frame, and a packet round trip; beside them the
// kit's own RPC round trip. The engine's side is in the networking module's benchmarks.

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <cstring>

#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetPeer.h"

namespace
{
constexpr int kBenchViews = 100;

struct PlainPair
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;
    ENetPeer* toClient = nullptr;

    PlainPair()
    {
        enet_initialize();
        ENetAddress a;
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = 0;
        server = enet_host_create(&a, 2, 2, 0, 0);
        ENetAddress any;
        enet_address_set_host_ip(&any, "127.0.0.1");
        any.port = 0;
        client = enet_host_create(&any, 1, 2, 0, 0);
        toServer = enet_host_connect(client, &server->address, 2, 0);
        ENetEvent e;
        while (toClient == nullptr || toServer->state != ENET_PEER_STATE_CONNECTED)
        {
            if (enet_host_service(server, &e, 1) > 0 && e.type == ENET_EVENT_TYPE_CONNECT)
                toClient = e.peer;
            enet_host_service(client, &e, 1);
        }
    }
    ~PlainPair()
    {
        enet_host_destroy(client);
        enet_host_destroy(server);
    }
    // Services the host until count packets arrived; their bytes. A wait that finds nothing services the
    // sending host too, or a datagram lost under load would never be sent again.
    static size_t Receive(ENetHost* host, ENetHost* sender, int count, ENetPeer** from = nullptr)
    {
        size_t bytes = 0;
        ENetEvent e;
        while (count > 0)
        {
            const int got = enet_host_service(host, &e, 1);
            if (got > 0 && e.type == ENET_EVENT_TYPE_RECEIVE)
            {
                bytes += e.packet->dataLength;
                if (from)
                    *from = e.peer;
                enet_packet_destroy(e.packet);
                --count;
            }
            // Only a wait that found nothing costs the sender's service, so the usual path is unchanged.
            if (got == 0 && enet_host_service(sender, &e, 0) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        }
        return bytes;
    }
};

void BM_PlainTransformsUnpacked(benchmark::State& state)
{
    PlainPair pair;
    size_t bytes = 0, frames = 0;
    float step = 0;
    for (auto _ : state)
    {
        step += 1;
        for (int v = 0; v < kBenchViews; ++v)
        {
            float values[11] = {float(v), step, 0, 0, 0, 0, 0, 1, 1, 1, 1};
            enet_peer_send(pair.toClient, 0, enet_packet_create(values, sizeof(values), ENET_PACKET_FLAG_RELIABLE));
        }
        enet_host_flush(pair.server);
        bytes += PlainPair::Receive(pair.client, pair.server, kBenchViews);
        ++frames;
        ENetEvent e;
        enet_host_service(pair.server, &e, 0);
    }
    state.counters["bytes_per_frame"] = double(bytes) / double(frames);
}
BENCHMARK(BM_PlainTransformsUnpacked)->Unit(benchmark::kMicrosecond);

void BM_PlainRoundTrip(benchmark::State& state)
{
    PlainPair pair;
    const uint32_t word = 7;
    for (auto _ : state)
    {
        enet_peer_send(pair.toServer, 0, enet_packet_create(&word, 4, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(pair.client);
        ENetPeer* from = nullptr;
        PlainPair::Receive(pair.server, pair.client, 1, &from);
        enet_peer_send(from, 0, enet_packet_create(&word, 4, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(pair.server);
        PlainPair::Receive(pair.client, pair.server, 1);
    }
}
BENCHMARK(BM_PlainRoundTrip)->Unit(benchmark::kMicrosecond);

int gEchoes = 0;
void EchoBack(NetRPCParameters* p)
{
    NetBitStream args;
    args.SetDataBits(p->input, p->numberOfBitsOfData);
    p->recipient->RPC("Pong", &args, kNetHighPriority, kNetReliableOrdered, 0, p->sender, false, nullptr);
}
void CountPong(NetRPCParameters*) { ++gEchoes; }

void BM_KitRpcRoundTrip(benchmark::State& state)
{
    NetPeer* server = NetPeer::Create();
    NetPeer* client = NetPeer::Create();
    server->Startup(2, 0, 0, "127.0.0.1");
    client->Startup(1, 0, 0, "127.0.0.1");
    server->RegisterRPC("Ping", &EchoBack);
    client->RegisterRPC("Pong", &CountPong);
    client->Connect("127.0.0.1", server->GetInternalID().port, "", 0);
    const SystemAddress serverAddress = server->GetInternalID();
    auto pump = [](NetPeer* peer) {
        while (NetPacket* p = peer->Receive())
        {
            if (p->length() && p->data()[0] == kNetRPC)
                peer->HandleRPCPacket(p->data(), p->length(), p->systemAddress);
            peer->DeallocatePacket(p);
        }
    };
    while (!client->IsConnected(serverAddress))
        pump(client), pump(server), NetSleep(1);
    NetBitStream args;
    args.Write(uint32_t(7));
    for (auto _ : state)
    {
        const int before = gEchoes;
        client->RPC("Ping", &args, kNetSystemPriority, kNetReliableOrdered, 0, serverAddress, false, nullptr);
        while (gEchoes == before)
            pump(server), pump(client);
    }
    NetPeer::Destroy(client);
    NetPeer::Destroy(server);
}
BENCHMARK(BM_KitRpcRoundTrip)->Unit(benchmark::kMicrosecond);
} // namespace
