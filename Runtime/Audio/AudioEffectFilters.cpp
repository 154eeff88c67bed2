/*
 * Six audio filters keep their settings as plain members and copy them into a kit DSP unit. They
 * share one pattern: the constructor picks the unit type, Reset sets defaults, CheckConsistency
 * pulls values into range, Transfer passes them to serialization, and Update writes them to m_DSP
 * by parameter index. Update does no clamping, so values changed by other code need
 * CheckConsistency first. The reverb adds a step, since a chosen preset overwrites most of its
 * members at each Update.
 */
#include "Runtime/Audio/AudioEffectFilters.h"

#include <algorithm>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Both bounds are inclusive. A NaN fails both comparisons and comes back unchanged.
float ClampFilter(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

struct ReverbPresetRow
{
    // The table rows are filled by position, so reordering these fields silently changes the
    // meaning of every number below.
    float room, roomHF, decayTime, decayHFRatio, reflections, reverb, reverbDelay, diffusion, density;
};
// The kit's standard environments: "off", then the 26 rooms in order.
const ReverbPresetRow kReverbFilterPresets[27] = {
    {-10000, -10000, 1.0f, 1.0f, -2602, 200, 0.011f, 0, 0},     {-1000, -100, 1.49f, 0.83f, -2602, 200, 0.011f, 100, 100},
    {-1000, -6000, 0.17f, 0.1f, -1204, 207, 0.002f, 100, 100},  {-1000, -454, 0.4f, 0.83f, -1646, 53, 0.003f, 100, 100},
    {-1000, -1200, 1.49f, 0.54f, -370, 1030, 0.011f, 100, 60},  {-1000, -6000, 0.5f, 0.1f, -1376, -1104, 0.004f, 100, 100},
    {-1000, -300, 2.31f, 0.64f, -711, 83, 0.017f, 100, 100},    {-1000, -476, 4.32f, 0.59f, -789, -289, 0.03f, 100, 100},
    {-1000, -500, 3.92f, 0.7f, -1230, -2, 0.029f, 100, 100},    {-1000, 0, 2.91f, 1.3f, -602, -302, 0.022f, 100, 100},
    {-1000, -698, 7.24f, 0.33f, -1166, 16, 0.03f, 100, 100},    {-1000, -1000, 10.05f, 0.23f, -602, 198, 0.03f, 100, 100},
    {-1000, -4000, 0.3f, 0.1f, -1831, -1630, 0.03f, 100, 100},  {-1000, -300, 1.49f, 0.59f, -1219, 441, 0.011f, 100, 100},
    {-1000, -237, 2.7f, 0.79f, -1214, 395, 0.02f, 100, 100},    {-1000, -270, 1.49f, 0.86f, -1204, -4, 0.011f, 100, 100},
    {-1000, -3300, 1.49f, 0.54f, -2560, -229, 0.088f, 79, 100}, {-1000, -800, 1.49f, 0.67f, -2273, -1691, 0.011f, 50, 100},
    {-1000, -2500, 1.49f, 0.21f, -2780, -1434, 0.1f, 27, 100},  {-1000, -1000, 1.49f, 0.83f, -10000, 500, 0.025f, 100, 100},
    {-1000, -2000, 1.49f, 0.5f, -2466, -1926, 0.1f, 21, 100},   {-1000, 0, 1.65f, 1.5f, -1363, -1153, 0.012f, 100, 100},
    {-1000, -1000, 2.81f, 0.14f, 429, 1023, 0.021f, 80, 60},    {-1000, -4000, 1.49f, 0.1f, -449, 1700, 0.011f, 100, 100},
    {-1000, 0, 8.39f, 1.39f, -115, 985, 0.03f, 100, 100},       {-1000, -400, 17.23f, 0.56f, -1713, -613, 0.03f, 100, 100},
    {-1000, -151, 7.56f, 0.91f, -626, 774, 0.03f, 100, 100},
};
} // namespace

// ----- low-pass -----

AudioLowPassFilter::AudioLowPassFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    // The base constructor receives only the label and mode, so the kind of kit unit is set here
    // in the body.
    m_DSPType = AudioKit::kDSPLowPass;
}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    // Emptying the curve lets CheckConsistency, called last, seed it again from the cutoff just
    // set: 1 - 5000 / 22000, about 0.77. With old keys left in place, that seeding would be
    // skipped.
    m_LowpassLevelCustomCurve.GetKeys().clear();
    // The keys were edited directly through GetKeys, so the curve is told to drop what it cached
    // from them.
    m_LowpassLevelCustomCurve.InvalidateCache();
    CheckConsistency();
}

