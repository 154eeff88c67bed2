// Delivers an animation event to the script behaviours of a game object.

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"

namespace
{
// Names the part of the event that a handler's single parameter receives; kNone calls it without
// arguments and kUnsupported prevents the call.
enum class EventArgument
{
    kNone,
    kFloat,
    kInt,
    kString,
    kEvent,
    kObject,
    kUnsupported,
};

// The choice rests on the method's signature alone, not on which event fields are filled: a
// handler taking a string gets data even if only floatParameter was set.
EventArgument ArgumentFor(ScriptingMethodPtr method)
{
    const int count = ScriptingMethodGetParameterCount(method);
    if (count == 0)
        return EventArgument::kNone;
    if (count != 1)
        return EventArgument::kUnsupported;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingClassPtr klass = ScriptingClassFromType(ScriptingMethodGetParameterType(method, 0));
    if (klass == nullptr)
        return EventArgument::kUnsupported;
    if (klass == common.systemSingle)
        return EventArgument::kFloat;
    if (klass == common.systemInt32)
        return EventArgument::kInt;
    if (klass == common.systemString)
        return EventArgument::kString;
    if (common.animationEvent != nullptr && klass == common.animationEvent)
        return EventArgument::kEvent;
    // Classes derived from the engine's object class count as well. The null test keeps a missing
    // base class out of the subclass check.
    if (common.engineObject != nullptr && ScriptingClassIsSubclassOf(klass, common.engineObject))
        return EventArgument::kObject;
    // An enum parameter is passed intParameter, just like an int.
    if (ScriptingClassIsEnum(klass))
        return EventArgument::kInt;
    return EventArgument::kUnsupported;
}
// The managed event's first field holds the record it stands for.
void SetManagedRecord(ScriptingObjectPtr managed, AnimationEvent* record)
{
    ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(managed), "m_Ptr");
    // The pointer is written straight into the managed object's memory at the field's offset; a
    // class without the field is left untouched.
    if (field != nullptr)
        *reinterpret_cast<AnimationEvent**>(reinterpret_cast<char*>(managed) + ScriptingFieldGetOffset(field)) = record;
}
} // namespace

// Walks the components in index order and, for each script behaviour with the named function,
// picks the argument, invokes the method and starts a coroutine if it returned something. A result
// of 1 means the game object was active, not that a handler ran.
int FireAnimationEvent(AnimationEvent& event, AnimationState* state, Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return 0;
    // a handler may add or remove components: the length is read again every step
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        // The class ID is compared first because the static_cast below does no check of its own.
        if (gameObject->GetComponentClassIDAtIndex(i) != ClassID(ScriptBehaviour))
            continue;
        auto* behaviour = static_cast<ScriptBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
        // Without a script instance there is no object to call the method on.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptingMethodPtr method = behaviour->FindMethod(event.functionName.c_str());
        if (method == nullptr)
            continue;
        const EventArgument argument = ArgumentFor(method);
        if (argument == EventArgument::kUnsupported)
        {
            LogMessage(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                              "parameters and the parameter can only be: string, float, int, enum, Object and "
                              "AnimationEvent.",
                              event.functionName.c_str(), behaviour->GetScriptClassName().c_str())
                           .c_str(),
                       0, "", 0, kLogModeError, behaviour->GetInstanceID());
            // One unsuitable signature skips only this behaviour; the others still get the event.
            continue;
        }
        ScriptingInvocation invocation(method);
        invocation.object = behaviour->GetInstance();
        invocation.logContext = behaviour->GetInstanceID();
        // Kept outside the switch because the record has to be detached from it after the call.
        ScriptingObjectPtr managedEvent = nullptr;
        switch (argument)
        {
        case EventArgument::kFloat: invocation.arguments.AddFloat(event.floatParameter); break;
        case EventArgument::kInt: invocation.arguments.AddInt(event.intParameter); break;
        case EventArgument::kString: invocation.arguments.AddString(event.data.c_str()); break;
        case EventArgument::kEvent:
            // If the object cannot be created, the handler is still called, with null as its
            // argument.
            managedEvent = ScriptingObjectNew(GetCommonScriptingClasses().animationEvent);
            if (managedEvent != nullptr)
                SetManagedRecord(managedEvent, &event);
            invocation.arguments.AddObject(managedEvent);
            break;
        case EventArgument::kObject:
            invocation.arguments.AddObject(ObjectToScriptingObject(static_cast<Object*>(event.objectReferenceParameter)));
            break;
        default: break;
        }
        // The previous setting is saved and put back rather than set to false, so a handler that
        // fires another event does not lift the outer call's block on immediate destruction.
        const bool disabled = GetDisableImmediateDestruction();
        SetDisableImmediateDestruction(true);
        event.stateSender = state;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr returned = invocation.Invoke(&exception);
        SetDisableImmediateDestruction(disabled);
        // A method that returned nothing or threw starts no coroutine. The start comes before the
        // event is detached, so script code run during it can still read the record.
        if (returned != nullptr && exception == nullptr)
            behaviour->StartCoroutineFromMethod(method, returned);
        // The record belongs to the clip and lasts beyond this call, so it must not keep pointing
        // at a state that may go away.
        event.stateSender = nullptr;
        // the managed event only borrowed the clip's record
        if (managedEvent != nullptr)
            SetManagedRecord(managedEvent, nullptr);
    }
    return 1;
}
