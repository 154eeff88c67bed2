// Decoding and streaming of a 50 MB container (5 MB in the tests' run), beside `xz -d` of the same LZMA data.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Foundation/Testing/BenchmarkRun.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/Streaming/CompressedFileStream.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/FileStreamDiskCache.h"
#include "Runtime/Streaming/UncompressedFileStream.h"
#include "Runtime/Streaming/WebStreamFormat.h"
#include "Runtime/Streaming/WebStreamWriter.h"

namespace
{
// The shift turns megabytes into bytes: 50 gives 52,428,800.
const size_t kDataSize = size_t(BenchmarkAmount(50, 5)) << 20;
constexpr size_t kFileCount = 25;
constexpr size_t kChunkSize = 0x20000; // the loader's chunk

struct Fixture
{
    std::vector<uint8_t> compressedBody; // after the container header
    std::vector<uint8_t> rawBody;
    // Body size as the uncompressed container's header states it, without that header.
    uint32_t rawExpectedSize = 0;
    // The amount of output that the rates of all the benchmarks are based on.
    uint32_t dataSize = 0;
    std::string folder;
    std::string lzmaPath;
};

// Game-like data: half noise (already compressed textures and sounds), half structured records.
std::vector<uint8_t> MakeData(size_t size)
{
    // Switches between the two kinds of data every 65,536 bytes, beginning with noise. The
    // generator starts from a fixed state, so runs see identical data. Example: byte 70,000 lies
    // in the second stretch (70,000 >> 16 is 1), so it is structured; 70,000 % 31 is 2, which
    // picks 'T', and when the low four bits of the state are zero the XOR makes it 'U'. Those
    // occasional changes keep the text from being a pure repetition.
    std::vector<uint8_t> data(size);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < size; ++i)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const bool noise = (i >> 16) % 2 == 0;
        data[i] = noise ? uint8_t(state) : uint8_t("m_Transform m_Position 0.5 1.0 "[i % 31] ^ ((state & 15) == 0));
    }
    return data;
}

// Cuts off the container header, since the streams are fed the body alone. The expected size is
// optional; null skips it.
std::vector<uint8_t> BodyOf(const DynamicArray<uint8_t>& container, uint32_t* expected)
{
    WebStreamHeader header;
    ParseWebStreamHeader(header, container.data(), container.data() + container.size());
    if (expected)
        *expected = header.completeFileSize - header.headerSize;
    return std::vector<uint8_t>(container.begin() + header.headerSize, container.end());
}

// Built once, on the first call. The benchmarks call it ahead of their timing loop, so the
// building is not measured.
const Fixture& GetFixture()
{
    static Fixture fixture = [] {
        // Has to come before the engine containers used below, which allocate from the engine's
        // memory manager.
        EnsureEngineMemoryInitialized();
        Fixture f;
        const std::vector<uint8_t> data = MakeData(kDataSize);
        std::vector<std::string> names;
        std::vector<WebStreamSourceFile> files;
        for (size_t i = 0; i < kFileCount; ++i)
            names.push_back("sharedassets" + std::to_string(i) + ".assets");
        // The division drops a remainder: 5,242,880 bytes over 25 files give 209,715 each and
        // leave 5 unused. The rates therefore use the size from the container header, not
        // kDataSize.
        const size_t each = kDataSize / kFileCount;
        // A separate loop, so the name vector has stopped growing, and its strings moving, by the
        // time they are referred to.
        for (size_t i = 0; i < kFileCount; ++i)
            files.push_back({names[i], data.data() + i * each, each});
        WebStreamWriteSettings settings;
        settings.compressionPreset = 1; // the decoder's speed hardly depends on it; building stays quick
        DynamicArray<uint8_t> container;
        WriteWebStream(files.data(), files.size(), settings, container);
        f.compressedBody = BodyOf(container, nullptr);
        // The same files again without compression. The container can be reused because the
        // compressed body has already been copied out.
        settings.compressed = false;
        WriteWebStream(files.data(), files.size(), settings, container);
        f.rawBody = BodyOf(container, &f.rawExpectedSize);
        f.dataSize = f.rawExpectedSize;

        // Static, because the paths built from it are used long after this lambda has returned.
        static TemporaryFolder folder;
        f.folder = folder.Path().empty() ? "/tmp" : folder.Path();
        f.lzmaPath = f.folder + "/body.lzma";
        if (FILE* out = std::fopen(f.lzmaPath.c_str(), "wb"))
        {
            std::fwrite(f.compressedBody.data(), 1, f.compressedBody.size(), out);
            std::fclose(out);
        }
        return f;
    }();
    return fixture;
}

// Delivers the body the way the loader would, with a shorter last piece: 300,000 bytes go in as
// 131,072, 131,072 and 37,856. Finish is part of the measured work.
void Feed(FileStream& stream, const std::vector<uint8_t>& body)
{
    for (size_t at = 0; at < body.size(); at += kChunkSize)
        stream.Write(body.data() + at, std::min(kChunkSize, body.size() - at));
    stream.Finish();
}

void ReportRate(benchmark::State& state, const Fixture& f)
{
    // Counts uncompressed bytes for all benchmarks, so decoding, raw streaming and xz can be
    // compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * f.dataSize);
    state.counters["MB/s"] = benchmark::Counter(double(f.dataSize) / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["compressed_MB"] = double(f.compressedBody.size()) / 1e6;
}

void BM_DecompressContainerToMemory(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    for (auto _ : state)
    {
        // Created and destroyed within the iteration, so allocating and freeing the blocks is
        // timed too.
        CompressedFileStreamMemory stream;
        Feed(stream, f.compressedBody);
        // The size is compared as well, because a body that ends early stops the decoder without
        // an error of its own.
        if (stream.HasError() || stream.GetAvailableSize() != f.dataSize)
            state.SkipWithError("decoding failed");
    }
    ReportRate(state, f);
}
BENCHMARK(BM_DecompressContainerToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecompressContainerToDiskCache(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    SetApplicationFolderRoot(f.folder);
    int version = 0;
    for (auto _ : state)
    {
        // The version rises with each iteration, so an iteration does not meet the cache entry of
        // the one before.
        CompressedFileStreamDiskCache stream("http://bench.example.org/big.bundle", ++version);
        Feed(stream, f.compressedBody);
        if (stream.HasError())
            state.SkipWithError(stream.GetError().c_str());
    }
    // Comes after the loop and so stays out of the measured time.
    ReleaseDownloadCache();
    ReportRate(state, f);
}
BENCHMARK(BM_DecompressContainerToDiskCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamRawContainerToMemory(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    for (auto _ : state)
    {
        // A raw body has no LZMA header to state its size, so the stream is told it up front.
        UncompressedFileStream stream(f.rawExpectedSize);
        Feed(stream, f.rawBody);
        if (stream.HasError())
            state.SkipWithError("streaming failed");
    }
    ReportRate(state, f);
}
BENCHMARK(BM_StreamRawContainerToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the xz tool decoding the same stand-alone LZMA body to nowhere.
void BM_XzDecompressSameData(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    // The measured time includes starting the shell and the tool. A body file that could not be
    // written shows up here as a failed command.
    const std::string command = "xz -dc --format=lzma '" + f.lzmaPath + "' > /dev/null";
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("xz failed or is missing");
            break;
        }
    }
    ReportRate(state, f);
}
// Wall-clock time is essential here: the decoding runs in a child process, whose CPU time is not
// this thread's.
BENCHMARK(BM_XzDecompressSameData)->Unit(benchmark::kMillisecond)->UseRealTime();
}
