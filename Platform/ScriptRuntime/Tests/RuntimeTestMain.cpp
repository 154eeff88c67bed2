#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/Tests/TestClasses.h"

#if defined(__SANITIZE_ADDRESS__)
// The collector scans thread stacks: locals must stay on the real stack, not in the sanitizer's
// heap-allocated fake frames.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif

// The runtime starts on the main thread before any test runs.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!Script::Initialize())
        return 1;
    Tests::RegisterTestClasses();
    return RUN_ALL_TESTS();
}
