/*
 * Owns the audio kit's system and drives it: starts it with an output, a speaker mode and channel
 * groups, feeds it each frame and shuts it down. AwakeFromLoad brings the kit up through InitKit
 * or, after a change of speaker mode, rebuilds it through ReloadKit; Update then starts scheduled
 * sources, updates listeners, sources and reverb zones and ticks the kit. Sources move between
 * linked lists for active, paused and scheduled ones. The script arrays shared with the mixer
 * thread are created under a lock. Without a system, the update and create calls do nothing or
 * return null.
 */
#include "Runtime/Audio/AudioManager.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/CommandLine.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
int gAudioOutputOverride = AudioKit::kOutputAuto;
std::string gAudioOutputDevice;

// Only the low 16 bits choose the label. The alloc, realloc and free hooks all come through here,
// so a block has to be freed with the type it was allocated with for the labels to match.
MemoryLabel LabelForKitMemory(unsigned type)
{
    switch (type & 0xFFFF)
    {
    case AudioKit::kMemoryStreamFile:
    case AudioKit::kMemoryStreamDecode: return kMemAudioKitStream;
    case AudioKit::kMemorySampleData: return kMemAudioKitSample;
    case AudioKit::kMemoryDSPBuffer: return kMemAudioKitExtraDSP;
    default: return kMemAudioKit;
    }
}

void* KitMemoryAlloc(unsigned size, unsigned type)
{
    return AllocateWithLabel(size, 16, LabelForKitMemory(type), kAllocateOptionNone, __FILE__, __LINE__);
}
void* KitMemoryRealloc(void* block, unsigned size, unsigned type)
{
    return ReallocateWithLabel(block, size, 16, LabelForKitMemory(type), kAllocateOptionNone, __FILE__, __LINE__);
}
void KitMemoryFree(void* block, unsigned type) { FreeWithLabel(block, LabelForKitMemory(type)); }

int KitSystemCallback(AudioKit::System* system, int type, void*, void*)
{
    // Event 0 is the device change the message below describes; others are accepted without
    // action.
    if (type != 0)
        return AudioKit::kOK;
    int drivers = 0;
    int result = system->getNumDrivers(&drivers);
    if (result != AudioKit::kOK || drivers == 0)
        return result;
    result = system->setDriver(0);
    if (result != AudioKit::kOK)
        ZANTH_LOG_ERROR("Default audio device was changed, but the audio system failed to initialize it (%s). This may "
                        "be because the audio device that Zanth was started on and the device switched to have "
                        "different sampling rates or speaker configurations. To get sound back you can either adjust "
                        "the sampling rate on the new device (on Windows using the control panel, on Mac via the Audio "
                        "MIDI Setup application), switch back to the old device or restart Zanth.",
                        AudioKit::ErrorString(result));
    return result;
}

template<class T>
int TransferTargetPlatform(T& transfer)
{
    // Transfer types without a target platform give 0, which matches neither platform Transfer
    // tests for, so they carry the full set of fields.
    if constexpr (requires { transfer.GetTargetPlatform(); })
        return transfer.GetTargetPlatform();
    else
        return 0;
}

// Walks a circular list until it is back at the head, so an empty list makes no call. f must not
// unlink the node after its own, because that one is already held.
template<class Node, class F>
void ForEachInList(Node& head, F f)
{
    // The next node is taken before the call, so the call may move or unlink its own node.
    for (Node* node = head.next; node != &head;)
    {
        Node* next = node->next;
        f(*node->data);
        node = next;
    }
}

// Returns a snapshot: objects made while the caller loops over it are not visited, and one
// destroyed meanwhile leaves a dangling pointer.
template<class T>
std::vector<T*> AllObjectsOfType()
{
    DynamicArray<Object*, alignof(Object*)> found(kMemTempAlloc);
    Object::FindObjectsOfType(T::kClassID, &found, false);
    std::vector<T*> out;
    for (Object* object : found)
        out.push_back(static_cast<T*>(object));
    return out;
}
} // namespace

// ----- ScriptBufferManager -----

