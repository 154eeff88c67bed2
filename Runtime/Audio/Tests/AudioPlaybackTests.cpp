// Sources heard through the capture output: levels, pan, pitch, groups, scheduled starts, one-shots,
// roll-off and the distance low-pass, and an echo filter on a click.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectFilters.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioTestEnvironment.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// Plays sources in an AudioWorld and checks what comes out, mostly as RMS levels or single samples
// of the mixed buffer. A typical test makes a clip and a source, calls Play, then world.Update,
// then world.Mix to pull a number of frames. The buffer is interleaved stereo, so the left sample
// of frame i sits at 2 * i. Where the output is ALSA or the silent one, the tests that need time
// to pass wait on the source or the clock instead of mixing. The helper here counts sign changes
// of the left channel, which stands for pitch.
int PlaybackZeroCrossings(const std::vector<float>& stereo, size_t from, size_t to)
{
    int count = 0;
    // Starts one past the first frame because each step looks back by one. Zero counts as not
    // negative, so going from 0 to a positive sample is no crossing.
    for (size_t i = from + 1; i < to; ++i)
        count += (stereo[2 * (i - 1)] < 0) != (stereo[2 * i] < 0) ? 1 : 0;
    return count;
}

TEST(AudioPlayback, ASecondOfToneHasItsLevelVolumePanAndPitch)
{
    AudioWorld world;
    AudioClip& clip = world.MakeClip(AudioTone(440, 0.5f, 44100));
    AudioSource& source = world.AddSource(world.MakeObject("source"), &clip);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354. Volume 0.5 halves that to
    // 0.177, and a full left pan keeps the left side at 0.354 without boosting it.
    struct Case
    {
        float volume, pan, left, right;
    } cases[] = {{1, 0, 0.354f, 0.354f}, {0.5f, 0, 0.177f, 0.177f}, {1, -1, 0.354f, 0}};
    for (const Case& c : cases)
    {
        source.SetVolume(c.volume);
        source.SetPan(c.pan);
        source.Play(0);
        world.Update();
        // 43008 frames stay short of the clip's 44100, so no silence after its end lowers the
        // measured level.
        const AudioRms rms = AudioMeasureRms(world.Mix(43008), 0, 43008);
        EXPECT_NEAR(rms.left, c.left, 0.004) << c.volume << " " << c.pan;
        EXPECT_NEAR(rms.right, c.right, 0.004) << c.volume << " " << c.pan;
        source.Stop(true);
    }
    // Twice the pitch: twice the zero crossings, and the clip ends at half the time.
    source.SetPan(0);
    source.SetVolume(1);
    source.Play(0);
    world.Update();
    // 440 Hz crosses zero 880 times a second, so about 439 crossings are expected in 22016 frames.
    const int normal = PlaybackZeroCrossings(world.Mix(22528), 0, 22016);
    source.Stop(true);
    source.SetPitch(2);
    source.Play(0);
    world.Update();
    // At double pitch the 44100-frame clip ends after 22050 output frames. The count stops just
    // before that, at 22016, while the extra 2048 frames carry the mix past the end, so that the
    // next update finds the source finished.
    std::vector<float> fast = world.Mix(22528 + 2048);
    EXPECT_NEAR(PlaybackZeroCrossings(fast, 0, 22016), 2 * normal, 3);
    world.Update();
    EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioPlayback, MasterVolumeZeroSilencesOnlyTheUseVolGroups)
{
    AudioWorld::Settings settings;
    settings.volume = 0;
    AudioWorld world(settings);
    AudioClip& clip = world.MakeClip(AudioTone(440, 0.5f, 44100));
    AudioSource& follows = world.AddSource(world.MakeObject("follows"), &clip);
    AudioSource& ignores = world.AddSource(world.MakeObject("ignores"), &clip);
    ignores.SetIgnoreListenerVolume(true);
    follows.Play(0);
    world.Update();
    EXPECT_LT(AudioMeasureRms(world.Mix(8192), 0, 8192).left, 1e-6);
    // Stopped before the other source starts, so the second measurement hears that one alone.
    follows.Stop(true);
    ignores.Play(0);
    world.Update();
    EXPECT_NEAR(AudioMeasureRms(world.Mix(8192), 0, 8192).left, 0.354, 0.004);
}

