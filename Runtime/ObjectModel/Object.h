#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Foundation/Memory/MemoryLabel.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"

// Identity of a live object: negative for objects made at run time, positive for objects read from
// files, 0 for none.
typedef int32_t InstanceID;
// A script-side object, opaque to the object model.
namespace System
{
struct Object;
}
typedef System::Object* ScriptingObjectPtr;

class Object;
class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeGenerateTransfer;
template<class T, size_t Align> class DynamicArray;

// How Object::Produce enters a new object in the id map.
enum ObjectCreationMode
{
    kCreateObjectDefault = 0,       // under the object mutex
    kCreateObjectFromNonMainThread = 1, // not entered; the main thread enters it when it integrates it
    kCreateObjectDefaultNoLock = 2, // entered without locking; the caller holds the object mutex
};

// Modes of AwakeFromLoad.
enum AwakeFromLoadMode
{
    kAwakeFromLoadManagerFromCode = 0,
    kAwakeFromLoadQueue = 3,
    kAwakeFromLoadCreatedFromCode = 4,
    kAwakeFromLoadActivation = 8,
    kAwakeFromLoadAnimated = 16, // an animator wrote some of the object's fields
};

// Kinds of object events.
enum ObjectEventKind
{
    kObjectBecameVisible = 0,
    kObjectBecameInvisible = 1,
    kObjectWillDestroy = 2,
    kAnimatorDeactivated = 3,
};

typedef void ObjectEventCallback(void* userData, Object* object, int kind);
typedef Object* ObjectFactory(MemoryLabel label, ObjectCreationMode mode);
typedef void ClassCallback();

// One listener of an object's events; nodes come from the "EventManager" pool.
struct ObjectEvent
{
    void* userData;
    ObjectEvent* next;
    ObjectEventCallback* callback;
};

// One registered class.
struct ClassRecord
{
    const ClassRecord* base; // null for Object
    ObjectFactory* factory;  // null, or returning null for abstract classes
    int classID;
    const char* name;        // static text
    int size;                // bytes of one object, 0 for classes not built yet
    bool isAbstract;
};

// The four callbacks a class records for start-up and shut-down; any may be null.
struct ClassCallbacks
{
    ClassCallback* registerClass;
    ClassCallback* initialize;
    ClassCallback* postInitialize;
    ClassCallback* cleanup;
};

// Root of every engine object that can be stored in a file, referenced by a persistent pointer or
// produced by class id. Holds its instance id and one flags word: memory label (bits 0-12), allocation
// header known (13), hide flags (15-18), persistent (19) and class id (20-31, written when the object
// gets its instance id).
class Object
{
public:
    static constexpr int kClassID = CLASS_Object;
    static const char* GetClassStringStatic() { return "Object"; }

    // Instance id 0, no events, no script binding; the label is stored and bit 13 computed.
    explicit Object(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in their fixed slot order.
    virtual ~Object();                             // releases the script binding
    virtual void MainThreadCleanup() {}
    virtual void AwakeFromLoad(AwakeFromLoadMode mode) { (void)mode; }
    virtual void AwakeFromLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void SmartReset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) { (void)name; }
    // True for classes that the unused-asset collection leaves to their own rules (bundles, preload
    // data, textures, the tag manager, meshes, script assets, the resource manager, the script mapper).
    virtual bool HasOwnUnloadRule() const { return false; }
    // Stores the low 4 bits in flags bits 15-18.
    virtual void SetHideFlags(int flags);
    virtual int GetRuntimeMemorySize() const { return 0; }
    virtual int GetClassID() const { return kClassID; }
    // True only for script behaviours.
    virtual bool IsScriptBehaviour() const { return false; }
    virtual void TransferWrite(BinaryWriteTransfer& transfer) { (void)transfer; }
    virtual void TransferRead(BinaryReadTransfer& transfer) { (void)transfer; }
    virtual void TransferRemapPPtrs(PPtrRemapTransfer& transfer) { (void)transfer; }
    virtual void TransferTypeTree(TypeTreeGenerateTransfer& transfer) { (void)transfer; }

