// A custom event of 10 entries checked, counted and queued, beside writing the same dictionary with a
// plain string builder (goal: within 3 times); a block of 30 events posted to the local server through
// the dispatcher and the engine's downloads (frames pumped without pacing), beside a plain libcurl POST
// of the same body and headers (goal: within 1.5 times).
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>

#include "Game/Wire/AnalyticsTexts.h"
#include "Game/Wire/AnalyticsWire.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/PlatformLayer/WWWConnection.h"
#include "ScriptApi/Analytics/AnalyticsModule.h"
#include "ScriptApi/Analytics/DataDispatcher.h"
#include "ScriptApi/Analytics/EventManager.h"
#include "ScriptApi/Analytics/ReportingLimits.h"
#include "ScriptApi/Analytics/SessionConfig.h"
#include "ScriptApi/Analytics/SessionValues.h"
#include "ScriptApi/Analytics/Tests/AnalyticsTestSupport.h"
#include "ScriptApi/Analytics/Transport.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "Tools/BackendServer/BackendServer.h"

namespace
{
using namespace ZanthEngine::Analytics;
namespace Texts = ZanthEngine::Analytics::Texts;

constexpr int kBlockEvents = 30;

void StartAnalyticsEngine()
{
    static const EngineModule* const modules[] = {&kInputModule, &kAnalyticsModule};
    StartScriptEngineForTests(modules);
}

std::filesystem::path BenchFolder(const char* what)
{
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zanth-analytics-bench-" + std::string(what) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    return folder;
}

ValueDictionary TenEntries()
{
    ValueDictionary data;
    for (int i = 0; i < 5; ++i)
        data.Set("count" + std::to_string(i), Value(int64_t(1000 + i)));
    for (int i = 0; i < 5; ++i)
        data.Set("label" + std::to_string(i), Value("level-" + std::to_string(i)));
    return data;
}

// The session core's road of a custom event: the checks, the hourly count, the event and its line in
// the running queue.
void BM_CustomEventOfTenEntriesUntilQueued(benchmark::State& state)
{
    StartAnalyticsEngine();
    const std::filesystem::path folder = BenchFolder("custom");
    AnalyticsTesting::TestWrapper wrapper;
    FileStore cache(folder.string());
    SessionConfig config("LinuxPlayer", cache, "config");
    config.m_CustomEventMaxEventPerHour = std::numeric_limits<int64_t>::max();
    config.m_MaxNumbOfEventInQueue = std::numeric_limits<int64_t>::max();
    ArchiveManager archives(cache);
    EventManager events(wrapper, config, archives);
    SessionValues values{ValueDictionary()};
    events.Start("app", "user", 1);
    const ValueDictionary data = TenEntries();
    const std::optional<std::string> name = std::string("level-complete");
    int64_t queued = 0;
    for (auto _ : state)
    {
        if (CheckCustomEvent(config, name, data) != AnalyticsResult::Ok ||
            !HandleCustomEventCount(values, EpochTime::CreateFromNow().UnixMilliseconds, config.m_CustomEventMaxEventPerHour))
            state.SkipWithError("refused");
        CustomEvent event(*name);
        event.SetEventData(data);
        events.QueueEvent(event);
        if (++queued % 4096 == 0)
        {
            state.PauseTiming();
            events.Start("app", "user", 1);
            state.ResumeTiming();
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CustomEventOfTenEntriesUntilQueued);

// The same event text written by hand: no checks, no escaping, one buffer.
void BM_TheSameEventWithAPlainStringBuilder(benchmark::State& state)
{
    const ValueDictionary data = TenEntries();
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::string text;
        text.reserve(256);
        text += "{\"type\":\"custom\",\"t\":";
        text += std::to_string(EpochTime::CreateFromNow().UnixMilliseconds);
        text += ",\"name\":\"level-complete\",\"params\":{";
        bool first = true;
        for (const auto& [key, value] : data)
        {
            if (!first)
                text += ',';
            first = false;
            text += '"';
            text += key;
            text += "\":";
            if (const int64_t* number = value.AsInteger())
                text += std::to_string(*number);
            else
            {
                text += '"';
                text += *value.AsString();
                text += '"';
            }
        }
        text += "}}";
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_TheSameEventWithAPlainStringBuilder);

struct AnalyticsBenchServer
{
    AnalyticsBenchServer()
    {
        Zanth::BackendServer::Options options;
        options.log = [](const std::string&) {};
        options.record = true;
        server = std::make_unique<Zanth::BackendServer>(options);
        server->Start();
        // The uploads go under an account the server knows.
        server->WithStore([&](Zanth::ServerStore& store) {
            if (std::optional<Zanth::ServerStore::Player> player = store.CreatePlayer({}, {}, "Bench", "bench-device"))
                account.account = UploadAccount{player->userId, UploadKey(store.IssueToken(player->id, std::time(nullptr)))};
        });
    }
    std::unique_ptr<Zanth::BackendServer> server;
    AnalyticsTesting::InstalledAccount account{UploadAccount{}};
};

void QueueBlock(EventManager& events)
{
    const ValueDictionary data = TenEntries();
    for (int i = 0; i < kBlockEvents; ++i)
    {
        CustomEvent event("tap");
        event.SetEventData(data);
        events.QueueEvent(event);
    }
}

void BM_ABlockOf30PostedThroughTheDispatcher(benchmark::State& state)
{
    StartAnalyticsEngine();
    ScriptWorld world;
    AnalyticsBenchServer local;
    const std::filesystem::path folder = BenchFolder("dispatch");
    AnalyticsTesting::TestWrapper wrapper;
    FileStore cache(folder.string());
    SessionConfig config("LinuxPlayer", cache, "config");
    config.m_EventsEndPoint = local.server->AnalyticsEventsEndPoint();
    ArchiveManager archives(cache);
    EventManager events(wrapper, config, archives);
    events.Start("app", "user", 1);
    auto coroutines = std::make_unique<ZanthCoroutineManager>();
    Rest rest(*coroutines, wrapper);
    DataDispatcher dispatcher(wrapper, wrapper, *coroutines, config, events, rest, true);
    dispatcher.Start();
    for (auto _ : state)
    {
        state.PauseTiming();
        QueueBlock(events);
        state.ResumeTiming();
        if (dispatcher.GetAndDispatchDataBlock() != kBlockEvents)
            state.SkipWithError("no block");
        // The transfer is pumped while it runs, the way a frame's streaming phase does; the next frame
        // resumes the request's coroutine, which hands the answer to the dispatcher.
        for (int frames = 0; events.GetTotalNumbOfEvents() > 0 && frames < 10000; ++frames)
        {
            while (CurlWWW::GetRunningCount() > 0)
                CurlWWW::WaitAndPump(10);
            world.Frame();
        }
        if (events.GetTotalNumbOfEvents() > 0)
            state.SkipWithError("the block was not taken");
    }
    state.counters["frames"] = benchmark::Counter(double(world.frame), benchmark::Counter::kAvgIterations);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ABlockOf30PostedThroughTheDispatcher)->Unit(benchmark::kMicrosecond);

size_t DiscardAnswer(char*, size_t size, size_t count, void*) { return size * count; }

void BM_TheSameBlockAsAPlainCurlPost(benchmark::State& state)
{
    StartAnalyticsEngine();
    ScriptWorld world;
    AnalyticsBenchServer local;
    const std::filesystem::path folder = BenchFolder("curl");
    AnalyticsTesting::TestWrapper wrapper;
    FileStore cache(folder.string());
    SessionConfig config("LinuxPlayer", cache, "config");
    ArchiveManager archives(cache);
    EventManager events(wrapper, config, archives);
    events.Start("app", "user", 1);
    QueueBlock(events);
    int32_t high = 0;
    const std::string body = *events.GetEventDataBlock(kBlockEvents, high);
    RestParams parameters;
    parameters.verb = RestVerb::Post;
    parameters.body = body;
    parameters.SetHeader(Texts::kHeaderState, Texts::kStateStarted);
    parameters.SetHeader(Texts::kHeaderDigest, wrapper.Md5Hex(body));
    parameters.SetHeader(Texts::kHeaderTime, "1700000000000");
    parameters.SetHeader(Texts::kHeaderPlayer, local.account.account->player);
    parameters.SetHeader(Texts::kHeaderSignature,
                         UploadSignature(local.account.account->key, "1700000000000", wrapper.Md5Hex(body)));
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : Rest::RequestHeaders(parameters))
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    const std::string url = local.server->AnalyticsEventsEndPoint();
    for (auto _ : state)
    {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DiscardAnswer);
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK || curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
            status != 200)
            state.SkipWithError("the post failed");
        curl_easy_cleanup(easy);
    }
    curl_slist_free_all(headers);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TheSameBlockAsAPlainCurlPost)->Unit(benchmark::kMicrosecond);
} // namespace