TEST(AudioPlayback, ScheduledStartsBeginOnTheirSample)
{
    AudioWorld world;
    AudioClip& clip = world.MakeClip(std::vector<float>(4096, 0.5f));
    AudioSource& source = world.AddSource(world.MakeObject("scheduled"), &clip);
    // Moves the clock away from zero, so a delay counted from the start of the world instead of
    // from the update would be noticed.
    world.Mix(1000);
    // One second after the next update (a script's Play(44100) samples).
    source.Play(-1.0);
    // A negative time is a delay, while a positive one, as in Play(2.0) below, is a point on the
    // clock. Nothing is mixed between this reading and the update, so the first sound belongs at
    // frame 44100 of the next buffer.
    const uint64_t atUpdate = world.Clock();
    world.Update();
    std::vector<float> out = world.Mix(50000);
    size_t first = 0;
    // The clip is a constant 0.5, so the first non-zero sample marks the start exactly; a sine
    // could begin with a zero and shift the result by a frame.
    while (first < 50000 && out[2 * first] == 0)
        ++first;
    EXPECT_EQ(atUpdate + first, atUpdate + 44100);
    EXPECT_TRUE(source.HasScheduledStart());
    source.Stop(true);

    // An absolute 2.0 s after 1.5 s spent in the manager's pause.
    world.manager->SetPause(true);
    // 66150 ticks are 1.5 s at 44100 Hz. The kit's clock runs on through the manager's pause, and
    // the manager counts the ticks so that they can be added back.
    world.Mix(66150);
    world.manager->SetPause(false);
    EXPECT_EQ(world.manager->GetPausedDSPTicks(), 66150u);
    source.Play(2.0);
    world.Update();
    uint32_t hi = 0, lo = 0;
    source.GetMainChannel().getDelay(AudioKit::kDelayDSPClockStart, &hi, &lo);
    // The delay comes back as two 32-bit halves, and the high one is widened before the shift so
    // that its bits are not lost. Joined they give (2.0 + 1.5) * 44100 = 154350.
    EXPECT_EQ(uint64_t(hi) << 32 | lo, uint64_t((2.0 + 1.5) * 44100));
}

TEST(AudioPlayback, OneShotsPlayAtTheirScaleOverTheSourceVolume)
{
    AudioWorld world;
    AudioClip& clip = world.MakeClip(AudioTone(440, 0.5f, 44100));
    AudioSource& source = world.AddSource(world.MakeObject("shots"), &clip);
    source.SetVolume(0.8f);
    source.PlayOneShot(clip, 0.5f);
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    float volume = 0;
    source.GetOneShots()[0]->channel.getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.4f);
    EXPECT_NEAR(AudioMeasureRms(world.Mix(8192), 0, 8192).left, 0.354 * 0.4, 0.003);
    // A change of the source's volume also reaches shots already running: 1 * 0.5 gives 0.5.
    source.SetVolume(1);
    source.GetOneShots()[0]->channel.getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.5f);
    // Playing the main channel leaves the one-shot running; a finished one-shot goes at the next update.
    source.Play(0);
    EXPECT_EQ(source.GetOneShots().size(), 1u);
    // A whole clip length on top of the 8192 frames already heard, so the shot is certain to have
    // ended.
    world.Mix(44100);
    world.Update();
    EXPECT_TRUE(source.GetOneShots().empty());
}

