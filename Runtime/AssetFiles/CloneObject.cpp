/*
 * Copies an object, or a game object with its components and children, by producing empty clones
 * first and then passing each original's serialized data into its clone. The TempRemapTable ties
 * the stages together: production fills it with id pairs, sorting makes it searchable, the fill
 * stage walks it and redirects pointers through it, and waking walks it once more. Because
 * production is finished before filling starts, a pointer can be redirected to a clone that has no
 * data yet. The waking queue runs last, after the name suffix and any placement.
 */
#include "Runtime/AssetFiles/CloneObject.h"

#include <algorithm>

#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/SceneHooks.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Remaps every pointer that names an object of the table to that object's clone.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags) override
    {
        InstanceID clone = m_Table.FindClone(id);
        // An id recorded with clone 0 (its production failed) becomes 0, so the copy does not
        // point back at the source; an id outside the table is kept. With the one pair {10, -4},
        // 10 becomes -4 and 12 stays 12.
        return m_Table.Contains(id) ? clone : id;
    }

private:
    // Held by reference: the table must outlive the functor and be sorted before the first lookup.
    const TempRemapTable& m_Table;
};

constexpr uint32_t kCloneFlags = kIsCloningObject;

void DestroyWhenDue(Object* object, void*) { DestroyObjectImmediate(object, false); }

void AppendCloneSuffix(Object& clone)
{
    EngineString name(clone.GetName());
    name += "(Clone)";
    clone.SetName(name.c_str());
}

// A component is cloned through the game object it is attached to, so its siblings and children
// come along; a component without one gets a single clone, as other objects do.
void CollectAndProduceClonedObjects(Object& source, TempRemapTable& table)
{
    GameObject* gameObject = DynamicCastToGameObject(&source);
    if (gameObject == nullptr)
        if (Component* component = ObjectCast<Component>(&source))
            gameObject = component->GetGameObjectPtr();
    if (gameObject != nullptr)
        CloneGameObjectHierarchy(*gameObject, gameObject->GetTransformComponent(), table);
    else
    {
        Object* clone = ProduceClone(source);
        // A failed production is recorded too, with clone id 0, so pointers to the source are
        // cleared and the later loops skip the pair.
        table.Add(source.GetInstanceID(), clone != nullptr ? clone->GetInstanceID() : 0);
    }
    // Add only appends, while the lookups are binary searches, so the table has to be sorted once
    // collection is over and before the first lookup.
    table.Sort();
}
} // namespace

TempRemapTable::TempRemapTable() : m_Pairs(kMemTempAlloc) { m_Pairs.reserve(64); }

void TempRemapTable::Sort()
{
    std::sort(m_Pairs.begin(), m_Pairs.end(), [](const Pair& a, const Pair& b) { return a.source < b.source; });
}

InstanceID TempRemapTable::FindClone(InstanceID source) const
{
    // Stops at the first source not less than the id, which need not be a match, hence the
    // equality test. With sources 4, 8 and 12, a search for 9 stops at 12 and returns 0.
    const Pair* it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                                      [](const Pair& pair, InstanceID id) { return pair.source < id; });
    return it != m_Pairs.end() && it->source == source ? it->clone : 0;
}

// Tells an absent id from one recorded with clone 0; FindClone returns 0 for both.
bool TempRemapTable::Contains(InstanceID source) const
{
    const Pair* it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                                      [](const Pair& pair, InstanceID id) { return pair.source < id; });
    return it != m_Pairs.end() && it->source == source;
}

Object* ProduceClone(Object& object)
{
    Object* clone = Object::Produce(object.GetClassIDBits(), 0, kMemBaseObject, kCreateObjectDefault);
    if (clone == nullptr)
        return nullptr;
    if (Object::IsDerivedFrom(clone->GetClassIDBits(), ClassID(ScriptBehaviour)))
        GetISceneScripting().SetUpClonedScript(clone, &object);
    return clone;
}

