/*
 * Holds the process-wide hook record and the quit flag; the flag goes through the installed
 * accessors where they are set and lives in a local variable otherwise.
 */
#include "Runtime/Player/PlayerModuleHooks.h"

namespace
{
PlayerModuleHooks gHooks = {};
InputQuitFlagAccess gQuitAccess = {};
bool gQuitFlag = false;
} // namespace

PlayerModuleHooks& GetPlayerModuleHooks() { return gHooks; }
void ResetPlayerModuleHooks() { gHooks = PlayerModuleHooks{}; }

void SetInputQuitFlagAccess(const InputQuitFlagAccess& access) { gQuitAccess = access; }

bool GetInputQuitFlag() { return gQuitAccess.get != nullptr ? gQuitAccess.get() : gQuitFlag; }

void SetInputQuitFlag(bool quit)
{
    if (gQuitAccess.set != nullptr)
        gQuitAccess.set(quit);
    else
        gQuitFlag = quit;
}
