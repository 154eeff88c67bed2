#pragma once

// ZanthEngine.AudioSource and ZanthEngine.AudioClip: the script face of the audio module. The source's
// members are internal calls into the audio module; the clip carries the two script callbacks that a
// script-fed clip's samples come from.

#include <cstdint>

#include "Platform/ScriptRuntime/Delegate.h"
#include "ScriptApi/EngineObjects.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct AudioClip : Object
{
    // (float[] data): the callee fills the array with samples.
    struct PCMReaderCallback : System::MulticastDelegate
    {
    };
    // (int position): the new read position in samples.
    struct PCMSetPositionCallback : System::MulticastDelegate
    {
    };
    PCMReaderCallback* m_PCMReaderCallback = nullptr;
    PCMSetPositionCallback* m_PCMSetPositionCallback = nullptr;

    void InvokePCMReaderCallback_Internal(System::Array* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};

struct AudioSource : Behaviour
{
    float get_volume();
    void set_volume(float value);
    void set_time(float value);
    void set_clip(AudioClip* clip);
    // The delay is in samples at 44100 Hz.
    void Play(uint64_t delay);
    void Play() { Play(uint64_t(0)); }
    void Stop();
    bool get_isPlaying();
    void PlayOneShot(AudioClip* clip, float volumeScale);
};

void RegisterAudioBindings(Script::Image* image);
} // namespace ZanthEngine
