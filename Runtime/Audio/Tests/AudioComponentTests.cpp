// The components' settings, wiring, records and stored forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectFilters.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioTestEnvironment.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace
{
// The class ID comes from T, which is what makes the cast valid. A failed add is recorded with its
// error text but does not stop the test.
template<class T>
T* ComponentAdd(GameObject& gameObject)
{
    EngineString error;
    T* component = static_cast<T*>(AddComponent(gameObject, T::kClassID, nullptr, &error));
    EXPECT_NE(component, nullptr) << error.c_str();
    return component;
}

// The object has no game object and has been neither reset nor woken. The test that makes it must
// destroy it.
template<class T>
T* ProduceForTest()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemAudio, kCreateObjectDefault));
}

// Writes the object as it would be stored for one build target. CompleteWriting has to come before
// the length is read, and the reader then joins the sink's blocks into one buffer.
std::vector<uint8_t> BytesForTarget(Object& object, int target)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(0, target);
    writer.SetCacheWriter(sink);
    object.TransferWrite(writer);
    writer.CompleteWriting();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    MemoryCacherReadBlocks(sink.GetBlocks(), bytes.size(), BlockMemoryCacheWriter::kBlockSize).Read(bytes.data(), 0, bytes.size());
    return bytes;
}

// Copied rather than cast, because a field in the packed bytes may be unaligned. The caller must
// leave four bytes after the offset.
float FloatAt(const std::vector<uint8_t>& bytes, size_t at)
{
    float value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

int32_t IntAt(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Feeds values outside the ranges and reads back what was stored, then checks on the main channel
// that a setting went past the member. Play comes first so that there is a channel to check.
TEST(AudioComponents, SettersClampAndReachEveryChannel)
{
    AudioWorld world;
    AudioClip& clip = world.MakeClip(AudioTone(440, 0.5f, 44100));
    AudioSource& source = world.AddSource(world.MakeObject("setters"), &clip);
    source.Play(0);
    // Pairs a setter with its getter, the value given and the value expected back. The pitch row
    // is in range and stays last, since the checks for infinity and NaN expect its -0.5 to
    // survive.
    struct Case
    {
        void (AudioSource::*set)(float);
        float (AudioSource::*get)() const;
        float value, stored;
    } cases[] = {
        {&AudioSource::SetVolume, &AudioSource::GetVolume, 2, 1},         {&AudioSource::SetVolume, &AudioSource::GetVolume, -1, 0},
        {&AudioSource::SetPan, &AudioSource::GetPan, -3, -1},             {&AudioSource::SetDopplerLevel, &AudioSource::GetDopplerLevel, 9, 5},
        {&AudioSource::SetMinDistance, &AudioSource::GetMinDistance, -2, 0}, {&AudioSource::SetPitch, &AudioSource::GetPitch, -0.5f, -0.5f},
    };
    for (const Case& c : cases)
    {
        (source.*c.set)(c.value);
        EXPECT_FLOAT_EQ((source.*c.get)(), c.stored);
    }
    // The table left the minimum at 0. With it back at 1, a maximum of 0.5 is raised to 1.
    source.SetMinDistance(1);
    source.SetMaxDistance(0.5f);
    EXPECT_FLOAT_EQ(source.GetMaxDistance(), 1);
    source.SetPriority(300);
    EXPECT_EQ(source.GetPriority(), 255);
    {
        LogCapture log;
        source.SetPitch(std::numeric_limits<float>::infinity());
        source.SetPitch(std::nanf(""));
        // Each rejected value logs its own message once and leaves the pitch as it was.
        EXPECT_EQ(log.CountContaining("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"), 1u);
        EXPECT_EQ(log.CountContaining("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"), 1u);
        EXPECT_FLOAT_EQ(source.GetPitch(), -0.5f);
    }
    float pan = 0;
    source.GetMainChannel().getPan(&pan);
    // The table asked for -3, so the channel holds the clamped value and not the one passed in.
    EXPECT_FLOAT_EQ(pan, -1);
    // Setting the clip it already has changes nothing; another clip stops everything.
    source.SetAudioClip(&clip);
    EXPECT_TRUE(bool(source.GetMainChannel()));
    source.SetAudioClip(nullptr);
    EXPECT_FALSE(bool(source.GetMainChannel()));
}

// Follows one source from never played through playing to ended, then covers the cases where Play
// refuses to start.
TEST(AudioComponents, PlayStatesAndTheirWarnings)
{
    AudioWorld world;
    AudioClip& clip = world.MakeClip(AudioTone(440, 0.5f, 4410));
    GameObject& object = world.MakeObject("states");
    AudioSource& source = world.AddSource(object, &clip);
    EXPECT_FALSE(source.IsPlaying());
    source.Play(0);
    EXPECT_TRUE(source.IsPlaying());
    world.Update();
    // 8192 frames run well past the end of the 4410-sample clip; the update after the mix comes
    // before the state is asked for again.
    world.Mix(8192);
    world.Update();
    EXPECT_FALSE(source.IsPlaying()); // ended
    {
        LogCapture log;
        source.SetEnabled(false);
        source.Play(0);
        source.Play(0);
        // Two calls, two warnings: the message is repeated for each refused Play.
        EXPECT_EQ(log.CountContaining("Can not play a disabled audio source"), 2u);
        source.SetEnabled(true);
    }
    {
        // Without a clip: nothing from nothing, a warning when the first unit is an effect.
        AudioSource& empty = world.AddSource(world.MakeObject("empty"), nullptr);
        LogCapture log;
        empty.Play(0);
        EXPECT_EQ(log.Count(), 0u);
        // The component puts a built-in effect on the object, so the second Play has a unit to
        // look at but still nothing that can make sound. The warning names the game object.
        ComponentAdd<AudioLowPassFilter>(empty.GetGameObject());
        empty.Play(0);
        EXPECT_EQ(log.CountContaining("Only custom filters can be played. Please add a custom filter or an audioclip to "
                                      "the audiosource (empty)."),
                  1u);
    }
}

// Two switches choose among the manager's four groups: bypassing listener effects picks a NoFX
// group, and ignoring the listener volume picks an IgnoreVolume group. Bypassing the source's own
// effects decides whether the wet group sits in between.
TEST(AudioComponents, GroupWiringFollowsTheBypassSwitches)
{
    AudioWorld world;
    AudioManager& manager = *world.manager;
    struct Case
    {
        bool bypassListener, ignoreVolume, bypassEffects;
        AudioKit::ChannelGroup* target;
    } cases[] = {
        {false, false, false, manager.GetChannelGroupFXUseVolume()},
        {false, true, false, manager.GetChannelGroupFXIgnoreVolume()},
        {true, false, false, manager.GetChannelGroupNoFXUseVolume()},
        {true, true, true, manager.GetChannelGroupNoFXIgnoreVolume()},
    };
    for (const Case& c : cases)
    {
        GameObject& object = world.MakeObject("wired");
        AudioSource& source = world.AddSource(object, &world.MakeClip(AudioTone(440, 0.5f, 4410)));
        AudioLowPassFilter* filter = ComponentAdd<AudioLowPassFilter>(object);
        // These setters just store their flags, so they are called before Play, whose wiring is
        // what the test inspects.
        source.SetBypassListenerEffects(c.bypassListener);
        source.SetIgnoreListenerVolume(c.ignoreVolume);
        source.SetBypassEffects(c.bypassEffects);
        source.SetBypassReverbZones(true);
        source.Play(0);
        AudioKit::ChannelGroup* parent = nullptr;
        source.GetDryGroup()->getParentGroup(&parent);
        // With effects bypassed the dry group hangs directly under the manager's group. Otherwise
        // the chain is dry, wet, manager, and the wet group carries one unit for the one filter.
        if (c.bypassEffects)
            EXPECT_EQ(parent, c.target);
        else
        {
            EXPECT_EQ(parent, source.GetWetGroup());
            source.GetWetGroup()->getParentGroup(&parent);
            EXPECT_EQ(parent, c.target);
            int units = 0;
            source.GetWetGroup()->getNumDSPs(&units);
            EXPECT_EQ(units, 1);
        }
        bool active = true;
        filter->GetExistingDSP()->getActive(&active);
        // Bypassing keeps the filter's unit but makes it inactive.
        EXPECT_EQ(active, !c.bypassEffects);
        AudioKit::ReverbChannelProperties reverb{};
        source.GetMainChannel().getReverbProperties(&reverb);
        // Bypassing the reverb zones shows on the main channel as a room value of -10000.
        EXPECT_EQ(reverb.room, -10000);
    }
}

// Checks the defaults after Reset, what is sent to the kit for several presets, the limits, and
// how the reverb behaves when the zone is switched off and on.
TEST(AudioComponents, ReverbZoneRecordsFromPresetsAndUserValues)
{
    AudioWorld world;
    AudioReverbZone* zone = ComponentAdd<AudioReverbZone>(world.MakeObject("zone"));
    zone->Reset();
    EXPECT_EQ(zone->m_ReverbPreset, 1);
    EXPECT_EQ(zone->m_Room, -1000);
    EXPECT_FLOAT_EQ(zone->m_DecayTime, 1.49f);
    ASSERT_NE(zone->GetReverb(), nullptr);
    struct Case
    {
        int preset, room, roomHF, environment;
        uint32_t flags;
    } cases[] = {{27, -500, -100, -1, 0x33F}, {0, -10000, -10000, -1, 0x33F}, {9, -1000, 0, 8, 0x1F},
                 {-4, -500, -100, -1, 0x33F}}; // a negative preset takes the user's values
    for (const Case& c : cases)
    {
        // Every case starts with the same user values of -500 and -100, so a preset's own values
        // stand out: preset 0 sends -10000 and preset 9 sends -1000, while 27 sends the user's
        // numbers.
        zone->m_ReverbPreset = 27;
        zone->ApplyPresetToFields();
        zone->m_Room = -500;
        zone->m_RoomHF = -100;
        zone->m_ReverbPreset = c.preset;
        zone->ApplyReverb();
        AudioKit::ReverbProperties sent{};
        zone->GetReverb()->getProperties(&sent);
        EXPECT_EQ(sent.room, c.room) << c.preset;
        EXPECT_EQ(sent.roomHF, c.roomHF) << c.preset;
        EXPECT_EQ(sent.environment, c.environment) << c.preset;
        EXPECT_EQ(sent.flags, c.flags) << c.preset;
    }
    // Limits.
    zone->m_DecayTime = 0.05f;
    // The fields are written directly, out of range on purpose. The check raises the decay to 0.1
    // and the reference to 1000, and lifts the maximum distance to the minimum, from 5 to 10.
    zone->m_HFReference = 500;
    zone->m_MinDistance = 10;
    zone->m_MaxDistance = 5;
    zone->CheckConsistency();
    EXPECT_FLOAT_EQ(zone->m_DecayTime, 0.1f);
    EXPECT_FLOAT_EQ(zone->m_HFReference, 1000);
    EXPECT_FLOAT_EQ(zone->m_MaxDistance, 10);
    zone->m_DecayTime = 25;
    zone->CheckConsistency();
    EXPECT_FLOAT_EQ(zone->m_DecayTime, 20);
    // Disabling keeps the reverb, inactive; enabling again reuses it.
    AudioKit::Reverb* reverb = zone->GetReverb();
    zone->SetEnabled(false);
    bool active = true;
    reverb->getActive(&active);
    EXPECT_FALSE(active);
    zone->SetEnabled(true);
    EXPECT_EQ(zone->GetReverb(), reverb);
    reverb->getActive(&active);
    EXPECT_TRUE(active);
}

// Writes objects, reads them back and compares, and pins the sizes and offsets of some layouts. A
// change in field order or width would make existing data unreadable, so a failure here concerns
// the format and not just the test.
TEST(AudioComponents, StoredFormsRoundTripInTheirLayouts)
{
    AudioWorld world;
    // The manager: seven fields; targets 18 and 20 leave out the middle four.
    AudioManager* written = ProduceForTest<AudioManager>();
    written->SetVolume(0.25f);
    written->SetRolloffScale(2);
    written->SetSpeakerMode(5);
    written->SetDSPBufferSize(512);
    written->SetDisableAudio(true);
    std::vector<uint8_t> bytes = WriteObjectBytes(*written);
    // The middle four fields account for the 16 bytes between 25 and 9.
    EXPECT_EQ(bytes.size(), 25u);
    EXPECT_EQ(BytesForTarget(*written, 18).size(), 9u);
    EXPECT_EQ(BytesForTarget(*written, 20).size(), 9u);
    AudioManager* read = ProduceForTest<AudioManager>();
    // The read returns the bytes it consumed, so equality shows that nothing was left over.
    EXPECT_EQ(ReadObjectBytes(*read, bytes), bytes.size());
    EXPECT_FLOAT_EQ(read->GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(read->GetRolloffScale(), 2);
    EXPECT_EQ(read->GetSpeakerMode(), 5);
    EXPECT_EQ(read->GetDSPBufferSize(), 512);
    EXPECT_TRUE(read->IsAudioDisabled());
    Object::DestroyObject(written);
    Object::DestroyObject(read);

    // The echo filter stores its fields in its own order.
    GameObject& echoObject = world.MakeObject("echo");
    world.AddSource(echoObject, nullptr);
    AudioEchoFilter* echo = ComponentAdd<AudioEchoFilter>(echoObject);
    echo->m_WetMix = 0.75f;
    bytes = WriteObjectBytes(*echo);
    // The echo filter's four fields are the last 16 bytes, so counting from the end avoids
    // depending on what is stored before them. The wet mix was changed to 0.75 to make its place,
    // the third, recognisable.
    const size_t at = bytes.size() - 16;
    EXPECT_EQ(IntAt(bytes, at), 500);
    EXPECT_FLOAT_EQ(FloatAt(bytes, at + 4), 0.5f);
    EXPECT_FLOAT_EQ(FloatAt(bytes, at + 8), 0.75f);
    EXPECT_FLOAT_EQ(FloatAt(bytes, at + 12), 1.0f);
    float pushed = 0;
    echo->GetExistingDSP()->getParameter(0, &pushed);
    // The delay is stored as an integer but reaches the unit's parameter 0 as a float.
    EXPECT_FLOAT_EQ(pushed, 500);

    // The clip: its encoded data and settings, and the reduced layout of target 20.
    AudioClip& clip = world.MakeClip(AudioTone(440, 0.5f, 100));
    AudioClip* stored = ProduceForTest<AudioClip>();
    // Arbitrary bytes are enough, because this clip is stored and read back but never loaded.
    std::vector<uint8_t> wav(60, 7);
    stored->SetAudioData(wav.data(), wav.size(), 20, 1, true);
    bytes = WriteObjectBytes(*stored);
    AudioClip* back = ProduceForTest<AudioClip>();
    EXPECT_EQ(ReadObjectBytes(*back, bytes), bytes.size());
    EXPECT_EQ(back->GetType(), 20);
    EXPECT_EQ(back->GetStreamMode(), 1);
    EXPECT_TRUE(back->Get3D());
    EXPECT_EQ(back->GetAudioData(), wav);
    EXPECT_EQ(IntAt(BytesForTarget(clip, 20), 4), 100); // after the name: the length in samples
    Object::DestroyObject(stored);
    Object::DestroyObject(back);

    // The source and the reverb zone read back what they wrote.
    GameObject& object = world.MakeObject("stored");
    AudioSource& source = world.AddSource(object, &clip);
    // Volume, roll-off mode and loop are all moved off their defaults, so the copy cannot match
    // without having read them.
    source.SetVolume(0.3f);
    source.SetRolloffMode(AudioSource::kRolloffLinear);
    source.SetLoop(true);
    bytes = WriteObjectBytes(source);
    AudioSource& copy = world.AddSource(world.MakeObject("copy"), nullptr);
    EXPECT_EQ(ReadObjectBytes(copy, bytes), bytes.size());
    EXPECT_FLOAT_EQ(copy.GetVolume(), 0.3f);
    EXPECT_EQ(copy.GetRolloffMode(), AudioSource::kRolloffLinear);
    EXPECT_TRUE(copy.GetLoop());
    EXPECT_EQ(copy.GetCustomRolloffCurve().GetKeyCount(), 2);
    AudioReverbZone* zone = ComponentAdd<AudioReverbZone>(object);
    zone->m_RoomRolloffFactor = 4;
    zone->m_ReverbPreset = 27;
    bytes = WriteObjectBytes(*zone);
    AudioReverbZone* zoneCopy = ComponentAdd<AudioReverbZone>(world.MakeObject("zone copy"));
    EXPECT_EQ(ReadObjectBytes(*zoneCopy, bytes), bytes.size());
    EXPECT_FLOAT_EQ(zoneCopy->m_RoomRolloffFactor, 4);
    // Reading keeps the stored factor of 4, but waking sets it to 0, so the value must be compared
    // before AwakeFromLoad.
    zoneCopy->AwakeFromLoad(AwakeFromLoadMode(0));
    EXPECT_FLOAT_EQ(zoneCopy->m_RoomRolloffFactor, 0);
}

// Puts bad values into the components and calls CheckConsistency by hand. Both ends are tried for
// the echo delay, 3 becoming 10 and 6000 becoming 5000.
TEST(AudioComponents, ConsistencyChecksKeepTheRanges)
{
    AudioWorld world;
    GameObject& object = world.MakeObject("consistent");
    AudioSource& source = world.AddSource(object, nullptr);
    AudioEchoFilter* echo = ComponentAdd<AudioEchoFilter>(object);
    echo->m_Delay = 3;
    echo->CheckConsistency();
    EXPECT_EQ(echo->m_Delay, 10u);
    echo->m_Delay = 6000;
    echo->CheckConsistency();
    EXPECT_EQ(echo->m_Delay, 5000u);
    AudioChorusFilter* chorus = ComponentAdd<AudioChorusFilter>(object);
    chorus->m_Delay = 0;
    chorus->m_Rate = 25;
    chorus->CheckConsistency();
    EXPECT_FLOAT_EQ(chorus->m_Delay, 0.1f);
    EXPECT_FLOAT_EQ(chorus->m_Rate, 20);
    AudioLowPassFilter* lowPass = ComponentAdd<AudioLowPassFilter>(object);
    // An empty curve is not left empty: the check puts in a single key derived from the cutoff,
    // 0.5 for a cutoff of 11000.
    lowPass->GetCustomLowpassLevelCurve().GetKeys().clear();
    lowPass->SetCutoffFrequency(11000);
    lowPass->CheckConsistency();
    ASSERT_EQ(lowPass->GetCustomLowpassLevelCurve().GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(lowPass->GetCustomLowpassLevelCurve().GetKey(0).value, 0.5f);
    source.Reset();
    EXPECT_EQ(source.GetCustomRolloffCurve().GetKeyCount(), 2);
    source.SetPitch(-5);
    source.CheckConsistency();
    EXPECT_FLOAT_EQ(source.GetPitch(), -3);
    source.SetMinDistance(1);
    source.SetMaxDistance(1);
    source.CheckConsistency();
    // The setter accepts a maximum equal to the minimum, but the check pushes it just above. The
    // linear roll-off divides by the difference of the two.
    EXPECT_FLOAT_EQ(source.GetMaxDistance(), 1.000001f);
}

// A numbered preset overrides some parameters but not all, and this test separates the two kinds
// by giving the fields values that the preset does not use.
TEST(AudioComponents, ReverbFilterPushesItsPresetOrItsFields)
{
    AudioWorld world;
    GameObject& object = world.MakeObject("reverb");
    world.AddSource(object, nullptr);
    AudioReverbFilter* filter = ComponentAdd<AudioReverbFilter>(object);
    filter->m_DryLevel = -300;
    filter->m_ReflectionsDelay = 0.05f;
    filter->m_Room = -20;
    filter->m_ReverbPreset = 1;
    filter->Update();
    AudioKit::DSP* unit = filter->GetExistingDSP();
    // Stops the test here, since everything below dereferences the unit.
    ASSERT_NE(unit, nullptr);
    float value = 0;
    int count = 0;
    unit->getNumParameters(&count);
    EXPECT_EQ(count, 14);
    // Indices 0 and 6 carry the field values -300 and 0.05. Index 1 shows the preset's -1000
    // although the room field says -20.
    const struct
    {
        int index;
        float value;
    } expected[] = {{0, -300}, {1, -1000}, {2, -100}, {3, 1.49f}, {6, 0.05f}};
    for (const auto& e : expected)
    {
        unit->getParameter(e.index, &value);
        EXPECT_FLOAT_EQ(value, e.value) << e.index;
    }
    filter->m_ReverbPreset = 27;
    // Set again so that the expected -20 does not depend on what the preset's update left in the
    // field. With preset 27 the field itself is pushed.
    filter->m_Room = -20;
    filter->Update();
    unit->getParameter(1, &value);
    EXPECT_FLOAT_EQ(value, -20);
}
} // namespace
