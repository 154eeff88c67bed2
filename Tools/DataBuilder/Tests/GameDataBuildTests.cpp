#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Textures/Testing/PictureFiles.h"

#include "Classes/PlayerModules/PlayerModules.h"
#include "Game/Corlith/Services/Data.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/GameSpriteNames.h"
#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Maze/TextLabel.h"
#include "Game/GlyphKit/GlyphText.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Game/Corlith/Screens/MainMenuLogic.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Tools/DataBuilder/Corlith/CorlithData.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Game/Corlith/Screens/CharacterSelectLogic.h"
#include "Game/Corlith/PlayModes/ResultLogic.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Wire/MazeLimits.h"
#include "Game/Backend/GSValue.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Runtime/Textures/ScreenManager.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UIApi.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Slider.h"
#include "ScriptApi/ZanthEvents.h"

namespace ZE = ZanthEngine;

namespace
{
constexpr int kFrameWidth = 320, kFrameHeight = 480;

// The game's data built by the tool into a folder laid out as a player's, and the player's engine
// started on it in this process, as the player starts it.
class BuiltGame
{
public:
    static BuiltGame& Get()
    {
        if (s_Game == nullptr)
        {
            s_Game = new BuiltGame(); // lives as long as the engine started on it
            // its folder does not: nothing else would delete the built game at exit
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(s_Game->m_Folder.Path(), ignored);
            });
        }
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
        SetTestGLContextSize(kFrameWidth, kFrameHeight);
        m_Started = PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount) &&
                    PlayerInitEngineNoGraphics(EngineString(data.c_str()), EngineString(m_Folder.Path().c_str()));
        if (m_Started)
        {
            // The headless context stands for the screen: the canvases take its size.
            if (GfxDeviceGLES30* device = EnsureGLES30Device())
            {
                SetGfxDevice(device);
                device->SetViewport(0, 0, kFrameWidth, kFrameHeight);
                GetRenderManager().SetWindowRect(Rectf(0, 0, float(kFrameWidth), float(kFrameHeight)));
            }
            m_Started = PlayerInitEngineGraphics();
        }
        if (!m_Started)
            return;
        PlayerLoadFirstLevel();
        // A fixed frame time; the start-up scene's first frame hands over to the game's first scene,
        // after which the tests load the scenes they look at.
        GetTimeManager().SetCaptureFrameRate(30);
        for (int frame = 0; frame < 10 && GetLoadedLevelName() == EngineString("Main"); ++frame)
            PlayerLoop(true, true);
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

// The object's components by their class names (a script by its script class), sorted, each after a space.
std::string ComponentNames(::GameObject& gameObject)
{
    std::vector<std::string> components;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
        {
            auto* behaviour = ObjectCast<ScriptBehaviour>(component);
            components.push_back(behaviour != nullptr && behaviour->GetScriptClass() != nullptr
                                     ? ScriptingClassGetName(behaviour->GetScriptClass())
                                     : component->GetClassName());
        }
    std::sort(components.begin(), components.end());
    std::string names;
    for (const std::string& component : components)
        names += " " + component;
    return names;
}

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
        described.insert(path + ComponentNames(*gameObject));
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
    described.insert(prefix + root.GetName() + ComponentNames(root));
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
    // a slider's stored call keeps its target as a button's does
    ASSERT_NE(select->skinSlider, nullptr);
    ZE::Events::ZanthEventBase* changed = select->skinSlider->get_onValueChanged();
    ASSERT_EQ(changed->GetPersistentEventCount(), 1);
    ZE::Events::PersistentCall* skinCall = changed->m_PersistentCalls->m_Calls->get_Item(0);
    EXPECT_EQ(skinCall->get_target(), static_cast<ZE::Object*>(select));
    EXPECT_EQ(std::string(Script::ToUTF8(skinCall->get_methodName()).c_str()), "SkinSliderChanged");
    EXPECT_NE(changed->FindMethod(skinCall), nullptr);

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

// The sprites of the catalogue's names, as the tool collects them from the catalogue the data holds.
GameSpriteNames CatalogueSpriteNames()
{
    const Corlith::DictPtr& catalogue = Corlith::Data::get_data();
    return catalogue != nullptr ? CollectGameSpriteNames(*catalogue) : GameSpriteNames{};
}

