#pragma once

#include <atomic>

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/AsyncOperation.h"

class AssetBundle;
class WebStreamLoader;

// Makes the asset bundle of a container that a loader receives, in the preload manager's turn: the
// preload thread waits until the loader is done, the main thread then reads the bundle. Done with a
// null bundle when the loader holds none, and with a null bundle and a logged error when the loader
// failed or can no longer finish (its thread ended, its download was dropped unfinished, or the
// preload manager is stopping).
class AssetBundleCreateOperation : public PreloadManagerOperation
{
public:
    // Takes a reference of the loader, creates the operation and queues it; the caller owns the
    // creation reference.
    static AssetBundleCreateOperation* Create(WebStreamLoader& loader);
    ~AssetBundleCreateOperation() override;

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }
    bool MustCompleteNextFrame() override { return false; }

    // Null until done.
    PPtr<AssetBundle> GetAssetBundle() const { return m_AssetBundle; }
    bool GetCompatibilityChecks() const { return m_CompatibilityChecks; }
    void SetCompatibilityChecks(bool checks) { m_CompatibilityChecks = checks; }

private:
    explicit AssetBundleCreateOperation(WebStreamLoader& loader);
    bool LoaderCanStillFinish() const;

    WebStreamLoader* m_Loader;
    PPtr<AssetBundle> m_AssetBundle;
    bool m_CompatibilityChecks = true;
};
