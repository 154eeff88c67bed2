/*
 * Runs a mark-and-sweep collection over the loaded objects. FindLiveObjects builds m_Table and
 * marks the roots, CreateObjectMapping indexes the remaining entries by instance id, MarkObjects
 * follows references from the queued entries, and DeleteObjects destroys what stayed unmarked. The
 * order is fixed, because each phase uses what the one before left behind. Entries are referred to
 * by index, so the table must not be reordered once FindLiveObjects is done. Nothing may load
 * objects while marking runs; GarbageCollectSharedAssets compares object counts to detect that.
 */
#include "Runtime/Player/UnloadUnusedAssets.h"

#include <unordered_map>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Threads/SystemTime.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerScripting.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

namespace
{
// An entry's word packs the class ID into its low 29 bits, with the mark in bit 29 and the
// persistent flag in bit 30, so the class must be masked out before it is compared.
constexpr uint32_t kClassMask = 0x1FFFFFFF;
constexpr uint32_t kMarkBit = 0x20000000;
constexpr uint32_t kPersistentBit = 0x40000000;
constexpr int kDenseIDLimit = 0xf9ff;
constexpr uint32_t kMarkingTransferFlags = 0x2002000;

struct Entry
{
    Object* object;
    uint32_t word;
    int GetClass() const { return int(word & kClassMask); }
    bool IsMarked() const { return (word & kMarkBit) != 0; }
    bool IsPersistent() const { return (word & kPersistentBit) != 0; }
};

// Classes that survive when marked but whose references keep nothing alive.
bool IsLeafClass(int classID)
{
    // MarkIndex does not queue these, so a class belongs here only if losing everything it alone
    // references is acceptable.
    switch (classID)
    {
    case 27: case 28: case 43: case 78: case 84: case 89: case 94: case 115:
    case 117: case 142: case 147: case 149: case 150: case 158: case 171:
        return true;
    default:
        return false;
    }
}

class Collector;

// Marks the target of every persistent pointer it is shown; pointers stay unchanged.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(Collector& collector) : m_Collector(collector) {}
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) override;

private:
    Collector& m_Collector;
};

class Collector
{
public:
    explicit Collector(bool includeScriptReferences)
        : m_Table(kMemTempAlloc), m_Dense(kMemTempAlloc), m_Pending(kMemTempAlloc),
          m_IncludeScriptReferences(includeScriptReferences)
    {
    }

    void FindLiveObjects();
    void CreateObjectMapping();
    void MarkObjects();
    int DeleteObjects();

    void MarkInstanceID(InstanceID id)
    {
        // A negative index covers null, ids of objects not loaded, scene objects dropped from the
        // table and roots marked before the mapping was built. None of them needs marking here,
        // and nothing is loaded to find out.
        int index = IndexOf(id);
        if (index < 0 || m_Table[index].IsMarked())
            return;
        MarkIndex(index);
    }
    void MarkObject(Object* object)
    {
        if (object != nullptr)
            MarkInstanceID(object->GetInstanceID());
    }

private:
    void MarkIndex(size_t index)
    {
        // Marking before queueing puts an entry in m_Pending at most once, so reference cycles
        // end. The queue also replaces recursion, which long reference chains could take too deep.
        m_Table[index].word |= kMarkBit;
        if (!IsLeafClass(m_Table[index].GetClass()))
            m_Pending.push_back(int(index));
    }
    int IndexOf(InstanceID id) const
    {
        if (id == 0)
            return -1;
        if (id > 0 && m_UseDense)
            return size_t(id) < m_Dense.size() ? m_Dense[id] : -1;
        auto found = m_Sparse.find(id);
        return found != m_Sparse.end() ? found->second : -1;
    }
    void FollowReferences(Object& object, int classID);
    void MarkScriptReferences();