TEST(AudioPlayback, ManagerPauseHoldsSourcesAndOneShotsAndResumes)
{
    AudioWorld world;
    AudioClip& clip = world.MakeClip(AudioTone(440, 0.5f, 44100));
    AudioSource& source = world.AddSource(world.MakeObject("paused"), &clip);
    AudioSource& ignoring = world.AddSource(world.MakeObject("ignoring"), &clip);
    ignoring.SetIgnoreListenerPause(true);
    source.Play(0);
    source.PlayOneShot(clip, 1);
    world.Update();
    world.manager->SetPause(true);
    world.manager->SetPause(true); // twice changes nothing
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_LT(AudioMeasureRms(world.Mix(4096), 0, 4096).left, 1e-6);
    ignoring.Play(0);
    world.Update();
    EXPECT_GT(AudioMeasureRms(world.Mix(4096), 0, 4096).left, 0.3);
    ignoring.Stop(true);
    world.manager->SetPause(false);
    EXPECT_TRUE(source.IsPlaying());
    // The clip and the one-shot started together and each has an RMS of 0.354, so in phase they
    // give about 0.707. One of them alone could not pass 0.6.
    EXPECT_GT(AudioMeasureRms(world.Mix(4096), 0, 4096).left, 0.6);
    // A source held by the pause for its one-shots alone resumes them without starting its clip.
    source.Stop(true);
    world.manager->SetPause(true);
    source.PlayOneShot(clip, 1);
    world.manager->SetPause(false);
    // An empty main channel shows that the resume did not start the clip, which nobody had asked
    // to play.
    EXPECT_FALSE(bool(source.GetMainChannel()));
    // Starts as true, so a call that writes nothing fails the check.
    bool shotPaused = true;
    source.GetOneShots()[0]->channel.getPaused(&shotPaused);
    EXPECT_FALSE(shotPaused);
    source.Stop(true);
    source.Play(0);
    // A script's Pause: not playing until played again, which resumes.
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    source.Play(0);
    EXPECT_TRUE(source.IsPlaying());
}

TEST(AudioPlayback, RolloffTablesOfTheThreeModes)
{
    AudioWorld world;
    AudioSource& source = world.AddSource(world.MakeObject("rolloff"), nullptr);
    // The gains for mode 0 follow min / (min + scale * (distance - min)), held at 1 inside the
    // minimum: distance 2 gives 1/2 at scale 1 and 1/3 at scale 2. Mode 1 is a straight line, so 6
    // between 1 and 11 gives 0.5. Mode 2 reads the source's own curve, untouched here, which falls
    // from 1 at zero to 0 at the maximum distance. The mode 1 case with both distances at 5 has no
    // slope to divide by, and a point inside them still gets full gain.
    struct Case
    {
        int mode;
        float minDistance, maxDistance, scale, distance, gain;
    } cases[] = {
        {0, 1, 500, 1, 0.5f, 1},   {0, 1, 500, 1, 1, 1},      {0, 1, 500, 1, 2, 0.5f},  {0, 1, 500, 1, 10, 0.1f},
        {0, 1, 500, 2, 2, 1 / 3.0f}, {0, 1, 500, 1, 0, 1},    {1, 1, 11, 1, 1, 1},      {1, 1, 11, 1, 6, 0.5f},
        {1, 1, 11, 1, 11, 0},      {1, 1, 11, 1, 20, 0},      {1, 5, 5, 1, 3, 1},       {2, 1, 500, 1, 0, 1},
        {2, 1, 500, 1, 500, 0},    {2, 1, 500, 1, 900, 0},    {2, 1, 500, 1, 250, 0.5f},
    };
    for (const Case& c : cases)
    {
        world.manager->SetRolloffScale(c.scale);
        source.SetRolloffMode(c.mode);
        source.SetMinDistance(c.minDistance);
        source.SetMaxDistance(c.maxDistance);
        source.CheckConsistency();
        EXPECT_NEAR(source.EvaluateRolloff(c.distance), c.gain, 1e-3f) << c.mode << " at " << c.distance;
    }
    // A channel without a source gets nothing.
    EXPECT_EQ(AudioSource::RolloffCallback(AudioKit::Channel(), 1), 0.0f);
}