ScriptBufferManager::ScriptBufferManager(int pcmReadLength, int filterLength)
    : m_PCMReadLength(pcmReadLength), m_FilterLength(filterLength)
{
    // Without the scripting class no array is made here, and the getters below look for the class
    // again on each request.
    ScriptingClassPtr single = GetCommonScriptingClasses().systemSingle;
    if (single == nullptr)
        return;
    m_PCMRead = ScriptingArrayNew(single, sizeof(float), pcmReadLength);
    // The handle keeps the array from being collected while only native code points to it.
    m_PCMReadHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_PCMRead));
    m_Filter = ScriptingArrayNew(single, sizeof(float), filterLength);
    m_FilterHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_Filter));
}

ScriptBufferManager::~ScriptBufferManager()
{
    if (m_PCMReadHandle != 0)
        ScriptingGCHandleFree(m_PCMReadHandle);
    if (m_FilterHandle != 0)
        ScriptingGCHandleFree(m_FilterHandle);
}

ScriptingArrayPtr ScriptBufferManager::GetPCMReadArray(int length)
{
    // The shared array is handed out for the exact length and still holds what its last user
    // wrote. Another length costs a new array without a handle, so the caller has to keep it
    // reachable.
    if (length == m_PCMReadLength && m_PCMRead != nullptr)
        return m_PCMRead;
    ScriptingClassPtr single = GetCommonScriptingClasses().systemSingle;
    return single != nullptr ? ScriptingArrayNew(single, sizeof(float), length) : nullptr;
}

ScriptingArrayPtr ScriptBufferManager::GetFilterArray(int length)
{
    if (length == m_FilterLength && m_Filter != nullptr)
        return m_Filter;
    ScriptingClassPtr single = GetCommonScriptingClasses().systemSingle;
    return single != nullptr ? ScriptingArrayNew(single, sizeof(float), length) : nullptr;
}

// ----- AudioManager -----

AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_Sources.MakeHead();
    m_PausedSources.MakeHead();
    m_Listeners.MakeHead();
    m_ScheduledSources.MakeHead();
    m_ReverbZones.MakeHead();
}

AudioManager::~AudioManager()
{
    // CloseKit needs the system for its releases, so it runs before the system itself is released.
    CloseKit();
    if (m_System != nullptr)
        m_System->release();
    m_System = nullptr;
    // The heads are members, so nodes still linked would be left pointing into freed memory once
    // the manager is gone.
    for (AudioSourceNode* head : {&m_Sources, &m_PausedSources, &m_ScheduledSources})
        while (!head->IsEmptyHead())
            head->next->RemoveFromList();
    while (!m_Listeners.IsEmptyHead())
        m_Listeners.next->RemoveFromList();
    while (!m_ReverbZones.IsEmptyHead())
        m_ReverbZones.next->RemoveFromList();
}

void AudioManager::SetOutputOverride(int output, const char* device)
{
    // Only remembered here. InitSystem reads the output at each start, but InitKit reads the
    // device only when it creates the system, so the device has to be set before that.
    gAudioOutputOverride = output;
    gAudioOutputDevice = device != nullptr ? device : "";
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", 2048);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    const int target = TransferTargetPlatform(transfer);
    // Targets 18 and 20 leave out these four fields, which then keep the values they already have
    // on reading. The disable flag follows for each target.
    if (target != 18 && target != 20)
    {
        transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    }
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioManager)

bool AudioManager::CheckKitError(int result, const char* message)
{
    // Success does not clear the last error: text and code stay those of the latest failure.
    if (result == AudioKit::kOK)
        return true;
    m_LastErrorText = AudioKit::ErrorString(result);
    m_LastErrorCode = result;
    ZANTH_LOG_ERROR("%s%s", message, m_LastErrorText.c_str());
    return false;
}

