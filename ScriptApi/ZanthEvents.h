#pragma once

// Serializable events (ZanthEngine.Events): stored calls on engine objects, read with a component's
// data, then delegates that scripts add at run time. Invoking calls the stored ones in stored order,
// then the delegates in the order they were added.
//
// Every call form shares one native layout (InvokableCall); the forms differ by their registered class
// only, and the parameter classes come from the delegate's method. The event forms take their argument
// classes from their generic instantiation (ZanthEvent`1<float> ...), so a script's own subclass of a
// form (a TriggerEvent) looks its methods up with the form's arguments.

#include <cstdint>

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Object.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/Vectors.h"

namespace System
{
struct Array;
struct String;
} // namespace System

namespace ZanthEngine
{
struct Object;
}

namespace ZanthEngine::Events
{
typedef System::Collections::Generic::List<System::Object*> CallList;

enum PersistentListenerMode : int32_t
{
    kModeEventDefined = 0,
    kModeVoid = 1,
    kModeObject = 2,
    kModeInt = 3,
    kModeFloat = 4,
    kModeString = 5,
    kModeBool = 6,
};

enum ZanthEventCallState : int32_t
{
    kCallStateOff = 0,
    kCallStateEditorAndRuntime = 1,
    kCallStateRuntimeOnly = 2,
};

// The delegate forms. Reference-type arguments share the System.Object instantiation.
struct ZanthAction : System::MulticastDelegate {};
struct ZanthActionObject : System::MulticastDelegate {};  // ZanthAction`1<Object>
struct ZanthActionColor : System::MulticastDelegate {};   // ZanthAction`1<Color>
struct ZanthActionFloat : System::MulticastDelegate {};   // ZanthAction`1<float>
struct ZanthActionVector2 : System::MulticastDelegate {}; // ZanthAction`1<Vector2>
struct ZanthActionBool : System::MulticastDelegate {};    // ZanthAction`1<bool>
struct ZanthActionInt : System::MulticastDelegate {};     // ZanthAction`1<int>
struct ZanthAction2 : System::MulticastDelegate {};       // ZanthAction`2<Object, Object>
struct ZanthAction3 : System::MulticastDelegate {};
struct ZanthAction4 : System::MulticastDelegate {};

// A delegate of the form for target's registered method of that name (any parameters); throws
// ArgumentException when the class has no such method.
System::Delegate* MakeAction(const Script::Class* actionClass, System::Object* target, const char* methodName);
template<class A>
inline A* MakeAction(System::Object* target, const char* methodName)
{
    return static_cast<A*>(MakeAction(Script::ClassOf<A>(), target, methodName));
}

struct BaseInvokableCall : System::Object
{
    System::Delegate* Delegate;
    System::Array* m_Arg1; // object[1] with the constant of a cached call, else null
    int32_t m_Arity;       // -1: a call without arguments that ignores the array

    // The base constructor from target and method: ArgumentNullException naming the missing one.
    static void CheckTargetAndMethod(System::Object* target, const Script::Method* method);
    // The delegate may run: static, or an instance method with a non-null target (a plain test).
    static bool AllowInvoke(System::Delegate* d);
    static void ThrowOnInvalidArg(System::Object* arg, const Script::Class* parameter);

    void Invoke(System::Array* args);
    bool Find(System::Object* target, const Script::Method* method) const;
};

// The call classes, one layout. A new call from C++:
struct InvokableCall : BaseInvokableCall
{
    // A call of actionClass's form to target's method (kind: the registered call class).
    static BaseInvokableCall* New(const Script::Class* callClass, const Script::Class* actionClass,
                                  System::Object* target, const Script::Method* method);
    static BaseInvokableCall* FromDelegate(const Script::Class* callClass, System::Delegate* d);
    // A cached call with the constant (boxed for a value), which it passes whatever it is given.
    static BaseInvokableCall* NewCached(const Script::Class* callClass, const Script::Class* actionClass,
                                        System::Object* target, const Script::Method* method,
                                        System::Object* argument);
};
struct InvokableCall1 : InvokableCall {};
struct InvokableCall2 : InvokableCall {};
struct InvokableCall3 : InvokableCall {};
struct InvokableCall4 : InvokableCall {};
struct CachedInvokableCall : InvokableCall1 {};      // CachedInvokableCall`1<Object>
struct CachedInvokableCallInt : InvokableCall1 {};   // `1<int>
struct CachedInvokableCallFloat : InvokableCall1 {}; // `1<float>
struct CachedInvokableCallString : InvokableCall1 {};
struct CachedInvokableCallBool : InvokableCall1 {};

struct ArgumentCache : System::Object
{
    ZanthEngine::Object* m_ObjectArgument;
    System::String* m_ObjectArgumentAssemblyTypeName;
    int32_t m_IntArgument;
    float m_FloatArgument;
    System::String* m_StringArgument;
    bool m_BoolArgument;

