#include <gtest/gtest.h>

#include "ScriptApi/EventSystems/EventSystemsModule.h"
#include "ScriptApi/Tests/Behaviours/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"
#include "ScriptApi/UI/UIGraphicsModule.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The engine's test list plus the event system and this module, started through its descriptor.
    StartScriptEngineForTests(&kEventSystemsModule, &kUIGraphicsModule);
    UITests::RegisterUITestScripts();
    return RUN_ALL_TESTS();
}
