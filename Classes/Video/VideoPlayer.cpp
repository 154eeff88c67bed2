/*
 * Turns a movie URL into textures that follow a clock. LoadVideo opens the file on a worker
 * thread, and Update, called repeatedly, takes the result and reports it. Playing then opens the
 * file again as a frame reader, from which CurFrameTexture pulls frames up to the clock's time.
 * When m_PlayerReady is true m_Player exists, which is why the short methods test the flag and
 * then use the pointer. The worker touches just the Loading block, so the other members need no
 * lock.
 */
#include "Classes/Video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Classes/Video/VideoDrawing.h"
#include "Foundation/Logging/LogAssert.h"
#include "Platform/VideoKit/VideoKit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
VideoKit::Limits MovieLimits()
{
    VideoKit::Limits limits;
    if (gGraphicsCaps.maxTextureSize > 0)
        limits.maxWidth = limits.maxHeight = gGraphicsCaps.maxTextureSize;
    limits.bottomRowFirst = true;
    return limits;
}

bool IsFileUrl(const std::string& url)
{
    return url.rfind("file://", 0) == 0 || url.find("://") == std::string::npos;
}
} // namespace

// The asset opened on the loading thread: what the main thread takes once it is done.
struct VideoPlayer::Loading
{
    std::mutex mutex;
    bool done = false;
    std::unique_ptr<VideoKit::AssetReader> asset;
    VideoKit::Sound sound;
    std::string error;
    // Joined in Update or UnloadPlayer before the block goes, because destroying a std::thread
    // that is still joinable ends the process.
    std::thread thread;
};

VideoPlayer::VideoPlayer(VideoKit::Clock* clock) : m_Clock(clock) {}

VideoPlayer::~VideoPlayer() { UnloadPlayer(); }

bool VideoPlayer::CanPlayToTexture(const std::string& url) { return !url.empty() && IsFileUrl(url); }

bool VideoPlayer::LoadVideo(const std::string& url)
{
    if (url.empty())
        return false;
    // Joins a load that is still running, so a second LoadVideo blocks until the first worker is
    // done.
    UnloadPlayer();
    m_Url = url;
    m_Loading = std::make_shared<Loading>();
    // The worker gets its own copies of the URL and the limits, taken here on the caller's thread,
    // and does not touch the player itself.
    m_Loading->thread = std::thread([loading = m_Loading, url, limits = MovieLimits()] {
        std::string error;
        auto asset = VideoKit::AssetReader::Open(url, limits, &error);
        VideoKit::Sound sound;
        if (asset != nullptr && asset->HasSound())
            asset->ReadSound(sound);
        // The slow opening and decoding are over before the lock is taken, so Update waits for no
        // more than these few assignments.
        std::lock_guard<std::mutex> lock(loading->mutex);
        loading->asset = std::move(asset);
        loading->sound = std::move(sound);
        loading->error = error;
        loading->done = true;
    });
    return true;
}

void VideoPlayer::Update()
{
    if (m_Loading != nullptr)
    {
        bool done;
        {
            std::lock_guard<std::mutex> lock(m_Loading->mutex);
            done = m_Loading->done;
        }
        if (done)
        {
            // Setting done is the worker's last step, so the join is brief, and after it
            // PrepareAsset can read the block without the mutex.
            m_Loading->thread.join();
            PrepareAsset();
        }
    }
    if (m_Player != nullptr && m_Player->TakeDidReachEnd() && delegate != nullptr)
        delegate->OnPlayerDidFinishPlayingVideo();
}

void VideoPlayer::PrepareAsset()
{
    // m_Loading is emptied first because a delegate that starts playing from OnPlayerReady runs
    // Update again, which must not find the finished load a second time.
    std::shared_ptr<Loading> loading = std::move(m_Loading);
    if (loading->asset == nullptr)
    {
        ReportError("prepareAsset", loading->error);
        return;
    }
    // Sound alone is enough to become ready; a missing picture is reported later, by
    // PrepareReader.
    if (!loading->asset->HasVideo() && !loading->asset->HasSound())
    {
        ReportError("prepareAsset", "Item cannot be played");
        return;
    }
    m_VideoWidth = loading->asset->Width();
    m_VideoHeight = loading->asset->Height();
    m_Duration = loading->asset->Duration();
    m_Player = std::make_unique<VideoKit::Player>(m_Duration, m_Clock);
    m_Player->Seek(0.0);
    m_SoundHolder = std::move(loading->sound);
    m_PlayerReady = true;
    if (delegate != nullptr)
        delegate->OnPlayerReady();
}

