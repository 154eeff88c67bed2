// The shell's video player playing a movie into a texture in step with its clock, and the full-screen
// movie player over the view with the engine paused, on the headless OpenGL ES 3 device.
#include "Classes/Tests/RenderingApiTestSupport.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "Classes/Video/MoviePlayer.h"
#include "Classes/Video/VideoPlayer.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Platform/VideoKit/VideoKit.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/ObjectModel/ManagerContext.h"

namespace VideoPlayerTesting
{
// Entry i is the movie's picture for the i-th tenth of a second, so a test finds the colour due at
// time t with floor(t * 10): 0.35 s gives entry 3, white.
const uint32_t kColors[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff, 0x000000,
                            0xffff00, 0x00ffff, 0xff00ff, 0x808080, 0xff8000};

// Time stands still unless a test writes now, so the frame due is fixed however long loading or
// drawing takes. It starts at 50 rather than 0, so tests work with offsets from a start they have
// read.
class ManualClock : public VideoKit::Clock
{
public:
    double now = 50.0;
    double Seconds() override { return now; }
};

// Counts instead of flags, so that an event reported twice fails a test as surely as one never
// reported.
struct CountingDelegate : VideoPlayerDelegate
{
    int ready = 0, finished = 0;
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
};

// Compares blue, green and red in turn and ignores the top byte. Each channel may be off by up to
// 12: 0x80 (128) matches anything from 116 to 140.
bool NearRGB(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 12)
            return false;
    return true;
}

// The centre texel of a GL texture, as 0xRRGGBB.
uint32_t TextureCentre(intptr_t texture, int width, int height)
{
    // OpenGL ES has no call that reads a texture directly, so the texture is attached to a
    // temporary framebuffer and read from there. The GL context must be current on the calling
    // thread, and framebuffer 0 is left bound afterwards.
    GLuint framebuffer = 0;
    gGL.glGenFramebuffers(1, &framebuffer);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(texture), 0);
    // Zeroed first, so a read that GL refuses gives black rather than stack garbage.
    uint8_t rgba[4] = {};
    gGL.glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gGL.glDeleteFramebuffers(1, &framebuffer);
    return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}

// Every test gets a fresh one-second movie with a tone, its own clock and the managers the player
// needs. Managers are made only where none exist, and the member pointers record which ones this
// fixture must take out again.
class VideoPlayers : public RenderingApiTesting::RenderingApiTest
{
protected:
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        device = StartHeadlessFrames();
        // The skip returns from SetUp and the test body does not run, but TearDown still does. It
        // copes because build and audio are still null then.
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        VideoKit::MovieSpec spec;
        spec.frameColors.assign(std::begin(kColors), std::end(kColors));
        spec.toneHz = 440.0f;
        ASSERT_TRUE(VideoKit::WriteMovie(movie, spec, nullptr));
        // The player's pause needs the world's build settings; the movie's sound an audio manager.
        if (GetBuildSettingsPtr() == nullptr)
        {
            // build stays null when settings were already there, which keeps TearDown from
            // clearing somebody else's.
            build = Make<BuildSettings>();
            SetManagerPtrInContext(ManagerContext::kBuildSettings, build);
        }
        if (GetAudioManagerPtr() == nullptr)
        {
            // The override is set before the manager is made and woken, so the manager never wakes
            // with the automatic output.
            AudioManager::SetOutputOverride(AudioKit::kOutputCapture);
            audio = Make<AudioManager>();
            SetManagerPtrInContext(ManagerContext::kAudioManager, audio);
            audio->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        }
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion may leave a full-screen movie running. It is
        // ended first, while the managers set up here are still in place.
        MoviePlayerContext::StopCurrent();
        if (build != nullptr)
            SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        if (audio != nullptr)
        {
            // The context lets go of the manager before the output choice goes back to automatic,
            // so the override outlasts its use here.
            SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
            AudioManager::SetOutputOverride(AudioKit::kOutputAuto);
        }
        RenderingApiTest::TearDown();
    }
    BuildSettings* build = nullptr;
    AudioManager* audio = nullptr;
    // Lets the loading thread finish; no clock is involved.
    static void WaitForLoading(VideoPlayer& player)
    {
        // A load ends in readiness or in an error text, and either one ends the loop. Each turn
        // calls Update, through which the result of the loading thread reaches the player.
        while (!player.ReadyToPlay() && player.LastError().empty())
        {
            player.Update();
            std::this_thread::yield();
        }
    }
    static void TickUntilStarted(MoviePlayerContext& movie)
    {
        // IsPlaying is asked first because a movie that cannot be played ends itself during a
        // Tick, and no player would ever become ready. The player is null until the movie has
        // started, hence the check before ReadyToPlay.
        while (MoviePlayerContext::IsPlaying() && (movie.GetPlayer() == nullptr || !movie.GetPlayer()->ReadyToPlay()))
        {
            movie.Tick();
            std::this_thread::yield();
        }
    }

    GfxDeviceGLES30* device = nullptr;
    // Declared before movie, whose initialiser uses it: members are initialised in the order of
    // their declaration.
    TemporaryFolder folder;
    std::string movie = folder / "colors.mp4";
    ManualClock clock;
};

