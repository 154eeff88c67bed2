/*
 * Plugs the script behaviour classes into the engine's module system and answers the scene graph's
 * questions about scripts. The free functions hold the logic: they narrow a plain Object to the
 * script type they need and give a neutral answer when the cast or the manager lookup fails. One
 * adapter object without state forwards the interface's virtual calls to them. The module record
 * at the end exposes class registration, internal calls, start-up and shut-down; start-up installs
 * the adapter and shut-down takes it out again.
 */
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"

#include <algorithm>

#include "Platform/ScriptRuntime/Array.h"

#include "Foundation/Strings/EngineString.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/SceneHooks.h"
#include "Runtime/ObjectModel/ScriptingObjectHooks.h"
#include "Runtime/ScriptBehaviours/ObjectBindings.h"
#include "Runtime/ScriptBehaviours/PlayerServiceBindings.h"
#include "Runtime/ScriptBehaviours/ResourceBindings.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviourLists.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/ObjectModel/TextAsset.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
ScriptBehaviour* AsBehaviour(Object* object)
{
    return ObjectCast<ScriptBehaviour>(object);
}

// An object that is no behaviour, or a behaviour without a script, gets 0 and so ranks like a
// script whose own order is 0.
int GetExecutionOrder(Object* object)
{
    ScriptBehaviour* behaviour = AsBehaviour(object);
    ScriptAsset* script = behaviour != nullptr ? static_cast<ScriptAsset*>(behaviour->GetScript()) : nullptr;
    return script != nullptr ? script->GetExecutionOrder() : 0;
}

bool IsBeingDestroyed(Object* object)
{
    ScriptBehaviour* behaviour = AsBehaviour(object);
    return behaviour != nullptr && behaviour->IsBeingDestroyed();
}

// Copies only when both objects are behaviours; for other pairs it does nothing, so it can be
// called for any cloned object.
void SetUpClonedScript(Object* clone, Object* source)
{
    if (ScriptBehaviour* to = AsBehaviour(clone))
        if (ScriptBehaviour* from = AsBehaviour(source))
            to->CopyScriptFrom(*from);
}

ScriptingClassPtr GetBehaviourScriptClass(Object* object)
{
    ScriptBehaviour* behaviour = AsBehaviour(object);
    return behaviour != nullptr ? behaviour->GetScriptClass() : nullptr;
}

// A null class gives an empty string, not null, so the result can be compared or printed without a
// test.
const char* ClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetName(klass) : "";
}

const char* ClassNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetNamespace(klass) : "";
}

// Joins namespace and name with a dot: "Game" and "Door" give "Game.Door", while a class with an
// empty namespace gives just "Door". The pointer refers to one shared buffer that the next call
// overwrites, so a caller that needs two names at once must copy the first.
const char* ClassFullName(ScriptingClassPtr klass)
{
    // Main thread only, like every caller of the scene graph's hooks.
    static EngineString text;
    text.clear();
    if (klass == nullptr)
        return "";
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    if (*nameSpace != 0)
    {
        text = nameSpace;
        text += ".";
    }
    text += ScriptingClassGetName(klass);
    return text.c_str();
}

bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && ScriptingClassIsSubclassOf(klass, base);
}

// The manager enters itself in the manager context when built and leaves it when destroyed.
// Outside that span the lookup gives null, and so does this function.
ScriptingClassPtr ClassForClassID(int classID)
{
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    return manager != nullptr ? manager->GetClassForClassID(classID) : nullptr;
}

// A null class is turned away here because the manager compares class pointers: a script whose own
// class is null would otherwise count as a match.
Object* FindScriptAssetForClass(ScriptingClassPtr klass)
{
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    return manager != nullptr && klass != nullptr ? manager->FindScriptByClass(klass) : nullptr;
}

// The manager passes the name to strcmp, which must not get null, so null is stopped here.
Object* FindScriptAssetByName(const char* name)
{
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    return manager != nullptr && name != nullptr ? manager->FindScriptByClassName(name) : nullptr;
}

ScriptingClassPtr ScriptAssetClass(Object* object)
{
    ScriptAsset* script = ObjectCast<ScriptAsset>(object);
    return script != nullptr ? script->GetClass() : nullptr;
}

// Answers -1 for an object that is not a script asset, and the asset's script kind otherwise.
int ScriptAssetState(Object* object)
{
    ScriptAsset* script = ObjectCast<ScriptAsset>(object);
    return script != nullptr ? script->GetScriptKind() : -1;
}

bool IsEditorScript(Object* object)
{
    ScriptAsset* script = ObjectCast<ScriptAsset>(object);
    return script != nullptr && script->IsEditorScript();
}

ScriptingClassPtr DisallowMultipleParent(ScriptingClassPtr klass)
{
    return GetDisallowMultipleParentClass(klass);
}

