#pragma once

// The component that plays clips through the kit at its game object's place: one main channel (with an
// optional scheduled start) and any number of one-shot channels, mixed through the source's "Dry Group"
// and "Wet Group" (the game object's filters) into one of the manager's four groups. Main thread only,
// except the roll-off callback, which reads a copy of the distance settings under its own lock.

#include <cstdint>
#include <mutex>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/PPtr.h"

class AudioClip;

class AudioSource : public AudioBehaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };
    struct OneShot
    {
        AudioKit::Channel channel;
        AudioClip* clip;
        float volumeScale;
        AudioSource* source;
    };

    explicit AudioSource(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioSource() override;
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Playback. Play's delay: 0 at once, negative |delay| seconds after the manager's next update,
    // positive an absolute time on the mixer timeline without paused time.
    void Play(double delay = 0.0);
    void Stop(bool stopOneShots);
    void Pause();
    bool IsPlaying() const;
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void SetTime(float seconds);
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const;

    // For the manager, the clip and the script filter.
    void PauseOneShots();
    void ResumeOneShots();
    void DelayScheduledTimes(uint64_t ticks);
    void StopChannel(AudioKit::Channel channel);
    void Cleanup();
    void ReleaseGroups();
    void ApplyFilters();
    static AudioSource* GetFromChannel(AudioKit::Channel channel);

    // Spatial (AudioSourceSpatial.cpp).
    float EvaluateRolloff(float distance) const;
    static float RolloffCallback(AudioKit::Channel channel, float distance);
    bool UpdateChannel3D(AudioKit::Channel channel, OneShot* oneShot);

    // Settings; each setter stores the clamped value and applies it to every channel.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetPan() const { return m_Pan2D; }
    void SetPan(float pan);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    void SetInsideConeAngle(float angle);
    void SetOutsideConeAngle(float angle);
    void SetOutsideConeVolume(float volume);
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode);
    AnimationCurve& GetCustomRolloffCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }
    // After a curve or the manager's roll-off scale changed: the copy the mixer thread reads.
    void RefreshRolloffSettings();
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass) { m_BypassEffects = bypass; }
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassListenerEffects(bool bypass) { m_BypassListenerEffects = bypass; }
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetBypassReverbZones(bool bypass) { m_BypassReverbZones = bypass; }
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore) { m_IgnoreListenerVolume = ignore; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }

    AudioKit::Channel GetMainChannel() const { return m_Channel; }
    const std::vector<OneShot*>& GetOneShots() const { return m_OneShots; }
    AudioKit::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    AudioKit::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    double GetScheduledDelay() const { return m_ScheduledDelay; }
    void SetScheduledDelay(double delay) { m_ScheduledDelay = delay; }
    void SetHasScheduledStart(bool value) { m_HasScheduledStart = value; }
    bool IsUserPaused() const { return m_UserPaused; }
    int GetUpdateMode() const { return m_UpdateMode; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    AudioSourceNode& GetManagerNode() { return m_Node; }
    AudioSourceNode& GetScheduledNode() { return m_ScheduledNode; }


private:
    void SetupGroups();
    void ApplySettings();
    void UpdateChannels();
    void GetFilterDSPs(std::vector<AudioKit::DSP*>& out, bool create);
    void DetachFilters();
    void ApplyConeSettings();
    void ApplyMinMax();
    void FinishStop();
    bool ActiveForPlay();
    template<class F>
    void ForEachChannel(F f);

    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_RolloffCustomCurve;
    float m_ConeInsideAngle = 360.0f;
    float m_ConeOutsideAngle = 360.0f;
    float m_ConeOutsideVolume = 1.0f;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    int m_RolloffMode = kRolloffLogarithmic;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    bool m_IgnoreListenerPause = false;
    std::vector<OneShot*> m_OneShots;
    PPtr<AudioClip> m_AudioClip;
    AudioSourceNode m_Node;
    AudioKit::Channel m_Channel;
    AudioSourceNode m_ScheduledNode;
    double m_ScheduledDelay = 0;
    AudioKit::ChannelGroup* m_DryGroup = nullptr;
    AudioKit::ChannelGroup* m_WetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    bool m_PlayOnAwake = true;
    bool m_HasScheduledStart = false;
    int m_UpdateMode = 0;
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    uint32_t m_SamplePosition = 0;
    bool m_UserPaused = true;
    AudioKit::DSP* m_PlayingDSP = nullptr;

    // What the roll-off callback reads on the mixer thread: a copy made on the main thread.
    struct RolloffSettings
    {
        int mode = kRolloffLogarithmic;
        float minDistance = 1.0f;
        float maxDistance = 500.0f;
        float rolloffScale = 1.0f;
        AnimationCurve curve;
    };
    mutable std::mutex m_RolloffLock;
    RolloffSettings m_RolloffSettings;
};
