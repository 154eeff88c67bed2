// Twenty 4 MB downloads from a loopback server through the managed WWW (frames pumped without pacing),
// beside plain libcurl transfers of the same URL (goal: within 1.3 times); a multipart body of 200
// fields from WWWForm.data, beside appending the same bytes to one buffer (goal: within 2 times).
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/PlatformLayer/Tests/LoopbackHttpServer.h"
#include "Runtime/ScriptBehaviours/Benchmarks/BehaviourBenchmarkWorld.h"
#include "ScriptApi/DownloadsApi.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

namespace
{
// 4 times 1,048,576, which is 4,194,304 bytes.
constexpr size_t kDownloadBodySize = 4u << 20;
constexpr int kDownloads = 20;
constexpr int kFormFields = 200;

LoopbackHttpServer& DownloadBenchServer()
{
    // Static, so the handler can use it without a capture. It is built before the server and
    // destroyed after it, so it exists for as long as requests can arrive.
    static const std::string response = HttpResponse(200, "OK", std::string(kDownloadBodySize, 'w'));
    static LoopbackHttpServer server([](const LoopbackRequest&) { return std::vector<std::string>{response}; });
    return server;
}

// Makes all twenty downloads before pumping a frame, so they can overlap, then pumps until the
// last one is done.
void BM_TwentyDownloadsThroughManagedWWW(benchmark::State& state)
{
    ScriptWorld& world = BehaviourBenchmarkWorld();
    // The world is shared and its frame number may already be above zero, so the counter below
    // uses the difference.
    const int firstFrame = world.frame;
    System::String* url = Script::NewString(DownloadBenchServer().Url("/body").c_str());
    for (auto _ : state)
    {
        ZanthEngine::WWW* downloads[kDownloads];
        for (ZanthEngine::WWW*& www : downloads)
        {
            www = Script::New<ZanthEngine::WWW>();
            www->Ctor(url);
        }
        // At least one frame is pumped. The flag starts true in each round, and the first
        // unfinished download turns it false and ends the polling for that round.
        for (bool done = false; !done;)
        {
            world.Frame();
            done = true;
            for (ZanthEngine::WWW* www : downloads)
                done = done && www->get_isDone();
        }
        for (ZanthEngine::WWW* www : downloads)
        {
            // Without the length check a failed download would count as a very fast one.
            if (size_t(www->get_bytes()->get_Length()) != kDownloadBodySize)
                state.SkipWithError("short download");
            www->Dispose();
        }
    }
    // One iteration moves 20 times 4,194,304 bytes, which is 83,886,080.
    state.SetBytesProcessed(int64_t(state.iterations()) * kDownloads * int64_t(kDownloadBodySize));
    // The average is per iteration: 30 frames over 3 iterations show as 10.
    state.counters["frames"] = benchmark::Counter(double(world.frame - firstFrame), benchmark::Counter::kAvgIterations);
    // Whatever this run wrote to the script log is dropped before the next benchmark.
    ScriptLog().clear();
}
BENCHMARK(BM_TwentyDownloadsThroughManagedWWW)->Unit(benchmark::kMillisecond);

// libcurl takes a return value other than the number of bytes it passed as a write error and ends
// the transfer, so the full product is returned.
size_t AppendDownloadBytes(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Runs the transfers one after another, each with a new handle, so no connection is carried over
// between them.
void BM_TwentyPlainCurlTransfers(benchmark::State& state)
{
    const std::string url = DownloadBenchServer().Url("/body");
    for (auto _ : state)
    {
        for (int i = 0; i < kDownloads; ++i)
        {
            std::string buffer;
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendDownloadBytes);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &buffer);
            // The result code is not read; a transfer that breaks off early shows in the size
            // check below.
            curl_easy_perform(easy);
            curl_easy_cleanup(easy);
            if (buffer.size() != kDownloadBodySize)
                state.SkipWithError("short download");
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDownloads * int64_t(kDownloadBodySize));
}
BENCHMARK(BM_TwentyPlainCurlTransfers)->Unit(benchmark::kMillisecond);

ZanthEngine::WWWForm* FormOfManyFields()
{
    ZanthEngine::WWWForm* form = Script::New<ZanthEngine::WWWForm>();
    form->Ctor();
    System::Array* file = Script::NewArray<uint8_t>(256);
    form->AddBinaryData(Script::NewString("file"), file);
    // Starts at 1 because the file is the first part: one file and field1 to field199 make 200.
    for (int i = 1; i < kFormFields; ++i)
        form->AddField(Script::NewString(("field" + std::to_string(i)).c_str()), Script::NewString("a value of some length"));
    return form;
}

void BM_MultipartDataOf200Fields(benchmark::State& state)
{
    BehaviourBenchmarkWorld();
    // Built once outside the loop, so only the making of the body is timed.
    ZanthEngine::WWWForm* form = FormOfManyFields();
    size_t bytes = 0;
    for (auto _ : state)
    {
        System::Array* data = form->get_data();
        bytes += size_t(data->get_Length());
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_MultipartDataOf200Fields);

// The same bytes, piece by piece (boundary line, headers, value) into one buffer.
void BM_AppendTheSameBytesToOneBuffer(benchmark::State& state)
{
    BehaviourBenchmarkWorld();
    ZanthEngine::WWWForm* form = FormOfManyFields();
    System::Array* data = form->get_data();
    // Copied into a native string, so the timed loop touches no managed memory.
    const std::string body(static_cast<const char*>(data->Data()), size_t(data->get_Length()));
    // Takes the first 40 bytes of the boundary array, so the separator is 4 + 40 + 2 = 46 bytes
    // long.
    const std::string boundaryLine = "\r\n--" + std::string(static_cast<const char*>(form->boundary->Data()), 40) + "\r\n";
    std::vector<std::string> pieces;
    for (size_t at = 0; at < body.size();)
    {
        // Each part after the first begins with its own separator, so the search starts one byte
        // further on to find the next one.
        const size_t next = body.find(boundaryLine, at + 1);
        const size_t end = next == std::string::npos ? body.size() : next;
        const size_t headerEnd = body.find("\r\n\r\n", at);
        // Cuts after the blank line that ends the headers. With separators at 100 and 180 and the
        // blank line found at 150, the pieces are 100 to 154 and 154 to 180. Without a blank line
        // the second piece is empty.
        const size_t split = headerEnd != std::string::npos && headerEnd < end ? headerEnd + 4 : end;
        pieces.push_back(body.substr(at, split - at));
        pieces.push_back(body.substr(split, end - split));
        at = end;
    }
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::string buffer;
        // Far less than the 200 parts need, so the growth of the buffer is part of the measured
        // time.
        buffer.reserve(1024);
        for (const std::string& piece : pieces)
            buffer.append(piece);
        bytes += buffer.size();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_AppendTheSameBytesToOneBuffer);
} // namespace
