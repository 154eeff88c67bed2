#pragma once

#include "Classes/PlayerModules/PlayerModules.h"
#include "Runtime/ObjectModel/GameObject.h"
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

// The player's graphics start-up builds the message tables; an engine started without graphics builds
// them here, once a process (building them again starts from empty tables and drops every handler).
inline void BuildMessageTablesOnce()
{
    static const bool built = [] {
        StartPlayerEngineOnce();
        GameObject::InitializeMessageHandlers();
        return true;
    }();
    (void)built;
}
