/*
 * Holds the build's scene list, feature flags and release text, and derives the data file names
 * and the numeric version from them. Transfer moves only the stored fields, so AwakeFromLoad has
 * to follow a read to rebuild m_LevelFileNames and m_NumericVersion. The level queries then use a
 * scene's position in the list as its index.
 */
#include "Runtime/Player/BuildSettings.h"

#include "Foundation/Strings/Format.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Strings/StringUtility.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/StoredOrderMap.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The release that data made without a stored version is taken to come from.
const char* const kDefaultVersion = "3.5.0";
} // namespace

void BuildSettings::RegisterClass() { RegisterObjectClass<BuildSettings>(kConcreteClass); }

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Version(kDefaultVersion)
{
    m_NumericVersion = int(::GetNumericVersion(m_Version));
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(levels);
    TRANSFER(hasRenderTexture);
    // Six reserved flags: read and ignored, written as false.
    bool reserved = false;
    transfer.Transfer(reserved, "reserved1");
    // A read may have set the variable, so each reserved field starts again from false and none
    // sees the value of the one before.
    reserved = false;
    transfer.Transfer(reserved, "reserved2");
    reserved = false;
    transfer.Transfer(reserved, "reserved3");
    reserved = false;
    transfer.Transfer(reserved, "reserved4");
    reserved = false;
    transfer.Transfer(reserved, "reserved5");
    reserved = false;
    transfer.Transfer(reserved, "reserved6");
    TRANSFER(hasShadows);
    TRANSFER(hasSoftShadows);
    TRANSFER(hasLocalLightShadows);
    reserved = false;
    transfer.Transfer(reserved, "reserved7");
    TRANSFER(enableDynamicBatching);
    TRANSFER(isDebugBuild);
    TRANSFER(usesOnMouseEvents);
    TRANSFER(hasOculusPlugin);
    transfer.Align();
    TRANSFER(m_Version);
    TRANSFER(m_AuthToken);
    TransferAsMap(transfer, runtimeClassHashes, "runtimeClassHashes");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(BuildSettings)

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_LevelFileNames = levels;
    if (m_LevelFileNames.empty())
    {
        // Without scenes one unnamed entry stands in, so index 0 still has a data file. It goes
        // into both lists to keep their lengths equal.
        m_LevelFileNames.push_back("mainData");
        levels.push_back(EngineString());
    }
    else
    {
        m_LevelFileNames[0] = "mainData";
        // The first scene has its own file name, so the numbers lag the index by one: three scenes
        // give mainData, level0 and level1.
        for (size_t i = 1; i < m_LevelFileNames.size(); ++i)
            m_LevelFileNames[i] = Format("level%d", int(i - 1));
    }
    // The read may have replaced the text the constructor used. The :: is needed because the
    // member GetNumericVersion hides the free function.
    m_NumericVersion = int(::GetNumericVersion(m_Version));
}

EngineString BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || size_t(index) >= m_LevelFileNames.size())
        return EngineString();
    return m_LevelFileNames[index];
}

EngineString BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || size_t(index) >= levels.size())
        return EngineString();
    return DeletePathNameExtension(GetLastPathNameComponent(levels[index]));
}

// Scenes in different folders can share a short name; the lowest index then wins.
int BuildSettings::GetLevelIndexFromName(const EngineString& name) const
{
    for (size_t i = 0; i < levels.size(); ++i)
        if (StrICmp(GetLevelName(int(i)).c_str(), name.c_str()) == 0)
            return int(i);
    return -1;
}

BuildSettings& GetBuildSettings()
{
    return static_cast<BuildSettings&>(GetManagerFromContext(ManagerContext::kBuildSettings));
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerPtrFromContext(ManagerContext::kBuildSettings));
}
