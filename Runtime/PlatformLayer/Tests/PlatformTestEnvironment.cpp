/*
 * Installs recorders as the input and GUI interfaces and starts the engine modules the platform
 * tests need, at most once per process.
 */
#include "Runtime/PlatformLayer/Tests/PlatformTestEnvironment.h"

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/PlatformLayer/PlatformLayerModule.h"
#include "Runtime/PlatformLayer/TouchInput.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Runtime/PlatformLayer/TouchMouse.h"

PlatformInputRecorders::PlatformInputRecorders()
{
    SetIInput(&input);
    SetIGUI(&gui);
    ResetInputState();
    ResetMouseSimulation();
}

PlatformInputRecorders::~PlatformInputRecorders()
{
    // Touches are cleared while the recorders are still installed. The interfaces are then set to
    // null before the members they point to are destroyed.
    ResetTouches();
    SetIInput(nullptr);
    SetIGUI(nullptr);
}

void StartPlatformEngineForTests()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kStreamingModule,
                                                   &kTexturesModule, &kPlayerModule, &kPlatformLayerModule};
    // The initializer of a local static runs on the first call, so later calls return without
    // starting anything.
    static const bool started = [] {
        StartEngineForTests(kModules);
        InitializeManagerContext();
        return true;
    }();
    (void)started;
}

void SetTestScreenSize(int width, int height)
{
    // Without a screen manager the size is ignored.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetResolutionImmediate(width, height, false, 0);
}