bool AudioManager::InitSystem()
{
    int drivers = 0;
    if (!CheckKitError(m_System->getNumDrivers(&drivers), "Audio kit failed to get number of drivers ... "))
        return false;
    // Disabled audio beats the override and ends on the silent output. An override is tried even
    // with no drivers, while without one zero drivers also mean silence.
    const bool override = gAudioOutputOverride != AudioKit::kOutputAuto && !m_DisableAudio;
    int output = override ? gAudioOutputOverride : AudioKit::kOutputALSA;
    if (!override && (drivers == 0 || m_DisableAudio))
    {
        if (drivers == 0 && !m_DisableAudio)
            ZANTH_LOG_INFO("Audio: no output device (%s); audio runs on the silent output",
                           m_System->getDriverProbeError());
        output = AudioKit::kOutputSilent;
    }
    if (!CheckKitError(m_System->setOutput(output), "Audio kit failed to initialize nosound device ... "))
        return false;
    int driver = 0;
    m_System->getDriver(&driver);
    if (!CheckKitError(m_System->getDriverCaps(driver, &m_DriverCaps, nullptr, &m_ControlPanelSpeakerMode),
                       "Audio kit failed to get driver capabilities ... "))
        return false;
    // The device's smaller mode wins, except the 7 that is always requested as it is.
    const int mode = m_DefaultSpeakerMode == 7 || m_ControlPanelSpeakerMode >= m_DefaultSpeakerMode
                         ? m_DefaultSpeakerMode
                         : m_ControlPanelSpeakerMode;
    // With a project mode of 3 and a device mode of 2 this asks for 2. A refusal is not final:
    // start-up fails only if stereo is refused too.
    if (m_System->setSpeakerMode(mode) != AudioKit::kOK)
    {
        ZANTH_LOG_ERROR("Audio kit could not set speaker mode to the one specified in the project settings. Falling "
                        "back to stereo.");
        if (!CheckKitError(m_System->setSpeakerMode(AudioKit::kSpeakerModeStereo), "Audio kit failed to set speaker mode ... "))
            return false;
    }
    const uint32_t flags = HasArgument("audioprofiler") ? uint32_t(AudioKit::kInitProfile) : 0;
    // The platform's session category record: taken by the kit and ignored here.
    struct
    {
        int32_t category;
        uint8_t first, second;
    } category{1, 0, 1};
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        category.category = settings->prepareIOSForRecording ? 4 : (settings->overrideIPodMusic ? 2 : 1);
        category.second = settings->overrideIPodMusic ? 0 : 1;
    }
    // A size of 0 skips the call and leaves the kit's buffer size alone.
    if (m_DSPBufferSize != 0 &&
        !CheckKitError(m_System->setDSPBufferSize(uint32_t(m_DSPBufferSize), 4), "Audio kit failed to set DSP Buffer size ... "))
        return false;
    return CheckKitError(m_System->init(AudioKit::kMaxChannels, flags, &category), "Audio kit failed to initialize ... ");
}

