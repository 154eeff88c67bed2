/*
 * Holds the process-wide manager table and fills its slots from a file's objects, from the live
 * objects, or with managers produced from code. InitializeManagerContext has to come first,
 * because each loading step takes the class id of a slot from the table and passes over -1. The
 * file route sorts the file's global managers by class id and looks each one up by binary search.
 * PlayerLoadGlobalManagers then hands over to ValidateGlobalManagers, which rebuilds the whole
 * table from the live managers, so a slot ends up with what that search found.
 * AssignLoadedGameManagersToContext rebuilds it again once a level's objects are in.
 */
#include "Runtime/ObjectModel/ManagerContext.h"

#include <algorithm>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/PPtr.h"

namespace
{
// Static initialisation leaves every pointer null.
ManagerContext gContext;

// Indexed by slot, so the order has to match the Slot enumeration: entry 17, "SceneSettings", is
// the first level slot. A name out of place would give its slot another manager's class id.
const char* const kSlotClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "ScriptClassManager",
    "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings",
    "QualitySettings", "ResourceManager", "NetworkManager", "MasterServerInterface", "NavMeshLayers",
    "Physics2DSettings", "SceneSettings", "RenderSettings", "HaloManager", "LightmapSettings", "NavMeshSettings",
};

// In loading order, not slot order: slots 0, 1, 10, 6 and 11. The step number in the preload error
// is an index into this array.
const int kPreloadSlots[5] = {ManagerContext::kPlayerSettings, ManagerContext::kInputManager,
                              ManagerContext::kBuildSettings, ManagerContext::kGraphicsSettings,
                              ManagerContext::kQualitySettings};


DoorSlot<IManagerFiles> gManagerFiles;

// Produced, reset, awakened and named the way a manager the data lacks is made.
Object* CreateManagerFromCode(int classID)
{
    Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    // Callers store this null in the slot as it is.
    if (manager == nullptr)
        return nullptr;
    // Reset comes first, so that the wake-up already sees the reset state.
    manager->Reset();
    manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    manager->SetName(Object::ClassIDToString(classID));
    return manager;
}

typedef DynamicArray<Object*, alignof(Object*)> ObjectArray;

// The live managers whose class derives from the id.
void ManagersDerivedFrom(const ObjectArray& managers, int classID, ObjectArray& out)
{
    // The caller reuses one array for slot after slot, so the matches of the previous class must
    // go first.
    out.clear();
    for (Object* manager : managers)
        if (Object::IsDerivedFrom(manager->GetClassIDBits(), classID))
            out.push_back(manager);
}
} // namespace

ManagerContext& GetManagerContext() { return gContext; }
// Dereferences without a test: the slot must be filled. Where it may be empty, ask
// HasManagerInContext or take the pointer form.
Object& GetManagerFromContext(int slot) { return *gContext.m_Managers[slot]; }
Object* GetManagerPtrFromContext(int slot) { return gContext.m_Managers[slot]; }
Object* GetGameManagerIfExists(int slot) { return gContext.m_Managers[slot]; }
bool HasManagerInContext(int slot) { return gContext.m_Managers[slot] != nullptr; }
void SetManagerPtrInContext(int slot, Object* manager) { gContext.m_Managers[slot] = manager; }

void RemoveManagerFromContext(const Object* manager)
{
    // Goes on after a match, so a manager entered in several slots leaves none of them dangling.
    for (Object*& slot : gContext.m_Managers)
        if (slot == manager)
            slot = nullptr;
}

void InitializeManagerContext()
{
    for (int32_t& classID : gContext.m_ManagerClassIDs)
        classID = -1;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        gContext.m_ManagerClassIDs[slot] = Object::StringToClassIDCStr(kSlotClassNames[slot]);
}

void IManagerFiles::RaiseInstanceIDFloor() { Object::LowerInstanceIDCounter(); }

