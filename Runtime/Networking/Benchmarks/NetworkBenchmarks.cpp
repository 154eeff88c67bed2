// 100 network views synchronising their transforms from the engine's server to a client peer on
// 127.0.0.1, a frame at a time (compare with the kit's plain transport program, which sends the same
// values unpacked). The remote call's round trip is measured on the kit, beside the plain transport's.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Networking/Testing/NetworkTestWorld.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
constexpr int kBenchViews = 100;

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
    size_t bytes = 0, frames = 0;
    float step = 0;
    for (auto _ : state)
    {
        step += 1;
        for (GameObject* o : objects)
            o->GetTransform().SetLocalTRS(Quaternionf(0, 0, 0, 1), Vector3f(step, 0, 0), Vector3f(1, 1, 1));
        client.got.clear();
        // A frame whose clock has not moved sends nothing, so frames run until every view arrived.
        while (client.got.size() < kBenchViews)
            world.Frame(), client.Drain();
        for (const auto& m : client.got)
            bytes += m.size();
        ++frames;
    }
    state.counters["bytes_per_frame"] = double(bytes) / double(frames ? frames : 1);
}
BENCHMARK(BM_ViewsSynchroniseTransforms)->Unit(benchmark::kMicrosecond);

} // namespace
