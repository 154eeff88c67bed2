// 32 playing 3D sources with roll-off mixed through the capture output (the manager's update and one
// block), against a plain loop that resamples and sums the same buffers with the same gains.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioTestEnvironment.h"
#include "Runtime/ObjectModel/GameObject.h"

namespace
{
// Both benchmarks share these sizes, so their item rates can be compared directly.
constexpr int kAudioBenchSources = 32;
constexpr uint32_t kAudioBenchBlock = 1024;

// The phase step grows with the index, from 0.01 to 0.32 radians per sample over the 32 sources,
// so no two buffers are alike.
std::vector<float> AudioBenchTone(int index)
{
    std::vector<float> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.1f * std::sin(float(i) * 0.01f * float(index + 1));
    return samples;
}

// z starts at 1, so the distance from the origin is never below 1 and 1 / distance needs no clamp.
// Index 7 lands at (2, 0, 8), about 8.25 away, for a gain near 0.12.
Vector3f AudioBenchPlace(int i) { return Vector3f(float(i % 5), 0, float(i) + 1); }

void BM_AudioMix32ThreeDSourcesWithRolloff(benchmark::State& state)
{
    AudioWorld world;
    world.AddListener(world.MakeObject("listener"));
    for (int i = 0; i < kAudioBenchSources; ++i)
    {
        AudioClip& clip = world.MakeClip(AudioBenchTone(i), true);
        AudioSource& source = world.AddSource(world.MakeObject("source", AudioBenchPlace(i)), &clip);
        // Without looping, a 44100-sample buffer read at one sample per frame would run out after
        // about 43 blocks, and the rest would measure silence.
        source.SetLoop(true);
        // Pitches run from 0.9 to 1.21, so nearly all sources need real resampling.
        source.SetPitch(0.9f + 0.01f * float(i));
        source.Play(0);
    }
    // One update before the timed loop keeps first-update work out of the measurement.
    world.Update();
    std::vector<float> out(kAudioBenchBlock * 2);
    for (auto _ : state)
    {
        world.Update();
        world.manager->GetKitSystem()->mixCapture(out.data(), kAudioBenchBlock);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are output frames, not frames times sources.
    state.SetItemsProcessed(state.iterations() * kAudioBenchBlock);
}
BENCHMARK(BM_AudioMix32ThreeDSourcesWithRolloff);

void BM_AudioPlainLoopSameBuffersAndGains(benchmark::State& state)
{
    std::vector<std::vector<float>> buffers;
    // Positions outlive the iterations, so each block continues where the last one ended, as a
    // playing channel does.
    std::vector<double> positions(kAudioBenchSources, 0.0), rates(kAudioBenchSources);
    std::vector<float> gains(kAudioBenchSources);
    for (int i = 0; i < kAudioBenchSources; ++i)
    {
        buffers.push_back(AudioBenchTone(i));
        rates[size_t(i)] = 0.9 + 0.01 * i;
        // The logarithmic roll-off with minimum distance 1.
        gains[size_t(i)] = 1.0f / Magnitude(AudioBenchPlace(i));
    }
    std::vector<float> out(kAudioBenchBlock * 2);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int s = 0; s < kAudioBenchSources; ++s)
        {
            const std::vector<float>& b = buffers[size_t(s)];
            double pos = positions[size_t(s)];
            const float g = gains[size_t(s)];
            for (uint32_t i = 0; i < kAudioBenchBlock; ++i)
            {
                const size_t i0 = size_t(pos);
                // The last sample blends into the first, as in a loop: position 44099.5 is the
                // mean of samples 44099 and 0.
                const size_t i1 = i0 + 1 < b.size() ? i0 + 1 : 0;
                const float frac = float(pos - double(i0));
                const float v = b[i0] + (b[i1] - b[i0]) * frac;
                out[2 * i] += v * g;
                out[2 * i + 1] += v * g;
                pos += rates[size_t(s)];
                // One subtraction is enough, because a step is at most 1.21 and the buffer holds
                // 44100 samples. It keeps i0 in range for the next frame.
                if (pos >= double(b.size()))
                    pos -= double(b.size());
            }
            positions[size_t(s)] = pos;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kAudioBenchBlock);
}
BENCHMARK(BM_AudioPlainLoopSameBuffersAndGains);
} // namespace