    // Object has no serialized fields; every class's Transfer calls its base's first.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { (void)transfer; }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    // The class id written into the flags when the object got its instance id (or by its factory).
    int GetClassIDBits() const { return int(m_Flags >> 20); }
    // A factory that knows the class it makes writes its bits at once, so that production needs no
    // virtual call for them.
    void SetProducedClassIDBits(int classID) { m_Flags = (m_Flags & 0x000FFFFFu) | (uint32_t(classID) << 20); }
    MemoryLabel GetMemoryLabel() const { return MemoryLabel(m_Flags & 0x1FFF); }
    bool IsAllocationHeaderKnown() const { return (m_Flags >> 13) & 1; }
    int GetHideFlags() const { return int((m_Flags >> 15) & 0xF); }
    bool IsPersistent() const { return (m_Flags >> 19) & 1; }
    void SetIsPersistent(bool persistent) { m_Flags = (m_Flags & ~(1u << 19)) | (persistent ? 1u << 19 : 0u); }
    // Object::ClassIDToString of the class-id bits.
    const char* GetClassName() const;
    // True when the object's class (its class-id bits) is T or derives from it.
    template<class T> bool IsDerivedFrom() const { return IsDerivedFrom(GetClassIDBits(), T::kClassID); }

    // Events: prepend a listener; remove the first with that callback and user data; test for one;
    // call every listener in list order (a listener may remove its own node).
    void AddEvent(ObjectEventCallback* callback, void* userData);
    void RemoveEvent(ObjectEventCallback* callback, void* userData);
    bool HasEvent(ObjectEventCallback* callback, void* userData) const;
    void InvokeEvent(int kind);

    // With a wrapper: takes a strong handle on it and keeps both. With null: clears the wrapper's native
    // pointer, frees the handle and forgets both.
    void SetCachedScriptingObject(ScriptingObjectPtr wrapper);
    ScriptingObjectPtr GetCachedScriptingObject() const { return m_ScriptObject; }
    uint32_t GetScriptingHandle() const { return m_ScriptHandle; }

    // ----- the class registry (built during start-up on the main thread, read-only afterwards) -----

    // Enters a class; an id already registered is ignored, except a class table entry, which the class's
    // own registration replaces. A base id of -1 or unregistered gives no base.
    static void RegisterClass(int classID, int baseClassID, const char* name, int size, ObjectFactory* factory,
                              bool isAbstract);
    // Enters a class table entry (no factory, size 0) unless the id is registered.
    static void RegisterTableClass(int classID, int baseClassID, const char* name, bool isAbstract);
    // Stores a class's four callbacks. A second set for one id is reported and replaces the first; a set
    // replaces the class table's entry for the id without a report.
    static void RegisterClassCallbacks(int classID, ClassCallback* registerClass, ClassCallback* initialize,
                                       ClassCallback* postInitialize, ClassCallback* cleanup);
    // Stores the class table's register callback of an id, which any later set replaces silently.
    static void RegisterTableClassCallbacks(int classID, ClassCallback* registerClass);
    // True when some callback of the id is recorded.
    static bool HasClassCallbacks(int classID);
    // Registers a class unless known: through its recorded register callback, else from the class table.
    static void EnsureClassRegistered(int classID);
    // Runs every register callback in id order and builds the registered set and the derivation matrix.
    static void InitializeAllClasses();
    static void CallInitializeCallbacks();
    static void CallPostInitializeCallbacks();
    // Calls every cleanup callback in id order, then frees the callback table.
    static void CallCleanupCallbacks();

    static const ClassRecord* FindClassRecord(int classID);
    // The class name; "" for unregistered ids.
    static const char* ClassIDToString(int classID);
    // The id registered under a name, -1 when none.
    static int StringToClassID(const char* name);
    static int StringToClassIDCStr(const char* name) { return StringToClassID(name); }
    // The base class id; 0 when the class has no base or is not registered.
    static int GetSuperClassID(int classID);
    // One bit test: derived is base or one of its descendants. Ids outside the class range give false.
    static bool IsDerivedFrom(int derivedClassID, int baseClassID)
    {
        uint32_t limit = s_ClassIDLimit;
        if (uint32_t(derivedClassID) >= limit || uint32_t(baseClassID) >= limit)
            return false;
        uint32_t bit = uint32_t(baseClassID) + uint32_t(kClassIDLimit) * uint32_t(derivedClassID);
        return (s_DerivationBits[bit >> 5] >> (bit & 31)) & 1;
    }
    // True when the id is registered (after InitializeAllClasses).
    static bool IsClassRegistered(int classID);
    // Appends every registered c deriving from the base (itself included) in increasing order, leaving
    // out abstract classes when asked.
    static void FindAllDerivedClasses(int baseClassID, DynamicArray<int, alignof(int)>& out, bool onlyNonAbstract);

