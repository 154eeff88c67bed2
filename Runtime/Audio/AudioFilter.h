#pragma once

// The common bases of the audio components and the filter units that sit in audio chains: AudioBehaviour
// (listeners and sources), AudioFilter (the effect filters' base: one kit unit by DSP type, bypassed
// while disabled) and AudioCustomFilter (the unit through which a script's OnAudioFilterRead processes
// the samples of its chain on the mixer thread).

#include <atomic>
#include <mutex>

#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace AudioKit
{
class DSP;
struct DSPState;
} // namespace AudioKit

class AudioSource;
class ScriptBehaviour;

class AudioBehaviour : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
public:
    explicit AudioBehaviour(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}
};

class AudioFilter : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioFilter, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    static constexpr int kNoUnit = 0x10000;
    explicit AudioFilter(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}
    ~AudioFilter() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Pushes the parameters to the unit (the concrete filter's).
    virtual void Update() override {}

    // The unit, made when missing (null for DSP type kNoUnit or a refusal).
    AudioKit::DSP* GetDSP();
    AudioKit::DSP* GetExistingDSP() const { return m_DSP; }
    void CreateDSP();
    // Releases the unit (the manager's close, listeners, sources).
    void Cleanup();
    int GetDSPType() const { return m_DSPType; }


protected:
    int m_DSPType = kNoUnit;
    AudioKit::DSP* m_DSP = nullptr;
};

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(ScriptBehaviour* behaviour);
    virtual ~AudioCustomFilter();

    // Makes the unit (bypassed) when missing and captures the scripting domain.
    void Init();
    AudioKit::DSP* GetOrCreateDSP();
    AudioKit::DSP* GetDSP() const { return m_DSP; }
    // Stops the source that plays the unit, then releases it.
    void Cleanup();
    // Bypass follows the behaviour's enabled state; the mixer thread reads only this copy.
    void SetBypass(bool bypass);
    ScriptBehaviour* GetBehaviour() const { return m_Behaviour; }
    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    bool IsInCallback() const { return m_InCallback.load(); }

    // The kit's read callback (mixer thread).
    static int ReadCallback(AudioKit::DSPState* state, float* in, float* out, uint32_t length, int inChannels,
                            int outChannels);

private:
    ScriptingDomainPtr m_Domain = nullptr;
    AudioKit::DSP* m_DSP = nullptr;
    ScriptBehaviour* m_Behaviour;
    std::atomic<bool> m_InCallback{false};
    std::atomic<bool> m_Enabled{false};
    AudioSource* m_PlayingSource = nullptr;
};

// The filter unit a component gives a chain: an effect filter's (made when missing), or a script
// behaviour's custom filter (made only when create is set and the script has OnAudioFilterRead); null
// for any other component.
AudioKit::DSP* GetComponentFilterDSP(Object& component, bool create);
