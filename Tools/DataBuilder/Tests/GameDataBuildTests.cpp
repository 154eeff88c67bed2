#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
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
#include "Tools/DataBuilder/Corlith/CorlithData.h"
#include "Runtime/Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Foundation/Utilities/PlatformServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESDeviceTestSetup.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Game/Corlith/Screens/MenuScreens.h"
#include "Game/Corlith/PlayModes/ResultLogic.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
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
        if (s_Game == nullptr)
            s_Game = new BuiltGame(); // lives as long as the engine started on it
        return *s_Game;
    }
    static bool StartedHere() { return s_Game != nullptr && s_Game->m_Started; }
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
    static inline BuiltGame* s_Game = nullptr;
    TemporaryFolder m_Folder;
    std::string m_Output;
    bool m_Started = false;
};

// The engine goes down as the player's does, before the process's exit handlers.
class BuiltGameEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (BuiltGame::StartedHere())
            PlayerCleanup(true, true);
    }
};
const ::testing::Environment* const kBuiltGameEnvironment = ::testing::AddGlobalTestEnvironment(new BuiltGameEnvironment);

class GameData : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(BuiltGame::Get().Started()) << BuiltGame::Get().Output(); }

    // Loads the level by name as the game's scene changes do (its objects awake, no frame run yet).
    static void LoadByName(const std::string& name)
    {
        ZE::Application::LoadLevel(Script::NewString(name.c_str()));
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    }
    static ::GameObject* Find(const char* name)
    {
        ZE::GameObject* found = ZE::GameObject::Find(Script::NewString(name));
        return found != nullptr ? static_cast<::GameObject*>(ScriptingObjectToObject(found)) : nullptr;
    }
};

// Every game object of the scene as "parent/child: Component, Component...", the behaviours by their
// script class.
std::multiset<std::string> SceneObjects(const std::set<InstanceID>& leaveOut = {})
{
    DynamicArray<InstanceID> all(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassID(GameObject), &all, false);
    std::multiset<std::string> described;
    for (InstanceID id : all)
    {
        auto* gameObject = static_cast<::GameObject*>(Object::IDToPointerNoLock(id));
        if (gameObject == nullptr || gameObject->IsPersistent() || leaveOut.count(id) != 0)
            continue;
        std::string path = gameObject->GetName();
        for (Transform* parent = gameObject->GetTransform().GetParent(); parent != nullptr; parent = parent->GetParent())
            path = std::string(parent->GetGameObject().GetName()) + "/" + path;
        std::vector<std::string> components;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Component* component = gameObject->GetComponentPtrAtIndex(i))
            {
                auto* behaviour = ObjectCast<ScriptBehaviour>(component);
                components.push_back(behaviour != nullptr && behaviour->GetScriptClass() != nullptr
                                         ? ScriptingClassGetName(behaviour->GetScriptClass())
                                         : component->GetClassName());
            }
        std::sort(components.begin(), components.end());
        for (const std::string& component : components)
            path += " " + component;
        described.insert(path);
    }
    return described;
}

std::set<InstanceID> AllGameObjectIDs()
{
    DynamicArray<InstanceID> all(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassID(GameObject), &all, false);
    return std::set<InstanceID>(all.begin(), all.end());
}

// Each scene of the game loads by its name, and holds every object of its recipe with the same
// components (its controller among them); what its behaviours made in their first frame may come on top.
TEST_F(GameData, EveryContentSceneLoadsByNameWithTheObjectsOfItsRecipe)
{
    BuildSettings& build = GetBuildSettings();
    EXPECT_EQ(build.GetLevelName(0), EngineString(std::string(Corlith::Content::kStartupScene).c_str()));
    for (const Corlith::Content::SceneSource& scene : Corlith::Content::Scenes())
    {
        if (scene.name == "Empty" || scene.name == Corlith::Content::kStartupScene)
            continue;
        const std::string name(scene.name);
        SCOPED_TRACE(name);
        EXPECT_GE(build.GetLevelIndexFromName(EngineString(name.c_str())), 0);
        LoadByName(name);
        EXPECT_EQ(std::string(GetLoadedLevelName().c_str()), name);
        const std::multiset<std::string> loaded = SceneObjects();

        // The recipe again, in memory beside the loaded level, then gone.
        const std::set<InstanceID> before = AllGameObjectIDs();
        scene.build();
        const std::multiset<std::string> expected = SceneObjects(before);
        for (InstanceID id : AllGameObjectIDs())
            if (before.count(id) == 0)
                if (auto* made = static_cast<::GameObject*>(Object::IDToPointerNoLock(id)))
                    if (made->GetTransform().GetParent() == nullptr)
                        DestroyObjectImmediate(made);
        EXPECT_FALSE(expected.empty());
        std::vector<std::string> missing;
        std::set_difference(expected.begin(), expected.end(), loaded.begin(), loaded.end(), std::back_inserter(missing));
        std::string listed;
        for (const std::string& line : missing)
            listed += "\n  " + line;
        EXPECT_TRUE(missing.empty()) << "missing:" << listed;
        PlayerLoop(true, true);
    }
}

