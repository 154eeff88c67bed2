#pragma once

// The behaviour of the start-up scene, kept across scene loads: it keeps the player's record
// (Services/PlayerRecord.h) and the other persistent objects alive, registers for pushed messages and
// loads the first scene.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Corlith/Services/PlayerRecord.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
struct MainLogic : ZanthEngine::ScriptBehaviour
{
    bool tokenSent;

    // A two-button notice that a newer version of the game exists.
    static void UpdateNotify();
    void UpdateHandler(int32_t index);

    void Awake();
    void Start();
    void Update();

    ZANTH_MANAGED_CLASS(MainLogic);
};

// The name of the first scene MainLogic loads.
constexpr const char* kFirstSceneName = "First";

void RegisterMainLogicClasses(Script::Image* image);
} // namespace Corlith
