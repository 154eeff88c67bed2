#pragma once

// A region of the world with its reverberation: one kit reverb at the zone's position with an inner and
// an outer distance, from one of 27 presets or the user's own values.

#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/ObjectModel/Behaviour.h"

class AudioReverbZone : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioReverbZone(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioReverbZone() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Every frame: the position only.
    void Update() override;

    // A preset 0..26 gives its row; 27 and above the zone's own fields; a negative number, which no
    // preset covers, the zone's own fields as well.
    AudioKit::ReverbProperties GetReverbProperties(int preset) const;
    void ApplyPresetToFields();
    void ApplyReverb();
    void ActivateReverb();
    void ReleaseReverb();
    AudioKit::Reverb* GetReverb() const { return m_KitReverb; }
    AudioReverbZoneNode& GetNode() { return m_Node; }

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int32_t m_ReverbPreset = 1;
    int32_t m_Room = -1000;
    int32_t m_RoomHF = -100;
    int32_t m_RoomLF = 0;
    float m_DecayTime = 1.49f;
    float m_DecayHFRatio = 0.83f;
    int32_t m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    int32_t m_Reverb = 200;
    float m_ReverbDelay = 0.011f;
    float m_HFReference = 5000.0f;
    float m_LFReference = 250.0f;
    float m_RoomRolloffFactor = 0.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;


private:
    AudioKit::Reverb* m_KitReverb = nullptr;
    AudioReverbZoneNode m_Node;
};
