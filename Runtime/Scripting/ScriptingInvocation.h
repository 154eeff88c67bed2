#pragma once

// The one path by which engine code calls a managed method. An invocation is a plain value built on
// the stack for one call (it holds managed references: never keep one on the heap). An exception
// escaping the method is caught, logged (unless logException is false) with the engine object named
// by logContext, and kept in the invocation; the call returns null and the engine goes on.

#include "Platform/ScriptRuntime/ShadowStack.h"
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptingInvocationNoArgs
{
public:
    ScriptingMethodPtr method = nullptr;
    ScriptingObjectPtr object = nullptr; // null for a static method
    int logContext = 0;                  // instance id of the engine object the call is made for
    bool logException = true;
    ScriptingExceptionPtr exception = nullptr; // set when the last call raised

    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethodPtr m) : method(m) {}

    // Calls the method; returns its result (null for void or on failure). *exceptionOut keeps a caught
    // exception for the caller.
    virtual ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exceptionOut);
    // Whether the call may be made.
    virtual bool Check() const { return true; }
    virtual ~ScriptingInvocationNoArgs() = default;

    // Called from inside a catch handler: keeps the thrown managed exception and logs it as Invoke does.
    void KeepCaughtException();

protected:
    ScriptingObjectPtr Finish(ScriptingObjectPtr result, ScriptingExceptionPtr* exceptionOut);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingArguments arguments;

    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethodPtr m) : ScriptingInvocationNoArgs(m) {}
    // The first method of that name (any parameter count) of the class FindScriptingClassInAssemblies
    // finds; null when the class or the method is missing.
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
    // FindScriptingMethod (class, name, -1); null class gives a null method.
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);

    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exceptionOut) override;
    // True when the method's parameter count equals the argument count.
    bool Check() const override;
};

// Invoke with a local exception slot. A void method without parameters on an object is called here,
// straight through its plain invoker, as every Invoke would call it (an argument list changes nothing
// for it); any other call goes through Invoke.
inline ScriptingObjectPtr CallScriptingInvocation(ScriptingInvocationNoArgs& invocation)
{
    ScriptingMethodPtr method = invocation.method;
    Script::PlainInvoker plain = method != nullptr ? Script::GetPlainInvoker(method) : nullptr;
    if (plain != nullptr && invocation.object != nullptr) [[likely]]
    {
        try
        {
            Script::FrameScope frame(method);
            plain(invocation.object);
        }
        catch (...)
        {
            invocation.KeepCaughtException();
        }
        return nullptr;
    }
    ScriptingExceptionPtr exception = nullptr;
    return invocation.Invoke(&exception);
}
// Null without calling when Check fails.
ScriptingObjectPtr CallScriptingInvocationChecked(ScriptingInvocationNoArgs& invocation);
// True only when nothing escaped and the result is a boxed true.
bool CallScriptingInvocationReturningBool(ScriptingInvocationNoArgs& invocation);
// Drops the arguments the method has no parameters for.
void AdjustArgumentsToMethod(ScriptingInvocation& invocation);

// The per-frame path: calls a method without arguments on the object, dropping its result. A method
// returning void is called straight through its invoker; an exception is caught and logged with the
// context object as above. True when nothing escaped.
bool CallScriptingMethodNoArgs(ScriptingMethodPtr method, ScriptingObjectPtr object, int logContext);
// The same for any return type: the unboxed result is stored at result (a bool, a reference, a value of
// the return type's size; null for void). False when an exception escaped (it is logged).
bool CallScriptingMethodNoArgsInto(ScriptingMethodPtr method, ScriptingObjectPtr object, int logContext, void* result);
