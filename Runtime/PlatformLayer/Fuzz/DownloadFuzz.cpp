// A download's outside data: the response's header lines, then a body fetched through the download
// object (a file address, so no server is needed), whose first bytes decide whether it is a web stream.
// Input: a count byte of header lines, lines separated by line feeds, then the body.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/PlatformLayer/WWWConnection.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Streaming/WebStreamLoader.h"

namespace
{
// Worked out once per process. The unique folder keeps parallel runs from overwriting each other's
// body file; when it cannot be made, a fixed name in the system folder is used.
std::string& BodyPath()
{
    static std::string path = [] {
        // Static because the exit handler reads it without a capture. It is constructed before the
        // handler is registered, so it is destroyed after the handler has run. mkdtemp replaces
        // the X characters in place.
        static std::string folder = TemporaryFolder::SystemTemporaryFolder() + "/zanth-download-fuzz-XXXXXX";
        const char* made = mkdtemp(folder.data());
        if (made == nullptr)
            return TemporaryFolder::SystemTemporaryFolder() + "/zanth-download-fuzz-body";
        // Gone with the process.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return std::string(made) + "/body";
    }();
    return path;
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kStreamingModule};
    StartEngineForTests(kModules);
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    // The first byte is the header line count: 3 here leaves "hello" as the body, and 0 in the
    // container seed makes everything after it the body.
    static const char kPlain[] = "\x03HTTP/1.1 200 OK\nContent-Length: 5\nX: y\nhello";
    static const char kRedirect[] = "\x04HTTP/1.1 302 Found\nLocation: /x\nHTTP/1.1 200 OK\n: no name\nZanthRaw";
    static const char kContainer[] = "\x00ZanthRaw\x00\x00\x00\x00\x03";
    // sizeof less one drops the terminator but keeps embedded zero bytes, where strlen would stop.
    seeds.Add("plain", kPlain, sizeof(kPlain) - 1);
    seeds.Add("redirect then final", kRedirect, sizeof(kRedirect) - 1);
    seeds.Add("raw container header", kContainer, sizeof(kContainer) - 1);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t lines = input.Take<uint8_t>();
    std::string_view rest(reinterpret_cast<const char*>(input.Rest()), input.RestSize());
    std::string headers;
    // Ends early when the text runs out: a count of 200 with two lines parses two.
    for (uint8_t i = 0; i < lines && !rest.empty(); ++i)
    {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        AppendResponseHeaderLine(headers, line.data(), line.size());
        // A last line without a line feed leaves an empty body.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    FILE* file = std::fopen(BodyPath().c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(rest.data(), 1, rest.size(), file);
    std::fclose(file);
    WWW* download = WWW::Create(("file://" + BodyPath()).c_str(), nullptr, -1, {});
    // The cap on polls keeps a download that does not finish from hanging the run.
    for (int polls = 0; polls < 1000 && !download->IsDownloadDone(); ++polls)
        CurlWWW::WaitAndPump(10);
    WebStreamLoader* loader = download->GetStreamContainer();
    // The loader is completed only once the whole body has arrived, and before the download is
    // released.
    if (loader != nullptr && download->IsDownloadDone())
        loader->CompleteSynchronously();
    download->UpdateStreamContainer();
    // The text is discarded; the call is made only to run that path on the input.
    download->GetError();
    download->Release();
    return 0;
}
