// 100 network views synchronising their transforms from the engine's server to a client peer on
// 127.0.0.1, a frame at a time, against the same values sent unpacked in one reliable packet over plain
// ENet; and a script's remote call answered by a script through the engine, against a plain reliable
// round trip. Each pair runs in this one process.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/Testing/NetworkTestWorld.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Platform/NetKit/Testing/PlainTransport.h"

namespace
{
constexpr int kBenchViews = 100;
// A round that takes this many polls without an answer is a fault, reported instead of waited on.
constexpr int kMaximumPolls = 2000000;

// A server of the benchmark's views with one client joined that holds every view's initial state.
bool StartViews(NetworkTestWorld& world, std::vector<GameObject*>& objects, RawPeer& client)
{
    world.manager.InitializeServer(2, 0, "127.0.0.1");
    objects.assign(kBenchViews, nullptr);
    for (int v = 0; v < kBenchViews; ++v)
        world.MakeView(NetworkViewID::Allocated(uint32_t(v + 1)), kReliableDeltaCompressed, &objects[size_t(v)]);
    if (!world.JoinAsClient(client))
        return false;
    world.AllowStateSend();
    return world.RunUntil([&] { return client.Of(128).size() == kBenchViews; }, {&client});
}

void BM_ViewsSynchroniseTransforms(benchmark::State& state)
{
    NetworkTestWorld world;
    std::vector<GameObject*> objects;
    RawPeer client;
    if (!StartViews(world, objects, client))
    {
        state.SkipWithError("the client did not get the views' initial states");
        return;
    }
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

// A view's id and transform as a client holds them.
struct ViewValues
{
    uint32_t id;
    float rotation[4], position[3], scale[3];
};

// The views' values as a client decodes the engine's state messages: an initial state against zeros,
// each update against the state before it.
class ClientViews
{
public:
    bool Read(const std::vector<uint8_t>& message)
    {
        NetBitStream s(message.data(), message.size());
        uint8_t id = 0;
        uint64_t stamp = 0;
        if (!s.Read(id) || (id == kNetTimestamp && !(s.Read(stamp) && s.Read(id))))
            return false;
        if (id != 127 && id != 128)
            return true; // not a state
        NetworkViewID view;
        if (!view.Read(s))
            return false;
        std::vector<uint8_t>& last = m_Last[view.m_ID];
        std::vector<uint8_t> next;
        DeltaStatePacker packer(true, s, &next, id == 128 ? nullptr : last.data(), id == 128 ? 0 : last.size());
        Vector3f position(0, 0, 0), scale(0, 0, 0);
        Quaternionf rotation(0, 0, 0, 0);
        packer.Serialize(position);
        packer.Serialize(rotation);
        packer.Serialize(scale);
        if (!packer.IsOK())
            return false;
        last.swap(next);
        m_Values[view.m_ID] = ViewValues{view.m_ID, {rotation.x, rotation.y, rotation.z, rotation.w},
                                         {position.x, position.y, position.z}, {scale.x, scale.y, scale.z}};
        return true;
    }
    // In the order of their ids.
    std::vector<ViewValues> Values() const
    {
        std::vector<ViewValues> out;
        for (const auto& [id, values] : m_Values)
            out.push_back(values);
        return out;
    }

private:
    std::map<uint32_t, std::vector<uint8_t>> m_Last;
    std::map<uint32_t, ViewValues> m_Values;
};

// What the engine benchmark's client holds after its first frame: the initial states, then the views
// moved to step 1 and sent. Empty when the engine did not deliver them.
std::vector<ViewValues> EngineClientAfterFirstFrame()
{
    NetworkTestWorld world;
    std::vector<GameObject*> objects;
    RawPeer client;
    if (!StartViews(world, objects, client))
        return {};
    for (GameObject* o : objects)
        o->GetTransform().SetLocalTRS(Quaternionf(0, 0, 0, 1), Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    if (!world.RunUntil([&] { return client.Of(127).size() == kBenchViews; }, {&client}))
        return {};
    ClientViews views;
    for (const std::vector<uint8_t>& message : client.got)
        if (!views.Read(message))
            return {};
    return views.Values();
}

// The least the same frame can cost: every view's id and transform (ten floats) in one reliable packet,
// read back on the client. Each frame's values are checked as they arrive, the first frame's against
// what the engine's client received.
void BM_PlainTransformsUnpacked(benchmark::State& state)
{
    const std::vector<ViewValues> engine = EngineClientAfterFirstFrame();
    PlainTransportPair pair;
    if (!pair.Connected())
    {
        state.SkipWithError("the plain pair did not connect");
        return;
    }
    std::vector<ViewValues> sent(kBenchViews);
    std::vector<uint8_t> got;
    const auto frame = [&](float step) {
        for (int v = 0; v < kBenchViews; ++v)
            sent[size_t(v)] = ViewValues{uint32_t(v + 1), {0, 0, 0, 1}, {step, 0, 0}, {1, 1, 1}};
    };
    frame(1);
    pair.SendToClient(sent.data(), sent.size() * sizeof(ViewValues));
    if (engine.size() != sent.size() || pair.ReceiveOnClient(1, got) != engine.size() * sizeof(ViewValues) ||
        std::memcmp(got.data(), engine.data(), got.size()) != 0)
    {
        state.SkipWithError("the plain frame is not what the engine's client received");
        return;
    }
    size_t bytes = 0, frames = 0;
    float step = 1;
    for (auto _ : state)
    {
        step += 1;
        frame(step);
        pair.SendToClient(sent.data(), sent.size() * sizeof(ViewValues));
        const size_t arrived = pair.ReceiveOnClient(1, got);
        if (arrived != sent.size() * sizeof(ViewValues) || std::memcmp(got.data(), sent.data(), arrived) != 0)
        {
            state.SkipWithError("the client did not get the frame's values");
            return;
        }
        bytes += arrived;
        ++frames;
        pair.ServiceServer();
    }
    state.counters["bytes_per_frame"] = double(bytes) / double(frames ? frames : 1);
}
BENCHMARK(BM_PlainTransformsUnpacked)->Unit(benchmark::kMicrosecond);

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

// A reliable packet there and one back over plain ENet.
void BM_PlainRoundTrip(benchmark::State& state)
{
    PlainTransportPair pair;
    if (!pair.Connected())
    {
        state.SkipWithError("the plain pair did not connect");
        return;
    }
    const uint32_t word = 7;
    std::vector<uint8_t> got;
    for (auto _ : state)
    {
        pair.SendToServer(&word, sizeof(word));
        if (pair.ReceiveOnServer(1, got) != sizeof(word))
        {
            state.SkipWithError("no call arrived");
            return;
        }
        pair.SendToClient(got.data(), got.size());
        if (pair.ReceiveOnClient(1, got) != sizeof(word))
        {
            state.SkipWithError("no answer arrived");
            return;
        }
    }
}
BENCHMARK(BM_PlainRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace
