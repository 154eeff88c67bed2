/*
 * Turns a clip's audio into playable sounds and channels. The audio may come from bytes in memory,
 * a resource file, a download, a queue of PCM data or a script callback; the source flags decide
 * which, and GetMode and CreateSound test them in the same order. LoadSound builds the sound and
 * reads its properties back, and CreateChannel then hands out channels, reusing or adding stream
 * instances where needed. The static callbacks feed the sound while it plays, and the PCM queue is
 * shared with them under m_StreamMutex.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/ModuleInterfaces/AudioDownload.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Transfers without a GetTargetPlatform method compile to 0 and so take the general layout in
// Transfer.
template<class T>
int ClipTargetPlatform(T& transfer)
{
    if constexpr (requires { transfer.GetTargetPlatform(); })
        return transfer.GetTargetPlatform();
    else
        return 0;
}

// In terms of the extension table below these are it, mod, mp2/mp3, s3m and xm.
bool IsTrackerOrMPEG(int type) { return type == 10 || type == 12 || type == 13 || type == 17 || type == 21; }

// What a download stream's callbacks keep: the download, the read position and the size estimate.
struct DownloadReadRecord
{
    AudioDownload* download;
    uint32_t position;
    uint32_t size;
};

// Returns the lower-case extension without its dot, or an empty string. For "a/Song.MP3?v=2" the
// name starts after the slash and ends at the '?', giving "mp3". The result sits in a per-thread
// buffer that the next call on the same thread overwrites.
const char* ExtensionOf(const char* url)
{
    const char* name = std::strrchr(url, '/');
    name = name != nullptr ? name + 1 : url;
    const char* end = name + std::strcspn(name, "?#");
    const char* dot = nullptr;
    for (const char* at = name; at < end; ++at)
        if (*at == '.')
            dot = at;
    static thread_local char extension[16];
    extension[0] = 0;
    // The buffer takes up to 15 characters and the terminator; a longer extension counts as none.
    if (dot != nullptr && end - dot - 1 < int(sizeof(extension)))
    {
        size_t n = size_t(end - dot - 1);
        for (size_t i = 0; i < n; ++i)
            extension[i] = char(dot[1 + i] >= 'A' && dot[1 + i] <= 'Z' ? dot[1 + i] - 'A' + 'a' : dot[1 + i]);
        extension[n] = 0;
    }
    return extension;
}
} // namespace

// The comparison is case-sensitive, so pass the extension in lower case and without the dot. Null
// and unknown extensions give 0, which callers read as "type not known".
int GetAudioTypeFromExtension(const char* extension)
{
    struct Entry
    {
        const char* extension;
        int type;
    } const table[] = {{"ogg", 14}, {"mp2", 13}, {"mp3", 13}, {"wav", 20}, {"it", 10},
                       {"xm", 21},  {"s3m", 17}, {"mod", 12}, {"aif", 2},  {"aiff", 2}};
    for (const Entry& entry : table)
        if (extension != nullptr && std::strcmp(extension, entry.extension) == 0)
            return entry.type;
    return 0;
}

bool IsFormatSupportedByPlatform(const char* extension)
{
    const int type = GetAudioTypeFromExtension(extension);
    // Type 14, ogg, is known to the table but refused, as it is in InitWWWStream.
    return type != 0 && type != 14;
}

AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

AudioClip::~AudioClip()
{
    // The sounds go first, as one made from the download may still depend on it.
    ReleaseSounds();
    ReleaseDownload();
}

void AudioClip::ReleaseDownload()
{
    if (m_Download == nullptr)
        return;
    // The clip takes back its own pointer before dropping its reference, because the download may
    // live on with other holders and would otherwise point to a destroyed clip.
    m_Download->SetAudioClip(nullptr);
    m_Download->Release();
    m_Download = nullptr;
}

void AudioClip::Reset()
{
    Super::Reset();
    m_3D = true;
    m_UseHardware = false;
    m_Stream = 0;
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    const int target = ClipTargetPlatform(transfer);
    // These two targets store only the length, the 3D flag and the data, so format, type, hardware
    // flag and stream mode keep their values on reading. The length is a local copy: it is written
    // out, but a value read into it is dropped.
    if (target == 18 || target == 20)
    {
        int32_t length = int32_t(GetLength());
        transfer.Transfer(length, "m_Length");
        transfer.Transfer(m_3D, "m_3D");
        if (target == 20)
            transfer.Align();
        transfer.Transfer(m_AudioData, "m_AudioData");
        transfer.Align();
        return;
    }
    // The order of these calls and the alignments between them are the stored layout; changing
    // either makes existing data unreadable.
    transfer.Transfer(m_Format, "m_Format", 16);
    transfer.Transfer(m_Type, "m_Type", 16);
    transfer.Transfer(m_3D, "m_3D", 16);
    transfer.Transfer(m_UseHardware, "m_UseHardware", 16);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", 16);
    transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.Align();
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioClip)

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // With this bit set no sound is made here; a later LoadSound or Reload has to do it.
    if ((int(mode) & 2) == 0)
        LoadSound();
}

// Copies the bytes and sets the fields only. An existing sound stays as it is until LoadSound
// runs.
void AudioClip::SetAudioData(const uint8_t* data, size_t size, int type, int streamMode, bool threeD)
{
    m_AudioData.assign(data, data + size);
    m_Type = type;
    m_Stream = streamMode;
    m_3D = threeD;
}

// Computed afresh from the current fields and used by CreateSound, LoadSound and CreateChannel,
// which must agree on whether the clip is a stream. For in-memory data m_Stream decides: 0 gives a
// plain sample, while 1 or 2 gives a compressed sample for the listed types, such as 20, and a
// stream for others, such as 14.
uint32_t AudioClip::GetMode() const
{
    uint32_t mode = AudioKit::kModeLoopNormal | AudioKit::kModeSoftware | AudioKit::kModeMpegSearch |
                    AudioKit::kMode3DCustomRolloff | (m_3D ? AudioKit::kMode3D : AudioKit::kMode2D);
    if (m_FromDownload)
        mode |= AudioKit::kModeCreateStream;
    else if (m_ScriptFed)
        mode |= AudioKit::kModeOpenUser | (m_ScriptStream ? uint32_t(AudioKit::kModeCreateStream) : 0u);
    else if (!m_ResourcePath.empty())
        mode |= AudioKit::kModeCreateStream;
    else if (m_Stream != 1 && m_Stream != 2)
        mode |= AudioKit::kModeOpenMemory;
    else if (m_Type == 2 || m_Type == 10 || m_Type == 12 || m_Type == 13 || m_Type == 17 || m_Type == 20 ||
             m_Type == 21 || m_Type == 22)
        mode |= AudioKit::kModeOpenMemory | AudioKit::kModeCreateCompressedSample;
    else
        mode |= AudioKit::kModeOpenMemory | AudioKit::kModeCreateStream;
    if (IsTrackerOrMPEG(m_Type))
        mode |= AudioKit::kModeAccurateTime;
    return mode;
}

AudioKit::Sound* AudioClip::CreateSound()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const uint32_t mode = GetMode();
    AudioKit::CreateSoundExInfo info;
    info.length = uint32_t(m_AudioData.size());
    info.suggestedSoundType = m_Type;
    info.format = m_Format;
    info.defaultFrequency = m_Frequency;
    info.numChannels = m_Channels;
    info.userData = this;
    if (m_FromDownload)
    {
        if (m_QueueFed)
        {
            // Queued data is taken as 22050 Hz mono. The values are set before the clip is handed
            // to the manager.
            m_Frequency = 22050;
            m_Channels = 1;
            return manager->CreateKitPCMSound(*this, m_3D);
        }
        // A download that is not streamed has to be complete first. The null makes LoadSound fail,
        // and ReadyToPlay can try again later.
        if (m_Download == nullptr || (!m_DownloadStreams && !m_Download->IsDone()))
            return nullptr;
        return manager->CreateKitSoundFromDownload(m_Download, m_3D, m_Type, m_Format, m_Frequency, m_Channels,
                                                   m_DownloadStreams, m_DownloadCompressed);
    }
    if (m_ScriptFed)
    {
        // Length in bytes, at 4 bytes per float sample: 2 channels of 44100 samples give 352800.
        info.length = uint32_t(m_Channels * m_ScriptSampleCount * 4);
        info.format = AudioKit::kFormatPCMFloat;
        info.pcmReadCallback = &AudioClip::ScriptPCMReadCallback;
        info.pcmSetPosCallback = &AudioClip::ScriptPCMSetPositionCallback;
        return manager->CreateKitSound(GetName(), info, mode, m_UseHardware);
    }
    // The path is opened by the kit, and offset and length select the clip's part of that file.
    if (!m_ResourcePath.empty())
    {
        info.length = uint32_t(m_ResourceLength);
        info.fileOffset = uint32_t(m_ResourceOffset);
        return manager->CreateKitSound(m_ResourcePath.c_str(), info, mode, m_UseHardware);
    }
    if (m_AudioData.empty())
        return nullptr;
    // A stream goes on reading from m_AudioData, so that buffer must stay unchanged while the
    // sound exists. For a sample the swap below really frees the memory, which clear() would not,
    // and from then on CreateSound has no bytes left to work from.
    AudioKit::Sound* sound = manager->CreateKitSound(m_AudioData.data(), info, mode, m_UseHardware);
    // The kit keeps its own copy of a sample.
    if ((mode & AudioKit::kModeCreateStream) == 0)
        std::vector<uint8_t>().swap(m_AudioData);
    return sound;
}

bool AudioClip::LoadSound()
{
    // The old sounds are gone even if creating the new one fails; m_Sound is then null and
    // m_LoadState keeps its value.
    ReleaseSounds();
    m_Sound = CreateSound();
    if (m_Sound == nullptr)
        return false;
    m_LoadState = 0;
    const uint32_t mode = GetMode();
    // The first stream instance holds the same pointer as m_Sound and an empty channel, so
    // GetStreamChannel can use it for the first playback.
    if ((mode & AudioKit::kModeCreateStream) != 0 && !m_UseHardware && !(m_FromDownload && m_DownloadStreams))
        m_Instances.push_back({m_Sound, AudioKit::Channel()});
    int type = 0, format = 0;
    m_Sound->getFormat(&type, &format, &m_Channels, &m_BitsPerSample);
    // A type or format that is already set is kept; only 0 is filled in from the sound. Channels,
    // bits and frequency are always taken from it.
    if (m_Type == 0)
        m_Type = type;
    if (m_Format == 0)
        m_Format = format;
    float frequency = 0;
    m_Sound->getDefaults(&frequency, nullptr);
    m_Frequency = int(frequency);
    uint32_t soundMode = 0;
    m_Sound->getMode(&soundMode);
    m_3D = (soundMode & AudioKit::kMode3D) != 0;
    // The sound was needed only to read the properties above. The result is still true although
    // m_Sound is null, so success does not imply that a sound exists.
    if ((mode & AudioKit::kModeCreateStream) != 0 && m_UseHardware)
    {
        // Every playback makes its own.
        m_Instances.clear();
        m_Sound->release();
        m_Sound = nullptr;
    }
    return true;
}

void AudioClip::ReleaseSounds()
{
    // With instances present, m_Sound is one of them or null, so it must not be released a second
    // time. Each channel is stopped before its sound goes.
    if (!m_Instances.empty())
    {
        for (SoundInstance& instance : m_Instances)
        {
            instance.channel.stop();
            if (instance.sound != nullptr)
                instance.sound->release();
        }
        m_Instances.clear();
    }
    else if (m_Sound != nullptr)
        m_Sound->release();
    m_Sound = nullptr;
}

void AudioClip::Reload()
{
    // One of these sources can still rebuild the sound without touching the disk.
    if (!m_AudioData.empty() || m_FromDownload || m_ScriptFed)
    {
        LoadSound();
        return;
    }
    // The decoded data was freed: read the clip again from its file.
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        if (persistent->ReloadFromDisk(this))
            return;
    // Reached when there is no persistent manager or it could not reload the clip; a clip with a
    // resource path can still load this way.
    LoadSound();
}

// Gives each overlapping playback its own sound. With three at once, the first takes the instance
// made by LoadSound and the other two add one each. Instances are then reused and stay until
// ReleaseSounds.
AudioKit::Channel AudioClip::GetStreamChannel(AudioSource* owner)
{
    AudioManager* manager = GetAudioManagerPtr();
    for (SoundInstance& instance : m_Instances)
    {
        bool playing = false, paused = false;
        instance.channel.isPlaying(&playing);
        instance.channel.getPaused(&paused);
        // A paused channel is still in use, since its owner may resume it.
        if (playing || paused)
            continue;
        // The source that last used this idle channel must let go of it before the instance gets a
        // new one.
        if (AudioSource* previous = AudioSource::GetFromChannel(instance.channel))
            previous->StopChannel(instance.channel);
        instance.channel = manager->GetFreeKitChannel(instance.sound, true);
        return instance.channel;
    }
    // A null here, for instance when no audio manager exists, leaves the instance list unchanged.
    AudioKit::Sound* sound = CreateSound();
    if (sound == nullptr)
        return AudioKit::Channel();
    AudioKit::Channel channel = manager->GetFreeKitChannel(sound, true);
    m_Instances.push_back({sound, channel});
    (void)owner;
    return channel;
}

AudioKit::Channel AudioClip::CreateChannel(AudioSource* owner)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return AudioKit::Channel();
    const bool stream = (GetMode() & AudioKit::kModeCreateStream) != 0;
    AudioKit::Channel channel;
    // A sample can be shared, so all its channels play the one m_Sound.
    if (!stream)
        channel = manager->GetFreeKitChannel(m_Sound, true);
    else if (m_FromDownload && m_DownloadStreams)
    {
        // Streams from a download are made anew for each playback, and the earlier sound is
        // released first, so such a clip has one sound at a time.
        ReleaseSounds();
        m_Sound = CreateSound();
        channel = manager->GetFreeKitChannel(m_Sound, true);
    }
    else if (m_UseHardware)
    {
        // LoadSound left no sound behind for hardware streams, so it is created here, when
        // playback starts.
        ReleaseSounds();
        m_Sound = CreateSound();
        channel = manager->GetFreeKitChannel(m_Sound, true);
    }
    else
        channel = GetStreamChannel(owner);
    if (channel)
        channel.setMode(m_3D ? AudioKit::kMode3D : AudioKit::kMode2D);
    return channel;
}

bool AudioClip::ReadyToPlay()
{
    // Clips from other sources report true without a check. A failed attempt sets the state to 3,
    // which is not 0, so the next call tries again.
    if ((m_FromDownload || m_QueueFed) && m_LoadState != 0)
    {
        if (!LoadSound())
        {
            m_LoadState = 3;
            return false;
        }
    }
    return true;
}

void AudioClip::Set3D(bool threeD)
{
    m_3D = threeD;
    const uint32_t mode = threeD ? AudioKit::kMode3D : AudioKit::kMode2D;
    if (m_Sound != nullptr)
        m_Sound->setMode(mode);
    // Reaches stream channels already handed out. Channels of a plain sample are not tracked here
    // and keep the mode CreateChannel gave them.
    for (SoundInstance& instance : m_Instances)
        instance.channel.setMode(mode);
}

// The length is in PCM samples, not bytes or seconds. It is 0 for queue-fed clips and whenever
// m_Sound is null, as after LoadSound on a hardware stream.
uint32_t AudioClip::GetLength() const
{
    if (m_QueueFed || m_Sound == nullptr)
        return 0;
    uint32_t length = 0;
    m_Sound->getLength(&length, AudioKit::kTimeUnitPCM);
    return length;
}

// Each refusal comes before the download is replaced, so on false the clip keeps its former
// download, though m_Type may have changed. True means the download was accepted, not that a sound
// exists yet; ReadyToPlay builds it later if needed.
bool AudioClip::InitWWWStream(AudioDownload* download, bool queueFed, bool stream, bool compressed, int type)
{
    if (download == nullptr)
        return false;
    const char* extension = ExtensionOf(download->GetUrl());
    m_Type = type != 0 ? type : GetAudioTypeFromExtension(extension);
    if (m_Type == 0)
    {
        ZANTH_LOG_ERROR("Unable to determine the audio type from the URL (%s) . Please specify the type.", download->GetUrl());
        return false;
    }
    // Type 13, mp2 and mp3, is absent from this test because it can be streamed.
    if (stream && (m_Type == 10 || m_Type == 12 || m_Type == 17 || m_Type == 21))
    {
        ZANTH_LOG_ERROR("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                        "before they can play.");
        return false;
    }
    if (m_Type == 14)
    {
        ZANTH_LOG_ERROR("Streaming of '%s' on this platform is not supported", extension);
        return false;
    }
    // Retained before the old one is released, so passing the same download again cannot destroy
    // it in between. SetAudioClip has to follow ReleaseDownload, which clears the clip pointer.
    download->Retain();
    ReleaseDownload();
    m_Download = download;
    download->SetAudioClip(this);
    m_FromDownload = true;
    m_QueueFed = queueFed;
    m_DownloadStreams = stream;
    m_DownloadCompressed = compressed;
    {
        std::lock_guard<std::recursive_mutex> lock(m_StreamMutex);
        m_StreamBuffer.reserve(65536);
    }
    LoadSound();
    return true;
}

bool AudioClip::InitFromMemory(const uint8_t* data, size_t size, bool threeD, bool useHardware, int loadMode,
                               bool fromDownload, int type, int format)
{
    m_AudioData.assign(data, data + size);
    m_3D = threeD;
    m_UseHardware = useHardware;
    m_Stream = loadMode;
    m_FromDownload = fromDownload;
    // The type comes from the caller, else from the bytes; Ogg is not decoded here.
    if (type == 0 && size >= 12)
    {
        // The first four bytes decide: RIFF gives 20 (wav), FORM 2 (aiff), OggS 14 (ogg). For
        // anything else, or fewer than 12 bytes, the type stays 0 and LoadSound takes what the
        // sound reports.
        if (std::memcmp(data, "RIFF", 4) == 0)
            type = 20;
        else if (std::memcmp(data, "FORM", 4) == 0)
            type = 2;
        else if (std::memcmp(data, "OggS", 4) == 0)
            type = 14;
    }
    m_Type = type;
    m_Format = format;
    return LoadSound();
}

void AudioClip::QueueStreamData(const uint8_t* data, size_t size)
{
    std::lock_guard<std::recursive_mutex> lock(m_StreamMutex);
    // Appends at the end while PCMQueueReadCallback takes from the front, so data plays in the
    // order it was queued.
    m_StreamBuffer.insert(m_StreamBuffer.end(), data, data + size);
}

int AudioClip::DownloadOpen(const char* name, int, uint32_t* fileSize, void** handle, void** userData)
{
    // The name is not text here but the address of the AudioDownload, passed through the kit's
    // file name parameter.
    AudioDownload* download = reinterpret_cast<AudioDownload*>(const_cast<char*>(name));
    if (download == nullptr)
        return AudioKit::kErrInvalidParam;
    download->LockPartialData();
    const size_t received = download->GetPartialSize();
    if (received == 0)
    {
        download->UnlockPartialData();
        return AudioKit::kErrNotReady;
    }
    // Without an announced length the progress is 0 and the size is unknown.
    const float progress = download->GetProgress();
    uint32_t size = 0xFFFFFFFFu;
    if (progress > 0)
    {
        // Estimates the full size from the part received: 50000 bytes at progress 0.25 give
        // 200000. The clamp keeps the conversion to 32 bits in range.
        const double estimate = double(received) / double(progress);
        size = estimate < double(0xFFFFFFFFu) ? uint32_t(estimate) : 0xFFFFFFFFu;
    }
    download->UnlockPartialData();
    // Owned by the open stream and deleted in DownloadClose. It holds a plain pointer without
    // Retain, so the download must outlive the stream.
    DownloadReadRecord* record = new DownloadReadRecord{download, 0, size};
    *fileSize = size;
    *handle = download;
    *userData = record;
    return AudioKit::kOK;
}

int AudioClip::DownloadClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidParam;
    delete static_cast<DownloadReadRecord*>(userData);
    return AudioKit::kOK;
}

int AudioClip::DownloadRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void* userData)
{
    DownloadReadRecord* record = static_cast<DownloadReadRecord*>(userData);
    *bytesRead = 0;
    if (handle == nullptr || record == nullptr)
        return AudioKit::kErrInvalidParam;
    AudioDownload& download = *record->download;
    download.LockPartialData();
    const size_t received = download.GetPartialSize();
    const bool done = download.IsDone();
    // Keeps the unsigned subtraction below from wrapping round to a huge count.
    if (received < record->position)
    {
        download.UnlockPartialData();
        return AudioKit::kErrNotReady;
    }
    const size_t count = std::min<size_t>(received - record->position, size);
    // The copy stays inside the lock because the received data can change as more arrives.
    std::memcpy(buffer, download.GetPartialData() + record->position, count);
    download.UnlockPartialData();
    record->position += uint32_t(count);
    *bytesRead = uint32_t(count);
    // With 1000 bytes received, position 900 and 200 requested, 100 are copied: the result is end
    // of file if the download is done, otherwise OK with 100 in bytesRead.
    if (count == size)
        return AudioKit::kOK;
    // Short: the end only once the download is done; before that what has arrived, or "not ready".
    if (done)
        return AudioKit::kErrFileEOF;
    return count > 0 ? AudioKit::kOK : AudioKit::kErrNotReady;
}

int AudioClip::DownloadSeek(void* handle, uint32_t position, void* userData)
{
    DownloadReadRecord* record = static_cast<DownloadReadRecord*>(userData);
    if (handle == nullptr || record == nullptr)
        return AudioKit::kErrInvalidParam;
    AudioDownload& download = *record->download;
    download.LockPartialData();
    const size_t received = download.GetPartialSize();
    download.UnlockPartialData();
    // Only data that has arrived can be reached. Seeking exactly to its end is allowed; the next
    // read then finds nothing and reports "not ready" or the end.
    if (position > received || position > record->size)
        return AudioKit::kErrFileCouldNotSeek;
    record->position = position;
    return AudioKit::kOK;
}

int AudioClip::PCMQueueReadCallback(AudioKit::Sound* sound, void* data, uint32_t length)
{
    void* user = nullptr;
    sound->getUserData(&user);
    AudioClip* clip = static_cast<AudioClip*>(user);
    if (clip == nullptr)
        return AudioKit::kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(clip->m_StreamMutex);
    // All or nothing: with 3000 bytes queued and 4096 requested, nothing is taken and the 3000
    // wait for a later call.
    if (clip->m_StreamBuffer.size() < length)
        return AudioKit::kErrNotReady;
    std::memcpy(data, clip->m_StreamBuffer.data(), length);
    clip->m_StreamBuffer.erase(clip->m_StreamBuffer.begin(), clip->m_StreamBuffer.begin() + length);
    return AudioKit::kOK;
}

int AudioClip::ScriptPCMReadCallback(AudioKit::Sound* sound, void* data, uint32_t length)
{
    void* user = nullptr;
    sound->getUserData(&user);
    AudioClip* clip = static_cast<AudioClip*>(user);
    AudioManager* manager = GetAudioManagerPtr();
    // This and the later early exits return OK without writing to the buffer, so its contents stay
    // as the kit passed them.
    if (clip == nullptr || manager == nullptr)
        return AudioKit::kOK;
    // The kit may call from a thread the scripting runtime does not know, so it is attached before
    // any script object is touched.
    ScriptingAttachThreadIfNeeded attach(clip->m_ScriptingDomain);
    ScriptingObjectPtr instance = clip->GetCachedScriptingObject();
    if (!attach.CanCallScripts() || instance == nullptr)
        return AudioKit::kOK;
    // Floats of 4 bytes each, so a request of 4096 bytes asks the script for 1024 values.
    const int count = int(length / 4);
    ScriptingArrayPtr array = manager->GetScriptBufferManager().GetPCMReadArray(count);
    if (array == nullptr)
        return AudioKit::kOK;
    ScriptingInvocation invocation(ScriptingObjectGetClass(instance), "InvokePCMReaderCallback_Internal");
    invocation.object = instance;
    invocation.logContext = clip->GetInstanceID();
    invocation.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
    CallScriptingInvocation(invocation);
    // The script fills the array in place. After an exception its contents are not copied out.
    if (invocation.exception == nullptr)
        std::memcpy(data, ScriptingArrayElementAddress(array, 0, 4), size_t(count) * 4);
    return AudioKit::kOK;
}

int AudioClip::ScriptPCMSetPositionCallback(AudioKit::Sound* sound, int, uint32_t position, uint32_t)
{
    void* user = nullptr;
    sound->getUserData(&user);
    AudioClip* clip = static_cast<AudioClip*>(user);
    if (clip == nullptr)
        return AudioKit::kOK;
    // Same conditions as in the read callback: without a usable thread or script object the seek
    // is accepted and the script is not told.
    ScriptingAttachThreadIfNeeded attach(clip->m_ScriptingDomain);
    ScriptingObjectPtr instance = clip->GetCachedScriptingObject();
    if (!attach.CanCallScripts() || instance == nullptr)
        return AudioKit::kOK;
    ScriptingInvocation invocation(ScriptingObjectGetClass(instance), "InvokePCMSetPositionCallback_Internal");
    invocation.object = instance;
    invocation.logContext = clip->GetInstanceID();
    invocation.arguments.AddInt(int32_t(position));
    CallScriptingInvocation(invocation);
    return AudioKit::kOK;
}