    DynamicArray<Entry> m_Table;
    DynamicArray<int> m_Dense;
    std::unordered_map<InstanceID, int, std::hash<InstanceID>, std::equal_to<InstanceID>,
                       StlAllocator<std::pair<const InstanceID, int>, kMemTempAlloc>>
        m_Sparse;
    bool m_UseDense = false;
    DynamicArray<int> m_Pending;
    bool m_IncludeScriptReferences;
};

InstanceID GenericSlowGarbageCollector::GenerateInstanceID(InstanceID id, TransferMetaFlags)
{
    m_Collector.MarkInstanceID(id);
    return id;
}

void Collector::FindLiveObjects()
{
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID(Object), &objects, false);
    m_Table.reserve(objects.size());
    for (Object* object : objects)
    {
        uint32_t word = uint32_t(object->GetClassIDBits()) & kClassMask;
        if (object->IsPersistent())
            word |= kPersistentBit;
        m_Table.push_back({object, word});
    }
    for (size_t i = 0; i < m_Table.size();)
    {
        Entry& entry = m_Table[i];
        int classID = entry.GetClass();
        bool persistent = entry.IsPersistent();
        if (!persistent && (classID == ClassID(GameObject) || classID == ClassID(Transform)))
        {
            // Scene objects are never collected; marking reaches them through their components.
            entry = m_Table.back();
            // The former last entry now sits at i and still has to be examined, so i does not
            // advance. Queued indices are all below i, so the swap cannot move an entry that
            // m_Pending refers to.
            m_Table.pop_back();
            continue;
        }
        bool root;
        // Tested before the general Component case, since a script behaviour without a GameObject
        // is not a root just for being a component: it must be reached, or carry hide flag 4, to
        // survive. Other components outside persistent data are always roots.
        if (!persistent && classID == ClassID(ScriptBehaviour))
            root = static_cast<Component*>(entry.object)->GetGameObjectPtr() != nullptr ||
                   Object::IsDerivedFrom(classID, ClassID(AssetBundle)) || (entry.object->GetHideFlags() & 4) != 0;
        else if (!persistent && Object::IsDerivedFrom(classID, ClassID(Component)))
            root = true;
        else
            root = classID == ClassID(AssetBundle) || (entry.object->GetHideFlags() & 4) != 0;
        if (root)
            MarkIndex(i);
        ++i;
    }
}

void Collector::CreateObjectMapping()
{
    // Roots are already marked and stay out of the mapping: looking one up fails, which
    // MarkInstanceID treats just like finding it marked.
    InstanceID largest = 0;
    for (const Entry& entry : m_Table)
        if (!entry.IsMarked())
            largest = std::max(largest, entry.object->GetInstanceID());
    // An array serves positive ids while the largest is at most 63999; beyond that they go to the
    // hash map. Negative ids use the map in either case: ids 12, 500 and -8 make 501 array slots
    // and one map entry.
    m_UseDense = largest <= kDenseIDLimit;
    if (m_UseDense)
        m_Dense.resize(size_t(largest) + 1, -1);
    for (size_t i = 0; i < m_Table.size(); ++i)
    {
        if (m_Table[i].IsMarked())
            continue;
        InstanceID id = m_Table[i].object->GetInstanceID();
        if (id > 0 && m_UseDense)
            m_Dense[id] = int(i);
        else
            m_Sparse[id] = int(i);
    }
}

void Collector::FollowReferences(Object& object, int classID)
{
    if (classID == ClassID(GameObject))
    {
        GameObject& gameObject = static_cast<GameObject&>(object);
        for (GameObject::ComponentPair& pair : gameObject.GetComponentContainerInternal())
            MarkInstanceID(pair.component.GetInstanceID());
        return;
    }
    if (classID == ClassID(Transform))
    {
        Transform& transform = static_cast<Transform&>(object);
        // Going up to the parent as well as down to the children means that reaching one Transform
        // keeps its entire hierarchy, GameObjects and their components included. MarkObject
        // accepts the null parent at the top.
        MarkInstanceID(transform.GetGameObjectInstanceID());
        for (int i = 0; i < transform.GetChildCount(); ++i)
            MarkObject(transform.GetChildPtr(i));
        MarkObject(transform.GetParent());
        return;
    }
    GenericSlowGarbageCollector functor(*this);
    PPtrRemapTransfer transfer(kMarkingTransferFlags, false);
    transfer.SetGenerateIDFunctor(&functor);
    object.TransferRemapPPtrs(transfer);
}

