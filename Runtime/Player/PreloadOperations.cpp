/*
 * Splits level loading and asset unloading between the preload thread (Perform) and the main
 * thread (IntegrateMainThread). A level load collects the ids of its shared assets and of the
 * level's accepted objects, reads both groups, keeps the level's objects in m_LoadedObjects and
 * stops at 0.9. The main-thread half hands that queue to the routine for the loading mode and
 * reports 1.0. Without a level path there is no second half, and Perform finishes the operation
 * itself.
 */
#include "Runtime/Player/PreloadOperations.h"

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFile.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/UnloadUnusedAssets.h"

namespace
{
// Global managers never come from a level; level managers only replace the scene's in modes 0 and 2,
// except the lightmap settings, which an additive level merges.
bool ShouldReadFromLevel(int classID, int mode)
{
    if (Object::IsDerivedFrom(classID, ClassID(GlobalGameManager)))
        return false;
    if (Object::IsDerivedFrom(classID, ClassID(LevelGameManager)))
        return mode != kLoadLevelAdditive || Object::IsDerivedFrom(classID, ClassID(LightmapSettings));
    return true;
}
} // namespace

PreloadLevelOperation::PreloadLevelOperation() : m_PreloadList(kMemSerialization), m_LoadedObjects(kMemSerialization) {}

PreloadLevelOperation* PreloadLevelOperation::LoadLevel(const EngineString& path, const EngineString& assetPath,
                                                        int levelIndex, int mode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_LevelPath = path;
    operation->m_AssetPath = assetPath;
    operation->m_LevelIndex = levelIndex;
    operation->m_LoadingMode = mode;
    operation->m_MustCompleteNextFrame = mustCompleteNextFrame;
    // Queued last, since the thread may perform the operation at once and reads these fields. The
    // queue takes its own reference, so the returned pointer outlives completion until the caller
    // releases its own.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void PreloadLevelOperation::Perform()
{
    IProceduralMaterials& procedural = GetIProceduralMaterials();
    procedural.LoadingStarted();
    PersistentManager& persistent = GetPersistentManager();

    if (!m_AssetPath.empty())
    {
        InstanceID id = persistent.InstanceIDFromPathAndLocalID(m_AssetPath.c_str(), 1);
        // An object already in memory is used as it is; the file is read only when there is none.
        Object* object = Object::IDToPointerLocked(id);
        if (object == nullptr)
            object = persistent.ReadObject(id);
        // When the cast gives null, the preload list stays empty and the level still loads.
        if (PreloadData* preload = ObjectCast<PreloadData>(object))
            for (const PPtr<Object>& asset : preload->m_Assets)
                m_PreloadList.push_back(asset.GetInstanceID());
    }

    DynamicArray<int32_t> levelIDs(kMemTempAlloc);
    if (!m_LevelPath.empty())
    {
        // The file pointer is used only while the lock is held; just the ids leave this block.
        persistent.Lock();
        if (SerializedFile* file = persistent.GetSerializedFile(m_LevelPath.c_str()))
        {
            DynamicArray<int32_t> all(kMemTempAlloc);
            file->GetAllFileIDs(all);
            for (int32_t localID : all)
                if (ShouldReadFromLevel(file->GetClassID(localID), m_LoadingMode))
                    levelIDs.push_back(localID);
        }
        persistent.Unlock();
    }

    // The loader writes the progress as a plain float; the atomic has exactly that layout.
    static_assert(sizeof(std::atomic<float>) == sizeof(float) && std::atomic<float>::is_always_lock_free);
    LoadProgress progress;
    progress.progress = reinterpret_cast<float*>(&m_Progress);
    progress.scale = 0.9f;
    // One total serves both reads that receive this progress: 30 listed assets and 60 level
    // objects give 90. The scale of 0.9 leaves the last tenth for the main thread.
    progress.total = int(m_PreloadList.size() + levelIDs.size());
    persistent.LoadObjectsThreaded(m_PreloadList.data(), int(m_PreloadList.size()), &progress);

    if (!m_LevelPath.empty())
    {
        if (!m_AssetPath.empty())
            persistent.LoadFileCompletelyThreaded(m_AssetPath.c_str(), nullptr, nullptr, -1, false, nullptr);
        // The shared assets must be integrated before the level's objects are read, so that the
        // queue copied below is filled from the level. The lock is taken only after this wait and
        // then spans both the read and the copy.
        persistent.WaitForIntegration();
        persistent.Lock();
        DynamicArray<InstanceID> ids(kMemTempAlloc);
        ids.resize(levelIDs.size(), 0);
        persistent.LoadFileCompletelyThreaded(m_LevelPath.c_str(), levelIDs.data(), ids.data(), int(levelIDs.size()), true,
                                              &progress);
        persistent.CopyThreadedObjectsToQueue(m_LoadedObjects);
        persistent.Unlock();
        procedural.LoadingEnded();
        // Not marked done here: HasIntegrateMainThread is true for a level, so the operation ends
        // in IntegrateMainThread.
        m_Progress.store(0.9f, std::memory_order_release);
    }
    else
    {
        // With no level, Run skips the integration hand-over. This waits for the main thread's
        // budgeted steps to integrate the assets, and only then reports the operation as done.
        persistent.WaitForIntegration();
        procedural.LoadingEnded();
        SetProgressAndDone(1.0f);
    }
}

void PreloadLevelOperation::IntegrateMainThread()
{
    GetITextures().UploadPreparedTextures();
    if (!m_LevelPath.empty())
    {
        switch (m_LoadingMode)
        {
        case kLoadLevelSingle: IntegrateLoadedLevel(m_LevelIndex, m_LevelPath, m_LoadedObjects); break;
        case kLoadLevelAdditive: IntegrateAdditiveLevel(m_LevelPath, m_LoadedObjects); break;
        case kLoadMainData: IntegrateMainDataLevel(m_LoadedObjects); break;
        // Another mode integrates nothing, yet the operation is still reported as done, so the
        // thread and any waiter go on.
        default: break;
        }
    }
    else
        GetPersistentManager().IntegrateAllThreadedObjects();
    // The caller may hold the operation long after the load, so its lists are emptied now and not
    // in the destructor.
    m_PreloadList.clear_dealloc();
    m_LoadedObjects.Clear();
    // Set last, so code that sees the operation done finds the level change completed.
    SetProgressAndDone(1.0f);
}

UnloadUnusedAssetsOperation* UnloadUnusedAssetsOperation::UnloadUnusedAssets()
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// Perform is empty, so all the work happens here while the preload thread sleeps; going through
// the queue keeps the collection from overlapping a level's Perform.
void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GarbageCollectSharedAssets(true);
    SetProgressAndDone(1.0f);
}