    ZanthEngine::Object* get_zanthObjectArgument() { return m_ObjectArgument; }
    System::String* get_zanthObjectArgumentAssemblyTypeName() { return m_ObjectArgumentAssemblyTypeName; }
    int32_t get_intArgument() { return m_IntArgument; }
    float get_floatArgument() { return m_FloatArgument; }
    System::String* get_stringArgument() { return m_StringArgument; }
    bool get_boolArgument() { return m_BoolArgument; }
    // The class named by the type name, ZanthEngine.Object when empty or naming nothing.
    Script::Class* ObjectArgumentClass();
};

struct ZanthEventBase;

struct PersistentCall : System::Object
{
    ZanthEngine::Object* m_Target;
    System::String* m_MethodName;
    int32_t m_Mode;
    ArgumentCache* m_Arguments;
    int32_t m_CallState;

    void Ctor();
    static PersistentCall* New();
    ZanthEngine::Object* get_target() { return m_Target; }
    System::String* get_methodName() { return m_MethodName; }
    int32_t get_mode() { return m_Mode; }
    ArgumentCache* get_arguments() { return m_Arguments; }

    bool IsValid();
    BaseInvokableCall* GetRuntimeCall(ZanthEventBase* theEvent);
    static BaseInvokableCall* GetObjectCall(ZanthEngine::Object* target, const Script::Method* method,
                                            ArgumentCache* arguments);
};
typedef System::Collections::Generic::List<PersistentCall*> PersistentCallList;

struct InvokableCallList;

struct PersistentCallGroup : System::Object
{
    PersistentCallList* m_Calls;

    void Ctor();
    void Initialize(InvokableCallList* invokableList, ZanthEventBase* theEvent);
};

struct InvokableCallList : System::Object
{
    CallList* m_PersistentCalls;
    CallList* m_RuntimeCalls;
    // The snapshots of the invocations in progress, the outermost first: each invocation runs only its
    // own segment and gives it back however it ends, so a nested or failed one leaves nothing behind.
    CallList* m_ExecutingCalls;

    void Ctor();
    void AddPersistentInvokableCall(BaseInvokableCall* call) { m_PersistentCalls->Add(call); }
    void AddListener(BaseInvokableCall* call) { m_RuntimeCalls->Add(call); }
    void RemoveListener(System::Object* target, const Script::Method* method);
    void ClearPersistent() { m_PersistentCalls->Clear(); }
    void Invoke(System::Array* args);
};

struct ZanthEventBase : System::Object
{
    InvokableCallList* m_Calls;
    PersistentCallGroup* m_PersistentCalls;
    System::String* m_TypeName;
    bool m_CallsDirty;

    // The base constructor; forms call it after making their argument array.
    void Ctor();
    void AddCall(BaseInvokableCall* call) { m_Calls->AddListener(call); }
    void RemoveListener(System::Object* target, const Script::Method* method);
    void Invoke(System::Array* args);
    void RebuildPersistentCallsIfNeeded();
    void DirtyPersistentCalls();
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
    System::String* ToString();

    // The argument classes of the event's form (none for ZanthEvent).
    int ArgumentCount() const;
    Script::Class* ArgumentClass(int index) const;
    const Script::Method* FindMethod(PersistentCall* call);
    const Script::Method* FindMethod(System::String* name, System::Object* listener, int32_t mode,
                                     Script::Class* argumentType);
    const Script::Method* FindMethod_Impl(System::String* name, System::Object* target);
    BaseInvokableCall* GetDelegate(System::Object* target, const Script::Method* method);
    static const Script::Method* GetValidMethodInfo(System::Object* object, System::String* functionName,
                                                    Script::Class* const* argumentTypes, int count);

    // Stored calls, for code that builds events (tests, tools).
    PersistentCall* AddPersistentCall(ZanthEngine::Object* target, const char* methodName, int32_t mode);
    int32_t GetPersistentEventCount() { return m_PersistentCalls->m_Calls->get_Count(); }
};

// Every form: the argument array it reuses, then the base. Invoke<...> and AddListener are typed in
// the C++ faces below.
struct ZanthEvent : ZanthEventBase
{
    System::Array* m_InvokeArray;

    void Ctor();
    static ZanthEvent* New();
    void AddListener(ZanthAction* call);
    void RemoveListener(ZanthAction* call);
    void Invoke();
};

// The one-argument forms; T is the C++ argument type (a pointer for reference types).
template<class T>
struct ZanthEventOf : ZanthEventBase
{
    System::Array* m_InvokeArray;

    void Ctor();
    void AddListener(System::Delegate* call);
    void RemoveListener(System::Delegate* call)
    {
        Script::ThrowIfNull(call);
        ZanthEventBase::RemoveListener(call->m_Target, call->m_Method);
    }
    void Invoke(T value);
};
typedef ZanthEventOf<System::Object*> ZanthEventObject; // ZanthEvent`1<Object>
typedef ZanthEventOf<float> ZanthEventFloat;
typedef ZanthEventOf<bool> ZanthEventBool;
typedef ZanthEventOf<Color> ZanthEventColor;
typedef ZanthEventOf<Vector2> ZanthEventVector2;

// The two- to four-argument forms: construction and method lookup only.
template<int N>
struct ZanthEventN : ZanthEventBase
{
    System::Array* m_InvokeArray;
    void Ctor();
};

// A new event of the registered class (a form or a subclass of one), its constructor run.
ZanthEventBase* NewEvent(const Script::Class* eventClass);
template<class E>
inline E* NewEvent()
{
    return static_cast<E*>(NewEvent(Script::ClassOf<E>()));
}

void RegisterZanthEvents(Script::Image* image);
} // namespace ZanthEngine::Events