// Pixels of the sprite's rectangle that are not fully transparent.
int OpaquePixels(::Sprite& sprite)
{
    Texture2D* texture = sprite.GetRenderData().texture;
    if (texture == nullptr)
        return 0;
    const Rectf rect = sprite.GetRect();
    auto* managed = reinterpret_cast<ZE::Texture2D*>(ObjectToScriptingObject(texture));
    int opaque = 0;
    for (int y = int(rect.y); y < int(rect.y + rect.height); ++y)
        for (int x = int(rect.x); x < int(rect.x + rect.width); ++x)
            opaque += managed->GetPixel(x, y).a > 0.01f ? 1 : 0;
    return opaque;
}

TEST_F(GameData, EveryAtlasListsTheSpritesTheCatalogueNamesWithTheirPictures)
{
    const GameSpriteNames names = CatalogueSpriteNames();
    ASSERT_GE(names.atlases.size(), 2u); // the interface's and at least one theme's
    ASSERT_TRUE(names.atlases.count("uiAtlas"));
    for (const auto& [atlas, expected] : names.atlases)
    {
        SCOPED_TRACE(atlas);
        ZE::GameObject* prefab = LoadPrefab("Atlases/" + atlas);
        ASSERT_NE(prefab, nullptr);
        auto* store = prefab->GetComponent<Corlith::AtlasStore>();
        ASSERT_NE(store, nullptr);
        ASSERT_NE(store->sprites, nullptr);
        std::set<std::string> listed;
        for (int32_t i = 0; i < store->sprites->get_Length(); ++i)
        {
            auto* sprite = static_cast<::Sprite*>(ScriptingObjectToObject(store->sprites->At<ZE::Sprite*>(i)));
            ASSERT_NE(sprite, nullptr);
            listed.insert(sprite->GetName());
            EXPECT_GT(OpaquePixels(*sprite), 0) << sprite->GetName();
        }
        EXPECT_EQ(listed, expected);
    }
}

// A picture opaque to its edges (a floor, a wall) is opaque to its edges on the screen: its atlas clamps
// and holds its edges' colours round it, so its opaque inside covers it whole and tiles laid side by side
// hide what is behind their seams.
TEST_F(GameData, PicturesOpaqueToTheirEdgesHaveOpaqueInsidesToTheirEdges)
{
    const GameSpriteNames names = CatalogueSpriteNames();
    int whole = 0;
    for (const auto& [atlas, expected] : names.atlases)
    {
        SCOPED_TRACE(atlas);
        ZE::GameObject* prefab = LoadPrefab("Atlases/" + atlas);
        ASSERT_NE(prefab, nullptr);
        auto* store = prefab->GetComponent<Corlith::AtlasStore>();
        ASSERT_TRUE(store != nullptr && store->sprites != nullptr);
        for (int32_t i = 0; i < store->sprites->get_Length(); ++i)
        {
            auto* sprite = static_cast<::Sprite*>(ScriptingObjectToObject(store->sprites->At<ZE::Sprite*>(i)));
            Texture2D* texture = sprite->GetRenderData().texture;
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->GetWrapMode(), int(kTexWrapClamp));
            const Rectf rect = sprite->GetRect();
            const int x0 = int(rect.x), y0 = int(rect.y), x1 = int(rect.x + rect.width), y1 = int(rect.y + rect.height);
            const uint8_t* pixels = texture->GetRawImageData();
            ASSERT_NE(pixels, nullptr);
            const auto alpha = [&](int x, int y) { return pixels[(size_t(y) * size_t(texture->GetWidth()) + size_t(x)) * 4 + 3]; };
            bool opaque = true;
            for (int y = y0; y < y1 && opaque; ++y)
                for (int x = x0; x < x1 && opaque; ++x)
                    opaque = alpha(x, y) == 255;
            if (!opaque)
                continue;
            const SpriteRenderData& rd = sprite->GetRenderData();
            float ix0 = 1e9f, iy0 = 1e9f, ix1 = -1e9f, iy1 = -1e9f;
            for (const SpriteVertex& v : rd.opaqueVertices)
            {
                const float x = rd.uvTransform.x * v.pos.x + rd.uvTransform.y, y = rd.uvTransform.z * v.pos.y + rd.uvTransform.w;
                ix0 = std::min(ix0, x), iy0 = std::min(iy0, y), ix1 = std::max(ix1, x), iy1 = std::max(iy1, y);
            }
            EXPECT_TRUE(std::lround(ix0) == x0 && std::lround(iy0) == y0 && std::lround(ix1) == x1 && std::lround(iy1) == y1)
                << sprite->GetName() << ": inside " << ix0 << "," << iy0 << " - " << ix1 << "," << iy1;
            ++whole;
        }
    }
    EXPECT_GT(whole, 4) << "the themes' floors and walls";
}