bool AudioManager::InitKit()
{
    AudioKit::Debug_SetLevel(std::atoi(GetFirstValueForArgument("audiodebuglevel").c_str()));
    // CloseKit closes the system but keeps the object, so a reload skips this block. The memory
    // hooks go in before System_Create so that the system's own memory comes from them too.
    if (m_System == nullptr)
    {
        AudioKit::Memory_Initialize(nullptr, 0, &KitMemoryAlloc, &KitMemoryRealloc, &KitMemoryFree, 0xFFFFFFFF);
        if (!CheckKitError(AudioKit::System_Create(&m_System), "Audio kit failed to initialize ... "))
            return false;
        if (!gAudioOutputDevice.empty())
            m_System->setOutputDevice(gAudioOutputDevice.c_str());
    }
    if (!InitSystem())
        return false;
    if (!CheckKitError(m_System->setStreamBufferSize(64000, AudioKit::kTimeUnitRawBytes), "Audio kit failed to initialize ... "))
        return false;
    if (!CheckKitError(m_System->setCallback(&KitSystemCallback), "Audio kit failed to setup system callbacks ... "))
        return false;
    if (!CheckKitError(m_System->set3DRolloffCallback(&AudioSource::RolloffCallback),
                       "Audio kit failed to setup channel callbacks ... "))
        return false;
    const char* groupError = "Audio kit failed to setup channel groups ... ";
    // Builds two branches under the master: FX_IgnoreVol holds FX_UseVol, and NoFX_IgnoreVol holds
    // NoFX_UseVol. The volume is set only on the UseVol groups, and filters put on FX_IgnoreVol
    // also process what comes up from FX_UseVol. The chain of calls stops at the first one that
    // fails.
    if (!CheckKitError(m_System->getMasterChannelGroup(&m_ChannelGroupMaster), groupError) ||
        !CheckKitError(m_System->createChannelGroup("FX_IgnoreVol", &m_ChannelFXIgnoreVolume), groupError) ||
        !CheckKitError(m_System->createChannelGroup("FX_UseVol", &m_ChannelFXUseVolume), groupError) ||
        !CheckKitError(m_System->createChannelGroup("NoFX_IgnoreVol", &m_ChannelNoFXIgnoreVolume), groupError) ||
        !CheckKitError(m_System->createChannelGroup("NoFX_UseVol", &m_ChannelNoFXUseVolume), groupError) ||
        !CheckKitError(m_ChannelGroupMaster->addGroup(m_ChannelFXIgnoreVolume), groupError) ||
        !CheckKitError(m_ChannelFXIgnoreVolume->addGroup(m_ChannelFXUseVolume), groupError) ||
        !CheckKitError(m_ChannelGroupMaster->addGroup(m_ChannelNoFXIgnoreVolume), groupError) ||
        !CheckKitError(m_ChannelNoFXIgnoreVolume->addGroup(m_ChannelNoFXUseVolume), groupError))
        return false;
    // Records the mode asked for, not the one obtained: AwakeFromLoad compares it with the
    // project's mode, and a reduced mode here would force a reload at each load.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    // The script buffers exist before the mixer thread can ask for them.
    GetScriptBufferManager();
    return true;
}

void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The master group stands for a running kit: InitKit sets it and CloseKit clears it.
    bool ready = m_ChannelGroupMaster != nullptr;
    if (!ready)
    {
        ready = InitKit();
        m_IsPaused = false;
    }
    if (!ready)
        return;
    // True only when a later load changed the mode, since InitKit has just made the two equal on a
    // first start.
    if (m_DefaultSpeakerMode != m_ActiveSpeakerMode)
    {
        ReloadKit();
        if (m_ChannelGroupMaster == nullptr)
            return;
    }
    // Runs after each load because the transfer writes the members only; the kit learns the new
    // values here.
    m_AppliedVolume = m_Volume;
    m_ChannelFXUseVolume->setVolume(m_Volume);
    m_ChannelNoFXUseVolume->setVolume(m_Volume);
    m_System->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
    ForEachInList(m_Sources, [](AudioSource& source) { source.RefreshRolloffSettings(); });
}

void AudioManager::SetVolume(float volume)
{
    m_Volume = volume;
    m_AppliedVolume = volume;
    if (m_ChannelFXUseVolume != nullptr)
        m_ChannelFXUseVolume->setVolume(volume);
    if (m_ChannelNoFXUseVolume != nullptr)
        m_ChannelNoFXUseVolume->setVolume(volume);
}

void AudioManager::CloseKit()
{
    if (m_System == nullptr)
        return;
    // Users of the kit let go first: sources, listener filters and reverb zones before the groups,
    // then the clips' sounds and script units, and the system last. The object searches also reach
    // components that are in none of the manager's lists.
    for (AudioSource* source : AllObjectsOfType<AudioSource>())
        source->Cleanup();
    for (AudioListener* listener : AllObjectsOfType<AudioListener>())
        listener->ReleaseFilterUnits();
    for (AudioReverbZone* zone : AllObjectsOfType<AudioReverbZone>())
        zone->ReleaseReverb();
    for (AudioKit::ChannelGroup** group :
         {&m_ChannelFXIgnoreVolume, &m_ChannelNoFXIgnoreVolume, &m_ChannelFXUseVolume, &m_ChannelNoFXUseVolume})
    {
        if (*group != nullptr)
            CheckKitError((*group)->release(), "");
        *group = nullptr;
    }
    // The master came from the system and was not created here, so it is forgotten without a
    // release.
    m_ChannelGroupMaster = nullptr;
    for (AudioClip* clip : AllObjectsOfType<AudioClip>())
        clip->ReleaseSounds();
    // Script filters' units go with the kit.
    for (ScriptBehaviour* behaviour : AllObjectsOfType<ScriptBehaviour>())
        if (void* filter = behaviour->GetAudioCustomFilterDSP())
            static_cast<AudioCustomFilter*>(filter)->Cleanup();
    // Closed before the script buffers go, since the mixer thread takes its arrays from them.
    // m_System stays set for InitKit to use again.
    m_System->close();
    std::lock_guard<std::mutex> lock(m_ScriptBuffersLock);
    delete m_ScriptBuffers;
    m_ScriptBuffers = nullptr;
}

