#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/Remapper.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PPtr.h"

// Objects a test loads from files it built itself in a folder: the files go with the folder, so every
// object read from them goes too, the ones the test asked for and the ones they took along.
class BuiltFileObjects
{
public:
    explicit BuiltFileObjects(std::string folder) : m_Folder(std::move(folder)) {}
    BuiltFileObjects(const BuiltFileObjects&) = delete;
    BuiltFileObjects& operator=(const BuiltFileObjects&) = delete;
    ~BuiltFileObjects()
    {
        PersistentManager& manager = GetPersistentManager();
        DynamicArray<Object*, alignof(Object*)> all(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID(Object), &all, false);
        std::vector<InstanceID> read;
        for (Object* object : all)
        {
            SerializedObjectIdentifier where;
            if (!object->IsPersistent() || !manager.InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), where))
                continue;
            const EngineString path = manager.PathFromFileIndex(where.serializedFileIndex);
            const EngineString file = manager.RemapPath(path.c_str());
            if (std::string_view(file.c_str()).substr(0, m_Folder.size()) == m_Folder)
                read.push_back(object->GetInstanceID());
        }
        // One by one by id: an object another one already took along is skipped.
        for (InstanceID id : read)
            if (Object* object = Object::IDToPointerNoLock(id))
                Object::DestroyObject(object);
    }
    Object* Load(const std::string& path, int32_t localID)
    {
        const InstanceID id = GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID);
        return static_cast<Object*>(PPtr<Object>(id));
    }

private:
    std::string m_Folder;
};
