/*
 * The filters here store their effect's settings as plain members and override Update to pass them
 * on; the kit unit itself is made, bypassed and released by the AudioFilter base. The base calls
 * Update after a load and again in AddToManager, there after making the unit and before lifting
 * the bypass. On load no unit is made first, so an Update cannot take m_DSP as set.
 */
#pragma once

// The six effect filters: each keeps its effect's settings in range and pushes them to its unit as the
// kit's numbered parameters.

#include <cstdint>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Math/AnimationCurve.h"

class AudioLowPassFilter : public AudioFilter
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioLowPassFilter(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;
    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    // Only stores the value: it is neither clamped nor sent here, so it reaches the unit with a
    // later Update.
    void SetCutoffFrequency(float value) { m_CutoffFrequency = value; }
    float GetLowpassResonanceQ() const { return m_LowpassResonanceQ; }
    void SetLowpassResonanceQ(float value) { m_LowpassResonanceQ = value; }
    // Hands out the curve by reference, so edits by the caller change the filter's own curve
    // without passing a setter.
    AnimationCurve& GetCustomLowpassLevelCurve() { return m_LowpassLevelCustomCurve; }

private:
    AnimationCurve m_LowpassLevelCustomCurve;
    float m_CutoffFrequency = 5000.0f;
    float m_LowpassResonanceQ = 1.0f;
};

class AudioHighPassFilter : public AudioFilter
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioHighPassFilter(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;
    // Public and written directly, so a caller that changes these does the range check and the
    // push itself through CheckConsistency and Update.
    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;
};

class AudioChorusFilter : public AudioFilter
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioChorusFilter(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;
    float m_DryMix = 0.5f, m_WetMix1 = 0.5f, m_WetMix2 = 0.5f, m_WetMix3 = 0.5f;
    float m_Delay = 40.0f, m_Rate = 0.8f, m_Depth = 0.03f;
};

class AudioEchoFilter : public AudioFilter
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioEchoFilter(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;
    // An unsigned whole number, unlike the chorus delay: a fraction assigned to it is cut off, so
    // 250.7 becomes 250.
    uint32_t m_Delay = 500;
    float m_DecayRatio = 0.5f, m_DryMix = 1.0f, m_WetMix = 1.0f;
};

class AudioDistortionFilter : public AudioFilter
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioDistortionFilter(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;
    float m_DistortionLevel = 0.5f;
};

class AudioReverbFilter : public AudioFilter
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioReverbFilter(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    void Reset() override;
    void CheckConsistency() override;
    void Update() override;
    // The preset's row over the twelve fields it sets (0..26; any other value keeps the user's values).
    void ApplyPreset();
    float m_DryLevel = 0, m_Room = 0, m_RoomHF = 0, m_RoomRolloff = 10.0f, m_DecayTime = 1.0f, m_DecayHFRatio = 0.5f;
    float m_ReflectionsLevel = -10000, m_ReflectionsDelay = 0, m_ReverbLevel = 0, m_ReverbDelay = 0.04f;
    float m_Diffusion = 100, m_Density = 100, m_HFReference = 5000, m_RoomLF = 0, m_LFReference = 250;
    // One past the last preset, 26, so a new filter takes no preset row and keeps the values
    // above.
    int32_t m_ReverbPreset = 27;
};
