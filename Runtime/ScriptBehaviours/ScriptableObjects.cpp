/*
 * Creates script instances that belong to no game object, each backed by a ScriptBehaviour engine
 * object. Every path keeps the same order: NewScriptObject makes the engine object with its
 * instance id, a class, script asset or existing managed object is bound to it, and ResetAndAwake
 * runs last.
 */
#include "Runtime/ScriptBehaviours/ScriptableObjects.h"

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// The result has an id but no script yet; the caller has to bind one before calling ResetAndAwake.
ScriptBehaviour* NewScriptObject()
{
    ScriptBehaviour* object = ZANTH_NEW(ScriptBehaviour, kMemBaseObject)(kMemBaseObject);
    Object::AllocateAndAssignInstanceID(object);
    return object;
}

void LogCreationError(const EngineString& text)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

ScriptingObjectPtr CreateScriptableObjectFromClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    ScriptBehaviour* object = NewScriptObject();
    object->CreateInstanceForClass(klass);
    object->ResetAndAwake();
    return object->GetInstance();
}

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingSystemTypeObjectPtr type)
{
    return type != nullptr ? CreateScriptableObjectFromClass(ScriptingClassFromTypeObject(type)) : nullptr;
}

// All refusals come before the engine object is made, so a refused call leaves nothing behind. A
// missing script manager is reported like an unknown name.
ScriptingObjectPtr CreateScriptableObjectByName(const char* className)
{
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    ScriptAsset* script = manager != nullptr ? manager->FindScriptByClassName(className) : nullptr;
    if (script == nullptr)
    {
        LogCreationError(Format("Instance of %s couldn't be created because there is no script with that name.", className));
        return nullptr;
    }
    if (script->GetScriptKind() != 1)
    {
        LogCreationError(Format(
            "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", className));
        return nullptr;
    }
    // The asset can be known by name while its class is not available, so this is tested apart
    // from the lookup.
    if (script->GetClass() == nullptr)
    {
        LogCreationError(
            Format("Instance of %s couldn't be created. All script needs to successfully compile first!", className));
        return nullptr;
    }
    ScriptBehaviour* object = NewScriptObject();
    // Binds through the script asset, not the bare class, so the object refers to the asset it was
    // made from.
    object->SetScript(PPtr<ScriptAsset>(script));
    object->ResetAndAwake();
    return object->GetInstance();
}

void CreateNativeScriptableObject(ScriptingObjectPtr self)
{
    if (self == nullptr || ScriptingObjectGetInstanceID(self) != 0)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(self);
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    // For class Item in namespace Game the text starts with "Game.Item" and ends with "new Item";
    // an empty namespace also drops the dot.
    LogMessage(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                      nameSpace, *nameSpace != 0 ? "." : "", name, name)
                   .c_str(),
               0, __FILE__, __LINE__, kLogModeScriptWarning);
    ScriptBehaviour* object = NewScriptObject();
    // Passing self attaches the engine object to the managed object already under construction
    // instead of creating another.
    object->CreateInstanceForClass(klass, self);
    object->ResetAndAwake();
}
