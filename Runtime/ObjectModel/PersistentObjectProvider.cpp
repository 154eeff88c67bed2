/*
 * Guards the persistent manager's entry points: null references are answered here, and the rest go
 * to the provider held in one process-wide slot.
 */
#include "Runtime/ObjectModel/PersistentObjectProvider.h"

#include "Foundation/Utilities/DoorSlot.h"

namespace
{
DoorSlot<IPersistentObjectProvider> gProvider;
}

IPersistentObjectProvider& GetIPersistentObjectProvider() { return gProvider.Get(); }
void SetIPersistentObjectProvider(IPersistentObjectProvider* provider) { gProvider.Set(provider); }

Object* ReadPersistentObject(InstanceID id)
{
    // Negative ids stop here, whereas InstanceIDToFileAndPathID turns back only 0.
    if (id <= 0)
        return nullptr;
    return gProvider.Get().LoadObject(id);
}

LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(InstanceID id)
{
    if (id == 0)
        return {};
    return gProvider.Get().InstanceIDToFileAndPathID(id);
}

InstanceID FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID)
{
    // Only the pair {0, 0} is null: {0, 5} is object 5 of the file itself.
    if (fileID == 0 && pathID == 0)
        return 0;
    return gProvider.Get().FileAndPathIDToInstanceID(fileID, pathID);
}

bool ReloadPersistentObjectFromDisk(Object* object)
{
    return object != nullptr && gProvider.Get().ReloadFromDisk(object);
}
