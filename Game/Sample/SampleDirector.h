#pragma once

// The behaviour that runs the sample's levels: every frame it moves the object named "Hero" to the
// right and turns the one named "Gem"; its coroutine loads the next level of the build a second after
// the level started (the last level stays).

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace Sample
{
// The image the sample's classes live in; the sample data's script manager lists it.
constexpr const char* kImageName = "Sample.dll";

struct SampleDirector : ZanthEngine::ScriptBehaviour
{
    // World units a second.
    static constexpr float kHeroSpeed = 1.5f;
    // Degrees a second about the view axis.
    static constexpr float kGemTurn = 90.0f;
    // Game seconds before the next level is loaded.
    static constexpr float kLevelSeconds = 1.0f;

    void Start();
    void Update();
    Script::Generator LoadNextLevel();

    ZANTH_MANAGED_CLASS(SampleDirector);

private:
    ZanthEngine::Transform* m_Hero;
    ZanthEngine::Transform* m_Gem;
};

// Registers the classes into kImageName once the engine API's image exists; once.
void RegisterSampleClasses();
} // namespace Sample
