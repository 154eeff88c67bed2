#pragma once

#include <string>
#include <vector>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PPtr.h"

// Objects a test loads from files it built itself: the files go with the test's folder, so their objects go too.
class BuiltFileObjects
{
public:
    BuiltFileObjects() = default;
    BuiltFileObjects(const BuiltFileObjects&) = delete;
    BuiltFileObjects& operator=(const BuiltFileObjects&) = delete;
    ~BuiltFileObjects()
    {
        // Newest first, by id, so an object another one already took along is skipped.
        for (auto it = m_IDs.rbegin(); it != m_IDs.rend(); ++it)
            if (Object* object = Object::IDToPointerNoLock(*it))
                Object::DestroyObject(object);
    }
    Object* Load(const std::string& path, int32_t localID)
    {
        const InstanceID id = GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID);
        Object* object = static_cast<Object*>(PPtr<Object>(id));
        if (object != nullptr)
            m_IDs.push_back(object->GetInstanceID());
        return object;
    }

private:
    std::vector<InstanceID> m_IDs;
};