bool VideoPlayerView::Draw(unsigned framebuffer, int width, int height)
{
    const float black[4] = {0, 0, 0, 1};
    const intptr_t texture = m_Player != nullptr ? m_Player->CurFrameTexture() : 0;
    return DrawVideoFrame(texture, m_Player != nullptr ? m_Player->VideoWidth() : 0,
                          m_Player != nullptr ? m_Player->VideoHeight() : 0, framebuffer, width, height, black, 1);
}

bool VideoPlayer::PlayToView(VideoPlayerView& view)
{
    Update();
    if (!m_PlayerReady)
        return false;
    view.SetPlayer(this);
    // The view draws its frames from the reader too: there is no system layer to do it.
    PrepareReader();
    // The result of PrepareReader is not looked at: a movie with sound only still runs its clock,
    // while CurFrameTexture gives 0.
    m_LastFrameTime = -1.0;
    m_CurTime = -1.0;
    m_Player->Play();
    return true;
}

bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    // A volume of 1.5 becomes 1 and -0.2 becomes 0, while NaN or an infinity gives full volume.
    m_Volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    return true;
}

bool VideoPlayer::PlayToTexture()
{
    Update();
    if (!m_PlayerReady)
        return false;
    PrepareReader();
    m_LastFrameTime = -1.0;
    m_CurTime = -1.0;
    m_Player->Play();
    return true;
}

bool VideoPlayer::PrepareReader()
{
    CleanupAssetReader();
    if (!IsFileUrl(m_Url))
    {
        ReportError("prepareReader", "non-file url. no video to texture.");
        return false;
    }
    std::string error;
    auto reader = VideoKit::AssetReader::Open(m_Url, MovieLimits(), &error);
    if (reader == nullptr)
    {
        ReportError("prepareReader", error);
        return false;
    }
    if (!reader->HasVideo())
    {
        ReportError("prepareReader", "canAddOutput returned false");
        return false;
    }
    // The old sampling is released before the new one is made, since MakeSampling overwrites the
    // struct and would lose its texture names.
    m_Output = std::make_unique<VideoKit::TrackOutput>(std::move(reader));
    CleanupCVTextureCache();
    MakeSampling();
    return true;
}

intptr_t VideoPlayer::CurFrameTexture()
{
    Update();
    if (m_Output == nullptr)
        return 0;
    const intptr_t fallback = m_SamplingMade ? VideoSamplingLastTexture(&m_Sampling) : 0;
    const double now = m_Player != nullptr ? m_Player->CurrentTime() : 0.0;
    // After a route change a movie that was playing goes on, once.
    if (m_ResumeAfterRouteChange)
    {
        m_ResumeAfterRouteChange = false;
        if (m_Player != nullptr && m_Player->Rate() == 0.0f)
            m_Player->Play();
    }
    // Past the end of the track the picture goes, as the reader has nothing more.
    if (m_ReaderEnded && m_Pending == nullptr && now >= m_Duration && now == m_CurTime)
    {
        CleanupCVTextureCache();
        return 0;
    }
    // A further call at the same clock time, as when the movie is paused, ends here without
    // reading or uploading.
    if (now == m_CurTime)
        return fallback;
    m_CurTime = now;
    // The frame shown is the last one that starts at or before the clock's time.
    std::shared_ptr<VideoKit::Frame> shown;
    // Frames that are already late are read but not uploaded. With frames at 0, 0.04 and 0.08 and
    // the clock at 0.05, the loop takes 0, then 0.04, and keeps 0.08 in m_Pending for a later
    // call.
    for (;;)
    {
        if (m_Pending == nullptr && !m_ReaderEnded)
        {
            auto next = std::make_shared<VideoKit::Frame>();
            if (m_Output->CopyNextFrame(*next))
                m_Pending = std::move(next);
            else
                m_ReaderEnded = true;
        }
        if (m_Pending == nullptr || m_Pending->time > now)
            break;
        shown = std::move(m_Pending);
    }
    if (shown != nullptr && shown->time > m_LastFrameTime)
    {
        m_LastFrameTime = shown->time;
        int width = 0, height = 0;
        intptr_t texture = 0;
        {
            // The sampling calls OpenGL ES itself: a render thread lends it the device's context.
            GfxDeviceOwnershipScope ownership;
            texture = VideoSamplingSampleBuffer(&m_Sampling, shown, &width, &height);
            // The sampling bound textures behind the device's back.
            GetGfxDevice().FinishExternalAccess();
        }
        m_VideoWidth = width;
        m_VideoHeight = height;
        return texture;
    }
    return fallback;
}

