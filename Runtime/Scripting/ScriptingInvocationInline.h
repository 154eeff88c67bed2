#pragma once

// The per-frame calls without arguments, inline for the loops that make them thousands of times a
// frame (the behaviours' Update, the coroutines' steps). Everything else calls the functions of
// ScriptingInvocation.h.

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

// Called from inside a catch handler: takes over the thrown managed exception and logs it.
void LogCaughtScriptingException(int logContext);
// A method with a result, or one that must be resolved or checked first.
bool CallScriptingMethodNoArgsGeneral(ScriptingMethodPtr method, ScriptingObjectPtr object, int logContext);

inline bool CallScriptingMethodNoArgsInline(ScriptingMethodPtr method, ScriptingObjectPtr object, int logContext)
{
    Script::PlainInvoker plain = method->plainInvoker;
    if (plain == nullptr || object == nullptr) [[unlikely]]
        return CallScriptingMethodNoArgsGeneral(method, object, logContext);
    // A void method without parameters on a live object: straight to its body.
    try
    {
        Script::FrameScope frame(method);
        plain(object);
        return true;
    }
    catch (...)
    {
        LogCaughtScriptingException(logContext);
        return false;
    }
}

// Whether an enumerator's resolved MoveNext and get_Current are those of the runtime's own coroutine
// enumerator, which CallScriptingGeneratorMoveNextInline and ScriptingGeneratorCurrent step.
inline bool ScriptingMethodsAreGeneratorSteps(ScriptingMethodPtr moveNext, ScriptingMethodPtr current)
{
    return Script::AreGeneratorSteps(moveNext, current);
}
// Such an enumerator's MoveNext, called as CallScriptingMethodNoArgsIntoInline calls it (under its
// managed frame, an exception logged with the context logContext() gives) but without its invoker.
template<class LogContext>
inline bool CallScriptingGeneratorMoveNextInline(ScriptingMethodPtr moveNext, ScriptingObjectPtr enumerator,
                                                 LogContext logContext, bool* more)
{
    try
    {
        Script::FrameScope frame(moveNext);
        *more = static_cast<Script::GeneratorEnumerator*>(enumerator)->MoveNext();
        return true;
    }
    catch (...)
    {
        LogCaughtScriptingException(logContext());
        return false;
    }
}
// Such an enumerator's Current: its get_Current only reads the field.
inline ScriptingObjectPtr ScriptingGeneratorCurrent(ScriptingObjectPtr enumerator)
{
    return static_cast<Script::GeneratorEnumerator*>(enumerator)->m_Current;
}

inline bool CallScriptingMethodNoArgsIntoInline(ScriptingMethodPtr method, ScriptingObjectPtr object, int logContext,
                                                void* result)
{
    try
    {
        // A method with a body on a live object: straight to its invoker.
        if (method != nullptr && method->invoker != nullptr && object != nullptr) [[likely]]
        {
            Script::FrameScope frame(method);
            method->invoker(method, object, nullptr, result);
        }
        else
            Script::InvokeRaw(method, object, nullptr, result);
        return true;
    }
    catch (...)
    {
        LogCaughtScriptingException(logContext);
        return false;
    }
}
