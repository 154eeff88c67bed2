// The pass entry points the engine calls by name, run through real OnGUI passes of a behaviour.

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Foundation/Testing/LogCapture.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/Tests/IMGUITestEnvironment.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUIPassApi.h"
#include "ScriptApi/IMGUI/ScriptIMGUIModule.h"
#include "ScriptApi/InputApi.h"

namespace
{
const bool kGUIPassModulesListed = (IMGUITestExtraModules().push_back(&kScriptIMGUIModule), true);

std::string GUIPassRaised(void (*action)())
{
    try
    {
        action();
    }
    catch (System::Exception* exception)
    {
        return Script::ToUTF8(exception->get_Message()).c_str();
    }
    return "";
}
} // namespace

TEST(GUIPass, OnlyAnExitGUIExceptionEndsAPassQuietly)
{
    GUIWorld world;
    using ZanthEngine::ExitGUIException;
    using ZanthEngine::GUIPass::EndGUIFromException;
    EXPECT_FALSE(EndGUIFromException(nullptr));
    EXPECT_TRUE(EndGUIFromException(Script::NewException<ExitGUIException>("")));
    EXPECT_TRUE(EndGUIFromException(
        Script::NewException<System::ArgumentException>("outer", Script::NewException<ExitGUIException>(""))));
    EXPECT_FALSE(EndGUIFromException(Script::NewException<System::ArgumentException>("plain")));

    // Through a real pass: the exit is silent, any other exception is reported.
    bool exit = true;
    world.AddGUIBehaviour("Thrower", [&] {
        if (exit)
            Script::Throw(Script::NewException<ExitGUIException>(""));
        Script::ThrowNew<System::ArgumentException>("broken");
    });
    {
        LogCapture log;
        world.Repaint();
        EXPECT_EQ(log.Count(), 0u);
    }
    exit = false;
    LogCapture log;
    world.Repaint();
    EXPECT_NE(log.Count(), 0u);
}

TEST(GUIPass, GUICallsNeedAnOnGUIPassWhichSeesTheOneMasterEvent)
{
    GUIWorld world;
    EXPECT_EQ(GUIPassRaised(&ZanthEngine::GUIPass::CheckOnGUI), "You can only call GUI functions from inside OnGUI.");
    std::vector<ZanthEngine::Event*> seen;
    std::vector<int32_t> types;
    std::string inside = "not run";
    world.AddGUIBehaviour("Watcher", [&] {
        inside = GUIPassRaised(&ZanthEngine::GUIPass::CheckOnGUI);
        seen.push_back(ZanthEngine::Event::get_current());
        types.push_back(ZanthEngine::Event::get_current()->get_rawType());
    });
    world.Queue(GUIWorld::Event(kEventMouseDown, 5, 5));
    world.ProcessEvents();
    world.Repaint();
    EXPECT_EQ(inside, "");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), seen.back());
    EXPECT_EQ(seen.front(), ZanthEngine::Event::s_MasterEvent);
    EXPECT_EQ(types.back(), kEventRepaint);
    EXPECT_NE(std::find(types.begin(), types.end(), kEventMouseDown), types.end());
}

TEST(GUIPass, ControlsKeepTheirIdsFromPassToPass)
{
    GUIWorld world;
    using ZanthEngine::GUIUtility;
    std::vector<std::vector<int32_t>> passes;
    world.AddGUIBehaviour("Ids", [&] {
        const ZanthEngine::Rect where(0, 0, 10, 10);
        passes.push_back({GUIUtility::GetControlID(7, 1), GUIUtility::GetControlID(2, where),
                          GUIUtility::GetControlID(7, 1)});
    });
    world.Repaint();
    world.Repaint();
    ASSERT_GE(passes.size(), 2u);
    EXPECT_EQ(passes.front(), passes.back());
    EXPECT_NE(passes.front()[0], passes.front()[2]);
    GUIUtility::set_hotControl(passes.front()[1]);
    EXPECT_EQ(GUIUtility::get_hotControl(), passes.front()[1]);
    GUIUtility::set_hotControl(0);
}
