/*
 * Makes, bypasses and releases the DSP units behind audio components and runs script code on the
 * samples of a chain. An AudioFilter has a built-in unit chosen by m_DSPType; an AudioCustomFilter
 * has a unit whose read callback copies the samples into a script array, calls the script and
 * copies the result out. Units are made on first need and stay in place while disabled, with only
 * the bypass switched. GetComponentFilterDSP gives a chain either kind from a component.
 */
#include "Runtime/Audio/AudioFilter.h"

#include <cstring>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Serialize/ObjectTransfer.h"

template<class TransferFunction>
void AudioFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(AudioFilter)

AudioFilter::~AudioFilter() { Cleanup(); }

void AudioFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Update();
}

void AudioFilter::CreateDSP()
{
    AudioManager* manager = GetAudioManagerPtr();
    // An existing unit is kept, so calling again changes nothing; without a kit system the pointer
    // stays null and a later call tries again.
    if (m_DSP != nullptr || m_DSPType == kNoUnit || manager == nullptr || manager->GetKitSystem() == nullptr)
        return;
    if (manager->GetKitSystem()->createDSPByType(m_DSPType, &m_DSP) != AudioKit::kOK)
    {
        m_DSP = nullptr;
        return;
    }
    // A unit made through GetDSP while the component is disabled starts bypassed, so it does not
    // alter the chain.
    m_DSP->setBypass(!GetEnabled());
}

AudioKit::DSP* AudioFilter::GetDSP()
{
    CreateDSP();
    return m_DSP;
}

void AudioFilter::Cleanup()
{
    if (m_DSP != nullptr)
        m_DSP->release();
    m_DSP = nullptr;
}

void AudioFilter::AddToManager()
{
    CreateDSP();
    // The parameters reach the unit before it is heard.
    Update();
    if (m_DSP != nullptr)
        m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    // The unit keeps its place in the chain and its parameters; only its effect is switched off.
    if (m_DSP != nullptr)
        m_DSP->setBypass(true);
}

// ----- AudioCustomFilter -----

AudioCustomFilter::AudioCustomFilter(ScriptBehaviour* behaviour) : m_Behaviour(behaviour) {}

AudioCustomFilter::~AudioCustomFilter() { Cleanup(); }

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_DSP == nullptr && manager != nullptr && manager->GetKitSystem() != nullptr)
    {
        AudioKit::DSPDescription description;
        description.read = &AudioCustomFilter::ReadCallback;
        description.userData = this;
        const int result = manager->GetKitSystem()->createDSP(&description, &m_DSP);
        if (result != AudioKit::kOK)
        {
            m_DSP = nullptr;
            ZANTH_LOG_ERROR("%s", AudioKit::ErrorString(result));
        }
        else
            m_DSP->setBypass(true);
    }
    // Captured here because the mixer thread needs a domain to attach to before it can call the
    // script.
    m_Domain = GetScriptingDomain();
}

AudioKit::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    // The source is stopped while the unit it plays still exists, since the release below ends the
    // unit.
    if (m_PlayingSource != nullptr)
        m_PlayingSource->Stop(true);
    m_PlayingSource = nullptr;
    const int result = m_DSP->release();
    if (result != AudioKit::kOK)
        ZANTH_LOG_ERROR("%s", AudioKit::ErrorString(result));
    m_DSP = nullptr;
}

void AudioCustomFilter::SetBypass(bool bypass)
{
    // Stored even without a unit, because ReadCallback reads this flag and not the behaviour.
    m_Enabled.store(!bypass);
    if (m_DSP != nullptr)
        m_DSP->setBypass(bypass);
}

int AudioCustomFilter::ReadCallback(AudioKit::DSPState* state, float* in, float* out, uint32_t length, int inChannels,
                                    int)
{
    void* user = nullptr;
    // The user data is the filter that Init put in the description.
    state->instance->getUserData(&user);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(user);
    // The kit runs a unit only while the main thread holds off its release, so the filter and its
    // behaviour live through the call; the enabled state is the copy bypass changes keep.
    if (filter == nullptr || !filter->m_Enabled.load())
        return 0;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return 0;
    // Stays true until the script call is over, which lets IsInCallback report it.
    filter->m_InCallback.store(true);
    {
        ScriptingAttachThreadIfNeeded attach(filter->m_Domain);
        ScriptingObjectPtr instance = filter->m_Behaviour->GetInstance();
        const ScriptingMethodPtr* methods = filter->m_Behaviour->GetMethods();
        // Samples are interleaved, so 1024 frames of 2 channels need an array of 2048 floats.
        const int count = int(length) * inChannels;
        ScriptingArrayPtr array = manager->GetScriptBufferManager().GetFilterArray(count);
        if (attach.CanCallScripts() && instance != nullptr && methods != nullptr &&
            methods[kScriptOnAudioFilterRead] != nullptr && array != nullptr)
        {
            float* samples = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
            std::memcpy(samples, in, size_t(count) * sizeof(float));
            ScriptingInvocation invocation(methods[kScriptOnAudioFilterRead]);
            invocation.object = instance;
            invocation.logContext = filter->m_Behaviour->GetInstanceID();
            invocation.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
            invocation.arguments.AddInt(inChannels);
            CallScriptingInvocation(invocation);
            // After a script exception out is left as it was, so half-processed samples are not
            // passed on.
            if (invocation.exception == nullptr)
                std::memcpy(out, samples, size_t(count) * sizeof(float));
        }
    }
    filter->m_InCallback.store(false);
    return 0;
}

AudioKit::DSP* GetComponentFilterDSP(Object& component, bool create)
{
    if (AudioFilter* filter = ObjectCast<AudioFilter>(&component))
        return filter->GetDSP();
    ScriptBehaviour* behaviour = ObjectCast<ScriptBehaviour>(&component);
    if (behaviour == nullptr)
        return nullptr;
    // With create unset nothing is made: both this call and the one below only return what exists.
    void* custom = create ? behaviour->GetOrCreateAudioCustomFilter() : behaviour->GetAudioCustomFilterDSP();
    if (custom == nullptr)
        return nullptr;
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(custom);
    return create ? filter->GetOrCreateDSP() : filter->GetDSP();
}
