/*
 * Carries the application shell's calls into the engine: start-up, frames, pause, display surfaces
 * and clean-up, most of them as thin forwards to the player, the managers or the graphics device.
 * Surface sizes take two routes: a reported size goes to the screen state and the device at once,
 * while a rebuilt surface also sets the rendered size and the render manager's window. Display
 * surfaces cross this boundary as untyped pointers and are cast straight back to
 * RenderSurfaceBase, so a caller must hand back the pointers it was given. Questions about
 * settings have fallback answers, so the shell may ask before the settings or managers exist.
 */
#include "Runtime/PlatformLayer/PlatformLayer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/Screenshots.h"
#include "Runtime/PlatformLayer/ScreenState.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// Kept exactly as set; the limits are applied only when ZanthGetTargetFPS reads it, so
// GetTargetFrameRate still returns -1 or 120 unchanged.
int gTargetFrameRate = -1;

void PrintStartupFailure(const char* what)
{
    PrintConsoleError("   %s\n", what);
}
} // namespace

bool ZanthInitApplicationNoGraphics(const EngineString& dataFolder, const EngineString& applicationFolder)
{
    if (!PlayerInitEngineNoGraphics(dataFolder, applicationFolder))
    {
        PrintStartupFailure("engine intialization failed");
        return false;
    }
    // The settings are looked up only after the engine start above has succeeded. Without settings
    // or a screen manager the orientation step is skipped and the start still counts as
    // successful.
    if (PlayerSettings* settings = GetPlayerSettingsPtr(); settings != nullptr && GetScreenManagerPtr() != nullptr)
    {
        ScreenManager& screen = GetScreenManager();
        screen.EnableOrientationsFromSettings(settings->allowedAutorotateToPortrait,
                                              settings->allowedAutorotateToPortraitUpsideDown,
                                              settings->allowedAutorotateToLandscapeRight,
                                              settings->allowedAutorotateToLandscapeLeft);
        // 4 is automatic rotation; 0..3 map to the orientations 1, 2, 4, 3.
        if (settings->defaultScreenOrientation == 4)
            screen.SetRequestedOrientation(5);
        else
            screen.SetRequestedOrientationFromSettings(settings->defaultScreenOrientation);
    }
    return true;
}

bool ZanthInitApplicationGraphics()
{
    if (!InitializeGfxDevice())
    {
        PrintStartupFailure("gfx device intialization failed");
        return false;
    }
    // Sent once the device exists but before the engine's graphics start-up, so the shell may
    // already have had this notice when the step below fails.
    ZanthNotifyGfxInited();
    if (!PlayerInitEngineGraphics())
    {
        PrintStartupFailure("gfx intialization failed");
        return false;
    }
    ZanthStartMotionSensors();
    GetIInput().ResetInputAxes();
    return true;
}

void ZanthLoadApplication()
{
    PlayerLoadFirstLevel();
}

bool ZanthPlayerLoopNoPauseCheck()
{
    PlayerLoop(false, true);
    // Read after the frame, so a quit requested during this frame is reported by this same call.
    return GetInputQuitFlag();
}

bool ZanthPlayerLoop()
{
    // A skipped frame answers false even if the quit flag is set; the flag is read again only when
    // a frame runs.
    if (GetPlayerPause() != kPlayerRunning)
        return false;
    return ZanthPlayerLoopNoPauseCheck();
}

void ZanthInputProcess()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    ZanthUpdateMotionSensors();
}

void ZanthBetweenFrames()
{
    ScriptingCollectBetweenFrames();
}

void ZanthPause(int pause)
{
    SetPlayerPause(pause != 0 ? kPlayerPaused : kPlayerRunning);
    PlayerPrefs::Sync();
}

bool ZanthIsPaused()
{
    // Asks for the paused state itself, whereas the frame and sensor entries stop for every state
    // other than running.
    return GetPlayerPause() == kPlayerPaused;
}

void ZanthSetPlayerFocus(int focus)
{
    SetPlayerFocus(focus != 0);
}

void ZanthCleanup()
{
    PlayerCleanup(true, true);
}

void SetTargetFrameRate(int framesPerSecond)
{
    gTargetFrameRate = framesPerSecond;
}

int GetTargetFrameRate()
{
    return gTargetFrameRate;
}

int ZanthGetTargetFPS()
{
    const int target = gTargetFrameRate;
    // For example -1 and 0 give 30, 45 stays 45 and 120 gives 60.
    return target <= 0 ? 30 : target > 60 ? 60 : target;
}

int DisplayLinkFrameInterval(int targetFPS)
{
    // Keeps zero out of the division below, and negative rates out of the result.
    if (targetFPS < 1)
        return 1;
    // Truncation favours the faster rate: 25 gives 2.4, so an interval of 2, which is 30 frames a
    // second; 45 gives 1.33, so 1. Rates above 60 truncate to 0 and are raised to 1.
    const int interval = int(60.0f / float(targetFPS));
    return interval < 1 ? 1 : interval;
}

