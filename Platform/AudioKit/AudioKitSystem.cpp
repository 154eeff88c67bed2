/*
 * Creates the audio system, keeps its settings and makes and starts whatever it plays. Settings,
 * object lists and channel slots live in the System's Impl behind one lock, which the mixer thread
 * also takes for each block. init builds the master group and then picks an output: ALSA and
 * silent mix on a thread of their own, while capture mixes only when mixCapture asks. createSound
 * turns memory, files or callbacks into float samples, and playSound and playDSP put a source into
 * a slot. close ends playback and the groups but leaves sounds, DSPs and reverbs, which release
 * deletes along with the system.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Memory hooks shared by the whole process; null means plain malloc and free. They are atomic
// because KitAlloc and KitFree read them without a lock.
std::atomic<MemoryAllocCallback> gAlloc{nullptr};
std::atomic<MemoryReallocCallback> gRealloc{nullptr};
std::atomic<MemoryFreeCallback> gFree{nullptr};
std::atomic<int> gDebugLevel{0};

// Stops at the first zero unit; null text gives an empty string. Example: the pair D83D DE00
// becomes code point 1F600 and comes out as F0 9F 98 80.
std::string Utf16ToUtf8(const uint16_t* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
    {
        uint32_t c = *text;
        // Reading text[1] stays inside the string: *text is not the terminator, so the terminator
        // is the furthest it can reach. The pre-increment eats the low half, so the loop's own
        // step moves past the pair. A surrogate without its partner drops through to the
        // three-byte case.
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*++text - 0xDC00);
        // Shifts bind tighter than & and |, so these read as 0xE0 | (c >> 12) and (c >> 6) & 0x3F.
        // Example: 20AC gives E2 82 AC.
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
            out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
        else if (c < 0x10000)
            out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
        else
            out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F)), out += char(0x80 | (c >> 6 & 0x3F)),
                out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// The decoded samples of a layout in a new sound's data.
int FillSamples(Sound::Data& data, const PCMLayout& layout)
{
    // Counts single samples over all channels, not frames: 1000 stereo frames make 2000.
    const size_t count = layout.frames * size_t(layout.channels);
    if (count > (size_t(1) << 31))
        return kErrMemory;
    // A layout without frames is no error: samples stays null and the sound is made with zero
    // frames. Nothing is written to data until the allocation has succeeded.
    float* samples = count != 0 ? static_cast<float*>(KitAlloc(count * sizeof(float), kMemorySampleData)) : nullptr;
    if (count != 0 && samples == nullptr)
        return kErrMemory;
    ConvertToFloat(layout, samples);
    data.samples = samples;
    data.frames = layout.frames;
    data.channels = layout.channels;
    data.frequency = layout.frequency;
    data.type = layout.type;
    data.format = layout.format;
    data.bits = layout.bits;
    return kOK;
}

// Everything the user file callbacks hand over until the end, a wait or a failure.
int ReadThroughCallbacks(const void* name, const CreateSoundExInfo& info, std::vector<uint8_t>* bytes)
{
    // The size reported by userOpen is not relied on; the loop below reads until the callback
    // reports an end.
    uint32_t size = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    int result = info.userOpen(static_cast<const char*>(name), 0, &size, &handle, &userData);
    if (result != kOK)
        return result;
    // At most 1 GiB is gathered, so a callback that never ends cannot grow the vector without
    // bound.
    const size_t limit = size_t(1) << 30;
    uint8_t chunk[16384];
    for (;;)
    {
        uint32_t got = 0;
        // With no read callback the source counts as ended at once, which yields zero bytes and
        // kOK.
        result = info.userRead != nullptr ? info.userRead(handle, chunk, sizeof(chunk), &got, userData) : kErrFileEOF;
        // The callback's count is clamped to the chunk, or the insert below would read past the
        // array.
        got = std::min<uint32_t>(got, sizeof(chunk));
        // Drops the chunk that would pass the limit and leaves through the break, so userClose
        // still runs.
        if (bytes->size() + got > limit)
            got = 0, result = kErrMemory;
        // Appended before the result is looked at, because a last read may deliver bytes together
        // with kErrFileEOF.
        bytes->insert(bytes->end(), chunk, chunk + got);
        if (result != kOK || got == 0)
            break;
    }
    if (info.userClose != nullptr)
        info.userClose(handle, userData);
    // A source that is not ready after giving some bytes is decoded with what it gave; with none
    // at all, kErrNotReady goes back to the caller.
    if (result == kErrFileEOF || (result == kErrNotReady && !bytes->empty()) || result == kOK)
        return kOK;
    return result;
}



} // namespace

// Takes the DSP out of its owner's list and clears the back pointer, so both sides agree. Does
// nothing for a DSP without an owner. It takes no lock itself; playDSP calls it with the system's
// lock held.
void DetachDSP(DSP* dsp)
{
    DSP::Data& d = *dsp->m_Data;
    if (d.owner == nullptr)
        return;
    std::vector<DSP*>& list = d.owner->m_Data->dsps;
    list.erase(std::remove(list.begin(), list.end(), dsp), list.end());
    d.owner = nullptr;
}

// The hook is loaded once into a local, so the pointer tested is the one called. Release the block
// with KitFree while the same hooks are set. Returns null when malloc fails.
void* KitAlloc(size_t size, uint32_t type)
{
    if (MemoryAllocCallback alloc = gAlloc.load())
        return alloc(unsigned(size), type);
    return std::malloc(size);
}

// Null is dropped here and never reaches the user's hook. The type should match the one given to
// KitAlloc, as the hook receives it.
void KitFree(void* block, uint32_t type)
{
    if (block == nullptr)
        return;
    if (MemoryFreeCallback free = gFree.load())
        return free(block, type);
    std::free(block);
}

// Returns string literals, so the caller never frees them. Codes from 1 to 95 without a text of
// their own get the general message; negative or larger ones are unknown.
const char* ErrorString(int result)
{
    switch (result)
    {
    case kOK: return "No errors.";
    case kErrChannelAlloc: return "No free channel to play on.";
    case kErrFileBad: return "The sound data is damaged or truncated.";
    case kErrFileCouldNotSeek: return "Cannot seek to that position in the data.";
    case kErrFileEOF: return "End of the data reached.";
    case kErrFileNotFound: return "The file was not found.";
    case kErrFormat: return "Unsupported sound format.";
    case kErrInitialized: return "Not allowed once the system is initialised.";
    case kErrInvalidHandle: return "Invalid handle: the channel has ended or was taken.";
    case kErrInvalidParam: return "An invalid parameter was passed.";
    case kErrMemory: return "Not enough memory.";
    case kErrNotReady: return "The data is not ready yet.";
    case kErrOutputInit: return "The output device could not be opened.";
    case kErrUninitialized: return "The system is not initialised.";
    default: break;
    }
    if (result > 0 && result <= 95)
        return "Audio kit error.";
    return "Unknown error.";
}

// Call before the first allocation: a block is freed through whichever hook is set at that moment,
// not the one that made it.
int Memory_Initialize(void*, int, MemoryAllocCallback alloc, MemoryReallocCallback realloc, MemoryFreeCallback free,
                      uint32_t)
{
    // Alloc and free come as a pair or both null, or blocks from one allocator would be given to
    // the other.
    if ((alloc == nullptr) != (free == nullptr))
        return kErrInvalidParam;
    gAlloc.store(alloc);
    gRealloc.store(realloc);
    gFree.store(free);
    return kOK;
}

int Debug_SetLevel(int level)
{
    gDebugLevel.store(level);
    return kOK;
}

// The caller owns the system and ends it with release, which deletes it. The system still needs
// init before it plays.
int System_Create(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    // Silences ALSA's own error printing before any device is probed; repeated calls do nothing.
    QuietALSAMessages();
    *system = new System();
    return kOK;
}

System::System() : m_Impl(new Impl()) {}
// Frees only the Impl. Stopping the output and deleting sounds, DSPs and reverbs is the work of
// release, which must have run by then.
System::~System() { delete m_Impl; }

// ----- System -----

int System::getNumDrivers(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    // The name is copied under the lock and the probe runs without it, since opening a device can
    // take a while and the mixer thread needs that lock for each block.
    std::string device;
    {
        Lock lock(m_Impl->lock);
        device = m_Impl->deviceName;
    }
    std::string error;
    const bool found = ProbeALSADevice(device, &error);
    Lock lock(m_Impl->lock);
    // Keeps the reason for a failed probe for getDriverProbeError; a successful one clears it. The
    // count is 0 or 1, as only the chosen device is tried, and a missing device is still kOK.
    m_Impl->probeError = found ? std::string() : error;
    *count = found ? 1 : 0;
    return kOK;
}

// Points into the stored string, so copy the text if it must outlast the next getNumDrivers, a
// failed init or the system itself.
const char* System::getDriverProbeError() const { return m_Impl->probeError.c_str(); }

int System::getDriver(int* driver)
{
    Lock lock(m_Impl->lock);
    if (driver != nullptr)
        *driver = m_Impl->driver;
    return kOK;
}

// Takes any index from 0 up, also after init, unlike setOutput and setOutputDevice.
int System::setDriver(int driver)
{
    Lock lock(m_Impl->lock);
    if (driver < 0)
        return kErrInvalidParam;
    m_Impl->driver = driver;
    return kOK;
}

// Gives the same answer for every driver index: no caps, the fixed output rate and stereo.
int System::getDriverCaps(int, uint32_t* caps, int* minFrequency, int* speakerMode)
{
    if (caps != nullptr)
        *caps = 0;
    if (minFrequency != nullptr)
        *minFrequency = kOutputRate;
    if (speakerMode != nullptr)
        *speakerMode = kSpeakerModeStereo;
    return kOK;
}

// Refused while initialised, since init copies the name when it opens the device. After close it
// can be changed again.
int System::setOutputDevice(const char* name)
{
    Lock lock(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    if (name == nullptr || *name == 0)
        return kErrInvalidParam;
    m_Impl->deviceName = name;
    return kOK;
}

int System::setOutput(int output)
{
    Lock lock(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    if (output != kOutputAuto && output != kOutputSilent && output != kOutputCapture && output != kOutputALSA)
        return kErrInvalidParam;
    m_Impl->output = output;
    return kOK;
}

// Before init this is the requested output, which may be kOutputAuto; afterwards it is the one
// auto was resolved to.
int System::getOutput(int* output)
{
    Lock lock(m_Impl->lock);
    if (output != nullptr)
        *output = m_Impl->initialized ? m_Impl->runningOutput : m_Impl->output;
    return kOK;
}

int System::setSpeakerMode(int mode)
{
    Lock lock(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    if (mode < 0 || mode > kMaxSpeakerMode)
        return kErrInvalidParam;
    m_Impl->speakerMode = mode;
    return kOK;
}

int System::getSpeakerMode(int* mode)
{
    Lock lock(m_Impl->lock);
    if (mode != nullptr)
        *mode = m_Impl->speakerMode;
    return kOK;
}

// The sizes are frozen while initialised: the mixer thread reads them once at its start and sizes
// its buffer by them.
int System::setDSPBufferSize(uint32_t frames, int buffers)
{
    Lock lock(m_Impl->lock);
    if (m_Impl->initialized)
        return kErrInitialized;
    // A power of two shares no bit with the number below it: 1024 & 1023 is 0 and passes, 1000 &
    // 999 is 992 and is refused. The lower bound already rules out zero.
    if (frames < 64 || frames > 8192 || (frames & (frames - 1)) != 0 || buffers < 2 || buffers > 16)
        return kErrInvalidParam;
    m_Impl->blockFrames = frames;
    m_Impl->numBuffers = buffers;
    return kOK;
}

int System::getDSPBufferSize(uint32_t* frames, int* buffers)
{
    Lock lock(m_Impl->lock);
    if (frames != nullptr)
        *frames = m_Impl->blockFrames;
    if (buffers != nullptr)
        *buffers = m_Impl->numBuffers;
    return kOK;
}

int System::setStreamBufferSize(uint32_t size, uint32_t timeUnit)
{
    Lock lock(m_Impl->lock);
    if (size == 0 || (timeUnit != kTimeUnitRawBytes && timeUnit != kTimeUnitMS && timeUnit != kTimeUnitPCM &&
                      timeUnit != kTimeUnitPCMBytes))
        return kErrInvalidParam;
    m_Impl->streamBufferSize = size;
    return kOK;
}

// Makes the state the mixer needs, then starts the output, then marks the system initialised. A
// failed start is rolled back so that init can be called again.
int System::init(int maxChannels, uint32_t, void*)
{
    // Held to the end so that init and close cannot overlap. It is always taken before the state
    // lock, which is held only in short stretches because the new mixer thread wants it too.
    std::lock_guard<std::mutex> outputLock(m_Impl->outputLock);
    int output;
    std::string device;
    {
        Lock lock(m_Impl->lock);
        if (m_Impl->initialized)
            return kErrInitialized;
        if (maxChannels < 1 || maxChannels > kMaxChannels)
            return kErrInvalidParam;
        m_Impl->maxChannels = maxChannels;
        // Group, clock and leftovers are set up before any driver starts, because the ALSA thread
        // begins mixing inside StartALSAOutput.
        m_Impl->master = new ChannelGroup(this);
        m_Impl->master->m_Data = new ChannelGroup::Data();
        m_Impl->master->m_Data->name = "master";
        m_Impl->groups.push_back(m_Impl->master);
        m_Impl->clock.store(0);
        m_Impl->leftover.clear();
        m_Impl->leftoverAt = 0;
        output = m_Impl->output;
        device = m_Impl->deviceName;
    }
    std::string error;
    // Auto falls back to silence when the probe fails, so a machine without a sound device still
    // initialises. Asking for ALSA outright fails instead.
    if (output == kOutputAuto)
        output = ProbeALSADevice(device, &error) ? kOutputALSA : kOutputSilent;
    OutputDriver* driver = nullptr;
    if (output == kOutputALSA)
    {
        driver = StartALSAOutput(*this, device, &error);
        if (driver == nullptr)
        {
            // Undoes the setup above. Only the master can be in the list, since createChannelGroup
            // refuses to work before initialisation.
            Lock lock(m_Impl->lock);
            m_Impl->probeError = error;
            m_Impl->groups.clear();
            delete m_Impl->master->m_Data;
            delete m_Impl->master;
            m_Impl->master = nullptr;
            return kErrOutputInit;
        }
    }
    {
        Lock lock(m_Impl->lock);
        m_Impl->runningOutput = output;
        m_Impl->initialized = true;
    }
    // Capture starts no driver and leaves the pointer null; its blocks are mixed inside
    // mixCapture.
    if (output == kOutputSilent)
        driver = StartSilentOutput(*this);
    m_Impl->driverOutput = driver;
    return kOK;
}

int System::setCallback(SystemCallback callback)
{
    Lock lock(m_Impl->lock);
    m_Impl->callback = callback;
    return kOK;
}

int System::set3DRolloffCallback(RolloffCallback callback)
{
    Lock lock(m_Impl->lock);
    m_Impl->rolloff = callback;
    return kOK;
}

int System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    Lock lock(m_Impl->lock);
    // Written as negated comparisons so that NaN is refused too, as every comparison with it is
    // false. Nothing is stored unless all three values pass.
    if (!(dopplerScale >= 0) || !(distanceFactor > 0) || !(rolloffScale >= 0))
        return kErrInvalidParam;
    m_Impl->dopplerScale = dopplerScale;
    m_Impl->distanceFactor = distanceFactor;
    m_Impl->rolloffScale = rolloffScale;
    return kOK;
}

int System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    Lock lock(m_Impl->lock);
    if (dopplerScale != nullptr)
        *dopplerScale = m_Impl->dopplerScale;
    if (distanceFactor != nullptr)
        *distanceFactor = m_Impl->distanceFactor;
    if (rolloffScale != nullptr)
        *rolloffScale = m_Impl->rolloffScale;
    return kOK;
}

// There is one listener, index 0. A null pointer leaves that vector as it was, so a caller can
// update the position alone. The vectors are stored as given, without normalising.
int System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                    const Vector* up)
{
    Lock lock(m_Impl->lock);
    if (listener != 0)
        return kErrInvalidParam;
    if (position != nullptr)
        m_Impl->listenerPosition = *position;
    if (velocity != nullptr)
        m_Impl->listenerVelocity = *velocity;
    if (forward != nullptr)
        m_Impl->listenerForward = *forward;
    if (up != nullptr)
        m_Impl->listenerUp = *up;
    return kOK;
}

int System::get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up)
{
    Lock lock(m_Impl->lock);
    if (listener != 0)
        return kErrInvalidParam;
    if (position != nullptr)
        *position = m_Impl->listenerPosition;
    if (velocity != nullptr)
        *velocity = m_Impl->listenerVelocity;
    if (forward != nullptr)
        *forward = m_Impl->listenerForward;
    if (up != nullptr)
        *up = m_Impl->listenerUp;
    return kOK;
}

// Before init and after close there is no master: the caller gets null and kErrUninitialized.
int System::getMasterChannelGroup(ChannelGroup** group)
{
    Lock lock(m_Impl->lock);
    if (group == nullptr)
        return kErrInvalidParam;
    *group = m_Impl->master;
    return m_Impl->master != nullptr ? kOK : kErrUninitialized;
}

// The group hangs below the master and belongs to the system: close deletes it, so its pointer
// must not be used after that.
int System::createChannelGroup(const char* name, ChannelGroup** group)
{
    Lock lock(m_Impl->lock);
    if (group == nullptr)
        return kErrInvalidParam;
    *group = nullptr;
    if (!m_Impl->initialized)
        return kErrUninitialized;
    ChannelGroup* made = new ChannelGroup(this);
    made->m_Data = new ChannelGroup::Data();
    made->m_Data->name = name != nullptr ? name : "";
    made->m_Data->parent = m_Impl->master;
    m_Impl->master->m_Data->children.push_back(made);
    m_Impl->groups.push_back(made);
    *group = made;
    return kOK;
}

namespace
{
// A user sound's format from the info: its channels, rate and sample format, and how much one read
// fills.
int TakeUserFormat(const CreateSoundExInfo& info, uint32_t mode, Sound::Data& data)
{
    // A zero from BytesPerSample marks a format that cannot be read as plain samples.
    if (info.numChannels < 1 || info.numChannels > kMaxDecodeChannels || info.defaultFrequency < 1 ||
        info.defaultFrequency > kMaxDecodeFrequency || BytesPerSample(info.format) == 0)
        return kErrInvalidParam;
    data.channels = info.numChannels;
    data.frequency = info.defaultFrequency;
    data.format = data.userFormat = info.format;
    data.bits = BytesPerSample(info.format) * 8;
    data.type = kSoundTypeRaw;
    data.pcmRead = info.pcmReadCallback;
    // Bytes asked for per callback: 4096 by default, at most 1 MiB. It is never zero, which
    // createSound's fill loop needs to move forward.
    data.decodeBytes = info.decodeBufferSize != 0 ? std::min<uint32_t>(info.decodeBufferSize, 1u << 20) : 4096;
    // Without a length there is nothing to fill in advance, so such a sound is fed while it plays
    // even if no stream was asked for.
    if ((mode & kModeCreateStream) != 0 || info.length == 0)
        data.userStream = true;
    return kOK;
}

// The file's bytes from the info's offset, at most its length (0: to the end).
int ReadSoundFile(const void* name, uint32_t mode, const CreateSoundExInfo& info, std::vector<uint8_t>& bytes)
{
    const std::string path = (mode & kModeUnicode) != 0 ? Utf16ToUtf8(static_cast<const uint16_t*>(name))
                                                      : std::string(name != nullptr ? static_cast<const char*>(name) : "");
    // A null or empty name ends here as kErrFileNotFound.
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return kErrFileNotFound;
    std::fseek(file, 0, SEEK_END);
    const long fileSize = std::ftell(file);
    size_t length = info.length;
    // For a file of 1000 bytes and offset 200, length 0 or 900 both give 800, and 500 stays 500.
    // An offset past the end gives no bytes. Testing the offset first keeps the unsigned
    // subtraction from wrapping.
    if (fileSize < 0 || info.fileOffset > size_t(fileSize))
        length = 0;
    else if (length == 0 || length > size_t(fileSize) - info.fileOffset)
        length = size_t(fileSize) - info.fileOffset;
    bytes.resize(length);
    std::fseek(file, long(info.fileOffset), SEEK_SET);
    // Shrinks to what was really read, so a short read leaves no zero bytes at the end.
    bytes.resize(std::fread(bytes.data(), 1, length, file));
    std::fclose(file);
    return kOK;
}

// The sound's bytes: in memory, through the user's file callbacks, or from the named file.
int ReadSoundSource(const void* nameOrData, uint32_t mode, const CreateSoundExInfo& info, std::vector<uint8_t>& bytes,
                    const uint8_t*& source, size_t& size)
{
    // Memory sounds are not copied here: source is the caller's own block, which must stay valid
    // until decoding is done.
    if ((mode & (kModeOpenMemory | kModeOpenMemoryPoint)) != 0)
    {
        if (nameOrData == nullptr && info.length != 0)
            return kErrInvalidParam;
        source = static_cast<const uint8_t*>(nameOrData);
        size = info.length;
        return kOK;
    }
    const int result = info.userOpen != nullptr ? ReadThroughCallbacks(nameOrData, info, &bytes)
                                                : ReadSoundFile(nameOrData, mode, info, bytes);
    if (result != kOK)
        return result;
    // Taken only after reading has finished, as the vector may move while it grows. It must not
    // change until the decoder is through with source.
    source = bytes.data();
    size = bytes.size();
    return kOK;
}

// Raw samples as the info describes them, or a container read by its header; MPEG and Vorbis are not
// decoded here.
int DecodeSound(const uint8_t* source, size_t size, uint32_t mode, const CreateSoundExInfo& info, Sound::Data& data)
{
    PCMLayout layout;
    int result = kOK;
    if ((mode & kModeOpenRaw) != 0)
        result = ParseRaw(source, size, info.format, info.numChannels, info.defaultFrequency, &layout);
    else if (info.suggestedSoundType == kSoundTypeMPEG || info.suggestedSoundType == kSoundTypeOggVorbis)
        result = kErrFormat;
    else
        result = ParseAny(source, size, info.suggestedSoundType, &layout);
    // FillSamples writes into a block of its own, so the sound does not need the source bytes
    // afterwards.
    if (result == kOK)
        result = FillSamples(data, layout);
    return result;
}
} // namespace

// Reads and decodes into a local Data without the lock and takes it only to publish the result, so
// a slow file does not hold up mixing. On failure *sound is null. Works before init, and the sound
// lives until release unless it is ended earlier.
int System::createSound(const void* nameOrData, uint32_t mode, CreateSoundExInfo* exInfo, Sound** sound)
{
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = nullptr;
    // A copy, so the caller's struct stays unchanged and a null one means the defaults.
    CreateSoundExInfo info = exInfo != nullptr ? *exInfo : CreateSoundExInfo();
    Sound::Data data;
    data.mode = mode;
    data.userData = info.userData;
    std::vector<uint8_t> bytes;
    int result = kOK;
    if ((mode & kModeOpenUser) != 0)
    {
        result = TakeUserFormat(info, mode, data);
        if (result != kOK)
            return result;
        if (!data.userStream)
        {
            // A sample fed once: the callback fills the whole length now.
            const uint32_t length = std::min<uint32_t>(info.length, 1u << 28);
            // Zeroed first, so any part the callback leaves unwritten has a defined value.
            bytes.assign(length, 0);
            if (info.pcmReadCallback != nullptr)
            {
                // The callback expects a Sound, but the real one does not exist yet. This one only
                // borrows data.
                Sound probe(this);
                probe.m_Data = &data;
                // A length of 10000 with 4096 per read asks for 4096, 4096 and then 1808 bytes.
                for (uint32_t at = 0; at < length; at += data.decodeBytes)
                    info.pcmReadCallback(&probe, bytes.data() + at, std::min(data.decodeBytes, length - at));
                // Takes the borrowed data back before probe goes out of scope, since it is still
                // filled below and moved into the real sound.
                probe.m_Data = nullptr;
            }
            PCMLayout layout;
            result = ParseRaw(bytes.data(), bytes.size(), info.format, info.numChannels, info.defaultFrequency, &layout);
            if (result == kOK)
                result = FillSamples(data, layout);
            if (result != kOK)
                return result;
        }
    }
    else
    {
        const uint8_t* source = nullptr;
        size_t size = 0;
        result = ReadSoundSource(nameOrData, mode, info, bytes, source, size);
        if (result == kOK)
            result = DecodeSound(source, size, mode, info, data);
        if (result != kOK)
            return result;
    }
    Lock lock(m_Impl->lock);
    Sound* made = new Sound(this);
    made->m_Data = new Sound::Data(std::move(data));
    m_Impl->sounds.push_back(made);
    *sound = made;
    return kOK;
}

// Allowed before init. The description is copied, so the caller's struct may go away, but what its
// pointers refer to must last as long as the DSP needs it.
int System::createDSP(const DSPDescription* description, DSP** dsp)
{
    Lock lock(m_Impl->lock);
    if (description == nullptr || dsp == nullptr)
        return kErrInvalidParam;
    DSP* made = new DSP(this);
    made->m_Data = new DSP::Data(0);
    made->m_Data->description = *description;
    made->m_Data->userData = description->userData;
    m_Impl->dsps.push_back(made);
    *dsp = made;
    return kOK;
}

int System::createDSPByType(int type, DSP** dsp)
{
    Lock lock(m_Impl->lock);
    if (dsp == nullptr)
        return kErrInvalidParam;
    *dsp = nullptr;
    // A throwaway effect tells whether the type is known before anything is allocated or listed.
    Effect probe(type);
    if (!probe.IsValid())
        return kErrInvalidParam;
    DSP* made = new DSP(this);
    made->m_Data = new DSP::Data(type);
    made->m_Data->type = type;
    m_Impl->dsps.push_back(made);
    *dsp = made;
    return kOK;
}

// Needs an initialised system, yet the object stays past close and is deleted by release.
int System::createReverb(Reverb** reverb)
{
    Lock lock(m_Impl->lock);
    if (reverb == nullptr)
        return kErrInvalidParam;
    *reverb = nullptr;
    if (!m_Impl->initialized)
        return kErrUninitialized;
    Reverb* made = new Reverb(this);
    m_Impl->reverbs.push_back(made);
    *reverb = made;
    return kOK;
}

namespace
{
// A free slot, else the least important playback when it matters no more than a new one (priority
// 128; larger numbers matter less), else -1.
int FreeSlot(System& system)
{
    // Expects the caller to hold the lock. With all slots used and priorities 100, 128, 200, 200,
    // slot 2 is taken: 100 is protected and the strict comparison keeps the first of equals. If
    // every priority is below 128 the result is -1.
    System::Impl& impl = *system.m_Impl;
    int weakest = -1;
    for (int i = 0; i < impl.maxChannels; ++i)
    {
        if (!impl.slots[i].used)
            return i;
        if (impl.slots[i].priority >= 128 && (weakest < 0 || impl.slots[i].priority > impl.slots[weakest].priority))
            weakest = i;
    }
    // Ends the old playback before the caller writes its own into the slot.
    if (weakest >= 0)
        Mixer::StopSlot(system, weakest);
    return weakest;
}
} // namespace

int System::playSound(int channelIndex, Sound* sound, bool paused, Channel* channel)
{
    Lock lock(m_Impl->lock);
    // Cleared first, so a failed call never leaves an old handle in the caller's variable.
    if (channel != nullptr)
        *channel = Channel();
    if (sound == nullptr || sound->m_System != this || channelIndex < -1 || channelIndex >= m_Impl->maxChannels)
        return kErrInvalidParam;
    if (!m_Impl->initialized)
        return kErrUninitialized;
    Sound::Data& data = *sound->m_Data;
    const bool stream = (data.mode & kModeCreateStream) != 0 || data.userStream;
    // A stream remembers a single playing slot and one fifo, so starting it again ends its earlier
    // playback. Other sounds may play in several slots at once.
    if (stream && data.playingSlot >= 0)
        Mixer::StopSlot(*this, data.playingSlot);
    // A slot asked for by number is taken whatever its priority; only -1 goes through FreeSlot.
    if (channelIndex >= 0)
        Mixer::StopSlot(*this, channelIndex);
    const int index = channelIndex >= 0 ? channelIndex : FreeSlot(*this);
    if (index < 0)
        return kErrChannelAlloc;
    ChannelSlot& slot = m_Impl->slots[index];
    slot.used = true;
    slot.sound = sound;
    slot.group = m_Impl->master;
    slot.frequency = float(data.frequency);
    // Only the loop and 2D/3D bits matter to playback; the flags on how the sound was opened are
    // left out. With neither dimension set it plays as 2D.
    slot.mode = data.mode & (kModeLoopOff | kModeLoopNormal | kMode2D | kMode3D);
    if ((slot.mode & (kMode2D | kMode3D)) == 0)
        slot.mode |= kMode2D;
    slot.paused = paused;
    if (stream)
    {
        data.playingSlot = index;
        // Drops what was buffered for the previous playback, so the fifo and its base start again
        // from zero.
        if (data.userStream)
            data.fifo.clear(), data.fifoBase = 0;
    }
    // The slot index sits in the low 7 bits and the generation above it: generation 3 and slot 5
    // give 389. A handle thus names one use of a slot, not just the slot.
    if (channel != nullptr)
        *channel = Channel(this, (slot.generation << 7) | uint32_t(index));
    return kOK;
}

int System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel* channel)
{
    Lock lock(m_Impl->lock);
    if (channel != nullptr)
        *channel = Channel();
    if (dsp == nullptr || dsp->m_System != this || channelIndex < -1 || channelIndex >= m_Impl->maxChannels)
        return kErrInvalidParam;
    if (!m_Impl->initialized)
        return kErrUninitialized;
    // A DSP plays in one slot at a time, so playing it again moves it.
    if (dsp->m_Data->playingSlot >= 0)
        Mixer::StopSlot(*this, dsp->m_Data->playingSlot);
    if (channelIndex >= 0)
        Mixer::StopSlot(*this, channelIndex);
    const int index = channelIndex >= 0 ? channelIndex : FreeSlot(*this);
    if (index < 0)
        return kErrChannelAlloc;
    // A DSP that plays as a source leaves its owner's list. This waits until a slot is certain, so
    // kErrChannelAlloc leaves it attached.
    DetachDSP(dsp);
    ChannelSlot& slot = m_Impl->slots[index];
    slot.used = true;
    slot.dsp = dsp;
    slot.group = m_Impl->master;
    slot.mode = kModeLoopOff | kMode2D;
    slot.paused = paused;
    dsp->m_Data->playingSlot = index;
    if (channel != nullptr)
        *channel = Channel(this, (slot.generation << 7) | uint32_t(index));
    return kOK;
}

int System::getSoftwareFormat(int* rate, int* format, int* outputChannels, int* maxInputChannels, int* bits)
{
    if (rate != nullptr)
        *rate = kOutputRate;
    if (format != nullptr)
        *format = kFormatPCMFloat;
    if (outputChannels != nullptr)
        *outputChannels = 2;
    if (maxInputChannels != nullptr)
        *maxInputChannels = 2;
    if (bits != nullptr)
        *bits = 32;
    return kOK;
}

int System::getDSPClock(uint32_t* clockHi, uint32_t* clockLo)
{
    // Read without the lock, so the caller does not wait for a block being mixed.
    uint64_t clock = m_Impl->clock.load(std::memory_order_relaxed);
    if (m_Impl->runningOutput == kOutputCapture)
    {
        // The capture's clock is what the caller has taken, not the block mixed ahead of it.
        Lock lock(m_Impl->lock);
        // Read again under the lock so that clock and leftovers belong together. Leftovers count
        // floats, two per frame: with the clock at 1024, 2048 floats mixed and 200 taken, 924
        // frames are waiting and the result is 100.
        clock = m_Impl->clock.load(std::memory_order_relaxed) - (m_Impl->leftover.size() - m_Impl->leftoverAt) / 2;
    }
    if (clockHi != nullptr)
        *clockHi = uint32_t(clock >> 32);
    if (clockLo != nullptr)
        *clockLo = uint32_t(clock);
    return kOK;
}

// Counts used slots, so paused playbacks are included.
int System::getChannelsPlaying(int* count)
{
    Lock lock(m_Impl->lock);
    int playing = 0;
    for (const ChannelSlot& slot : m_Impl->slots)
        playing += slot.used ? 1 : 0;
    if (count != nullptr)
        *count = playing;
    return kOK;
}

// Mixes nothing; it only tells whether the system is initialised.
int System::update()
{
    Lock lock(m_Impl->lock);
    return m_Impl->initialized ? kOK : kErrUninitialized;
}

int System::mixCapture(float* buffer, uint32_t frames)
{
    Lock lock(m_Impl->lock);
    if (!m_Impl->initialized)
        return kErrUninitialized;
    if (m_Impl->runningOutput != kOutputCapture)
        return kErrInvalidParam;
    // Both sizes count floats, two per frame. With blocks of 512 frames, a request for 700 takes
    // all 1024 floats of one block and 376 of the next, leaving 648 for the next call.
    const size_t block = size_t(m_Impl->blockFrames) * 2;
    size_t wanted = size_t(frames) * 2;
    while (wanted > 0)
    {
        // Mixes only once the previous block is used up, so requests of any size join without a
        // gap.
        if (m_Impl->leftoverAt >= m_Impl->leftover.size())
        {
            m_Impl->leftover.resize(block);
            m_Impl->leftoverAt = 0;
            Mixer::MixBlock(*this, m_Impl->leftover.data());
        }
        const size_t take = std::min(wanted, m_Impl->leftover.size() - m_Impl->leftoverAt);
        // A null buffer still moves the capture forward, which skips that much sound.
        if (buffer != nullptr)
        {
            std::memcpy(buffer, m_Impl->leftover.data() + m_Impl->leftoverAt, take * sizeof(float));
            buffer += take;
        }
        m_Impl->leftoverAt += take;
        wanted -= take;
    }
    return kOK;
}

// Stops the output, then the playbacks, then deletes the groups. Calling it again, or before init,
// is harmless and returns kOK. init may follow, with the sounds and DSPs still there.
int System::close()
{
    {
        // The driver is stopped before the state lock is taken: Stop joins the mixer thread, which
        // needs that lock to finish its block, so holding it here would deadlock.
        std::lock_guard<std::mutex> outputLock(m_Impl->outputLock);
        if (m_Impl->driverOutput != nullptr)
        {
            m_Impl->driverOutput->Stop();
            // Only after the join, because the destructor closes the device the thread writes to.
            delete m_Impl->driverOutput;
            m_Impl->driverOutput = nullptr;
        }
    }
    Lock lock(m_Impl->lock);
    if (!m_Impl->initialized)
        return kOK;
    for (int i = 0; i < kMaxChannels; ++i)
        Mixer::StopSlot(*this, i);
    // DSPs outlive the groups, so their owner pointers are cleared before the groups go; otherwise
    // a later DetachDSP would reach into a deleted one.
    for (DSP* dsp : m_Impl->dsps)
        dsp->m_Data->owner = nullptr;
    for (ChannelGroup* group : m_Impl->groups)
    {
        delete group->m_Data;
        delete group;
    }
    m_Impl->groups.clear();
    m_Impl->master = nullptr;
    m_Impl->initialized = false;
    return kOK;
}

int System::release()
{
    // Comes first so that no thread or slot still uses the objects deleted below.
    close();
    {
        // The inner block matters: the lock lives in the Impl, which delete this destroys, so it
        // has to be released before that.
        Lock lock(m_Impl->lock);
        for (Sound* sound : m_Impl->sounds)
            delete sound;
        for (DSP* dsp : m_Impl->dsps)
            delete dsp;
        for (Reverb* reverb : m_Impl->reverbs)
            delete reverb;
        m_Impl->sounds.clear();
        m_Impl->dsps.clear();
        m_Impl->reverbs.clear();
    }
    // The system and every pointer it handed out are invalid from here on.
    delete this;
    return kOK;
}

} // namespace AudioKit
