#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/Metadata.h"
#include "Runtime/Foundation/Threads/MainThread.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptApi/MathValueTypes.h"

#if defined(__SANITIZE_ADDRESS__)
// The collector scans thread stacks: locals must stay on the real stack.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeMainThreadID();
    static const char* runtimeArgs[] = {"player", "-batchmode"};
    if (!InitializeScriptingRuntime("/config", "/data", 2, runtimeArgs))
        return 1;
    ZanthEngine::RegisterMathValueTypes(Script::CreateImage("ZanthEngine.dll"));
    return RUN_ALL_TESTS();
}