bool ZanthIsRenderingAPIAllowed(int api)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // The setting is an upper limit: a value of 2 accepts api 2 and refuses 3, while 3 accepts
    // both.
    return settings == nullptr || settings->targetIOSGraphics == -1 || settings->targetIOSGraphics >= api;
}

int ZanthGetDisplayAntiAliasing(int defaultSamples)
{
    QualitySettings* quality = GetQualitySettingsPtr();
    const int samples = quality != nullptr ? quality->GetCurrent().antiAliasing : defaultSamples;
    // The limits apply to the caller's default as well as to the quality level's value. Values
    // between them pass unrounded, so 8 becomes 4 but 3 stays 3.
    return samples < 0 ? 0 : samples > 4 ? 4 : samples;
}

bool ZanthUse32BitDisplayBuffer()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings == nullptr || settings->use32BitDisplayBuffer;
}

bool ZanthUse24BitDepthBuffer()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings == nullptr || settings->use24BitDepthBuffer;
}

bool ZanthUseOSAutorotation()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings == nullptr || settings->useOSAutorotation;
}

int ZanthGetTargetResolutionSetting()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->targetResolution : 0;
}

int ZanthRequestedOrientation()
{
    return GetScreenManagerPtr() != nullptr ? GetScreenManager().GetRequestedOrientation() : 1;
}

bool ZanthIsOrientationEnabled(int orientationBit)
{
    // The argument is a mask: with enabled bits 5 (1 and 4), asking for 4 is true and for 2 false.
    // Several bits at once ask whether at least one of them is enabled.
    return GetScreenManagerPtr() != nullptr && (GetScreenManager().GetEnabledOrientations() & orientationBit) != 0;
}

void ZanthUpdateSurfaceSize(int width, int height, int orientation)
{
    SetSurfaceSizeAndOrientation(GetPlatformScreenState(), width, height, orientation);
    // Until the surface is rebuilt the device draws at the surface's size.
    SetGfxSurfaceSize(width, height);
}

void ZanthDisplaySurfaceRecreated(void* color, void* depth)
{
    const auto* surface = static_cast<const RenderSurfaceBase*>(color);
    // Checked here because the size is read through this pointer below. Returning early leaves the
    // back buffer, the screen size and the window as they were.
    if (surface == nullptr)
    {
        ZANTH_LOG_ERROR("ZanthDisplaySurfaceRecreated: no colour surface; the back buffer is kept");
        return;
    }
    ZanthSetGLESBackBuffer(ZanthSelectedRenderingAPI(), color, depth);
    ZanthDisplaySurfaceRecreated(surface->width, surface->height);
}

void ZanthDisplaySurfaceRecreated(int width, int height)
{
    // The rendered size is separate from the surface size that ZanthUpdateSurfaceSize records.
    // Screen state, device and window are set together here so that all three agree on the new
    // size.
    SetRenderedScreenSize(GetPlatformScreenState(), width, height);
    SetGfxSurfaceSize(width, height);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(0, 0, float(width), float(height)));
}

bool ZanthIsScreenshotRequested()
{
    return IsScreenshotRequested();
}

void ZanthCaptureScreenshot()
{
    CaptureScreenshot();
}

void ZanthSetGLESBackBuffer(int api, void* color, void* depth)
{
    (void)api;
    auto* surface = static_cast<RenderSurfaceBase*>(color);
    // Without a colour surface there is no size to take, so the call does nothing. A null depth is
    // not checked and goes on to the device.
    if (surface == nullptr)
        return;
    SetGfxSurfaceSize(surface->width, surface->height);
    GetGfxDevice().SetBackBufferSurfaces(surface, static_cast<RenderSurfaceBase*>(depth));
}

namespace
{
// The display's target (the device's native texture) drawn over the bound back buffer.
bool BlitNativeToDisplay(intptr_t texture, int width, int height, int displayWidth, int displayHeight)
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Refusing empty sizes also protects the texel size divisions below. False tells the caller
    // that nothing was drawn.
    if (screen == nullptr || texture == 0 || width <= 0 || height <= 0)
        return false;
    RenderManager* manager = GetRenderManagerPtr();
    // The window is remembered because the blit needs it to cover the display; it is put back
    // after the copy, whether or not the copy succeeded.
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf();
    if (manager != nullptr)
        manager->SetWindowRect(Rectf(0, 0, float(displayWidth), float(displayHeight)));
    // The screen manager's blit texture stands for the display's target in the device's texture table.
    LowerResBlitTexture* blit = screen->GetLowerResBlitTexture();
    // The blit texture is shared between calls, so its size and texel size are rewritten each
    // time. A 640 x 360 target gets texels of 1/640 by 1/360.
    blit->m_Width = width;
    blit->m_Height = height;
    blit->SetTexelSize(1.0f / float(width), 1.0f / float(height));
    GfxDevice& device = GetGfxDevice();
    device.RegisterNativeTexture(blit->GetTextureID(), texture);
    // The viewport has the display's size, not the texture's, so a 640 x 360 target is stretched
    // over a 1280 x 720 display.
    device.SetViewport(0, 0, displayWidth, displayHeight);
    const float clear[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearColor, clear, 1.0f, 0);
    const bool drawn = BlitCopy(blit, nullptr);
    if (manager != nullptr)
        manager->SetWindowRect(window);
    return drawn;
}
} // namespace

