/*
 * Keeps a list of quality levels, selects one by index and pushes part of it into the texture and
 * rendering systems. Construction fills the list with the six built-in levels, and a read through
 * Transfer may replace them. AwakeFromLoad then makes sure one level exists, takes the index from
 * the player preferences and applies it. Range repair of the level values is a separate step,
 * CheckConsistency. The free functions at the end reach the manager through the context; of the
 * two that read the current level, only GetCurrentQualitySetting has a fallback.
 */
#include "Runtime/Player/QualitySettings.h"

#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Both bounds are inclusive: with 0 and 7, a value of 9 gives 7 and -2 gives 0.
int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// The list every loaded manager falls back to when it has no level at all.
void MakeSingleGoodLevel(DynamicArray<QualitySetting>& list)
{
    // The whole table is built just to take row 3, "Good". The level is appended, so callers check
    // first that the list is empty; it then sits at index 0.
    QualitySetting levels[6];
    CreateDefaultQualityLevels(levels);
    list.push_back(levels[3]);
}
} // namespace

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the stored data, so moving, adding or removing one
    // changes the format.
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", 0x800);
    transfer.Transfer(pixelLightCount, "pixelLightCount", 0x800);
    transfer.Transfer(shadows, "shadows", 0x800);
    transfer.Transfer(shadowResolution, "shadowResolution", 0x800);
    transfer.Transfer(shadowProjection, "shadowProjection", 0x800);
    transfer.Transfer(shadowCascades, "shadowCascades", 0x800);
    transfer.Transfer(shadowDistance, "shadowDistance", 0x800);
    transfer.Transfer(blendWeights, "blendWeights", 0x800);
    transfer.Transfer(textureQuality, "textureQuality", 0x800);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", 0x800);
    transfer.Transfer(antiAliasing, "antiAliasing", 0x800);
    transfer.Transfer(softParticles, "softParticles", 0x800);
    transfer.Transfer(softVegetation, "softVegetation", 0x801);
    // Two bools come just before, so the position is aligned again ahead of the next 32-bit value.
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", 0x800);
    transfer.Transfer(lodBias, "lodBias", 0x800);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", 0x800);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", 0x800);
    transfer.Align();
}

void CreateDefaultQualityLevels(QualitySetting (&levels)[6])
{
    // Mirrors QualitySetting with plain types so that the table can be static constant data
    // without building strings.
    struct Row
    {
        const char* name;
        int pixelLights, shadows, resolution, projection, cascades;
        float distance;
        int blendWeights, textureQuality, anisotropic, antiAliasing;
        bool softParticles, softVegetation;
        int vSync;
        float lodBias;
        int maximumLOD, raycastBudget;
    };
    // Values are matched to Row's members by position, and most are ints, so a swapped pair would
    // still compile. "Good" reads as 2 pixel lights, shadows 2, resolution 1, projection 1, 2
    // cascades, distance 40, and so on to a raycast budget of 256.
    static const Row rows[6] = {
        {"Fastest", 0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, false, false, 0, 0.3f, 0, 4},
        {"Fast", 0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, false, false, 0, 0.4f, 0, 16},
        {"Simple", 1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, false, false, 0, 0.7f, 0, 64},
        {"Good", 2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, false, true, 1, 1.0f, 0, 256},
        {"Beautiful", 3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, true, true, 1, 1.5f, 0, 1024},
        {"Fantastic", 4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, true, true, 1, 2.0f, 0, 4096},
    };
    for (int i = 0; i < 6; ++i)
    {
        const Row& r = rows[i];
        QualitySetting& level = levels[i];
        // Starting from a fresh record means that a field without a table column gets its default,
        // not what the caller's array held before.
        level = QualitySetting();
        level.name = r.name;
        level.pixelLightCount = r.pixelLights;
        level.shadows = r.shadows;
        level.shadowResolution = r.resolution;
        level.shadowProjection = r.projection;
        level.shadowCascades = r.cascades;
        level.shadowDistance = r.distance;
        level.blendWeights = r.blendWeights;
        level.textureQuality = r.textureQuality;
        level.anisotropicTextures = r.anisotropic;
        level.antiAliasing = r.antiAliasing;
        level.softParticles = r.softParticles;
        level.softVegetation = r.softVegetation;
        level.vSyncCount = r.vSync;
        level.lodBias = r.lodBias;
        level.maximumLODLevel = r.maximumLOD;
        level.particleRaycastBudget = r.raycastBudget;
    }
}

void QualitySettings::RegisterClass() { RegisterObjectClass<QualitySettings>(kConcreteClass); }

QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_QualitySettings(label)
{
    // A manager made from code never reads stored data, so it needs its levels now. During
    // construction the call resolves to this class's Reset.
    Reset();
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    // The index is read before the list, so it cannot be checked against the list's size here.
    // AwakeFromLoad and CheckConsistency bound it afterwards.
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", 0x800);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", 0x800);
    TRANSFER(m_StrippedMaximumLODLevel);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(QualitySettings)

