/*
 * Resolves a level to its files, queues its load and, once it is read, brings the loaded objects
 * into the running scene. LoadLevelAsync gets the paths from GetLevelPathAndAssetPath and hands
 * them to a PreloadLevelOperation; the three Integrate functions complete a load from its
 * AwakeFromLoadQueue. Each registers the queue's objects first and then lets FinishLevelFileLoad
 * awaken them. gLoadedLevel links the two halves: resolving a memory level leaves its name pending
 * there, and DontDestroyOnLoad leaves the ids to keep, both for IntegrateLoadedLevel to use.
 */
#include "Runtime/Player/LevelLoading.h"

#include "Runtime/AssetFiles/DataFileFault.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Foundation/Threads/SystemTime.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerScripting.h"
#include "Runtime/Player/PreloadOperations.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Foundation/Utilities/FrameCosts.h"

namespace
{
constexpr int kHideFlagDontUnload = 4; // hide flag 4: bit 17 of the flags word

LoadedLevelState gLoadedLevel;

bool CarriesDontUnload(const Object& object) { return (object.GetHideFlags() & kHideFlagDontUnload) != 0; }

// The flag goes on each object itself: a game object's own setter would also mark its components,
// which then would not be remembered and would keep the flag after the load.
void SetDontUnload(Object& object, bool set)
{
    int flags = object.GetHideFlags();
    // The Object:: qualifier picks the base setter even for a game object. Only this one flag
    // changes: hide flags 1 become 5 when set and 1 again when cleared.
    object.Object::SetHideFlags(set ? flags | kHideFlagDontUnload : flags & ~kHideFlagDontUnload);
}

void FinishLevelFileLoad(const EngineString& path, AwakeFromLoadQueue& loaded)
{
    PersistentManager& persistent = GetPersistentManager();
    // Paths held in memory are left alone; for the others the stream is unloaded before the
    // objects awake.
    if (!persistent.IsMemoryLoadedPath(path.c_str()))
        persistent.UnloadStream(path.c_str());
    FrameCostScope cost(FrameCost::kAwakeFromLoad);
    loaded.AwakeFromLoad(kAwakeFromLoadQueue);
}

// The particle systems' frame steps once in a row, so a loaded level's systems start settled.
void RunParticlePass()
{
    RunFramePhase(FramePhase::kParticlesBegin);
    RunFramePhase(FramePhase::kParticlesEnd);
    RunFramePhase(FramePhase::kParticleEmitters);
    RunFramePhase(FramePhase::kParticlesFinish);
}

void AwakePhysicsManager()
{
    if (Object* physics = GetGameManagerIfExists(ManagerContext::kPhysicsManager))
        physics->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
}

void UpdateDelayedCallsAfterLoading()
{
    if (HasManagerInContext(ManagerContext::kDelayedCallManager))
        GetDelayedCallManager().Update(kAfterLoadingCompleted);
}

void ApplyQualityLevel()
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplyCurrentLevel();
}

// Runs once the new level's objects are awake. IntegrateMainDataLevel does not call it and repeats
// only its last three steps.
void PostLoadLevelCleanup()
{
    GarbageCollectSharedAssets(true);
    GetIText().ClearTextLayoutCache();
    GetITextures().GarbageCollectRenderBuffers(0);
    GetIGfxDevice().InvalidateState();
    CollectScriptHeap();
    RunParticlePass();
    AwakePhysicsManager();
    UpdateDelayedCallsAfterLoading();
    ApplyQualityLevel();
}

// Looks through the buckets for the first LightmapSettings of an additive level and stops there.
// Objects are found by instance id, so the queue must have been registered before.
void MergeLoadedLightmaps(AwakeFromLoadQueue& loaded)
{
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
        for (const AwakeFromLoadQueue::Item& item : loaded.GetBucket(bucket))
        {
            Object* object = Object::IDToPointerNoLock(item.instanceID);
            if (object == nullptr || !Object::IsDerivedFrom(object->GetClassIDBits(), ClassID(LightmapSettings)))
                continue;
            // The lighting module owns the lightmap lists and modes; it appends and shifts the indices.
            GetIRendering().MergeLoadedLightmaps(object, loaded);
            // Its content now lives in the running scene's lightmaps, so the added level's own
            // settings object goes.
            DestroyObjectImmediate(object);
            return;
        }
}
} // namespace

LoadedLevelState& GetLoadedLevelState() { return gLoadedLevel; }

