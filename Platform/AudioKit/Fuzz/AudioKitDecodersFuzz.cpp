// The kit's decoders and sound creation over any bytes: WAV, AIFF and raw layouts.

#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"

namespace
{
// Shared by every input, so an input must release the sound it creates or sounds would pile up
// over a run.
AudioKit::System* gFuzzSystem = nullptr;
}

void ZanthFuzzInitialize()
{
    AudioKit::System_Create(&gFuzzSystem);
    gFuzzSystem->setOutput(AudioKit::kOutputCapture);
    gFuzzSystem->init(100, 0, nullptr);
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    std::vector<float> samples = {0.5f, -0.5f, 0.25f, 0.0f};
    // Four floats make two stereo frames.
    std::vector<uint8_t> wav = AudioKit::EncodeWAV16(samples.data(), 2, 2, 22050);
    FuzzInputWriter writer;
    writer.Put<uint8_t>(0).Append(wav.data(), wav.size());
    seeds.Add("wav16", writer.Bytes().data(), writer.Bytes().size());
    FuzzInputWriter raw;
    // The bytes follow the order in which ZanthFuzzOneInput takes them: kind with bit 0 set for
    // raw, then format, then channel count.
    raw.Put<uint8_t>(1).Put<uint8_t>(AudioKit::kFormatPCM24).Put<uint8_t>(3).Append(wav.data(), wav.size());
    seeds.Add("raw24", raw.Bytes().data(), raw.Bytes().size());
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t kind = input.Take<uint8_t>();
    AudioKit::CreateSoundExInfo info;
    uint32_t mode = AudioKit::kModeOpenMemory;
    if (kind & 1)
    {
        // The remainders keep the values within 0 to 6 and 0 to 9, so a channel count of zero
        // still reaches createSound.
        info.format = input.Take<uint8_t>() % 7;
        info.numChannels = input.Take<uint8_t>() % 10;
        info.defaultFrequency = 8000;
        mode |= AudioKit::kModeOpenRaw;
    }
    // Measured after the header bytes are taken, so that it matches what Rest points at.
    info.length = uint32_t(input.RestSize());
    AudioKit::Sound* sound = nullptr;
    if (gFuzzSystem->createSound(input.Rest(), mode, &info, &sound) == AudioKit::kOK)
    {
        AudioKit::Channel channel;
        gFuzzSystem->playSound(-1, sound, false, &channel);
        // One block is mixed so that playback also runs over the decoded samples.
        gFuzzSystem->mixCapture(nullptr, 1024);
        sound->release();
    }
    return 0;
}