// Every name the screens and the play modes look up is found: the thumbnails through the catalogue's
// own reader, the hero's frames and the look pictures under "Sprites/", each skin its own colours.
TEST_F(GameData, EverySpriteTheGameAsksForIsInTheData)
{
    const GameSpriteNames names = CatalogueSpriteNames();
    LogCapture log;
    Corlith::SpriteStore::UnloadAll();
    for (const auto& [atlas, sprites] : names.atlases)
        Corlith::SpriteStore::LoadAtlas(atlas.c_str());
    for (const auto& [atlas, sprites] : names.atlases)
        for (const std::string& sprite : sprites)
            EXPECT_NE(Corlith::SpriteStore::GetSprite(sprite.c_str()), nullptr) << sprite;
    for (const Corlith::DictPtr& item : Corlith::Data::GetItemsDataFlattenedWithFolders())
    {
        const std::string thumb = Corlith::Data::GetItemThumbName(item->Find("key")->AsString());
        if (!thumb.empty())
            Corlith::SpriteStore::GetSprite(thumb.c_str());
    }
    EXPECT_EQ(log.CountContaining("No sprite is named"), 0u);
    for (const std::string& path : names.singles)
        EXPECT_NE(ZE::Resources::Load<ZE::Sprite>(Script::NewString(path.c_str())), nullptr) << path;
    Corlith::SpriteStore::UnloadAll();

    // The look of the first character in its three skins: the same shape, other skin tones.
    const std::string prefix = Corlith::Data::GetCharacterPrefix(Corlith::Data::GetFirstCharacter());
    std::vector<ZE::Texture2D*> skins;
    for (int skin = 1; skin <= kGameSkinCount; ++skin)
    {
        ZE::Sprite* sprite = ZE::Resources::Load<ZE::Sprite>(
            Script::NewString(("Sprites/" + prefix + "HeadPartSkin" + std::to_string(skin)).c_str()));
        ASSERT_NE(sprite, nullptr);
        skins.push_back(sprite->get_texture());
    }
    int recoloured = 0, shapeChanged = 0;
    for (int y = 0; y < skins[0]->get_height(); ++y)
        for (int x = 0; x < skins[0]->get_width(); ++x)
        {
            const ZE::Color a = skins[0]->GetPixel(x, y), b = skins[1]->GetPixel(x, y), c = skins[2]->GetPixel(x, y);
            shapeChanged += (a.a != b.a || a.a != c.a) ? 1 : 0;
            recoloured += (a.a > 0 && (a.r != b.r || b.r != c.r)) ? 1 : 0;
        }
    EXPECT_EQ(shapeChanged, 0);
    EXPECT_GT(recoloured, 100);
}

// ---- the main menu's frame ----
Picture RenderFrame(bool overlays = true)
{
    Picture frame{kFrameWidth, kFrameHeight, 4, std::vector<std::uint8_t>(size_t(kFrameWidth) * kFrameHeight * 4)};
    GfxDevice& device = GetGfxDevice();
    device.InvalidateState();
    RenderTexture::SetActive(nullptr);
    device.SetViewport(0, 0, kFrameWidth, kFrameHeight);
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(kFrameWidth), float(kFrameHeight)));
    device.BeginFrame();
    RunFramePhase(FramePhase::kCameras);
    if (overlays)
        RunFramePhase(FramePhase::kOverlayCanvases);
    device.EndFrame();
    std::vector<std::uint8_t> rows(frame.pixels.size());
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GetMainFramebufferName());
    gGL.glReadPixels(0, 0, kFrameWidth, kFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const size_t stride = size_t(kFrameWidth) * 4;
    for (int y = 0; y < kFrameHeight; ++y)
        std::memcpy(frame.pixels.data() + size_t(y) * stride, rows.data() + size_t(kFrameHeight - 1 - y) * stride, stride);
    return frame;
}

