// A 64 MB download from a loopback server through the download object and the frame's pump, beside
// libcurl's own blocking transfer of the same body into a buffer (goal: within 1.3 times).
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include "Runtime/PlatformLayer/Tests/LoopbackHttpServer.h"
#include "Runtime/PlatformLayer/WWWConnection.h"

namespace
{
constexpr size_t kBodySize = 64u << 20;

LoopbackHttpServer& BenchmarkServer()
{
    static const std::string response = HttpResponse(200, "OK", std::string(kBodySize, 'z'));
    static LoopbackHttpServer server([](const LoopbackRequest&) { return std::vector<std::string>{response}; });
    return server;
}

void BM_DownloadThroughWWW(benchmark::State& state)
{
    const std::string url = BenchmarkServer().Url("/body");
    for (auto _ : state)
    {
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, {});
        // The run loop: wait for the socket, pump, as the frame does.
        while (!www->IsDone())
            CurlWWW::WaitAndPump(100);
        if (www->GetDataSize() != kBodySize)
            state.SkipWithError("short download");
        www->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
}
BENCHMARK(BM_DownloadThroughWWW)->Unit(benchmark::kMillisecond);

size_t AppendToBuffer(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_CurlEasyPerform(benchmark::State& state)
{
    const std::string url = BenchmarkServer().Url("/body");
    for (auto _ : state)
    {
        std::string buffer;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendToBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &buffer);
        curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        if (buffer.size() != kBodySize)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
}
BENCHMARK(BM_CurlEasyPerform)->Unit(benchmark::kMillisecond);
} // namespace
