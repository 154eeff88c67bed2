/*
 * Waits one second after the scene starts and then loads the Init scene, using a coroutine so that
 * the wait spans frames instead of holding up Start.
 */
#include "Game/Corlith/Screens/FirstLogic.h"

#include "Game/Corlith/Services/SceneLoading.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

void FirstLogic::Start() { StartCoroutine(WaitThenGo()); }

Script::Generator FirstLogic::WaitThenGo()
{
    co_yield ZE::WaitForSeconds::New(1.0f);
    GetISceneLoading().LoadScene("Init");
}

ZANTH_REGISTER(FirstLogic)
{
    c.Name("Corlith", "FirstLogic").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}

void RegisterFirstClasses(Script::Image* image) { Script::RegisterClass<FirstLogic>(image); }
} // namespace Corlith
