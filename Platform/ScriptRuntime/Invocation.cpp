/*
 * Calls managed methods from native code and reads the thread's shadow stack for traces. Invoke
 * wraps InvokeOrThrow and hands exceptions back through an out parameter; InvokeOrThrow converts
 * arguments and boxes the result; InvokeRaw makes the checks and runs the method's invoker inside
 * a FrameScope. CaptureFrames supplies the frames for the trace text that Throw records.
 */
#include "Platform/ScriptRuntime/Invocation.h"

#include <alloca.h>
#include <cstdio>
#include <cstring>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"

namespace Script
{
constinit thread_local ShadowStack t_ShadowStack;

namespace
{
constexpr int kMaxFrames = ShadowStack::kMaxFrames;

// A value-type parameter needs a box of exactly that class: null throws, and so does a boxed value
// of another numeric type, as nothing is widened. A reference parameter accepts null.
void* ConvertArgument(const Class* parameter, void* argument)
{
    System::Object* object = static_cast<System::Object*>(argument);
    if (parameter->valueType)
    {
        if (object == nullptr || object->klass != parameter)
            ThrowNew<System::ArgumentException>("Object of the wrong type was passed for a value-type parameter.");
        return Unbox(object);
    }
    if (object != nullptr && !IsInstance(object, parameter))
        ThrowNew<System::ArgumentException>("Object of the wrong type was passed for a parameter.");
    return argument;
}
} // namespace

int CaptureFrames(const Method** frames, int capacity, int skip)
{
    const ShadowStack& stack = t_ShadowStack;
    // Depth can exceed kMaxFrames, so it is clamped before indexing. With depth 5 and skip 1, top
    // is 3 and frames 3, 2, 1, 0 come out, newest first; with skip 5 none do.
    int top = (stack.depth < kMaxFrames ? stack.depth : kMaxFrames) - 1 - skip;
    int count = 0;
    for (int i = top; i >= 0 && count < capacity; --i)
        frames[count++] = stack.frames[i];
    return count;
}

void AppendStackTraceText(void (*append)(const char* text, void* userData), void* userData, int skip)
{
    const Method* frames[kMaxFrames];
    int count = CaptureFrames(frames, kMaxFrames, skip);
    for (int i = 0; i < count; ++i)
    {
        const Method* method = frames[i];
        char line[1024] = "at ";
        AppendFullName(method->klass, line, sizeof(line));
        size_t used = strlen(line);
        snprintf(line + used, sizeof(line) - used, ":%s(", method->name);
        for (size_t p = 0; p < method->parameters.size(); ++p)
        {
            if (p > 0)
                strncat(line, ", ", sizeof(line) - strlen(line) - 1);
            // A null parameter type leaves its place in the list empty.
            if (method->parameters[p] != nullptr)
                AppendFullName(method->parameters[p], line, sizeof(line));
        }
        strncat(line, ")\n", sizeof(line) - strlen(line) - 1);
        append(line, userData);
    }
}

void InvokeRaw(const Method* method, void* self, void** args, void* result)
{
    if (method == nullptr)
        ThrowNew<System::ArgumentNullException>("Value cannot be null.");
    bool isStatic = MethodIsStatic(method);
    if (!isStatic && self == nullptr)
        ThrowNew<System::NullReferenceException>("Object reference not set to an instance of an object.");
    // Only a method without an invoker is looked up in the object's class; one that has an invoker
    // runs as given, even if a subclass overrides it.
    if (method->invoker == nullptr && !isStatic)
        method = GetVirtualMethod(static_cast<System::Object*>(self)->klass, method);
    if (method->invoker == nullptr)
        ThrowNew(ClassOf<System::MissingMethodException>(), "Method '%s.%s' has no implementation.", method->klass->name,
                 method->name);
    FrameScope frame(method);
    method->invoker(method, self, args, result);
}

System::Object* InvokeOrThrow(const Method* method, void* self, void** args, bool convert)
{
    if (method == nullptr)
        ThrowNew<System::ArgumentNullException>("Value cannot be null.");
    size_t count = method->parameters.size();
    if (convert && count > 0)
    {
        // alloca memory lasts until InvokeOrThrow returns, so the array is still valid during
        // InvokeRaw; a helper function could not hand it back. When args is null, each parameter
        // is converted from null.
        void** converted = static_cast<void**>(alloca(count * sizeof(void*)));
        for (size_t i = 0; i < count; ++i)
            converted[i] = ConvertArgument(method->parameters[i], args ? args[i] : nullptr);
        args = converted;
    }
    const Class* returnType = method->returnType;
    if (returnType == nullptr || returnType->type.code == kTypeVoid)
    {
        InvokeRaw(method, self, args, nullptr);
        return nullptr;
    }
    size_t size = returnType->valueType ? returnType->valueSize : sizeof(void*);
    alignas(16) unsigned char small[64];
    // A 12-byte value fits in small, a 96-byte one goes to alloca, and a reference result takes
    // one pointer.
    void* buffer = size <= sizeof(small) ? small : alloca(size);
    memset(buffer, 0, size);
    InvokeRaw(method, self, args, buffer);
    return Box(returnType, buffer);
}

// A null result may mean void, a null reference or a failure, so callers tell them apart by
// *exception. The exception argument itself must not be null.
System::Object* Invoke(const Method* method, void* self, void** args, System::Exception** exception, bool convert)
{
    *exception = nullptr;
    try
    {
        return InvokeOrThrow(method, self, args, convert);
    }
    catch (...)
    {
        *exception = CurrentExceptionAsManaged();
        // From here the ring no longer pins the exception, so the caller's pointer has to keep it
        // reachable.
        ReleaseThrownException(*exception);
        return nullptr;
    }
}
} // namespace Script
