#pragma once

#include "Runtime/ObjectModel/Object.h"

// Loads a positive id through the persistent manager; null for ids of 0 or less (PersistentObjectProvider.h).
Object* ReadPersistentObject(InstanceID id);

// The dereference every persistent pointer shares: null for 0, else the live object of the id, else
// the object loaded on demand.
inline Object* InstanceIDToObject(InstanceID id)
{
    if (id == 0)
        return nullptr;
    if (Object* object = Object::IDToPointerNoLock(id))
        return object;
    return ReadPersistentObject(id);
}

// "PPtr<" + class name + ">", built once per pointer type.
struct PPtrTypeName
{
    explicit PPtrTypeName(const char* className);
    char text[96];
};

// Persistent pointer: the instance id of an object in memory, {m_FileID, m_PathID} in files. The
// dereference looks the id up and loads the object on demand; a typed pointer returns the object cast
// to its class, or null when the object is of another class.
template<class T>
class PPtr
{
public:
    typedef T ObjectType;

    PPtr() = default;
    explicit PPtr(InstanceID id) : m_InstanceID(id) {}
    PPtr(const T* object) : m_InstanceID(object ? static_cast<const Object*>(object)->GetInstanceID() : 0) {}

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == 0; }

    operator T*() const { return ObjectCast<T>(InstanceIDToObject(m_InstanceID)); }
    T* operator->() const { return *this; }
    T& operator*() const { return *static_cast<T*>(*this); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

    static const char* GetTypeString()
    {
        static const PPtrTypeName name(T::GetClassStringStatic());
        return name.text;
    }

private:
    InstanceID m_InstanceID = 0;
};

// An untyped pointer needs no cast.
template<>
inline PPtr<Object>::operator Object*() const
{
    return InstanceIDToObject(m_InstanceID);
}
