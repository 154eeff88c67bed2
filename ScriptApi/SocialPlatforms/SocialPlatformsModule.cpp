/*
 * Describes the social platform as one engine module: startup registers its script classes, the
 * platform-events phase delivers queued Game Center answers, and shutdown resets the layer.
 */
#include "ScriptApi/SocialPlatforms/SocialPlatformsModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "ScriptApi/ScriptApiModule.h"
#include "ScriptApi/SocialPlatforms/GameCenterLayer.h"
#include "ScriptApi/SocialPlatforms/GameCenterPlatform.h"
#include "ScriptApi/SocialPlatforms/SocialData.h"

namespace
{
bool gRegistered = false;

void StartupSocialPlatforms()
{
    // Once per process: the engine API's image keeps its classes.
    if (gRegistered || GetScriptApiImage() == nullptr)
        return;
    // Set only after the image test, so a startup that finds no image leaves the flag clear and a
    // later one can still register.
    gRegistered = true;
    ZanthEngine::SocialPlatforms::RegisterSocialData(GetScriptApiImage());
    ZanthEngine::SocialPlatforms::GameCenter::RegisterGameCenterPlatform(GetScriptApiImage());
}

// gRegistered stays true here, so a restart in the same process skips registration.
void ShutdownSocialPlatforms() { ResetGameCenterLayer(); }

const FrameWork kSocialPlatformsFrameWork[] = {{FramePhase::kPlatformEvents, &DeliverGameCenterAnswers}};
} // namespace

const EngineModule kSocialPlatformsModule = {.name = "ScriptApi.SocialPlatforms",
                                             .registerInternalCalls = &RegisterGameCenterInternalCalls,
                                             .startup = &StartupSocialPlatforms,
                                             .shutdown = &ShutdownSocialPlatforms,
                                             .frameWork = kSocialPlatformsFrameWork};