    // ----- creation, destruction and enumeration -----

    // A new object of the class through its factory, entered in the id map by the mode; null for
    // unknown or abstract classes.
    static Object* Produce(int classID, InstanceID instanceID, MemoryLabel label, ObjectCreationMode mode);
    // The same for the class's record as FindClassRecord gives it (null produces nothing).
    static Object* Produce(const ClassRecord* record, InstanceID instanceID, MemoryLabel label, ObjectCreationMode mode);
    // Unregisters, destroys and frees one object; null is ignored.
    static void DestroyObject(Object* object);
    // The two halves of DestroyObject; the caller holds the object mutex.
    static void UnregisterObject(Object* object);
    static void DeleteObject(Object* object);
    // The live registered objects (or ids) whose class derives from the class; with a null output only
    // counts. Sorted by instance id when asked, else in id-map order.
    static int FindObjectsOfType(int classID, DynamicArray<Object*, alignof(Object*)>* out, bool sorted);
    static int FindInstanceIDsOfType(int classID, DynamicArray<InstanceID, alignof(InstanceID)>* out, bool sorted);

    // ----- instance ids -----

    // Under the object mutex: the next run-time id, the class-id bits and the entry in the id map.
    static Object* AllocateAndAssignInstanceID(Object* object);
    // Enters {id, object} in the id map (the caller holds the mutex); the locked form takes it.
    static void RegisterInstanceIDNoLock(Object* object);
    static void RegisterInstanceID(Object* object);
    // Writes the class-id bits and enters the object; the caller holds the mutex.
    static void RegisterLoadedObjectNoLock(Object* object);
    // After the global managers: moves the run-time counter to -10000 unless it is already lower.
    static void LowerInstanceIDCounter();
    // Id-map look-up only; never loads. The objects found last sit in a small table indexed by id, so
    // that a repeated look-up reads no hash bucket; an entry leaves it when its id leaves the map.
    static Object* IDToPointerNoLock(InstanceID id)
    {
        if (id == 0)
            return nullptr;
        Object* recent = s_RecentObjects[RecentSlot(id)].load(std::memory_order_relaxed);
        if (recent != nullptr && recent->m_InstanceID == id)
            return recent;
        return IDToPointerFromMap(id);
    }
    // Counts the entries ever taken out of the id map: while it stays the same, every id keeps the
    // object a look-up found for it (an entry is never replaced in place).
    static uint64_t GetIDMapEraseCount() { return s_IDMapErasures.load(std::memory_order_relaxed); }
    static Object* IDToPointerLocked(InstanceID id);
    // Main thread: the persistent-pointer dereference; other threads: a locked look-up, else a read.
    static Object* IDToPointerThreadSafe(InstanceID id);
    // True when the map holds the object, or the persistent side says it can provide it.
    static bool IsObjectAvailable(InstanceID id);
    // Replaces by 0 every id of the array present in the id map; the caller holds the mutex.
    static void RemoveLoadedInstanceIDs(InstanceID* ids, int count);
    // Sets a loaded object's id before it is registered (readers of files do this).
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }

    // Script references: alive when the cached native pointer is set, else when its id resolves to a
    // live object that is not a script behaviour.
    static bool IsScriptObjectAlive(ScriptingObjectPtr object);
    // Script-side equality: two dead sides are equal, a dead and a live side differ, two live sides
    // compare their instance ids.
    static bool CompareBaseObjects(ScriptingObjectPtr left, ScriptingObjectPtr right);

    // The object system's start-up step (registry containers, id map, event pool) and its shut-down.
    static void StaticInitialize();
    static void StaticDestroy();

