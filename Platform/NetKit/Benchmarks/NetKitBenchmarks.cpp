// The kit's own RPC round trip on 127.0.0.1. The engine's side and the plain transport it is measured
// against are in the networking module's benchmarks.

#include <benchmark/benchmark.h>

#include <cstring>

#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetPeer.h"

namespace
{
// Raised by the Pong handler and watched by the timed loop. Handlers run inside pump on the same
// thread, so a plain int will do.
int gEchoes = 0;
// Sends the argument bits back unchanged, through the peer that received them.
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
    // Port 0 lets the system pick a free one; the client learns it from GetInternalID.
    server->Startup(2, 0, 0, "127.0.0.1");
    client->Startup(1, 0, 0, "127.0.0.1");
    server->RegisterRPC("Ping", &EchoBack);
    client->RegisterRPC("Pong", &CountPong);
    client->Connect("127.0.0.1", server->GetInternalID().port, "", 0);
    const SystemAddress serverAddress = server->GetInternalID();
    // Receive only hands packets over: a remote call runs when HandleRPCPacket is given its bytes,
    // and each packet must be returned.
    auto pump = [](NetPeer* peer) {
        while (NetPacket* p = peer->Receive())
        {
            if (p->length() && p->data()[0] == kNetRPC)
                peer->HandleRPCPacket(p->data(), p->length(), p->systemAddress);
            peer->DeallocatePacket(p);
        }
    };
    // The handshake needs answers from both sides, so both are pumped.
    while (!client->IsConnected(serverAddress))
        pump(client), pump(server), NetSleep(1);
    NetBitStream args;
    args.Write(uint32_t(7));
    for (auto _ : state)
    {
        const int before = gEchoes;
        // System priority makes Send flush the socket at once.
        client->RPC("Ping", &args, kNetSystemPriority, kNetReliableOrdered, 0, serverAddress, false, nullptr);
        while (gEchoes == before)
            pump(server), pump(client);
    }
    NetPeer::Destroy(client);
    NetPeer::Destroy(server);
}
BENCHMARK(BM_KitRpcRoundTrip)->Unit(benchmark::kMicrosecond);
} // namespace