// Follows one player through its life: refused before loading, frames by the clock, seeks both
// ways, the end, and a rewind after it.
TEST_F(VideoPlayers, APlayerShowsTheFrameOfItsClockSeeksAndReportsTheEndOnce)
{
    VideoPlayer player(&clock);
    CountingDelegate delegate;
    player.delegate = &delegate;
    EXPECT_FALSE(player.PlayToTexture()) << "not before it is ready";
    EXPECT_EQ(player.CurFrameTexture(), 0);
    // True means only that loading has begun. Whether the movie can be played is known after
    // WaitForLoading.
    ASSERT_TRUE(player.LoadVideo(movie));
    WaitForLoading(player);
    ASSERT_TRUE(player.ReadyToPlay()) << player.LastError();
    // Stays at one although WaitForLoading may have called Update many times.
    EXPECT_EQ(delegate.ready, 1);
    EXPECT_EQ(player.VideoWidth(), 64);
    EXPECT_NEAR(player.DurationSeconds(), 1.0f, 0.05f);
    EXPECT_EQ(player.SoundChannels(), 1);
    EXPECT_GT(player.SoundSamples().size(), 40000u) << "the tone, for the audio kit";
    ASSERT_TRUE(player.PlayToTexture());
    EXPECT_TRUE(player.IsPlaying());

    // The clock has not moved since PlayToTexture, so this reading is the movie's time zero.
    const double start = clock.now;
    // 0.0 and 0.05 fall into the same frame, 0.5 lies exactly on a frame's start and 0.99 is in
    // the last frame, just before the end.
    for (double t : {0.0, 0.05, 0.12, 0.35, 0.5, 0.99})
    {
        clock.now = start + t;
        const intptr_t texture = player.CurFrameTexture();
        ASSERT_NE(texture, 0) << t;
        // The small addition keeps a product that rounds to just under a whole number from falling
        // into the frame before. For t = 0.12 it is floor(1.2) = 1, green; for 0.99 it is
        // floor(9.9) = 9, the last colour.
        const uint32_t expected = kColors[size_t(std::floor(t * 10 + 1e-9))];
        EXPECT_TRUE(NearRGB(TextureCentre(texture, 64, 48), expected)) << t << std::hex << " " << TextureCentre(texture, 64, 48);
        EXPECT_EQ(player.CurFrameTexture(), texture) << "the same time makes no new texture";
    }
    EXPECT_EQ(delegate.finished, 0);

    // A fractional seek goes to that time, backwards too.
    player.SeekTo(0.55);
    // The new time is reported at once, before a frame has been asked for.
    EXPECT_NEAR(player.CurrentTime(), 0.55, 1e-9);
    intptr_t texture = player.CurFrameTexture();
    EXPECT_TRUE(NearRGB(TextureCentre(texture, 64, 48), kColors[5]));
    player.SeekTo(0.25);
    texture = player.CurFrameTexture();
    // Going back from 0.55 s to 0.25 s must give entry 2, blue, and not keep the later picture.
    EXPECT_TRUE(NearRGB(TextureCentre(texture, 64, 48), kColors[2]));

    // From 0.25 s this leads to 5.25 s, far past the one-second movie. Update runs both before and
    // after the frame request, so an end noticed in either place would be counted, and it must
    // come to one in total.
    clock.now += 5.0;
    player.Update();
    player.CurFrameTexture();
    player.Update();
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_EQ(player.CurFrameTexture(), 0) << "past the end the picture goes";
    player.Rewind();
    EXPECT_NE(player.CurFrameTexture(), 0);
}