bool ZanthBlitToDisplayGLES(unsigned texture, int width, int height, int displayWidth, int displayHeight)
{
    // Texture name 0 is refused by the shared blit, which takes 0 as no texture.
    return BlitNativeToDisplay(intptr_t(texture), width, height, displayWidth, displayHeight);
}

bool ZanthBlitToDisplayMetal(void* texture, int width, int height, int displayWidth, int displayHeight)
{
    if (texture == nullptr)
        return false;
    // The device's record of a texture is made once per texture (the target lives until a rebuild).
    static void* lastTexture = nullptr;
    static intptr_t lastNative = 0;
    if (texture != lastTexture)
    {
        // Turns the texture pointer into the device's own handle, the form the shared blit
        // registers. A handle of 0 makes that blit answer false.
        lastNative = GetGfxDevice().GetNativeTexturePointer(intptr_t(texture));
        lastTexture = texture;
    }
    return BlitNativeToDisplay(lastNative, width, height, displayWidth, displayHeight);
}

void ZanthSetGLESBackBufferFramebuffer(int api, unsigned framebuffer, int width, int height)
{
    (void)api; // one OpenGL ES device serves both versions here
    SetGfxSurfaceSize(width, height);
    GetGfxDevice().SetBackBufferFramebuffer(framebuffer, width, height);
}

void* ZanthCreateGLESColorSurface(int api, void* previous, unsigned textureName, unsigned renderbufferName, int width,
                                  int height, bool is32bit, int samples, int flags)
{
    (void)api, (void)textureName, (void)renderbufferName, (void)is32bit, (void)flags;
    // Only the previous surface, the size and the sample count reach the device; true asks for a
    // colour surface, and the depth version passes false.
    return GetGfxDevice().CreateDisplaySurface(static_cast<RenderSurfaceBase*>(previous), true, width, height, samples);
}

void* ZanthCreateGLESDepthSurface(int api, void* previous, unsigned textureName, unsigned renderbufferName, int width,
                                  int height, bool is24bit, int samples, int flags)
{
    (void)api, (void)textureName, (void)renderbufferName, (void)is24bit, (void)flags;
    return GetGfxDevice().CreateDisplaySurface(static_cast<RenderSurfaceBase*>(previous), false, width, height, samples);
}

void ZanthDestroyGLESColorSurface(int api, void* surface)
{
    (void)api;
    GetGfxDevice().DestroyDisplaySurface(static_cast<RenderSurfaceBase*>(surface));
}

void ZanthDestroyGLESDepthSurface(int api, void* surface)
{
    (void)api;
    GetGfxDevice().DestroyDisplaySurface(static_cast<RenderSurfaceBase*>(surface));
}

void ZanthRegisterGLESBackBuffer(int api, void* color, void* depth, unsigned framebuffer)
{
    (void)api;
    GetGfxDevice().RegisterDisplayFramebuffer(static_cast<RenderSurfaceBase*>(color),
                                              static_cast<RenderSurfaceBase*>(depth), framebuffer);
}

void ZanthScreenDidDisconnect(void* color, void* depth)
{
    // Runs before the null checks, so the device finishes its work even when no surfaces are
    // given.
    GetGfxDevice().FinishRendering();
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr || (color == nullptr && depth == nullptr))
        return;
    // Copies: setting a camera's target moves it between the lists.
    for (const RenderManager::CameraList& list : {RenderManager::CameraList(manager->GetOnscreenCameras()),
                                                  RenderManager::CameraList(manager->GetOffscreenCameras())})
        for (InstanceID id : list)
        {
            Camera* camera = ObjectCast<Camera>(Object::IDToPointerNoLock(id));
            if (camera == nullptr)
                continue;
            // The null tests matter: without them a null argument would match cameras whose target
            // buffer is itself null. Only colour buffer 0 is compared.
            const bool targets = (color != nullptr && camera->GetTargetColorBuffer(0) == color) ||
                                 (depth != nullptr && camera->GetTargetDepthBuffer() == depth);
            if (targets)
                camera->SetTargetBuffers(nullptr);
        }
}
