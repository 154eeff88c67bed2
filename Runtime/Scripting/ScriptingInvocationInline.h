#pragma once

// The per-frame calls without arguments, inline for the loops that make them thousands of times a
// frame (the behaviours' Update, the coroutines' steps). Everything else calls the functions of
// ScriptingInvocation.h.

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