// Writes at most capacity classes to out and returns how many it wrote, not how many are required.
// With three required types and a capacity of 2 it fills out[0] and out[1] and returns 2. No array
// at all counts as no requirements.
int RequiredClasses(ScriptingClassPtr klass, ScriptingClassPtr* out, int capacity)
{
    ScriptingArrayPtr types = GetRequiredComponentsForClass(klass);
    if (types == nullptr)
        return 0;
    const int count = std::min(int(types->get_Length()), capacity);
    for (int i = 0; i < count; ++i)
        out[i] = ScriptingClassFromTypeObject(types->Elements<ScriptingSystemTypeObjectPtr>()[i]);
    return count;
}

// A script asset takes precedence, and klass is then ignored. The class is used only when
// scriptAsset is null or not a script asset.
void BindScript(Object* object, Object* scriptAsset, ScriptingClassPtr klass)
{
    ScriptBehaviour* behaviour = AsBehaviour(object);
    if (behaviour == nullptr)
        return;
    if (ScriptAsset* script = ObjectCast<ScriptAsset>(scriptAsset))
        behaviour->SetScript(PPtr<ScriptAsset>(script));
    else
        behaviour->CreateInstanceForClass(klass);
}

// The scene graph's door to the scripts.
class BehaviourSceneScripting : public ISceneScripting
{
public:
    // The leading :: picks the free function. Without it the name would find this member first and
    // the call would recurse without end; the same holds for the other members that share a free
    // function's name.
    int GetExecutionOrder(Object* object) override { return ::GetExecutionOrder(object); }
    bool IsBeingDestroyed(Object* object) override { return ::IsBeingDestroyed(object); }
    void SetUpClonedScript(Object* clone, Object* source) override { ::SetUpClonedScript(clone, source); }
    ScriptingClassPtr GetBehaviourScriptClass(Object* object) override { return ::GetBehaviourScriptClass(object); }
    const char* GetClassName(ScriptingClassPtr klass) override { return ClassName(klass); }
    const char* GetClassFullName(ScriptingClassPtr klass) override { return ClassFullName(klass); }
    const char* GetClassNamespace(ScriptingClassPtr klass) override { return ClassNamespace(klass); }
    bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override { return ::IsSubclassOf(klass, base); }
    ScriptingClassPtr GetClassForClassID(int classID) override { return ClassForClassID(classID); }
    Object* FindScriptAssetForClass(ScriptingClassPtr klass) override { return ::FindScriptAssetForClass(klass); }
    Object* FindScriptAssetByName(const char* name) override { return ::FindScriptAssetByName(name); }
    ScriptingClassPtr GetScriptAssetClass(Object* object) override { return ScriptAssetClass(object); }
    int GetScriptAssetState(Object* object) override { return ScriptAssetState(object); }
    bool IsEditorScript(Object* object) override { return ::IsEditorScript(object); }
    ScriptingClassPtr GetDisallowMultipleParent(ScriptingClassPtr klass) override { return DisallowMultipleParent(klass); }
    int GetRequiredClasses(ScriptingClassPtr klass, ScriptingClassPtr* out, int capacity) override
    {
        return RequiredClasses(klass, out, capacity);
    }
    void BindScript(Object* object, Object* scriptAsset, ScriptingClassPtr klass) override
    {
        ::BindScript(object, scriptAsset, klass);
    }
};
BehaviourSceneScripting gBehaviourSceneScripting;

void RegisterClasses()
{
    RegisterModuleClass<ScriptAsset>();
    RegisterModuleClass<ScriptClassManager>();
    // Only this class registers with functions of its own for class set-up and clean-up.
    RegisterModuleClass<ScriptBehaviour>(&ScriptBehaviour::InitializeClass, nullptr, &ScriptBehaviour::CleanupClass);
}

void RegisterInternalCalls()
{
    RegisterObjectBindings();
    RegisterResourceBindings();
    RegisterPlayerServiceBindings();
}

void Startup()
{
    SetIScriptingObjects(&GetBehaviourScriptingObjects());
    InstallResourceScriptHooks();
    SetISceneScripting(&gBehaviourSceneScripting);
}

// Undoes the start-up. The two interfaces are cleared only while they still point at this module's
// objects, so a replacement installed by someone else stays in place.
void Shutdown()
{
    if (&GetIScriptingObjects() == &GetBehaviourScriptingObjects())
        SetIScriptingObjects(nullptr);
    ResetResourceScriptHooks();
    if (&GetISceneScripting() == &gBehaviourSceneScripting)
        SetISceneScripting(nullptr);
}
} // namespace

// A const object at namespace scope is local to its source file by default in C++; the extern
// declaration in the included header is what makes this record visible to others. The four
// functions have internal linkage and are reached from outside only through these pointers.
const EngineModule kScriptBehavioursModule = {.name = "ScriptBehaviours", .registerClasses = &RegisterClasses,
                                              .registerInternalCalls = &RegisterInternalCalls, .startup = &Startup,
                                              .shutdown = &Shutdown};
