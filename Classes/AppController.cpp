#include "Classes/AppController.h"

#include <atomic>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Threads/SystemTime.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Screenshots.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// The engine's target frame rate is -1, which the display link turns into 30 frames a second.
constexpr uint64_t kWindowFrameNanoseconds = 1000000000ull / 30;

AppFrameTimes gTimes;
uint64_t gStartTime = 0;
bool gKeepThisFrame = false;
std::vector<uint8_t> gKeptFrame;
int gKeptWidth = 0;
int gKeptHeight = 0;

bool SystemOffers(int api)
{
    switch (api)
    {
    case kRenderingAPIOpenGLES3: return HasGfxDeviceMaker(kGfxRendererOpenGLES30);
    case kRenderingAPIOpenGLES2: return HasGfxDeviceMaker(kGfxRendererOpenGLES20);
    default: return false; // no Metal device can be made on this system
    }
}

bool CreateContext(int api, const EGLContextSettings& settings)
{
    EGLContextSettings versioned = settings;
    versioned.majorVersion = api == kRenderingAPIOpenGLES2 ? 2 : 3;
    versioned.minorVersion = 0;
    return CreateMainEGLContext(versioned);
}

// The shell's side of the device's present: the frame statistics are read here, and pending captures
// run before the frame is shown.
void OnPresent(void*, int width, int height)
{
    if (gTimes.presents++ == 0)
        gTimes.startupNanoseconds = AbsoluteTimeToNanoseconds(GetAbsoluteTime() - gStartTime);
    if (IsScreenshotRequested())
        CaptureScreenshot();
    if (gKeepThisFrame)
    {
        ReadMainFramebuffer(gKeptFrame);
        gKeptWidth = width;
        gKeptHeight = height;
    }
}
} // namespace

bool IsRenderingAPIAllowed(int api)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings == nullptr || settings->targetIOSGraphics == -1 || settings->targetIOSGraphics >= api;
}

RenderingAPIProbe DefaultRenderingAPIProbe()
{
    return {&SystemOffers, &CreateContext};
}

int SelectRenderingAPI(const EGLContextSettings& settings, const RenderingAPIProbe& probe)
{
    for (int api : {kRenderingAPIMetal, kRenderingAPIOpenGLES3, kRenderingAPIOpenGLES2})
        if (probe.systemOffers(api) && IsRenderingAPIAllowed(api) && probe.createContext(api, settings))
            return api;
    return kRenderingAPINone;
}

bool InitApplicationGraphics(const AppGraphicsSettings& settings)
{
    EGLContextSettings context;
    context.width = settings.width;
    context.height = settings.height;
    context.window = settings.window;
    const int api = SelectRenderingAPI(context, DefaultRenderingAPIProbe());
    SetSelectedRenderingAPI(api);
    // The device sizes its back buffer by the surface the context was made for.
    SetGfxSurfaceSize(GetMainSurfaceWidth(), GetMainSurfaceHeight());
    if (api == kRenderingAPINone || !InitializeGfxDevice())
    {
        const char* reason = GetEGLFailureReason();
        PrintConsole("No OpenGL ES rendering context could be created (%s)\n",
                     reason[0] != '\0' ? reason : "no rendering interface is allowed");
        PrintConsole("   %s\n", "gfx device intialization failed");
        ShutdownApplicationGraphics();
        return false;
    }
    GetScreenManager().SetWidthHeight(float(GetMainSurfaceWidth()), float(GetMainSurfaceHeight()));
    // The cameras' screen rectangle is the surface the context was made for.
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(GetMainSurfaceWidth()), float(GetMainSurfaceHeight())));
    SetPresentHook(&OnPresent, nullptr);
    PrintConsole("Rendering with OpenGL ES %d.%d %s, %dx%d\n", GetMainContextMajorVersion(), GetMainContextMinorVersion(),
                 IsRunningInWindow() ? "in a window" : "headless", GetMainSurfaceWidth(), GetMainSurfaceHeight());
    if (!PlayerInitEngineGraphics())
    {
        PrintConsole("   %s\n", "gfx intialization failed");
        return false;
    }
    return true;
}

void ShutdownApplicationGraphics()
{
    SetPresentHook(nullptr, nullptr);
    DestroyMainEGLContext();
}

bool IsRunningInWindow()
{
    return GetMainEGLSurfaceKind() == EGLSurfaceKind::kWindow;
}

const AppFrameTimes& GetAppFrameTimes()
{
    return gTimes;
}

void SetAppStartTime(uint64_t absoluteTime)
{
    gStartTime = absoluteTime;
}

namespace
{
std::atomic<bool> gStopRequested{false};
}

void RequestAppStop() { gStopRequested.store(true); }

int RunAppFrames(int frames, bool keepLastFrame)
{
    const bool paced = IsRunningInWindow();
    int frame = 0;
    uint64_t deadline = AbsoluteTimeToNanoseconds(GetAbsoluteTime());
    while ((frames < 0 || frame < frames) && !GetInputQuitFlag() && !gStopRequested.load() &&
           ProcessMainWindowEvents())
    {
        // Without a known last frame every frame is kept.
        gKeepThisFrame = keepLastFrame && (frames < 0 || frame == frames - 1);
        // A frame lasts from its start to the next one's, the pacing wait included: what the user sees.
        const uint64_t start = GetAbsoluteTime();
        const int presentsBefore = gTimes.presents;
        PlayerLoop(false, true);
        if (gTimes.presents != presentsBefore)
        {
            const PlayerFrameStats& presented = GetLastPresentedFrameStats();
            gTimes.renderingNanoseconds += AbsoluteTimeToNanoseconds(presented.rendering + presented.presenting);
        }
        gKeepThisFrame = false;
        ++frame;
        if (paced)
        {
            deadline += kWindowFrameNanoseconds;
            const uint64_t now = AbsoluteTimeToNanoseconds(GetAbsoluteTime());
            if (now < deadline)
                Thread::Sleep(double(deadline - now) / 1e9);
            else
                deadline = now;
        }
        gTimes.frameNanoseconds += AbsoluteTimeToNanoseconds(GetAbsoluteTime() - start);
    }
    return frame;
}

const std::vector<uint8_t>& GetKeptFrame(int& width, int& height)
{
    width = gKeptWidth;
    height = gKeptHeight;
    return gKeptFrame;
}
