/*
 * Plays one full-screen movie at a time while the game is paused. InitAndPlay only records the
 * request; the first Tick loads the video, OnPlayerReady starts picture and sound, and later ticks
 * update the texture that Draw shows. Failures and a cancelling touch end in Finish, which lets
 * the game run again. The file-level globals track the current movie, and the context object
 * outlives Finish until StopCurrent or a new movie destroys it.
 */
#include "Classes/Video/MoviePlayer.h"

#include <algorithm>

#include "Classes/ShellRunLoop.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Audio/AudioManager.h"
#include "Classes/Video/VideoDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerStartup.h"

// Scales nanoseconds to seconds: 1500000000 becomes 1.5.
double ShellMovieClock::Seconds() { return double(m_Clock.Now()) * 1e-9; }

namespace
{
bool gMoviePlaying = false;
MoviePlayerContext* gCurrentMovie = nullptr;
// The contexts the shell made and owns until they end.
std::unique_ptr<MoviePlayerContext> gOwnedMovie;
} // namespace

MoviePlayerContext* MoviePlayerContext::InitAndPlay(const std::string& url, const float backgroundColor[4],
                                                    int controlMode, int scalingMode, bool cancelOnTouch,
                                                    VideoKit::Clock* clock)
{
    // The old movie has to end before the new state is set: its Finish resumes the player and
    // clears gMoviePlaying, which would undo the lines below.
    StopCurrent();
    std::unique_ptr<MoviePlayerContext> context(new MoviePlayerContext());
    gMoviePlaying = true;
    gCurrentMovie = context.get();
    SetPlayerPause(kPlayerPaused);
    context->m_Url = url;
    context->m_Clock = clock;
    std::copy(backgroundColor, backgroundColor + 4, context->m_BackgroundColor);
    context->m_ControlMode = controlMode;
    context->m_ScalingMode = scalingMode;
    context->m_CancelOnTouch = cancelOnTouch;
    // Loading waits for the first Tick, so the caller gets its pointer back before anything can
    // fail.
    context->m_StartPending = true;
    gOwnedMovie = std::move(context);
    return gCurrentMovie;
}

bool MoviePlayerContext::IsPlaying() { return gMoviePlaying; }
MoviePlayerContext* MoviePlayerContext::CurrentPlayingContext() { return gCurrentMovie; }

// The reset also runs when no movie is current, because a finished movie's context is still held
// here.
void MoviePlayerContext::StopCurrent()
{
    if (gCurrentMovie != nullptr)
        gCurrentMovie->Stop();
    gOwnedMovie.reset();
}

// A context destroyed in mid-play still goes through Finish, otherwise the game would stay paused.
MoviePlayerContext::~MoviePlayerContext()
{
    if (m_HolderShown || gCurrentMovie == this)
        Finish();
}

void MoviePlayerContext::ActuallyStartTheMovie()
{
    m_StartPending = false;
    m_Player = std::make_unique<VideoPlayer>(m_Clock);
    m_Player->delegate = this;
    if (!m_Player->LoadVideo(m_Url))
    {
        // Nothing would ever end the playback: end it now and let the game go on.
        ZANTH_LOG_ERROR("The movie %s cannot be played", m_Url.c_str());
        Finish();
        return;
    }
    m_HolderShown = true;
}

void MoviePlayerContext::OnPlayerReady()
{
    if (!m_Player->PlayToTexture())
    {
        Finish();
        return;
    }
    StartSound();
}

