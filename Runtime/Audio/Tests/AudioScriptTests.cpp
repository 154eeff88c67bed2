// Script filters on the mixer's blocks and the managed AudioSource.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/ScriptRuntime/Exception.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioTestEnvironment.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/AudioBindings.h"

namespace
{
// The clip-less source has no sound of its own, so the 0.25 found in the mix can come only from
// the filter script on its game object.
TEST(AudioScripts, AClipLessSourcePlaysItsFilterScriptsTone)
{
    AudioWorld world;
    GameObject& object = world.MakeObject("tone");
    world.AddListener(object);
    ScriptBehaviour* script = world.AddScript(object, ToneFilterScript());
    AudioSource& source = world.AddSource(object, nullptr);
    source.Play(0);
    ASSERT_TRUE(bool(source.GetMainChannel()));
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(script->GetAudioCustomFilterDSP());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetPlayingSource(), &source);
    // Play only schedules the start; the manager's update carries it out, so it has to run before
    // the mix.
    world.Update();
    std::vector<float> out = world.Mix(2048);
    // The mix is interleaved stereo, so 1000 and 1001 are the left and right samples of frame 500.
    EXPECT_FLOAT_EQ(out[1000], 0.25f);
    EXPECT_FLOAT_EQ(out[1001], 0.25f);
    // The record describes the last call, not the whole mix: 2048 samples over 2 channels are 1024
    // frames, the size of one mixer block.
    EXPECT_EQ(LastFilterScriptRecord().length, 2048);
    EXPECT_EQ(LastFilterScriptRecord().channels, 2);
    source.Stop(true);
    // Stopping must also detach the source from the filter, or the filter would go on naming a
    // source that no longer plays.
    EXPECT_EQ(filter->GetPlayingSource(), nullptr);
}

TEST(AudioScripts, AThrowingFilterIsLoggedEveryBlockWhileAudioFlows)
{
    AudioWorld world;
    GameObject& object = world.MakeObject("throwing");
    AudioSource& source = world.AddSource(object, &world.MakeClip(AudioTone(440, 0.5f, 44100)));
    world.AddScript(object, ThrowingFilterScript());
    LogCapture log;
    source.Play(0);
    world.Update();
    std::vector<float> out = world.Mix(4096);
    // 4096 frames in blocks of 1024 make 4 calls. An exception in one block must not keep the
    // script from being called for the next.
    EXPECT_EQ(LastFilterScriptRecord().calls, 4);
    EXPECT_EQ(log.CountContaining("filter failed"), 4u);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. The script throws before
    // it touches the samples, so the clip's level must come through unchanged.
    EXPECT_NEAR(AudioMeasureRms(out, 0, 4096).left, 0.354, 0.01);
}

TEST(AudioScripts, ADisabledFilterScriptPassesTheMixThrough)
{
    AudioWorld world;
    GameObject& listenerObject = world.MakeObject("listener");
    world.AddListener(listenerObject);
    // Added after the listener (its script is bound once the component is on the game object).
    ScriptBehaviour* zero = world.AddScript(listenerObject, ZeroFilterScript());
    AudioSource& source = world.AddSource(world.MakeObject("heard"), &world.MakeClip(AudioTone(440, 0.5f, 44100)));
    source.Play(0);
    world.Update();
    int units = 0;
    world.manager->GetChannelGroupFXIgnoreVolume()->getNumDSPs(&units);
    EXPECT_EQ(units, 1);
    // The zero filter sits on the listener's object and not on the source's, so silence here shows
    // that it works on what the listener hears.
    EXPECT_LT(AudioMeasureRms(world.Mix(4096), 0, 4096).left, 1e-6);
    // No update runs between this and the next mix, so disabling the script has to take effect by
    // itself.
    zero->SetEnabled(false);
    EXPECT_NEAR(AudioMeasureRms(world.Mix(4096), 0, 4096).left, 0.354, 0.01);
    // Sources that bypass the listener's effects never met it.
    zero->SetEnabled(true);
    source.SetBypassListenerEffects(true);
    // The zero filter is on again, so the full level can come only by a path around it. The
    // measurement leaves out the first 1024 frames, one block.
    source.Play(0);
    EXPECT_NEAR(AudioMeasureRms(world.Mix(4096), 1024, 4096).left, 0.354, 0.01);
}

