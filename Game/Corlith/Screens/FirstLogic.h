#pragma once

// The scene after the launch: it waits a moment and goes on to Init.

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
struct FirstLogic : ZanthEngine::ScriptBehaviour
{
    void Start();
    Script::Generator WaitThenGo();
    void Update() {}
    ZANTH_MANAGED_CLASS(FirstLogic);
};

void RegisterFirstClasses(Script::Image* image);
} // namespace Corlith
