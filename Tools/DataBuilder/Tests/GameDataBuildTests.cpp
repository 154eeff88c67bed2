#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/PlayerModules.h"
#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Screens/MainMenuLogic.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Foundation/Testing/ChildProcess.h"
#include "Runtime/Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Foundation/Utilities/PlatformServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESDeviceTestSetup.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/ZanthEvents.h"

namespace ZE = ZanthEngine;

namespace
{
// The game's data built by the tool into a folder laid out as a player's, and the player's engine
// started on it in this process, as the player starts it.
class BuiltGame
{
public:
    static BuiltGame& Get()
    {
        static BuiltGame* game = new BuiltGame(); // lives as long as the engine started on it
        return *game;
    }
    bool Started() const { return m_Started; }
    const std::string& Output() const { return m_Output; }

private:
    BuiltGame()
    {
        const std::string data = m_Folder.Path("Data");
        const ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " " + data);
        m_Output = built.output;
        if (built.exitCode != 0)
            return;
        SetApplicationFolderRoot(m_Folder.Path("user"));
        m_Started = PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount) &&
                    PlayerInitEngineNoGraphics(EngineString(data.c_str()), EngineString(m_Folder.Path().c_str()));
        if (m_Started)
        {
            if (GfxDeviceGLES30* device = EnsureGLES30Device())
                SetGfxDevice(device);
            m_Started = PlayerInitEngineGraphics();
        }
        if (m_Started)
            PlayerLoadFirstLevel();
    }
    TemporaryFolder m_Folder;
    std::string m_Output;
    bool m_Started = false;
};

class GameData : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(BuiltGame::Get().Started()) << BuiltGame::Get().Output(); }

    // Loads the level by name as the game's scene changes do and runs a frame.
    static void LoadByName(const std::string& name)
    {
        ZE::Application::LoadLevel(Script::NewString(name.c_str()));
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        PlayerLoop(true, true);
    }
    static ::GameObject* Find(const char* name)
    {
        ZE::GameObject* found = ZE::GameObject::Find(Script::NewString(name));
        return found != nullptr ? static_cast<::GameObject*>(ScriptingObjectToObject(found)) : nullptr;
    }
};

TEST_F(GameData, EveryContentSceneIsALevelThatLoadsByName)
{
    BuildSettings& build = GetBuildSettings();
    EXPECT_EQ(build.GetLevelName(0), EngineString(std::string(Corlith::Content::kStartupScene).c_str()));
    for (const Corlith::Content::SceneSource& scene : Corlith::Content::Scenes())
    {
        if (scene.name == "Empty")
            continue;
        const std::string name(scene.name);
        SCOPED_TRACE(name);
        EXPECT_GE(build.GetLevelIndexFromName(EngineString(name.c_str())), 0);
        LoadByName(name);
        EXPECT_EQ(std::string(GetLoadedLevelName().c_str()), name);
    }
}
} // namespace
