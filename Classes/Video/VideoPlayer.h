#pragma once

#include <vector>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "Classes/Video/VideoSampling.h"
#include "Platform/VideoKit/VideoKit.h"

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() {}
    virtual void OnPlayerDidFinishPlayingVideo() {}
};

class VideoPlayer;

// A view that shows a player's movie: each draw the frame at the player's clock, fitted into the view.
class VideoPlayerView
{
public:
    void SetPlayer(VideoPlayer* player) { m_Player = player; }
    VideoPlayer* GetPlayer() const { return m_Player; }
    // False, with the view black, when the player has no frame.
    bool Draw(unsigned framebuffer, int width, int height);

private:
    VideoPlayer* m_Player = nullptr;
};

// Plays a movie from a URL in step with its clock: into a view or a texture, whose frame is read off the decoder
// thread at the clock's time and sampled once a frame. Loading opens the movie on a thread of its own;
// its result, the readiness and the end reach the delegate on the caller's thread from Update (and
// CurFrameTexture, which runs it). Main thread only.
class VideoPlayer
{
public:
    explicit VideoPlayer(VideoKit::Clock* clock = nullptr);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Only files play into a texture.
    static bool CanPlayToTexture(const std::string& url);
    // Starts loading; false when there is nothing to load.
    bool LoadVideo(const std::string& url);
    // Delivers what the loading and the clock have for the delegate.
    void Update();
    bool PlayToTexture();
    bool PlayToView(VideoPlayerView& view);
    // The texture (a GL name) of the frame shown at the clock's time; 0 when there is none.
    intptr_t CurFrameTexture();
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind() { SeekTo(0.0); }
    void SeekTo(double seconds);
    // An audio route changed (headphones unplugged): a playing movie goes on playing.
    void AudioRouteChanged();
    // The sound's volume for whoever plays it (0 to 1); false before the player is ready.
    bool SetAudioVolume(float volume);
    float AudioVolume() const { return m_Volume; }
    bool ReadyToPlay() const { return m_PlayerReady; }
    int VideoWidth() const { return m_VideoWidth; }
    int VideoHeight() const { return m_VideoHeight; }
    float DurationSeconds() const;
    double CurrentTime() const;
    void UnloadPlayer();
    // The last error reported, "[category]Error: text".
    const std::string& LastError() const { return m_LastError; }
    // The movie's sound, decoded whole while loading; empty without one.
    const std::vector<int16_t>& SoundSamples() const;
    int SoundChannels() const;
    int SoundSampleRate() const;

    VideoPlayerDelegate* delegate = nullptr;

private:
    struct Loading;
    void PrepareAsset();
    bool PrepareReader();
    void MakeSampling();
    void CleanupCVTextureCache();
    void CleanupAssetReader();
    void ReportError(const char* category, const std::string& text);

    VideoKit::Clock* m_Clock;
    std::string m_Url;
    std::shared_ptr<Loading> m_Loading;
    std::unique_ptr<VideoKit::Player> m_Player;
    std::unique_ptr<VideoKit::TrackOutput> m_Output;
    std::shared_ptr<VideoKit::Frame> m_Pending; // read ahead: the first frame after the clock's time
    bool m_ReaderEnded = false;
    CMVideoSampling m_Sampling;
    bool m_SamplingMade = false;
    double m_Duration = 0.0;
    double m_CurTime = -1.0;
    double m_LastFrameTime = -1.0;
    int m_VideoWidth = 0, m_VideoHeight = 0;
    bool m_PlayerReady = false;
    bool m_ResumeAfterRouteChange = false;
    std::string m_LastError;
    VideoKit::Sound m_SoundHolder;
    float m_Volume = 1.0f;
};
