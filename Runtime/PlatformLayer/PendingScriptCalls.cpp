#include "Runtime/PlatformLayer/PendingScriptCalls.h"

#include <deque>
#include <mutex>
#include <string>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
struct PendingScriptCall
{
    std::string nameSpace;
    std::string className;
    std::string methodName;
    bool hasArgument = false;
    int32_t argument = 0;
};

// Only static methods: a queued call has no object to be called on.
constexpr int kStaticMethodsOnly = 2;

std::mutex gLock;
std::deque<PendingScriptCall>& Queue()
{
    // Never destroyed: a call may be queued while the process exits.
    static std::deque<PendingScriptCall>& queue = *new std::deque<PendingScriptCall>();
    return queue;
}

bool Enqueue(const char* nameSpace, const char* className, const char* methodName, bool hasArgument, int32_t argument)
{
    if (nameSpace == nullptr || className == nullptr || methodName == nullptr || *className == '\0' ||
        *methodName == '\0')
    {
        ZANTH_LOG_ERROR("A pending script call needs a class and a method name; it is dropped");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (Queue().size() < size_t(kPendingScriptCallCapacity))
        {
            Queue().push_back({nameSpace, className, methodName, hasArgument, argument});
            return true;
        }
    }
    ZANTH_LOG_ERROR("The queue of pending script calls is full (%d calls): %s.%s.%s is dropped",
                    kPendingScriptCallCapacity, nameSpace, className, methodName);
    return false;
}
} // namespace

bool QueuePendingScriptCall(const char* nameSpace, const char* className, const char* methodName)
{
    return Enqueue(nameSpace, className, methodName, false, 0);
}

bool QueuePendingScriptCall(const char* nameSpace, const char* className, const char* methodName, int32_t argument)
{
    return Enqueue(nameSpace, className, methodName, true, argument);
}

void DeliverPendingScriptCall()
{
    PendingScriptCall call;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (Queue().empty())
            return;
        call = std::move(Queue().front());
        Queue().pop_front();
    }
    ScriptingClassPtr klass =
        FindScriptingClassInAssemblies("ZanthEngine.dll", call.nameSpace.c_str(), call.className.c_str());
    ScriptingMethodPtr method = klass != nullptr ? FindScriptingMethodWithFlags(klass, call.methodName.c_str(),
                                                                                call.hasArgument ? 1 : 0,
                                                                                kStaticMethodsOnly)
                                                 : nullptr;
    if (method == nullptr)
    {
        ZANTH_LOG_ERROR("Pending script call: %s.%s has no static method %s taking %s; the call is dropped",
                        call.nameSpace.c_str(), call.className.c_str(), call.methodName.c_str(),
                        call.hasArgument ? "one integer" : "no argument");
        return;
    }
    ScriptingInvocation invocation(method);
    if (call.hasArgument)
        invocation.arguments.AddInt(call.argument);
    CallScriptingInvocation(invocation);
}

int GetPendingScriptCallCount()
{
    std::lock_guard<std::mutex> lock(gLock);
    return int(Queue().size());
}

void ClearPendingScriptCalls()
{
    std::lock_guard<std::mutex> lock(gLock);
    Queue().clear();
}
