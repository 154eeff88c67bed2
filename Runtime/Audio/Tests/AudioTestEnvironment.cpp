/*
 * Starts the engine once per process and gives each test a fresh set of managers through
 * AudioWorld. The constructor empties the manager slots, makes the time, script and audio managers
 * in that order and resets the filter counters; the destructor removes the test's objects first
 * and then the managers. The filter scripts report through atomics that LastFilterScriptRecord
 * gathers, so a test may look while a mixer thread is running. A test usually adds components,
 * plays a source, calls Update so that the start is carried out, and then calls Mix for the
 * samples.
 */
#include "Runtime/Audio/Tests/AudioTestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/ScriptApiModule.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's runtime looks this function up by its C name at start-up and takes its
// defaults from it. The option keeps local variables on the real stack instead of a separate fake
// one.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif

namespace AudioTestScripts
{
// A plain snapshot for the tests, written only by LastFilterScriptRecord. The scripts write the
// atomics below instead, as they may run on the mixer thread.
AudioFilterScriptRecord gRecord;
std::atomic<int> gCalls{0};
std::atomic<int> gLength{0};
std::atomic<int> gChannels{0};

struct ToneFilter : ZanthEngine::ScriptBehaviour
{
    void OnAudioFilterRead(System::Array* data, int32_t channels)
    {
        float* samples = data->Elements<float>();
        for (uintptr_t i = 0; i < data->length; ++i)
            samples[i] = 0.25f;
        // Length and channels are stored before the count goes up, so a reader that sees a call
        // counted also finds the values of that call or a later one.
        gLength = int(data->length);
        gChannels = channels;
        ++gCalls;
    }
};

struct ThrowingFilter : ZanthEngine::ScriptBehaviour
{
    void OnAudioFilterRead(System::Array*, int32_t)
    {
        // Counted before the throw, since nothing after it would run. The samples stay as they
        // came in, and length and channels keep their earlier values.
        ++gCalls;
        Script::ThrowNew<System::InvalidOperationException>("filter failed");
    }
};

// Overwrites what it is given, so whatever passes through it comes out silent. It updates only the
// call count.
struct ZeroFilter : ZanthEngine::ScriptBehaviour
{
    void OnAudioFilterRead(System::Array* data, int32_t)
    {
        float* samples = data->Elements<float>();
        for (uintptr_t i = 0; i < data->length; ++i)
            samples[i] = 0;
        ++gCalls;
    }
};

void Register()
{
    using Script::ClassBuilder;
    // The AudioWorld constructor lists this same name among the script manager's assemblies; the
    // two must stay alike.
    Script::Image* image = Script::CreateImage("AudioTests.dll");
    Script::RegisterClass<ToneFilter>(image, [](ClassBuilder<ToneFilter>& c) {
        c.Name("AudioTests", "ToneFilter").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnAudioFilterRead);
    });
    Script::RegisterClass<ThrowingFilter>(image, [](ClassBuilder<ThrowingFilter>& c) {
        c.Name("AudioTests", "ThrowingFilter").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnAudioFilterRead);
    });
    Script::RegisterClass<ZeroFilter>(image, [](ClassBuilder<ZeroFilter>& c) {
        c.Name("AudioTests", "ZeroFilter").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(OnAudioFilterRead);
    });
}
} // namespace AudioTestScripts

// These three look up classes that Register has set up, so an AudioWorld must exist, or the engine
// be started, before they are called.
Script::Class* ToneFilterScript() { return Script::ClassOf<AudioTestScripts::ToneFilter>(); }
Script::Class* ThrowingFilterScript() { return Script::ClassOf<AudioTestScripts::ThrowingFilter>(); }
Script::Class* ZeroFilterScript() { return Script::ClassOf<AudioTestScripts::ZeroFilter>(); }
AudioFilterScriptRecord& LastFilterScriptRecord()
{
    // The count is read first, the reverse of the order in ToneFilter, so a count above zero comes
    // with a length and channels already set. The same record is refilled and returned each time:
    // copy it to compare two moments.
    AudioTestScripts::gRecord.calls = AudioTestScripts::gCalls.load();
    AudioTestScripts::gRecord.length = AudioTestScripts::gLength.load();
    AudioTestScripts::gRecord.channels = AudioTestScripts::gChannels.load();
    return AudioTestScripts::gRecord;
}

void StartAudioEngineForTests()
{
    // The static runs the start once per process, on the first call. A failure is remembered and
    // not tried again.
    static const bool started = [] {
        EnsureEngineMemoryInitialized();
        static const char* arguments[] = {"player", "-batchmode"};
        if (!InitializeScriptingRuntime("", "", 2, arguments))
            return false;
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kStreamingModule,
                                                       &kScriptingModule,   &kPlayerModule,      &kScriptBehavioursModule,
                                                       &kAudioModule,       &kScriptApiModule};
        StartEngineForTests(kModules);
        RegisterEngineModuleInternalCalls();
        InitializeManagerContext();
        // The test classes name ZanthEngine::ScriptBehaviour as their parent, so they are
        // registered after the modules, the script API among them, have started.
        AudioTestScripts::Register();
        return true;
    }();
    // Asserted on each call and not only on the first, so after a failed start every test that
    // makes a world reports it.
    ASSERT_TRUE(started);
}