// For a name, a file in memory wins over the build list: "Cave" is first tried as
// BuildPlayer-Cave. outIndex then stays -1, which later tells IntegrateLoadedLevel to take the
// pending name. Otherwise the name is turned into an index, and the path has to be listed in the
// build settings and exist as a file.
bool GetLevelPathAndAssetPath(const EngineString& levelName, int levelIndex, EngineString& path,
                              EngineString& assetPath, int& outIndex)
{
    path.clear();
    assetPath.clear();
    outIndex = -1;
    BuildSettings* build = GetBuildSettingsPtr();
    if (levelIndex == -1)
    {
        EngineString memoryPath = Format("BuildPlayer-%s", levelName.c_str());
        PersistentManager* persistent = GetPersistentManagerPtr();
        if (persistent != nullptr && persistent->IsMemoryLoadedPath(memoryPath.c_str()))
        {
            path = memoryPath;
            assetPath = Format("BuildPlayer-%s.sharedAssets", levelName.c_str());
            // The load operation receives only paths and an index, so the name waits here until
            // the level is integrated.
            gLoadedLevel.pendingLevelName = levelName;
            return true;
        }
        levelIndex = build != nullptr ? build->GetLevelIndexFromName(levelName) : -1;
    }
    // Without build settings the candidate is empty, which skips the missing-file report and goes
    // straight to the logged error.
    EngineString candidate = build != nullptr ? build->GetLevelPathName(levelIndex) : EngineString();
    if (!candidate.empty() && IsFileCreated(candidate))
    {
        path = candidate;
        outIndex = levelIndex;
        // Level 3 gives sharedassets3.assets.
        assetPath = Format("sharedassets%d.assets", levelIndex);
        return true;
    }
    // Listed in the build settings but not there: the data folder is incomplete.
    if (!candidate.empty())
        ReportDataFileFault(candidate.c_str(), kDataFileMissing);
    LogMessage(Format("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\nTo add "
                      "a level to the build settings use the menu File->Build Settings...",
                      levelName.c_str(), levelIndex)
                   .c_str(),
               0, "", 170, kLogModeError);
    return false;
}

PreloadLevelOperation* LoadLevelAsync(const EngineString& levelName, int levelIndex, bool additive,
                                      bool mustCompleteNextFrame)
{
    EngineString path, assetPath;
    int index = -1;
    if (!GetLevelPathAndAssetPath(levelName, levelIndex, path, assetPath, index))
        return nullptr;
    return PreloadLevelOperation::LoadLevel(path, assetPath, index, additive ? kLoadLevelAdditive : kLoadLevelSingle,
                                            mustCompleteNextFrame);
}

void DontDestroyOnLoad(Object* object)
{
    // An id is stored, not a pointer, so an object destroyed in the meantime is simply found dead
    // at the next load. Duplicates are not filtered here.
    if (object != nullptr)
        gLoadedLevel.keptObjects.push_back(object->GetInstanceID());
}

int GetLoadedLevel() { return gLoadedLevel.loadedLevelIndex; }

EngineString GetLoadedLevelName()
{
    // Index -1 stands both for a memory level and for no level so far; loadedByName tells them
    // apart.
    if (gLoadedLevel.loadedLevelIndex >= 0)
    {
        BuildSettings* build = GetBuildSettingsPtr();
        return build != nullptr ? build->GetLevelName(gLoadedLevel.loadedLevelIndex) : EngineString();
    }
    return gLoadedLevel.loadedByName ? gLoadedLevel.loadedLevelName : EngineString();
}

int GetLevelCount()
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->GetLevelCount() : 0;
}

void ResetLoadedLevelState(int index)
{
    gLoadedLevel.keptObjects.clear();
    gLoadedLevel.loadedLevelIndex = index;
    gLoadedLevel.loadedByName = false;
    gLoadedLevel.loadedLevelName.clear();
    gLoadedLevel.pendingLevelName.clear();
}

