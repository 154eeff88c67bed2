#include <gtest/gtest.h>

#include "Runtime/Foundation/Threads/MainThread.h"
#include "Runtime/Foundation/Utilities/RuntimeModules.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"

namespace
{
int ModuleCall()
{
    return 1;
}
void RegisterModuleCalls()
{
    RegisterInternalCall("Tests.Module::Call", reinterpret_cast<const void*>(&ModuleCall));
}
ScriptingTests::TestManager s_Manager;
} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The collector scans thread stacks: locals must stay on the real stack, not in the sanitizer's
// heap-allocated fake frames.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif

// The engine's start-up order: module calls are added, the runtime starts, the manager loads.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeMainThreadID();
    RegisterRuntimeModule({nullptr, &RegisterModuleCalls});
    static const char* runtimeArgs[] = {"player", "-batchmode"};
    if (!InitializeScriptingRuntime("/config", "/data", 2, runtimeArgs))
        return 1;
    SetScriptingManagerAccess(&s_Manager);
    ScriptingTests::RegisterTestClasses();
    return RUN_ALL_TESTS();
}
