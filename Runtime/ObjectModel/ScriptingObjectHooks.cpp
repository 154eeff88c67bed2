#include "Runtime/ObjectModel/ScriptingObjectHooks.h"

namespace
{
uint32_t NoHandle(ScriptingObjectPtr) { return 0; }
void NoFree(uint32_t) {}
Object* NoCachedPtr(ScriptingObjectPtr) { return nullptr; }
void NoSetCachedPtr(ScriptingObjectPtr, Object*) {}
InstanceID NoInstanceID(ScriptingObjectPtr) { return 0; }

const ScriptingObjectHooks kDefaults = {&NoHandle, &NoFree, &NoCachedPtr, &NoSetCachedPtr, &NoInstanceID};
ScriptingObjectHooks gHooks = kDefaults;
} // namespace

void SetScriptingObjectHooks(const ScriptingObjectHooks& hooks)
{
    gHooks.gcHandleNew = hooks.gcHandleNew ? hooks.gcHandleNew : kDefaults.gcHandleNew;
    gHooks.gcHandleFree = hooks.gcHandleFree ? hooks.gcHandleFree : kDefaults.gcHandleFree;
    gHooks.getCachedPtr = hooks.getCachedPtr ? hooks.getCachedPtr : kDefaults.getCachedPtr;
    gHooks.setCachedPtr = hooks.setCachedPtr ? hooks.setCachedPtr : kDefaults.setCachedPtr;
    gHooks.getInstanceID = hooks.getInstanceID ? hooks.getInstanceID : kDefaults.getInstanceID;
}

void ResetScriptingObjectHooks() { gHooks = kDefaults; }
const ScriptingObjectHooks& GetScriptingObjectHooks() { return gHooks; }
