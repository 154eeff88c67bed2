#include <gtest/gtest.h>

#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UICollections/UICollectionsModule.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The engine's test list plus this module, started through its descriptor.
    StartScriptEngineForTests(&kUICollectionsModule);
    return RUN_ALL_TESTS();
}