void ScriptReferenceFound(int32_t instanceID, void* collector) { static_cast<Collector*>(collector)->MarkInstanceID(instanceID); }

void Collector::MarkScriptReferences()
{
    // Script instances of the scene's components are what scripts hold; walk from each of them.
    DynamicArray<Object*> components(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID(Component), &components, false);
    DynamicArray<void*> roots(kMemTempAlloc);
    for (Object* component : components)
        if (ScriptingObjectPtr instance = component->GetCachedScriptingObject())
            roots.push_back(instance);
    WalkScriptReferencedInstanceIDs(roots.data(), int(roots.size()), int(m_Table.size() * 2), &ScriptReferenceFound, this);
}

void Collector::MarkObjects()
{
    // Needs the finished mapping, since managers are looked up by id. Empty slots give null, which
    // MarkObject skips.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        MarkObject(GetManagerPtrFromContext(slot));
    if (m_IncludeScriptReferences)
        MarkScriptReferences();
    while (!m_Pending.empty())
    {
        int index = m_Pending.back();
        // Removed before its references are followed, because FollowReferences pushes onto the
        // same list. Roots queued by FindLiveObjects are worked off here too.
        m_Pending.pop_back();
        FollowReferences(*m_Table[index].object, m_Table[index].GetClass());
    }
}

int Collector::DeleteObjects()
{
    // Ids are gathered first and resolved afterwards, so an id that no longer resolves is left
    // out, and the list of objects is complete before the first deletion.
    DynamicArray<InstanceID> ids(kMemTempAlloc);
    for (const Entry& entry : m_Table)
        if (!entry.IsMarked())
            ids.push_back(entry.object->GetInstanceID());
    DynamicArray<Object*> found(kMemTempAlloc);
    for (InstanceID id : ids)
        if (Object* object = Object::IDToPointerNoLock(id))
            found.push_back(object);
    LockObjectCreation();
    for (Object* object : found)
    {
        Object::UnregisterObject(object);
        Object::DeleteObject(object);
    }
    UnlockObjectCreation();
    return int(found.size());
}

float Milliseconds(uint64_t start, uint64_t end) { return float(AbsoluteTimeToNanoseconds(end - start)) * 0.000000001f * 1000.0f; }
} // namespace

void GarbageCollectSharedAssets(bool includeScriptReferences)
{
    uint64_t start = GetAbsoluteTime();
    int liveBefore = Object::FindObjectsOfType(ClassID(Object), nullptr, false);
    Collector collector(includeScriptReferences);

    collector.FindLiveObjects();
    uint64_t found = GetAbsoluteTime();
    collector.CreateObjectMapping();
    uint64_t mapped = GetAbsoluteTime();
    collector.MarkObjects();
    uint64_t marked = GetAbsoluteTime();
    // A different count means objects appeared or vanished while marking. New ones are missing
    // from the table and so are not deleted; the error is logged and the collection goes on.
    if (Object::FindObjectsOfType(ClassID(Object), nullptr, false) != liveBefore)
        ZANTH_LOG_ERROR("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                        "crashes.");
    collector.DeleteObjects();
    uint64_t deleted = GetAbsoluteTime();
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->UnloadUnusedStreams();
    uint64_t end = GetAbsoluteTime();

    int liveAfter = Object::FindObjectsOfType(ClassID(Object), nullptr, false);
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", liveBefore - liveAfter,
                 liveAfter);
    // The total also covers unloading the streams, so the four phases add up to no more than it.
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f "
                 "ms)\n\n",
                 Milliseconds(start, end), Milliseconds(start, found), Milliseconds(found, mapped),
                 Milliseconds(mapped, marked), Milliseconds(marked, deleted));
}