bool VideoPlayer::IsPlaying() const { return m_PlayerReady && m_Player->Rate() != 0.0f; }

void VideoPlayer::Pause()
{
    if (m_PlayerReady && m_Player->Rate() != 0.0f)
        m_Player->Pause();
}

void VideoPlayer::Resume()
{
    if (m_PlayerReady && m_Player->Rate() == 0.0f)
        m_Player->Play();
}

void VideoPlayer::SeekTo(double seconds)
{
    // The time as given, not rounded to whole seconds; the reader moves with the clock.
    if (m_Player != nullptr)
        m_Player->Seek(seconds);
    if (m_Output != nullptr)
    {
        m_Output->Seek(seconds);
        // A reader that reached its end released the sampling: frames come again from here.
        if (!m_SamplingMade)
            MakeSampling();
    }
    // The frame read ahead belongs to the old position.
    m_Pending.reset();
    m_ReaderEnded = false;
    // Only a frame newer than m_LastFrameTime is uploaded, so after a jump from 10 s back to 2 s
    // the old value would hold the picture still until the clock passed 10 s. The -1 in m_CurTime
    // makes the next call look for a frame even if the clock reads the same time as before.
    m_LastFrameTime = -1.0;
    m_CurTime = -1.0;
}

// The state is just noted here; the restart comes with the next CurFrameTexture that has a reader.
void VideoPlayer::AudioRouteChanged() { m_ResumeAfterRouteChange = IsPlaying(); }

float VideoPlayer::DurationSeconds() const { return std::isfinite(m_Duration) ? float(m_Duration) : 0.0f; }

double VideoPlayer::CurrentTime() const { return m_Player != nullptr ? m_Player->CurrentTime() : 0.0; }

void VideoPlayer::CleanupCVTextureCache()
{
    m_Pending.reset();
    if (m_SamplingMade)
    {
        GfxDeviceOwnershipScope ownership;
        VideoSamplingRelease(&m_Sampling);
    }
    m_SamplingMade = false;
}

void VideoPlayer::MakeSampling()
{
    GfxDeviceOwnershipScope ownership;
    VideoSamplingInit(&m_Sampling);
    m_SamplingMade = true;
}

void VideoPlayer::CleanupAssetReader()
{
    if (m_Output != nullptr)
        m_Output->Cancel();
    m_Output.reset();
    m_Pending.reset();
    m_ReaderEnded = false;
}

// Puts the members back to their state before loading and can be called repeatedly. m_Url,
// m_LastError and the delegate stay, so the error of a failed load can still be read afterwards.
void VideoPlayer::UnloadPlayer()
{
    if (m_Loading != nullptr && m_Loading->thread.joinable())
        m_Loading->thread.join();
    m_Loading.reset();
    CleanupCVTextureCache();
    CleanupAssetReader();
    m_Player.reset();
    m_SoundHolder = VideoKit::Sound();
    m_VideoWidth = m_VideoHeight = 0;
    m_Duration = 0.0;
    m_CurTime = m_LastFrameTime = -1.0;
    m_PlayerReady = false;
    m_ResumeAfterRouteChange = false;
    m_Volume = 1.0f;
}

const std::vector<int16_t>& VideoPlayer::SoundSamples() const { return m_SoundHolder.samples; }
int VideoPlayer::SoundChannels() const { return m_SoundHolder.channels; }
int VideoPlayer::SoundSampleRate() const { return m_SoundHolder.sampleRate; }

void VideoPlayer::ReportError(const char* category, const std::string& text)
{
    m_LastError = std::string("[") + category + "]Error: " + text;
    ZANTH_LOG_ERROR("%s", m_LastError.c_str());
}