private:
    void WriteClassIDBits() { m_Flags = (m_Flags & 0x000FFFFFu) | (uint32_t(GetClassID()) << 20); }
    static Object* ProduceEnter(Object* object, InstanceID instanceID, ObjectCreationMode mode);
    void FreeEvents();

    InstanceID m_InstanceID = 0;
    uint32_t m_Flags = 0;
    ObjectEvent* m_EventIndex = nullptr;
    uint32_t m_ScriptHandle = 0;
    ScriptingObjectPtr m_ScriptObject = nullptr;

    static const uint32_t* s_DerivationBits;
    static uint32_t s_ClassIDLimit;
    // The map's look-up behind the recent table; enters what it finds there.
    static Object* IDToPointerFromMap(InstanceID id);
    // Takes the object's entry out of the map and the recent table; the caller holds the mutex.
    static void EraseFromIDMap(Object* object);
    // Run-time and file ids are even and mostly dense, so the halved id spreads them over the slots.
    static constexpr size_t kRecentObjectSlots = 4096;
    static size_t RecentSlot(InstanceID id) { return (uint32_t(id) >> 1) & (kRecentObjectSlots - 1); }

    static InstanceIDMap* s_IDMap;
    static std::atomic<uint64_t> s_IDMapErasures;
    static std::atomic<Object*> s_RecentObjects[kRecentObjectSlots];
};

// The object mutex: guards the id map and the run-time id counter. Recursive. It is taken after the
// persistent manager's lock, never before: work that needs that lock (or any lock taken before this one)
// and arises while the mutex is held waits for CallAfterObjectCreationUnlocked.
void LockObjectCreation();
void UnlockObjectCreation();
// True while the calling thread holds the object mutex.
bool IsObjectCreationLockedOnThisThread();
// Calls function(data) once the calling thread no longer holds the object mutex: now when it holds
// none, else right after its outermost unlock.
void CallAfterObjectCreationUnlocked(void (*function)(void*), void* data);

inline Object::Object(MemoryLabel label, ObjectCreationMode mode)
{
    (void)mode;
    m_Flags = (uint32_t(label) & 0x1FFFu) | (GetMemoryManager().KnowsAllocationHeader(label, this) ? 1u << 13 : 0u);
}

inline Object* Object::Produce(const ClassRecord* record, InstanceID instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    if (instanceID != 0 && mode == kCreateObjectFromNonMainThread)
    {
        // Objects read on a loading thread: the id and class bits only, entered when integrated.
        object->m_InstanceID = instanceID;
        if (object->GetClassIDBits() == 0)
            object->WriteClassIDBits();
        return object;
    }
    return ProduceEnter(object, instanceID, mode);
}

// The object cast to T when its class derives from T, else null.
template<class T>
inline T* ObjectCast(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Most references name an object of exactly their class: one compare before the derivation table.
    const int bits = object->GetClassIDBits();
    return bits == T::kClassID || Object::IsDerivedFrom(bits, T::kClassID) ? static_cast<T*>(object) : nullptr;
}

// Declares the class-level names every registered class has: its id, its name, its base and its
// registration function (which registers the base first).
#define ZANTH_DECLARE_OBJECT_CLASS(ClassName, BaseName)                  \
public:                                                                  \
    typedef ClassName DeclaredClass;                                     \
    typedef BaseName Super;                                              \
    static constexpr int kClassID = ClassID(ClassName);                  \
    static const char* GetClassStringStatic() { return #ClassName; }     \
    int GetClassID() const override { return kClassID; }                 \
    static void RegisterClass();                                         \
                                                                         \
private:

// Declares the class's one transfer function and the four transfer operations that wrap it; define them
// with ZANTH_IMPLEMENT_OBJECT_TRANSFER (Runtime/Serialize/ObjectTransfer.h).
#define ZANTH_DECLARE_OBJECT_TRANSFER()                                  \
public:                                                                  \
    template<class TransferFunction>                                     \
    void Transfer(TransferFunction& transfer);                           \
    void TransferWrite(BinaryWriteTransfer& transfer) override;          \
    void TransferRead(BinaryReadTransfer& transfer) override;            \
    void TransferRemapPPtrs(PPtrRemapTransfer& transfer) override;       \
    void TransferTypeTree(TypeTreeGenerateTransfer& transfer) override;  \
                                                                         \
private:
