#include "Runtime/Player/AssetBundleCreateOperation.h"

#include <chrono>
#include <thread>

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

void AssetBundleCreateOperation::Perform()
{
    // The main thread's per-frame loader update makes the loader done (or failed).
    while (!m_Loader->IsDone())
    {
        m_Progress.store(0.5f * float(m_Loader->GetBytesWritten()) /
                             float(m_Loader->GetCompleteFileSize() > 0 ? m_Loader->GetCompleteFileSize() : 1u),
                         std::memory_order_release);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void AssetBundleCreateOperation::IntegrateMainThread()
{
    m_AssetBundle = PPtr<AssetBundle>(CreateAssetBundleFromLoader(*m_Loader));
    SetProgressAndDone(1.0f);
}
