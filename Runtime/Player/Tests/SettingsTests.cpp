#include <gtest/gtest.h>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/Tests/PlayerTestEnvironment.h"

// ----- build settings -----

TEST(BuildSettings, LevelsNameTheirDataFilesAndShortNames)
{
    BuildSettings* build = MakeObject<BuildSettings>();
    build->levels = {"Assets/Scenes/Menu.level", "Assets/Maze/Level One.scene", "Assets/Other/menu.scene"};
    build->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    build->AwakeFromLoad(kAwakeFromLoadManagerFromCode); // rebuilt, not appended
    ASSERT_EQ(build->m_LevelFileNames.size(), 3u);
    EXPECT_EQ(build->GetLevelPathName(0), "mainData");
    EXPECT_EQ(build->GetLevelPathName(1), "level0");
    EXPECT_EQ(build->GetLevelPathName(2), "level1");
    EXPECT_EQ(build->GetLevelPathName(3), "");
    EXPECT_EQ(build->GetLevelPathName(-1), "");
    EXPECT_EQ(build->GetLevelName(1), "Level One");
    EXPECT_EQ(build->GetLevelIndexFromName("LEVEL ONE"), 1);
    EXPECT_EQ(build->GetLevelIndexFromName("menu"), 0); // the lower of two matches
    EXPECT_EQ(build->GetLevelIndexFromName("Assets/Scenes/Menu.level"), -1);
    EXPECT_GT(build->GetNumericVersion(), 0);
    Object::DestroyObject(build);

    BuildSettings* empty = MakeObject<BuildSettings>();
    empty->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    EXPECT_EQ(empty->GetLevelCount(), 1);
    EXPECT_EQ(empty->GetLevelName(0), "");
    EXPECT_EQ(empty->GetLevelPathName(0), "mainData");
    Object::DestroyObject(empty);
}

TEST(BuildSettings, RoundTripKeepsEveryFieldAndTheHashOrder)
{
    BuildSettings* build = MakeObject<BuildSettings>();
    build->levels = {"a.scene", "b.scene"};
    build->hasRenderTexture = false;
    build->hasSoftShadows = false;
    build->isDebugBuild = false;
    build->hasOculusPlugin = true;
    build->m_Version = "4.2.1";
    build->m_AuthToken = "token";
    build->runtimeClassHashes = {{9, 1u}, {-3, 0xFFFFFFFFu}, {4, 7u}};
    std::vector<uint8_t> bytes = WriteObjectBytes(*build);
    // levels (4 + 2 * 12), 16 one-byte flags, version (4 + 8), token (4 + 8), hashes (4 + 3 * 8)
    EXPECT_EQ(bytes.size(), 28u + 16u + 12u + 12u + 28u);

    BuildSettings* copy = MakeObject<BuildSettings>();
    ReadObjectBytes(*copy, bytes);
    EXPECT_EQ(copy->levels, build->levels);
    EXPECT_FALSE(copy->hasRenderTexture);
    EXPECT_TRUE(copy->hasShadows);
    EXPECT_FALSE(copy->hasSoftShadows);
    EXPECT_FALSE(copy->isDebugBuild);
    EXPECT_TRUE(copy->hasOculusPlugin);
    EXPECT_EQ(copy->m_Version, "4.2.1");
    EXPECT_EQ(copy->m_AuthToken, "token");
    EXPECT_EQ(copy->runtimeClassHashes, build->runtimeClassHashes);
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);

    TypeTree tree;
    GenerateTypeTree(*copy, tree, 0);
    EXPECT_EQ(tree.m_Version, 2);
    ASSERT_EQ(tree.m_Children.size(), 19u);
    EXPECT_EQ(tree.m_Children.back().m_Type, "map");
    const TypeTree* second = FindTypeTreeByPath(tree, "runtimeClassHashes.Array.data.second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Type, "unsigned int");
    Object::DestroyObject(build);
    Object::DestroyObject(copy);
}

// ----- player settings -----

namespace
{
bool gHasSRGB = false;
// A real device as the player settings see it: present or not, with or without sRGB reads and writes.
class SettingsTestDevice : public IGfxDevice
{
public:
    bool HasSRGBReadWrite() override { return gHasSRGB; }
};
SettingsTestDevice gSettingsTestDevice;
void SetHasDevice(bool has) { SetIGfxDevice(has ? &gSettingsTestDevice : nullptr); }
} // namespace