IManagerFiles& GetIManagerFiles() { return gManagerFiles.Get(); }
void SetIManagerFiles(IManagerFiles* files) { gManagerFiles.Set(files); }

void CollectGlobalManagersInFile(const char* path, FileObjectList& out)
{
    out.clear();
    FileObjectList objects(kMemTempAlloc);
    gManagerFiles.Get().CollectObjectsInFile(path, objects);
    // The test uses the class id from the file's object table, so picking the managers needs no
    // object to be loaded.
    for (const FileObjectEntry& entry : objects)
        if (Object::IsDerivedFrom(entry.classID, ClassID(GlobalGameManager)))
            out.push_back(entry);
    // FindGlobalManagerInList searches by halving and depends on this order. The stable sort keeps
    // entries of one class in the order they were collected, so the first of them is the one
    // found.
    std::stable_sort(out.begin(), out.end(),
                     [](const FileObjectEntry& a, const FileObjectEntry& b) { return a.classID < b.classID; });
}

Object* FindGlobalManagerInList(const FileObjectList& list, int classID)
{
    // Finds the first entry whose class id is not below the wanted one. With ids 3, 5, 5, 9 a
    // search for 5 stops at index 1; a search for 6 stops at the 9, which the comparison below
    // turns down.
    const FileObjectEntry* found = std::lower_bound(
        list.begin(), list.end(), classID, [](const FileObjectEntry& entry, int id) { return entry.classID < id; });
    if (found == list.end() || found->classID != classID)
        return nullptr;
    // The conversion from PPtr to a pointer resolves the id, which is where the manager gets
    // loaded; the result can still be null.
    return PPtr<Object>(found->instanceID);
}

void PreloadGlobalManagers(EngineString& error, const char* path)
{
    error.clear();
    FileObjectList list(kMemTempAlloc);
    CollectGlobalManagersInFile(path, list);
    for (int i = 0; i < 5; ++i)
    {
        int slot = kPreloadSlots[i];
        int classID = gContext.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue; // a manager class this player does not build
        Object* manager = FindGlobalManagerInList(list, classID);
        gContext.m_Managers[slot] = manager;
        // The first failure ends the preload. If the file lacks the graphics settings, the error
        // names slot 6 and step 3; the slots of steps 0 to 2 stay filled and step 4 is not tried.
        if (manager == nullptr || !Object::IsDerivedFrom(manager->GetClassIDBits(), classID))
        {
            error = Format("Could not preload global game manager #%i (step %i of the preload order): the file holds no such manager.", slot, i);
            return;
        }
    }
}

void PlayerLoadGlobalManagers(EngineString& error, const char* path)
{
    error.clear();
    FileObjectList list(kMemTempAlloc);
    CollectGlobalManagersInFile(path, list);
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        int classID = gContext.m_ManagerClassIDs[slot];
        if (classID == -1)
        {
            gContext.m_Managers[slot] = nullptr;
            continue;
        }
        Object* manager = FindGlobalManagerInList(list, classID);
        if (manager == nullptr)
        {
            // A manager made here is a live object like a loaded one, so the validation below
            // finds it too.
            manager = CreateManagerFromCode(classID);
            PrintConsole("Loading manager failed, creating from code %d\n", classID);
        }
        gContext.m_Managers[slot] = manager;
    }

    EngineString details;
    // Clears and refills the slots written above. A class that could be neither loaded nor created
    // is reported as missing here, and a second live instance as one too many.
    ValidateGlobalManagers(details);
    if (!details.empty())
    {
        error = Format("PlayerLoadGlobalManagers: %s\n", details.c_str());
        return;
    }
    // Reached only when validation found nothing to report; the error path returns before it.
    gManagerFiles.Get().RaiseInstanceIDFloor();
}

