#pragma once

#include <cstdint>

#include "Runtime/ObjectModel/Object.h"

// What the object model asks of the script bridge about script-side wrappers of engine objects (the
// script behaviours module installs it). The default stands for "no scripts": no handles, no cached
// pointers, instance id 0.
class IScriptingObjects
{
public:
    virtual ~IScriptingObjects() = default;
    // A strong garbage-collector handle keeping the wrapper alive (0: none), and its release.
    virtual uint32_t GCHandleNew(ScriptingObjectPtr object)
    {
        (void)object;
        return 0;
    }
    virtual void GCHandleFree(uint32_t handle) { (void)handle; }
    // The native pointer cached in a wrapper (null for null or cleared), and its setter.
    virtual Object* GetCachedPtr(ScriptingObjectPtr object)
    {
        (void)object;
        return nullptr;
    }
    virtual void SetCachedPtr(ScriptingObjectPtr object, Object* native) { (void)object, (void)native; }
    // The instance id stored in a wrapper, 0 for null.
    virtual InstanceID GetInstanceID(ScriptingObjectPtr object)
    {
        (void)object;
        return 0;
    }
};

// The installed bridge or the default; Set with null puts the default back.
IScriptingObjects& GetIScriptingObjects();
void SetIScriptingObjects(IScriptingObjects* objects);