TEST(PlayerSettings, RoundTripMapsLegacyValuesAndKeepsTheRest)
{
    PlayerSettings* settings = MakeObject<PlayerSettings>();
    settings->companyName = "Corlith Works";
    settings->productName = "Corlith";
    settings->cursorHotspot = Vector2f(3, 4);
    settings->targetIOSGraphics = 9000;
    settings->targetResolution = 1;
    settings->xboxSpeechDB = 0xABCDu;
    settings->m_SupportedAspectRatios.m_Ratios[2] = false;
    settings->overrideIPodMusic = true;
    settings->iPhoneBundleIdentifier = "org.corlith.maze";
    settings->metroEnableLowLatencyPresentationAPI = true;
    std::vector<uint8_t> bytes = WriteObjectBytes(*settings);
    EXPECT_EQ(settings->targetIOSGraphics, 4); // replaced after it was written
    EXPECT_EQ(settings->targetResolution, 6);

    PlayerSettings* copy = MakeObject<PlayerSettings>();
    ReadObjectBytes(*copy, bytes);
    EXPECT_EQ(copy->companyName, "Corlith Works");
    EXPECT_EQ(copy->productName, "Corlith");
    EXPECT_EQ(copy->cursorHotspot, Vector2f(3, 4));
    EXPECT_EQ(copy->targetIOSGraphics, 4);
    EXPECT_EQ(copy->targetResolution, 6);
    EXPECT_EQ(copy->xboxSpeechDB, 0xABCDu);
    EXPECT_FALSE(copy->m_SupportedAspectRatios.m_Ratios[2]);
    EXPECT_TRUE(copy->m_SupportedAspectRatios.m_Ratios[0]);
    EXPECT_TRUE(copy->overrideIPodMusic);
    EXPECT_EQ(copy->iPhoneBundleIdentifier, "org.corlith.maze");
    EXPECT_TRUE(copy->metroEnableLowLatencyPresentationAPI);
    EXPECT_EQ(copy->defaultScreenWidth, 1024);
    EXPECT_EQ(copy->accelerometerFrequency, 60);
    EXPECT_EQ(bytes.size() % 4, 0u);

    for (auto [stored, read] : {std::pair{2, 0}, std::pair{1, 6}, std::pair{3, 3}})
    {
        copy->targetResolution = stored;
        std::vector<uint8_t> legacy = WriteObjectBytes(*copy);
        PlayerSettings* reader = MakeObject<PlayerSettings>();
        ReadObjectBytes(*reader, legacy);
        EXPECT_EQ(reader->targetResolution, read) << stored;
        Object::DestroyObject(reader);
    }

    TypeTree tree;
    GenerateTypeTree(*copy, tree, 0);
    EXPECT_EQ(tree.m_Version, 3);
    const TypeTree* hotspot = FindTypeTreeByPath(tree, "cursorHotspot");
    ASSERT_NE(hotspot, nullptr);
    EXPECT_EQ(hotspot->m_Type, "Vector2f");
    EXPECT_EQ(hotspot->m_MetaFlag & 0x200000u, 0x200000u);
    const TypeTree* cursor = FindTypeTreeByPath(tree, "defaultCursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->m_Type, "PPtr<Texture2D>");
    EXPECT_NE(FindTypeTreeByPath(tree, "Prepare IOS For Recording"), nullptr);
    EXPECT_NE(FindTypeTreeByPath(tree, "m_SupportedAspectRatios.16:10"), nullptr);
    EXPECT_NE(FindNameConversion("PlayerSettings", "defaultWebScreenWidth"), nullptr);
    Object::DestroyObject(settings);
    Object::DestroyObject(copy);
}

TEST(PlayerSettings, ClampsOrientationColourSpaceAndCursor)
{
    PlayerSettings* settings = MakeObject<PlayerSettings>();
    EXPECT_EQ(GetActiveColorSpace(), -1);
    settings->m_RenderingPath = 7;
    settings->m_ActiveColorSpace = 5;
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_RenderingPath, 2);
    EXPECT_EQ(settings->m_ActiveColorSpace, 1);
    settings->m_RenderingPath = -3;
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_RenderingPath, 0);

    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    SetHasDevice(true);
    gHasSRGB = false;
    EXPECT_EQ(GetActiveColorSpace(), 0);
    gHasSRGB = true;
    EXPECT_EQ(GetActiveColorSpace(), 1);

    settings->allowedAutorotateToLandscapeRight = false;
    EXPECT_TRUE(settings->GetAllowedAutorotation(0));
    EXPECT_FALSE(settings->GetAllowedAutorotation(2));
    {
        LogCapture capture;
        EXPECT_FALSE(settings->GetAllowedAutorotation(4));
        EXPECT_TRUE(capture.Contains("orientation out of range"));
    }

    Object* texture = MakeObject<PlayerSettings>(); // any live object stands in for the texture
    settings->defaultCursor.pointer = PPtr<Object>(texture->GetInstanceID());
    settings->cursorHotspot = Vector2f(5, 6);
    SetDefaultCursor(nullptr, 0, 0);
    SetHasDevice(true);
    for (int mode : {0, 3})
    {
        settings->AwakeFromLoad(AwakeFromLoadMode(mode));
        EXPECT_EQ(GetDefaultCursorRecord().texture, 0) << mode;
    }
    SetHasDevice(false);
    settings->AwakeFromLoad(AwakeFromLoadMode(1));
    EXPECT_EQ(GetDefaultCursorRecord().texture, 0);
    SetHasDevice(true);
    settings->AwakeFromLoad(AwakeFromLoadMode(2));
    EXPECT_EQ(GetDefaultCursorRecord().texture, texture->GetInstanceID());
    EXPECT_EQ(GetDefaultCursorRecord().hotspot, Vector2f(5, 6));

    SetHasDevice(false);
    SetDefaultCursor(nullptr, 0, 0);
    Object::DestroyObject(texture);
    Object::DestroyObject(settings);
    EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
}

// ----- quality settings -----

namespace
{
struct Pushed
{
    int anisotropic = -1, textureLimit = -1, maximumLOD = -1;
    float lodBias = -1;
} gPushed;
// What applying a level pushes through the texture and rendering doors.
class PushRecorder : public ITextures, public IRendering
{
public:
    void SetGlobalAnisotropicMode(int mode) override { gPushed.anisotropic = mode; }
    void SetMasterTextureLimit(int limit, bool) override { gPushed.textureLimit = limit; }
    void SetLODBias(float bias) override { gPushed.lodBias = bias; }
    void SetMaximumLODLevel(int level) override { gPushed.maximumLOD = level; }
} gPushRecorder;

class QualitySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gPushed = Pushed();
        SetITextures(&gPushRecorder);
        SetIRendering(&gPushRecorder);
        PlayerPrefs::DeleteKey("ZanthGraphicsQuality");
        quality = MakeObject<QualitySettings>();
    }
    void TearDown() override
    {
        Object::DestroyObject(quality);
        SetITextures(nullptr);
        SetIRendering(nullptr);
        PlayerPrefs::DeleteKey("ZanthGraphicsQuality");
    }
    QualitySettings* quality = nullptr;
};
} // namespace

TEST_F(QualitySettingsTest, MadeFromCodeHasTheSixBuiltInLevels)
{
    ASSERT_EQ(quality->m_QualitySettings.size(), 6u);
    EXPECT_EQ(quality->m_CurrentQuality, 3);
    const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(quality->m_QualitySettings[i].name, names[i]);
    const QualitySetting& good = quality->GetCurrent();
    EXPECT_EQ(good.pixelLightCount, 2);
    EXPECT_EQ(good.shadowCascades, 2);
    EXPECT_EQ(good.shadowDistance, 40.0f);
    EXPECT_TRUE(good.softVegetation);
    EXPECT_EQ(good.particleRaycastBudget, 256);
    EXPECT_EQ(quality->m_QualitySettings[5].particleRaycastBudget, 4096);
    EXPECT_EQ(quality->m_QualitySettings[4].lodBias, 1.5f);
}

TEST_F(QualitySettingsTest, ConsistencyClampsEveryValue)
{
    struct Case
    {
        int value, antiAliasing, cascades;
    } cases[] = {{1, 0, 1}, {3, 2, 2}, {5, 4, 4}, {16, 8, 4}, {0, 0, 1}, {9, 8, 4}, {-2, 0, 1}};
    for (const Case& c : cases)
    {
        QualitySetting& level = quality->m_QualitySettings[0];
        level.antiAliasing = c.value;
        level.shadowCascades = c.value;
        level.blendWeights = c.value;
        level.pixelLightCount = -4;
        level.lodBias = -1;
        level.maximumLODLevel = 9;
        quality->CheckConsistency();
        EXPECT_EQ(level.antiAliasing, c.antiAliasing) << c.value;
        EXPECT_EQ(level.shadowCascades, c.cascades) << c.value;
        EXPECT_EQ(level.blendWeights, c.cascades) << c.value;
        EXPECT_EQ(level.pixelLightCount, 0);
        EXPECT_EQ(level.lodBias, 0.0f);
        EXPECT_EQ(level.maximumLODLevel, 7);
    }
    quality->m_CurrentQuality = 17;
    quality->CheckConsistency();
    EXPECT_EQ(quality->m_CurrentQuality, 5);

    quality->m_QualitySettings.clear();
    quality->CheckConsistency();
    ASSERT_EQ(quality->m_QualitySettings.size(), 1u);
    EXPECT_EQ(quality->m_QualitySettings[0].name, "Good");
    EXPECT_EQ(quality->m_CurrentQuality, 0);
}

