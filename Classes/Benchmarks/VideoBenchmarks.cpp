// A 640 x 360 movie played at 30 frames a second into a texture: the shell's path (decoding ahead on the
// track's thread, each frame sampled into the two alternating textures) against the decoder alone plus
// glTexSubImage2D of the same frames on one thread (goal: the shell's path within 1.2x). Both are paced at
// the movie's rate, as a player shows it; the measure is the whole process's processor time (the decoding
// thread and the driver's too). Each round ends with glFinish, so uploads are counted whole.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Tests/PlayerEngineOnce.h"
#include "Classes/Video/VideoSampling.h"
#include "Foundation/Testing/BenchmarkRun.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Platform/EGL/GLFunctions.h"
#include "Platform/VideoKit/VideoKit.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"

namespace
{
constexpr int kMovieWidth = 640, kMovieHeight = 360, kMovieRate = 30;
constexpr GLenum kBGRA = 0x80E1;

struct BenchmarkMovie
{
    TemporaryFolder folder;
    std::string path = folder / "movie.mp4";
    bool ready = false;
    GfxDeviceGLES30* device = nullptr;

    static BenchmarkMovie& Get()
    {
        static BenchmarkMovie movie;
        return movie;
    }
    BenchmarkMovie()
    {
        StartPlayerEngineOnce();
        device = EnsureGLES30Device();
        VideoKit::MovieSpec spec;
        spec.width = kMovieWidth;
        spec.height = kMovieHeight;
        spec.framesPerSecond = kMovieRate;
        const int frames = BenchmarkAmount(60, 6);
        for (int i = 0; i < frames; ++i)
        {
            spec.frameColors.push_back(uint32_t(i * 0x040810) & 0xffffff);
            spec.bottomColors.push_back(uint32_t(0xffffff - i * 0x030201));
        }
        ready = device != nullptr && VideoKit::WriteMovie(path, spec, nullptr);
    }
};

// Waits for the movie's next frame time, as the display would.
class FramePacer
{
public:
    void Next()
    {
        m_Due += std::chrono::microseconds(1000000 / kMovieRate);
        std::this_thread::sleep_until(m_Due);
    }

private:
    std::chrono::steady_clock::time_point m_Due = std::chrono::steady_clock::now();
};

VideoKit::Limits BottomFirst()
{
    VideoKit::Limits limits;
    limits.bottomRowFirst = true;
    return limits;
}

void BM_VideoDecodeAloneThenSubImageUpload(benchmark::State& state)
{
    BenchmarkMovie& movie = BenchmarkMovie::Get();
    if (!movie.ready)
    {
        state.SkipWithError("no movie or no headless OpenGL ES 3 context");
        return;
    }
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GLint(kBGRA), kMovieWidth, kMovieHeight, 0, kBGRA, GL_UNSIGNED_BYTE, nullptr);
    int frames = 0;
    for (auto _ : state)
    {
        auto reader = VideoKit::AssetReader::Open(movie.path, BottomFirst(), nullptr);
        VideoKit::Frame frame;
        FramePacer pacer;
        while (reader != nullptr && reader->ReadFrame(frame))
        {
            pacer.Next();
            gGL.glBindTexture(GL_TEXTURE_2D, texture);
            gGL.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, kBGRA, GL_UNSIGNED_BYTE,
                                frame.pixels.data());
            ++frames;
        }
        gGL.glFinish();
    }
    gGL.glDeleteTextures(1, &texture);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_VideoDecodeAloneThenSubImageUpload)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

void BM_VideoTrackOutputIntoSampling(benchmark::State& state)
{
    BenchmarkMovie& movie = BenchmarkMovie::Get();
    if (!movie.ready)
    {
        state.SkipWithError("no movie or no headless OpenGL ES 3 context");
        return;
    }
    CMVideoSampling sampling;
    VideoSamplingInit(&sampling);
    int frames = 0;
    for (auto _ : state)
    {
        VideoKit::TrackOutput output(VideoKit::AssetReader::Open(movie.path, BottomFirst(), nullptr));
        // Two frames in turn: the sampling keeps the one it showed last.
        std::shared_ptr<VideoKit::Frame> turns[2] = {std::make_shared<VideoKit::Frame>(), std::make_shared<VideoKit::Frame>()};
        FramePacer pacer;
        for (int turn = 0;; turn ^= 1)
        {
            pacer.Next();
            if (!output.CopyNextFrame(*turns[turn]))
                break;
            int width = 0, height = 0;
            VideoSamplingSampleBuffer(&sampling, turns[turn], &width, &height);
            ++frames;
        }
        gGL.glFinish();
    }
    VideoSamplingRelease(&sampling);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_VideoTrackOutputIntoSampling)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
} // namespace
