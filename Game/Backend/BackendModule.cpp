#include "Game/Backend/BackendModule.h"

#include "Game/Backend/GS.h"
#include "Game/Backend/GemStackConsoleGui.h"
#include "Game/Backend/GemStackTestUI.h"
#include "Game/Backend/GemStackSettings.h"
#include "Game/Backend/GemStackZanth.h"
#include "Foundation/Utilities/FramePhase.h"

namespace
{
// The settings asset comes from the game's resources.
class ResourceSettingsLoader : public IGemStackSettingsLoader
{
public:
    std::shared_ptr<GemStackSettings> Load(const std::string& name) override
    {
        GemStackSettingsObject* asset = GemStackBinding::LoadSettingsResource(name);
        return asset != nullptr ? asset->ToSettings() : nullptr;
    }
};
ResourceSettingsLoader gResourceSettingsLoader;

void BackendStartup()
{
    // The binding and console behaviours and the settings asset join the game's image.
    GemStackBinding::RegisterManagedClasses();
    SetIGemStackSettingsLoader(&gResourceSettingsLoader);
    // The console draws through the scripts' immediate-mode GUI.
    SetIConsoleGui(&GetLayoutConsoleGui());
}

void BackendInternalCalls()
{
    GemStackBinding::RegisterInternalCalls();
}

void BackendShutdown()
{
    // No socket or timer thread outlives the engine.
    GS::ShutDown();
    SetIGemStackSettingsLoader(nullptr);
    SetIConsoleGui(nullptr);
}

// Answers that arrived before the frame began are the ones its update runs.
const FrameWork kBackendFrameWork[] = {{FramePhase::kStreamingUpdate, &GS::BeginFrame}};
} // namespace

const EngineModule kBackendModule = {.name = "Backend",
                                     .registerInternalCalls = &BackendInternalCalls,
                                     .startup = &BackendStartup,
                                     .shutdown = &BackendShutdown,
                                     .frameWork = kBackendFrameWork};
