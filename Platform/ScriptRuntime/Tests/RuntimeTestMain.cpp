#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/Testing/SanitizerOptions.h"
#include "Platform/ScriptRuntime/Tests/TestClasses.h"

// The runtime starts on the main thread before any test runs.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!Script::Initialize())
        return 1;
    Tests::RegisterTestClasses();
    return RUN_ALL_TESTS();
}
