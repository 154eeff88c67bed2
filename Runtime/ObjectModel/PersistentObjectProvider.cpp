#include "Runtime/ObjectModel/PersistentObjectProvider.h"

#include "Foundation/Threads/MainThread.h"

namespace
{
PersistentObjectProvider* gProvider = nullptr;
}

void SetPersistentObjectProvider(PersistentObjectProvider* provider) { gProvider = provider; }
PersistentObjectProvider* GetPersistentObjectProvider() { return gProvider; }

Object* ReadPersistentObject(InstanceID id)
{
    if (id <= 0 || gProvider == nullptr)
        return nullptr;
    return gProvider->LoadObject(id);
}

LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(InstanceID id)
{
    if (id == 0 || gProvider == nullptr)
        return {};
    return gProvider->InstanceIDToFileAndPathID(id);
}

InstanceID FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID)
{
    if ((fileID == 0 && pathID == 0) || gProvider == nullptr)
        return 0;
    return gProvider->FileAndPathIDToInstanceID(fileID, pathID);
}

bool ReloadPersistentObjectFromDisk(Object* object)
{
    return object != nullptr && gProvider != nullptr && gProvider->ReloadFromDisk(object);
}