// The main menu after its panels came in, drawn at 320 x 480 on Mesa's rasteriser, against
// Tests/Data/main-menu.png (ZANTH_UPDATE_REFERENCE=1 writes it again; look at it before committing).
TEST_F(GameData, TheMainMenuDrawsItsFrame)
{
    LoadByName("MainMenu");
    for (int i = 0; i < 60; ++i)
        PlayerLoop(true, true);
    const Picture shown = RenderFrame();
    int lit = 0;
    for (size_t i = 0; i + 3 < shown.pixels.size(); i += 4)
        lit += (shown.pixels[i] + shown.pixels[i + 1] + shown.pixels[i + 2]) > 60 ? 1 : 0;
    EXPECT_GT(lit, kFrameWidth * kFrameHeight / 200) << "the menu drew nothing";

    const std::string reference = std::string(ZANTH_GAMEDATA_TEST_DATA_DIR) + "/main-menu.png";
    if (std::getenv("ZANTH_UPDATE_REFERENCE") != nullptr)
    {
        ASSERT_TRUE(WritePNG(reference, shown));
    }
    const Picture expected = ReadPNG(reference, 4);
    ASSERT_EQ(expected.width, kFrameWidth) << "no reference picture at " << reference;
    ASSERT_EQ(expected.height, kFrameHeight);
    const int different = CountDifferent(shown, expected, 8);
    // Rasterisers may round an edge differently: a few pixels off.
    EXPECT_GE(different, 0);
    EXPECT_LE(different, kFrameWidth * kFrameHeight / 200);
}

// Pixels of the frame's rows [top, bottom) darker than the label's light background.
int InkedPixels(const Picture& frame, int top, int bottom)
{
    int inked = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, frame.height); ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const std::uint8_t* p = &frame.pixels[(size_t(y) * frame.width + x) * 4];
            inked += p[0] + p[1] + p[2] < 450 ? 1 : 0;
        }
    return inked;
}

// A label made by the game's label code from the built prefab, following a camera as the solve
// screen's texts do: invisible when it starts, its text drawn in the prefab's dark ink where the label
// is once it faded in.
TEST_F(GameData, TheLabelPrefabDrawsItsTextWhereTheLabelIs)
{
    LoadByName("Welcome");
    ::GameObject& eye = CreateGameObject("Label Camera", "Transform", "Camera", nullptr);
    eye.SetTag(5); // the main camera, which a label without an item follows
    eye.GetTransform().SetPosition(Vector3f(0, 0, -1000));
    auto* camera = eye.QueryComponent<::Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.5f);
    camera->SetClearFlags(::Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(1, 1, 1, 1));
    camera->SetDepth(100);

    Corlith::TextLabel label;
    label.text = "Mind the gap";
    label.textData = Corlith::Data::Parse(R"({"x": 0, "y": 2, "scale": 0.07, "maxLines": 3, "lineLength": 14})");
    label.Start();
    ::GameObject* made = Find("TextLabel(Clone)");
    ASSERT_NE(made, nullptr) << "the label is a copy of the prefab";
    EXPECT_NE(made->QueryComponent<::MeshRenderer>(), nullptr);

    // 480 / 11 pixels a unit: the label's top two units above the middle, its lines below that.
    const int top = kFrameHeight / 2 - 2 * kFrameHeight / 11;
    PlayerLoop(true, true); // the new renderer joins the scene
    EXPECT_EQ(InkedPixels(RenderFrame(false), 0, kFrameHeight), 0) << "shown before it faded in";
    label.Update();
    label.Update();
    const Picture shown = RenderFrame(false);
    EXPECT_GT(InkedPixels(shown, top, top + 40), 150) << "no text where the label is";
    EXPECT_EQ(InkedPixels(shown, 0, top - 4) + InkedPixels(shown, top + 60, kFrameHeight), 0) << "text away from the label";

    label.textObject.reset();
    DestroyObjectImmediate(&eye);
}
// ----- every text of the inbox bar and of the mission banner, whole on the screen -----------------

// A rectangle on the screen in pixels.
struct ScreenBox
{
    float left, bottom, right, top;
};

ScreenBox BoxOf(ZE::Component* part)
{
    System::Array* corners = Script::NewArray<ZE::Vector3>(4);
    Script::As<ZE::RectTransform>(part->get_transform())->GetWorldCorners(corners);
    const ZE::Vector3* c = corners->Elements<ZE::Vector3>();
    return {c[0].x, c[0].y, c[2].x, c[2].y};
}

ScreenBox Within(const ScreenBox& a, const ScreenBox& b)
{
    return {std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right), std::min(a.top, b.top)};
}