// The sound plays on a channel of its own: the engine's sources are paused while the movie plays, the
// kit is not.
void MoviePlayerContext::StartSound()
{
    AudioManager* audio = GetAudioManagerPtr();
    AudioKit::System* system = audio != nullptr ? audio->GetKitSystem() : nullptr;
    const std::vector<int16_t>& samples = m_Player->SoundSamples();
    if (system == nullptr || samples.empty())
        return;
    AudioKit::CreateSoundExInfo info;
    // The length is in bytes, two per sample: 96000 samples give 192000.
    info.length = uint32_t(samples.size() * sizeof(int16_t));
    info.numChannels = m_Player->SoundChannels();
    info.defaultFrequency = m_Player->SoundSampleRate();
    info.format = AudioKit::kFormatPCM16;
    const uint32_t mode = AudioKit::kModeOpenMemory | AudioKit::kModeOpenRaw | AudioKit::kModeCreateSample |
                          AudioKit::kMode2D | AudioKit::kModeLoopOff | AudioKit::kModeSoftware;
    // Playback starts paused so that the volume is set before anything is heard. The chain stops
    // at the first failing call, and StopSound then clears whatever was already made.
    if (system->createSound(samples.data(), mode, &info, &m_Sound) != AudioKit::kOK ||
        system->playSound(-1, m_Sound, true, &m_Channel) != AudioKit::kOK ||
        m_Channel.setVolume(m_Player->AudioVolume()) != AudioKit::kOK || m_Channel.setPaused(false) != AudioKit::kOK)
    {
        ZANTH_LOG_ERROR("The movie's sound cannot be played");
        StopSound();
    }
}

// The channel stops before the sound it plays is released. Both members are reset, so a repeated
// call finds nothing to do, as when Finish runs twice.
void MoviePlayerContext::StopSound()
{
    if (m_Channel)
        m_Channel.stop();
    m_Channel = AudioKit::Channel();
    if (m_Sound != nullptr)
        m_Sound->release();
    m_Sound = nullptr;
}

bool MoviePlayerContext::IsSoundPlaying() const
{
    bool playing = false;
    AudioKit::Channel channel = m_Channel;
    // Without a sound the channel is not asked at all, and a failed query counts as not playing.
    return m_Sound != nullptr && channel.isPlaying(&playing) == AudioKit::kOK && playing;
}

void MoviePlayerContext::Tick()
{
    if (m_StartPending)
    {
        ActuallyStartTheMovie();
        return;
    }
    if (m_Player == nullptr)
        return;
    m_Player->Update();
    // OnPlayerReady can call Finish, so the movie may have ended during Update; going on would set
    // m_Texture again after Finish cleared it.
    if (gCurrentMovie != this)
        return;
    if (!m_Player->ReadyToPlay() && !m_Player->LastError().empty())
    {
        // The movie could not be opened: the failure is logged, the game goes on at once.
        Finish();
        return;
    }
    if (m_Player->ReadyToPlay())
        m_Texture = m_Player->CurFrameTexture();
}

// Until a frame has been taken the texture is 0, and without a player the video size is 0x0 too;
// both are passed on as they are.
bool MoviePlayerContext::Draw(unsigned framebuffer, int viewWidth, int viewHeight)
{
    const int width = m_Player != nullptr ? m_Player->VideoWidth() : 0;
    const int height = m_Player != nullptr ? m_Player->VideoHeight() : 0;
    return DrawVideoFrame(m_Texture, width, height, framebuffer, viewWidth, viewHeight, m_BackgroundColor, m_ScalingMode);
}

void MoviePlayerContext::TouchesEnded()
{
    if (gCurrentMovie != nullptr && m_CancelOnTouch)
        gCurrentMovie->Finish();
}

void MoviePlayerContext::AudioRouteChanged()
{
    if (m_Player != nullptr)
        m_Player->AudioRouteChanged();
}

// The common end of a movie, and harmless to repeat. The player is unloaded but not destroyed
// here, since Finish can be reached from the player's own callback.
void MoviePlayerContext::Finish()
{
    if (gCurrentMovie == this)
        gCurrentMovie = nullptr;
    if (m_Player != nullptr)
    {
        m_Player->Pause();
        m_Player->UnloadPlayer();
    }
    StopSound();
    m_HolderShown = false;
    m_StartPending = false;
    m_Texture = 0;
    // Only the first call resumes the game; a later one finds the flag cleared and leaves the
    // pause state alone.
    if (gMoviePlaying)
    {
        SetPlayerPause(kPlayerRunning);
        gMoviePlaying = false;
    }
}
