/*
 * Plays one-shot effects and looping music from a persistent object that its static methods reach
 * through the singleton. Start builds the effect source, the menu loop and a table of clips by
 * name, which later lookups depend on. Each loop owns a child source; its Update picks the next
 * clip when the source falls idle and moves the fade along, while the other calls just set the
 * state that Update reads. The solve and win loops are thrown away and rebuilt each time their
 * music is asked for, whereas the menu loop is created once and only faded or muted.
 */
#include "Game/Corlith/Services/MainAudio.h"

#include "Game/Corlith/Services/Data.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Resources.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

MainAudio* MainAudio::singleton = nullptr;

namespace
{
// A pointer can outlast the engine object behind it, so the null test alone is not enough: the
// engine's own check must agree too.
bool Alive(ZE::Object* object) { return object != nullptr && ZE::Object::op_Implicit(object); }

ZE::GameObject* NewChild(const char* name, ZE::Component* parent)
{
    ZE::GameObject* child = ZE::GameObject::New(name);
    child->get_transform()->SetParent(parent->get_transform(), false);
    return child;
}

// The clips of the names, in order; a name the store lacks is a missing key.
System::Array* ClipsNamed(MainAudio::ClipTable* table, const std::vector<std::string>& names)
{
    System::Array* clips = Script::NewArray<ZE::AudioClip*>(0);
    std::vector<ZE::AudioClip*> found;
    for (const std::string& name : names)
        found.push_back(static_cast<ZE::AudioClip*>(table->get_Item(Script::NewString(name.c_str()))));
    clips = Script::NewArray<ZE::AudioClip*>(int32_t(found.size()));
    for (std::size_t i = 0; i < found.size(); ++i)
        clips->At<ZE::AudioClip*>(int32_t(i)) = found[i];
    return clips;
}
} // namespace

// ---- the loop ----
void AudioLoop::Ctor()
{
    // Target and volume start equal, so Update has no fade to run until one is asked for.
    targetFade = 1;
    _volume = 1;
}

// The source gets the cube of the volume: 0.5 is played at 0.125. Before Start there is no source
// yet, so a volume or mute set that early is just stored, and Start's own call applies it.
void AudioLoop::ApplyVolume()
{
    if (source != nullptr)
        source->set_volume(_mute ? 0.0f : _volume * _volume * _volume);
}

void AudioLoop::Start()
{
    source = NewChild("Source", this)->AddComponent<ZE::AudioSource>();
    ApplyVolume();
}

void AudioLoop::Update()
{
    const float dt = ZE::Time::get_deltaTime();
    if (source == nullptr)
        return;
    // An idle source gets a random clip, so the same one may come twice in a row. An empty list
    // leaves the loop silent.
    if (!source->get_isPlaying() && clips != nullptr && clips->get_Length() > 0)
    {
        source->set_clip(clips->At<ZE::AudioClip*>(ZE::Random::Range(0, clips->get_Length())));
        source->Play();
    }
    // A fade runs only while direction and target agree, and ends by itself once the volume
    // reaches or passes the target. With fadeTime 5, a fade from 0 stands at 0.5 after 2.5
    // seconds, heard as 0.125. Muting pauses it where it is.
    if (targetFade > _volume && fadeDirection > 0 && !_mute)
    {
        _volume += dt / fadeTime;
        // The last step can carry the volume slightly past 1, so the value for the source is
        // capped.
        const float v = _volume * _volume * _volume;
        source->set_volume(v > 1 ? 1 : v);
    }
    else if (targetFade < _volume && fadeDirection < 0 && !_mute)
    {
        _volume -= dt / fadeTime;
        const float v = _volume * _volume * _volume;
        source->set_volume(v < 0 ? 0 : v);
    }
}

// Moving the target along with the volume also cancels a running fade, since neither branch in
// Update applies when the two are equal.
void AudioLoop::set_volume(float v)
{
    targetFade = v;
    _volume = v;
    ApplyVolume();
}

