/*
 * Plugs audio into the engine through one module record: class registration, script bindings,
 * start-up and shutdown, and work for three frame phases. Start-up installs a stateless IAudio
 * object, through which other code pauses audio, builds clips from downloads and handles script
 * filters; shutdown sets the interface back to null. Calls for the manager look it up each time
 * and do nothing while there is none, whereas video textures are driven through static calls that
 * don't need it. Script filters cross the interface as untyped pointers, so they must be created
 * and destroyed here.
 */
#include "Runtime/Audio/AudioModule.h"

#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectFilters.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioSourceBindings.h"
#include "Runtime/Audio/WebCamTexture.h"
#include "Runtime/Audio/WebCamTextureBindings.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ModuleInterfaces/AudioDownload.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"

namespace
{
// Registers a class that can't be instantiated: the factory slot gets ProduceAbstractObject
// instead of a real constructor. T must supply Super, kClassID and GetClassStringStatic.
template<class T>
void RegisterAbstractAudioClass()
{
    // The parent's record has to be there before T is registered under its ID, so a missing one is
    // registered first, whatever order the module lists its classes in.
    if (Object::FindClassRecord(T::Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(T::Super::kClassID);
    Object::RegisterClass(T::kClassID, T::Super::kClassID, T::GetClassStringStatic(), int(sizeof(T)),
                          &ProduceAbstractObject, kAbstractClass);
}
} // namespace

// AudioBehaviour and AudioFilter are the abstract bases; the classes after them are registered as
// concrete.
void AudioBehaviour::RegisterClass() { RegisterAbstractAudioClass<AudioBehaviour>(); }
void AudioFilter::RegisterClass() { RegisterAbstractAudioClass<AudioFilter>(); }
void AudioManager::RegisterClass() { RegisterObjectClass<AudioManager>(kConcreteClass); }
void AudioListener::RegisterClass() { RegisterObjectClass<AudioListener>(kConcreteClass); }
void AudioSource::RegisterClass() { RegisterObjectClass<AudioSource>(kConcreteClass); }
void AudioClip::RegisterClass() { RegisterObjectClass<AudioClip>(kConcreteClass); }
void AudioReverbFilter::RegisterClass() { RegisterObjectClass<AudioReverbFilter>(kConcreteClass); }
void AudioHighPassFilter::RegisterClass() { RegisterObjectClass<AudioHighPassFilter>(kConcreteClass); }
void AudioChorusFilter::RegisterClass() { RegisterObjectClass<AudioChorusFilter>(kConcreteClass); }
void AudioReverbZone::RegisterClass() { RegisterObjectClass<AudioReverbZone>(kConcreteClass); }
void AudioEchoFilter::RegisterClass() { RegisterObjectClass<AudioEchoFilter>(kConcreteClass); }
void AudioLowPassFilter::RegisterClass() { RegisterObjectClass<AudioLowPassFilter>(kConcreteClass); }
void AudioDistortionFilter::RegisterClass() { RegisterObjectClass<AudioDistortionFilter>(kConcreteClass); }

namespace
{
class AudioModuleInterface : public IAudio
{
public:
    void SetPause(bool paused) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPause(paused);
    }
    void StopVideoTextures() override { BaseVideoTexture::StopAllVideoTextures(); }
    void VideoTexturesLevelWillChange() override { BaseVideoTexture::PauseAllVideoTextures(); }
    // The caller owns the returned filter and must hand it back to DestroyScriptFilter. An object
    // that is not a ScriptBehaviour gives null, which the other filter methods accept.
    void* CreateScriptFilter(Object* behaviour) override
    {
        ScriptBehaviour* script = ObjectCast<ScriptBehaviour>(behaviour);
        if (script == nullptr)
            return nullptr;
        AudioCustomFilter* filter = new AudioCustomFilter(script);
        filter->Init();
        return filter;
    }
    void SetScriptFilterBypass(void* filter, bool bypass) override
    {
        if (filter == nullptr)
            return;
        // The cast is unchecked, so the pointer must be one that CreateScriptFilter returned.
        AudioCustomFilter* custom = static_cast<AudioCustomFilter*>(filter);
        custom->SetBypass(bypass);
        // A script bound after its component joined the game object was not there when the listener or
        // source chained the game object's filters: enabling it chains them again.
        GameObject* gameObject = !bypass ? custom->GetBehaviour()->GetGameObjectPtr() : nullptr;
        // Null here means either that the filter is being bypassed or that its script has no game
        // object; neither needs a new chain.
        if (gameObject == nullptr)
            return;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (AudioListener* listener = ObjectCast<AudioListener>(component))
            {
                // A listener outside the manager's list is left alone, while a source is chained
                // again without such a test.
                if (listener->IsAddedToManager())
                    listener->ApplyFilters();
            }
            else if (AudioSource* source = ObjectCast<AudioSource>(component))
                source->ApplyFilters();
        }
    }
    void DestroyScriptFilter(void* filter) override { delete static_cast<AudioCustomFilter*>(filter); }
    void* GetOrCreateScriptFilterDSP(void* filter) override
    {
        return filter != nullptr ? static_cast<AudioCustomFilter*>(filter)->GetOrCreateDSP() : nullptr;
    }
    void* GetScriptFilterDSP(void* filter) override
    {
        return filter != nullptr ? static_cast<AudioCustomFilter*>(filter)->GetDSP() : nullptr;
    }
    Object* CreateAudioClipFromWWW(AudioDownload* download, bool threeD, bool stream, bool compressed, int type) override
    {
        AudioClip* clip = NewRuntimeClip();
        clip->Set3D(threeD);
        // The 3D flag is set before the stream is opened. If opening fails, the clip is destroyed
        // here, so the caller gets a usable clip or null and has nothing to tidy up.
        if (!clip->InitWWWStream(download, false, stream, compressed, type))
        {
            Object::DestroyObject(clip);
            return nullptr;
        }
        return clip;
    }
    // Builds a clip from the bytes downloaded so far, taking its name and audio type from the URL:
    // "sounds/Hit.OGG" gives the name "Hit.OGG" and the extension "ogg".
    Object* CreateAudioClipFromWWWData(AudioDownload* download) override
    {
        if (download == nullptr)
            return nullptr;
        AudioClip* clip = NewRuntimeClip();
        const char* url = download->GetUrl();
        const char* name = std::strrchr(url, '/');
        clip->SetName(name != nullptr ? name + 1 : url);
        // Pointer and size are read under one lock so that they belong together. Decoding then
        // works on the copy, which keeps the lock short; the copy lasts only until this method
        // returns.
        download->LockPartialData();
        std::vector<uint8_t> bytes(download->GetPartialData(), download->GetPartialData() + download->GetPartialSize());
        download->UnlockPartialData();
        // Searching the name rather than the URL keeps a dot in a folder from counting: "v1.2/hit"
        // has the name "hit" and so an empty extension.
        const char* dot = std::strrchr(clip->GetName(), '.');
        std::string extension = dot != nullptr ? dot + 1 : "";
        // Lowers ASCII letters only, independent of locale: 'O' is 79, and 79 - 65 + 97 = 111,
        // which is 'o'.
        for (char& c : extension)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (!clip->InitFromMemory(bytes.data(), bytes.size(), false, false, 1, false,
                                  GetAudioTypeFromExtension(extension.c_str()), AudioKit::kFormatPCM16))
        {
            Object::DestroyObject(clip);
            return nullptr;
        }
        return clip;
    }
    // The leading :: picks the free function; without it the call would find this method and
    // recurse without end.
    bool IsFormatSupportedByPlatform(const char* extension) override { return ::IsFormatSupportedByPlatform(extension); }
    // The interface carries the mode as a plain int, so callers must pass a value of
    // AwakeFromLoadMode.
    void AwakeFromLoad(int mode) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->AwakeFromLoad(AwakeFromLoadMode(mode));
    }

private:
    // Both clip creators start here. Reset runs before they set the 3D flag or the name, so it
    // can't undo either.
    static AudioClip* NewRuntimeClip()
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemAudio, kCreateObjectDefault));
        clip->Reset();
        return clip;
    }
};