std::string Described(const ScreenBox& b)
{
    return "(" + std::to_string(int(b.left)) + ", " + std::to_string(int(b.bottom)) + ") to (" + std::to_string(int(b.right)) +
           ", " + std::to_string(int(b.top)) + ")";
}

std::string TextOf(GlyphKit::GlyphTextUI* text)
{
    return text->get_text() != nullptr ? std::string(Script::ToUTF8(text->get_text()).c_str()) : std::string();
}

// The texts under the part a player sees now: active, enabled, not empty, under no faded-out group.
std::vector<GlyphKit::GlyphTextUI*> ShownTexts(ZE::GameObject* part)
{
    std::vector<GlyphKit::GlyphTextUI*> shown;
    System::Array* texts = part->GetComponentsInternal(Script::TypeOf<GlyphKit::GlyphTextUI>(), true, true, false, false);
    for (int32_t i = 0; texts != nullptr && i < texts->get_Length(); ++i)
    {
        auto* text = texts->Elements<GlyphKit::GlyphTextUI*>()[i];
        if (text == nullptr || !text->get_enabled() || text->get_color().a == 0.0f || TextOf(text).empty())
            continue;
        float alpha = 1;
        for (ZE::Transform* t = text->get_transform(); t != nullptr; t = t->get_parent())
            if (auto* group = t->get_gameObject()->GetComponent<ZE::CanvasGroup>())
                alpha *= group->get_alpha();
        if (alpha > 0.0f)
            shown.push_back(text);
    }
    return shown;
}

// What keeps the text from being read whole inside the area: its lines past its box (cut, or spilling
// over), or its box past the area; empty when nothing does.
std::string NotWholeIn(GlyphKit::GlyphTextUI* text, const ScreenBox& area)
{
    text->ForceMeshUpdate();
    const std::string quoted = "\"" + TextOf(text) + "\" (" + Script::ToUTF8(text->get_gameObject()->get_name()).c_str() + ")";
    if (text->get_isTextTruncated())
        return quoted + " is cut to its box";
    const ZE::Rect rect = Script::As<ZE::RectTransform>(text->get_transform())->get_rect();
    if (text->get_preferredHeight() > rect.get_height() + 0.5f ||
        (!text->get_enableWordWrapping() && text->get_preferredWidth() > rect.get_width() + 0.5f))
        return quoted + " spills over its box";
    const ScreenBox box = BoxOf(text);
    if (box.left < area.left - 0.5f || box.bottom < area.bottom - 0.5f || box.right > area.right + 0.5f || box.top > area.top + 0.5f)
        return quoted + " lies at " + Described(box) + ", past " + Described(area);
    return {};
}

