/*
 * Measures DecompressNativeTextureFormat for three ETC2 formats. Each benchmark passes its format
 * to DecodeLevel, which fills the source before the timed loop and then decodes the whole level
 * once per iteration.
 */
#include "Runtime/Pixels/TextureDecompression.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// Software decoding of a 1024 x 1024 level of pseudo-random blocks, reported in megapixels per second.
void DecodeLevel(benchmark::State& state, TextureFormat format)
{
    const int size = 1024;
    // Bytes for one 4 x 4 block. The level has 256 x 256 blocks, so the source takes 1048576 bytes
    // for ETC2_RGBA8 and 524288 for the others.
    const size_t blockBytes = format == ETC2_RGBA8 ? 16 : 8;
    std::vector<uint8_t> source(size_t(size / 4) * size_t(size / 4) * blockBytes);
    // Must not be 0, because the shifts and xors below would then yield only zeros. A fixed start
    // gives every run the same blocks.
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    for (uint8_t& b : source)
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        b = uint8_t(seed >> 24);
    }
    std::vector<uint8_t> destination(size_t(size) * size * 4);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(format, size, size, source.data(), source.size(), size, size, destination.data());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(double(size) * size * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_DecodeETC2_RGB(benchmark::State& state) { DecodeLevel(state, ETC2_RGB); }
void BM_DecodeETC2_RGBA1(benchmark::State& state) { DecodeLevel(state, ETC2_RGBA1); }
void BM_DecodeETC2_RGBA8(benchmark::State& state) { DecodeLevel(state, ETC2_RGBA8); }

} // namespace

BENCHMARK(BM_DecodeETC2_RGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeETC2_RGBA1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeETC2_RGBA8)->Unit(benchmark::kMillisecond);
