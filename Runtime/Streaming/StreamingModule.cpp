/*
 * Ties the streaming code to the engine through one constant descriptor of plain functions for
 * class registration, start-up, shut-down and the per-frame update of the loaders.
 */
#include "Runtime/Streaming/StreamingModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/WebStreamLoader.h"
#include "Runtime/Streaming/WebStreamLzmaAllocator.h"

namespace
{
void RegisterStreamingClasses() { RegisterModuleClass<AssetBundle>(); }

void StartupStreaming() { WebStreamLoader::StaticInitialize(); }

void ShutdownStreaming()
{
    // The loaders go first, because a stream that writes to the download cache calls into it until
    // it is finished or destroyed.
    WebStreamLoader::StaticDestroy();
    ReleaseDownloadCache();
    WebStreamLzmaAllocator::ReleaseCachedBuffer();
}

const FrameWork kStreamingFrameWork[] = {{FramePhase::kStreamingUpdate, &WebStreamLoader::UpdateAll}};
} // namespace

const EngineModule kStreamingModule = {.name = "Streaming", .registerClasses = &RegisterStreamingClasses,
                                       .startup = &StartupStreaming, .shutdown = &ShutdownStreaming,
                                       .frameWork = kStreamingFrameWork};
