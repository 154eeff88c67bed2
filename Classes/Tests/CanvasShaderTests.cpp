/*
 * Builds the sample data and checks that the two default UI shaders load by id and that the script
 * mapper in mainData returns the same objects by name. The resources are addressed by a library
 * path that a remap on the persistent manager leads to the temporary folder. The remap has to stay
 * in place until the loaded objects are gone.
 */
#include <gtest/gtest.h>

#include <string>

#include "Classes/Tests/BuiltFileObjects.h"
#include "Classes/Tests/PlayerEngineOnce.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/PPtr.h"

namespace
{
void CheckCanvasShadersFound(const std::string& resources, const std::string& mainData)
{
    // The folder is taken from mainData, because the resources path is only an alias and does not
    // name the folder.
    BuiltFileObjects objects(mainData.substr(0, mainData.rfind('/')));
    auto* plain = ObjectCast<Shader>(objects.Load(resources, 10770));
    auto* font = ObjectCast<Shader>(objects.Load(resources, 10771));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(plain->GetName(), "UI/Default");
    EXPECT_STREQ(font->GetName(), "UI/Default Font");

    ScriptMapper* mapper = nullptr;
    // The mapper's local id is not fixed, so ids 1 to 63 are tried until one casts to
    // ScriptMapper.
    for (int32_t local = 1; local < 64 && mapper == nullptr; ++local)
        mapper = ObjectCast<ScriptMapper>(objects.Load(mainData, local));
    ASSERT_NE(mapper, nullptr);
    EXPECT_EQ(mapper->FindShader(EngineString("UI/Default")), plain);
    EXPECT_EQ(mapper->FindShader(EngineString("UI/Default Font")), font);
}
} // namespace

// The data builder writes the canvases' default shaders where the script mapper finds them by name.
TEST(CanvasShaders, TheScriptMapperFindsTheBuiltUIShaders)
{
    StartPlayerEngineOnce();
    TemporaryFolder folder;
    const ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + folder.Path("Data"));
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const bool ownManager = GetPersistentManagerPtr() == nullptr;
    if (ownManager)
        InitPersistentManager();
    // Other files name the built-in resources by their library path.
    const char* const kLibraryPath = "Library/zanth default resources";
    GetPersistentManager().SetPathRemap("library/zanth default resources", folder.Path("Data/zanth default resources").c_str());
    // Failed assertions in the helper return only from the helper, so the remap is still removed
    // afterwards.
    CheckCanvasShadersFound(kLibraryPath, folder.Path("Data/mainData"));
    // Removed only after the helper returns: the BuiltFileObjects destructor inside it remaps
    // paths to recognise the objects read from the folder.
    GetPersistentManager().SetPathRemap("library/zanth default resources", nullptr);
    if (ownManager)
        CleanupPersistentManager();
}