// StartupAudio hands out this object's address, so it has static lifetime and is never deleted.
AudioModuleInterface gAudioModuleInterface;

// The listener and the source also pass an InitializeClass hook; the other classes need none here.
void RegisterAudioClasses()
{
    RegisterModuleClass<AudioManager>();
    RegisterModuleClass<AudioListener>(&AudioListener::InitializeClass);
    RegisterModuleClass<AudioSource>(&AudioSource::InitializeClass);
    RegisterModuleClass<AudioClip>();
    RegisterModuleClass<AudioBehaviour>();
    RegisterModuleClass<AudioReverbFilter>();
    RegisterModuleClass<AudioHighPassFilter>();
    RegisterModuleClass<AudioChorusFilter>();
    RegisterModuleClass<AudioReverbZone>();
    RegisterModuleClass<AudioEchoFilter>();
    RegisterModuleClass<AudioLowPassFilter>();
    RegisterModuleClass<AudioDistortionFilter>();
    RegisterModuleClass<AudioFilter>();
    RegisterModuleClass<WebCamTexture>();
}

void StartupAudio() { SetIAudio(&gAudioModuleInterface); }
void ShutdownAudio() { SetIAudio(nullptr); }

void AudioFixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Update();
}

void UpdateAllVideoTextures() { BaseVideoTexture::UpdateAllVideoTextures(); }

// Ties each function to the phase it runs in. Fixed-step and per-frame audio are separate entries
// because the manager does different work in each.
const FrameWork kAudioFrameWork[] = {
    {FramePhase::kFixedAudio, &AudioFixedUpdate},
    {FramePhase::kAudio, &AudioUpdate},
    {FramePhase::kVideoTextures, &UpdateAllVideoTextures},
};

void RegisterAudioInternalCalls()
{
    RegisterAudioSourceBindings();
    RegisterWebCamTextureBindings();
}
} // namespace

// A namespace-scope const is normally private to its source file; the extern declaration in the
// header is what makes this one visible elsewhere. The designated initialisers must stay in the
// order in which EngineModule declares its members.
const EngineModule kAudioModule = {.name = "Audio",
                                   .registerClasses = &RegisterAudioClasses,
                                   .registerInternalCalls = &RegisterAudioInternalCalls,
                                   .startup = &StartupAudio,
                                   .shutdown = &ShutdownAudio,
                                   .frameWork = kAudioFrameWork};