AudioWorld::AudioWorld(const Settings& settings)
{
    StartAudioEngineForTests();
    // No slot may keep a pointer from before this world while its own managers are being made.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->ResetTime();
    scripts = static_cast<ScriptClassManager*>(
        Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
    // The engine API comes before the test image whose classes derive from it, and both are listed
    // before the manager wakes.
    scripts->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
    scripts->GetAssemblyNames().push_back(EngineString("AudioTests.dll"));
    scripts->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    // The override is static, not part of a manager, so it is set before the manager is made and
    // put back to automatic in the destructor.
    AudioManager::SetOutputOverride(settings.output, settings.device);
    manager = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetSpeakerMode(settings.speakerMode);
    manager->SetDisableAudio(settings.disableAudio);
    manager->SetVolume(settings.volume);
    manager->SetDSPBufferSize(settings.dspBufferSize);
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    // The counters are global, so without this a test would start with the calls of the test
    // before it.
    AudioTestScripts::gCalls = 0;
    AudioTestScripts::gLength = 0;
    AudioTestScripts::gChannels = 0;
}

AudioWorld::~AudioWorld()
{
    // Objects are kept by instance ID and not by pointer, because a test may destroy one itself;
    // its ID then finds nothing and is skipped. They go while the managers still exist.
    for (int id : m_Objects)
        if (Object* object = Object::IDToPointerNoLock(id))
            DestroyObjectImmediate(object);
    Object::DestroyObject(manager);
    Object::DestroyObject(scripts);
    Object::DestroyObject(time);
    // The managers are gone, so the slots would otherwise point at freed objects.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    AudioManager::SetOutputOverride(AudioKit::kOutputAuto);
    // Run last, when the engine objects are gone, so that managed objects left by this test can be
    // collected before the next one.
    ScriptingGCCollect();
}

GameObject& AudioWorld::MakeObject(const char* name, const Vector3f& position)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    gameObject.GetTransform().SetPosition(position);
    // Only game objects and clips are recorded for the destructor; components attached by the Add
    // methods are not.
    m_Objects.push_back(gameObject.GetInstanceID());
    return gameObject;
}

AudioSource& AudioWorld::AddSource(GameObject& gameObject, AudioClip* clip)
{
    EngineString error;
    AudioSource* source = static_cast<AudioSource*>(AddComponent(gameObject, ClassID(AudioSource), nullptr, &error));
    // A new source may be set to play when it wakes. Turning that off, stopping it and only then
    // giving it the clip leaves the start to the test.
    source->SetPlayOnAwake(false);
    source->Stop(true);
    source->SetAudioClip(clip);
    return *source;
}

AudioListener& AudioWorld::AddListener(GameObject& gameObject)
{
    EngineString error;
    return *static_cast<AudioListener*>(AddComponent(gameObject, ClassID(AudioListener), nullptr, &error));
}

ScriptBehaviour* AudioWorld::AddScript(GameObject& gameObject, Script::Class* scriptClass)
{
    EngineString error;
    return static_cast<ScriptBehaviour*>(AddComponent(gameObject, ClassID(ScriptBehaviour), scriptClass, &error));
}

AudioClip& AudioWorld::MakeClip(const std::vector<float>& samples, bool threeD)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemAudio, kCreateObjectDefault));
    // The samples pass through a mono 16-bit WAV, so they come back rounded to steps of about
    // 1/32768, and comparisons with them need a tolerance.
    std::vector<uint8_t> wav = AudioKit::EncodeWAV16(samples.data(), samples.size(), 1, AudioKit::kOutputRate);
    clip->SetAudioData(wav.data(), wav.size(), AudioKit::kSoundTypeWAV, 0, threeD);
    clip->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    m_Objects.push_back(clip->GetInstanceID());
    return *clip;
}

void AudioWorld::Update() { manager->Update(); }

std::vector<float> AudioWorld::Mix(uint32_t frames)
{
    // Two floats per frame: Mix(2048) returns 4096 values, with frame n at 2n and 2n + 1.
    std::vector<float> out(size_t(frames) * 2);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(manager->GetKitSystem()->mixCapture(out.data(), frames), AudioKit::kOK);
    return out;
}

uint64_t AudioWorld::Clock()
{
    uint32_t hi = 0, lo = 0;
    manager->GetKitSystem()->getDSPClock(&hi, &lo);
    // Joins the halves of the 64-bit sample clock: hi 1 and lo 5 give 4294967301.
    return uint64_t(hi) << 32 | lo;
}

// The rate is fixed at 44100 Hz, so 44100 frames are one second and 440 Hz fits 440 whole cycles
// into them. The phase is worked out from the index each time, so rounding errors don't add up
// along the tone.
std::vector<float> AudioTone(float frequency, float amplitude, int frames)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] = amplitude * std::sin(2 * 3.14159265358979f * frequency * float(i) / 44100.0f);
    return samples;
}

// The range counts frames, not samples, and leaves out its end. It must not be empty, since the
// sum is divided by its length, and the vector must hold at least 2 * to values. A 0.5 sine
// averages 0.125 when squared, which gives 0.354.
AudioRms AudioMeasureRms(const std::vector<float>& stereo, size_t from, size_t to)
{
    AudioRms r;
    for (size_t i = from; i < to; ++i)
        r.left += stereo[2 * i] * stereo[2 * i], r.right += stereo[2 * i + 1] * stereo[2 * i + 1];
    r.left = std::sqrt(r.left / double(to - from));
    r.right = std::sqrt(r.right / double(to - from));
    return r;
}
