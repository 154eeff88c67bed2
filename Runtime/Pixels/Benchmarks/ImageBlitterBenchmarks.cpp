/*
 * Times BlitImage from a 1024 x 1024 source for a same-format copy, RGB565 expansion and bilinear
 * halving, with a plain memcpy for comparison. BlitBenchmark does the shared work: it builds both
 * images before the timed loop, blits once per iteration and hands the destination's pixel count
 * to ReportMegapixels. The registrations at the end set microseconds as the unit of the reported
 * times.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Pixels/ImageBlitter.h"
#include "Runtime/Pixels/ImageReference.h"

namespace
{
constexpr int kSize = 1024;

// The counter takes the pixels of all iterations in millions, and kIsRate has the library divide
// it by the elapsed time. For 100 iterations of 1048576 pixels the value before that division is
// 104.8576.
void ReportMegapixels(benchmark::State& state, double pixelsPerIteration)
{
    state.counters["Mpix/s"] =
        benchmark::Counter(pixelsPerIteration * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Repeatable bytes with no randomness. The shifted term stops the sequence from repeating every
// 256 bytes: byte 0 is 0, while byte 256 is 2.
std::vector<uint8_t> Pattern(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = uint8_t(i * 31 + (i >> 7));
    return data;
}

void BlitBenchmark(benchmark::State& state, TextureFormat destinationFormat, TextureFormat sourceFormat, int divisor, int mode)
{
    const int dw = kSize / divisor, dh = kSize / divisor;
    std::vector<uint8_t> source = Pattern(size_t(kSize) * kSize * GetBytesFromTextureFormat(sourceFormat));
    std::vector<uint8_t> destination(size_t(dw) * dh * GetBytesFromTextureFormat(destinationFormat));
    const ImageReference src(kSize, kSize, GetRowBytesFromWidthAndFormat(kSize, sourceFormat), sourceFormat, source.data());
    const ImageReference dst(dw, dh, GetRowBytesFromWidthAndFormat(dw, destinationFormat), destinationFormat, destination.data());
    for (auto _ : state)
    {
        dst.BlitImage(src, mode);
        // Nothing reads the destination afterwards, so these two calls keep the compiler from
        // dropping the writes as dead.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    // Counts destination pixels: a divisor of 2 reports 512 x 512 = 262144 per blit, though the
    // source has four times as many.
    ReportMegapixels(state, double(dw) * dh);
}

void BM_BlitRGBA32ToRGBA32(benchmark::State& state) { BlitBenchmark(state, RGBA32, RGBA32, 1, kBlitModeCopy); }

// The same bytes with one memcpy: the ceiling for the identical-format copy.
void BM_MemcpyRGBA32(benchmark::State& state)
{
    std::vector<uint8_t> source = Pattern(size_t(kSize) * kSize * 4);
    std::vector<uint8_t> destination(source.size());
    for (auto _ : state)
    {
        memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    ReportMegapixels(state, double(kSize) * kSize);
}

void BM_BlitRGB565ToRGBA32(benchmark::State& state) { BlitBenchmark(state, RGBA32, RGB565, 1, kBlitModeCopy); }
void BM_BlitRGB565ToBGRA32(benchmark::State& state) { BlitBenchmark(state, BGRA32, RGB565, 1, kBlitModeCopy); }
void BM_BilinearDownscaleBy2RGBA32(benchmark::State& state) { BlitBenchmark(state, RGBA32, RGBA32, 2, kBlitModeBilinear); }
void BM_BilinearDownscaleBy2BGRA32(benchmark::State& state) { BlitBenchmark(state, BGRA32, BGRA32, 2, kBlitModeBilinear); }
} // namespace

BENCHMARK(BM_BlitRGBA32ToRGBA32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyRGBA32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitRGB565ToRGBA32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitRGB565ToBGRA32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BilinearDownscaleBy2RGBA32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BilinearDownscaleBy2BGRA32)->Unit(benchmark::kMicrosecond);