void ValidateGlobalManagers(EngineString& error)
{
    error.clear();
    ObjectArray managers(kMemTempAlloc);
    // One search serves all slots; the loop below only filters its result.
    Object::FindObjectsOfType(ClassID(GameManager), &managers, false);
    ObjectArray matching(kMemTempAlloc);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        // Emptied before anything is decided, so a slot keeps null when its class is not
        // registered or has no single match.
        gContext.m_Managers[slot] = nullptr;
        int classID = gContext.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        // Accepts derived classes as well, whereas AssignLoadedGameManagersToContext compares
        // exact class ids.
        ManagersDerivedFrom(managers, classID, matching);
        bool global = slot < ManagerContext::kGlobalManagerCount;
        // Only a single match fills the slot. Two live audio managers leave slot 3 null and add an
        // error; two managers for level slot 17 also leave it null, but add none.
        if (matching.size() == 1)
            gContext.m_Managers[slot] = matching[0];
        else if (matching.empty() && global)
            error += EngineString(" Missing ") + Object::ClassIDToString(classID);
        else if (matching.size() > 1 && global)
            error += EngineString(" Too many instances of ") + Object::ClassIDToString(classID);
    }
}

void AssignLoadedGameManagersToContext(AwakeFromLoadQueue& queue)
{
    // Bucket 0 holds the game managers: wake them by ascending instance id, then empty the bucket.
    AwakeFromLoadQueue::ItemArray items(queue.GetBucket(0));
    std::sort(items.begin(), items.end(), [](const AwakeFromLoadQueue::Item& a, const AwakeFromLoadQueue::Item& b) {
        return a.instanceID < b.instanceID;
    });
    for (const AwakeFromLoadQueue::Item& item : items)
        if (Object* manager = Object::IDToPointerNoLock(item.instanceID)) // skips managers destroyed meanwhile
            manager->AwakeFromLoad(kAwakeFromLoadQueue);
    queue.ClearBucket(0);

    ObjectArray managers(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID(GameManager), &managers, false);
    // Grouped by exact class id, each group in address order.
    std::sort(managers.begin(), managers.end(), [](Object* a, Object* b) {
        // Ordering by class id first puts the managers of one class side by side, which the binary
        // search and the run count below need.
        if (a->GetClassIDBits() != b->GetClassIDBits())
            return a->GetClassIDBits() < b->GetClassIDBits();
        return a < b;
    });
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        gContext.m_Managers[slot] = nullptr;
        int classID = gContext.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        // First and last enclose the managers of this class. With sorted class ids 4, 7, 7, 9 and
        // a slot of class 7 they are indices 1 and 3: the difference of 2 logs the error, and the
        // manager at index 1 takes the slot.
        Object** first = std::lower_bound(managers.begin(), managers.end(), classID,
                                          [](Object* object, int id) { return object->GetClassIDBits() < id; });
        Object** last = first;
        while (last != managers.end() && (*last)->GetClassIDBits() == classID)
            ++last;
        if (last - first > 1)
        {
            EngineString message = EngineString("Multiple managers are loaded of type: ") + Object::ClassIDToString(classID);
            LogErrorAt(207, message.c_str());
        }
        // An empty run means no live manager of the class. One created here does not join the
        // array, so the sorted order holds for the remaining slots.
        gContext.m_Managers[slot] = first != last ? *first : CreateManagerFromCode(classID);
    }
}

void CollectLevelManagers(DynamicArray<InstanceID, alignof(InstanceID)>& out)
{
    // Appends to the caller's array without clearing it.
    for (Object* manager : gContext.m_Managers)
        if (manager != nullptr && Object::IsDerivedFrom(manager->GetClassIDBits(), ClassID(LevelGameManager)))
            out.push_back(manager->GetInstanceID());
}

void DestroyLevelManagers()
{
    // The ids are gathered before the first destruction, because a manager's destructor empties
    // its slot and would change the table during the walk.
    DynamicArray<InstanceID, alignof(InstanceID)> ids(kMemTempAlloc);
    CollectLevelManagers(ids);
    for (InstanceID id : ids)
        DestroyObjectImmediate(Object::IDToPointerNoLock(id), false);
}