TEST(AudioPlayback, ThreeDSourcesStraightAheadFollowTheRolloffAndTheDistanceLowPass)
{
    AudioWorld world;
    world.AddListener(world.MakeObject("listener"));
    // Passing true makes the clip positional, which the roll-off over distance depends on.
    AudioClip& clip = world.MakeClip(AudioTone(440, 0.5f, 44100), true);
    GameObject& ahead = world.MakeObject("ahead", Vector3f(0, 0, 2));
    AudioSource& source = world.AddSource(ahead, &clip);
    source.Play(0);
    world.Update();
    // Logarithmic with minimum distance 1: half at distance 2.
    EXPECT_NEAR(AudioMeasureRms(world.Mix(8192), 0, 8192).left, 0.177, 0.004);
    source.SetRolloffMode(AudioSource::kRolloffLinear);
    source.SetMaxDistance(3);
    world.Update();
    // Linear from 1 to 3 also gives half at distance 2. Measuring starts at frame 1024, so a level
    // still moving from the old gain would not count.
    EXPECT_NEAR(AudioMeasureRms(world.Mix(8192), 1024, 8192).left, 0.354 / 2, 0.004);
    // The low-pass cutoff follows its curve over the distance: 22000 Hz at the listener, 10 Hz at the end.
    EngineString error;
    AudioLowPassFilter* lowPass =
        static_cast<AudioLowPassFilter*>(AddComponent(ahead, ClassID(AudioLowPassFilter), nullptr, &error));
    AnimationCurve& curve = lowPass->GetCustomLowpassLevelCurve();
    // The existing keys go first so that only the two new ones shape the curve. Its time is the
    // share of the maximum distance: with a maximum of 3, position 0 reads time 0 and position 3
    // reads time 1.
    curve.GetKeys().clear();
    curve.AddKey(AnimationCurve::KeyframeType(0, 0));
    curve.AddKey(AnimationCurve::KeyframeType(1, 1));
    ahead.GetTransform().SetPosition(Vector3f(0, 0, 0));
    world.Update();
    EXPECT_NEAR(lowPass->GetCutoffFrequency(), 22000, 1);
    ahead.GetTransform().SetPosition(Vector3f(0, 0, 3));
    world.Update();
    EXPECT_NEAR(lowPass->GetCutoffFrequency(), 10, 1);
    float pushed = 0;
    // Read from the kit's unit as well, which shows that the cutoff was passed on and not just
    // kept in the component.
    lowPass->GetExistingDSP()->getParameter(0, &pushed);
    EXPECT_NEAR(pushed, 10, 1);
}

TEST(AudioPlayback, EchoFilterRepeatsAClickEvery500msFallingByHalf)
{
    AudioWorld world;
    std::vector<float> click(64, 0);
    click[0] = 1;
    GameObject& object = world.MakeObject("echo");
    AudioSource& source = world.AddSource(object, &world.MakeClip(click));
    EngineString error;
    AudioEchoFilter* echo = static_cast<AudioEchoFilter*>(AddComponent(object, ClassID(AudioEchoFilter), nullptr, &error));
    // The unit has to exist as soon as the component is added, before anything plays.
    ASSERT_NE(echo->GetExistingDSP(), nullptr);
    source.Play(0);
    world.Update();
    // At 44100 Hz, 500 ms are 22050 frames, so the repeats fall on frames 22050, 44100 and 66150.
    // The ten extra frames bring the last of them into the buffer.
    std::vector<float> out = world.Mix(3 * 22050 + 10);
    EXPECT_NEAR(out[0], 1.0f, 2e-3f);
    // The first repeat has the full level of the click; the halving shows from the second one on.
    EXPECT_NEAR(out[2 * 22050], 1.0f, 2e-3f);
    EXPECT_NEAR(out[2 * 44100], 0.5f, 2e-3f);
    EXPECT_NEAR(out[2 * 66150], 0.25f, 2e-3f);
    // Disabled, the unit stays in the chain bypassed and the click passes alone.
    echo->SetEnabled(false);
    source.Play(0);
    world.Update();
    out = world.Mix(22050 + 10);
    EXPECT_NEAR(out[2 * 22050], 0.0f, 1e-6f);
}

TEST(AudioPlayback, DisabledAudioPlaysNothingAndSaysNothing)
{
    AudioWorld::Settings settings;
    settings.disableAudio = true;
    AudioWorld world(settings);
    int output = -1;
    world.manager->GetKitSystem()->getOutput(&output);
    EXPECT_EQ(output, AudioKit::kOutputSilent);
    // Opened after the world is up, so the count of zero covers making the clip and playing it,
    // not the start-up.
    LogCapture log;
    AudioClip& clip = world.MakeClip(AudioTone(440, 0.5f, 4410));
    AudioSource& source = world.AddSource(world.MakeObject("quiet"), &clip);
    source.Play(0);
    source.PlayOneShot(clip, 1);
    EXPECT_FALSE(source.GetMainChannel());
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_EQ(log.Count(), 0u);
}

