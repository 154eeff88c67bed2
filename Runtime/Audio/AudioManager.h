#pragma once

// The global audio manager: the owner of the audio kit's one system object, of the master group and the
// four mixing groups under it, of the lists of live listeners, sources and reverb zones, of the script
// buffers the mixer thread hands to scripts, and of the bookkeeping of time spent paused. The player
// loop reaches it through the audio module's frame work and IAudio; everything here runs on the main
// thread unless a comment says otherwise.

#include <cstdint>
#include <mutex>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/ListNode.h"
#include "Runtime/Scripting/ScriptingTypes.h"

namespace AudioKit
{
class System;
class ChannelGroup;
class Sound;
class Channel;
struct CreateSoundExInfo;
} // namespace AudioKit

class AudioSource;
class AudioListener;
class AudioReverbZone;
class AudioClip;
class GameObject;
struct Vector3f;

typedef ListNodeOf<AudioSource> AudioSourceNode;
typedef ListNodeOf<AudioListener> AudioListenerNode;
typedef ListNodeOf<AudioReverbZone> AudioReverbZoneNode;

// Two pinned managed float arrays for the mixer-thread callbacks: the PCM-read array (4096 floats) and
// the filter array (mixer block x the larger channel count). A request of another length gets a new
// array for that call only.
class ScriptBufferManager
{
public:
    ScriptBufferManager(int pcmReadLength, int filterLength);
    ~ScriptBufferManager();
    ScriptingArrayPtr GetPCMReadArray(int length);
    ScriptingArrayPtr GetFilterArray(int length);
    int GetFilterLength() const { return m_FilterLength; }

private:
    ScriptingArrayPtr m_PCMRead = nullptr;
    ScriptingGCHandle m_PCMReadHandle = 0;
    int m_PCMReadLength;
    ScriptingArrayPtr m_Filter = nullptr;
    ScriptingGCHandle m_FilterHandle = 0;
    int m_FilterLength;
};

class AudioManager : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioManager() override;

    // Brings the kit up (or reloads it for a changed speaker mode) and applies the settings.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Once per frame: scheduled starts, listeners, sources, reverb zones, then the kit's update.
    void Update();
    // Once per fixed step: listeners, then sources.
    void FixedUpdate();
    // The manager-wide pause; nothing when the state does not change.
    void SetPause(bool paused);
    bool GetPause() const { return m_IsPaused; }

    // True for result 0; otherwise stores and logs the message followed by the kit's error text.
    bool CheckKitError(int result, const char* message);
    const EngineString& GetLastErrorText() const { return m_LastErrorText; }
    int GetLastErrorCode() const { return m_LastErrorCode; }

    // Sound creation for clips (null when there is no system or the kit refuses, error stored).
    AudioKit::Sound* CreateKitSound(const void* nameOrData, AudioKit::CreateSoundExInfo& info, uint32_t mode,
                                    bool useHardware);
    AudioKit::Sound* CreateKitSoundFromDownload(void* download, bool threeD, int type, int format, int frequency,
                                                int channels, bool stream, bool compressed);
    AudioKit::Sound* CreateKitPCMSound(AudioClip& clip, bool threeD);
    // A free channel playing the sound, paused when asked or while the manager pauses; null on failure.
    AudioKit::Channel GetFreeKitChannel(AudioKit::Sound* sound, bool paused);
    void UpdateListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                                  const Vector3f& up);
    // 1 (fixed step) when the game object or an ancestor has a rigid body, else 2 (frame update).
    static int GetAutomaticUpdateMode(GameObject* gameObject);

    // List upkeep (intrusive: nothing allocates).
    void AddAudioSource(AudioSource& source, bool paused);
    void RemoveAudioSource(AudioSource& source);
    void ScheduleSource(AudioSource& source, double delay);
    void AddAudioListener(AudioListener& listener);
    void RemoveAudioListener(AudioListener& listener);
    AudioListener* GetAudioListener() const;
    void AddAudioReverbZone(AudioReverbZone& zone);
    void RemoveAudioReverbZone(AudioReverbZone& zone);

    // The script buffers; made at start-up, or here on first use (safe from the mixer thread).
    ScriptBufferManager& GetScriptBufferManager();

    AudioKit::System* GetKitSystem() const { return m_System; }
    AudioKit::ChannelGroup* GetChannelGroupFXIgnoreVolume() const { return m_ChannelFXIgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroupFXUseVolume() const { return m_ChannelFXUseVolume; }
    AudioKit::ChannelGroup* GetChannelGroupNoFXIgnoreVolume() const { return m_ChannelNoFXIgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroupNoFXUseVolume() const { return m_ChannelNoFXUseVolume; }

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetRolloffScale() const { return m_RolloffScale; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    void SetSpeakerMode(int mode) { m_DefaultSpeakerMode = mode; }
    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    int GetDSPBufferSize() const { return m_DSPBufferSize; }
    void SetDSPBufferSize(int frames) { m_DSPBufferSize = frames; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    void SetDisableAudio(bool disabled) { m_DisableAudio = disabled; }
    uint64_t GetPausedDSPTicks() const { return m_PausedTicks; }

    // The output the kit starts on when a device exists (ALSA by default) and the ALSA device name;
    // a test picks the capture output here to drive the mixer itself. Read by the next start-up.
    static void SetOutputOverride(int output, const char* device = nullptr);

private:
    bool InitKit();
    bool InitSystem();
    void CloseKit();
    void ReloadKit();
    void ProcessScheduledSources();

    float m_Volume = 1.0f;
    float m_AppliedVolume = 1.0f;
    float m_RolloffScale = 1.0f;
    bool m_IsPaused = false;
    AudioSourceNode m_Sources;
    AudioSourceNode m_PausedSources;
    AudioListenerNode m_Listeners;
    AudioSourceNode m_ScheduledSources;
    float m_SpeedOfSound = 347.0f;
    float m_DopplerFactor = 1.0f;
    AudioReverbZoneNode m_ReverbZones;
    AudioKit::System* m_System = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroupMaster = nullptr;
    AudioKit::ChannelGroup* m_ChannelFXIgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_ChannelFXUseVolume = nullptr;
    AudioKit::ChannelGroup* m_ChannelNoFXIgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_ChannelNoFXUseVolume = nullptr;
    int m_DefaultSpeakerMode = 2;
    int m_ActiveSpeakerMode = 2;
    uint32_t m_DriverCaps = 0;
    int m_ControlPanelSpeakerMode = 2;
    int m_DSPBufferSize = 0;
    EngineString m_LastErrorText;
    int m_LastErrorCode = 0;
    ScriptBufferManager* m_ScriptBuffers = nullptr;
    std::mutex m_ScriptBuffersLock;
    uint64_t m_PausedTicks = 0;
    uint64_t m_PauseStartTicks = 0;
    bool m_DisableAudio = false;
};

// The manager (slot ManagerContext::kAudioManager), or null before the global managers exist.
AudioManager* GetAudioManagerPtr();
AudioManager& GetAudioManager();
