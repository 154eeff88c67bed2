#pragma once

#include <functional>
#include <map>

#include "Runtime/ObjectModel/PersistentObjectProvider.h"

// A persistent side for tests: positive ids load through a function the test gives (which may answer
// null), and every load is counted.
class PersistentFake : public IPersistentObjectProvider
{
public:
    explicit PersistentFake(std::function<Object*(InstanceID)> load) : m_Load(std::move(load)) { SetIPersistentObjectProvider(this); }
    ~PersistentFake() override { SetIPersistentObjectProvider(nullptr); }

    Object* LoadObject(InstanceID id) override
    {
        ++loads[id];
        return m_Load(id);
    }
    Object* ReadObjectThreaded(InstanceID id) override { return LoadObject(id); }
    bool IsObjectAvailable(InstanceID) override { return false; }
    void MakeObjectUnpersistent(InstanceID, int) override {}
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(InstanceID) override { return {}; }
    InstanceID FileAndPathIDToInstanceID(int32_t, int32_t) override { return 0; }

    std::map<InstanceID, int> loads;

private:
    std::function<Object*(InstanceID)> m_Load;
};
