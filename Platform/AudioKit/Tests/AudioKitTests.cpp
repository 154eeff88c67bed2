/*
 * Drives the kit through System and checks the sound it produces as numbers. Most tests use a
 * capture output, where audio is mixed when the test asks for it: MonoSound turns floats into a
 * sound, Play starts it, Mix takes interleaved stereo frames, and MeasureRms or ZeroCrossings
 * reduces them to a level or a pitch. The KitSystem tests build their own System to cover
 * settings, memory callbacks and outputs that run by themselves, where they wait for a condition
 * instead of counting frames.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitDecoders.h"

using namespace AudioKit;

namespace
{
constexpr float kKitTestPi = 3.14159265358979f;

// A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. That is the full level the
// tests below compare against.
std::vector<float> KitTone(float frequency, float amplitude, int frames, int rate = kOutputRate)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] = amplitude * std::sin(2 * kKitTestPi * frequency * float(i) / float(rate));
    return samples;
}

struct KitRms
{
    double left = 0, right = 0;
};

// The range is in frames, not floats, and to must be greater than from because the sums are
// divided by their difference.
KitRms MeasureRms(const std::vector<float>& stereo, size_t from, size_t to)
{
    KitRms r;
    for (size_t i = from; i < to; ++i)
        r.left += stereo[2 * i] * stereo[2 * i], r.right += stereo[2 * i + 1] * stereo[2 * i + 1];
    r.left = std::sqrt(r.left / double(to - from));
    r.right = std::sqrt(r.right / double(to - from));
    return r;
}

// Looks at the left side alone and treats zero as positive. A sine changes sign twice a cycle, so
// the count over a fixed span follows the pitch: twice the frequency gives twice the count.
int ZeroCrossings(const std::vector<float>& stereo, size_t from, size_t to)
{
    int count = 0;
    for (size_t i = from + 1; i < to; ++i)
        count += (stereo[2 * (i - 1)] < 0) != (stereo[2 * i] < 0) ? 1 : 0;
    return count;
}

// A system on the capture output: nothing mixes until the test asks.
class KitCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(System_Create(&system), kOK);
        // The output is chosen before init so that the system starts on capture and needs no sound
        // device.
        ASSERT_EQ(system->setOutput(kOutputCapture), kOK);
        ASSERT_EQ(system->init(100, 0, nullptr), kOK);
        ASSERT_EQ(system->getMasterChannelGroup(&master), kOK);
    }
    // A fresh system for each test means channels, groups and units left over from one cannot be
    // heard in the next.
    void TearDown() override { system->release(); }

    // The WAV bytes are local and gone on return, so the sound must hold its own samples;
    // kModeCreateSample asks for a loaded sample rather than a stream. The trip through 16 bits
    // also rounds the floats slightly, which is one reason for the tolerances in the tests.
    Sound* MonoSound(const std::vector<float>& samples, uint32_t mode = kMode2D | kModeLoopOff)
    {
        std::vector<uint8_t> wav = EncodeWAV16(samples.data(), samples.size(), 1, kOutputRate);
        CreateSoundExInfo info;
        info.length = uint32_t(wav.size());
        Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(wav.data(), kModeOpenMemory | kModeCreateSample | mode, &info, &sound), kOK);
        return sound;
    }
    // Starts paused so that the channel is in its group before it can be heard. Callers set
    // volume, pan or pitch after this returns, which is still in time because nothing is mixed
    // before the next Mix.
    Channel Play(Sound* sound, ChannelGroup* group = nullptr)
    {
        Channel channel;
        EXPECT_EQ(system->playSound(-1, sound, true, &channel), kOK);
        if (group != nullptr)
            channel.setChannelGroup(group);
        channel.setPaused(false);
        return channel;
    }
    // The kit mixes whole blocks and keeps what was not taken. With blocks of 1024, taking 1000
    // frames leaves 24 already mixed, and a setting changed afterwards cannot alter those.
    std::vector<float> Mix(uint32_t frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(system->mixCapture(out.data(), frames), kOK);
        return out;
    }

    System* system = nullptr;
    ChannelGroup* master = nullptr;
};

TEST_F(KitCapture, MonoToneKeepsFullLevelOnBothSidesAndFollowsVolumeAndPan)
{
    Sound* sound = MonoSound(KitTone(440, 0.5f, kOutputRate));
    // Volume 0.5 halves 0.354 to 0.177. Pan turns down the far side and leaves the near one alone:
    // at 0.5 the left is scaled by 1 - 0.5 and the right stays at 0.354.
    struct Case
    {
        float volume, pan, left, right;
    } cases[] = {{1, 0, 0.354f, 0.354f}, {0.5f, 0, 0.177f, 0.177f}, {1, -1, 0.354f, 0}, {1, 1, 0, 0.354f},
                 {1, 0.5f, 0.177f, 0.354f}};
    for (const Case& c : cases)
    {
        Channel channel = Play(sound);
        channel.setVolume(c.volume);
        channel.setPan(c.pan);
        // Whole blocks, so nothing of this case is left mixed ahead for the next.
        KitRms rms = MeasureRms(Mix(43008), 0, 43008);
        // The 43008 frames measured are 42 blocks of 1024, short of the sound's end, so no
        // trailing silence lowers the level.
        EXPECT_NEAR(rms.left, c.left, 0.003) << c.volume << " " << c.pan;
        EXPECT_NEAR(rms.right, c.right, 0.003) << c.volume << " " << c.pan;
        channel.stop();
    }
}

TEST_F(KitCapture, ChannelEndsWithItsSoundAndItsHandleGoesInvalid)
{
    Sound* sound = MonoSound(KitTone(440, 0.5f, 4000));
    Channel channel = Play(sound);
    bool playing = false;
    EXPECT_EQ(channel.isPlaying(&playing), kOK);
    EXPECT_TRUE(playing);
    // Four whole blocks, just past the 4000 frames of the sound, so the channel ends inside this
    // call.
    Mix(4096);
    // An ended channel reports an error and still writes false, so a caller that checks just the
    // flag gets the right answer.
    EXPECT_EQ(channel.isPlaying(&playing), kErrInvalidHandle);
    EXPECT_FALSE(playing);
    EXPECT_EQ(channel.setVolume(1), kErrInvalidHandle);
    bool paused;
    EXPECT_EQ(channel.getPaused(&paused), kErrInvalidHandle);
    // A new playback on the same slot does not revive the old handle.
    Channel again = Play(sound);
    // The handle has to identify the playback and not merely the slot, or the old one would now
    // control the new sound.
    EXPECT_FALSE(again == channel);
    EXPECT_EQ(channel.stop(), kErrInvalidHandle);
    EXPECT_EQ(again.stop(), kOK);
}

TEST_F(KitCapture, DoublePitchDoublesZeroCrossingsAndEndsAtHalfTheTime)
{
    Sound* sound = MonoSound(KitTone(440, 0.5f, kOutputRate));
    Channel normal = Play(sound);
    // The counted window ends at 22016, just short of frame 22050 where the double-speed playback
    // runs out, so both counts cover tone alone.
    const int normalCrossings = ZeroCrossings(Mix(22528), 0, 22016);
    normal.stop();
    Channel fast = Play(sound);
    fast.setFrequency(2 * kOutputRate);
    // Two further blocks carry the mix past the end of the fast playback.
    std::vector<float> out = Mix(22528 + 2048);
    EXPECT_NEAR(ZeroCrossings(out, 0, 22016), 2 * normalCrossings, 3);
    bool playing = true;
    fast.isPlaying(&playing);
    EXPECT_FALSE(playing);
    // Checks silence 100 frames after the expected end.
    EXPECT_LT(std::fabs(out[2 * (22050 + 100)]), 1e-6f);
}

TEST_F(KitCapture, ScheduledStartPlaysItsFirstSampleAtTheClock)
{
    // A constant sound has no zero samples of its own, so the first nonzero frame marks the start
    // exactly.
    Sound* sound = MonoSound(std::vector<float>(8000, 0.5f));
    Mix(1000); // the clock is not at a block boundary
    uint32_t hi, lo;
    system->getDSPClock(&hi, &lo);
    EXPECT_EQ((uint64_t(hi) << 32 | lo), 1000u); // what was taken, not the block mixed ahead
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, true, &channel), kOK);
    const uint64_t start = 5000;
    // The 64-bit clock is passed as two 32-bit halves, high half first. Clock 5000 lies 904 frames
    // into a 1024-frame block, so a start rounded to a block would be caught.
    channel.setDelay(kDelayDSPClockStart, uint32_t(start >> 32), uint32_t(start));
    channel.setPaused(false);
    std::vector<float> out = Mix(9000);
    size_t first = 0;
    while (first < 9000 && out[2 * first] == 0)
        ++first;
    // Frame 0 of this mix is clock 1000, so the sound should begin at index 4000.
    EXPECT_EQ(first + 1000, start);
    uint32_t rhi, rlo;
    channel.getDelay(kDelayDSPClockStart, &rhi, &rlo);
    EXPECT_EQ(rlo, start);
    // An end clock cuts it off.
    Channel ended;
    system->playSound(-1, sound, false, &ended);
    system->getDSPClock(&hi, &lo);
    const uint64_t now = uint64_t(hi) << 32 | lo;
    // The high half can be 0 because the clock has only reached 10000 here. The next mix goes well
    // beyond now + 100.
    ended.setDelay(kDelayDSPClockEnd, 0, uint32_t(now + 100));
    Mix(4096);
    // Set to true first, so a call that failed to write the flag would not pass.
    bool playing = true;
    ended.isPlaying(&playing);
    EXPECT_FALSE(playing);
}

TEST_F(KitCapture, GroupsFormATreeAndAddingMovesAGroup)
{
    ChannelGroup *a, *b, *c;
    system->createChannelGroup("a", &a);
    system->createChannelGroup("b", &b);
    system->createChannelGroup("c", &c);
    ChannelGroup* parent = nullptr;
    c->getParentGroup(&parent);
    // A new group starts under the master without being added to it.
    EXPECT_EQ(parent, master);
    a->addGroup(c);
    // Adding to b takes c away from a, so a group has one parent at a time.
    b->addGroup(c);
    c->getParentGroup(&parent);
    EXPECT_EQ(parent, b);
    int count;
    a->getNumDSPs(&count);
    // The master is the root of the tree and cannot be placed under another group.
    EXPECT_EQ(a->addGroup(master), kErrInvalidParam);
    c->addGroup(b); // a cycle is refused
    b->getParentGroup(&parent);
    // The refused call left b where it was, directly under the master.
    EXPECT_EQ(parent, master);
    // Volumes multiply down the tree; a group of volume 0 silences only what runs through it.
    Sound* sound = MonoSound(KitTone(440, 0.5f, kOutputRate, kOutputRate));
    b->setVolume(0.5f);
    Channel through = Play(sound, c);
    // The channel runs through c at full volume and then b at half: 0.354 * 0.5 = 0.177. Eight
    // whole blocks are taken, so the next volume change applies from the first frame of the next
    // mix.
    EXPECT_NEAR(MeasureRms(Mix(8192), 0, 8192).left, 0.177, 0.004);
    b->setVolume(0);
    Play(sound, a);
    through.setPosition(0, kTimeUnitPCM);
    // Just the channel in a is heard, at full level, since b at 0 silences c and everything below
    // it.
    EXPECT_NEAR(MeasureRms(Mix(8192), 0, 8192).left, 0.354, 0.004);
    // Releasing a group moves its channels to the master.
    c->release();
    ChannelGroup* now = nullptr;
    through.getChannelGroup(&now);
    EXPECT_EQ(now, master);
}

TEST_F(KitCapture, EchoRepeatsAClickByTheDelayFallingByTheDecay)
{
    std::vector<float> click(64, 0.0f);
    // The largest 16-bit sample is 32767 / 32768, a little under 1, which the 1e-3 tolerances
    // allow for.
    click[0] = 1.0f;
    Sound* sound = MonoSound(click);
    DSP* echo = nullptr;
    ASSERT_EQ(system->createDSPByType(kDSPEcho, &echo), kOK);
    float value;
    echo->getParameter(0, &value);
    // Parameter 0 is the delay in milliseconds, so 500 means 22050 frames at 44100 Hz. Parameter 1
    // is the decay from one repeat to the next.
    EXPECT_EQ(value, 500);
    echo->getParameter(1, &value);
    EXPECT_EQ(value, 0.5f);
    master->addDSP(echo, nullptr);
    Play(sound);
    // Ten frames more than three delays, so that the third repeat at frame 66150 is included.
    std::vector<float> out = Mix(3 * 22050 + 10);
    const float first = out[0];
    EXPECT_NEAR(first, 1.0f, 1e-3f);
    // The first repeat comes back at full level. The decay sets in with the second, giving 1, 0.5,
    // 0.25.
    EXPECT_NEAR(out[2 * 22050], 1.0f, 1e-3f);
    EXPECT_NEAR(out[2 * 44100], 0.5f, 1e-3f);
    EXPECT_NEAR(out[2 * 66150], 0.25f, 1e-3f);
    // Halfway through the first delay there must be silence, so the repeats are separate clicks
    // and not a smear.
    EXPECT_NEAR(out[2 * 11025], 0.0f, 1e-6f);
    // Bypassed, the click passes alone.
    echo->setBypass(true);
    Play(sound);
    out = Mix(22050 + 10);
    EXPECT_NEAR(out[2 * 22050], 0.0f, 1e-6f);
}

TEST_F(KitCapture, PassFiltersKeepTheirSideOfTheCutoff)
{
    // Each filter gets one tone well above the 1000 Hz cutoff and one well below it.
    struct Case
    {
        int type;
        float tone, expected;
        bool attenuated;
    } cases[] = {{kDSPLowPass, 8000, 0.354f, true}, {kDSPLowPass, 100, 0.354f, false},
                 {kDSPHighPass, 100, 0.354f, true}, {kDSPHighPass, 8000, 0.354f, false}};
    for (const Case& c : cases)
    {
        DSP* filter;
        ASSERT_EQ(system->createDSPByType(c.type, &filter), kOK);
        filter->setParameter(0, 1000);
        filter->setParameter(1, 0.707f);
        float cutoff;
        filter->getParameter(0, &cutoff);
        EXPECT_EQ(cutoff, 1000);
        master->addDSP(filter, nullptr);
        Channel channel = Play(MonoSound(KitTone(c.tone, 0.5f, 22050)));
        // The first 4096 frames are left out so that the filter's settling does not count towards
        // the level.
        const double rms = MeasureRms(Mix(16384), 4096, 16384).left;
        // The limit of 0.05 is about a seventh of the tone's unfiltered 0.354.
        if (c.attenuated)
            EXPECT_LT(rms, 0.05) << c.type << " " << c.tone;
        else
            EXPECT_NEAR(rms, c.expected, 0.02) << c.type << " " << c.tone;
        channel.stop();
        // Takes the filter out of the master's chain. Left there, it would go on filtering the
        // tones of the later cases.
        filter->release();
    }
    DSP* bad;
    EXPECT_EQ(system->createDSPByType(99, &bad), kErrInvalidParam);
    // The pointer was not initialised, so null here shows that a failed creation clears it.
    EXPECT_EQ(bad, nullptr);
}

// Records what a custom unit was called with: calls adds up, while length and channels hold the
// values of the latest call.
struct KitFilterProbe
{
    std::atomic<int> calls{0};
    uint32_t length = 0;
    int channels = 0;
};

// Finds its probe through the user data of the unit it runs for, so the function needs no globals.
// It writes two floats per frame and therefore relies on a stereo output block.
int KitToneRead(DSPState* state, float*, float* out, uint32_t length, int inChannels, int)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    KitFilterProbe& probe = *static_cast<KitFilterProbe*>(data);
    probe.length = length;
    probe.channels = inChannels;
    for (uint32_t i = 0; i < length; ++i)
        out[2 * i] = out[2 * i + 1] = 0.25f;
    probe.calls++;
    return 0;
}

// Reports success without touching the output, the case in which the kit has to pass the input on.
int KitSilentRead(DSPState*, float*, float*, uint32_t, int, int) { return 0; }

TEST_F(KitCapture, CustomUnitsReadBlocksAndCanBePlayedOnAChannel)
{
    KitFilterProbe probe;
    DSPDescription description;
    description.read = &KitToneRead;
    description.userData = &probe;
    DSP* unit;
    ASSERT_EQ(system->createDSP(&description, &unit), kOK);
    Channel channel;
    ASSERT_EQ(system->playDSP(-1, unit, false, &channel), kOK);
    std::vector<float> out = Mix(2048);
    // 2048 frames make two blocks of 1024, with one read for each.
    EXPECT_EQ(probe.calls.load(), 2);
    EXPECT_EQ(probe.length, 1024u);
    EXPECT_EQ(probe.channels, 2);
    EXPECT_FLOAT_EQ(out[100], 0.25f);
    // In a chain, a unit that writes nothing passes its input on.
    channel.stop();
    DSPDescription silent;
    silent.read = &KitSilentRead;
    DSP* passing;
    system->createDSP(&silent, &passing);
    master->addDSP(passing, nullptr);
    Play(MonoSound(std::vector<float>(4096, 0.5f)));
    out = Mix(1024);
    EXPECT_FLOAT_EQ(out[10], 0.5f);
}

float KitHalfGain(Channel, float) { return 0.5f; }

TEST_F(KitCapture, ThreeDChannelsTakeTheRolloffAndTheListenerDirection)
{
    system->set3DRolloffCallback(&KitHalfGain);
    // Straight ahead on the z axis, so both sides get the same level: 0.354 times the roll-off of
    // 0.5 is 0.177.
    Vector ahead{0, 0, 2};
    Sound* custom = MonoSound(KitTone(440, 0.5f, kOutputRate), kMode3D | kMode3DCustomRolloff);
    Channel channel = Play(custom);
    channel.set3DAttributes(&ahead, nullptr);
    KitRms rms = MeasureRms(Mix(8192), 0, 8192);
    EXPECT_NEAR(rms.left, 0.177, 0.004);
    EXPECT_NEAR(rms.right, 0.177, 0.004);
    channel.stop();
    // Without the custom bit the kit's inverse roll-off applies: min 1 at distance 2 gives 0.5.
    Sound* plain = MonoSound(KitTone(440, 0.5f, kOutputRate), kMode3D);
    channel = Play(plain);
    channel.set3DAttributes(&ahead, nullptr);
    channel.set3DMinMaxDistance(1, 100);
    EXPECT_NEAR(MeasureRms(Mix(8192), 0, 8192).left, 0.177, 0.004);
    // To the listener's right the left side goes quiet; pan level 0 goes back to the 2D pan.
    Vector right{3, 0, 0};
    channel.set3DAttributes(&right, nullptr);
    rms = MeasureRms(Mix(8192), 0, 8192);
    EXPECT_LT(rms.left, 0.01);
    channel.set3DPanLevel(0);
    rms = MeasureRms(Mix(8192), 0, 8192);
    // Level 0 drops the distance as well as the direction. With the roll-off still applied,
    // distance 3 would leave 0.354 / 3, about 0.118.
    EXPECT_NEAR(rms.left, 0.354, 0.004);
}

struct KitStreamFeed
{
    int reads = 0;
};

// The length is in bytes, so half as many 16-bit samples are written; 16384 / 32768 plays as 0.5.
// The count of reads shows whether the kit came back for more.
int KitFeedRead(Sound* sound, void* data, uint32_t length)
{
    void* user = nullptr;
    sound->getUserData(&user);
    static_cast<KitStreamFeed*>(user)->reads++;
    int16_t* samples = static_cast<int16_t*>(data);
    for (uint32_t i = 0; i < length / 2; ++i)
        samples[i] = 16384;
    return 0;
}

TEST_F(KitCapture, PCMCallbackStreamsPlayWhatTheCallbackGives)
{
    KitStreamFeed feed;
    CreateSoundExInfo info;
    info.numChannels = 1;
    // Half the output rate, so the stream is resampled too; a constant signal keeps its value
    // through that.
    info.defaultFrequency = 22050;
    info.format = kFormatPCM16;
    info.decodeBufferSize = 4096;
    info.pcmReadCallback = &KitFeedRead;
    info.userData = &feed;
    Sound* sound;
    // There is no source data: the first argument is null and the callback supplies every sample,
    // so the layout has to come from info.
    ASSERT_EQ(system->createSound(nullptr, kModeOpenUser | kModeCreateStream | kMode2D | kModeLoopNormal, &info, &sound),
              kOK);
    Play(sound);
    std::vector<float> out = Mix(8192);
    EXPECT_NEAR(out[2 * 5000], 0.5f, 1e-3f);
    // The 8192 output frames use up about 4096 source frames, and a second read shows that the
    // stream is refilled as it plays.
    EXPECT_GT(feed.reads, 1);
    int type, format, channels, bits;
    sound->getFormat(&type, &format, &channels, &bits);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
}

TEST_F(KitCapture, StreamsPlayOnOneChannelAtATime)
{
    std::vector<float> samples(8000, 0.5f);
    std::vector<uint8_t> wav = EncodeWAV16(samples.data(), samples.size(), 1, kOutputRate);
    CreateSoundExInfo info;
    info.length = uint32_t(wav.size());
    Sound* stream;
    ASSERT_EQ(system->createSound(wav.data(), kModeOpenMemory | kModeCreateStream, &info, &stream), kOK);
    Channel first = Play(stream);
    // Playing a stream again succeeds by taking it from the first channel, whose handle goes
    // invalid. A loaded sample can sound on many channels at once, as the next test does.
    Channel second = Play(stream);
    bool playing = true;
    EXPECT_EQ(first.isPlaying(&playing), kErrInvalidHandle);
    EXPECT_EQ(second.isPlaying(&playing), kOK);
}

TEST_F(KitCapture, AHundredChannelsThenTheLeastImportantGivesWay)
{
    Sound* sound = MonoSound(std::vector<float>(44100, 0.1f));
    std::vector<Channel> channels;
    for (int i = 0; i < kMaxChannels; ++i)
    {
        channels.push_back(Play(sound));
        // A larger number means less important, so channel 42 is the one to give way.
        channels.back().setPriority(i == 42 ? 250 : 0);
    }
    Channel extra;
    // Every channel is taken, yet the call succeeds because it can reuse the least important one.
    EXPECT_EQ(system->playSound(-1, sound, false, &extra), kOK);
    bool playing = true;
    EXPECT_EQ(channels[42].isPlaying(&playing), kErrInvalidHandle);
    // With the newcomer at 0 as well, no channel ranks below the rest, and the next request is
    // refused instead of cutting one off.
    extra.setPriority(0);
    EXPECT_EQ(system->playSound(-1, sound, false, &extra), kErrChannelAlloc);
    int count = 0;
    system->getChannelsPlaying(&count);
    // The refused request displaced nothing.
    EXPECT_EQ(count, kMaxChannels);
}

TEST_F(KitCapture, UserDataSettingsAndReverbsKeepTheirValues)
{
    Sound* sound = MonoSound(std::vector<float>(100, 0.1f));
    // Just the address matters; the kit hands it back and is not expected to read it.
    int marker = 0;
    sound->setUserData(&marker);
    void* back = nullptr;
    sound->getUserData(&back);
    EXPECT_EQ(back, &marker);
    Channel channel = Play(sound);
    channel.setUserData(&marker);
    channel.getUserData(&back);
    EXPECT_EQ(back, &marker);
    Reverb* reverb;
    ASSERT_EQ(system->createReverb(&reverb), kOK);
    ReverbProperties properties{};
    properties.room = -500;
    properties.flags = 0x33F;
    reverb->setProperties(&properties);
    ReverbProperties read{};
    reverb->getProperties(&read);
    EXPECT_EQ(read.room, -500);
    EXPECT_EQ(read.flags, 0x33Fu);
    reverb->setActive(false);
    bool active = true;
    reverb->getActive(&active);
    EXPECT_FALSE(active);
    EXPECT_EQ(reverb->release(), kOK);
    // Settings refused after init; a bad DSP buffer size refused before.
    EXPECT_EQ(system->setSpeakerMode(5), kErrInitialized);
}

TEST(KitSystem, SettingsBeforeInitAndTheErrorTexts)
{
    System* system;
    ASSERT_EQ(System_Create(&system), kOK);
    EXPECT_EQ(system->setSpeakerMode(9), kErrInvalidParam);
    EXPECT_EQ(system->setSpeakerMode(5), kOK);
    EXPECT_EQ(system->setDSPBufferSize(1000, 4), kErrInvalidParam);
    EXPECT_EQ(system->setDSPBufferSize(512, 4), kOK);
    system->setOutput(kOutputCapture);
    ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    uint32_t frames;
    int buffers;
    // Read after init, to show that a size set earlier is the one in use.
    system->getDSPBufferSize(&frames, &buffers);
    EXPECT_EQ(frames, 512u);
    system->release();
    // Codes 0 to 95 need a text of their own, and anything outside falls back to the unknown one.
    // A new code at 96 means moving both this bound and the check below.
    for (int code = 0; code <= 95; ++code)
        EXPECT_STRNE(ErrorString(code), "Unknown error.") << code;
    EXPECT_STREQ(ErrorString(96), "Unknown error.");
    EXPECT_STREQ(ErrorString(-1), "Unknown error.");
}

// A global, because the allocation callback receives a size and a type but no user pointer.
std::atomic<int> gKitSampleAllocations{0};
// The three callbacks share the C heap, so a block from one can be resized or freed by the others.
void* KitTestAlloc(unsigned size, unsigned type)
{
    if (type == kMemorySampleData)
        gKitSampleAllocations++;
    return std::malloc(size);
}
void* KitTestRealloc(void* block, unsigned size, unsigned) { return std::realloc(block, size); }
void KitTestFree(void* block, unsigned) { std::free(block); }

TEST(KitSystem, SampleDataGoesThroughTheMemoryCallbacks)
{
    // Installed before the system exists and removed after its release, so that a block is not
    // handed to a different allocator from the one it came from.
    ASSERT_EQ(Memory_Initialize(nullptr, 0, &KitTestAlloc, &KitTestRealloc, &KitTestFree, 0xFFFFFFFF), kOK);
    System* system;
    System_Create(&system);
    system->setOutput(kOutputCapture);
    system->init(100, 0, nullptr);
    std::vector<float> samples(100, 0.1f);
    std::vector<uint8_t> wav = EncodeWAV16(samples.data(), samples.size(), 1, kOutputRate);
    CreateSoundExInfo info;
    info.length = uint32_t(wav.size());
    Sound* sound;
    ASSERT_EQ(system->createSound(wav.data(), kModeOpenMemory, &info, &sound), kOK);
    // The decoded samples of one sound take a single block of the sample type.
    EXPECT_EQ(gKitSampleAllocations.load(), 1);
    system->release();
    Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0);
}

// Allows at least 20 seconds in steps of 1 ms. The condition is tested once more after the loop,
// so it still counts if it came true during the last sleep.
bool KitWaitFor(const std::function<bool()>& done)
{
    // Waits on a condition, not a duration: the bound only stops a broken run.
    for (int i = 0; i < 20000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// Joins the halves into 64 bits; the high half must be widened before the shift or its bits would
// be lost.
uint64_t KitClock(System* system)
{
    uint32_t hi, lo;
    system->getDSPClock(&hi, &lo);
    return uint64_t(hi) << 32 | lo;
}

TEST(KitSystem, SilentOutputMixesOnItsOwnThread)
{
    System* system;
    System_Create(&system);
    system->setOutput(kOutputSilent);
    ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    std::vector<float> samples(2048, 0.5f);
    std::vector<uint8_t> wav = EncodeWAV16(samples.data(), samples.size(), 1, kOutputRate);
    CreateSoundExInfo info;
    info.length = uint32_t(wav.size());
    Sound* sound;
    system->createSound(wav.data(), kModeOpenMemory, &info, &sound);
    Channel channel;
    system->playSound(-1, sound, false, &channel);
    // The test never mixes here, so the channel can end only if the output's own thread does the
    // work.
    EXPECT_TRUE(KitWaitFor([&] {
        bool playing = true;
        channel.isPlaying(&playing);
        return !playing;
    }));
    // The sound is 2048 frames long, so the clock must have gone at least that far when it ends.
    EXPECT_GE(KitClock(system), 2048u);
    // Pulling frames by hand is reserved for the capture output.
    EXPECT_EQ(system->mixCapture(nullptr, 10), kErrInvalidParam);
    system->release();
}

TEST(KitSystem, ALSANullDevicePlaysWithoutACard)
{
    System* system;
    System_Create(&system);
    // ALSA's null device discards what it is given, so this runs on machines without sound
    // hardware. It is named before the drivers are counted, and the count then reports it as one
    // driver.
    system->setOutputDevice("null");
    int drivers = -1;
    system->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 1);
    system->setOutput(kOutputALSA);
    ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    int output;
    system->getOutput(&output);
    // Confirms that init stayed on ALSA and did not fall back to the silent output.
    EXPECT_EQ(output, kOutputALSA);
    std::vector<float> samples(4096, 0.5f);
    std::vector<uint8_t> wav = EncodeWAV16(samples.data(), samples.size(), 1, kOutputRate);
    CreateSoundExInfo info;
    info.length = uint32_t(wav.size());
    Sound* sound;
    system->createSound(wav.data(), kModeOpenMemory, &info, &sound);
    Channel channel;
    system->playSound(-1, sound, false, &channel);
    EXPECT_TRUE(KitWaitFor([&] {
        bool playing = true;
        channel.isPlaying(&playing);
        return !playing;
    }));
    EXPECT_GE(KitClock(system), 4096u);
    system->release();
}

TEST(KitSystem, MissingDeviceCountsNoDriverWithTheReason)
{
    System* system;
    System_Create(&system);
    // Names card 77, device 0, which a test machine is not expected to have.
    system->setOutputDevice("hw:77,0");
    int drivers = -1;
    system->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 0);
    EXPECT_STRNE(system->getDriverProbeError(), "");
    system->setOutput(kOutputALSA);
    // ALSA was asked for by name, so its failure is reported instead of being covered by another
    // output.
    EXPECT_EQ(system->init(100, 0, nullptr), kErrOutputInit);
    system->setOutput(kOutputAuto);
    // The same system can be initialised again after a failed try. With the automatic choice, the
    // missing device leads to silent output and not to an error.
    ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    int output;
    system->getOutput(&output);
    EXPECT_EQ(output, kOutputSilent);
    system->release();
}
} // namespace
