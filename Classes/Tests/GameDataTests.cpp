#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "Classes/Tests/BuiltFileObjects.h"
#include "Classes/Tests/PlayerEngineOnce.h"
#include "Game/Backend/GemStackSettings.h"
#include "Game/Backend/GemStackZanth.h"
#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/Audio/AudioClip.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ObjectModel/TextAsset.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Tools/DataBuilder/Corlith/CorlithData.h"

namespace
{
// The one object under the name, loaded through the resource manager's reference.
Object* GameDataResourceNamed(const ResourceManager& resources, const std::string& name)
{
    const ResourceManager::Range range = resources.GetPathRange(EngineString(name.c_str()));
    if (range.first == range.second || std::next(range.first) != range.second)
        return nullptr;
    return static_cast<Object*>(range.first->second);
}
} // namespace

// The default build carries the game's content, found by name; the sample build leaves it out.
TEST(GameData, TheBuiltGameContentReadsBackByName)
{
    StartPlayerEngineOnce();
    TemporaryFolder folder;
    const ChildRun built =
        RunCommand("ZANTH_BACKEND_API_KEY=key-of-the-test " + std::string(ZANTH_DATABUILDER) + " " + folder.Path("Data"));
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const bool ownManager = GetPersistentManagerPtr() == nullptr;
    if (ownManager)
        InitPersistentManager();
    // Files name each other by their data folder names.
    GetPersistentManager().SetPathRemap("resources.assets", folder.Path("Data/resources.assets").c_str());
    GetPersistentManager().SetPathRemap("sharedassets0.assets", folder.Path("Data/sharedassets0.assets").c_str());
    // The settings asset's class lives in the backend's image.
    auto* scripts = static_cast<ScriptClassManager*>(
        Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
    scripts->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
    scripts->GetAssemblyNames().push_back(EngineString(GemStackBinding::kImageName));
    scripts->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    {
        BuiltFileObjects objects(folder.Path("Data"));
        ResourceManager* resources = nullptr;
        for (int32_t local = 1; local < 64 && resources == nullptr; ++local)
            resources = ObjectCast<ResourceManager>(objects.Load(folder.Path("Data/mainData"), local));
        ASSERT_NE(resources, nullptr);

        auto* catalogue = ObjectCast<TextAsset>(GameDataResourceNamed(*resources, "data"));
        ASSERT_NE(catalogue, nullptr);
        EXPECT_EQ(std::string(catalogue->GetScript().c_str()), CorlithData::CatalogueText().value_or("?"));
        auto* tutorial = ObjectCast<TextAsset>(GameDataResourceNamed(*resources, "tutorial"));
        ASSERT_NE(tutorial, nullptr);
        EXPECT_EQ(std::string(tutorial->GetScript().c_str()), CorlithData::TutorialMazeJson());

        for (const CorlithData::ClipRecipe& recipe : CorlithData::Clips())
        {
            SCOPED_TRACE(std::string(recipe.name));
            auto* clip = ObjectCast<AudioClip>(GameDataResourceNamed(*resources, std::string(recipe.name)));
            ASSERT_NE(clip, nullptr);
            EXPECT_STREQ(clip->GetName(), std::string(recipe.name).c_str());
            // 16-bit mono WAV: a header and two bytes a sample. Where an audio manager runs (an earlier
            // test in the process started one), the loaded sound holds the samples and the clip none.
            const size_t samples = CorlithData::MakeClip(recipe.name).size();
            if (clip->GetSound() != nullptr)
                EXPECT_GE(clip->GetLength(), samples);
            else
                EXPECT_GE(clip->GetAudioData().size(), samples * 2);
        }

        // The backend settings asset, its key from the builder's environment.
        auto* settings = ObjectCast<ScriptBehaviour>(GameDataResourceNamed(*resources, "GemStackSettings"));
        ASSERT_NE(settings, nullptr);
        auto* instance = static_cast<System::Object*>(settings->GetInstance());
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(Script::IsSubclassOf(instance->GetClass(), Script::ClassOf<GemStackSettingsObject>()));
        EXPECT_EQ(static_cast<GemStackSettingsObject*>(instance)->ToSettings()->apiKey, "key-of-the-test");

        // The labels' font is the distance-field font under its own name, and so is its material.
        const ResourceManager::Range label = resources->GetPathRange(EngineString("LabelFont"));
        ASSERT_NE(label.first, label.second);
        const ResourceManager::Range kit = resources->GetPathRange(EngineString(GlyphKit::defaultFontAssetPath));
        ASSERT_NE(kit.first, kit.second);
        EXPECT_EQ(label.first->second.GetInstanceID(), kit.first->second.GetInstanceID());
        auto* material = ObjectCast<Material>(GameDataResourceNamed(*resources, "LabelFontMaterial"));
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->GetName(), GlyphKit::defaultFontMaterialName);
    }
    Object::DestroyObject(scripts);
    GetPersistentManager().SetPathRemap("resources.assets", nullptr);
    GetPersistentManager().SetPathRemap("sharedassets0.assets", nullptr);

    TemporaryFolder sample;
    ASSERT_EQ(RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + sample.Path("Data")).exitCode, 0);
    EXPECT_NE(RunCommand("test -e " + sample.Path("Data/resources.assets")).exitCode, 0);
    if (ownManager)
        CleanupPersistentManager();
}