// Works from a list of ids and looks each one up again before use, because destroying one object
// can take others of the list with it; a null lookup means it is already gone.
void UnloadOldLevel()
{
    uint64_t start = GetAbsoluteTime();
    DynamicArray<InstanceID> gameObjects(kMemTempAlloc);
    {
        DynamicArray<InstanceID> all(kMemTempAlloc);
        Object::FindInstanceIDsOfType(ClassID(GameObject), &all, false);
        for (InstanceID id : all)
        {
            Object* object = Object::IDToPointerNoLock(id);
            if (object != nullptr && !CarriesDontUnload(*object) && !object->IsPersistent())
                gameObjects.push_back(id);
        }
    }
    // Roots first, so that each hierarchy goes in one destruction.
    for (InstanceID id : gameObjects)
    {
        GameObject* gameObject = ObjectCast<GameObject>(Object::IDToPointerNoLock(id));
        if (gameObject == nullptr)
            continue;
        Transform* transform = gameObject->GetTransformComponent();
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectImmediate(gameObject);
    }
    // Takes what the first pass left, such as a child whose parent survives: it has a parent, so
    // it was not treated as a root.
    for (InstanceID id : gameObjects)
        if (Object* object = Object::IDToPointerNoLock(id))
            DestroyObjectImmediate(object);

    DynamicArray<InstanceID> levelManagers(kMemTempAlloc);
    CollectLevelManagers(levelManagers);
    for (InstanceID id : levelManagers)
        if (Object* manager = Object::IDToPointerNoLock(id))
            DestroyObjectImmediate(manager);

    GlobalCallbacks::Get().levelUnloaded.Invoke();
    // Nanoseconds to seconds: 2,500,000 ns become 0.0025, printed as 2.5 ms.
    float elapsed = float(AbsoluteTimeToNanoseconds(GetAbsoluteTime() - start)) * 0.000000001f;
    PrintConsole("UnloadTime: %f ms\n", elapsed * 1000.0f);
}

// The order matters: mark what is kept, destroy the old scene, clear the marks, record the new
// level, register and awaken its objects, clean up, and only then tell the scripts and the
// levelLoaded listeners.
void IntegrateLoadedLevel(int levelIndex, const EngineString& path, AwakeFromLoadQueue& loaded)
{
    GetIInput().HideKeyboard();

    // Kept objects and everything they reference carry hide flag 4 while the old scene goes.
    DynamicArray<InstanceID>& kept = gLoadedLevel.keptObjects;
    InstanceIDSet reached;
    for (size_t i = 0; i < kept.size();)
    {
        Object* object = InstanceIDToObject(kept[i]);
        if (object == nullptr)
        {
            // The last id fills the dead one's slot and i stays, so the moved id is tested next.
            // With ids 5, 7, 9 and 5 dead, the list becomes 9, 7; its order is not kept.
            kept[i] = kept.back();
            kept.pop_back();
            continue;
        }
        CollectPPtrs(*object, reached);
        ++i;
    }
    DynamicArray<Object*> marked(kMemTempAlloc);
    for (InstanceID id : reached)
    {
        Object* object = Object::IDToPointerNoLock(id);
        if (object != nullptr && !CarriesDontUnload(*object))
        {
            // Objects that carried the flag already are not remembered, so they still have it
            // after the load. UnloadOldLevel reads the flag, so it must be set before that call
            // and cleared after it.
            SetDontUnload(*object, true);
            marked.push_back(object);
        }
    }

    GetIAudio().VideoTexturesLevelWillChange();
    UnloadOldLevel();
    for (Object* object : marked)
        SetDontUnload(*object, false);

    gLoadedLevel.loadedLevelIndex = levelIndex;
    gLoadedLevel.loadedByName = false;
    // A negative index means the level came from memory, so the pending name becomes the loaded
    // one.
    if (levelIndex < 0)
    {
        gLoadedLevel.loadedByName = true;
        gLoadedLevel.loadedLevelName = gLoadedLevel.pendingLevelName;
        gLoadedLevel.pendingLevelName.clear();
    }

    // Registered only now: UnloadOldLevel destroys the game objects it finds by type, and the new
    // ones must not be among them.
    loaded.RegisterObjects();
    AssignLoadedGameManagersToContext(loaded);
    FinishLevelFileLoad(path, loaded);
    PostLoadLevelCleanup();

    MessageData data;
    // Receivers get the build index, or -1 for a memory level.
    data.SetInt(levelIndex);
    SendMessageToEveryone(kOnLevelWasLoaded, data);
    GlobalCallbacks::Get().levelLoaded.Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidLoadLevel();
}

// Destroys no old scene and leaves gLoadedLevel as it is, so the reported level index and name
// stay those of the level loaded before.
void IntegrateAdditiveLevel(const EngineString& path, AwakeFromLoadQueue& loaded)
{
    loaded.RegisterObjects();
    FinishLevelFileLoad(path, loaded);
    MergeLoadedLightmaps(loaded);
}

void IntegrateMainDataLevel(AwakeFromLoadQueue& loaded)
{
    // The old level managers go before the loaded ones are registered and assigned to the context.
    // Game objects are not unloaded here, and no level-loaded message is sent.
    DestroyLevelManagers();
    loaded.RegisterObjects();
    AssignLoadedGameManagersToContext(loaded);
    FinishLevelFileLoad("mainData", loaded);
    AwakePhysicsManager();
    UpdateDelayedCallsAfterLoading();
    ApplyQualityLevel();
}