void AudioManager::ReloadKit()
{
    CloseKit();
    if (!InitKit())
        return;
    // Clips come first because sources play their sounds, and script units come before the sources
    // and listeners whose chains may use them.
    for (AudioClip* clip : AllObjectsOfType<AudioClip>())
        clip->Reload();
    for (ScriptBehaviour* behaviour : AllObjectsOfType<ScriptBehaviour>())
        if (void* filter = behaviour->GetOrCreateAudioCustomFilter())
        {
            static_cast<AudioCustomFilter*>(filter)->GetOrCreateDSP();
            static_cast<AudioCustomFilter*>(filter)->SetBypass(!behaviour->GetEnabled());
        }
    for (AudioSource* source : AllObjectsOfType<AudioSource>())
        source->AwakeFromLoad(AwakeFromLoadMode(0));
    for (AudioListener* listener : AllObjectsOfType<AudioListener>())
        listener->ApplyFilters();
    for (AudioReverbZone* zone : AllObjectsOfType<AudioReverbZone>())
        zone->ActivateReverb();
}

void AudioManager::Update()
{
    if (m_System == nullptr)
        return;
    // Sources started here join the active list in time for their update below. The kit's own
    // update comes last so that it works with this frame's positions.
    ProcessScheduledSources();
    ForEachInList(m_Listeners, [](AudioListener& listener) { listener.Update(); });
    ForEachInList(m_Sources, [](AudioSource& source) { source.Update(); });
    ForEachInList(m_ReverbZones, [](AudioReverbZone& zone) { zone.Update(); });
    m_System->update();
}

void AudioManager::FixedUpdate()
{
    if (m_System == nullptr)
        return;
    // Listeners and sources get both kinds of update; for a listener the update mode decides which
    // one counts. The kit's own update is left to Update.
    ForEachInList(m_Listeners, [](AudioListener& listener) { listener.FixedUpdate(); });
    ForEachInList(m_Sources, [](AudioSource& source) { source.FixedUpdate(); });
}

void AudioManager::ProcessScheduledSources()
{
    int rate = AudioKit::kOutputRate;
    m_System->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
    ForEachInList(m_ScheduledSources, [&](AudioSource& source) {
        AudioKit::Channel channel = source.GetMainChannel();
        const double delay = source.GetScheduledDelay();
        // A positive delay is a fixed time on the clock and a negative one counts from now. At a
        // rate of 48000, a delay of 2 with 4800 paused ticks starts at tick 100800, and -0.5
        // starts 24000 ticks after the present clock. 0 starts without a set time.
        if (delay != 0 && channel)
        {
            uint64_t start;
            if (delay > 0)
                start = uint64_t(delay * rate) + m_PausedTicks;
            else
            {
                uint32_t hi = 0, lo = 0;
                m_System->getDSPClock(&hi, &lo);
                start = (uint64_t(hi) << 32 | lo) + uint64_t(-delay * rate);
            }
            channel.setDelay(AudioKit::kDelayDSPClockStart, uint32_t(start >> 32), uint32_t(start));
            source.SetHasScheduledStart(true);
        }
        if (source.IsUserPaused())
        {
            channel.setPaused(true);
            AddAudioSource(source, true);
        }
        else if (m_IsPaused)
        {
            // While the manager is paused, only a source that ignores the listener's pause starts
            // sounding; the others wait in the paused list.
            const bool ignores = source.GetIgnoreListenerPause();
            channel.setPaused(!ignores);
            AddAudioSource(source, !ignores);
        }
        else
        {
            channel.setPaused(false);
            AddAudioSource(source, false);
        }
        // Unlinked so that the source starts once; its place in the active or paused list uses a
        // separate node.
        source.GetScheduledNode().RemoveFromList();
    });
}

