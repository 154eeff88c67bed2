#pragma once

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Object.h"

class AwakeFromLoadQueue;
class PreloadLevelOperation;

// What level is loaded and which objects survive level changes. Main thread only.
struct LoadedLevelState
{
    int loadedLevelIndex = -1;                       // -1 for a level loaded by name from memory
    DynamicArray<InstanceID> keptObjects{kMemManager}; // DontDestroyOnLoad; dead ids dropped at the next load
    bool loadedByName = false;
    EngineString loadedLevelName;
    EngineString pendingLevelName;
};
LoadedLevelState& GetLoadedLevelState();

// Resolves the level and shared-assets file names of a level given by name (index -1) or by index.
// Clears the outputs first; false (with an error logged) when the level is not in the build.
bool GetLevelPathAndAssetPath(const EngineString& levelName, int levelIndex, EngineString& path,
                              EngineString& assetPath, int& outIndex);
// Resolves the level and queues its load: mode 1 when additive, else 0. Null when it is not in the
// build. The caller owns the operation's creation reference.
PreloadLevelOperation* LoadLevelAsync(const EngineString& levelName, int levelIndex, bool additive,
                                      bool mustCompleteNextFrame);

// Keeps the object (and what it references) alive across non-additive level loads.
void DontDestroyOnLoad(Object* object);
int GetLoadedLevel();
// The build's scene name of the loaded level; the memory level's name; else "".
EngineString GetLoadedLevelName();
int GetLevelCount();
// Empties the kept objects, sets the index and clears the names.
void ResetLoadedLevelState(int index);

// Main-thread completions of a level operation, by mode: replace the scene, add to it, main data.
void IntegrateLoadedLevel(int levelIndex, const EngineString& path, AwakeFromLoadQueue& loaded);
void IntegrateAdditiveLevel(const EngineString& path, AwakeFromLoadQueue& loaded);
void IntegrateMainDataLevel(AwakeFromLoadQueue& loaded);
// Destroys the old scene's objects (everything but kept objects and assets) and its level managers.
void UnloadOldLevel();
