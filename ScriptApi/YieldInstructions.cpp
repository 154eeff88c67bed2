/*
 * Creates the objects a coroutine yields and connects coroutine and async-operation handles to the
 * engine. AsyncOperation's m_Ptr holds the engine-side object: its getters read through it, while
 * the finalizers of both handles call the engine to let go. SetupCoroutine goes the other way and
 * runs a script method by name through reflection.
 */
#include "ScriptApi/YieldInstructions.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/ScriptBehaviours/Coroutine.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace ZanthEngine
{
WaitForSeconds* WaitForSeconds::New(float seconds)
{
    WaitForSeconds* wait = Script::New<WaitForSeconds>();
    wait->Ctor(seconds);
    return wait;
}

WaitForFixedUpdate* WaitForFixedUpdate::New()
{
    // No constructor to run: the class adds no fields, and its type alone says when to resume.
    return Script::New<WaitForFixedUpdate>();
}

WaitForEndOfFrame* WaitForEndOfFrame::New()
{
    return Script::New<WaitForEndOfFrame>();
}

void Coroutine::ReleaseCoroutine()
{
    ZANTH_INTERNAL_CALL(void (*)(Coroutine*), "ZanthEngine.Coroutine::ReleaseCoroutine()", this);
}

namespace
{
// The call inside a protected block; the base finalizer (System.Object's, empty) always runs after it.
template<class F>
void FinalizeWith(F call)
{
    // Held until after the catch block and then thrown again, so a failure of the call still
    // reaches the finalizer's caller.
    System::Exception* caught = nullptr;
    try
    {
        call();
    }
    catch (System::Exception* exception)
    {
        caught = exception;
    }
    if (caught != nullptr)
        Script::Throw(caught);
}
} // namespace

void Coroutine::Finalize()
{
    FinalizeWith([this] { ReleaseCoroutine(); });
}

bool AsyncOperation::get_isDone()
{
    // The leading :: names the engine's class rather than this handle of the same name.
    // RaiseIfNull comes first, so a handle without an engine object raises instead of being read.
    return static_cast<::AsyncOperation*>(RaiseIfNull(m_Ptr))->IsDone();
}

float AsyncOperation::get_progress()
{
    return static_cast<::AsyncOperation*>(RaiseIfNull(m_Ptr))->GetProgress();
}

void AsyncOperation::InternalDestroy()
{
    ZANTH_INTERNAL_CALL(void (*)(AsyncOperation*), "ZanthEngine.AsyncOperation::InternalDestroy()", this);
}

void AsyncOperation::Finalize()
{
    FinalizeWith([this] { InternalDestroy(); });
}

// The flags are the sum 4 + 16 + 32 + 256 = 308. A non-null argument travels in a one-element
// array, and the lookup starts at the behaviour's own class.
System::Object* SetupCoroutine::InvokeMember(System::Object* behaviour, System::String* name, System::Object* argument)
{
    Script::ThrowIfNull(behaviour);
    System::Array* arguments = nullptr;
    if (argument != nullptr)
    {
        arguments = Script::NewArray(Script::ClassOf<System::Object>(), 1);
        arguments->Elements<System::Object*>()[0] = argument;
    }
    // Instance, public, non-public, invoke-method.
    return Script::TypeOf(behaviour->klass)->InvokeMember(name, 308, nullptr, behaviour, arguments);
}

// Here 8 + 16 + 32 + 256 = 312: static takes the place of instance, and no target object is
// passed.
System::Object* SetupCoroutine::InvokeStatic(System::Type* klass, System::String* name, System::Object* argument)
{
    Script::ThrowIfNull(klass);
    System::Array* arguments = nullptr;
    if (argument != nullptr)
    {
        arguments = Script::NewArray(Script::ClassOf<System::Object>(), 1);
        arguments->Elements<System::Object*>()[0] = argument;
    }
    // Static, public, non-public, invoke-method.
    return klass->InvokeMember(name, 312, nullptr, nullptr, arguments);
}
} // namespace ZanthEngine