void AudioManager::SetPause(bool paused)
{
    // A repeated pause must not move m_PauseStartTicks, or the paused time would come out too
    // short.
    if (m_IsPaused == paused)
        return;
    m_IsPaused = paused;
    if (m_System == nullptr)
        return;
    uint32_t hi = 0, lo = 0;
    m_System->getDSPClock(&hi, &lo);
    const uint64_t clock = uint64_t(hi) << 32 | lo;
    if (paused)
    {
        m_PauseStartTicks = clock;
        // One-shots first: a playing source leaves the active list below, and its one-shots pause too.
        ForEachInList(m_Sources, [](AudioSource& source) { source.PauseOneShots(); });
        ForEachInList(m_Sources, [&](AudioSource& source) {
            if (source.IsPlaying())
            {
                source.Pause();
                AddAudioSource(source, true);
            }
        });
    }
    else
    {
        // Pausing at tick 100000 and resuming at 148000 gives 48000 ticks. They move the scheduled
        // times of held sources, and their sum moves fixed start times handled later in
        // ProcessScheduledSources.
        const uint64_t ticks = clock - m_PauseStartTicks;
        m_PausedTicks += ticks;
        ForEachInList(m_PausedSources, [&](AudioSource& source) {
            // Only a main channel resumes: a source that was held for its one-shots alone starts nothing.
            if (source.GetMainChannel())
                source.Play(0);
            else
                AddAudioSource(source, false);
            if (source.HasScheduledStart())
                source.DelayScheduledTimes(ticks);
        });
        ForEachInList(m_Sources, [](AudioSource& source) { source.ResumeOneShots(); });
    }
}

AudioKit::Sound* AudioManager::CreateKitSound(const void* nameOrData, AudioKit::CreateSoundExInfo& info, uint32_t mode,
                                              bool useHardware)
{
    if (m_System == nullptr)
        return nullptr;
    // Declared out here because nameOrData points into it until the last createSound.
    std::vector<uint16_t> wideName;
    if ((mode & (AudioKit::kModeOpenUser | AudioKit::kModeOpenMemory | AudioKit::kModeOpenMemoryPoint |
                 AudioKit::kModeUnicode)) == 0)
    {
        // A path: the kit takes it as UTF-16, followed by two zero units.
        const unsigned char* text = static_cast<const unsigned char*>(nameOrData);
        // Decodes UTF-8. The bytes C3 A9 give 0x03, then 0x03 << 6 | 0x29, which is U+00E9. A null
        // name gives just the two closing zeros.
        for (size_t i = 0; text != nullptr && text[i] != 0;)
        {
            uint32_t c = text[i++];
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
            // Stops at the closing zero as well, so a sequence cut short does not read past the
            // end of the name.
            for (; extra > 0 && text[i] != 0; --extra)
                c = c << 6 | (text[i++] & 0x3F);
            // Code points beyond 16 bits become a surrogate pair: U+1F600 turns into D83D DE00.
            if (c >= 0x10000)
                wideName.push_back(uint16_t(0xD800 + ((c - 0x10000) >> 10))), wideName.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
            else
                wideName.push_back(uint16_t(c));
        }
        wideName.push_back(0);
        wideName.push_back(0);
        nameOrData = wideName.data();
        mode |= AudioKit::kModeUnicode;
    }
    // info belongs to the caller, who sees the changed type and policy after the call.
    if ((mode & AudioKit::kModeCreateStream) != 0 && info.suggestedSoundType == AudioKit::kSoundTypeMPEG)
    {
        info.suggestedSoundType = AudioKit::kSoundTypeAudioQueue;
        info.audioQueuePolicy = useHardware ? 0 : 1;
    }
    AudioKit::Sound* sound = nullptr;
    int result = m_System->createSound(nameOrData, mode, &info, &sound);
    // A format refusal gets one more try as MPEG, which also covers streams moved to the audio
    // queue above.
    if (result == AudioKit::kErrFormat)
    {
        info.suggestedSoundType = AudioKit::kSoundTypeMPEG;
        result = m_System->createSound(nameOrData, mode, &info, &sound);
    }
    if (result != AudioKit::kOK)
    {
        m_LastErrorText = AudioKit::ErrorString(result);
        m_LastErrorCode = result;
        return nullptr;
    }
    sound->setMode(AudioKit::kModeLoopOff);
    return sound;
}