// The volume itself is kept, so unmuting returns to the level held before.
void AudioLoop::set_mute(bool m)
{
    _mute = m;
    ApplyVolume();
}

// Silence lasts only until the next Update finds the source idle and starts another clip. To end a
// loop for good, destroy its object as well, as PlaySolveMusic does.
void AudioLoop::Stop()
{
    if (source != nullptr)
        source->Stop();
}

void AudioLoop::SkipToStart()
{
    if (source != nullptr)
        source->set_time(0);
}

// The time is for the whole way from 1 to 0: starting at 0.5, the fade takes half of it. Update
// divides by it, so it must be above zero.
void AudioLoop::FadeOut(float seconds)
{
    targetFade = 0;
    fadeTime = seconds;
    fadeDirection = -1;
}

void AudioLoop::FadeIn(float seconds)
{
    targetFade = 1;
    fadeTime = seconds;
    fadeDirection = 1;
}

// ---- the service ----
void MainAudio::Awake()
{
    ZE::Object::DontDestroyOnLoad(get_gameObject());
    if (audioListener != nullptr)
        ZE::Object::DontDestroyOnLoad(audioListener);
}

// Looks the names up in the clip table, so it must not be called before Start has filled that
// table.
AudioLoop* MainAudio::NewLoop(const char* name, const std::vector<std::string>& clipNames)
{
    AudioLoop* loop = NewChild(name, this)->AddComponent<AudioLoop>();
    loop->clips = ClipsNamed(clips, clipNames);
    return loop;
}

void MainAudio::Start()
{
    singleton = this;
    sfxSource = NewChild("Effects", this)->AddComponent<ZE::AudioSource>();
    menuMusic = NewChild("MenuMusic", this)->AddComponent<AudioLoop>();
    // The prefab is instantiated just to read its clip list, and the instance is destroyed once
    // the table holds the references.
    auto* store = Script::Cast<ZE::GameObject>(ZE::Object::Instantiate(ZE::Resources::Load(Script::NewString("Sounds"))));
    SoundStore* sounds = store != nullptr ? store->GetComponent<SoundStore>() : nullptr;
    if (sounds == nullptr)
        Script::ThrowNew<System::NullReferenceException>("Object reference not set to an instance of an object");
    clips = Script::New<ClipTable>();
    // Empty slots are skipped; of two clips with the same name, the later one wins.
    for (int32_t i = 0; sounds->clips != nullptr && i < sounds->clips->get_Length(); ++i)
        if (ZE::AudioClip* clip = sounds->clips->At<ZE::AudioClip*>(i))
            clips->set_Item(clip->get_name(), clip);
    ZE::Object::Destroy(store);
    std::vector<std::string> menu;
    const GSValue musics = Data::GetMenuMusics();
    // If the data holds no list, the menu loop gets no clips and stays silent.
    if (musics.IsList())
        for (const GSValue& name : *musics.AsList().list)
            if (name.IsString())
                menu.push_back(name.AsString());
    menuMusic->clips = ClipsNamed(clips, menu);
    System::String* key = Script::NewString(kMusicPreference);
    // Music is on by default: only a stored 0 mutes the menu loop.
    if (ZE::PlayerPrefs::HasKey(key) && ZE::PlayerPrefs::GetInt(key) == 0)
    {
        musicEnabled = false;
        menuMusic->set_mute(true);
    }
}

void MainAudio::PlaySound(const char* name) { PlaySound(Script::NewString(name)); }

// Does nothing before the clip table exists, and a name that is not in it is passed over without
// an error.
void MainAudio::PlaySound(System::String* name)
{
    if (!Alive(singleton) || singleton->clips == nullptr)
        return;
    System::Object* clip = nullptr;
    if (singleton->clips->TryGetValue(name, &clip))
        singleton->sfxSource->PlayOneShot(static_cast<ZE::AudioClip*>(clip), 1);
}

// Changes the flag and the menu loop's mute only; the stored preference is not written here.
void MainAudio::SetMusicEnabled(bool enabled)
{
    if (!Alive(singleton))
        return;
    singleton->musicEnabled = enabled;
    singleton->menuMusic->set_mute(!enabled);
}

