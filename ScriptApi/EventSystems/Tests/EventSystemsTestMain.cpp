#include <gtest/gtest.h>

#include "ScriptApi/EventSystems/EventSystemsModule.h"
#include "ScriptApi/EventSystems/Tests/EventTestScripts.h"
#include "ScriptApi/Tests/Behaviours/ScriptTestEnvironment.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The engine's test list plus this module, started through its descriptor.
    StartScriptEngineForTests(&kEventSystemsModule);
    EventTests::RegisterEventTestScripts();
    return RUN_ALL_TESTS();
}
