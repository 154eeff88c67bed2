#include "Classes/Video/MoviePlayer.h"

#include <algorithm>

#include "Classes/ShellRunLoop.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Audio/AudioManager.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerStartup.h"

double ShellMovieClock::Seconds() { return double(m_Clock.Now()) * 1e-9; }

namespace
{
// Draws the frame's texture over a rectangle given in clip space; corners come from the vertex index.
const char* const kMovieVertex = "#version 300 es\n"
                                 "uniform vec4 u_Rect;\n"
                                 "out vec2 v_UV;\n"
                                 "void main() {\n"
                                 "  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                                 "  v_UV = c;\n"
                                 "  gl_Position = vec4(mix(u_Rect.xy, u_Rect.zw, c), 0.0, 1.0);\n"
                                 "}\n";
const char* const kMovieFragment = "#version 300 es\n"
                                   "precision mediump float;\n"
                                   "uniform sampler2D u_Movie;\n"
                                   "in vec2 v_UV;\n"
                                   "out vec4 color;\n"
                                   "void main() { color = vec4(texture(u_Movie, v_UV).rgb, 1.0); }\n";

GLuint CompileMovieShader(GLenum kind, const char* source)
{
    GLuint shader = gGL.glCreateShader(kind);
    gGL.glShaderSource(shader, 1, &source, nullptr);
    gGL.glCompileShader(shader);
    GLint ok = 0;
    gGL.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        gGL.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Made once for the context the movies draw in.
GLuint MovieProgram()
{
    static GLuint program = 0;
    static bool tried = false;
    if (tried)
        return program;
    tried = true;
    GLuint vertex = CompileMovieShader(GL_VERTEX_SHADER, kMovieVertex);
    GLuint fragment = CompileMovieShader(GL_FRAGMENT_SHADER, kMovieFragment);
    if (vertex != 0 && fragment != 0)
    {
        program = gGL.glCreateProgram();
        gGL.glAttachShader(program, vertex);
        gGL.glAttachShader(program, fragment);
        gGL.glLinkProgram(program);
        GLint ok = 0;
        gGL.glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            gGL.glDeleteProgram(program);
            program = 0;
            ZANTH_LOG_ERROR("The movie's drawing program does not link");
        }
    }
    gGL.glDeleteShader(vertex);
    gGL.glDeleteShader(fragment);
    return program;
}

bool gMoviePlaying = false;
MoviePlayerContext* gCurrentMovie = nullptr;
// The contexts the shell made and owns until they end.
std::unique_ptr<MoviePlayerContext> gOwnedMovie;
} // namespace

MoviePlayerContext* MoviePlayerContext::InitAndPlay(const std::string& url, const float backgroundColor[4],
                                                    int controlMode, int scalingMode, bool cancelOnTouch,
                                                    VideoKit::Clock* clock)
{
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
    context->m_StartPending = true;
    gOwnedMovie = std::move(context);
    return gCurrentMovie;
}

bool MoviePlayerContext::IsPlaying() { return gMoviePlaying; }
MoviePlayerContext* MoviePlayerContext::CurrentPlayingContext() { return gCurrentMovie; }

void MoviePlayerContext::StopCurrent()
{
    if (gCurrentMovie != nullptr)
        gCurrentMovie->Stop();
    gOwnedMovie.reset();
}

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
    info.length = uint32_t(samples.size() * sizeof(int16_t));
    info.numChannels = m_Player->SoundChannels();
    info.defaultFrequency = m_Player->SoundSampleRate();
    info.format = AudioKit::kFormatPCM16;
    const uint32_t mode = AudioKit::kModeOpenMemory | AudioKit::kModeOpenRaw | AudioKit::kModeCreateSample |
                          AudioKit::kMode2D | AudioKit::kModeLoopOff | AudioKit::kModeSoftware;
    if (system->createSound(samples.data(), mode, &info, &m_Sound) != AudioKit::kOK ||
        system->playSound(-1, m_Sound, false, &m_Channel) != AudioKit::kOK)
    {
        ZANTH_LOG_ERROR("The movie's sound cannot be played");
        StopSound();
    }
}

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

bool MoviePlayerContext::Draw(unsigned framebuffer, int viewWidth, int viewHeight)
{
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gGL.glViewport(0, 0, viewWidth, viewHeight);
    gGL.glDisable(GL_SCISSOR_TEST);
    gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gGL.glClearColor(m_BackgroundColor[0], m_BackgroundColor[1], m_BackgroundColor[2], m_BackgroundColor[3]);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    const int width = m_Player != nullptr ? m_Player->VideoWidth() : 0;
    const int height = m_Player != nullptr ? m_Player->VideoHeight() : 0;
    if (m_Texture == 0 || width <= 0 || height <= 0 || viewWidth <= 0 || viewHeight <= 0)
    {
        GetGfxDevice().FinishExternalAccess();
        return false;
    }
    // The picture's rectangle in the view by the scaling mode.
    float w = float(width), h = float(height);
    const float fit = std::min(float(viewWidth) / w, float(viewHeight) / h);
    const float fill = std::max(float(viewWidth) / w, float(viewHeight) / h);
    switch (m_ScalingMode)
    {
    case 1: w *= fit, h *= fit; break;
    case 2: w *= fill, h *= fill; break;
    case 3: w = float(viewWidth), h = float(viewHeight); break;
    default: break;
    }
    // The rectangle in clip space, centred.
    const float x1 = w / float(viewWidth), y1 = h / float(viewHeight);
    const GLuint program = MovieProgram();
    if (program == 0)
    {
        GetGfxDevice().FinishExternalAccess();
        return false;
    }
    gGL.glDisable(GL_BLEND);
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDisable(GL_CULL_FACE);
    gGL.glUseProgram(program);
    const float rect[4] = {-x1, -y1, x1, y1};
    gGL.glUniform4fv(gGL.glGetUniformLocation(program, "u_Rect"), 1, rect);
    gGL.glUniform1i(gGL.glGetUniformLocation(program, "u_Movie"), 0);
    gGL.glActiveTexture(GL_TEXTURE0);
    gGL.glBindTexture(GL_TEXTURE_2D, GLuint(m_Texture));
    gGL.glBindVertexArray(0);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gGL.glUseProgram(0);
    GetGfxDevice().FinishExternalAccess();
    return true;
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
    if (gMoviePlaying)
    {
        SetPlayerPause(kPlayerRunning);
        gMoviePlaying = false;
    }
}
