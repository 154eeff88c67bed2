/*
 * Brings up the engine modules, the scripting runtime and the test classes, then runs the
 * registered tests and returns their result as the exit code.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/Testing/SanitizerOptions.h"
#include "Foundation/Threads/MainThread.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingModule.h"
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
    RegisterInternalCall("Tests.Module::Call", &ModuleCall);
}
const EngineModule kScriptingTestModule = {.name = "ScriptingTests", .registerInternalCalls = &RegisterModuleCalls};
// Has static lifetime because the access layer is given its address for the whole run.
ScriptingTests::TestManager s_Manager;
} // namespace

// The engine's start-up order: module calls are added, the runtime starts, the manager loads.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeMainThreadID();
    static const EngineModule* const kModules[] = {&kFoundationModule, &kScriptingModule, &kScriptingTestModule};
    // The count must match the entries of kModules.
    StartEngineModules(kModules, 3);
    static const char* runtimeArgs[] = {"player", "-batchmode"};
    // A runtime that does not start ends the process with 1 before any test runs.
    if (!InitializeScriptingRuntime("/config", "/data", 2, runtimeArgs))
        return 1;
    // Installed before the classes are registered, since registration ends with a lookup through
    // the assemblies.
    SetIScriptingManagerAccess(&s_Manager);
    ScriptingTests::RegisterTestClasses();
    return RUN_ALL_TESTS();
}
