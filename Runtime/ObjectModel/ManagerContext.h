#pragma once

#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Object.h"

class AwakeFromLoadQueue;

// The process-wide record of the engine's managers: 22 slots, 0 to 16 global, 17 to 21 per level, each
// with the class id of its manager (-1 when that class is not registered: the slot stays empty).
struct ManagerContext
{
    enum Slot
    {
        kPlayerSettings = 0,
        kInputManager,
        kTagManager,
        kAudioManager,
        kScriptMapper,
        kScriptClassManager,
        kGraphicsSettings,
        kTimeManager,
        kDelayedCallManager,
        kPhysicsManager,
        kBuildSettings,
        kQualitySettings,
        kResourceManager,
        kNetworkManager,
        kMasterServerInterface,
        kNavMeshLayers,
        kPhysics2DSettings,
        kGlobalManagerCount, // the first level slot
        kSceneSettings = kGlobalManagerCount,
        kRenderSettings,
        kHaloManager,
        kLightmapSettings,
        kNavMeshSettings,
        kManagerCount
    };

    Object* m_Managers[kManagerCount];
    int32_t m_ManagerClassIDs[kManagerCount];
};

// The context record.
ManagerContext& GetManagerContext();
// The pointer in a slot, possibly null (three names for one look-up, as their callers use them).
Object& GetManagerFromContext(int slot);
Object* GetManagerPtrFromContext(int slot);
Object* GetGameManagerIfExists(int slot);
bool HasManagerInContext(int slot);
void SetManagerPtrInContext(int slot, Object* manager);
// Empties every slot that points at the manager (its destructor calls this).
void RemoveManagerFromContext(const Object* manager);

// Fills the 22 class ids from the class names; run once after the class registry is initialised.
void InitializeManagerContext();

// Loads the five managers needed before graphics (player, input, build, graphics and quality settings)
// from the file into their slots; error is empty on success.
void PreloadGlobalManagers(EngineString& error, const char* path);
// Loads every global manager of the file, creating the missing ones from code; error is empty on success.
void PlayerLoadGlobalManagers(EngineString& error, const char* path);
// Rebuilds every slot from the live managers; error lists missing and duplicated global managers.
void ValidateGlobalManagers(EngineString& error);
// After a level's objects were loaded: wakes the queued managers and fills every slot with one manager
// of its class, creating the missing ones from code.
void AssignLoadedGameManagersToContext(AwakeFromLoadQueue& queue);
// The instance ids of the level managers in the context.
void CollectLevelManagers(DynamicArray<InstanceID, alignof(InstanceID)>& out);
// Destroys the level managers before another level loads; their slots empty themselves.
void DestroyLevelManagers();
// Whether the world is playing; always true in the player.
inline bool IsPlaying() { return true; }

// ----- what loading the managers asks of the persistent manager -----

// One object of a file: its class id (from the file's object table) and its instance id.
struct FileObjectEntry
{
    int32_t classID;
    InstanceID instanceID;
};
typedef DynamicArray<FileObjectEntry, alignof(FileObjectEntry)> FileObjectList;

// What the managers ask of the files (the player module installs it over the persistent manager).
// Without it no file has objects, and the instance-id floor is raised through the object model alone.
class IManagerFiles
{
public:
    virtual ~IManagerFiles() = default;
    // Under the persistent manager's lock: appends every object listed by the file (nothing when the file
    // does not open).
    virtual void CollectObjectsInFile(const char* path, FileObjectList& out) { (void)path, (void)out; }
    // The remapper's highest id raised to at least 10000, then Object::LowerInstanceIDCounter.
    virtual void RaiseInstanceIDFloor();
    // The instance id of {file of path, local id}, assigned at once without loading (0: no files).
    virtual InstanceID InstanceIDFromPathAndLocalID(const char* path, int64_t localID)
    {
        (void)path, (void)localID;
        return 0;
    }
};
// The installed one or the default; Set with null puts the default back.
IManagerFiles& GetIManagerFiles();
void SetIManagerFiles(IManagerFiles* files);

// The global managers of one file sorted by class id, and the manager of a class in it (loading it).
void CollectGlobalManagersInFile(const char* path, FileObjectList& out);
Object* FindGlobalManagerInList(const FileObjectList& list, int classID);
