#pragma once

// The kit's inner records, shared by its sources (not part of the kit's interface).

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitEffects.h"

namespace AudioKit
{
void* KitAlloc(size_t size, uint32_t type);
void KitFree(void* block, uint32_t type);
// Takes the effect off the channel or group it is attached to, if any.
void DetachDSP(DSP* dsp);

// The system's lock, held by every call that reads or changes its objects.
typedef std::lock_guard<std::recursive_mutex> Lock;

struct Sound::Data
{
    float* samples = nullptr; // frames x channels, from KitAlloc
    size_t frames = 0;
    int channels = 1;
    int frequency = kOutputRate;
    int type = kSoundTypeUnknown;
    int format = kFormatNone;
    int bits = 0;
    uint32_t mode = 0;
    void* userData = nullptr;
    // A stream plays on one channel at a time: the slot it plays on, or -1.
    int playingSlot = -1;
    // Fed by a PCM callback while it plays (endless when length is 0).
    bool userStream = false;
    PCMReadCallback pcmRead = nullptr;
    int userFormat = kFormatPCM16;
    uint32_t decodeBytes = 4096;
    std::vector<uint8_t> decodeBuffer;
    std::vector<float> fifo; // frames x channels already read
    double fifoBase = 0;     // stream frame of fifo[0]
};

struct ChannelGroup::Data
{
    std::string name;
    ChannelGroup* parent = nullptr;
    std::vector<ChannelGroup*> children;
    std::vector<DSP*> dsps;
    float volume = 1;
    std::vector<float> buffer;
    // For the block being mixed: whether the group needs its own buffer (the master, or a chain that
    // runs), the group whose buffer its input lands in, and the weight it lands with.
    bool ownBuffer = true;
    ChannelGroup* sink = nullptr;
    float weight = 1;
};

struct DSP::Data
{
    explicit Data(int effectType) : effect(effectType) {}
    int type = 0; // 0: custom
    Effect effect;
    DSPDescription description;
    ChannelGroup* owner = nullptr;
    bool active = true;
    bool bypass = false;
    void* userData = nullptr;
    DSPState state{};
    std::vector<float> scratch;
    int playingSlot = -1;
};

struct ChannelSlot
{
    uint32_t generation = 1;
    bool used = false;
    Sound* sound = nullptr;
    DSP* dsp = nullptr;
    ChannelGroup* group = nullptr;
    double position = 0;
    float frequency = kOutputRate;
    float volume = 1;
    float pan = 0;
    bool paused = false;
    bool mute = false;
    int priority = 128;
    uint32_t mode = kModeLoopOff | kMode2D;
    bool hasStart = false, hasEnd = false;
    uint64_t startClock = 0, endClock = 0;
    Vector position3D, velocity3D, coneOrientation;
    float minDistance = 1, maxDistance = 10000;
    float spread = 0, panLevel = 1, dopplerLevel = 1;
    float coneInside = 360, coneOutside = 360, coneOutsideVolume = 1;
    ReverbChannelProperties reverb{};
    void* userData = nullptr;
};

class OutputDriver
{
public:
    virtual ~OutputDriver() = default;
    virtual void Stop() = 0;
};

struct System::Impl
{
    std::recursive_mutex lock;
    std::mutex outputLock; // guards starting and stopping the mixer thread (never taken by the mixer)
    bool initialized = false;
    int output = kOutputAuto;
    int runningOutput = kOutputAuto;
    std::string deviceName = "default";
    std::string probeError;
    int driver = 0;
    int speakerMode = kSpeakerModeStereo;
    uint32_t blockFrames = kDefaultBlockFrames;
    int numBuffers = 4;
    uint32_t streamBufferSize = 16384;
    int maxChannels = kMaxChannels;
    ChannelSlot slots[kMaxChannels];
    ChannelGroup* master = nullptr;
    std::vector<ChannelGroup*> groups;
    std::vector<Sound*> sounds;
    std::vector<DSP*> dsps;
    std::vector<Reverb*> reverbs;
    std::atomic<uint64_t> clock{0};
    Vector listenerPosition, listenerVelocity, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    float dopplerScale = 1, distanceFactor = 1, rolloffScale = 1;
    RolloffCallback rolloff = nullptr;
    SystemCallback callback = nullptr;
    std::vector<float> scratch;
    std::vector<float> leftover;
    size_t leftoverAt = 0;
    OutputDriver* driverOutput = nullptr;
};

// The mixer: one block into the buffer (blockFrames x 2), advancing the clock; the lock is held.
struct Mixer
{
    static void MixBlock(System& system, float* out);
    static void StopSlot(System& system, int slot);
    static ChannelSlot* Find(System* system, uint32_t handle);
    static System::Impl& ImplOf(System& system) { return *system.m_Impl; }
    static Channel MakeChannel(System* system, uint32_t handle) { return Channel(system, handle); }
};

// Outputs: the silent real-time thread, or an ALSA device thread; null when the device does not open.
OutputDriver* StartSilentOutput(System& system);
OutputDriver* StartALSAOutput(System& system, const std::string& device, std::string* error);
// Opens and closes the device to see whether it plays; false with the reason.
bool ProbeALSADevice(const std::string& device, std::string* error);
void QuietALSAMessages();
} // namespace AudioKit
