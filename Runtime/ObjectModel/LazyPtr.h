#pragma once

#include <cstdint>

#include "Runtime/ObjectModel/PPtr.h"

// The class id a LazyPtr checks resolved objects against; spelled out for the core classes so that a
// LazyPtr works where its class is only declared.
template<class T> struct LazyPtrClassID { static constexpr int value = T::kClassID; };
class GameObject;
class Component;
class Transform;
template<> struct LazyPtrClassID<GameObject> { static constexpr int value = ClassID(GameObject); };
template<> struct LazyPtrClassID<Component> { static constexpr int value = ClassID(Component); };
template<> struct LazyPtrClassID<Transform> { static constexpr int value = ClassID(Transform); };

// One machine word that holds either the referenced object's address or its instance id with the
// lowest bit set (instance ids are even). Reading a marked word resolves the id once (loading the
// object on demand) and writes the address, possibly null, back over the word. Used where a reference
// is read far more often than it is stored: component lists, a component's game object, transform
// fathers and children.
template<class T>
class LazyPtr
{
public:
    LazyPtr() = default;
    LazyPtr(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    // The referenced object, resolving a marked word first.
    T* Get() const
    {
        if (m_Word & 1)
            Resolve();
        return reinterpret_cast<T*>(m_Word);
    }
    T* operator->() const { return Get(); }
    operator T*() const { return Get(); }

    // Stores an address.
    void Set(T* object) { m_Word = reinterpret_cast<uintptr_t>(object); }
    LazyPtr& operator=(T* object)
    {
        Set(object);
        return *this;
    }
    // Stores an instance id in the marked form (0 stores null); the first read resolves it.
    void SetInstanceID(InstanceID id) { m_Word = id == 0 ? 0 : (uintptr_t(intptr_t(id)) | 1); }
    // The instance id without resolving: decoded from a marked word, else the object's.
    InstanceID GetInstanceID() const
    {
        if (m_Word & 1)
            return InstanceID(intptr_t(m_Word & ~uintptr_t(1)));
        return m_Word == 0 ? 0 : reinterpret_cast<const Object*>(m_Word)->GetInstanceID();
    }
    bool IsMarked() const { return (m_Word & 1) != 0; }
    // The referenced object without resolving: false, object untouched, while the word holds an id. It
    // only reads, so threads may ask side by side while nobody stores or resolves the reference.
    bool PeekResolved(T*& object) const
    {
        if (m_Word & 1)
            return false;
        object = reinterpret_cast<T*>(m_Word);
        return true;
    }
    bool IsNull() const { return m_Word == 0; }
    // True when both refer to the same object (a marked word compares by id).
    bool operator==(const LazyPtr& other) const { return GetInstanceID() == other.GetInstanceID(); }

private:
    void Resolve() const
    {
        Object* object = InstanceIDToObject(InstanceID(intptr_t(m_Word & ~uintptr_t(1))));
        if (object == nullptr || !Object::IsDerivedFrom(object->GetClassIDBits(), LazyPtrClassID<T>::value))
            object = nullptr;
        // Engine classes derive from Object alone, single inheritance: an Object address is the T address.
        m_Word = reinterpret_cast<uintptr_t>(object);
    }

    mutable uintptr_t m_Word = 0;
};
