#pragma once

#include "Runtime/ObjectModel/Object.h"

// A reference as stored in a serialized file: 0 is the file itself, n its n-th external reference.
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0; // m_FileID
    int32_t localIdentifierInFile = 0;    // m_PathID
};

// What the object model asks of the persistent manager. Until one is installed the default stands and
// nothing is persistent: nothing loads, nothing is available from files and every file reference is
// {0, 0}.
class IPersistentObjectProvider
{
public:
    virtual ~IPersistentObjectProvider() = default;
    // Main thread: opens the object's file if needed, produces, reads and wakes the object; null when
    // no file holds the id.
    virtual Object* LoadObject(InstanceID id)
    {
        (void)id;
        return nullptr;
    }
    // Any other thread: reads the object on the calling thread; null when no file holds it.
    virtual Object* ReadObjectThreaded(InstanceID id)
    {
        (void)id;
        return nullptr;
    }
    virtual bool IsObjectAvailable(InstanceID id)
    {
        (void)id;
        return false;
    }
    // Marks a destroyed object destroyed in its file and forgets its file identity.
    virtual void MakeObjectUnpersistent(InstanceID id, int mode)
    {
        (void)id;
        (void)mode;
    }
    // {file id, path id} of an instance id, {0, 0} when unknown.
    virtual LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(InstanceID id)
    {
        (void)id;
        return {};
    }
    // The instance id of a reference read from the file being read.
    virtual InstanceID FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID)
    {
        (void)fileID;
        (void)pathID;
        return 0;
    }
    // Reads the object's stored form again from its file; false when it has none.
    virtual bool ReloadFromDisk(Object* object)
    {
        (void)object;
        return false;
    }
};

// The persistent manager's door (null puts the default back).
IPersistentObjectProvider& GetIPersistentObjectProvider();
void SetIPersistentObjectProvider(IPersistentObjectProvider* provider);

// Ids of 0 or less give null; positive ids are loaded through the persistent manager.
Object* ReadPersistentObject(InstanceID id);
// The object read again from its file; false without one (or without a persistent manager).
bool ReloadPersistentObjectFromDisk(Object* object);
// {0, 0} for id 0 or an id no file knows.
LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(InstanceID id);
// 0 for {0, 0} or without a persistent manager.
InstanceID FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID);
