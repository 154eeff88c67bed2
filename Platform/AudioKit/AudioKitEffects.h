#pragma once

// The built-in effect units: low- and high-pass biquads, an echo delay line, distortion, chorus and a
// small reverb. Each processes interleaved blocks in place and keeps its parameters readable.

#include <cstdint>
#include <vector>

namespace AudioKit
{
struct EffectParameter
{
    float minimum, maximum, initial;
};

class Effect
{
public:
    explicit Effect(int type);
    // False for a type the kit does not have.
    bool IsValid() const { return m_Ranges != nullptr; }
    int GetType() const { return m_Type; }
    int GetParameterCount() const { return m_Count; }
    // Clamped into the parameter's range; false for an index out of range.
    bool SetParameter(int index, float value);
    bool GetParameter(int index, float* value) const;
    // frames x channels interleaved samples at the rate, in place.
    void Process(float* samples, uint32_t frames, int channels, int rate);

private:
    void Prepare(int channels, int rate);
    void ProcessBiquad(float* samples, uint32_t frames, int channels);
    void ProcessEcho(float* samples, uint32_t frames, int channels, int rate);
    void ProcessDistortion(float* samples, uint32_t frames, int channels);
    void ProcessChorus(float* samples, uint32_t frames, int channels, int rate);
    void ProcessReverb(float* samples, uint32_t frames, int channels, int rate);

    int m_Type;
    const EffectParameter* m_Ranges = nullptr;
    int m_Count = 0;
    float m_Values[16] = {};
    bool m_Dirty = true;
    int m_Channels = 0;
    int m_Rate = 0;
    // Biquad coefficients and per-channel state.
    float m_B0 = 1, m_B1 = 0, m_B2 = 0, m_A1 = 0, m_A2 = 0;
    float m_State[8][4] = {};
    // Delay lines (echo, chorus, reverb), one per channel, interleaved.
    std::vector<float> m_Line;
    uint32_t m_LineFrames = 0;
    uint32_t m_Write = 0;
    double m_Phase = 0;
};
} // namespace AudioKit
