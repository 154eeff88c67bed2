/*
 * Exposes the audio source to managed code as a set of internal calls. Each wrapper resolves the
 * managed object to its native source through one helper, which raises the null-reference
 * exception when there is none, and then forwards to the matching method. Play also converts its
 * argument from samples to seconds. One registration function ties the wrappers to their managed
 * names, and it has to run before scripts make these calls.
 */
#include "Runtime/Audio/AudioSourceBindings.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
typedef ScriptingObjectPtr SourceRef;

// The source of a managed wrapper, or the null-reference exception for it.
AudioSource& SourceOf(SourceRef self)
{
    AudioSource* source = ScriptingObjectTo<AudioSource>(self);
    // The raise must not return, since the line after it dereferences the pointer.
    if (source == nullptr)
        RaiseNullExceptionObject(self);
    return *source;
}

float AudioSource_get_volume(SourceRef self) { return SourceOf(self).GetVolume(); }
void AudioSource_set_volume(SourceRef self, float value) { SourceOf(self).SetVolume(value); }
void AudioSource_set_time(SourceRef self, float seconds) { SourceOf(self).SetTime(seconds); }
void AudioSource_set_clip(SourceRef self, SourceRef clip) { SourceOf(self).SetAudioClip(ScriptingObjectTo<AudioClip>(clip)); }

// The sign selects Play's relative form: 22050 samples become -0.5, half a second after the
// manager's next update.
void AudioSource_Play(SourceRef self, uint64_t delay)
{
    if (delay != 0)
    {
        // Looked up without raising, so the warning is logged with ID 0 even when the source is
        // null; the exception comes afterwards.
        AudioSource* source = ScriptingObjectTo<AudioSource>(self);
        LogMessage("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", 0,
                   __FILE__, __LINE__, 0x200, source != nullptr ? source->GetInstanceID() : 0, 0);
    }
    // Samples at a fixed 44100 Hz, relative to the manager's next update.
    SourceOf(self).Play(-(double(delay) * (1.0 / 44100.0)));
}

void AudioSource_Stop(SourceRef self) { SourceOf(self).Stop(true); }
bool AudioSource_get_isPlaying(SourceRef self) { return SourceOf(self).IsPlaying(); }

void AudioSource_PlayOneShot(SourceRef self, SourceRef clip, float volumeScale)
{
    AudioClip* native = ScriptingObjectTo<AudioClip>(clip);
    // A null clip is ignored before the source is looked at, so a null source raises nothing here.
    if (native == nullptr)
        return;
    SourceOf(self).PlayOneShot(*native, volumeScale);
}
} // namespace

void RegisterAudioSourceBindings()
{
    using Script::RegisterInternalCall;
    RegisterInternalCall("ZanthEngine.AudioSource::get_volume", &AudioSource_get_volume);
    RegisterInternalCall("ZanthEngine.AudioSource::set_volume", &AudioSource_set_volume);
    RegisterInternalCall("ZanthEngine.AudioSource::set_time", &AudioSource_set_time);
    RegisterInternalCall("ZanthEngine.AudioSource::set_clip", &AudioSource_set_clip);
    RegisterInternalCall("ZanthEngine.AudioSource::Play", &AudioSource_Play);
    RegisterInternalCall("ZanthEngine.AudioSource::Stop", &AudioSource_Stop);
    RegisterInternalCall("ZanthEngine.AudioSource::get_isPlaying", &AudioSource_get_isPlaying);
    RegisterInternalCall("ZanthEngine.AudioSource::PlayOneShot", &AudioSource_PlayOneShot);
}
