#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Object.h"

class GameObject;
class Transform;
struct Vector3f;
struct Quaternionf;

// The objects of one clone operation: {source id, clone id} pairs sorted by source id once collected.
class TempRemapTable
{
public:
    struct Pair
    {
        InstanceID source;
        InstanceID clone;
    };

    // TempAlloc storage with room for 64 pairs.
    TempRemapTable();
    void Add(InstanceID source, InstanceID clone) { m_Pairs.push_back(Pair{source, clone}); }
    void Sort();
    // The clone id of a source id (binary search), 0 when the table has none.
    InstanceID FindClone(InstanceID source) const;
    bool Contains(InstanceID source) const;
    size_t size() const { return m_Pairs.size(); }
    const Pair& operator[](size_t i) const { return m_Pairs[i]; }

private:
    DynamicArray<Pair> m_Pairs;
};

// The clone of the source, or null. A game object or an attached component clones its game object's
// whole hierarchy below it; references inside the copy point into the copy, others stay. The
// returned object's name gains "(Clone)".
Object* CloneObject(Object& source);
// The clone placed at a world position and rotation.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// The same without waking the clones: the caller calls AwakeClonedObjects on the table afterwards.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table);
// Collects, produces and fills the clones; returns the source's clone (no name, placement or waking).
Object* CloneObjectImpl(Object& source, TempRemapTable& table);
// Resets the hide flags of every clone and wakes them all (mode 4), behaviours in script order.
void AwakeClonedObjects(TempRemapTable& table);

// Destroys the object after the delay (seconds) through a delayed call (modes 1 and 2), with the checks
// and messages of immediate destruction.
void DestroyObjectDelayed(Object* object, float delay);

// The empty clone of one object (a script behaviour gets its script set up first).
Object* ProduceClone(Object& object);
// Produces the clones of a hierarchy; returns the clone of the given transform (null without one).
Transform* CloneGameObjectHierarchy(GameObject& gameObject, Transform* transform, TempRemapTable& table);
