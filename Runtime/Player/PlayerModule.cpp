/*
 * Connects the player's managers to engine interfaces that are reached through process-wide access
 * points: the clock of delayed calls, the manager context's file access, the colour space and the
 * application key text. The adapters hold no state; each looks its manager up on every call and
 * falls back to a default while there is none, so they can be installed before any manager is
 * loaded. Start-up installs them and creates the built-in resource table, shut-down takes both
 * back, and the descriptor at the end hands these steps to the engine's module list.
 */
#include "Runtime/Player/PlayerModule.h"

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFile.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Streaming/StreamingPlatform.h"

namespace
{
// The delayed calls are timed by the time manager's clocks.
class TimeManagerClock : public IDelayedCallClock
{
public:
    double GetCurrentTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetCurTime() : 0.0;
    }
    int GetFrameCount() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetFrameCount() : 0;
    }
};
TimeManagerClock gTimeManagerClock;

// The manager context reaches the files through the persistent manager, once it exists.
class PlayerManagerFiles : public IManagerFiles
{
public:
    void CollectObjectsInFile(const char* path, FileObjectList& out) override
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        if (manager == nullptr)
            return;
        // The lock spans the file lookup and the whole listing, so that the ids read belong to one
        // state of the manager. A path without a serialized file appends nothing, and entries
        // already in the list stay.
        manager->Lock();
        if (SerializedFile* file = manager->GetSerializedFile(path))
        {
            DynamicArray<int32_t> localIDs(kMemTempAlloc);
            file->GetAllFileIDs(localIDs);
            for (int32_t localID : localIDs)
                out.push_back({file->GetClassID(localID), manager->InstanceIDFromPathAndLocalID(path, localID)});
        }
        manager->Unlock();
    }
    void RaiseInstanceIDFloor() override
    {
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->RaiseInstanceIDFloor();
        else
            Object::LowerInstanceIDCounter();
    }
    InstanceID InstanceIDFromPathAndLocalID(const char* path, int64_t localID) override
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        // Local ids are 64 bits wide in this interface but are looked up as 32-bit values. Without
        // a persistent manager the answer is 0, the id of no object.
        return manager != nullptr ? manager->InstanceIDFromPathAndLocalID(path, int32_t(localID)) : 0;
    }
};
PlayerManagerFiles gPlayerManagerFiles;

void RegisterPlayerClasses()
{
    RegisterModuleClass<TimeManager>();
    RegisterModuleClass<QualitySettings>();
    RegisterModuleClass<ResourceManager>();
    RegisterModuleClass<BuildSettings>();
    RegisterModuleClass<PlayerSettings>(&PlayerSettings::InitializeClass, &PlayerSettings::PostInitializeClass);
    RegisterModuleClass<PreloadData>();
}

// The project's one colour-space source: the player settings' device colour space (gamma without them).
class PlayerColorSpace : public IColorSpace
{
public:
    // Folds the -1 that stands for "no settings loaded" into 0, so users of the interface see only
    // 0 or 1.
    int GetActiveColorSpace() override { return ::GetActiveColorSpace() == 1 ? 1 : 0; }
};
PlayerColorSpace gPlayerColorSpace;

// Entry keys of folders with application keys carry the player settings' application text.
class PlayerApplicationKeyText : public IApplicationKeyText
{
public:
    EngineString GetApplicationKeyText() override
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? settings->GetApplicationText() : EngineString();
    }
};
PlayerApplicationKeyText gPlayerApplicationKeyText;

void StartupPlayer()
{
    SetIColorSpace(&gPlayerColorSpace);
    SetIApplicationKeyText(&gPlayerApplicationKeyText);
    SetIManagerFiles(&gPlayerManagerFiles);
    SetIDelayedCallClock(&gTimeManagerClock);
    CreateBuiltinResourceTable();
}

void ShutdownPlayer()
{
    DestroyBuiltinResourceTable();
    // The level state is a global: its memory goes back now, while the engine's heaps still take it.
    LoadedLevelState& level = GetLoadedLevelState();
    level.keptObjects.clear_dealloc();
    // Swapping with a temporary hands the buffer to the temporary, which frees it at the end of
    // the statement; merely clearing the string could keep the buffer allocated.
    EngineString().swap(level.loadedLevelName);
    EngineString().swap(level.pendingLevelName);
    // An access point is emptied only while it still holds this module's object, so an
    // implementation that another module installed in the meantime stays in place.
    if (&GetIDelayedCallClock() == &gTimeManagerClock)
        SetIDelayedCallClock(nullptr);
    if (&GetIManagerFiles() == &gPlayerManagerFiles)
        SetIManagerFiles(nullptr);
    if (&GetIApplicationKeyText() == &gPlayerApplicationKeyText)
        SetIApplicationKeyText(nullptr);
    if (&GetIColorSpace() == &gPlayerColorSpace)
        SetIColorSpace(nullptr);
}
} // namespace

const EngineModule kPlayerModule = {.name = "Player", .registerClasses = &RegisterPlayerClasses,
                                    .startup = &StartupPlayer, .shutdown = &ShutdownPlayer};