// The cast is unchecked: it relies on the scripting object of an engine AudioSource having the
// layout of the managed class.
ZanthEngine::AudioSource* ManagedSource(AudioSource& source)
{
    return reinterpret_cast<ZanthEngine::AudioSource*>(ObjectToScriptingObject(&source));
}

TEST(AudioScripts, TheManagedSourceReachesTheEngineSource)
{
    AudioWorld world;
    // Two seconds long, so that the seek to 1.5 seconds further down lies inside the clip.
    AudioClip& clip = world.MakeClip(AudioTone(440, 0.5f, 2 * 44100));
    AudioSource& source = world.AddSource(world.MakeObject("managed"), nullptr);
    ZanthEngine::AudioSource* managed = ManagedSource(source);
    ZanthEngine::AudioClip* managedClip = reinterpret_cast<ZanthEngine::AudioClip*>(ObjectToScriptingObject(&clip));
    // Volume is clamped to 1, so 2 reads back as 1.
    managed->set_volume(2);
    EXPECT_FLOAT_EQ(managed->get_volume(), 1);
    managed->set_clip(managedClip);
    EXPECT_EQ(source.GetAudioClip(), &clip);
    {
        LogCapture log;
        managed->Play();
        EXPECT_EQ(log.Count(), 0u);
        world.Update();
        EXPECT_FALSE(source.HasScheduledStart());
        EXPECT_TRUE(managed->get_isPlaying());
        // The delay is counted in samples: 22050 is half a second at 44100 Hz. Only this overload
        // logs the deprecation message; the plain Play above must log nothing.
        managed->Play(uint64_t(22050));
        EXPECT_EQ(log.CountContaining("Delayed playback via the optional argument of Play is deprecated. Use "
                                      "PlayDelayed instead!"),
                  1u);
    }
    // On the capture output the clock moves only when a test mixes. Nothing is mixed between this
    // reading and the update, so the start is expected exactly 22050 samples after it.
    const uint64_t atUpdate = world.Clock();
    world.Update();
    uint32_t hi = 0, lo = 0;
    source.GetMainChannel().getDelay(AudioKit::kDelayDSPClockStart, &hi, &lo);
    EXPECT_EQ(uint64_t(hi) << 32 | lo, atUpdate + 22050);
    managed->set_time(1.5f);
    uint32_t position = 0;
    source.GetMainChannel().getPosition(&position, AudioKit::kTimeUnitMS);
    EXPECT_EQ(position, 1500u);
    managed->PlayOneShot(managedClip, 0.5f);
    EXPECT_EQ(source.GetOneShots().size(), 1u);
    // Stop ends the one-shots along with the main channel.
    managed->Stop();
    EXPECT_FALSE(managed->get_isPlaying());
    EXPECT_TRUE(source.GetOneShots().empty());
    // A destroyed source: a null clip returns quietly, a live clip raises the null-reference exception.
    DestroyObjectImmediate(&source);
    // The managed object outlives the engine object it stood for, so calls can still be made on it
    // and must find out that the source is gone.
    managed->PlayOneShot(nullptr, 1);
    // Script exceptions are thrown as pointers, so the expected type is the pointer and not the
    // class.
    EXPECT_THROW(managed->PlayOneShot(managedClip, 1), System::Exception*);
    EXPECT_THROW(managed->get_volume(), System::Exception*);
}
} // namespace

namespace
{
// On a real output the filter script runs on the mixer thread, attached to the script runtime per call.
TEST(AudioScripts, FilterScriptsRunOnTheMixerThread)
{
    AudioWorld::Settings settings;
    // With this output the mixer runs by itself, so the test never calls Mix and watches the call
    // count instead.
    settings.output = AudioKit::kOutputSilent;
    AudioWorld world(settings);
    GameObject& object = world.MakeObject("threaded");
    world.AddListener(object);
    world.AddScript(object, ToneFilterScript());
    AudioSource& source = world.AddSource(object, nullptr);
    source.Play(0);
    world.Update();
    // Waits on the count, not on a duration: the bound only ends a broken run.
    for (int i = 0; i < 20000 && LastFilterScriptRecord().calls < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // At least 3 and not exactly 3, because the mixer keeps calling the script while the test
    // reads the record.
    EXPECT_GE(LastFilterScriptRecord().calls, 3);
    EXPECT_EQ(LastFilterScriptRecord().channels, 2);
    source.Stop(true);
}
} // namespace
