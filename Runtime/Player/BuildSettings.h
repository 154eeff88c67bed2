#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/ObjectModel/GameManager.h"

// The build the player runs: its scenes in build order with their data files, the rendering features it
// carries, whether it is a development build and the engine release that made the data. Read at the
// moment of use.
class BuildSettings : public GlobalGameManager
{
    ZANTH_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit BuildSettings(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    // Rebuilds the data file names from the scenes and the numeric version from the release text.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The data file of a level ("mainData", "level0", ...); empty out of range.
    EngineString GetLevelPathName(int index) const;
    // The scene's short name (last path component without extension); empty out of range.
    EngineString GetLevelName(int index) const;
    // The first level whose short name equals the name, ignoring ASCII case; -1 when none.
    int GetLevelIndexFromName(const EngineString& name) const;
    int GetLevelCount() const { return int(levels.size()); }
    int GetNumericVersion() const { return m_NumericVersion; }

    typedef std::vector<EngineString, StlAllocator<EngineString, kMemResource>> StringList;
    typedef std::pair<int32_t, uint32_t> ClassHash;

    StringList levels;
    StringList m_LevelFileNames;
    // Hashes of runtime classes, kept in stored order and written back; the player does not use them.
    std::vector<ClassHash, StlAllocator<ClassHash, kMemResource>> runtimeClassHashes;
    bool hasRenderTexture = true;
    bool enableDynamicBatching = true;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasOculusPlugin = false;
    EngineString m_AuthToken;
    int m_NumericVersion = 0;
    EngineString m_Version;
};

// The manager of the context (slot ManagerContext::kBuildSettings), and the same entry for presence tests (null when none).
BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();
