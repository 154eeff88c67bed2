/*
 * Runs script events: listeners bound by stored data and listeners added by code both become
 * BaseInvokableCall objects that check their arguments and fire a delegate. An event builds its
 * stored calls on the first Invoke after m_CallsDirty is raised: PersistentCallGroup walks the
 * saved entries, and each finds its method through the event and makes a call fitted to its mode.
 * InvokableCallList then takes a snapshot of stored and runtime calls and runs it in order with
 * one shared argument array. RegisterZanthEvents must have filled s_EventDefinitions before an
 * event's argument count and types can be read.
 */
#include "ScriptApi/ZanthEvents.h"

#include <cstdio>
#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/SerializedValueClasses.h"

namespace ZanthEngine::Events
{
namespace
{
// Filled by RegisterZanthEvents; until then each entry is null and ArgumentCount returns 0. The
// index equals the number of arguments, so slot 2 holds ZanthEvent`2.
Script::Class* s_EventDefinitions[5] = {}; // [n]: the ZanthEvent`n definition (0 unused)

// Tells whether the type code lies in the run from boolean to R8 or is one of the two
// pointer-sized integers. GetValidMethodInfo compares the answer for argument and parameter.
bool IsPrimitive(const Script::Class* klass)
{
    const Script::TypeCode code = klass->type.code;
    return (code >= Script::kTypeBoolean && code <= Script::kTypeR8) || code == Script::kTypeIntPtr ||
           code == Script::kTypeUIntPtr;
}

System::Object** ElementsOf(System::Array* array)
{
    return array->Elements<System::Object*>();
}

// Picks the delegate class for a one-argument event. A class without an entry falls back to the
// System.Object action, which suits reference types because they pass as plain pointers; a new
// value type needs its own branch here and its own action class.
const Script::Class* ActionClassFor(const Script::Class* argument)
{
    if (argument == Script::ClassOf<Color>())
        return Script::ClassOf<ZanthActionColor>();
    if (argument == Script::ClassOf<float>())
        return Script::ClassOf<ZanthActionFloat>();
    if (argument == Script::ClassOf<Vector2>())
        return Script::ClassOf<ZanthActionVector2>();
    if (argument == Script::ClassOf<bool>())
        return Script::ClassOf<ZanthActionBool>();
    if (argument == Script::ClassOf<int32_t>())
        return Script::ClassOf<ZanthActionInt>();
    return Script::ClassOf<ZanthActionObject>();
}

// The first method of the name, at klass or above, whose parameters can receive the argument types.
const Script::Method* FindReceivingMethod(const Script::Class* klass, const char* name,
                                          Script::Class* const* types, int count)
{
    for (const Script::Class* c = klass; c != nullptr; c = c->parent)
        for (const Script::Method* method : c->methods)
        {
            if (method->genericDefinition || Script::MethodIsStatic(method) || strcmp(method->name, name) != 0 ||
                int(method->parameters.size()) != count)
                continue;
            // IsSubclassOf goes from argument to parameter, so a parameter may be a base class of
            // what arrives. An unresolved class on either side refuses the method.
            bool receives = true;
            for (int i = 0; i < count && receives; ++i)
                receives = types[i] != nullptr && method->parameters[i] != nullptr &&
                           Script::IsSubclassOf(types[i], method->parameters[i]);
            if (receives)
                return method;
        }
    return nullptr;
}

System::Array* ArgumentArray(int count)
{
    return Script::NewArray(Script::ClassOf<System::Object>(), count);
}
} // namespace

// ----- delegates and calls --------------------------------------------------------------------------

System::Delegate* MakeAction(const Script::Class* actionClass, System::Object* target, const char* methodName)
{
    Script::ThrowIfNull(target);
    const Script::Method* method = Script::FindMethod(target->klass, methodName, -1, Script::kSearchInstanceOnly);
    if (method == nullptr)
        Script::ThrowNew(Script::ClassOf<System::ArgumentException>(), "No method '%s' to bind.", methodName);
    return Script::CreateDelegate(actionClass, target, method);
}

void BaseInvokableCall::CheckTargetAndMethod(System::Object* target, const Script::Method* method)
{
    if (target == nullptr)
        Script::ThrowNew<System::ArgumentNullException>("target");
    if (method == nullptr)
        Script::ThrowNew<System::ArgumentNullException>("function");
}

// A static method needs no target; an instance method whose target is null is skipped quietly by
// Invoke instead of raising.
bool BaseInvokableCall::AllowInvoke(System::Delegate* d)
{
    Script::ThrowIfNull(d);
    return Script::MethodIsStatic(d->m_Method) || d->m_Target != nullptr;
}

// Null passes for any parameter type here; a null for a value-type parameter is stopped later,
// just before unboxing in Invoke.
void BaseInvokableCall::ThrowOnInvalidArg(System::Object* arg, const Script::Class* parameter)
{
    if (arg == nullptr || Script::IsInstance(arg, parameter))
        return;
    char argument[256], expected[256];
    Script::AppendFullName(arg->klass, argument, sizeof(argument));
    Script::AppendFullName(parameter, expected, sizeof(expected));
    Script::ThrowNew(Script::ClassOf<System::ArgumentException>(), "Passed argument 'args' is of the wrong type. "
                     "Type:%s Expected:%s", argument, expected);
}

// The order of checks decides the outcome: the argument count and types are tested before
// AllowInvoke, so a wrong argument raises even for a call that would be skipped. Arguments come
// from args, or from the stored array of a cached call, and are handed to the delegate as raw
// pointers.
void BaseInvokableCall::Invoke(System::Array* args)
{
    // Negative arity marks InvokableCall, which takes no arguments: args is not looked at, so it
    // may serve an event with any number of them.
    if (m_Arity < 0)
    {
        if (AllowInvoke(Delegate))
            Script::InvokeDelegate(Delegate, nullptr);
        return;
    }
    // A cached call brings its own one-element array. On a two-argument event args has length 2,
    // but m_Arg1 has length 1, which matches the call's arity of 1.
    if (m_Arg1 != nullptr)
        args = m_Arg1;
    Script::ThrowIfNull(args);
    if (args->get_Length() != m_Arity)
        Script::ThrowNew<System::ArgumentException>("Passed argument 'args' is invalid size.");
    Script::ThrowIfNull(Delegate);
    const Script::Method* method = Delegate->m_Method;
    System::Object** elements = ElementsOf(args);
    for (int i = 0; i < m_Arity; ++i)
        ThrowOnInvalidArg(elements[i], method->parameters[size_t(i)]);
    if (!AllowInvoke(Delegate))
        return;
    // Four slots suffice because ArityOfCallClass gives at most 4.
    void* argv[4];
    for (int i = 0; i < m_Arity; ++i)
    {
        // Value types are passed as the address inside the box, reference types as the object
        // pointer itself.
        if (method->parameters[size_t(i)]->valueType)
        {
            Script::ThrowIfNull(elements[i]);
            argv[i] = Script::Unbox(elements[i]);
        }
        else
            argv[i] = elements[i];
    }
    Script::InvokeDelegate(Delegate, argv);
}

// Target and method are compared by identity, so a newly made delegate for the same pair finds the
// call that an earlier one added.
bool BaseInvokableCall::Find(System::Object* target, const Script::Method* method) const
{
    return Delegate != nullptr && Delegate->m_Target == target && Delegate->m_Method == method;
}

namespace
{
// Anything not listed has one argument, which covers InvokableCall1 and the cached classes; a new
// class of other arity must be added here.
int ArityOfCallClass(const Script::Class* callClass)
{
    if (callClass == Script::ClassOf<InvokableCall>())
        return -1;
    if (callClass == Script::ClassOf<InvokableCall2>())
        return 2;
    if (callClass == Script::ClassOf<InvokableCall3>())
        return 3;
    if (callClass == Script::ClassOf<InvokableCall4>())
        return 4;
    return 1;
}
} // namespace

// For a known target and method, where both must be present. FromDelegate takes a ready delegate
// instead and makes no such check, so it also accepts delegates of static methods.
BaseInvokableCall* InvokableCall::New(const Script::Class* callClass, const Script::Class* actionClass,
                                      System::Object* target, const Script::Method* method)
{
    CheckTargetAndMethod(target, method);
    auto* call = static_cast<BaseInvokableCall*>(Script::NewObject(callClass));
    call->m_Arity = ArityOfCallClass(callClass);
    call->Delegate = System::Delegate::Combine(call->Delegate, Script::CreateDelegate(actionClass, target, method));
    return call;
}

BaseInvokableCall* InvokableCall::FromDelegate(const Script::Class* callClass, System::Delegate* d)
{
    auto* call = static_cast<BaseInvokableCall*>(Script::NewObject(callClass));
    call->m_Arity = ArityOfCallClass(callClass);
    call->Delegate = System::Delegate::Combine(call->Delegate, d);
    return call;
}

// Makes a call that ignores the event's arguments: Invoke swaps args for m_Arg1. The array and any
// boxed value in it are made once and reused at each invocation.
BaseInvokableCall* InvokableCall::NewCached(const Script::Class* callClass, const Script::Class* actionClass,
                                            System::Object* target, const Script::Method* method,
                                            System::Object* argument)
{
    System::Array* constant = ArgumentArray(1);
    BaseInvokableCall* call = New(callClass, actionClass, target, method);
    call->m_Arg1 = constant;
    ElementsOf(constant)[0] = argument;
    return call;
}

// ----- stored calls ---------------------------------------------------------------------------------

Script::Class* ArgumentCache::ObjectArgumentClass()
{
    // A missing name, or one that cannot be found, falls back to ZanthEngine.Object, so the caller
    // gets a class in either case.
    if (!System::String::IsNullOrEmpty(m_ObjectArgumentAssemblyTypeName))
        if (Script::Class* named = Script::FindClassByQualifiedName(Script::ToUTF8(m_ObjectArgumentAssemblyTypeName).c_str()))
            return named;
    return Script::ClassOf<ZanthEngine::Object>();
}

void PersistentCall::Ctor()
{
    m_Mode = kModeEventDefined;
    m_CallState = kCallStateRuntimeOnly;
    // The cache must exist even for modes without an argument, because FindMethod raises on a call
    // whose m_Arguments is null.
    m_Arguments = Script::New<ArgumentCache>();
}

PersistentCall* PersistentCall::New()
{
    PersistentCall* call = Script::New<PersistentCall>();
    call->Ctor();
    return call;
}

// op_Inequality is used instead of a pointer test, so the engine's own rule decides whether the
// target counts as present. Initialize depends on this check: GetValidMethodInfo raises on a null
// target.
bool PersistentCall::IsValid()
{
    return ZanthEngine::Object::op_Inequality(m_Target, nullptr) && !System::String::IsNullOrEmpty(m_MethodName);
}

// Turns a stored entry into a call ready to run, or null when it is switched off, has no event or
// names no fitting method; Initialize skips a null. The mode is used twice and must agree:
// FindMethod picks the parameter type from it, and the switch picks the delegate and call class
// for that type.
BaseInvokableCall* PersistentCall::GetRuntimeCall(ZanthEventBase* theEvent)
{
    if (m_CallState == kCallStateOff || theEvent == nullptr)
        return nullptr;
    const Script::Method* method = theEvent->FindMethod(this);
    if (method == nullptr)
        return nullptr;
    switch (m_Mode)
    {
    case kModeEventDefined:
        return theEvent->GetDelegate(m_Target, method);
    case kModeVoid:
        return InvokableCall::New(Script::ClassOf<InvokableCall>(), Script::ClassOf<ZanthAction>(), m_Target, method);
    case kModeObject:
        return GetObjectCall(m_Target, method, m_Arguments);
    case kModeInt:
        return InvokableCall::NewCached(Script::ClassOf<CachedInvokableCallInt>(), Script::ClassOf<ZanthActionInt>(),
                                        m_Target, method, Script::Box(m_Arguments->m_IntArgument));
    case kModeFloat:
        return InvokableCall::NewCached(Script::ClassOf<CachedInvokableCallFloat>(), Script::ClassOf<ZanthActionFloat>(),
                                        m_Target, method, Script::Box(m_Arguments->m_FloatArgument));
    case kModeString:
        // A string is a reference, so it needs no box and goes through the System.Object action.
        return InvokableCall::NewCached(Script::ClassOf<CachedInvokableCallString>(), Script::ClassOf<ZanthActionObject>(),
                                        m_Target, method, m_Arguments->m_StringArgument);
    case kModeBool:
        return InvokableCall::NewCached(Script::ClassOf<CachedInvokableCallBool>(), Script::ClassOf<ZanthActionBool>(),
                                        m_Target, method, Script::Box(m_Arguments->m_BoolArgument));
    default:
        return nullptr;
    }
}

// Checks the object argument against its stored class name before caching it. If the name stands
// for Texture and the object is of an unrelated class, null is cached; ThrowOnInvalidArg lets null
// pass, and the method receives null.
BaseInvokableCall* PersistentCall::GetObjectCall(ZanthEngine::Object* target, const Script::Method* method,
                                                 ArgumentCache* arguments)
{
    Script::ThrowIfNull(arguments);
    Script::Class* type = arguments->ObjectArgumentClass();
    System::Object* argument = arguments->m_ObjectArgument;
    // An argument of another class arrives as null: the call is still made.
    if (ZanthEngine::Object::op_Inequality(arguments->m_ObjectArgument, nullptr) && !Script::IsInstance(argument, type))
        argument = nullptr;
    return InvokableCall::NewCached(Script::ClassOf<CachedInvokableCall>(), Script::ClassOf<ZanthActionObject>(), target,
                                    method, argument);
}

void PersistentCallGroup::Ctor()
{
    m_Calls = Script::New<PersistentCallList>();
}

// Adds to the list without clearing it, so it must run once per rebuild; DirtyPersistentCalls
// calls ClearPersistent before raising the flag that leads here again. Entries that are null,
// invalid or yield no call are skipped, and the others are handed over in stored order.
void PersistentCallGroup::Initialize(InvokableCallList* invokableList, ZanthEventBase* theEvent)
{
    if (m_Calls == nullptr)
        return;
    for (int32_t i = 0; i < m_Calls->get_Count(); ++i)
    {
        PersistentCall* call = m_Calls->get_Item(i);
        if (call == nullptr || !call->IsValid())
            continue;
        if (BaseInvokableCall* runtime = call->GetRuntimeCall(theEvent))
            invokableList->AddPersistentInvokableCall(runtime);
    }
}

// ----- the call list --------------------------------------------------------------------------------

void InvokableCallList::Ctor()
{
    m_PersistentCalls = Script::New<CallList>();
    m_RuntimeCalls = Script::New<CallList>();
    m_ExecutingCalls = Script::New<CallList>();
}

// Removes each runtime call with this target and method, duplicates included; stored calls stay.
void InvokableCallList::RemoveListener(System::Object* target, const Script::Method* method)
{
    CallList* found = Script::New<CallList>();
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
        if (static_cast<BaseInvokableCall*>(m_RuntimeCalls->get_Item(i))->Find(target, method))
            found->Add(m_RuntimeCalls->get_Item(i));
    // Backwards, because RemoveAt moves later items down. With matches at 0 and 2 of three calls,
    // 2 goes first and 0 still names the right item.
    for (int32_t i = m_RuntimeCalls->get_Count() - 1; i >= 0; --i)
        if (found->Contains(m_RuntimeCalls->get_Item(i)))
            m_RuntimeCalls->RemoveAt(i);
}

// Copies the calls to the end of m_ExecutingCalls, stored ones first, and runs only that segment.
// A listener may therefore add or remove listeners meanwhile: the change counts from the next
// invocation. Nested example: the outer run holds 0 to 2 of three calls, the inner one appends 3
// to 5, runs them, cuts the list back to 3, and the outer run goes on.
void InvokableCallList::Invoke(System::Array* args)
{
    const int32_t begin = m_ExecutingCalls->get_Count();
    for (int32_t i = 0; i < m_PersistentCalls->get_Count(); ++i)
        m_ExecutingCalls->Add(m_PersistentCalls->get_Item(i));
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
        m_ExecutingCalls->Add(m_RuntimeCalls->get_Item(i));
    const int32_t end = m_ExecutingCalls->get_Count();
    // The snapshot goes whatever happens: a failed listener must not leave stale calls for the next
    // invocation, and a nested one runs only what it appended.
    struct Restore
    {
        CallList* list;
        int32_t begin;
        ~Restore()
        {
            // Drops the segment's references without shifting anything.
            const int32_t count = list->get_Count();
            if (count > begin)
            {
                // Without clearing, the array would keep the calls and their targets reachable for
                // the garbage collector after the list has shrunk.
                memset(static_cast<void*>(list->_items->Elements<System::Object*>() + begin), 0,
                       sizeof(System::Object*) * size_t(count - begin));
                list->_size = begin;
                ++list->_version;
            }
        }
    } restore{m_ExecutingCalls, begin};
    // Items are fetched by index each time because a nested run may grow the list and replace its
    // array.
    for (int32_t i = begin; i < end; ++i)
        static_cast<BaseInvokableCall*>(m_ExecutingCalls->get_Item(i))->Invoke(args);
}

// ----- events ---------------------------------------------------------------------------------------

void ZanthEventBase::Ctor()
{
    // Starts dirty so that the first Invoke reads the stored calls, which may be filled in after
    // construction.
    m_CallsDirty = true;
    m_Calls = Script::New<InvokableCallList>();
    m_Calls->Ctor();
    m_PersistentCalls = Script::New<PersistentCallGroup>();
    m_PersistentCalls->Ctor();
    m_TypeName = Script::NewString(Script::GetAssemblyQualifiedName(klass).c_str());
}

void ZanthEventBase::RemoveListener(System::Object* target, const Script::Method* method)
{
    m_Calls->RemoveListener(target, method);
}

void ZanthEventBase::Invoke(System::Array* args)
{
    RebuildPersistentCallsIfNeeded();
    m_Calls->Invoke(args);
}

// A null m_PersistentCalls is accepted, and the event then has no stored calls to add. Looking up
// methods by name happens in here, so its cost falls on the first Invoke after a change and not on
// later ones.
void ZanthEventBase::RebuildPersistentCallsIfNeeded()
{
    if (!m_CallsDirty)
        return;
    if (m_PersistentCalls != nullptr)
        m_PersistentCalls->Initialize(m_Calls, this);
    m_CallsDirty = false;
}

// Clearing goes with raising the flag: Initialize only adds, so a flag raised alone would add each
// stored call a second time at the next rebuild.
void ZanthEventBase::DirtyPersistentCalls()
{
    m_Calls->ClearPersistent();
    m_CallsDirty = true;
}

void ZanthEventBase::OnAfterDeserialize()
{
    // Loaded data may come into an object whose constructor did not run.
    if (m_Calls == nullptr)
    {
        m_Calls = Script::New<InvokableCallList>();
        m_Calls->Ctor();
    }
    DirtyPersistentCalls();
    m_TypeName = Script::NewString(Script::GetAssemblyQualifiedName(klass).c_str());
}

// Gives the full class name twice with a space between, for instance
// "ZanthEngine.Events.ZanthEvent ZanthEngine.Events.ZanthEvent".
System::String* ZanthEventBase::ToString()
{
    EngineString text = Script::GetFullName(klass);
    text += " ";
    text += Script::GetFullName(klass);
    return Script::NewString(text.c_str());
}

// Climbs from the object's class to the first one made from a ZanthEvent`n definition, so a script
// class derived from ZanthEvent`2 gives 2. ZanthEvent itself and its plain subclasses give 0.
int ZanthEventBase::ArgumentCount() const
{
    for (const Script::Class* c = klass; c != nullptr; c = c->parent)
        for (int n = 1; n <= 4; ++n)
            if (c->genericDefinition != nullptr && c->genericDefinition == s_EventDefinitions[n])
                return n;
    return 0;
}

// Uses the same climb, so it agrees with ArgumentCount: for a class derived from ZanthEvent`1 of
// float, index 0 gives float and index 1 gives null. The size_t cast turns a negative index into a
// huge one, which the bounds test refuses.
Script::Class* ZanthEventBase::ArgumentClass(int index) const
{
    for (const Script::Class* c = klass; c != nullptr; c = c->parent)
        if (c->genericDefinition != nullptr && size_t(index) < c->genericArguments.size())
            for (int n = 1; n <= 4; ++n)
                if (c->genericDefinition == s_EventDefinitions[n])
                    return c->genericArguments[size_t(index)];
    return nullptr;
}

const Script::Method* ZanthEventBase::FindMethod(PersistentCall* call)
{
    Script::ThrowIfNull(call->m_Arguments);
    Script::Class* argumentType = call->m_Arguments->ObjectArgumentClass();
    return FindMethod(call->m_MethodName, call->m_Target, call->m_Mode, argumentType);
}

// Maps the mode to the one parameter type the method must accept. Void asks for no parameters, the
// event-defined mode for the event's own, and an unknown mode finds nothing, which makes
// GetRuntimeCall return null.
const Script::Method* ZanthEventBase::FindMethod(System::String* name, System::Object* listener, int32_t mode,
                                                 Script::Class* argumentType)
{
    Script::Class* type = nullptr;
    switch (mode)
    {
    case kModeEventDefined:
        return FindMethod_Impl(name, listener);
    case kModeVoid:
        return GetValidMethodInfo(listener, name, nullptr, 0);
    case kModeObject:
        type = argumentType != nullptr ? argumentType : Script::ClassOf<ZanthEngine::Object>();
        break;
    case kModeInt:
        type = Script::ClassOf<int32_t>();
        break;
    case kModeFloat:
        type = Script::ClassOf<float>();
        break;
    case kModeString:
        type = Script::ClassOf<System::String>();
        break;
    case kModeBool:
        type = Script::ClassOf<bool>();
        break;
    default:
        return nullptr;
    }
    return GetValidMethodInfo(listener, name, &type, 1);
}

const Script::Method* ZanthEventBase::FindMethod_Impl(System::String* name, System::Object* target)
{
    Script::Class* types[4] = {};
    const int count = ArgumentCount();
    for (int i = 0; i < count; ++i)
        types[i] = ArgumentClass(i);
    return GetValidMethodInfo(target, name, types, count);
}

// Here the delegate class depends on the argument count. Typed actions are chosen for one
// argument; with two to four the shared action of that count is used whatever the argument types
// are.
BaseInvokableCall* ZanthEventBase::GetDelegate(System::Object* target, const Script::Method* method)
{
    switch (ArgumentCount())
    {
    case 0:
        return InvokableCall::New(Script::ClassOf<InvokableCall>(), Script::ClassOf<ZanthAction>(), target, method);
    case 1:
        return InvokableCall::New(Script::ClassOf<InvokableCall1>(), ActionClassFor(ArgumentClass(0)), target, method);
    case 2:
        return InvokableCall::New(Script::ClassOf<InvokableCall2>(), Script::ClassOf<ZanthAction2>(), target, method);
    case 3:
        return InvokableCall::New(Script::ClassOf<InvokableCall3>(), Script::ClassOf<ZanthAction3>(), target, method);
    default:
        return InvokableCall::New(Script::ClassOf<InvokableCall4>(), Script::ClassOf<ZanthAction4>(), target, method);
    }
}

// Starts a fresh search at each class up to, but not including, System.Object, and returns the
// first method found whose parameters receive the types and agree on being primitive. Returns null
// if none fits; a null object raises.
const Script::Method* ZanthEventBase::GetValidMethodInfo(System::Object* object, System::String* functionName,
                                                         Script::Class* const* argumentTypes, int count)
{
    Script::ThrowIfNull(object);
    const EngineString name = Script::ToUTF8(functionName);
    const Script::Class* root = Script::ClassOf<System::Object>();
    for (const Script::Class* type = object->klass; type != nullptr && type != root; type = type->parent)
    {
        const Script::Method* method = FindReceivingMethod(type, name.c_str(), argumentTypes, count);
        if (method == nullptr)
            continue;
        // Being assignable is not enough. A float argument against a System.Object parameter gives
        // primitive against not primitive, so the method is refused and the search goes on from
        // the parent class.
        bool primitivesMatch = true;
        for (int i = 0; i < count; ++i)
            if (IsPrimitive(method->parameters[size_t(i)]) != IsPrimitive(argumentTypes[i]))
                primitivesMatch = false;
        if (primitivesMatch)
            return method;
    }
    return nullptr;
}

// Leaves m_CallsDirty as it is, so entries added after an Invoke take effect once
// DirtyPersistentCalls has run. The mode given here replaces the event-defined one from Ctor.
PersistentCall* ZanthEventBase::AddPersistentCall(ZanthEngine::Object* target, const char* methodName, int32_t mode)
{
    PersistentCall* call = PersistentCall::New();
    call->m_Target = target;
    call->m_MethodName = Script::NewString(methodName);
    call->m_Mode = mode;
    m_PersistentCalls->m_Calls->Add(call);
    return call;
}

void ZanthEvent::Ctor()
{
    m_InvokeArray = ArgumentArray(0);
    ZanthEventBase::Ctor();
}

ZanthEvent* ZanthEvent::New()
{
    return NewEvent<ZanthEvent>();
}

void ZanthEvent::AddListener(ZanthAction* call)
{
    AddCall(InvokableCall::FromDelegate(Script::ClassOf<InvokableCall>(), call));
}

// Matches by target and method, so the delegate passed need not be the object given to
// AddListener.
void ZanthEvent::RemoveListener(ZanthAction* call)
{
    Script::ThrowIfNull(call);
    ZanthEventBase::RemoveListener(call->m_Target, call->m_Method);
}

void ZanthEvent::Invoke()
{
    ZanthEventBase::Invoke(m_InvokeArray);
}

template<class T>
void ZanthEventOf<T>::Ctor()
{
    m_InvokeArray = ArgumentArray(1);
    ZanthEventBase::Ctor();
}

template<class T>
void ZanthEventOf<T>::AddListener(System::Delegate* call)
{
    AddCall(InvokableCall::FromDelegate(Script::ClassOf<InvokableCall1>(), call));
}

// Puts the value into the event's own array, boxing it unless T is a pointer, so that
// BaseInvokableCall can check it as an object and unbox it again. The box is new for each call;
// the array is reused.
template<class T>
void ZanthEventOf<T>::Invoke(T value)
{
    if constexpr (std::is_pointer_v<T>)
        ElementsOf(m_InvokeArray)[0] = value;
    else
        ElementsOf(m_InvokeArray)[0] = Script::Box(value);
    ZanthEventBase::Invoke(m_InvokeArray);
}

template<int N>
void ZanthEventN<N>::Ctor()
{
    m_InvokeArray = ArgumentArray(N);
    ZanthEventBase::Ctor();
}

// The template bodies are in this file, so other files can link only to the argument types
// instantiated here. Another argument type needs its line here and its EventForm in
// RegisterZanthEvents.
template struct ZanthEventOf<System::Object*>;
template struct ZanthEventOf<float>;
template struct ZanthEventOf<bool>;
template struct ZanthEventOf<Color>;
template struct ZanthEventOf<Vector2>;

// Makes an event for a class known only at run time. The array must have the event's argument
// count, because BaseInvokableCall compares the length with its arity; a class derived from
// ZanthEvent`3 gets 3 slots.
ZanthEventBase* NewEvent(const Script::Class* eventClass)
{
    // Every form keeps its argument array right after the base's fields.
    auto* made = static_cast<ZanthEvent*>(Script::NewObject(eventClass));
    made->m_InvokeArray = ArgumentArray(made->ArgumentCount());
    // Calls the base constructor by name, since ZanthEvent::Ctor would replace the array with an
    // empty one.
    made->ZanthEventBase::Ctor();
    return made;
}

// ----- registration ---------------------------------------------------------------------------------

namespace
{
using Script::ClassBuilder;

// Empty types that give each generic definition a C++ type of its own, which RegisterClass and the
// statics in Definition are tied to.
struct EventDefinition1 : ZanthEventBase {};
struct EventDefinition2 : ZanthEventBase {};
struct EventDefinition3 : ZanthEventBase {};
struct EventDefinition4 : ZanthEventBase {};
struct ActionDefinition : System::MulticastDelegate {};
struct CallDefinition : InvokableCall {};
struct CachedDefinition : InvokableCall1 {};

System::Object* Stored()
{
    return Script::New<SerializeField>();
}
System::Object* FormerName(const char* name)
{
    auto* attribute = Script::New<Serialization::FormerlySerializedAsAttribute>();
    attribute->Ctor(Script::NewString(name));
    return attribute;
}

// The lambda captures nothing, so name and flag reach it through statics and have to be set before
// RegisterClass runs it. Each D has its own statics. The returned class is what the closed forms
// refer to.
template<class D>
Script::Class* Definition(Script::Image* image, const char* name, bool serializable)
{
    static const char* s_Name;
    static bool s_Serializable;
    s_Name = name;
    s_Serializable = serializable;
    return Script::RegisterClass<D>(image, [](ClassBuilder<D>& c) {
        c.Name("ZanthEngine.Events", s_Name).GenericDefinition().Abstract();
        if (s_Serializable)
            c.Serializable();
    });
}

// Registers one delegate class. A null definition makes it a plain class, as for ZanthAction and
// the two- to four-argument actions; otherwise it is tied to the definition with args. s_Args only
// refers to the caller's braced list, so it is meaningful during this call alone.
template<class A>
void Action(Script::Image* image, const char* name, Script::Class* definition, std::initializer_list<Script::Class*> args)
{
    static const char* s_Name;
    static Script::Class* s_Definition;
    static std::initializer_list<Script::Class*> s_Args;
    s_Name = name;
    s_Definition = definition;
    s_Args = args;
    Script::RegisterClass<A>(image, [](ClassBuilder<A>& c) {
        c.Name("ZanthEngine.Events", s_Name).template Parent<System::MulticastDelegate>().Sealed();
        if (s_Definition != nullptr)
            c.GenericInstanceOf(s_Definition, s_Args);
    });
}

// Like Action, but the parent is given at run time, because cached calls derive from
// InvokableCall1 and the others from BaseInvokableCall.
template<class C>
void Call(Script::Image* image, const char* name, Script::Class* parent, Script::Class* definition,
          std::initializer_list<Script::Class*> args)
{
    static const char* s_Name;
    static Script::Class* s_Parent;
    static Script::Class* s_Definition;
    static std::initializer_list<Script::Class*> s_Args;
    s_Name = name;
    s_Parent = parent;
    s_Definition = definition;
    s_Args = args;
    Script::RegisterClass<C>(image, [](ClassBuilder<C>& c) {
        c.Name("ZanthEngine.Events", s_Name).ParentClass(s_Parent);
        if (s_Definition != nullptr)
            c.GenericInstanceOf(s_Definition, s_Args);
    });
}

// Registers a one-argument event under the definition's own name; several forms share that name
// and differ by argument.
template<class E>
void EventForm(Script::Image* image, Script::Class* definition, Script::Class* argument)
{
    static Script::Class* s_Definition;
    static Script::Class* s_Argument;
    s_Definition = definition;
    s_Argument = argument;
    Script::RegisterClass<E>(image, [](ClassBuilder<E>& c) {
        c.Name("ZanthEngine.Events", s_Definition->name).template Parent<ZanthEventBase>().Serializable();
        c.GenericInstanceOf(s_Definition, {s_Argument});
        c.Field("m_InvokeArray", &E::m_InvokeArray, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &E::Ctor);
    });
    Script::RegisterGenericInstance(Script::ClassOf<E>());
}

// The events of two to four arguments are registered with System.Object in each place. The
// argument list is written out per N, and the last branch stands for four.
template<int N>
void EventFormN(Script::Image* image)
{
    typedef ZanthEventN<N> E;
    Script::RegisterClass<E>(image, [](ClassBuilder<E>& c) {
        c.Name("ZanthEngine.Events", s_EventDefinitions[N]->name).template Parent<ZanthEventBase>().Serializable();
        Script::Class* object = Script::ClassOf<System::Object>();
        if constexpr (N == 2)
            c.GenericInstanceOf(s_EventDefinitions[N], {object, object});
        else if constexpr (N == 3)
            c.GenericInstanceOf(s_EventDefinitions[N], {object, object, object});
        else
            c.GenericInstanceOf(s_EventDefinitions[N], {object, object, object, object});
        c.Field("m_InvokeArray", &E::m_InvokeArray, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &E::Ctor);
    });
    Script::RegisterGenericInstance(Script::ClassOf<E>());
}
} // namespace

// One table: the event classes and their members, in registration order.
void RegisterZanthEvents(Script::Image* image)
{
    Script::Class* object = Script::ClassOf<System::Object>();
    // Order matters throughout: a definition is registered before its instances, and the base call
    // class before the calls that name it, because later steps use the Script::Class pointers made
    // earlier.
    Script::Class* actionDefinition = Definition<ActionDefinition>(image, "ZanthAction`1", false);
    Action<ZanthAction>(image, "ZanthAction", nullptr, {});
    Action<ZanthActionObject>(image, "ZanthAction`1", actionDefinition, {object});
    Action<ZanthActionColor>(image, "ZanthAction`1", actionDefinition, {Script::ClassOf<Color>()});
    Action<ZanthActionFloat>(image, "ZanthAction`1", actionDefinition, {Script::ClassOf<float>()});
    Action<ZanthActionVector2>(image, "ZanthAction`1", actionDefinition, {Script::ClassOf<Vector2>()});
    Action<ZanthActionBool>(image, "ZanthAction`1", actionDefinition, {Script::ClassOf<bool>()});
    Action<ZanthActionInt>(image, "ZanthAction`1", actionDefinition, {Script::ClassOf<int32_t>()});
    Action<ZanthAction2>(image, "ZanthAction`2", nullptr, {});
    Action<ZanthAction3>(image, "ZanthAction`3", nullptr, {});
    Action<ZanthAction4>(image, "ZanthAction`4", nullptr, {});

    Script::RegisterClass<BaseInvokableCall>(image, [](ClassBuilder<BaseInvokableCall>& c) {
        c.Name("ZanthEngine.Events", "BaseInvokableCall").Abstract();
        c.Field("Delegate", &BaseInvokableCall::Delegate, Script::kFieldPrivate);
        c.Field("m_Arg1", &BaseInvokableCall::m_Arg1, Script::kFieldPrivate);
        c.Field("m_Arity", &BaseInvokableCall::m_Arity, Script::kFieldPrivate);
        ZANTH_METHOD(Invoke);
    });
    Script::Class* base = Script::ClassOf<BaseInvokableCall>();
    Script::Class* callDefinition = Definition<CallDefinition>(image, "InvokableCall`1", false);
    Script::Class* cachedDefinition = Definition<CachedDefinition>(image, "CachedInvokableCall`1", false);
    Call<InvokableCall>(image, "InvokableCall", base, nullptr, {});
    Call<InvokableCall1>(image, "InvokableCall`1", base, callDefinition, {object});
    Call<InvokableCall2>(image, "InvokableCall`2", base, nullptr, {});
    Call<InvokableCall3>(image, "InvokableCall`3", base, nullptr, {});
    Call<InvokableCall4>(image, "InvokableCall`4", base, nullptr, {});
    Script::Class* call1 = Script::ClassOf<InvokableCall1>();
    Call<CachedInvokableCall>(image, "CachedInvokableCall`1", call1, cachedDefinition, {object});
    Call<CachedInvokableCallInt>(image, "CachedInvokableCall`1", call1, cachedDefinition, {Script::ClassOf<int32_t>()});
    Call<CachedInvokableCallFloat>(image, "CachedInvokableCall`1", call1, cachedDefinition, {Script::ClassOf<float>()});
    Call<CachedInvokableCallString>(image, "CachedInvokableCall`1", call1, cachedDefinition,
                                    {Script::ClassOf<System::String>()});
    Call<CachedInvokableCallBool>(image, "CachedInvokableCall`1", call1, cachedDefinition, {Script::ClassOf<bool>()});

    Script::RegisterClass<ArgumentCache>(image, [](ClassBuilder<ArgumentCache>& c) {
        c.Name("ZanthEngine.Events", "ArgumentCache").Serializable();
        c.Field("m_ObjectArgument", &ArgumentCache::m_ObjectArgument, Script::kFieldPrivate)
            .Attribute(Stored()).Attribute(FormerName("objectArgument"));
        c.Field("m_ObjectArgumentAssemblyTypeName", &ArgumentCache::m_ObjectArgumentAssemblyTypeName, Script::kFieldPrivate)
            .Attribute(Stored()).Attribute(FormerName("objectArgumentAssemblyTypeName"));
        c.Field("m_IntArgument", &ArgumentCache::m_IntArgument, Script::kFieldPrivate)
            .Attribute(Stored()).Attribute(FormerName("intArgument"));
        c.Field("m_FloatArgument", &ArgumentCache::m_FloatArgument, Script::kFieldPrivate)
            .Attribute(Stored()).Attribute(FormerName("floatArgument"));
        c.Field("m_StringArgument", &ArgumentCache::m_StringArgument, Script::kFieldPrivate)
            .Attribute(Stored()).Attribute(FormerName("stringArgument"));
        c.Field("m_BoolArgument", &ArgumentCache::m_BoolArgument, Script::kFieldPrivate).Attribute(Stored());
        ZANTH_METHOD(get_zanthObjectArgument);
        ZANTH_METHOD(get_zanthObjectArgumentAssemblyTypeName);
        ZANTH_METHOD(get_intArgument);
        ZANTH_METHOD(get_floatArgument);
        ZANTH_METHOD(get_stringArgument);
        ZANTH_METHOD(get_boolArgument);
    });
    Script::RegisterClass<PersistentCall>(image, [](ClassBuilder<PersistentCall>& c) {
        c.Name("ZanthEngine.Events", "PersistentCall").Serializable();
        c.Field("m_Target", &PersistentCall::m_Target, Script::kFieldPrivate).Attribute(Stored()).Attribute(FormerName("instance"));
        c.Field("m_MethodName", &PersistentCall::m_MethodName, Script::kFieldPrivate)
            .Attribute(Stored()).Attribute(FormerName("methodName"));
        c.Field("m_Mode", &PersistentCall::m_Mode, Script::kFieldPrivate).Attribute(Stored()).Attribute(FormerName("mode"));
        c.Field("m_Arguments", &PersistentCall::m_Arguments, Script::kFieldPrivate)
            .Attribute(Stored()).Attribute(FormerName("arguments"));
        c.Field("m_CallState", &PersistentCall::m_CallState, Script::kFieldPrivate)
            .Attribute(Stored()).Attribute(FormerName("enabled")).Attribute(FormerName("m_Enabled"));
        ZANTH_METHOD_AS(".ctor", &PersistentCall::Ctor);
        ZANTH_METHOD(get_target);
        ZANTH_METHOD(get_methodName);
        ZANTH_METHOD(get_mode);
        ZANTH_METHOD(get_arguments);
        ZANTH_METHOD(IsValid);
    });
    Script::RegisterList<PersistentCall*>(image);
    Script::RegisterClass<PersistentCallGroup>(image, [](ClassBuilder<PersistentCallGroup>& c) {
        c.Name("ZanthEngine.Events", "PersistentCallGroup").Serializable();
        c.Field("m_Calls", &PersistentCallGroup::m_Calls, Script::kFieldPrivate)
            .Attribute(Stored()).Attribute(FormerName("m_Listeners"));
        ZANTH_METHOD_AS(".ctor", &PersistentCallGroup::Ctor);
    });
    Script::RegisterClass<InvokableCallList>(image, [](ClassBuilder<InvokableCallList>& c) {
        c.Name("ZanthEngine.Events", "InvokableCallList");
        c.Field("m_PersistentCalls", &InvokableCallList::m_PersistentCalls, Script::kFieldPrivate);
        c.Field("m_RuntimeCalls", &InvokableCallList::m_RuntimeCalls, Script::kFieldPrivate);
        c.Field("m_ExecutingCalls", &InvokableCallList::m_ExecutingCalls, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &InvokableCallList::Ctor);
    });
    Script::RegisterClass<ZanthEventBase>(image, [](ClassBuilder<ZanthEventBase>& c) {
        c.Name("ZanthEngine.Events", "ZanthEventBase").Serializable().Abstract().Implements<ISerializationCallbackReceiver>();
        // m_Calls and m_CallsDirty carry no Stored attribute: OnAfterDeserialize and the next
        // Invoke set them up again from the stored m_PersistentCalls.
        c.Field("m_Calls", &ZanthEventBase::m_Calls, Script::kFieldPrivate);
        c.Field("m_PersistentCalls", &ZanthEventBase::m_PersistentCalls, Script::kFieldPrivate)
            .Attribute(Stored()).Attribute(FormerName("m_PersistentListeners"));
        c.Field("m_TypeName", &ZanthEventBase::m_TypeName, Script::kFieldPrivate).Attribute(Stored());
        c.Field("m_CallsDirty", &ZanthEventBase::m_CallsDirty, Script::kFieldPrivate);
        c.Virtual<&ZanthEventBase::ToString>("ToString");
        c.Virtual<&ZanthEventBase::OnBeforeSerialize>("OnBeforeSerialize");
        c.Virtual<&ZanthEventBase::OnAfterDeserialize>("OnAfterDeserialize");
        ZANTH_METHOD(GetPersistentEventCount);
    });
    Script::RegisterClass<ZanthEvent>(image, [](ClassBuilder<ZanthEvent>& c) {
        c.Name("ZanthEngine.Events", "ZanthEvent").Parent<ZanthEventBase>().Serializable();
        c.Field("m_InvokeArray", &ZanthEvent::m_InvokeArray, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &ZanthEvent::Ctor);
        // The casts fix the script-facing signatures, since the base class has its own Invoke and
        // RemoveListener with other parameters.
        c.Method<static_cast<void (ZanthEvent::*)()>(&ZanthEvent::Invoke)>("Invoke");
        c.Method<static_cast<void (ZanthEvent::*)(ZanthAction*)>(&ZanthEvent::AddListener)>("AddListener");
        c.Method<static_cast<void (ZanthEvent::*)(ZanthAction*)>(&ZanthEvent::RemoveListener)>("RemoveListener");
    });
    // Must be filled before the EventForm calls below, which take name and definition from here;
    // the same entries drive ArgumentCount later.
    s_EventDefinitions[1] = Definition<EventDefinition1>(image, "ZanthEvent`1", true);
    s_EventDefinitions[2] = Definition<EventDefinition2>(image, "ZanthEvent`2", true);
    s_EventDefinitions[3] = Definition<EventDefinition3>(image, "ZanthEvent`3", true);
    s_EventDefinitions[4] = Definition<EventDefinition4>(image, "ZanthEvent`4", true);
    EventForm<ZanthEventObject>(image, s_EventDefinitions[1], object);
    EventForm<ZanthEventFloat>(image, s_EventDefinitions[1], Script::ClassOf<float>());
    EventForm<ZanthEventBool>(image, s_EventDefinitions[1], Script::ClassOf<bool>());
    EventForm<ZanthEventColor>(image, s_EventDefinitions[1], Script::ClassOf<Color>());
    EventForm<ZanthEventVector2>(image, s_EventDefinitions[1], Script::ClassOf<Vector2>());
    EventFormN<2>(image);
    EventFormN<3>(image);
    EventFormN<4>(image);
}
} // namespace ZanthEngine::Events
