/*
 * Prepares the process before any test runs: the main thread id comes first, then the scripting
 * runtime, then the classes the tests create, registered in one image. If the runtime does not
 * start, it returns 1 without running a test.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Testing/SanitizerOptions.h"
#include "Foundation/Threads/MainThread.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/GUIStateObjects.h"
#include "ScriptApi/MathValueTypes.h"


int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeMainThreadID();
    static const char* runtimeArgs[] = {"player", "-batchmode"};
    if (!InitializeScriptingRuntime("/config", "/data", 2, runtimeArgs))
        return 1;
    Script::Image* image = Script::CreateImage("ZanthEngine.dll");
    ZanthEngine::RegisterMathValueTypes(image);
    ZanthEngine::RegisterApplicationServices(image);
    ZanthEngine::RegisterGUIStateObjects(image);
    return RUN_ALL_TESTS();
}
