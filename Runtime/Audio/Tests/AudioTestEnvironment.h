#pragma once

// The audio tests' engine: the script runtime, the modules up to the audio module and the engine API, a
// test image "AudioTests.dll" of filter scripts, and per test an audio world on the capture output, so
// every sample is mixed on the test's thread when it asks.

#include <cstdint>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Math/Vector3.h"

class AudioClip;
class AudioManager;
class AudioSource;
class AudioListener;
class GameObject;
class ScriptBehaviour;
class ScriptClassManager;
class TimeManager;
namespace Script
{
struct Class;
}

void StartAudioEngineForTests();

struct AudioRms
{
    double left = 0, right = 0;
};

class AudioWorld
{
public:
    // The manager is set up from these before it wakes.
    struct Settings
    {
        int speakerMode = 2;
        bool disableAudio = false;
        float volume = 1.0f;
        int dspBufferSize = 0;
        int output = AudioKit::kOutputCapture;
        const char* device = nullptr;
    };
    AudioWorld() : AudioWorld(Settings()) {}
    explicit AudioWorld(const Settings& settings);
    ~AudioWorld();

    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0));
    AudioSource& AddSource(GameObject& gameObject, AudioClip* clip);
    AudioListener& AddListener(GameObject& gameObject);
    ScriptBehaviour* AddScript(GameObject& gameObject, Script::Class* scriptClass);
    // A loaded clip of the mono samples at 44100 Hz, 2D unless asked.
    AudioClip& MakeClip(const std::vector<float>& samples, bool threeD = false);
    // The manager's frame update (scheduled starts, listeners, sources).
    void Update();
    // Frames mixed on this thread (interleaved stereo).
    std::vector<float> Mix(uint32_t frames);
    uint64_t Clock();

    AudioManager* manager = nullptr;
    TimeManager* time = nullptr;
    ScriptClassManager* scripts = nullptr;

private:
    std::vector<int> m_Objects;
};

std::vector<float> AudioTone(float frequency, float amplitude, int frames);
AudioRms AudioMeasureRms(const std::vector<float>& stereo, size_t from, size_t to);

// The filter scripts of AudioTests.dll.
Script::Class* ToneFilterScript();     // writes 0.25 into every sample; counts its calls
Script::Class* ThrowingFilterScript(); // throws from OnAudioFilterRead
Script::Class* ZeroFilterScript();     // writes zeros
struct AudioFilterScriptRecord
{
    int calls = 0;
    int length = 0;
    int channels = 0;
};
AudioFilterScriptRecord& LastFilterScriptRecord();
