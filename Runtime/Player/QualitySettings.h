#pragma once

#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/GameManager.h"

// One quality level: a named record of rendering trade-offs.
struct QualitySetting
{
    EngineString name = "Fastest";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;            // 0 none, 1 hard only, 2 hard and soft
    int32_t shadowResolution = 0;   // 0..3
    int32_t shadowProjection = 1;   // 0..1
    int32_t shadowCascades = 1;     // 1, 2 or 4
    float shadowDistance = 15.0f;   // 0 disables shadows
    int32_t blendWeights = 1;       // bone weights per vertex: 1, 2 or 4
    int32_t textureQuality = 1;     // top mip levels skipped
    int32_t anisotropicTextures = 0; // 0 off, 1 per texture, 2 forced on
    int32_t antiAliasing = 0;       // multisamples: 0, 2, 4 or 8
    int32_t vSyncCount = 0;         // stored, not read
    bool softParticles = false;
    bool softVegetation = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The project's quality levels and the current one. The render loops read the current level's values at
// the moment of use; applying a level pushes the texture and level-of-detail values into their systems.
class QualitySettings : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit QualitySettings(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    // The six built-in levels, current level 3.
    void Reset() override;
    // Every value into its range; an empty list becomes the single level "Good".
    void CheckConsistency() override;
    // Takes the stored preference "ZanthGraphicsQuality" as the current level and applies it.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Pushes the current level's texture and level-of-detail values into their systems.
    void ApplyCurrentLevel();

    // The current level (valid once a level exists: Reset, CheckConsistency and AwakeFromLoad make one).
    const QualitySetting& GetCurrent() const { return m_QualitySettings[m_CurrentQuality]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }

    DynamicArray<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

// Overwrites six records with the built-in levels "Fastest" to "Fantastic".
void CreateDefaultQualityLevels(QualitySetting (&levels)[6]);

// The manager of the context (slot ManagerContext::kQualitySettings), and the same entry for presence tests (null when none).
QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();
// The current level's shadow distance.
float GetQualitySettingsShadowDistance();
// The current level, or a new level's values when there is no manager or no level.
const QualitySetting& GetCurrentQualitySetting();
