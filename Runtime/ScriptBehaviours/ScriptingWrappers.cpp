#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"

#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/ScriptingObjectHooks.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

ScriptingObjectPtr ObjectToScriptingObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr cached = static_cast<ScriptingObjectPtr>(object->GetCachedScriptingObject()))
        return cached;
    if (object->IsScriptBehaviour())
        return nullptr;
    ScriptingObjectPtr wrapper = InstantiateScriptingWrapperForClassID(object->GetClassID());
    if (wrapper != nullptr)
        ConnectScriptingWrapperToObject(wrapper, object);
    return wrapper;
}

ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID)
{
    return instanceID != 0 ? ObjectToScriptingObject(PPtr<Object>(instanceID)) : nullptr;
}

void ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object)
{
    ScriptingObjectSetInstanceID(wrapper, object->GetInstanceID());
    ScriptingObjectSetCachedPtr(wrapper, object);
    object->SetCachedScriptingObject(wrapper);
}

Object* ScriptingObjectToObject(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    if (void* cached = ScriptingObjectGetCachedPtr(wrapper))
        return static_cast<Object*>(cached);
    int id = ScriptingObjectGetInstanceID(wrapper);
    if (id == 0)
        return nullptr;
    Object* object = PPtr<Object>(id);
    // A script behaviour whose wrapper was let go is not this wrapper's object any more.
    return object != nullptr && !object->IsScriptBehaviour() ? object : nullptr;
}

int GetClassIDForScriptingClass(ScriptingClassPtr klass)
{
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    if (manager == nullptr)
        return -1;
    for (ScriptingClassPtr walk = klass; walk != nullptr; walk = ScriptingClassGetParent(walk))
    {
        int id = manager->GetClassIDForScriptingClassExact(walk);
        if (id >= 0)
            return id;
    }
    return -1;
}

namespace
{
uint32_t HandleNew(ScriptingObjectPtr object)
{
    return ScriptingGCHandleNew(static_cast<System::Object*>(object));
}
void HandleFree(uint32_t handle)
{
    ScriptingGCHandleFree(handle);
}
Object* GetCachedPtr(::ScriptingObjectPtr object)
{
    return static_cast<Object*>(ScriptingObjectGetCachedPtr(static_cast<System::Object*>(object)));
}
void SetCachedPtr(::ScriptingObjectPtr object, Object* native)
{
    ScriptingObjectSetCachedPtr(static_cast<System::Object*>(object), native);
}
InstanceID GetInstanceID(::ScriptingObjectPtr object)
{
    return ScriptingObjectGetInstanceID(static_cast<System::Object*>(object));
}
} // namespace

void InstallScriptingObjectHooks()
{
    SetScriptingObjectHooks({&HandleNew, &HandleFree, &GetCachedPtr, &SetCachedPtr, &GetInstanceID});
}
