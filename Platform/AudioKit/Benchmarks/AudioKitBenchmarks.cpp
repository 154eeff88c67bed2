// 32 playing 3D channels with a roll-off callback mixed through the capture output, against a plain loop
// that resamples and sums the same buffers with the same gains.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitDecoders.h"

namespace
{
constexpr int kBenchSources = 32;
constexpr uint32_t kBenchBlock = 1024;

// The gain is 1 at distance 0 and 0.2 at distance 4. The plain loop calls this with a default
// Channel, so it must not read that argument.
float BenchRolloff(AudioKit::Channel, float distance) { return 1.0f / (1.0f + distance); }

// One second at 44100 Hz. The pitch grows with index + 1, so each source has its own waveform;
// index 0 advances 0.01 radians a sample, about 70 Hz.
std::vector<float> BenchTone(int index)
{
    std::vector<float> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.1f * std::sin(float(i) * 0.01f * float(index + 1));
    return samples;
}

void BM_KitMix32ThreeDSources(benchmark::State& state)
{
    AudioKit::System* system;
    AudioKit::System_Create(&system);
    system->setOutput(AudioKit::kOutputCapture);
    system->init(100, 0, nullptr);
    system->set3DRolloffCallback(&BenchRolloff);
    for (int i = 0; i < kBenchSources; ++i)
    {
        std::vector<float> samples = BenchTone(i);
        std::vector<uint8_t> wav = AudioKit::EncodeWAV16(samples.data(), samples.size(), 1, 44100);
        AudioKit::CreateSoundExInfo info;
        info.length = uint32_t(wav.size());
        AudioKit::Sound* sound;
        // Looping keeps the channel playing for any number of iterations; a one-second buffer
        // would otherwise run out after about 43 blocks at its own rate.
        system->createSound(wav.data(),
                            AudioKit::kModeOpenMemory | AudioKit::kMode3D | AudioKit::kModeLoopNormal |
                                AudioKit::kMode3DCustomRolloff,
                            &info, &sound);
        AudioKit::Channel channel;
        system->playSound(-1, sound, false, &channel);
        AudioKit::Vector position{float(i % 5), 0, float(i)};
        channel.set3DAttributes(&position, nullptr);
        // Runs from 0.9 to 1.21 times the buffer's rate, the same steps as rates in the plain
        // loop, so both sides resample alike.
        channel.setFrequency(44100.0f * (0.9f + 0.01f * float(i)));
    }
    std::vector<float> out(kBenchBlock * 2);
    for (auto _ : state)
    {
        system->mixCapture(out.data(), kBenchBlock);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are output frames, not frames times sources. The plain loop counts the same way, so
    // the two figures compare directly.
    state.SetItemsProcessed(state.iterations() * kBenchBlock);
    system->release();
}
BENCHMARK(BM_KitMix32ThreeDSources);

void BM_PlainLoopResampleAndSum(benchmark::State& state)
{
    std::vector<std::vector<float>> buffers;
    std::vector<double> positions(kBenchSources, 0.0), rates(kBenchSources);
    std::vector<float> gains(kBenchSources);
    for (int i = 0; i < kBenchSources; ++i)
    {
        buffers.push_back(BenchTone(i));
        rates[size_t(i)] = 0.9 + 0.01 * i;
        // Distance from the origin to the place the kit's channel is given: source 7 stands at (2,
        // 0, 7), so the distance is about 7.28 and the gain about 0.121.
        gains[size_t(i)] = BenchRolloff(AudioKit::Channel(), std::sqrt(float(i % 5) * float(i % 5) + float(i * i)));
    }
    std::vector<float> out(kBenchBlock * 2);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int s = 0; s < kBenchSources; ++s)
        {
            const std::vector<float>& b = buffers[size_t(s)];
            double pos = positions[size_t(s)];
            const float g = gains[size_t(s)];
            for (uint32_t i = 0; i < kBenchBlock; ++i)
            {
                const size_t i0 = size_t(pos);
                // The last sample blends into the first, as in a loop: at 44099.5 it mixes samples
                // 44099 and 0 half and half.
                const size_t i1 = i0 + 1 < b.size() ? i0 + 1 : 0;
                const float frac = float(pos - double(i0));
                const float v = b[i0] + (b[i1] - b[i0]) * frac;
                out[2 * i] += v * g;
                out[2 * i + 1] += v * g;
                pos += rates[size_t(s)];
                // A step is at most 1.21 samples, so one subtraction brings pos back in range, and
                // its fraction survives the wrap.
                if (pos >= double(b.size()))
                    pos -= double(b.size());
            }
            positions[size_t(s)] = pos;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBenchBlock);
}
BENCHMARK(BM_PlainLoopResampleAndSum);
} // namespace
