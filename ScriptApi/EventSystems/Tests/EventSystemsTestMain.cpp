#include <gtest/gtest.h>

#include "Runtime/Input/InputModule.h"
#include "ScriptApi/EventSystems/EventSystemsModule.h"
#include "ScriptApi/EventSystems/Tests/EventTestScripts.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The engine's test list plus the input manager and this module, started through their descriptors.
    StartScriptEngineForTests(&kInputModule, &kEventSystemsModule);
    EventTests::RegisterEventTestScripts();
    return RUN_ALL_TESTS();
}
