#pragma once

// The game's sound: one persistent MainAudio plays sound effects by clip name and three music loops
// (menu, solve, win). An AudioLoop plays random clips of its list back to back and fades its volume
// linearly, the source hearing the cube of it. Every clip comes from the sound-store prefab `Sounds`.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/AudioBindings.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
struct SoundStore : ZanthEngine::ScriptBehaviour
{
    System::Array* clips; // AudioClip[]
    ZANTH_MANAGED_CLASS(SoundStore);
};

struct AudioLoop : ZanthEngine::ScriptBehaviour
{
    System::Array* clips; // AudioClip[]
    float targetFade;
    float fadeTime;
    int32_t fadeDirection;
    ZanthEngine::AudioSource* source;
    float _volume;
    bool _mute;

    void Ctor();
    void Start();
    void Update();
    float get_volume() const { return _volume; }
    void set_volume(float v);
    bool get_mute() const { return _mute; }
    void set_mute(bool m);
    void Stop();
    void SkipToStart();
    void FadeOut(float seconds);
    void FadeIn(float seconds);

    ZANTH_MANAGED_CLASS(AudioLoop);

private:
    void ApplyVolume();
};

struct MainAudio : ZanthEngine::ScriptBehaviour
{
    typedef System::Collections::Generic::Dictionary<System::String*, System::Object*> ClipTable;

    static MainAudio* singleton;
    ZanthEngine::GameObject* audioListener;
    ZanthEngine::AudioSource* sfxSource;
    AudioLoop* menuMusic;
    AudioLoop* solveMusic;
    AudioLoop* winMusic;
    ClipTable* clips;
    bool musicEnabled;

    void Ctor() { musicEnabled = true; }
    void Awake();
    void Start();

    static void PlaySound(const char* name);
    static void PlaySound(System::String* name);
    static void SetMusicEnabled(bool enabled);
    static void FadeOutMenuMusic();
    static void FadeInMenuMusic();
    static void PlaySolveMusic(const std::vector<std::string>& names);
    static void FadeOutSolveMusic();
    static void PlayWinMusic();
    static void FadeOutWinMusic();

    ZANTH_MANAGED_CLASS(MainAudio);

private:
    AudioLoop* NewLoop(const char* name, const std::vector<std::string>& clipNames);
};

// The player preference of the music: 0 when the player switched it off, anything else or none on.
constexpr const char* kMusicPreference = "musicOn";
constexpr float kMenuMusicFadeOut = 1.9f;
constexpr float kMenuMusicFadeIn = 5.0f;
constexpr float kSolveMusicFadeOut = 0.2f;
constexpr float kWinMusicFadeOut = 1.5f;

void RegisterAudioClasses(Script::Image* image);
} // namespace Corlith