void MainAudio::FadeOutMenuMusic()
{
    if (Alive(singleton))
        singleton->menuMusic->FadeOut(kMenuMusicFadeOut);
}

void MainAudio::FadeInMenuMusic()
{
    if (Alive(singleton))
        singleton->menuMusic->FadeIn(kMenuMusicFadeIn);
}

void MainAudio::PlaySolveMusic(const std::vector<std::string>& names)
{
    if (!Alive(singleton))
        return;
    if (Alive(singleton->solveMusic))
    {
        singleton->solveMusic->Stop();
        ZE::Object::Destroy(singleton->solveMusic->get_gameObject());
    }
    // Cleared before NewLoop, because a missing clip name throws in there and the field would
    // otherwise still point at the destroyed loop.
    singleton->solveMusic = nullptr;
    singleton->solveMusic = singleton->NewLoop("SolveMusic", names);
}

// Expects an earlier PlaySolveMusic: without a live loop it throws, unlike FadeOutWinMusic, which
// then does nothing.
void MainAudio::FadeOutSolveMusic()
{
    if (!Alive(singleton))
        return;
    if (!Alive(singleton->solveMusic))
        Script::ThrowNew<System::NullReferenceException>("Object reference not set to an instance of an object");
    singleton->solveMusic->FadeOut(kSolveMusicFadeOut);
}

void MainAudio::PlayWinMusic()
{
    if (!Alive(singleton))
        return;
    if (Alive(singleton->winMusic))
    {
        singleton->winMusic->Stop();
        ZE::Object::Destroy(singleton->winMusic->get_gameObject());
    }
    singleton->winMusic = nullptr;
    singleton->winMusic = singleton->NewLoop("WinMusic", {"WinMusic"});
}

void MainAudio::FadeOutWinMusic()
{
    if (Alive(singleton) && Alive(singleton->winMusic))
        singleton->winMusic->FadeOut(kWinMusicFadeOut);
}

ZANTH_REGISTER(SoundStore)
{
    c.Name("Corlith", "SoundStore").Parent<ZE::ScriptBehaviour>();
    c.ArrayField<ZE::AudioClip*>("clips", &SoundStore::clips);
}

ZANTH_REGISTER(AudioLoop)
{
    c.Name("Corlith", "AudioLoop").Parent<ZE::ScriptBehaviour>();
    c.ArrayField<ZE::AudioClip*>("clips", &AudioLoop::clips);
    ZANTH_PRIVATE_FIELD(targetFade);
    ZANTH_PRIVATE_FIELD(fadeTime);
    ZANTH_PRIVATE_FIELD(fadeDirection);
    ZANTH_PRIVATE_FIELD(source);
    ZANTH_PRIVATE_FIELD(_volume);
    ZANTH_PRIVATE_FIELD(_mute);
    ZANTH_METHOD_AS(".ctor", &AudioLoop::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}

// The runtime finds these members by their registered names, and the constructor under .ctor.
ZANTH_REGISTER(MainAudio)
{
    c.Name("Corlith", "MainAudio").Parent<ZE::ScriptBehaviour>();
    c.StaticField("singleton", &MainAudio::singleton);
    ZANTH_FIELD(audioListener);
    ZANTH_PRIVATE_FIELD(sfxSource);
    ZANTH_PRIVATE_FIELD(menuMusic);
    ZANTH_PRIVATE_FIELD(solveMusic);
    ZANTH_PRIVATE_FIELD(winMusic);
    ZANTH_PRIVATE_FIELD(clips);
    ZANTH_PRIVATE_FIELD(musicEnabled);
    ZANTH_METHOD_AS(".ctor", &MainAudio::Ctor);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Start);
}

void RegisterAudioClasses(Script::Image* image)
{
    Script::RegisterClass<SoundStore>(image);
    Script::RegisterClass<AudioLoop>(image);
    Script::RegisterClass<MainAudio>(image);
}
} // namespace Corlith
