#include <gtest/gtest.h>

#include "Runtime/Input/InputModule.h"
#include "ScriptApi/Analytics/AnalyticsModule.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The engine's test list plus input (the observer reads touches) and this module, started through
    // its descriptor.
    static const EngineModule* const kAnalyticsTestModules[] = {&kInputModule, &kAnalyticsModule};
    StartScriptEngineForTests(kAnalyticsTestModules);
    return RUN_ALL_TESTS();
}
