/*
 * Owns a level's occlusion data and keeps the scene registry in step with it. The registry holds a
 * plain pointer to the data, so each path that destroys the data first makes the registry let go.
 * Loading creates the data from its bytes and then reads the renderer and portal lists;
 * AwakeFromLoad finally requests a rebuild, which the registry carries out at its next camera
 * render.
 */
#include "Runtime/Camera/SceneSettings.h"

#include "Runtime/Camera/OcclusionKit.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void SceneSettings::RegisterClass() { RegisterObjectClass<SceneSettings>(kConcreteClass); }

SceneSettings::SceneSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

SceneSettings::~SceneSettings()
{
    // The registry forgets the data before the blob goes.
    if (m_OcclusionData != nullptr && GetScene().GetOcclusionData() == m_OcclusionData)
        GetScene().SetOcclusionDataDirty();
    ReleaseOcclusionData();
}

// Also runs when no data is held, in which case Destroy receives null.
void SceneSettings::ReleaseOcclusionData()
{
    OcclusionData::Destroy(m_OcclusionData);
    m_OcclusionData = nullptr;
    m_OcclusionDataSize = 0;
}

void SceneSettings::SetOcclusionBytes(const uint8_t* bytes, size_t size)
{
    // The registry is told only if it uses this object's data; data of another settings object
    // stays in use. This has to come before the release, which would leave the registry with a
    // dangling pointer.
    if (m_OcclusionData != nullptr && GetScene().GetOcclusionData() == m_OcclusionData)
        GetScene().SetOcclusionDataDirty();
    ReleaseOcclusionData();
    if (size == 0)
        return;
    OcclusionData::Result result;
    m_OcclusionData = OcclusionData::Create(bytes, size, result);
    if (result == OcclusionData::kDeprecated)
        LogMessage("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.",
                   0, __FILE__, __LINE__, kLogModeScriptWarning, GetInstanceID());
    else if (result == OcclusionData::kCorrupt)
        LogMessage("The occlusion culling data is corrupt and is ignored; the level renders with frustum culling only.",
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    m_OcclusionDataSize = 0;
}

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    // Writing takes the bytes from the live data, and without data an empty array is written,
    // which reads back as no data.
    if constexpr (!TransferFunction::kIsReading)
        if (m_OcclusionData != nullptr)
            bytes = m_OcclusionData->GetBytes();
    transfer.Transfer(bytes, "m_PVSData");
    transfer.Align();
    // The object lists are read after this, which works because nothing here uses them: the
    // registry looks at them only when it rebuilds.
    if constexpr (TransferFunction::kIsReading)
        SetOcclusionBytes(bytes.data(), bytes.size());
    TRANSFER(m_PVSObjectsArray);
    TRANSFER(m_PVSPortalsArray);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(SceneSettings)

void SceneSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // SetOcclusionBytes informs the registry only about data it already uses, so newly loaded data
    // becomes known to it through this call.
    GetScene().SetOcclusionDataDirty();
}

// Can return null when no such manager exists, and RebuildOcclusion checks for that.
SceneSettings* GetSceneSettingsPtr()
{
    return static_cast<SceneSettings*>(GetGameManagerIfExists(ManagerContext::kSceneSettings));
}
