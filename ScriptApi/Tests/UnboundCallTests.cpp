#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"

namespace
{
int32_t SeventhLayer(System::String*)
{
    return 7;
}
} // namespace

// This binary registers none of the object bindings: the engine API's members find no native function.
TEST(UnboundInternalCall, RaisesAMissingMethodExceptionUntilTheCallIsRegistered)
{
    std::string raised;
    try
    {
        ZanthEngine::LayerMask::NameToLayer(Script::NewString("Water"));
    }
    catch (System::Exception* exception)
    {
        raised = std::string(exception->klass->name) + ": " + Script::ToUTF8(exception->get_Message()).c_str();
    }
    EXPECT_EQ(raised, "MissingMethodException: The internal call 'ZanthEngine.LayerMask::NameToLayer(System.String)' is "
                      "not registered.");
    // The failed lookup was not kept: the member finds the function once it is there.
    Script::RegisterInternalCall("ZanthEngine.LayerMask::NameToLayer", &SeventhLayer);
    EXPECT_EQ(ZanthEngine::LayerMask::NameToLayer(Script::NewString("Water")), 7);
}
