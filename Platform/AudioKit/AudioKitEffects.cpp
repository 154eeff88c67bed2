/*
 * Runs one built-in effect in place on blocks of interleaved float. Parameters are clamped to a
 * table chosen by type, and a change only marks the effect dirty; the next Process lets Prepare
 * rebuild the coefficients or the delay line before the samples are touched. Filter history, delay
 * line, write position and sweep phase carry over from block to block, so each signal needs its
 * own Effect and its blocks must arrive in order.
 */
#include "Platform/AudioKit/AudioKitEffects.h"

#include <algorithm>
#include <cmath>

#include "Platform/AudioKit/AudioKit.h"

namespace AudioKit
{
namespace
{
// Each row is minimum, maximum and initial value, and its position is the parameter index the
// Process methods read by number, so rows cannot be reordered alone.
const EffectParameter kPassFilter[] = {{10, 22000, 5000}, {1, 10, 1}};
const EffectParameter kEcho[] = {{10, 5000, 500}, {0, 1, 0.5f}, {0, 16, 0}, {0, 1, 1}, {0, 1, 1}};
const EffectParameter kDistortion[] = {{0, 1, 0.5f}};
const EffectParameter kChorus[] = {{0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f},
                                   {0.1f, 100, 40}, {0, 20, 0.8f}, {0, 1, 0.03f}, {0, 1, 0}};
const EffectParameter kReverb[] = {{-10000, 0, 0},     {-10000, 0, 0},   {-10000, 0, 0},   {0.1f, 20, 1},
                                   {0.1f, 2, 0.5f},    {-10000, 1000, -10000}, {0, 0.3f, 0.02f}, {-10000, 2000, 0},
                                   {0, 0.1f, 0.04f},   {0, 100, 100},    {0, 100, 100},    {20, 20000, 5000},
                                   {-10000, 0, 0},     {20, 1000, 250}};
constexpr float kPi = 3.14159265358979f;

// 2000 millibels are a factor of 10, so -600 gives about 0.5. The bottom of the range is made true
// silence instead of a gain of 0.00001.
float MillibelsToGain(float mB) { return mB <= -10000 ? 0.0f : std::pow(10.0f, mB / 2000.0f); }
} // namespace

Effect::Effect(int type) : m_Type(type)
{
    // The counts repeat the table lengths by hand, so a new row needs its count raised as well.
    switch (type)
    {
    case kDSPLowPass:
    case kDSPHighPass: m_Ranges = kPassFilter, m_Count = 2; break;
    case kDSPEcho: m_Ranges = kEcho, m_Count = 5; break;
    case kDSPDistortion: m_Ranges = kDistortion, m_Count = 1; break;
    case kDSPChorus: m_Ranges = kChorus, m_Count = 8; break;
    case kDSPSfxReverb: m_Ranges = kReverb, m_Count = 14; break;
    default: return;
    }
    for (int i = 0; i < m_Count; ++i)
        m_Values[i] = m_Ranges[i].initial;
}

bool Effect::SetParameter(int index, float value)
{
    // NaN is refused because it compares false with both limits and would slip through the clamp
    // into the coefficients. Other values out of range are accepted and clamped: a cutoff of 30000
    // is stored as 22000.
    if (index < 0 || index >= m_Count || std::isnan(value))
        return false;
    m_Values[index] = std::clamp(value, m_Ranges[index].minimum, m_Ranges[index].maximum);
    m_Dirty = true;
    return true;
}

bool Effect::GetParameter(int index, float* value) const
{
    if (index < 0 || index >= m_Count || value == nullptr)
        return false;
    *value = m_Values[index];
    return true;
}

void Effect::Prepare(int channels, int rate)
{
    const bool layoutChanged = channels != m_Channels || rate != m_Rate;
    if (!m_Dirty && !layoutChanged)
        return;
    m_Channels = channels;
    m_Rate = rate;
    m_Dirty = false;
    if (m_Type == kDSPLowPass || m_Type == kDSPHighPass)
    {
        // The usual second-order sections; the resonance is the filter's Q.
        const float cutoff = std::min(m_Values[0], rate * 0.49f);
        // The cutoff was held below half the rate, to 21609 Hz at 44100, because from there on the
        // sine is zero or negative and the filter would no longer be stable.
        const float w = 2 * kPi * cutoff / float(rate);
        const float alpha = std::sin(w) / (2 * m_Values[1]);
        const float c = std::cos(w);
        // Every coefficient is divided by a0 here, which spares ProcessBiquad a division per
        // sample.
        const float a0 = 1 + alpha;
        if (m_Type == kDSPLowPass)
            m_B0 = (1 - c) / 2 / a0, m_B1 = (1 - c) / a0, m_B2 = m_B0;
        else
            m_B0 = (1 + c) / 2 / a0, m_B1 = -(1 + c) / a0, m_B2 = m_B0;
        m_A1 = -2 * c / a0;
        m_A2 = (1 - alpha) / a0;
        return;
    }
    // Line lengths at 44100 Hz: an echo of 500 ms takes 22050 frames, the chorus 8822 and the
    // reverb 1631. Only the echo's length depends on a parameter.
    uint32_t frames = 0;
    if (m_Type == kDSPEcho)
        frames = uint32_t(m_Values[0] * rate / 1000.0f + 0.5f);
    else if (m_Type == kDSPChorus)
        frames = uint32_t(0.2f * rate) + 2;
    else if (m_Type == kDSPSfxReverb)
        frames = uint32_t(0.037f * rate);
    // The line is cleared only when its size or layout changes, so turning another parameter keeps
    // the tail that is still sounding, while a new echo delay drops it.
    if (frames != m_LineFrames || layoutChanged)
    {
        m_LineFrames = std::max<uint32_t>(frames, 1);
        m_Line.assign(size_t(m_LineFrames) * size_t(channels), 0.0f);
        m_Write = 0;
    }
}

void Effect::Process(float* samples, uint32_t frames, int channels, int rate)
{
    // The limit of 8 channels matches the fixed per-frame array in ProcessChorus.
    if (m_Ranges == nullptr || channels < 1 || channels > 8)
        return;
    Prepare(channels, rate);
    switch (m_Type)
    {
    case kDSPLowPass:
    case kDSPHighPass: ProcessBiquad(samples, frames, channels); break;
    case kDSPEcho: ProcessEcho(samples, frames, channels, rate); break;
    case kDSPDistortion: ProcessDistortion(samples, frames, channels); break;
    case kDSPChorus: ProcessChorus(samples, frames, channels, rate); break;
    case kDSPSfxReverb: ProcessReverb(samples, frames, channels, rate); break;
    default: break;
    }
}

void Effect::ProcessBiquad(float* samples, uint32_t frames, int channels)
{
    for (int c = 0; c < channels; ++c)
    {
        // The last two inputs and outputs of each channel are carried between blocks; without them
        // every block border would click.
        float x1 = m_State[c][0], x2 = m_State[c][1], y1 = m_State[c][2], y2 = m_State[c][3];
        for (uint32_t i = 0; i < frames; ++i)
        {
            float& s = samples[size_t(i) * channels + c];
            const float x = s;
            const float y = m_B0 * x + m_B1 * x1 + m_B2 * x2 - m_A1 * y1 - m_A2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            s = y;
        }
        m_State[c][0] = x1, m_State[c][1] = x2, m_State[c][2] = y1, m_State[c][3] = y2;
    }
}

void Effect::ProcessEcho(float* samples, uint32_t frames, int channels, int)
{
    // A delay line with feedback: every echo is the one before it times the decay ratio.
    const float decay = m_Values[1], dry = m_Values[3], wet = m_Values[4];
    for (uint32_t i = 0; i < frames; ++i)
    {
        float* line = &m_Line[size_t(m_Write) * channels];
        float* s = samples + size_t(i) * channels;
        for (int c = 0; c < channels; ++c)
        {
            // The slot about to be overwritten holds the frame written m_LineFrames ago, so it is
            // read first. With decay 0.5 and wet 1, a single 1 comes back as 1, then 0.5, then
            // 0.25.
            const float delayed = line[c];
            line[c] = s[c] + delayed * decay;
            s[c] = s[c] * dry + delayed * wet;
        }
        if (++m_Write == m_LineFrames)
            m_Write = 0;
    }
}

void Effect::ProcessDistortion(float* samples, uint32_t frames, int channels)
{
    const float level = m_Values[0];
    // The curve keeps 0 and full scale in place and lifts what lies between: at level 0.5, k is
    // about 2 and a sample of 0.5 becomes about 0.75. Level 0 changes nothing, and 1.0001 keeps
    // the divisor above zero at level 1.
    const float k = 2 * level / (1.0001f - level);
    for (size_t i = 0, n = size_t(frames) * channels; i < n; ++i)
        samples[i] = (1 + k) * samples[i] / (1 + k * std::fabs(samples[i]));
}

void Effect::ProcessChorus(float* samples, uint32_t frames, int channels, int rate)
{
    const float dry = m_Values[0];
    const float wet[3] = {m_Values[1], m_Values[2], m_Values[3]};
    const float delay = m_Values[4] * 0.001f * rate, depth = m_Values[6], feedback = m_Values[7];
    const double step = 2 * 3.14159265358979 * m_Values[5] / rate;
    for (uint32_t i = 0; i < frames; ++i)
    {
        float* line = &m_Line[size_t(m_Write) * channels];
        float* s = samples + size_t(i) * channels;
        float out[8];
        for (int c = 0; c < channels; ++c)
            out[c] = s[c] * dry;
        for (int tap = 0; tap < 3; ++tap)
        {
            // The three taps sweep a quarter turn apart. A 40 ms delay at 44100 Hz is 1764 frames,
            // and a depth of 0.03 moves it by about 53 either way.
            const float offset = delay * (1 + depth * float(std::sin(m_Phase + tap * 3.14159265358979 / 2)));
            // The slot at m_Write still holds the oldest frame, so a tap reads at least 1 frame
            // back. The upper limit leaves room for the neighbour one frame older.
            const float back = std::clamp(offset, 1.0f, float(m_LineFrames - 2));
            const uint32_t whole = uint32_t(back);
            const float frac = back - float(whole);
            // Adding the length before the remainder keeps the unsigned subtraction from wrapping.
            // For 1764.25 frames back, a gets weight 0.75 and b, the older one, 0.25.
            const uint32_t a = (m_Write + m_LineFrames - whole) % m_LineFrames;
            const uint32_t b = (a + m_LineFrames - 1) % m_LineFrames;
            for (int c = 0; c < channels; ++c)
                out[c] += wet[tap] * (m_Line[size_t(a) * channels + c] * (1 - frac) + m_Line[size_t(b) * channels + c] * frac);
        }
        for (int c = 0; c < channels; ++c)
        {
            // Written after all taps have read, and fed from the finished output, dry part
            // included.
            line[c] = s[c] + out[c] * feedback;
            s[c] = out[c];
        }
        m_Phase += step;
        // One subtraction is enough, as a step is a tiny part of a turn; it keeps the phase small
        // and the sine accurate.
        if (m_Phase > 2 * 3.14159265358979)
            m_Phase -= 2 * 3.14159265358979;
        if (++m_Write == m_LineFrames)
            m_Write = 0;
    }
}

void Effect::ProcessReverb(float* samples, uint32_t frames, int channels, int rate)
{
    // One feedback comb whose tail falls by 60 dB over the decay time.
    const float dry = MillibelsToGain(m_Values[0]);
    const float wet = MillibelsToGain(m_Values[1]) * MillibelsToGain(m_Values[7]) * 0.3f;
    // A pass through the line takes m_LineFrames, so the factors multiply to 10^-3, which is 60
    // dB, over the decay time. With 1631 frames, 1 second and 44100 Hz the feedback is about
    // 0.775, and it stays below 1 for every decay time allowed.
    const float feedback = std::pow(10.0f, -3.0f * float(m_LineFrames) / (m_Values[3] * rate));
    for (uint32_t i = 0; i < frames; ++i)
    {
        float* line = &m_Line[size_t(m_Write) * channels];
        float* s = samples + size_t(i) * channels;
        for (int c = 0; c < channels; ++c)
        {
            const float delayed = line[c];
            line[c] = s[c] + delayed * feedback;
            s[c] = s[c] * dry + delayed * wet;
        }
        if (++m_Write == m_LineFrames)
            m_Write = 0;
    }
}
} // namespace AudioKit