// After this call the curve has at least one key.
void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_CutoffFrequency = ClampFilter(m_CutoffFrequency, 10, 22000);
    m_LowpassResonanceQ = ClampFilter(m_LowpassResonanceQ, 1, 10);
    // The cutoff is clamped before this point, which keeps the seeded value between 0 (at 22000)
    // and just under 1 (at 10). A curve that already has keys is left alone, so later cutoff
    // changes do not move its key.
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        m_LowpassLevelCustomCurve.AddKey(AnimationCurve::KeyframeType(0.0f, 1.0f - m_CutoffFrequency / 22000.0f));
}

// Only the cutoff and resonance go to the unit from here; the custom curve is not evaluated.
// Without a unit the call does nothing, and the values wait in the members for a later Update.
void AudioLowPassFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    m_DSP->setParameter(0, m_CutoffFrequency);
    m_DSP->setParameter(1, m_LowpassResonanceQ);
}

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Among the filters here, only this one sets a version for its data.
    transfer.SetVersion(3);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    // This name has no m_ prefix, unlike the member and the other fields, so it must be kept as
    // spelled when the member is renamed.
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioLowPassFilter)

// ----- high-pass -----

AudioHighPassFilter::AudioHighPassFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = AudioKit::kDSPHighPass;
}

// The defaults already lie inside the ranges of CheckConsistency and there is no curve to seed, so
// the low-pass filter's closing consistency call is not needed here.
void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_CutoffFrequency = ClampFilter(m_CutoffFrequency, 10, 22000);
    m_HighpassResonanceQ = ClampFilter(m_HighpassResonanceQ, 1, 10);
}

void AudioHighPassFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    m_DSP->setParameter(0, m_CutoffFrequency);
    m_DSP->setParameter(1, m_HighpassResonanceQ);
}

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioHighPassFilter)

// ----- chorus -----

AudioChorusFilter::AudioChorusFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = AudioKit::kDSPChorus;
}

void AudioChorusFilter::Reset()
{
    Super::Reset();
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryMix = ClampFilter(m_DryMix, 0, 1);
    m_WetMix1 = ClampFilter(m_WetMix1, 0, 1);
    m_WetMix2 = ClampFilter(m_WetMix2, 0, 1);
    m_WetMix3 = ClampFilter(m_WetMix3, 0, 1);
    // The delay has a lower bound of 0.1, while the mixes, rate and depth may reach zero.
    m_Delay = ClampFilter(m_Delay, 0.1f, 100);
    m_Rate = ClampFilter(m_Rate, 0, 20);
    m_Depth = ClampFilter(m_Depth, 0, 1);
}

void AudioChorusFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    // The position in this array is the kit's parameter index, from 0 for the dry mix to 6 for the
    // depth. A new entry also needs the loop bound raised.
    const float values[] = {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth};
    for (int i = 0; i < 7; ++i)
        m_DSP->setParameter(i, values[i]);
}

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioChorusFilter)

// ----- echo -----

AudioEchoFilter::AudioEchoFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = AudioKit::kDSPEcho;
}

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_DryMix = 1.0f;
    m_WetMix = 1.0f;
}

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The delay is compared as a signed value, so a wrapped negative one becomes the minimum.
    const int32_t delay = int32_t(m_Delay);
    // For example, 7000 becomes 5000, but 3000000000 reads as -1294967296 and so becomes 10, not
    // the maximum.
    m_Delay = uint32_t(delay < 10 ? 10 : (delay > 5000 ? 5000 : delay));
    m_DecayRatio = ClampFilter(m_DecayRatio, 0, 1);
    m_DryMix = ClampFilter(m_DryMix, 0, 1);
    m_WetMix = ClampFilter(m_WetMix, 0, 1);
}

void AudioEchoFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    m_DSP->setParameter(0, float(m_Delay));
    m_DSP->setParameter(1, m_DecayRatio);
    // Index 2 is not written, so the mixes sit at 3 and 4. Packing these calls into a loop over
    // consecutive indices, as the chorus does, would send them to the wrong parameters.
    m_DSP->setParameter(3, m_DryMix);
    m_DSP->setParameter(4, m_WetMix);
}

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    // Wet goes before dry here, the reverse of the order in Update; the two orders are
    // independent.
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioEchoFilter)

// ----- distortion -----