AudioKit::Sound* AudioManager::CreateKitSoundFromDownload(void* download, bool threeD, int type, int format,
                                                          int frequency, int channels, bool stream, bool compressed)
{
    if (m_System == nullptr)
        return nullptr;
    AudioKit::CreateSoundExInfo info;
    info.suggestedSoundType = type;
    info.format = format;
    info.defaultFrequency = frequency;
    info.numChannels = channels;
    info.decodeBufferSize = 16384;
    // The download is only a handle: the four callbacks do the opening, reading, seeking and
    // closing, so it must live as long as the sound.
    info.userData = download;
    info.userOpen = &AudioClip::DownloadOpen;
    info.userClose = &AudioClip::DownloadClose;
    info.userRead = &AudioClip::DownloadRead;
    info.userSeek = &AudioClip::DownloadSeek;
    uint32_t mode = AudioKit::kModeLoopNormal | AudioKit::kMode3DCustomRolloff;
    if (type == AudioKit::kSoundTypeRaw)
        mode |= AudioKit::kModeOpenRaw;
    mode |= AudioKit::kModeSoftware | (threeD ? AudioKit::kMode3D : AudioKit::kMode2D);
    mode |= type == AudioKit::kSoundTypeMPEG ? AudioKit::kModeMpegSearch : AudioKit::kModeIgnoreTags;
    // Streaming wins over compressed, which counts only for sounds loaded whole.
    if (stream)
        mode |= AudioKit::kModeCreateStream;
    else
        mode |= compressed ? AudioKit::kModeCreateCompressedSample : AudioKit::kModeCreateSample;
    if (!stream && type == AudioKit::kSoundTypeMPEG)
        mode |= AudioKit::kModeAccurateTime;
    AudioKit::Sound* sound = nullptr;
    const int result = m_System->createSound(download, mode, &info, &sound);
    if (result != AudioKit::kOK)
    {
        m_LastErrorText = AudioKit::ErrorString(result);
        m_LastErrorCode = result;
        return nullptr;
    }
    sound->setMode(AudioKit::kModeLoopOff);
    return sound;
}

AudioKit::Sound* AudioManager::CreateKitPCMSound(AudioClip& clip, bool threeD)
{
    if (m_System == nullptr)
        return nullptr;
    AudioKit::CreateSoundExInfo info;
    info.length = 0;
    info.format = AudioKit::kFormatPCM16;
    info.defaultFrequency = clip.GetFrequency();
    info.numChannels = clip.GetChannelCount();
    info.decodeBufferSize = 4096;
    // The sound keeps a bare pointer to the clip for its callback, so it has to be released before
    // the clip goes.
    info.userData = &clip;
    info.pcmReadCallback = &AudioClip::PCMQueueReadCallback;
    AudioKit::Sound* sound = nullptr;
    // The two mode words differ only in the bits 0x10, set for 3D, and 0x08, set for 2D.
    const int result = m_System->createSound(nullptr, threeD ? 0x060004D2u : 0x060004CAu, &info, &sound);
    if (result != AudioKit::kOK)
    {
        m_LastErrorText = AudioKit::ErrorString(result);
        m_LastErrorCode = result;
        return nullptr;
    }
    sound->setMode(AudioKit::kModeLoopOff);
    return sound;
}

