#include "Runtime/Streaming/StreamingModule.h"

#include "Runtime/Foundation/Utilities/StartupCallbacks.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/WebStreamLzmaAllocator.h"

namespace
{
void StartupStreaming() {}

void ShutdownStreaming()
{
    ReleaseDownloadCache();
    WebStreamLzmaAllocator::ReleaseCachedBuffer();
}
}

void RegisterStreamingModule() { RegisterStartupShutdownCallbacks(&StartupStreaming, &ShutdownStreaming); }
