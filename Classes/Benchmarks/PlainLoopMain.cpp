// The sample's frames without the shell, for the frame benchmark: the engine started as the player
// starts it, then PlayerLoop in a plain loop presenting to the headless context's own frame buffer.
//   corlith_plainloop dataFolder frames
#include <cstdio>
#include <cstdlib>

#include "Classes/PlayerModules/PlayerModules.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Threads/SystemTime.h"
#include "Foundation/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/PlatformLayer/PlatformLayer.h"
#include "Runtime/Textures/ScreenManager.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const int frames = std::atoi(argv[2]);
    const char* const engineArguments[] = {argv[0], "-batchmode", nullptr};
    if (!PlayerInitializeProcess(kPlayerModules, kPlayerModuleCount))
        return 1;
    SetupArgv(2, engineArguments);
    int exitCode = 1;
    {
        EGLContextSettings context;
        context.width = 160;
        context.height = 120;
        if (PlayerInitEngineNoGraphics(argv[1], argv[1]) && CreateMainEGLContext(context))
        {
            SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
            SetGfxSurfaceSize(160, 120);
            if (InitializeGfxDevice())
            {
                // The screen as the shell would report it.
                ZanthUpdateSurfaceSize(160, 120, 3);
                ZanthDisplaySurfaceRecreated(160, 120);
                if (PlayerInitEngineGraphics())
                {
                    PlayerLoadFirstLevel();
                    GetTimeManager().SetCaptureFrameRate(30);
                    const uint64_t start = GetAbsoluteTime();
                    for (int frame = 0; frame < frames; ++frame)
                        PlayerLoop(false, true);
                    const double ms = double(AbsoluteTimeToNanoseconds(GetAbsoluteTime() - start)) / 1e6 / frames;
                    std::printf("Frame time: %.3f ms\n", ms);
                    exitCode = 0;
                }
            }
        }
        PlayerCleanup(true, true);
    }
    PlayerShutdownProcess();
    DestroyMainEGLContext();
    return exitCode;
}