TEST_F(VideoPlayers, AViewShowsThePlayersFrameFittedAndTheVolumeWaitsForReadiness)
{
    VideoPlayer player(&clock);
    VideoPlayerView view;
    // Nothing is loaded yet, so both the view and the volume are refused with false instead of
    // being remembered for later.
    EXPECT_FALSE(player.PlayToView(view));
    EXPECT_FALSE(player.SetAudioVolume(0.5f));
    ASSERT_TRUE(player.LoadVideo(movie));
    WaitForLoading(player);
    ASSERT_TRUE(player.PlayToView(view));
    EXPECT_EQ(view.GetPlayer(), &player);
    EXPECT_TRUE(player.SetAudioVolume(0.5f));
    EXPECT_FLOAT_EQ(player.AudioVolume(), 0.5f);
    // 0.35 s is entry 3, white, chosen so that the picture stands out from the dark bars.
    clock.now += 0.35;
    ASSERT_TRUE(view.Draw(GetMainFramebufferName(), kTestWidth, kTestHeight));
    // 64 x 48 fitted into 64 x 64: bars of 8 rows above and below.
    const Pixel centre = ReadTestPixel(32, 32), bar = ReadTestPixel(32, 3);
    EXPECT_TRUE(NearRGB(uint32_t(centre.r) << 16 | uint32_t(centre.g) << 8 | uint32_t(centre.b), kColors[3]));
    // Row 3 lies inside the lower bar (rows 0 to 7). The three channels together must stay below
    // 10, which is practically black.
    EXPECT_LT(bar.r + bar.g + bar.b, 10);
}

TEST_F(VideoPlayers, ARouteChangeResumesOnlyAMovieThatWasPlayingAndOnlyOnce)
{
    VideoPlayer player(&clock);
    ASSERT_TRUE(player.LoadVideo(movie));
    WaitForLoading(player);
    ASSERT_TRUE(player.PlayToTexture());
    // The route change pauses the output; the player goes on.
    player.AudioRouteChanged();
    // This pause comes after a route change while playing, so it counts as the system's and is
    // undone by the time the next frame has been asked for.
    player.Pause();
    player.CurFrameTexture();
    EXPECT_TRUE(player.IsPlaying());
    // The user pauses afterwards: it stays paused frame after frame.
    player.Pause();
    // Several frames with a moving clock, since a resume left over from the earlier route change
    // might show only a frame later.
    for (int i = 0; i < 3; ++i)
    {
        clock.now += 0.1;
        player.CurFrameTexture();
        EXPECT_FALSE(player.IsPlaying()) << i;
    }
    // A route change while paused does not start it.
    player.AudioRouteChanged();
    player.CurFrameTexture();
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(VideoPlayers, ADamagedOrForeignMovieReportsItsErrorAndNeverPlays)
{
    std::ifstream in(movie, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    {
        // The inner block closes the stream, so the 300 bytes are on disk before a player opens
        // the file.
        std::ofstream out(folder / "damaged.mp4", std::ios::binary);
        out << bytes.substr(0, 300);
    }
    for (const std::string& url : {folder / "damaged.mp4", folder / "missing.mp4", std::string("gopher://host/movie")})
    {
        SCOPED_TRACE(url);
        LogCapture log;
        VideoPlayer player(&clock);
        // Loading is accepted even for a missing file or an unknown scheme. The failure arrives
        // later through LastError, which is what ends WaitForLoading.
        ASSERT_TRUE(player.LoadVideo(url));
        WaitForLoading(player);
        EXPECT_FALSE(player.ReadyToPlay());
        // rfind with position 0 can match only at the start, so this checks the prefix of the
        // message.
        EXPECT_EQ(player.LastError().rfind("[prepareAsset]Error: ", 0), 0u) << player.LastError();
        EXPECT_TRUE(log.Contains("[prepareAsset]Error: "));
        EXPECT_FALSE(player.PlayToTexture());
        EXPECT_EQ(player.CurFrameTexture(), 0);
    }
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(movie));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("https://example.invalid/movie.mp4"));
}

TEST_F(VideoPlayers, TheFullScreenMoviePausesTheEngineDrawsOverTheViewAndResumesAtItsEnd)
{
    // Green as the background: if only the background were drawn, the centre would not pass for
    // the white frame expected below.
    const float green[4] = {0, 1, 0, 1};
    MoviePlayerContext* context = MoviePlayerContext::InitAndPlay(this->movie, green, 0, 3, false, &clock);
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(MoviePlayerContext::CurrentPlayingContext(), context);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    EXPECT_FALSE(context->HasHolderView()) << "the movie starts on the next pass";
    TickUntilStarted(*context);
    ASSERT_TRUE(MoviePlayerContext::IsPlaying());
    EXPECT_TRUE(context->HasHolderView());

    const double start = clock.now;
    // 0.31 s falls into entry 3, white. The Tick comes before Draw so that the movie has seen the
    // new time.
    clock.now = start + 0.31;
    context->Tick();
    ASSERT_TRUE(context->Draw(GetMainFramebufferName(), kTestWidth, kTestHeight));
    const Pixel p = ReadTestPixel(32, 32);
    EXPECT_TRUE(NearRGB(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b), kColors[3])) << p.r << "," << p.g << "," << p.b;
    context->TouchesEnded();
    EXPECT_TRUE(MoviePlayerContext::IsPlaying()) << "a touch ends it only when asked";
    EXPECT_TRUE(context->IsSoundPlaying()) << "its tone, through the audio kit";

    // Twice the movie's length, so this one Tick must find the end, close the movie and let the
    // engine run again.
    clock.now = start + 2.0;
    context->Tick();
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_FALSE(context->IsSoundPlaying());
    EXPECT_EQ(MoviePlayerContext::CurrentPlayingContext(), nullptr);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
}

