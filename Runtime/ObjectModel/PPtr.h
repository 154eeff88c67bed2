#pragma once

#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PersistentObjectProvider.h"
#include "Runtime/Serialize/SerializeTraitsBase.h"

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

// ----- how the transfer streams see a persistent pointer -----

// The {m_FileID, m_PathID} an id is written as: the file's reference inside serialized files, else
// {id, 0}.
void PPtrIDToFileAndPathID(InstanceID id, bool inSerializedFile, int32_t& fileID, int32_t& pathID);
// The id a read {m_FileID, m_PathID} stands for: resolved through the persistent manager inside
// serialized files, else the file id itself.
inline InstanceID PPtrIDFromFileAndPathID(int32_t fileID, int32_t pathID, bool inSerializedFile)
{
    return inSerializedFile ? FileAndPathIDToInstanceID(fileID, pathID) : fileID;
}

// Transfers a pointer's instance id through any stream: the remap stream hands it to its functor, the
// others see two int32 fields "m_FileID" and "m_PathID".
template<class TransferFunction>
void TransferPPtrInstanceID(InstanceID& id, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsRemapping)
        transfer.TransferInstanceID(id);
    else
    {
        int32_t fileID = 0;
        int32_t pathID = 0;
        if constexpr (TransferFunction::kIsWriting)
            PPtrIDToFileAndPathID(id, transfer.NeedsInstanceIDRemapping(), fileID, pathID);
        if constexpr (requires { transfer.TransferInt32Pair(fileID, pathID); })
            transfer.TransferInt32Pair(fileID, pathID);
        else
        {
            transfer.Transfer(fileID, "m_FileID", 1);
            transfer.Transfer(pathID, "m_PathID", 1);
        }
        if constexpr (TransferFunction::kIsReading)
            id = PPtrIDFromFileAndPathID(fileID, pathID, transfer.NeedsInstanceIDRemapping());
    }
}

template<class T, class TransferFunction>
void TransferPPtr(PPtr<T>& pointer, TransferFunction& transfer)
{
    InstanceID id = pointer.GetInstanceID();
    TransferPPtrInstanceID(id, transfer);
    pointer.SetInstanceID(id);
}

template<class T> struct IsPPtrType<PPtr<T>> : std::true_type {};
template<class T>
struct SerializeTraits<PPtr<T>>
{
    template<class TransferFunction>
    static void Transfer(PPtr<T>& pointer, TransferFunction& transfer) { TransferPPtr(pointer, transfer); }
};
