#pragma once

#include "Classes/PlayerModules/PlayerModules.h"
#include "Runtime/Player/PlayerStartup.h"

// The engine starts once per test process, exactly as the player starts it.
inline void StartPlayerEngineOnce()
{
    static const bool started = [] {
        PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount);
        return InitializeEngineNoGraphics();
    }();
    (void)started;
}