TEST_F(QualitySettingsTest, AwakeningTakesTheStoredPreferenceAndPushesTheLevel)
{
    struct Case
    {
        bool stored;
        int preference, loaded, expected;
    } cases[] = {{true, 9, 3, 5}, {true, -1, 3, 0}, {false, 0, 4, 4}, {false, 0, 8, 5}, {true, 2, 4, 2}};
    for (const Case& c : cases)
    {
        if (c.stored)
            PlayerPrefs::SetInt("ZanthGraphicsQuality", c.preference);
        else
            PlayerPrefs::DeleteKey("ZanthGraphicsQuality");
        quality->m_CurrentQuality = c.loaded;
        quality->AwakeFromLoad(AwakeFromLoadMode(1));
        EXPECT_EQ(quality->m_CurrentQuality, c.expected) << c.preference << " " << c.loaded;
    }
    EXPECT_EQ(gPushed.anisotropic, 1);   // "Simple"
    EXPECT_EQ(gPushed.textureLimit, 0);
    EXPECT_EQ(gPushed.lodBias, 0.7f);
    quality->m_StrippedMaximumLODLevel = 2;
    quality->ApplyCurrentLevel();
    EXPECT_EQ(gPushed.maximumLOD, 2);
}

TEST_F(QualitySettingsTest, LoadedEmptyLevelListNeverIndexesBeforeTheList)
{
    std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}; // current -1, no level, 0
    ReadObjectBytes(*quality, bytes);
    EXPECT_TRUE(quality->m_QualitySettings.empty());
    quality->AwakeFromLoad(AwakeFromLoadMode(1));
    ASSERT_EQ(quality->m_QualitySettings.size(), 1u);
    EXPECT_EQ(quality->m_CurrentQuality, 0);
    EXPECT_EQ(quality->GetCurrent().name, "Good");
    EXPECT_EQ(gPushed.anisotropic, 1);
}

TEST_F(QualitySettingsTest, RoundTripKeepsEveryLevelField)
{
    QualitySetting& level = quality->m_QualitySettings[2];
    level.name = "Maze";
    level.vSyncCount = 2;
    level.softParticles = true;
    level.maximumLODLevel = 3;
    quality->m_StrippedMaximumLODLevel = 1;
    quality->m_CurrentQuality = 2;
    std::vector<uint8_t> bytes = WriteObjectBytes(*quality);
    QualitySettings* copy = MakeObject<QualitySettings>();
    copy->m_QualitySettings.clear();
    ReadObjectBytes(*copy, bytes);
    ASSERT_EQ(copy->m_QualitySettings.size(), 6u);
    EXPECT_EQ(copy->m_CurrentQuality, 2);
    EXPECT_EQ(copy->m_StrippedMaximumLODLevel, 1);
    EXPECT_EQ(copy->m_QualitySettings[2].name, "Maze");
    EXPECT_EQ(copy->m_QualitySettings[2].vSyncCount, 2);
    EXPECT_TRUE(copy->m_QualitySettings[2].softParticles);
    EXPECT_EQ(copy->m_QualitySettings[5].shadowDistance, 150.0f);
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);

    TypeTree tree;
    GenerateTypeTree(*copy, tree, 0);
    EXPECT_EQ(tree.m_Version, 5);
    const TypeTree* record = FindTypeTreeByPath(tree, "m_QualitySettings.Array.data");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_Version, 2);
    const TypeTree* vegetation = FindTypeTreeByPath(tree, "m_QualitySettings.Array.data.softVegetation");
    ASSERT_NE(vegetation, nullptr);
    EXPECT_EQ(vegetation->m_MetaFlag & 0x801u, 0x801u);
    Object::DestroyObject(copy);
}
