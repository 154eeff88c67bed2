/*
 * Runs managed methods for engine code and turns an exception that escapes them into a stored and,
 * if wanted, logged one. An invocation describes the call, Invoke makes it, and Finish chooses
 * between the result and the error path. The catch handlers convert the current exception to its
 * managed form, release the thrown one and only then log. The CallScriptingMethodNoArgs functions
 * serve callers that hold just a method and an object.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingInvocationInline.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

// The common end of a call. On an exception the result is discarded and the exception kept, even
// when logException is false. The null returned then looks the same as that of a void method, so
// callers must test the exception to tell them apart.
ScriptingObjectPtr ScriptingInvocationNoArgs::Finish(ScriptingObjectPtr result, ScriptingExceptionPtr* exceptionOut)
{
    if (*exceptionOut == nullptr)
        return result;
    exception = *exceptionOut;
    if (logException)
        LogScriptingException(exception, logContext, "");
    return nullptr;
}

void ScriptingInvocationNoArgs::KeepCaughtException()
{
    // Reads the exception now being handled, so it works only inside a catch block, and must come
    // before the release.
    ScriptingExceptionPtr caught = Script::CurrentExceptionAsManaged();
    Script::ReleaseThrownException(caught);
    Finish(nullptr, &caught);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    *exceptionOut = nullptr;
    // Taken out first, because the tests below read through method.
    if (method == nullptr)
        return Finish(Script::Invoke(method, object, nullptr, exceptionOut, false), exceptionOut);
    // A null object, as for a static method, takes the general path at the end.
    if (Script::PlainInvoker plain = method->plainInvoker; plain != nullptr && object != nullptr) [[likely]]
    {
        // The per-frame message: a void method without parameters on an object, straight to its body.
        try
        {
            // Inside the try, so that unwinding has closed the frame before the handler runs and
            // Finish logs.
            Script::FrameScope frame(method);
            plain(object);
            return nullptr;
        }
        catch (...)
        {
            *exceptionOut = Script::CurrentExceptionAsManaged();
            Script::ReleaseThrownException(*exceptionOut);
        }
        return Finish(nullptr, exceptionOut);
    }
    // No argument list: a method that takes parameters fails as an empty list would make it fail.
    if (!method->parameters.empty())
    {
        *exceptionOut = Script::NewException<System::Reflection::TargetParameterCountException>("Parameter count mismatch.");
        return Finish(nullptr, exceptionOut);
    }
    // The method has no parameters at this point, so a null argument list is enough.
    return Finish(Script::Invoke(method, object, nullptr, exceptionOut, false), exceptionOut);
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className,
                                         const char* methodName)
{
    // When the class is missing, method keeps its null default and Check answers false.
    if (ScriptingClassPtr klass = FindScriptingClassInAssemblies(assemblyName, nameSpace, className))
        method = FindScriptingMethod(klass, methodName, -1);
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
{
    if (klass != nullptr)
        method = FindScriptingMethod(klass, methodName, -1);
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    *exceptionOut = nullptr;
    ScriptingObjectPtr result = ScriptingMethodInvoke(method, object, arguments, exceptionOut, false);
    return Finish(result, exceptionOut);
}

bool ScriptingInvocation::Check() const
{
    return method != nullptr && ScriptingMethodGetParameterCount(method) == arguments.count;
}

ScriptingObjectPtr CallScriptingInvocationChecked(ScriptingInvocationNoArgs& invocation)
{
    if (!invocation.Check())
        return nullptr;
    return CallScriptingInvocation(invocation);
}

bool CallScriptingInvocationReturningBool(ScriptingInvocationNoArgs& invocation)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // The class is compared before unboxing, since the result may be a box of another type: a
    // method returning the integer 1 gives false, not true.
    return exception == nullptr && result != nullptr && result->klass == Script::ClassOf<bool>() &&
           Script::Unbox<bool>(result);
}

void AdjustArgumentsToMethod(ScriptingInvocation& invocation)
{
    if (invocation.method == nullptr)
        return;
    int parameters = ScriptingMethodGetParameterCount(invocation.method);
    // Cuts from the end: three arguments for a method with one parameter leave the first. Too few
    // arguments stay as they are, and Check still fails for them.
    if (parameters < invocation.arguments.count)
        invocation.arguments.count = parameters;
}

void LogCaughtScriptingException(int logContext)
{
    ScriptingExceptionPtr exception = Script::CurrentExceptionAsManaged();
    Script::ReleaseThrownException(exception);
    LogScriptingException(exception, logContext, "");
}

bool CallScriptingMethodNoArgsGeneral(ScriptingMethodPtr method, ScriptingObjectPtr object, int logContext)
{
    // The method must not be null, as it is read at once. A missing return type counts as void and
    // goes to InvokeRaw below.
    const Script::Class* returnType = method->returnType;
    if (returnType != nullptr && returnType->type.code != Script::kTypeVoid)
    {
        ScriptingInvocationNoArgs invocation(method);
        invocation.object = object;
        invocation.logContext = logContext;
        CallScriptingInvocation(invocation);
        return invocation.exception == nullptr;
    }
    try
    {
        Script::InvokeRaw(method, object, nullptr, nullptr);
        return true;
    }
    catch (...)
    {
        LogCaughtScriptingException(logContext);
        return false;
    }
}

// Out-of-line form of the inline call, for callers that do not include
// ScriptingInvocationInline.h.
bool CallScriptingMethodNoArgs(ScriptingMethodPtr method, ScriptingObjectPtr object, int logContext)
{
    return CallScriptingMethodNoArgsInline(method, object, logContext);
}

bool CallScriptingMethodNoArgsInto(ScriptingMethodPtr method, ScriptingObjectPtr object, int logContext, void* result)
{
    return CallScriptingMethodNoArgsIntoInline(method, object, logContext, result);
}
