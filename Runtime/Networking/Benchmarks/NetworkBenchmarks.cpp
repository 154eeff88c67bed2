// 100 network views synchronising their transforms from the engine's server to a client peer on
// 127.0.0.1, a frame at a time (compare with the kit's plain transport program, which sends the same
// values unpacked), and a script's remote call answered by a script through the engine (compare with the
// kit's plain round trip).

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/Testing/NetworkTestWorld.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
constexpr int kBenchViews = 100;
// A round that takes this many polls without an answer is a fault, reported instead of waited on.
constexpr int kMaximumPolls = 2000000;

void BM_ViewsSynchroniseTransforms(benchmark::State& state)
{
    NetworkTestWorld world;
    world.manager.InitializeServer(2, 0, "127.0.0.1");
    std::vector<GameObject*> objects(kBenchViews);
    for (int v = 0; v < kBenchViews; ++v)
        world.MakeView(NetworkViewID::Allocated(uint32_t(v + 1)), kReliableDeltaCompressed, &objects[size_t(v)]);
    RawPeer client;
    world.JoinAsClient(client);
    world.AllowStateSend();
    world.RunUntil([&] { return client.Of(128).size() == kBenchViews; }, {&client});
    size_t bytes = 0, frames = 0, engineFrames = 0;
    float step = 0;
    for (auto _ : state)
    {
        step += 1;
        for (GameObject* o : objects)
            o->GetTransform().SetLocalTRS(Quaternionf(0, 0, 0, 1), Vector3f(step, 0, 0), Vector3f(1, 1, 1));
        // A frame whose clock has not moved sends nothing, so frames run until every view arrived. The
        // client counts what arrives and keeps nothing, as the plain program does.
        int arrived = 0;
        while (arrived < kBenchViews)
        {
            world.Frame();
            ++engineFrames;
            while (NetPacket* p = client.peer->Receive())
            {
                bytes += p->length();
                arrived += p->length() > 0 && (p->data()[0] == kNetTimestamp || p->data()[0] == 127);
                client.peer->DeallocatePacket(p);
            }
        }
        ++frames;
    }
    state.counters["bytes_per_frame"] = double(bytes) / double(frames ? frames : 1);
    state.counters["engine_frames_per_frame"] = double(engineFrames) / double(frames ? frames : 1);
}
BENCHMARK(BM_ViewsSynchroniseTransforms)->Unit(benchmark::kMicrosecond);

int gPongs = 0;
void CountPong(NetRPCParameters*) { ++gPongs; }

// A raw client calls Ping on the server's view; the server's script answers it with Pong through the
// managed view. One round: the call, the engine's dispatch to the script, its call back.
void BM_ScriptRPCRoundTrip(benchmark::State& state)
{
    NetworkTestWorld world;
    world.manager.InitializeServer(2, 0, "127.0.0.1");
    GameObject* object = nullptr;
    NetworkView& view = world.MakeView(NetworkViewID::Allocated(5), kStateSyncOff, &object);
    world.AddScript(*object, "Echo");
    RawPeer client;
    if (!world.JoinAsClient(client))
    {
        state.SkipWithError("the client did not join");
        return;
    }
    client.peer->RegisterRPC("Pong", &CountPong);
    NetBitStream call;
    view.GetViewID().Write(call);
    call.WriteField(uint32_t(kRPCServer), 3);
    call.Write(int32_t(7));
    const uint64_t stamp = 1;
    for (auto _ : state)
    {
        const int before = gPongs;
        client.peer->RPC("Ping", &call, kNetHighPriority, kNetReliableOrdered, 0, client.target, false, &stamp);
        int polls = 0;
        while (gPongs == before && ++polls < kMaximumPolls)
        {
            world.Frame();
            while (NetPacket* p = client.peer->Receive())
            {
                if (p->length() && p->data()[0] == kNetRPC)
                    client.peer->HandleRPCPacket(p->data(), p->length(), p->systemAddress);
                client.peer->DeallocatePacket(p);
            }
        }
        if (gPongs == before)
        {
            state.SkipWithError("no answer to the call");
            return;
        }
    }
}
BENCHMARK(BM_ScriptRPCRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace
