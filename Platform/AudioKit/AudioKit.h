#pragma once

// The audio kit: a software mixer of our own with no engine dependency. One System mixes up to 100
// channels at 44100 Hz into stereo float in blocks of 1024 frames (unless the block size is set before
// init) and counts the frames it has mixed on a 64-bit clock. Channels play Sounds (decoded WAV, AIFF or
// raw PCM, or fed by a PCM callback) or DSP units, into a tree of ChannelGroups whose DSP chains
// (low-pass, high-pass, echo, distortion, chorus, reverb, custom read callbacks) run on the mixed signal.
//
// Every operation answers a Result, 0 for success. Every call takes the system's (recursive) lock, and
// the mixer holds it for a whole block, so the callbacks a mix makes (DSP read, roll-off, PCM read) run
// with the lock held and may call back into the kit on the mixer thread.
//
// Outputs: ALSA (a mixer thread writing to the device), silent (a mixer thread mixing in real time into
// nothing) and capture (nothing mixes until the caller asks for frames with System::mixCapture, on the
// caller's thread: tests drive the clock themselves).

#include <cstddef>
#include <cstdint>

namespace AudioKit
{
// Result codes (the ones callers test have names; the rest are the kit's own failures).
enum Result : int
{
    kOK = 0,
    kErrChannelAlloc = 9,    // no free channel
    kErrFileBad = 18,        // damaged or truncated data
    kErrFileCouldNotSeek = 20,
    kErrFileEOF = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,         // data of a format the kit does not decode
    kErrInitialized = 33,    // refused after init
    kErrInvalidHandle = 36,  // the channel has ended or was taken
    kErrInvalidParam = 37,
    kErrMemory = 43,
    kErrNotReady = 54,
    kErrOutputInit = 60,     // the output device could not be opened
    kErrUninitialized = 84,  // needs init first
};
// The text of a result: the kit's own, "Unknown error." above 95.
const char* ErrorString(int result);

// Mode bits of sounds and channels.
enum Mode : uint32_t
{
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
    kModeAccurateTime = 0x4000,
    kModeMpegSearch = 0x8000,
    kModeUnicode = 0x1000000,
    kModeIgnoreTags = 0x2000000,
    kMode3DCustomRolloff = 0x4000000,
    kModeOpenMemoryPoint = 0x10000000,
};

// Sound types (the numbers stored in clips) and sample formats.
enum SoundType : int
{
    kSoundTypeUnknown = 0,
    kSoundTypeAIFF = 2,
    kSoundTypeMPEG = 13,
    kSoundTypeOggVorbis = 14,
    kSoundTypeRaw = 16,
    kSoundTypeWAV = 20,
    kSoundTypeAudioQueue = 24,
};
enum SoundFormat : int
{
    kFormatNone = 0,
    kFormatPCM8 = 1,
    kFormatPCM16 = 2,
    kFormatPCM24 = 3,
    kFormatPCM32 = 4,
    kFormatPCMFloat = 5,
};

// Outputs (System::setOutput) and time units.
enum OutputType : int
{
    kOutputAuto = 0,    // ALSA when a device opens, else silent
    kOutputSilent = 2,  // real-time mixing into nothing
    kOutputCapture = 4, // mixing only when System::mixCapture asks
    kOutputALSA = 11,
};
enum TimeUnit : uint32_t
{
    kTimeUnitMS = 1,
    kTimeUnitPCM = 2,
    kTimeUnitPCMBytes = 4,
    kTimeUnitRawBytes = 8,
};
enum DelayType : int
{
    kDelayDSPClockStart = 1,
    kDelayDSPClockEnd = 2,
};
enum DSPType : int
{
    kDSPLowPass = 3,
    kDSPHighPass = 5,
    kDSPEcho = 6,
    kDSPDistortion = 8,
    kDSPChorus = 12,
    kDSPSfxReverb = 17,
};
inline constexpr int kSpeakerModeStereo = 2;
inline constexpr int kMaxSpeakerMode = 8;
inline constexpr int kOutputRate = 44100;
inline constexpr int kDefaultBlockFrames = 1024;
inline constexpr int kMaxChannels = 100;
inline constexpr int kInitProfile = 32;

struct Vector
{
    float x = 0, y = 0, z = 0;
};

class System;
class Sound;
class ChannelGroup;
class DSP;
class Reverb;

// A channel handle: it names one playback and goes invalid when that ends (calls then answer
// kErrInvalidHandle). Copyable; the default handle is null.
class Channel
{
public:
    Channel() = default;
    explicit operator bool() const { return m_System != nullptr; }
    bool operator==(const Channel& other) const { return m_System == other.m_System && m_Handle == other.m_Handle; }
    uint32_t GetHandle() const { return m_Handle; }

    int stop();
    int setPaused(bool paused);
    int getPaused(bool* paused);
    int setVolume(float volume);
    int getVolume(float* volume);
    // Samples per second the sound is read at (its default frequency times the pitch).
    int setFrequency(float frequency);
    int getFrequency(float* frequency);
    // -1 left .. 1 right; 0 keeps both sides at full level.
    int setPan(float pan);
    int getPan(float* pan);
    // Starts (type 1) or ends (type 2) the channel at a mixer clock, given as two 32-bit halves.
    int setDelay(int delayType, uint32_t clockHi, uint32_t clockLo);
    int getDelay(int delayType, uint32_t* clockHi, uint32_t* clockLo);
    int setMute(bool mute);
    int getMute(bool* mute);
    int setPriority(int priority);
    int getPriority(int* priority);
    int setPosition(uint32_t position, uint32_t timeUnit);
    int getPosition(uint32_t* position, uint32_t timeUnit);
    int setReverbProperties(const struct ReverbChannelProperties* properties);
    int getReverbProperties(struct ReverbChannelProperties* properties);
    int setChannelGroup(ChannelGroup* group);
    int getChannelGroup(ChannelGroup** group);
    int set3DAttributes(const Vector* position, const Vector* velocity);
    int get3DAttributes(Vector* position, Vector* velocity);
    int set3DMinMaxDistance(float minDistance, float maxDistance);
    int get3DMinMaxDistance(float* minDistance, float* maxDistance);
    int set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    int set3DConeOrientation(const Vector* orientation);
    int set3DSpread(float degrees);
    int get3DSpread(float* degrees);
    // 0 plays with the 2D pan, 1 fully positioned in 3D.
    int set3DPanLevel(float level);
    int get3DPanLevel(float* level);
    int set3DDopplerLevel(float level);
    int get3DDopplerLevel(float* level);
    int isPlaying(bool* playing);
    int getCurrentSound(Sound** sound);
    // Loop and 2D/3D bits (kModeLoopOff, kModeLoopNormal, kMode2D, kMode3D).
    int setMode(uint32_t mode);
    int getMode(uint32_t* mode);
    int setUserData(void* data);
    int getUserData(void** data);

private:
    friend class System;
    friend struct Mixer;
    Channel(System* system, uint32_t handle) : m_System(system), m_Handle(handle) {}
    System* m_System = nullptr;
    uint32_t m_Handle = 0;
};

// Callbacks.
typedef int (*FileOpenCallback)(const char* name, int unicode, uint32_t* fileSize, void** handle, void** userData);
typedef int (*FileCloseCallback)(void* handle, void* userData);
typedef int (*FileReadCallback)(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void* userData);
typedef int (*FileSeekCallback)(void* handle, uint32_t position, void* userData);
typedef int (*PCMReadCallback)(Sound* sound, void* data, uint32_t dataLength);
typedef int (*PCMSetPositionCallback)(Sound* sound, int subSound, uint32_t position, uint32_t positionType);
// The gain in [0, 1] of a 3D channel with the custom roll-off bit at a distance from the listener.
typedef float (*RolloffCallback)(Channel channel, float distance);
typedef int (*SystemCallback)(System* system, int type, void* data1, void* data2);
typedef void* (*MemoryAllocCallback)(unsigned int size, unsigned int type);
typedef void* (*MemoryReallocCallback)(void* block, unsigned int size, unsigned int type);
typedef void (*MemoryFreeCallback)(void* block, unsigned int type);

// What createSound needs beyond the name or data.
struct CreateSoundExInfo
{
    uint32_t length = 0;            // bytes of memory data, or of the file part to read
    uint32_t fileOffset = 0;        // where the data starts in the file
    int numChannels = 0;            // raw and user-created sounds
    int defaultFrequency = 0;       // raw and user-created sounds
    int format = kFormatNone;       // raw and user-created sounds
    uint32_t decodeBufferSize = 0;  // user-created sounds: bytes per read
    int suggestedSoundType = kSoundTypeUnknown;
    PCMReadCallback pcmReadCallback = nullptr;
    PCMSetPositionCallback pcmSetPosCallback = nullptr;
    void* userData = nullptr;
    FileOpenCallback userOpen = nullptr;
    FileCloseCallback userClose = nullptr;
    FileReadCallback userRead = nullptr;
    FileSeekCallback userSeek = nullptr;
    int audioQueuePolicy = 0;       // taken and ignored
};

// The state a DSP read callback gets: the unit itself.
struct DSPState
{
    DSP* instance;
    void* pluginData;
};
typedef int (*DSPReadCallback)(DSPState* state, float* inBuffer, float* outBuffer, uint32_t length, int inChannels,
                               int outChannels);
struct DSPDescription
{
    char name[32] = {};
    int channels = 0; // 0: the chain's own count
    DSPReadCallback read = nullptr;
    void* userData = nullptr;
};

// Reverb properties (the record of 20 four-byte fields) and a channel's reverb send.
struct ReverbProperties
{
    int instance;
    int environment;
    float envDiffusion;
    int room;
    int roomHF;
    int roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay;
    float modulationTime;
    float modulationDepth;
    float hfReference;
    float lfReference;
    float diffusion;
    float density;
    uint32_t flags;
};
struct ReverbChannelProperties
{
    int direct;
    int room;
    uint32_t flags;
    DSP* connectionPoint;
};

class Sound
{
public:
    int getDefaults(float* frequency, int* priority);
    int getFormat(int* type, int* format, int* channels, int* bits);
    int getLength(uint32_t* length, uint32_t timeUnit);
    int getMode(uint32_t* mode);
    int setMode(uint32_t mode);
    int getUserData(void** data);
    int setUserData(void* data);
    int release();

    // The kit's own record (AudioKitInternal.h).
    struct Data;
    Data* m_Data = nullptr;
    System* m_System;

private:
    friend class System;
    friend struct Mixer;
    explicit Sound(System* system) : m_System(system) {}
    ~Sound();
};

class ChannelGroup
{
public:
    int setVolume(float volume);
    int getVolume(float* volume);
    // Makes the group a child of this one, moving it from its old parent.
    int addGroup(ChannelGroup* group);
    // Appends the unit to this group's chain (units run in the order added), moving it from its old chain.
    int addDSP(DSP* dsp, void** connection);
    int getParentGroup(ChannelGroup** group);
    int getNumDSPs(int* count);
    int getDSP(int index, DSP** dsp);
    // The unit at the head of the group's chain (the last to run), null when the chain is empty.
    int getDSPHead(DSP** dsp);
    int getNumChannels(int* count);
    int getName(char* name, int length);
    // Its channels and child groups move to the master group.
    int release();

    // The kit's own record (AudioKitInternal.h).
    struct Data;
    Data* m_Data = nullptr;
    System* m_System;

private:
    friend class System;
    friend struct Mixer;
    explicit ChannelGroup(System* system) : m_System(system) {}
    ~ChannelGroup() = default;
};

class DSP
{
public:
    int setParameter(int index, float value);
    int getParameter(int index, float* value);
    int getNumParameters(int* count);
    int setActive(bool active);
    int getActive(bool* active);
    int setBypass(bool bypass);
    int getBypass(bool* bypass);
    int getType(int* type);
    // Takes the unit out of the chain that holds it.
    int remove();
    int getUserData(void** data);
    int setUserData(void* data);
    int release();

    // The kit's own record (AudioKitInternal.h).
    struct Data;
    Data* m_Data = nullptr;
    System* m_System;

private:
    friend class System;
    friend class ChannelGroup;
    friend struct Mixer;
    explicit DSP(System* system) : m_System(system) {}
    ~DSP();
};

class Reverb
{
public:
    int set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    int get3DAttributes(Vector* position, float* minDistance, float* maxDistance);
    int setProperties(const ReverbProperties* properties);
    int getProperties(ReverbProperties* properties);
    int setActive(bool active);
    int getActive(bool* active);
    int release();

private:
    friend class System;
    explicit Reverb(System* system) : m_System(system) {}
    System* m_System;
    Vector m_Position;
    float m_MinDistance = 1, m_MaxDistance = 100;
    ReverbProperties m_Properties{};
    bool m_Active = true;
};

class System
{
public:
    // Output drivers: ALSA devices that open (the one the output device name gives), 0 without one.
    int getNumDrivers(int* count);
    int getDriver(int* driver);
    int setDriver(int driver);
    // The capability bits and speaker mode the driver reports (stereo for every device here).
    int getDriverCaps(int driver, uint32_t* caps, int* minFrequency, int* speakerMode);
    // Why the last driver probe found no device ("No such file or directory"); empty when it found one.
    const char* getDriverProbeError() const;
    // The ALSA device the ALSA output opens ("default" unless set; "null" opens without a card). Before init.
    int setOutputDevice(const char* name);
    int setOutput(int output);
    int getOutput(int* output);
    int setSpeakerMode(int mode);
    int getSpeakerMode(int* mode);
    int setDSPBufferSize(uint32_t frames, int buffers);
    int getDSPBufferSize(uint32_t* frames, int* buffers);
    int setStreamBufferSize(uint32_t size, uint32_t timeUnit);
    // Starts the output. Extra driver data (a platform's session category record) is taken and ignored.
    int init(int maxChannels, uint32_t flags, void* extraDriverData);
    int setCallback(SystemCallback callback);
    int set3DRolloffCallback(RolloffCallback callback);
    int set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    int get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    int set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                const Vector* up);
    int get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up);
    int getMasterChannelGroup(ChannelGroup** group);
    int createChannelGroup(const char* name, ChannelGroup** group);
    // From a path (UTF-16 with kModeUnicode, else UTF-8), memory (kModeOpenMemory), user file callbacks
    // (exInfo's userOpen ...) or a PCM callback (kModeOpenUser).
    int createSound(const void* nameOrData, uint32_t mode, CreateSoundExInfo* exInfo, Sound** sound);
    int createDSP(const DSPDescription* description, DSP** dsp);
    int createDSPByType(int type, DSP** dsp);
    int createReverb(Reverb** reverb);
    // Plays on a free channel (index -1); a stream plays on one channel at a time, so a stream already
    // playing is taken from its old channel.
    int playSound(int channelIndex, Sound* sound, bool paused, Channel* channel);
    int playDSP(int channelIndex, DSP* dsp, bool paused, Channel* channel);
    int getSoftwareFormat(int* rate, int* format, int* outputChannels, int* maxInputChannels, int* bits);
    int getDSPClock(uint32_t* clockHi, uint32_t* clockLo);
    int getChannelsPlaying(int* count);
    int update();
    // Mixes frames into the buffer (interleaved stereo, may be null) on the caller's thread: the
    // capture output only.
    int mixCapture(float* buffer, uint32_t frames);
    int close();
    int release();

    // The kit's own record (AudioKitInternal.h).
    struct Impl;
    Impl* m_Impl;

private:
    friend int System_Create(System** system);
    System();
    ~System();
};

// Process-wide calls: memory routing (before System_Create), the debug level, system creation.
int Memory_Initialize(void* pool, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                      MemoryFreeCallback free, uint32_t memoryTypeFlags);
int Debug_SetLevel(int level);
int System_Create(System** system);

// Memory types handed to the memory callbacks.
enum MemoryType : uint32_t
{
    kMemoryNormal = 0,
    kMemoryStreamFile = 1,
    kMemoryStreamDecode = 2,
    kMemorySampleData = 4,
    kMemoryDSPBuffer = 8,
};
} // namespace AudioKit
