#pragma once

#include <memory>
#include <string>

#include "Classes/Video/VideoPlayer.h"
#include "Platform/AudioKit/AudioKit.h"

class ShellClock;

// The run loop's clock as movies read it (virtual in headless runs, so movies advance by frames there).
class ShellMovieClock : public VideoKit::Clock
{
public:
    explicit ShellMovieClock(ShellClock& clock) : m_Clock(clock) {}
    double Seconds() override;

private:
    ShellClock& m_Clock;
};

// The full-screen movie: one movie over the whole main view with the engine paused, which resumes when
// the movie ends, is stopped, or (with cancelOnTouch) is touched. At most one plays at a time. The shell
// calls Tick once a display tick while one is current; the movie starts on the first tick after it
// was asked for, as the next pass of the run loop.
class MoviePlayerContext : private VideoPlayerDelegate
{
public:
    // control mode: 0 none, 1 embedded, 2 full screen (no controls are drawn here); scaling mode: 0 none,
    // 1 aspect fit, 2 aspect fill, 3 fill.
    static MoviePlayerContext* InitAndPlay(const std::string& url, const float backgroundColor[4], int controlMode,
                                           int scalingMode, bool cancelOnTouch, VideoKit::Clock* clock = nullptr);
    static bool IsPlaying();
    static MoviePlayerContext* CurrentPlayingContext();
    // Stops the current movie, when there is one (the application resigns active).
    static void StopCurrent();

    ~MoviePlayerContext() override;
    void Stop() { Finish(); }
    // One display tick: starts the movie when due, advances it, ends it at its end.
    void Tick();
    // Draws the current frame over the view, the rest in the background colour; false without a frame.
    bool Draw(unsigned framebuffer, int viewWidth, int viewHeight);
    // A touch on the movie's view ended.
    void TouchesEnded();
    void AudioRouteChanged();
    bool HasHolderView() const { return m_HolderShown; }
    const VideoPlayer* GetPlayer() const { return m_Player.get(); }
    // The movie's sound is playing through the audio kit.
    bool IsSoundPlaying() const;
    int ScalingMode() const { return m_ScalingMode; }

private:
    MoviePlayerContext() = default;
    void ActuallyStartTheMovie();
    void Finish();
    void OnPlayerReady() override;
    void OnPlayerDidFinishPlayingVideo() override { Finish(); }
    void StartSound();
    void StopSound();

    std::string m_Url;
    VideoKit::Clock* m_Clock = nullptr;
    std::unique_ptr<VideoPlayer> m_Player;
    bool m_StartPending = false;
    bool m_HolderShown = false;
    int m_ControlMode = 0;
    float m_BackgroundColor[4] = {0, 0, 0, 1};
    int m_ScalingMode = 1;
    bool m_CancelOnTouch = false;
    intptr_t m_Texture = 0;
    AudioKit::Sound* m_Sound = nullptr;
    AudioKit::Channel m_Channel;
};
