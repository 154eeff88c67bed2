#include <gtest/gtest.h>

#include <string>

#include "Classes/Tests/BuiltFileObjects.h"
#include "Classes/Tests/PlayerEngineOnce.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/SerializedValueClasses.h"

namespace
{
void CheckBuiltGUIResources(const std::string& resources)
{
    BuiltFileObjects objects(resources.substr(0, resources.rfind('/')));
    const struct
    {
        int32_t id;
        const char* name; // the shader's own name, from its text
    } shaders[] = {{9000, "Hidden/Internal-GUITextureClip"}, {9001, "Hidden/Internal-GUITextureClipText"}};
    for (const auto& row : shaders)
    {
        Shader* shader = ObjectCast<Shader>(objects.Load(resources, row.id));
        ASSERT_NE(shader, nullptr) << row.name;
        EXPECT_STREQ(shader->GetName(), row.name);
        EXPECT_NE(std::string(shader->GetScript().c_str()).find("_GUIClipTextureMatrix"), std::string::npos);
    }
    for (int i = 0; i < kGameSkinImageCount; ++i)
    {
        Texture2D* picture = ObjectCast<Texture2D>(objects.Load(resources, kGameSkinFirstFileID + i));
        ASSERT_NE(picture, nullptr) << GetGameSkinImageName(i);
        EXPECT_STREQ(picture->GetName(), GetGameSkinImageName(i));
        EXPECT_GE(picture->GetWidth(), 6);
        EXPECT_GE(picture->GetHeight(), 6);
    }
    Texture2D* sign = ObjectCast<Texture2D>(objects.Load(resources, 10411));
    ASSERT_NE(sign, nullptr);
    EXPECT_STREQ(sign->GetName(), "WarningSign.psd");

    // The default skin: the engine's skin class with its styles over the pictures and the built-in font.
    ScriptBehaviour* skinObject = ObjectCast<ScriptBehaviour>(objects.Load(resources, 11000));
    ASSERT_NE(skinObject, nullptr);
    ZanthEngine::GUISkin* skin = Script::As<ZanthEngine::GUISkin>(skinObject->GetInstance());
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->m_button, nullptr);
    auto background = [](ZanthEngine::GUIStyle* style, int state) {
        Texture2D* picture = ObjectCast<Texture2D>(InstanceIDToObject(style->m_Ptr->states[state].background));
        return std::string(picture != nullptr ? picture->GetName() : "(none)");
    };
    EXPECT_EQ(background(skin->m_button, 0), "GameSkin/button.png");
    EXPECT_EQ(background(skin->m_button, 1), "GameSkin/button hover.png");
    EXPECT_EQ(background(skin->m_box, 0), "GameSkin/box.png");
    EXPECT_EQ(background(skin->m_window, 0), "GameSkin/window.png");
    EXPECT_EQ(background(skin->m_textField, 0), "GameSkin/textfield.png");
    EXPECT_EQ(skin->m_button->m_Ptr->padding.left, 8);
    EXPECT_EQ(skin->GetStyle("textfield"), skin->m_textField);
    EXPECT_NE(skin->m_Font, nullptr);
}
} // namespace

// The sample's data written by the data builder into a temporary folder, read through a persistent
// manager of the test's own when the engine has none.
class BuiltinGUIResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartPlayerEngineOnce();
        const ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + folder.Path("Data"));
        ASSERT_EQ(built.exitCode, 0) << built.output;
        ownManager = GetPersistentManagerPtr() == nullptr;
        if (ownManager)
            InitPersistentManager();
    }
    void TearDown() override
    {
        if (ownManager)
            CleanupPersistentManager();
    }
    TemporaryFolder folder;
    bool ownManager = false;
};

// The data builder's GUI resources: the two clip shaders, the default skin with its pictures, the warning sign.
TEST_F(BuiltinGUIResources, TheClipShadersAndTheSkinPicturesAreWrittenUnderTheirNames)
{
    // The skin's script class is found through the engine image.
    ScriptClassManager* scripts = static_cast<ScriptClassManager*>(
        Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
    scripts->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
    {
        LogCapture quiet;
        scripts->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    }
    CheckBuiltGUIResources(folder.Path("Data/zanth default resources"));
    Object::DestroyObject(scripts);
}

// The terrain's shaders in the built-in resources: the first pass names the add pass and the base-map
// shader as its dependencies, both splat passes carry the four-layer tag, and the detail, billboard and
// tree shaders follow, the leaves naming their imposter shader.
TEST_F(BuiltinGUIResources, TheTerrainSplatPassesAndBaseMapShaderAreWrittenWithTheirDependencies)
{
    {
        const std::string resources = folder.Path("Data/zanth default resources");
        BuiltFileObjects objects(resources.substr(0, resources.rfind('/')));
        Shader* diffuse = ObjectCast<Shader>(objects.Load(resources, 10500));
        Shader* add = ObjectCast<Shader>(objects.Load(resources, 10501));
        Shader* first = ObjectCast<Shader>(objects.Load(resources, 10502));
        ASSERT_NE(diffuse, nullptr);
        ASSERT_NE(add, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(diffuse->GetName(), "Diffuse");
        EXPECT_STREQ(add->GetName(), "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
        EXPECT_STREQ(first->GetName(), "Nature/Terrain/Diffuse");
        EXPECT_EQ(first->GetDependency("AddPassShader"), add);
        EXPECT_EQ(first->GetDependency("BaseMapShader"), diffuse);
        for (Shader* splat : {first, add})
        {
            Material* material = Material::CreateMaterial(*splat, 0);
            EXPECT_EQ(material->GetTag("SplatCount", false, ""), "4") << splat->GetName();
            Object::DestroyObject(material);
        }
        // The details' three shaders, the tree billboards, and the leaves naming their imposter shader.
        const char* const details[] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                       "Hidden/TerrainEngine/Details/Vertexlit",
                                       "Hidden/TerrainEngine/Details/WavingDoublePass",
                                       "Hidden/TerrainEngine/BillboardTree",
                                       "Hidden/Nature/Tree Soft Occlusion Leaves Rendertex",
                                       "Nature/Tree Soft Occlusion Leaves"};
        for (int i = 0; i < 6; ++i)
        {
            Shader* shader = ObjectCast<Shader>(objects.Load(resources, 10503 + i));
            ASSERT_NE(shader, nullptr) << details[i];
            EXPECT_STREQ(shader->GetName(), details[i]);
        }
        Shader* leaves = ObjectCast<Shader>(objects.Load(resources, 10508));
        EXPECT_EQ(leaves->GetDependency("BillboardShader"), ObjectCast<Shader>(objects.Load(resources, 10507)));
    }
}