AudioKit::Channel AudioManager::GetFreeKitChannel(AudioKit::Sound* sound, bool paused)
{
    AudioKit::Channel channel;
    if (m_System == nullptr || sound == nullptr)
        return channel;
    // A channel asked for during a manager pause starts paused, whatever the caller wanted.
    const int result = m_System->playSound(-1, sound, paused || m_IsPaused, &channel);
    if (result != AudioKit::kOK)
    {
        m_LastErrorText = AudioKit::ErrorString(result);
        m_LastErrorCode = result;
        return AudioKit::Channel();
    }
    return channel;
}

void AudioManager::UpdateListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                                            const Vector3f& up)
{
    if (m_System == nullptr)
        return;
    const AudioKit::Vector p{position.x, position.y, position.z}, v{velocity.x, velocity.y, velocity.z},
        f{forward.x, forward.y, forward.z}, u{up.x, up.y, up.z};
    // Writes listener 0, so with several listeners the last one to update decides.
    m_System->set3DListenerAttributes(0, &p, &v, &f, &u);
}

int AudioManager::GetAutomaticUpdateMode(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return 2;
    // A Rigidbody on the object or an ancestor means it moves in fixed steps, hence mode 1;
    // otherwise the mode is 2, once per frame.
    for (Transform* at = gameObject->GetTransformComponent(); at != nullptr; at = at->GetParent())
        if (at->GetGameObjectPtr() != nullptr && at->GetGameObject().FindComponentDerivedFrom(ClassID(Rigidbody)) != nullptr)
            return 1;
    return 2;
}

void AudioManager::AddAudioSource(AudioSource& source, bool paused)
{
    // One node serves both lists, so a source is either active or paused, not both.
    source.GetManagerNode().InsertAtEnd(paused ? m_PausedSources : m_Sources);
}

void AudioManager::RemoveAudioSource(AudioSource& source)
{
    source.GetManagerNode().RemoveFromList();
    source.GetScheduledNode().RemoveFromList();
}

void AudioManager::ScheduleSource(AudioSource& source, double delay)
{
    // A new schedule replaces a pending one; the start happens in the next
    // ProcessScheduledSources.
    source.GetScheduledNode().RemoveFromList();
    source.SetScheduledDelay(delay);
    source.GetScheduledNode().InsertAtEnd(m_ScheduledSources);
}

void AudioManager::AddAudioListener(AudioListener& listener) { listener.GetNode().InsertAtEnd(m_Listeners); }
void AudioManager::RemoveAudioListener(AudioListener& listener) { listener.GetNode().RemoveFromList(); }
// The listener added first, or null when there is none.
AudioListener* AudioManager::GetAudioListener() const { return m_Listeners.IsEmptyHead() ? nullptr : m_Listeners.next->data; }
void AudioManager::AddAudioReverbZone(AudioReverbZone& zone) { zone.GetNode().InsertAtEnd(m_ReverbZones); }
void AudioManager::RemoveAudioReverbZone(AudioReverbZone& zone) { zone.GetNode().RemoveFromList(); }

ScriptBufferManager& AudioManager::GetScriptBufferManager()
{
    // The kit is asked before the buffers' lock is taken: the mixer thread holds the kit's lock when it
    // comes here, so the two are never taken in the other order.
    uint32_t block = AudioKit::kDefaultBlockFrames;
    int outputs = 2, inputs = 2;
    if (m_System != nullptr)
    {
        m_System->getDSPBufferSize(&block, nullptr);
        m_System->getSoftwareFormat(nullptr, nullptr, &outputs, &inputs, nullptr);
    }
    std::lock_guard<std::mutex> lock(m_ScriptBuffersLock);
    // Sized for the larger channel count: 1024 frames with 6 outputs and 2 inputs give 6144
    // floats. Other lengths make GetFilterArray allocate.
    if (m_ScriptBuffers == nullptr)
        m_ScriptBuffers = new ScriptBufferManager(4096, int(block) * (outputs > inputs ? outputs : inputs));
    return *m_ScriptBuffers;
}

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetManagerPtrFromContext(ManagerContext::kAudioManager));
}

AudioManager& GetAudioManager() { return *GetAudioManagerPtr(); }