TEST(AudioPlayback, SpeakerModesRunInWhatTheDeviceTakes)
{
    {
        // A stereo device: 5 runs in 2.
        AudioWorld::Settings settings;
        settings.speakerMode = 5;
        AudioWorld world(settings);
        int mode = 0;
        world.manager->GetKitSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, 2);
        // The manager goes on reporting the mode it was asked for, although the kit runs in
        // another.
        EXPECT_EQ(world.manager->GetActiveSpeakerMode(), 5);
    }
    {
        // A mode the kit refuses: the fall-back message once, and stereo.
        LogCapture log;
        AudioWorld::Settings settings;
        settings.speakerMode = -1;
        // The message is logged during start-up, so the capture has to exist before the world
        // does.
        AudioWorld world(settings);
        EXPECT_EQ(log.CountContaining("Falling back to stereo."), 1u);
        int mode = 0;
        world.manager->GetKitSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, 2);
    }
}

TEST(AudioPlayback, ARefusedMixerBlockEndsStartUpBeforeTheGroups)
{
    LogCapture log;
    AudioWorld::Settings settings;
    settings.dspBufferSize = 1000;
    AudioWorld world(settings);
    EXPECT_EQ(log.CountContaining("failed to set DSP Buffer size ... An invalid parameter was passed."), 1u);
    // The groups are made after the block size is set, so code that asks for one must expect null
    // when start-up ended early.
    EXPECT_EQ(world.manager->GetChannelGroupFXUseVolume(), nullptr);
    // Without the kit running, sources play nothing and the game goes on.
    AudioSource& source = world.AddSource(world.MakeObject("unheard"), nullptr);
    source.Play(0);
    world.Update();
    EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioPlayback, ALSANullDevicePlaysASourceToItsEnd)
{
    AudioWorld::Settings settings;
    settings.output = AudioKit::kOutputALSA;
    // ALSA's null device discards what it is given, so no sound card is needed.
    settings.device = "null";
    AudioWorld world(settings);
    int output = -1;
    world.manager->GetKitSystem()->getOutput(&output);
    EXPECT_EQ(output, AudioKit::kOutputALSA);
    AudioSource& source = world.AddSource(world.MakeObject("null"), &world.MakeClip(std::vector<float>(2048, 0.5f)));
    source.Play(0);
    world.Update();
    // Waits on the state, not on a duration: the bound only ends a broken run.
    for (int i = 0; i < 20000 && source.IsPlaying(); ++i)
    {
        // Each round sleeps for at least 1 ms, so a source that never ends is given up after 20 s
        // or somewhat more.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        world.Update();
    }
    EXPECT_FALSE(source.IsPlaying());
    // The clock must have covered all 2048 frames of the clip, which tells a source that played
    // through from one cut short.
    EXPECT_GE(world.Clock(), 2048u);
}
} // namespace

