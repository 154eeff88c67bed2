#include "Runtime/Streaming/StreamingModule.h"

#include "Runtime/Foundation/Utilities/StartupCallbacks.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/WebStreamLoader.h"
#include "Runtime/Streaming/WebStreamLzmaAllocator.h"

namespace
{
void StartupStreaming() { WebStreamLoader::StaticInitialize(); }

void ShutdownStreaming()
{
    WebStreamLoader::StaticDestroy();
    ReleaseDownloadCache();
    WebStreamLzmaAllocator::ReleaseCachedBuffer();
}
}

void RegisterStreamingModule() { RegisterStartupShutdownCallbacks(&StartupStreaming, &ShutdownStreaming); }

void RegisterStreamingClasses(void*) { RegisterModuleClass<AssetBundle>(); }
