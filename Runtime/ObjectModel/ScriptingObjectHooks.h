#pragma once

#include <cstdint>

#include "Runtime/ObjectModel/Object.h"

// What the object model asks of the script bridge about script-side wrappers of engine objects. The
// defaults stand for "no scripts": no handles, no cached pointers, instance id 0.
struct ScriptingObjectHooks
{
    // A strong garbage-collector handle keeping the wrapper alive (0: none).
    uint32_t (*gcHandleNew)(ScriptingObjectPtr object);
    void (*gcHandleFree)(uint32_t handle);
    // The native pointer cached in a wrapper (null for null or cleared), and its setter.
    Object* (*getCachedPtr)(ScriptingObjectPtr object);
    void (*setCachedPtr)(ScriptingObjectPtr object, Object* native);
    // The instance id stored in a wrapper, 0 for null.
    InstanceID (*getInstanceID)(ScriptingObjectPtr object);
};

// Installs the bridge's hooks; null members keep their defaults.
void SetScriptingObjectHooks(const ScriptingObjectHooks& hooks);
// Restores the defaults.
void ResetScriptingObjectHooks();
const ScriptingObjectHooks& GetScriptingObjectHooks();