// The inbox bar open over the main menu with the messages the game sends and the longest the server
// keeps, each of its cells scrolled into view in turn, and the mission banner with each mission's words
// (and the level-up badge): every text lies whole in its box and its box on the screen (in the list,
// inside the list's view), on a phone's portrait screen and in a wide window.
TEST_F(GameData, TheInboxAndTheMissionBannerShowEveryTextWholeOnAPortraitAndAWideScreen)
{
    const int32_t now = Corlith::Useful::CurrentTimestamp();
    const std::string tip = "I solved your maze \\\"Tower of Winding\\\" and tipped 5 coins. Watch how I did it!";
    std::string longest;
    while (longest.size() < Corlith::MazeLimits::kMaxInboxTextLength)
        longest += "Well played, what a maze! ";
    longest.resize(Corlith::MazeLimits::kMaxInboxTextLength);
    const struct
    {
        const char* from;
        std::string text, action;
        int32_t age; // seconds: one of each phrase of the message's age
    } messages[] = {
        {"Bartholomew", tip, "watchReplay", 10},
        {"Maximiliana", longest, "reply", 110},
        {"WWWWWWWWWWWW", std::string(Corlith::MazeLimits::kMaxInboxTextLength, 'W'), "reply", 130},
        {"Ann", "Bob follows you now.", "followBack", 3000},
        {"Cal", "Try my new maze!", "playMaze", 7300},
        {"Dee", "Hi", "", 90000},
        {"Eve", "Thanks for the tip!", "reply", 180000},
        {"Fay", "Welcome to Corlith!", "", 700000},
        {"Gus", "Nice one", "reply", 1300000},
        {"Hal", "Old news", "", 6000000},
    };
    std::vector<Corlith::DictPtr> inbox;
    for (const auto& m : messages)
        inbox.push_back(Corlith::Data::Parse(std::string(R"({"title":")") + m.from + R"(","date":)" + std::to_string(now - m.age) +
                                             R"(,"messageText":")" + m.text + R"(","buttonAction":")" + m.action +
                                             R"(","fromUserId":"u","regardingId":"r"})"));
    std::vector<std::string> missions;
    for (int level = 1; !Corlith::Data::GetMissions(level).empty(); ++level)
        for (const Corlith::DictPtr& mission : Corlith::Data::GetMissions(level))
            if (const GSValue* words = mission->Find("description"); words != nullptr && words->IsString())
                missions.push_back(words->AsString());
    ASSERT_GE(missions.size(), 3u) << "the catalogue's missions";

    ScreenManager& screen = *GetScreenManagerPtr();
    const float oldWidth = float(screen.GetWidth()), oldHeight = float(screen.GetHeight());
    const auto frames = [](int count) {
        for (int i = 0; i < count; ++i)
            PlayerLoop(true, true);
    };
    for (const auto& [width, height] : {std::pair{480, 720}, std::pair{1280, 720}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        screen.SetWidthHeight(float(width), float(height));
        GetRenderManager().SetWindowRect(Rectf(0, 0, float(width), float(height)));
        const ScreenBox whole = {0, 0, float(width), float(height)};
        LoadByName("MainMenu");
        frames(30);
        ZE::GameObject* barObject = ZE::GameObject::Find(Script::NewString(Corlith::SceneParts::kInboxBar));
        ASSERT_NE(barObject, nullptr);
        auto* bar = barObject->GetComponent<Corlith::NotificationCentral>();
        // no server answers here: the bar's own loads stop, and it shows these messages
        bar->StopAllCoroutines();
        ++bar->loadToken;
        bar->table->EmptyTable();
        frames(30);
        bar->AddCells(inbox);
        bar->hidden = false;
        frames(30);
        ASSERT_EQ(bar->table->CellCount(), int32_t(std::size(messages)));
        // the bar's own texts: the tab and the unread count
        for (GlyphKit::GlyphTextUI* text : ShownTexts(barObject))
        {
            bool inList = false;
            for (ZE::Transform* t = text->get_transform(); t != nullptr; t = t->get_parent())
                inList = inList || t == bar->table->contentPanel->get_transform();
            if (!inList)
            {
                EXPECT_EQ(NotWholeIn(text, whole), "");
            }
        }
        // each cell with its top at the top of the list's view
        const ScreenBox view = Within(BoxOf(bar->scrollRect), whole);
        ZE::Transform* content = bar->table->contentPanel->get_transform();
        for (int32_t i = 0; i < bar->table->CellCount(); ++i)
        {
            ZE::GameObject* cell = bar->table->CellAt(i);
            ZE::Vector3 at = content->get_position();
            at.y += view.top - BoxOf(cell->get_transform()).top;
            content->set_position(at);
            for (GlyphKit::GlyphTextUI* text : ShownTexts(cell))
                EXPECT_EQ(NotWholeIn(text, view), "") << "message " << i;
        }

        ZE::GameObject* canvas = ZE::GameObject::Find(Script::NewString("Canvas"));
        ASSERT_NE(canvas, nullptr);
        auto* banner = ZE::Object::Instantiate<ZE::GameObject>(
            ZE::Resources::Load<ZE::GameObject>(Script::NewString(Corlith::BannerParts::kMissionCompleteBanner)));
        ASSERT_NE(banner, nullptr);
        banner->get_transform()->SetParent(canvas->get_transform(), false);
        banner->GetComponent<Corlith::RectTransformDynamics>()->hidden = false;
        Corlith::ChildNamed(banner, Corlith::BannerParts::kLevelUpBadge)->GetComponent<Corlith::RectTransformDynamics>()->hidden = false;
        for (const std::string& words : missions)
        {
            Corlith::SetChildLabel(banner, Corlith::BannerParts::kMessageText, words);
            frames(10);
            const std::vector<GlyphKit::GlyphTextUI*> shown = ShownTexts(banner);
            EXPECT_EQ(shown.size(), 2u) << "the mission's words and the level-up badge";
            for (GlyphKit::GlyphTextUI* text : shown)
                EXPECT_EQ(NotWholeIn(text, whole), "");
        }
        ZE::Object::Destroy(banner);
    }
    screen.SetWidthHeight(oldWidth, oldHeight);
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(kFrameWidth), float(kFrameHeight)));
    frames(2);
}
} // namespace
