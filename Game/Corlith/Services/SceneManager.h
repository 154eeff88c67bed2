#pragma once

// Every change of screen goes through SceneManager: a dimmer overlay fades in over 0.3 s showing a
// label, the next scene loads once the cover is complete (once), and the new screen lifts the cover
// with an undimmer that fades out. Screens also dim alone around long server work.

#include <string>

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine
{
struct CanvasGroup;
}

namespace Corlith
{
struct DimmerCallback : System::MulticastDelegate
{
};

struct Dimmer : ZanthEngine::ScriptBehaviour
{
    DimmerCallback* callback;
    float time;
    ZanthEngine::CanvasGroup* group;
    bool called;

    void Ctor() { time = 0.3f; }
    void Start();
    void Update();
    ZANTH_MANAGED_CLASS(Dimmer);
};

struct Undimmer : ZanthEngine::ScriptBehaviour
{
    float time;
    bool undim;
    ZanthEngine::CanvasGroup* group;

    void Ctor() { time = 0.3f; }
    void Start();
    void Update();
    void Undim() { undim = true; }
    ZANTH_MANAGED_CLASS(Undimmer);
};

struct SceneManager : ZanthEngine::ScriptBehaviour
{
    static inline std::string text = "Loading...";
    static inline std::string nextScene;
    static ZanthEngine::GameObject* dimmerPrefab;
    static ZanthEngine::GameObject* undimmerPrefab;
    static Undimmer* undimmer;
    static Dimmer* dimmer;

    static void Preload();
    static void Dim(const std::string& labelText);
    static void PrepareUndim();
    static void Undim();
    static void Transition(const std::string& labelText, const std::string& scene);
    static void FullyDimmed();
    static void TextFixCallback();
    static Script::Generator TextFixCallbackCoroutine();

    ZANTH_MANAGED_CLASS(SceneManager);
};

constexpr const char* kDimmerPrefab = "DimmerPanel";
constexpr const char* kUndimmerPrefab = "UndimmerPanel";
constexpr const char* kCharacterSelectScene = "CharacterSelect";

void RegisterSceneManagerClasses(Script::Image* image);
} // namespace Corlith
