#include "Runtime/Player/AssetBundleCreateOperation.h"

#include <chrono>
#include <thread>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/AssetBundleLoading.h"
#include "Runtime/Streaming/WebStreamLoader.h"

AssetBundleCreateOperation::AssetBundleCreateOperation(WebStreamLoader& loader) : m_Loader(&loader)
{
    m_Loader->Retain();
}

AssetBundleCreateOperation::~AssetBundleCreateOperation()
{
    m_Loader->Release();
}

AssetBundleCreateOperation* AssetBundleCreateOperation::Create(WebStreamLoader& loader)
{
    AssetBundleCreateOperation* operation = new AssetBundleCreateOperation(loader);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

bool AssetBundleCreateOperation::LoaderCanStillFinish() const
{
    if (m_Loader->HasStopped())
        return false; // finished, failed or stopped: the main thread's update settles the rest
    // Only this operation holds a loader whose download is not complete: no byte will come.
    if (!m_Loader->IsDownloadComplete() && m_Loader->GetReferenceCount() <= 1)
        return false;
    PreloadManager* manager = GetPreloadManagerPtr();
    return manager == nullptr || !manager->IsStopping();
}

void AssetBundleCreateOperation::Perform()
{
    // The main thread's per-frame loader update makes the loader done (or failed). A loader that can
    // no longer get there must not hold the preload thread, which every other load waits for.
    while (!m_Loader->IsDone() && LoaderCanStillFinish())
    {
        m_Progress.store(0.5f * float(m_Loader->GetBytesWritten()) /
                             float(m_Loader->GetCompleteFileSize() > 0 ? m_Loader->GetCompleteFileSize() : 1u),
                         std::memory_order_release);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void AssetBundleCreateOperation::IntegrateMainThread()
{
    // A loader whose thread ended since the last frame becomes ready here.
    m_Loader->Update();
    if (m_Loader->HasError())
        ZANTH_LOG_ERROR("The asset bundle could not be created: %s", m_Loader->GetError().c_str());
    else if (!m_Loader->IsDone())
        ZANTH_LOG_ERROR("The asset bundle could not be created: its download ended before the bundle was complete.");
    else
        m_AssetBundle = PPtr<AssetBundle>(CreateAssetBundleFromLoader(*m_Loader));
    SetProgressAndDone(1.0f);
}