AudioDistortionFilter::AudioDistortionFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = AudioKit::kDSPDistortion;
}

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DistortionLevel = ClampFilter(m_DistortionLevel, 0, 1);
}

void AudioDistortionFilter::Update()
{
    if (m_DSP != nullptr)
        m_DSP->setParameter(0, m_DistortionLevel);
}

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioDistortionFilter)

// ----- reverb -----

AudioReverbFilter::AudioReverbFilter(MemoryLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = AudioKit::kDSPSfxReverb;
}

void AudioReverbFilter::Reset()
{
    Super::Reset();
    m_DryLevel = 0, m_Room = 0, m_RoomHF = 0, m_RoomRolloff = 10.0f, m_DecayTime = 1.0f, m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000, m_ReflectionsDelay = 0, m_ReverbLevel = 0, m_ReverbDelay = 0.04f;
    m_Diffusion = 100, m_Density = 100, m_HFReference = 5000, m_RoomLF = 0, m_LFReference = 250;
    // 27 is one past the last table row, so ApplyPreset leaves the defaults above in force.
    m_ReverbPreset = 27;
}

// The preset number is not clamped here; ApplyPreset does its own range check before indexing the
// table.
void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryLevel = ClampFilter(m_DryLevel, -10000, 0);
    m_Room = ClampFilter(m_Room, -10000, 0);
    m_RoomHF = ClampFilter(m_RoomHF, -10000, 0);
    m_DecayTime = ClampFilter(m_DecayTime, 0.1f, 20);
    m_DecayHFRatio = ClampFilter(m_DecayHFRatio, 0.1f, 2);
    m_ReflectionsLevel = ClampFilter(m_ReflectionsLevel, -10000, 1000);
    m_ReverbLevel = ClampFilter(m_ReverbLevel, -10000, 2000);
    m_ReverbDelay = ClampFilter(m_ReverbDelay, 0, 0.1f);
    m_Diffusion = ClampFilter(m_Diffusion, 0, 100);
    m_Density = ClampFilter(m_Density, 0, 100);
    m_HFReference = ClampFilter(m_HFReference, 20, 20000);
    m_RoomLF = ClampFilter(m_RoomLF, -10000, 0);
    m_LFReference = ClampFilter(m_LFReference, 20, 10000);
}

// Copies a table row over the user's values when the preset is 0 to 26. Preset 10, for instance,
// sets the decay time to 7.24 and its HF ratio to 0.33. Every row lies within the ranges of
// CheckConsistency, so no clamping has to follow. The dry level, room rolloff and reflections
// delay are not part of a preset and keep their values.
void AudioReverbFilter::ApplyPreset()
{
    // Negative numbers lie before the table: they keep the user's values like 27 does.
    if (m_ReverbPreset < 0 || m_ReverbPreset > 26)
        return;
    const ReverbPresetRow& row = kReverbFilterPresets[m_ReverbPreset];
    m_Room = row.room;
    m_RoomHF = row.roomHF;
    m_DecayTime = row.decayTime;
    m_DecayHFRatio = row.decayHFRatio;
    m_ReflectionsLevel = row.reflections;
    m_ReverbLevel = row.reverb;
    m_ReverbDelay = row.reverbDelay;
    m_Diffusion = row.diffusion;
    m_Density = row.density;
    // The rows have no columns for these three, so all presets share the values that Reset uses.
    // Without these lines, earlier custom settings would carry over into the preset.
    m_RoomLF = 0;
    m_HFReference = 5000;
    m_LFReference = 250;
}

void AudioReverbFilter::Update()
{
    // This runs before the null check, so the members show the preset's values even while there is
    // no unit. It also repeats at every Update: an edit to a preset-controlled member lasts only
    // if m_ReverbPreset is outside 0 to 26.
    ApplyPreset();
    if (m_DSP == nullptr)
        return;
    // Array position is again the parameter index, 0 to 13. The order differs from Transfer: the
    // reflections delay is at 6, right after its level, and the LF room level at 12 comes after
    // the HF reference.
    const float values[] = {m_DryLevel,        m_Room,        m_RoomHF,    m_DecayTime, m_DecayHFRatio,
                            m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay, m_Diffusion,
                            m_Density,         m_HFReference, m_RoomLF,    m_LFReference};
    for (int i = 0; i < 14; ++i)
        m_DSP->setParameter(i, values[i]);
}

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    // The preset number travels along with the individual values. If it names a table row, the
    // next Update replaces the loaded values that the row covers; with 27 they stay as loaded.
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioReverbFilter)
