#include "Runtime/PlatformLayer/PlatformLayerModule.h"

#include "Runtime/Foundation/Utilities/FramePhase.h"
#include "Runtime/PlatformLayer/MessageQueue.h"

namespace
{
const FrameWork kPlatformLayerFrameWork[] = {{FramePhase::kQueuedMessages, &DeliverQueuedMessages}};
} // namespace

const EngineModule kPlatformLayerModule = {.name = "PlatformLayer", .frameWork = kPlatformLayerFrameWork};
