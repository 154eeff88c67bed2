#pragma once

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/AwakeFromLoadQueue.h"
#include "Runtime/Player/AsyncOperation.h"

// Loading modes of a level operation.
enum LevelLoadingMode
{
    kLoadLevelSingle = 0,   // replaces the current scene
    kLoadLevelAdditive = 1, // on top of the current scene
    kLoadMainData = 2,      // the first level at start-up
};

// Reads a level and its shared assets on the preload thread, then completes the level change on the
// main thread once scene activation is allowed. Holds at progress 0.9 until then.
class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    // Creates the operation and queues it; the caller owns the creation reference.
    static PreloadLevelOperation* LoadLevel(const EngineString& path, const EngineString& assetPath, int levelIndex,
                                            int mode, bool mustCompleteNextFrame);

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow); }
    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    int GetLevelIndex() const { return m_LevelIndex; }
    int GetLoadingMode() const { return m_LoadingMode; }

private:
    PreloadLevelOperation();

    std::atomic<bool> m_AllowSceneActivation{true};
    DynamicArray<InstanceID> m_PreloadList;
    int m_LevelIndex = -1;
    EngineString m_LevelPath;
    EngineString m_AssetPath;
    int m_LoadingMode = kLoadLevelSingle;
    bool m_MustCompleteNextFrame = false;
    AwakeFromLoadQueue m_LoadedObjects;
};

// Unloads the unused assets on the main thread, in the preload manager's turn.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    // Creates the operation and queues it; the caller owns the creation reference.
    static UnloadUnusedAssetsOperation* UnloadUnusedAssets();

    void Perform() override {}
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }
    bool MustCompleteNextFrame() override { return false; }
};
