// Round trips of a small request on loopback: the backend session (request ids, pending table,
// JSON both ways, completion) against a raw Beast WebSocket client talking to the same kind of
// server, both on this machine.

#include "Game/Backend/GS.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/GSTypedRequest.h"
#include "Game/Backend/IGSPlatform.h"
#include "Game/Backend/Testing/BenchPeers.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace BP = Corlith::BackendProtocol;

namespace
{
constexpr const char* kSmallRequest = R"({"type":".EchoRequest","n":1,"requestId":"638000000000000000_1"})";

class BenchPlatform : public IGSPlatform
{
public:
    std::string url;
    std::string get_DeviceId() const override { return "bench"; }
    std::string get_DeviceOS() const override { return "Linux"; }
    std::string get_Platform() const override { return "LinuxPlayer"; }
    std::string get_SDK() const override { return ""; }
    std::string get_DeviceType() const override { return "Desktop"; }
    bool get_ExtraDebug() const override { return false; }
    std::string get_ServiceUrl() const override { return url; }
    std::string get_GemStackSecret() const override { return "secret"; }
    std::string get_AuthToken() const override { return BP::kUnsetToken; }
    void set_AuthToken(const std::string&) override {}
    int get_RequestTimeoutSeconds() const override { return 20; }
    void set_RequestTimeoutSeconds(int) override {}
    void DebugMsg(const std::string&) override {}
    void ExecuteOnMainThread(std::function<void()> action) override
    {
        {
            std::lock_guard l(m);
            actions.push_back(std::move(action));
        }
        cv.notify_one();
    }
    // Runs posted actions until `done`.
    void PumpUntil(const bool& done)
    {
        while (!done)
        {
            std::deque<std::function<void()>> batch;
            {
                std::unique_lock l(m);
                cv.wait(l, [&] { return !actions.empty(); });
                batch.swap(actions);
            }
            for (auto& a : batch)
                a();
        }
    }
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> actions;
};

void BM_RawBeastEchoRoundTrip(benchmark::State& state)
{
    BenchServer server(false);
    RawEchoClient client(server.Port());
    std::string message = kSmallRequest;
    for (auto _ : state)
        benchmark::DoNotOptimize(client.RoundTrip(message));
    state.SetItemsProcessed(state.iterations());
    client.Close();
}
BENCHMARK(BM_RawBeastEchoRoundTrip)->UseRealTime();

// The raw client again, but driven the way a game drives its socket: the caller posts the write to the
// socket's own thread and waits for the answer to be handed back. The difference to the direct raw
// loop is the cost of the two thread hops alone.
void BM_RawBeastEchoRoundTripFromAnotherThread(benchmark::State& state)
{
    BenchServer server(false);
    ThreadedRawEchoClient client(server.Port());
    std::string message = kSmallRequest;
    for (auto _ : state)
        client.RoundTrip(message);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawBeastEchoRoundTripFromAnotherThread)->UseRealTime();

struct SessionFixture
{
    BenchServer server{true};
    std::shared_ptr<BenchPlatform> platform = std::make_shared<BenchPlatform>();
    SessionFixture()
    {
        platform->url = server.Url();
        GS::Initialise(platform);
        GS::Reconnect();
        while (!GS::Available())
            std::this_thread::yield(); // set up only, outside the measured loop
    }
    ~SessionFixture()
    {
        GS::ShutDown();
        // Actions still posted hold the platform that holds them: dropped here, or the cycle outlives
        // the fixture once the next fixture's platform takes the session's place.
        GS::ForgetPlatform(platform.get());
        std::lock_guard l(platform->m);
        platform->actions.clear();
    }
};

// The game's road: a callback send, the answer matched on the socket thread, the callback run by the
// main thread's queue.
void BM_SessionCallbackRoundTrip(benchmark::State& state)
{
    SessionFixture f;
    for (auto _ : state)
    {
        bool done = false;
        CustomRequest request("EchoRequest");
        request.AddNumber("n", 1);
        request.Send([&](CustomResponse) { done = true; });
        f.platform->PumpUntil(done);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SessionCallbackRoundTrip)->UseRealTime();

// The blocking send: no main-thread hop.
void BM_SessionBlockingRoundTrip(benchmark::State& state)
{
    SessionFixture f;
    for (auto _ : state)
    {
        CustomRequest request("EchoRequest");
        request.AddNumber("n", 1);
        CustomResponse r = request.Send();
        benchmark::DoNotOptimize(r.BaseData().IsNull());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SessionBlockingRoundTrip)->UseRealTime();
} // namespace