TEST_F(VideoPlayers, AFullScreenMovieEndsOnATouchWhenAskedAndAnUnplayableOneResumesAtOnce)
{
    const float black[4] = {0, 0, 0, 1};
    // The true here is the request to end on a touch; the test before passes false and its movie
    // plays on.
    MoviePlayerContext* context = MoviePlayerContext::InitAndPlay(this->movie, black, 0, 1, true, &clock);
    TickUntilStarted(*context);
    context->TouchesEnded();
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);

    for (const std::string& url : {folder / "missing.mp4", std::string("ftp://host/movie.mp4"), std::string()})
    {
        SCOPED_TRACE(url);
        LogCapture log;
        MoviePlayerContext* unplayable = MoviePlayerContext::InitAndPlay(url, black, 0, 1, false, &clock);
        // The engine is paused before anyone knows that the movie cannot be played, so the failure
        // path has to undo the pause itself.
        EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
        TickUntilStarted(*unplayable);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
        EXPECT_GT(log.Entries().size(), 0u);
    }

    // Stopping (the application resigns active) resumes too.
    MoviePlayerContext::InitAndPlay(this->movie, black, 0, 1, false, &clock);
    // No Tick has run yet, so the movie is stopped before it has started, and the pause must be
    // lifted all the same.
    MoviePlayerContext::StopCurrent();
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
}
// With the device on a render thread, as -threadedRendering runs it, the player's frames and the full-screen
// movie's drawing borrow the device's context: without it they would make nothing this thread could see.
TEST_F(VideoPlayers, UnderARenderThreadTheFramesAndTheFullScreenDrawingBorrowTheContext)
{
    GfxDevice* client = CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxCreateThreaded | kGfxCreatePresentOnMainThread);
    ASSERT_NE(client, nullptr);
    SetGfxDevice(client);
    // Without a real render thread the rest would pass and prove nothing about borrowing the
    // context.
    ASSERT_EQ(GetGfxThreadingMode(), kGfxThreadingThreaded);
    VideoPlayer player(&clock);
    ASSERT_TRUE(player.LoadVideo(movie));
    WaitForLoading(player);
    ASSERT_TRUE(player.PlayToTexture());
    clock.now += 0.35;
    // Called on purpose without an ownership scope: the player has to borrow the context by
    // itself.
    const intptr_t texture = player.CurFrameTexture();
    {
        // The test's own GL reads need the context on this thread too. The scope ends with the
        // block, so the render thread has it back before the player goes on.
        GfxDeviceOwnershipScope ownership;
        EXPECT_TRUE(NearRGB(TextureCentre(texture, 64, 48), kColors[3])) << std::hex << TextureCentre(texture, 64, 48);
    }
    player.UnloadPlayer();

    const float green[4] = {0, 1, 0, 1};
    MoviePlayerContext* fullScreen = MoviePlayerContext::InitAndPlay(this->movie, green, 0, 3, false, &clock);
    TickUntilStarted(*fullScreen);
    clock.now += 0.31;
    fullScreen->Tick();
    EXPECT_TRUE(fullScreen->Draw(GetMainFramebufferName(), kTestWidth, kTestHeight));
    {
        GfxDeviceOwnershipScope ownership;
        const Pixel p = ReadTestPixel(32, 32);
        EXPECT_TRUE(NearRGB(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b), kColors[3])) << p.r << "," << p.g << "," << p.b;
    }
    // The movie is stopped while the threaded device is still set. Then the device is unset before
    // it is deleted, and the ES 3 test device is put back for the base class's TearDown.
    MoviePlayerContext::StopCurrent();
    SetGfxDevice(nullptr);
    delete client;
    UseGLESTestDevice(3);
}
} // namespace VideoPlayerTesting
