/*
 * Connects the script classes for audio clips and sources with the audio module, in both
 * directions. AudioSource methods go out through internal calls named by their full script
 * signature, while the two AudioClip methods bring a request back in and pass it to a script
 * delegate if one is set. The registration at the end makes both classes and the clip's delegate
 * types known to the runtime.
 */
#include "ScriptApi/AudioBindings.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace ZanthEngine
{
// Without a callback the array is left as it came. Otherwise the script writes its samples into
// this same array, so nothing has to be returned.
void AudioClip::InvokePCMReaderCallback_Internal(System::Array* data)
{
    if (m_PCMReaderCallback == nullptr)
        return;
    // An array is a reference, so the pointer itself is the argument.
    void* args[] = {data};
    Script::InvokeDelegate(m_PCMReaderCallback, args);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (m_PCMSetPositionCallback == nullptr)
        return;
    // An int is a value type, so the slot takes its address, unlike the array above.
    void* args[] = {&position};
    Script::InvokeDelegate(m_PCMSetPositionCallback, args);
}

float AudioSource::get_volume()
{
    // The macro also supplies the return of the result. The function type lists the object first,
    // while the signature text names only the script parameters; the two must be kept in step.
    ZANTH_INTERNAL_CALL(float (*)(AudioSource*), "ZanthEngine.AudioSource::get_volume()", this);
}

void AudioSource::set_volume(float value)
{
    ZANTH_INTERNAL_CALL(void (*)(AudioSource*, float), "ZanthEngine.AudioSource::set_volume(System.Single)", this, value);
}

void AudioSource::set_time(float value)
{
    ZANTH_INTERNAL_CALL(void (*)(AudioSource*, float), "ZanthEngine.AudioSource::set_time(System.Single)", this, value);
}

void AudioSource::set_clip(AudioClip* clip)
{
    ZANTH_INTERNAL_CALL(void (*)(AudioSource*, AudioClip*), "ZanthEngine.AudioSource::set_clip(ZanthEngine.AudioClip)",
                        this, clip);
}

void AudioSource::Play(uint64_t delay)
{
    // The parameter type in the text is part of the name, which keeps this form apart from other
    // overloads. The form without a delay comes here with 0.
    ZANTH_INTERNAL_CALL(void (*)(AudioSource*, uint64_t), "ZanthEngine.AudioSource::Play(System.UInt64)", this, delay);
}

void AudioSource::Stop() { ZANTH_INTERNAL_CALL(void (*)(AudioSource*), "ZanthEngine.AudioSource::Stop()", this); }

bool AudioSource::get_isPlaying()
{
    ZANTH_INTERNAL_CALL(bool (*)(AudioSource*), "ZanthEngine.AudioSource::get_isPlaying()", this);
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    ZANTH_INTERNAL_CALL(void (*)(AudioSource*, AudioClip*, float),
                        "ZanthEngine.AudioSource::PlayOneShot(ZanthEngine.AudioClip,System.Single)", this, clip,
                        volumeScale);
}

void RegisterAudioBindings(Script::Image* image)
{
    using Script::ClassBuilder;
    // Both delegate types are registered before AudioClip, whose fields are declared with them.
    Script::RegisterClass<AudioClip::PCMReaderCallback>(image, [](ClassBuilder<AudioClip::PCMReaderCallback>& c) {
        c.Name("ZanthEngine", "PCMReaderCallback").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<AudioClip::PCMSetPositionCallback>(image, [](ClassBuilder<AudioClip::PCMSetPositionCallback>& c) {
        c.Name("ZanthEngine", "PCMSetPositionCallback").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<AudioClip>(image, [](ClassBuilder<AudioClip>& c) {
        c.Name("ZanthEngine", "AudioClip").Parent<Object>().Sealed();
        ZANTH_FIELD(m_PCMReaderCallback);
        ZANTH_FIELD(m_PCMSetPositionCallback);
        ZANTH_METHOD(InvokePCMReaderCallback_Internal);
        ZANTH_METHOD(InvokePCMSetPositionCallback_Internal);
    });
    Script::RegisterClass<AudioSource>(image, [](ClassBuilder<AudioSource>& c) {
        c.Name("ZanthEngine", "AudioSource").Parent<Behaviour>().Sealed();
        ZANTH_METHOD(get_volume);
        ZANTH_METHOD(set_volume);
        ZANTH_METHOD(set_time);
        ZANTH_METHOD(set_clip);
        // Play is overloaded, so a cast has to choose each form; both are registered under the
        // same script name and differ by their parameters.
        c.Method<static_cast<void (AudioSource::*)(uint64_t)>(&AudioSource::Play)>("Play");
        c.Method<static_cast<void (AudioSource::*)()>(&AudioSource::Play)>("Play");
        ZANTH_METHOD(Stop);
        ZANTH_METHOD(get_isPlaying);
        ZANTH_METHOD(PlayOneShot);
    });
}
} // namespace ZanthEngine
