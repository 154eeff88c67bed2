#include <gtest/gtest.h>

#include <string>

#include "Classes/Tests/BuiltFileObjects.h"
#include "Classes/Tests/PlayerEngineOnce.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/Foundation/Testing/ChildProcess.h"
#include "Runtime/Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
void CheckBuiltGUIResources(const std::string& resources)
{
    BuiltFileObjects objects;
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
}
} // namespace

// The data builder's GUI resources: the two clip shaders and the default skin's pictures.
TEST(BuiltinGUIResources, TheClipShadersAndTheSkinPicturesAreWrittenUnderTheirNames)
{
    StartPlayerEngineOnce();
    TemporaryFolder folder;
    const ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " " + folder.Path());
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const bool ownManager = GetPersistentManagerPtr() == nullptr;
    if (ownManager)
        InitPersistentManager();
    CheckBuiltGUIResources(folder.Path("zanth default resources"));
    if (ownManager)
        CleanupPersistentManager();
}