// A prefab as "path: components" lines of its hierarchy.
std::multiset<std::string> HierarchyOf(::GameObject& root, const std::string& prefix = "")
{
    std::multiset<std::string> described;
    std::string line = prefix + root.GetName();
    std::vector<std::string> components;
    for (int i = 0; i < root.GetComponentCount(); ++i)
        if (Component* component = root.GetComponentPtrAtIndex(i))
        {
            auto* behaviour = ObjectCast<ScriptBehaviour>(component);
            components.push_back(behaviour != nullptr && behaviour->GetScriptClass() != nullptr
                                     ? ScriptingClassGetName(behaviour->GetScriptClass())
                                     : component->GetClassName());
        }
    std::sort(components.begin(), components.end());
    for (const std::string& component : components)
        line += " " + component;
    described.insert(line);
    Transform& transform = root.GetTransform();
    for (int i = 0; i < transform.GetChildCount(); ++i)
        described.merge(HierarchyOf(transform.GetChildPtr(i)->GetGameObject(), prefix + root.GetName() + "/"));
    return described;
}

ZE::GameObject* LoadPrefab(const std::string& path)
{
    return ZE::Resources::Load<ZE::GameObject>(Script::NewString(path.c_str()));
}

::GameObject* Native(ZE::GameObject* gameObject)
{
    return gameObject != nullptr ? static_cast<::GameObject*>(ScriptingObjectToObject(gameObject)) : nullptr;
}

TEST_F(GameData, EveryContentPrefabResolvesByItsPathWithTheHierarchyOfItsRecipe)
{
    for (const Corlith::Content::PrefabSource& prefab : Corlith::Content::Prefabs())
    {
        if (prefab.path == "Empty")
            continue;
        const std::string path(prefab.path);
        SCOPED_TRACE(path);
        ::GameObject* loaded = Native(LoadPrefab(path));
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->IsPersistent());
        ::GameObject* recipe = Native(prefab.build());
        ASSERT_NE(recipe, nullptr);
        EXPECT_EQ(HierarchyOf(*loaded), HierarchyOf(*recipe));
        DestroyObjectImmediate(recipe);
    }
}

// References between objects survive the write and the read: a button's stored call to its screen's
// controller, a field naming an object of the scene, a prefab named from a scene, clips from a prefab.
TEST_F(GameData, ButtonsFieldsAndPrefabsKeepWhatTheyReferTo)
{
    LoadByName("MainMenu");
    ZE::GameObject* begin = ZE::GameObject::Find(Script::NewString("BeginButton"));
    ZE::GameObject* controller = ZE::GameObject::Find(Script::NewString("MainMenuController"));
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(controller, nullptr);
    ZE::UI::Button::ButtonClickedEvent* clicked = begin->GetComponent<ZE::UI::Button>()->get_onClick();
    ASSERT_EQ(clicked->GetPersistentEventCount(), 1);
    ZE::Events::PersistentCall* call = clicked->m_PersistentCalls->m_Calls->get_Item(0);
    EXPECT_EQ(call->get_target(), static_cast<ZE::Object*>(controller->GetComponent<Corlith::MainMenuLogic>()));
    EXPECT_EQ(std::string(Script::ToUTF8(call->get_methodName()).c_str()), "BeginButton");
    EXPECT_EQ(call->get_mode(), ZE::Events::kModeVoid);
    EXPECT_NE(clicked->FindMethod(call), nullptr);

    LoadByName("CharacterSelect");
    auto* select = ZE::GameObject::Find(Script::NewString("CharacterSelectController"))->GetComponent<Corlith::CharacterSelectLogic>();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->headCellPrefab, LoadPrefab("CharacterCell"));
    ASSERT_NE(select->characterPanel, nullptr);
    EXPECT_EQ(std::string(Script::ToUTF8(select->characterPanel->get_gameObject()->get_name()).c_str()), "CharacterPanel");

    LoadByName("ViewPrizes");
    auto* table = ZE::GameObject::Find(Script::NewString("PrizeList"))->GetComponent<Corlith::Table>();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->contentPanel, nullptr);
    EXPECT_EQ(table->contentPanel->get_transform()->get_parent(), table->get_transform());

    LoadByName("Result");
    auto* result = ZE::GameObject::Find(Script::NewString("ResultController"))->GetComponent<Corlith::ResultLogic>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->coinPrefab, LoadPrefab("TipCoinPrefab"));

    // The sound store names every clip the game plays.
    auto* sounds = LoadPrefab("Sounds")->GetComponent<Corlith::SoundStore>();
    ASSERT_NE(sounds, nullptr);
    ASSERT_NE(sounds->clips, nullptr);
    std::set<std::string> clipNames;
    for (int32_t i = 0; i < sounds->clips->get_Length(); ++i)
        if (auto* clip = sounds->clips->At<ZE::AudioClip*>(i))
            clipNames.insert(Script::ToUTF8(clip->get_name()).c_str());
    for (const CorlithData::ClipRecipe& recipe : CorlithData::Clips())
        EXPECT_EQ(clipNames.count(std::string(recipe.name)), 1u) << recipe.name;
}
} // namespace