void QualitySettings::Reset()
{
    Super::Reset();
    QualitySetting levels[6];
    CreateDefaultQualityLevels(levels);
    // Replaces the whole list, so repeated resets still leave exactly six levels.
    m_QualitySettings.assign(levels, levels + 6);
    // Index 3 is "Good" in the table above.
    m_CurrentQuality = 3;
}

void QualitySettings::CheckConsistency()
{
    // Must come before the index clamp at the end, which relies on a size of at least 1.
    if (m_QualitySettings.empty())
        MakeSingleGoodLevel(m_QualitySettings);
    for (QualitySetting& level : m_QualitySettings)
    {
        if (level.pixelLightCount < 0)
            level.pixelLightCount = 0;
        level.shadows = Clamp(level.shadows, 0, 2);
        level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
        level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
        level.shadowCascades = Clamp(level.shadowCascades, 1, 4);
        // The clamp lets 3 through, but only 1, 2 and 4 are valid, so it drops to 2.
        if (level.shadowCascades == 3)
            level.shadowCascades = 2;
        // Rounds down to a valid sample count: 1 becomes 0, 3 becomes 2, 6 becomes 4, and 8 or
        // more becomes 8. Negative values end up as 0.
        if (level.antiAliasing <= 1)
            level.antiAliasing = 0;
        else if (level.antiAliasing <= 3)
            level.antiAliasing = 2;
        else if (level.antiAliasing <= 7)
            level.antiAliasing = 4;
        else
            level.antiAliasing = 8;
        if (level.shadowDistance < 0)
            level.shadowDistance = 0;
        level.blendWeights = Clamp(level.blendWeights, 1, 4);
        // Same rounding as for the cascades: three weights become two.
        if (level.blendWeights == 3)
            level.blendWeights = 2;
        level.textureQuality = Clamp(level.textureQuality, 0, 10);
        level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 3);
        level.vSyncCount = Clamp(level.vSyncCount, 0, 2);
        // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
        if (!(level.lodBias > 0))
            level.lodBias = 0;
        level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
    }
    // With six levels an index of 9 becomes 5; with the single fallback level it is always 0.
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1);
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded data with no level would make the current level -1 and index before the list.
    if (m_QualitySettings.empty())
        MakeSingleGoodLevel(m_QualitySettings);
    int last = int(m_QualitySettings.size()) - 1;
    // The index from the data is the default, so it stays in force when no preference is stored.
    int stored = PlayerPrefs::GetInt("ZanthGraphicsQuality", m_CurrentQuality);
    // Bounds the index whichever source it came from. With six levels, last is 5: a stored 9 gives
    // 5 and a stored -2 gives 0.
    m_CurrentQuality = stored >= 0 ? (stored < last ? stored : last) : 0;
    ApplyCurrentLevel();
}

void QualitySettings::ApplyCurrentLevel()
{
    // GetCurrent indexes without a check, and both the list and the index are public members, so a
    // call with no valid level does nothing.
    if (m_CurrentQuality < 0 || size_t(m_CurrentQuality) >= m_QualitySettings.size())
        return;
    const QualitySetting& level = GetCurrent();
    GetITextures().SetGlobalAnisotropicMode(level.anisotropicTextures);
    GetITextures().SetMasterTextureLimit(level.textureQuality, true);
    GetIRendering().SetLODBias(level.lodBias);
    // The larger value wins, so m_StrippedMaximumLODLevel is a floor: a level with 0 and a floor
    // of 2 sets 2, while a level with 4 sets 4.
    GetIRendering().SetMaximumLODLevel(level.maximumLODLevel > m_StrippedMaximumLODLevel ? level.maximumLODLevel
                                                                                           : m_StrippedMaximumLODLevel);
}

QualitySettings& GetQualitySettings()
{
    // The cast is unchecked; the slot must hold a QualitySettings.
    return static_cast<QualitySettings&>(GetManagerFromContext(ManagerContext::kQualitySettings));
}

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerPtrFromContext(ManagerContext::kQualitySettings));
}

// Needs a loaded manager with at least one level.
float GetQualitySettingsShadowDistance() { return GetQualitySettings().GetCurrent().shadowDistance; }

const QualitySetting& GetCurrentQualitySetting()
{
    // Static because a reference to it is returned and must outlive the call.
    static const QualitySetting kDefault;
    QualitySettings* settings = GetQualitySettingsPtr();
    // The size is tested too, since GetCurrent would index into an empty list. A reference to a
    // real level lasts only until the list is changed.
    return settings != nullptr && !settings->m_QualitySettings.empty() ? settings->GetCurrent() : kDefault;
}
