#pragma once

#include "Foundation/Strings/EngineString.h"

struct EngineModule;

// The engine's start and stop, driven by the application shell on the main thread:
//   PlayerInitializeProcess, PlayerInitEngineNoGraphics, (the shell creates the device),
//   PlayerInitEngineGraphics, PlayerLoadFirstLevel, then PlayerLoop once per display refresh,
//   and PlayerCleanup followed by PlayerShutdownProcess at the end.

// Records the main thread, prepares its memory, starts the script runtime, starts the engine from the
// program's module list (each module's start-up in list order, see EngineModules.h) and enters the
// process shutdown in the exit handlers. Runs once; false when the script runtime could not start (the
// shell then ends the process).
bool PlayerInitializeProcess(const EngineModule* const* modules, int count);
// Shuts the modules down in reverse list order, forgets the current directory and releases the heaps.
// Runs once per initialisation (also from the exit handler).
void PlayerShutdownProcess();

// Checks the data folder for "mainData", creates the persistent manager, initialises the engine and
// preloads the first global managers. False (with the reason printed) on failure.
bool PlayerInitEngineNoGraphics(const EngineString& dataFolder, const EngineString& applicationFolder);
bool InitializeEngineNoGraphics();
// Runs once per process: job scheduler, shader state, class post-initialisation, message handlers and
// the built-in resources.
bool InitializeEngineGraphics();
// Graphics initialisation, the GPU check and the remaining global managers.
bool PlayerInitEngineGraphics();
// Completes the manager context and loads level 0 from "mainData", waiting for it.
void PlayerLoadFirstLevel();

// 0 running, 2 paused.
enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 2,
};
void SetPlayerPause(int state);
int GetPlayerPause();
void SetPlayerFocus(bool focused);
// Tells scripts the player quits; false when a script cancelled it (unless forced).
bool PlayerQuit(bool forceQuit);
// Quits and releases the engine; false when the quit was cancelled (the player keeps running).
bool PlayerCleanup(bool cleanupEverything, bool forceQuit);
// Destroys every object and releases the engine's process-wide state.
void CleanupEngine();
// Destroys every live object, managers included, in a fixed order of passes.
void DestroyAllObjects();

// The version text printed at start-up.
const char* GetEngineVersionText();
