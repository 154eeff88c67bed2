#include <gtest/gtest.h>

#include <string>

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
template<class T>
T* LoadBuiltGUIObject(const std::string& path, int32_t localID)
{
    const InstanceID id = GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID);
    return ObjectCast<T>(static_cast<Object*>(PPtr<Object>(id)));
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
    const std::string resources = folder.Path("zanth default resources");
    const struct
    {
        int32_t id;
        const char* name; // the shader's own name, from its text
    } shaders[] = {{9000, "Hidden/Internal-GUITextureClip"}, {9001, "Hidden/Internal-GUITextureClipText"}};
    for (const auto& row : shaders)
    {
        Shader* shader = LoadBuiltGUIObject<Shader>(resources, row.id);
        ASSERT_NE(shader, nullptr) << row.name;
        EXPECT_STREQ(shader->GetName(), row.name);
        EXPECT_NE(std::string(shader->GetScript().c_str()).find("_GUIClipTextureMatrix"), std::string::npos);
    }
    for (int i = 0; i < kGameSkinImageCount; ++i)
    {
        Texture2D* picture = LoadBuiltGUIObject<Texture2D>(resources, kGameSkinFirstFileID + i);
        ASSERT_NE(picture, nullptr) << GetGameSkinImageName(i);
        EXPECT_STREQ(picture->GetName(), GetGameSkinImageName(i));
        EXPECT_GE(picture->GetWidth(), 6);
        EXPECT_GE(picture->GetHeight(), 6);
    }
    if (ownManager)
        CleanupPersistentManager();
}