namespace
{
// The mixer thread reads the distance settings through the roll-off callback while the main thread
// changes them (run under ThreadSanitizer as well).
TEST(AudioPlayback, RolloffSettingsChangeWhileTheMixerThreadReadsThem)
{
    AudioWorld::Settings settings;
    // With this output the clock advances without calls to Mix, so mixing really runs alongside
    // the loop below.
    settings.output = AudioKit::kOutputSilent;
    AudioWorld world(settings);
    world.AddListener(world.MakeObject("listener"));
    AudioClip& clip = world.MakeClip(AudioTone(440, 0.5f, 44100), true);
    AudioSource& source = world.AddSource(world.MakeObject("moving", Vector3f(0, 0, 3)), &clip);
    // The clip lasts one second; looping keeps the source playing for the final check however
    // slowly the rounds go.
    source.SetLoop(true);
    source.Play(0);
    const uint64_t start = world.Clock();
    // Ends once 8192 more frames are mixed, about 0.19 s at 44100 Hz. The limit on rounds only
    // stops a run whose clock stands still.
    for (int i = 0; world.Clock() < start + 8 * 1024 && i < 20000; ++i)
    {
        source.SetRolloffMode(i % 3);
        // The minimum runs through 0 to 3 and the maximum through 10 to 16, so the two never
        // cross, and a minimum of zero is met as well.
        source.SetMinDistance(float(i % 4));
        source.SetMaxDistance(10.0f + float(i % 7));
        // The times lie between 0.5 and 0.599 and repeat after 100 rounds, so keys are also added
        // at times the curve already has.
        source.GetCustomRolloffCurve().AddKey(AnimationCurve::KeyframeType(0.5f + float(i % 100) * 0.001f, 0.5f));
        // The key went in through a reference, which the source has no way to notice, so it has to
        // be told to take up the changed curve.
        source.RefreshRolloffSettings();
        world.Update();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_GE(world.Clock(), start + 8 * 1024);
    EXPECT_TRUE(source.IsPlaying());
}
} // namespace

namespace
{
TEST(AudioPlayback, MovementPerStepBecomesTheVelocityAndAFirstUpdateIsStill)
{
    AudioWorld world;
    // Fixes the step at 1/60 s, so the velocities do not depend on how fast the test runs.
    world.time->SetCaptureFrameRate(60);
    world.time->Update();
    world.time->Update();
    ASSERT_NEAR(world.time->GetInvDeltaTime(), 60, 0.01);
    GameObject& ears = world.MakeObject("ears");
    world.AddListener(ears);
    GameObject& object = world.MakeObject("mover", Vector3f(0, 0, 5));
    AudioSource& source = world.AddSource(object, &world.MakeClip(AudioTone(440, 0.5f, 44100), true));
    source.Play(0);
    world.Update();
    AudioKit::Vector position, velocity, forward, up;
    world.manager->GetKitSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    // On a first update there is no earlier position to measure from, so the velocity has to be
    // zero.
    EXPECT_FLOAT_EQ(velocity.z, 0);
    EXPECT_FLOAT_EQ(forward.z, 1);
    EXPECT_FLOAT_EQ(up.y, 1);
    // Both move one unit in one step of 1/60 s, which makes 60 units a second each. They move
    // together, so a velocity taken relative to the listener would come out as 0 and fail.
    object.GetTransform().SetPosition(Vector3f(0, 0, 6));
    ears.GetTransform().SetPosition(Vector3f(0, 0, 1));
    world.Update();
    source.GetMainChannel().get3DAttributes(&position, &velocity);
    EXPECT_NEAR(velocity.z, 60, 0.01);
    EXPECT_FLOAT_EQ(position.z, 6);
    world.manager->GetKitSystem()->get3DListenerAttributes(0, &position, &velocity, nullptr, nullptr);
    EXPECT_NEAR(velocity.z, 60, 0.01);
}

TEST(AudioPlayback, AChangedSpeakerModeReloadsTheKit)
{
    AudioWorld world;
    GameObject& object = world.MakeObject("reloaded");
    AudioSource& source = world.AddSource(object, &world.MakeClip(AudioTone(440, 0.5f, 44100)));
    EngineString error;
    AudioLowPassFilter* filter = static_cast<AudioLowPassFilter*>(AddComponent(object, ClassID(AudioLowPassFilter), nullptr, &error));
    source.Play(0);
    // Asserted before the reload, so that the source not playing afterwards can be put down to the
    // reload.
    ASSERT_TRUE(source.IsPlaying());
    AudioKit::ChannelGroup* before = world.manager->GetChannelGroupFXUseVolume();
    world.manager->SetSpeakerMode(1);
    world.manager->AwakeFromLoad(AwakeFromLoadMode(0));
    EXPECT_EQ(world.manager->GetActiveSpeakerMode(), 1);
    EXPECT_NE(world.manager->GetChannelGroupFXUseVolume(), nullptr);
    // The reload drops the running channel and does not start the clip again; it takes another
    // Play.
    EXPECT_FALSE(source.IsPlaying());
    // The source set its groups up again, with its filter's new unit in its wet group.
    AudioKit::ChannelGroup* parent = nullptr;
    source.GetWetGroup()->getParentGroup(&parent);
    // The parent must be the group the manager holds now, so the getter is asked again after the
    // reload.
    EXPECT_EQ(parent, world.manager->GetChannelGroupFXUseVolume());
    (void)before;
    EXPECT_NE(filter->GetExistingDSP(), nullptr);
}
} // namespace
