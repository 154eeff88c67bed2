/*
 * Finds two scene objects once at start, then moves one and turns the other every frame while a
 * coroutine waits to load the next level. Either object may be missing, in which case its part of
 * the update is skipped. Registration makes the class and its two engine-called methods known to
 * the script runtime.
 */
#include "Game/Sample/SampleDirector.h"

#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/ScriptApiModule.h"
#include "ScriptApi/YieldInstructions.h"

namespace Sample
{
namespace
{
ZanthEngine::Transform* FindTransform(const char* name)
{
    ZanthEngine::GameObject* found = ZanthEngine::GameObject::Find(Script::NewString(name));
    return found != nullptr ? found->get_transform() : nullptr;
}
} // namespace

void SampleDirector::Start()
{
    m_Hero = FindTransform("Hero");
    m_Gem = FindTransform("Gem");
    StartCoroutine(LoadNextLevel());
}

void SampleDirector::Update()
{
    // Scaling by the frame time makes the speed independent of frame rate: a 0.02 s frame moves
    // the hero 0.03 units and turns the gem 1.8 degrees.
    const float step = ZanthEngine::Time::get_deltaTime();
    if (m_Hero != nullptr)
        m_Hero->Translate(ZanthEngine::Vector3(kHeroSpeed * step, 0, 0), ZanthEngine::kSpaceWorld);
    if (m_Gem != nullptr)
        m_Gem->Rotate(ZanthEngine::Vector3(0, 0, 1), kGemTurn * step, ZanthEngine::kSpaceWorld);
}

Script::Generator SampleDirector::LoadNextLevel()
{
    co_yield ZanthEngine::WaitForSeconds::New(kLevelSeconds);
    const int32_t next = ZanthEngine::Application::get_loadedLevel() + 1;
    // With three levels, level 2 gives next = 3 and nothing is loaded.
    if (next < ZanthEngine::Application::get_levelCount())
        ZanthEngine::Application::LoadLevelAsync(nullptr, next, false, true);
}

ZANTH_REGISTER(SampleDirector)
{
    c.Name("Sample", "SampleDirector").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}

void RegisterSampleClasses()
{
    static bool registered = false;
    // Returning before the flag is set lets a later call succeed once the image exists.
    if (registered || GetScriptApiImage() == nullptr)
        return;
    registered = true;
    Script::RegisterClass<SampleDirector>(Script::CreateImage(kImageName));
}
} // namespace Sample