Transform* CloneGameObjectHierarchy(GameObject& gameObject, Transform* transform, TempRemapTable& table)
{
    GameObject* clone = static_cast<GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    table.Add(gameObject.GetInstanceID(), clone != nullptr ? clone->GetInstanceID() : 0);
    if (clone == nullptr)
        return nullptr;

    GameObject::Container& list = clone->GetComponentContainerInternal();
    // One slot per source component, null ones included, so index i means the same component in
    // both lists.
    list.resize(size_t(gameObject.GetComponentCount()), GameObject::ComponentPair{0, LazyPtr<Component>()});
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        Component* componentClone = component != nullptr ? static_cast<Component*>(ProduceClone(*component)) : nullptr;
        list[i].classID = gameObject.GetComponentClassIDAtIndex(i);
        list[i].component.Set(componentClone);
        if (componentClone != nullptr)
            componentClone->SetGameObjectInternal(clone);
        if (component != nullptr)
            table.Add(component->GetInstanceID(), componentClone != nullptr ? componentClone->GetInstanceID() : 0);
    }

    if (transform == nullptr)
        return nullptr;
    // The loop above has already produced the transform's clone as one of the components, so it is
    // fetched, not produced again.
    Transform* transformClone = clone->GetTransformComponent();
    if (transformClone == nullptr)
        return nullptr;
    Transform::TransformList& children = transformClone->GetChildrenInternal();
    children.resize(size_t(transform->GetChildCount()));
    // Counts the children really cloned. If the second of three has no game object, slots 0 and 1
    // are filled and the last resize drops the third, leaving no gap.
    size_t count = 0;
    for (int i = 0; i < transform->GetChildCount(); ++i)
    {
        Transform* child = transform->GetChildPtr(i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject == nullptr)
            continue;
        Transform* childClone = CloneGameObjectHierarchy(*childObject, child, table);
        if (childClone == nullptr)
            continue;
        childClone->SetParentInternal(transformClone);
        children[count++].Set(childClone);
    }
    children.resize(count);
    return transformClone;
}

Object* CloneObjectImpl(Object& source, TempRemapTable& table)
{
    CollectAndProduceClonedObjects(source, table);

    BlockMemoryCacheWriter writer(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    PPtrRemapTransfer remap(kCloneFlags, true);
    remap.SetGenerateIDFunctor(&functor);

    for (size_t i = 0; i < table.size(); ++i)
    {
        Object* original = InstanceIDToObject(table[i].source);
        Object* clone = Object::IDToPointerNoLock(table[i].clone);
        if (original == nullptr || clone == nullptr)
            continue;

        // Write and read use the same clone flags, so both sides agree on which data the bytes
        // hold.
        BinaryWriteTransfer write(kCloneFlags, -2);
        write.SetCacheWriter(writer);
        original->TransferWrite(write);
        write.CompleteWriting();

        size_t size = writer.GetFileLength();
        MemoryCacherReadBlocks blocks(writer.GetBlockCount() != 0 ? writer.GetBlocks() : nullptr, size,
                                      BlockMemoryCacheWriter::kBlockSize);
        BinaryReadTransfer read(kCloneFlags);
        read.GetCachedReader().InitRead(blocks, 0, size);
        clone->TransferRead(read);
        read.GetCachedReader().EndReadGetPosition();

        // The data just read still names the source's objects; this pass sends each pointer
        // through the functor, which needs the complete table.
        clone->TransferRemapPPtrs(remap);
    }
    return Object::IDToPointerNoLock(table.FindClone(source.GetInstanceID()));
}

void AwakeClonedObjects(TempRemapTable& table)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(0, AwakeFromLoadQueue::kBucketCount - 1, table.size());
    for (size_t i = 0; i < table.size(); ++i)
        if (Object* clone = Object::IDToPointerNoLock(table[i].clone))
        {
            clone->SetHideFlags(0);
            queue.Add(*clone);
        }
    queue.AwakeFromLoadInScriptOrder(kAwakeFromLoadCreatedFromCode);
}

Object* CloneObject(Object& source)
{
    TempRemapTable table;
    Object* clone = CloneObjectImpl(source, table);
    if (clone != nullptr)
        AppendCloneSuffix(*clone);
    // Runs even when the source's own clone is null, because other objects of the hierarchy may
    // have been produced.
    AwakeClonedObjects(table);
    return clone;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table)
{
    Object* clone = CloneObjectImpl(source, table);
    if (clone == nullptr)
        return nullptr;
    // Stays null for an object that is neither a game object nor an attached component; position
    // and rotation are then ignored.
    Transform* target = nullptr;
    if (GameObject* gameObject = DynamicCastToGameObject(clone))
        target = gameObject->GetTransformComponent();
    else if (Component* component = ObjectCast<Component>(clone))
        if (GameObject* owner = component->GetGameObjectPtr())
            target = owner->GetTransformComponent();
    AppendCloneSuffix(*clone);
    if (target != nullptr)
    {
        // A RectTransform is woken ahead of the queue, so the placement below acts on an awake
        // transform; AwakeClonedObjects wakes it again later.
        if (target->GetClassIDBits() == ClassID(RectTransform))
            target->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        target->SetPosition(position);
        target->SetRotation(rotation);
    }
    return clone;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* clone = InstantiateObject(source, position, rotation, table);
    AwakeClonedObjects(table);
    return clone;
}

void DestroyObjectDelayed(Object* object, float delay)
{
    if (object == nullptr)
        return;
    // The pending call keeps the instance id instead of the raw pointer, which could dangle if the
    // object were destroyed before the delay ends.
    AddDelayedCall(&DestroyWhenDue, PPtr<Object>(object->GetInstanceID()), delay, nullptr, 0.0f, nullptr, 3);
}
