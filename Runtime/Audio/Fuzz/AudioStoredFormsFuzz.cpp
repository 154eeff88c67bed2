// The audio classes' stored forms read from untrusted bytes and woken: the first byte picks the class
// (manager, clip, reverb zone, echo filter, reverb filter, low-pass filter), the rest is its binary form.
// The clip's data then goes to the kit's decoders on the capture output.

#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectFilters.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

namespace
{
// Made once at start-up and shared by all inputs; its kit system does the mixing for clips.
AudioManager* gFuzzAudioManager = nullptr;
// The order is part of the input format: the seeds below use these indices as their first byte, so
// reordering the array would turn existing inputs into other classes.
const int kAudioFuzzClasses[] = {AudioManager::kClassID,     AudioClip::kClassID,         AudioReverbZone::kClassID,
                                 AudioEchoFilter::kClassID,  AudioReverbFilter::kClassID, AudioLowPassFilter::kClassID};

// The object starts from its Reset values and belongs to the caller.
template<class T>
T* MakeAudioFuzzObject()
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemAudio, kCreateObjectDefault));
    object->Reset();
    return object;
}

// Writes the object's binary form with the class index in front, the layout ZanthFuzzOneInput
// reads. It destroys the object, so callers must not use it afterwards.
void AddAudioSeed(FuzzSeeds& seeds, const char* name, int kind, Object& object)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(object);
    bytes.insert(bytes.begin(), uint8_t(kind));
    seeds.Add(name, bytes.data(), bytes.size());
    Object::DestroyObject(&object);
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kAudioModule};
    StartEngineForTests(kModules);
    InitializeManagerContext();
    // The override is set before the manager exists and is woken, and the manager is put in the
    // context before its wake-up call.
    AudioManager::SetOutputOverride(AudioKit::kOutputCapture);
    gFuzzAudioManager = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemAudio, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kAudioManager, gFuzzAudioManager);
    gFuzzAudioManager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    AddAudioSeed(seeds, "manager", 0, *MakeAudioFuzzObject<AudioManager>());
    AudioClip* clip = MakeAudioFuzzObject<AudioClip>();
    // A small but real mono WAV gives the mutations a starting point that has audio data behind
    // the clip's fields.
    std::vector<float> samples = {0.5f, -0.5f, 0.25f};
    std::vector<uint8_t> wav = AudioKit::EncodeWAV16(samples.data(), samples.size(), 1, 22050);
    clip->SetAudioData(wav.data(), wav.size(), AudioKit::kSoundTypeWAV, 1, false);
    AddAudioSeed(seeds, "clip", 1, *clip);
    AddAudioSeed(seeds, "zone", 2, *MakeAudioFuzzObject<AudioReverbZone>());
    AddAudioSeed(seeds, "echo", 3, *MakeAudioFuzzObject<AudioEchoFilter>());
    AddAudioSeed(seeds, "reverb", 4, *MakeAudioFuzzObject<AudioReverbFilter>());
    AddAudioSeed(seeds, "lowpass", 5, *MakeAudioFuzzObject<AudioLowPassFilter>());
}

// Builds one object per input, reads it, checks it, exercises it by class and destroys it. A
// single byte is a valid input with an empty form; an empty input has no class byte and is
// skipped.
int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The remainder makes any byte value usable: 7 % 6 = 1 picks the clip. Index 0 makes a second
    // manager beside the shared one.
    const int classID = kAudioFuzzClasses[data[0] % (sizeof(kAudioFuzzClasses) / sizeof(kAudioFuzzClasses[0]))];
    Object* object = Object::Produce(classID, 0, kMemAudio, kCreateObjectDefault);
    // Reset comes before the read so that reading starts from defaults, and the consistency check
    // comes after it, before the fields are used below.
    object->Reset();
    ReadObjectBytes(*object, data + 1, size - 1);
    object->CheckConsistency();
    if (AudioClip* clip = ObjectCast<AudioClip>(object))
    {
        // Data that does not load ends here; otherwise one block of 1024 frames is mixed. The
        // samples are not needed, so no buffer is passed.
        if (clip->LoadSound())
        {
            AudioKit::Channel channel = clip->CreateChannel(nullptr);
            channel.setPaused(false);
            gFuzzAudioManager->GetKitSystem()->mixCapture(nullptr, 1024);
        }
    }
    else if (AudioReverbZone* zone = ObjectCast<AudioReverbZone>(object))
        zone->ApplyPresetToFields();
    else if (AudioReverbFilter* reverb = ObjectCast<AudioReverbFilter>(object))
        reverb->ApplyPreset();
    Object::DestroyObject(object);
    return 0;
}
