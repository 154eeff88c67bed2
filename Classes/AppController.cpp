#include "Classes/AppController.h"
#include "Classes/PlayerLog.h"

#include "Classes/Video/CVTextureCache.h"
#include "Classes/Video/CameraCapture.h"
#include "Classes/Video/MoviePlayer.h"
#include "Platform/VideoKit/VideoKit.h"

#include <atomic>
#include <cstdio>
#include <png.h>

#include "Classes/Orientation.h"
#include "Platform/EGL/GLFunctions.h"
#include "Platform/Metal/MetalRecording.h"
#include "Runtime/GfxDevice/metal/MetalShellEntries.h"
#include "Classes/ShellRunLoop.h"
#include "Runtime/AssetFiles/DataFileFault.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Threads/SystemTime.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/PlatformLayer/DeferredScriptEvents.h"
#include "Runtime/PlatformLayer/PlatformLayer.h"
#include "Runtime/PlatformLayer/PlatformUtilities.h"
#include "Runtime/PlatformLayer/ScreenState.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
std::atomic<bool> gStopRequested{false};
// Game time after the untilLevel's load: a screen's panels come in over its first seconds.
constexpr double kUntilLevelSeconds = 3.0;

bool SystemOffers(int api)
{
    switch (api)
    {
    case kRenderingAPIOpenGLES3: return HasGfxDeviceMaker(kGfxRendererOpenGLES30);
    case kRenderingAPIOpenGLES2: return HasGfxDeviceMaker(kGfxRendererOpenGLES20);
    default: return false; // no Metal device draws on this system
    }
}

// Asked for, the recording layer stands in for the Metal device.
bool SystemOffersRecordingMetal(int api)
{
    return api == kRenderingAPIMetal ? HasGfxDeviceMaker(kGfxRendererMetal) : SystemOffers(api);
}

bool CreateContext(int api, const EGLContextSettings& settings)
{
    if (api == kRenderingAPIMetal)
        return MTLCreateSystemDefaultDevice() != nullptr;
    EGLContextSettings versioned = settings;
    versioned.majorVersion = api == kRenderingAPIOpenGLES2 ? 2 : 3;
    versioned.minorVersion = 0;
    return CreateMainEGLContext(versioned);
}

// One line per life-cycle callback, in the log as it happens.
void LifeCycleLine(const char* line)
{
    PrintConsole("%s\n", line);
}
} // namespace

bool IsRenderingAPIAllowed(int api)
{
    return ZanthIsRenderingAPIAllowed(api);
}

RenderingAPIProbe DefaultRenderingAPIProbe(int limit)
{
    return {limit == kRenderingAPIMetal ? &SystemOffersRecordingMetal : &SystemOffers, &CreateContext};
}

int SelectRenderingAPI(const EGLContextSettings& settings, const RenderingAPIProbe& probe, int limit)
{
    for (int api : {kRenderingAPIMetal, kRenderingAPIOpenGLES3, kRenderingAPIOpenGLES2})
        if ((limit <= 0 || api <= limit) && probe.systemOffers(api) && IsRenderingAPIAllowed(api) &&
            probe.createContext(api, settings))
            return api;
    return kRenderingAPINone;
}

void RequestAppStop()
{
    gStopRequested.store(true);
}

bool IsAppStopRequested()
{
    return gStopRequested.load();
}

bool IsListedLevel(const EngineString& list, const EngineString& level)
{
    size_t start = 0;
    while (!level.empty() && start <= list.size())
    {
        const size_t comma = list.find(',', start);
        const size_t end = comma == EngineString::npos ? list.size() : comma;
        if (list.compare(start, end - start, level) == 0)
            return true;
        if (comma == EngineString::npos)
            break;
        start = comma + 1;
    }
    return false;
}

void ShutdownApplicationGraphics()
{
    SetIPresentHook(nullptr);
    DestroyMainEGLContext();
}

ZanthAppController::ZanthAppController(AppLaunchSettings settings)
    : m_Settings(std::move(settings)), m_MainView(*this, CompareSystemVersions(m_Device.SystemVersion(), "8.0") >= 0)
{
    SetIShell(this);
}

ZanthAppController::~ZanthAppController()
{
    SetIWindowStateListener(nullptr);
    if (GetMainEGLSurfaceKind() != EGLSurfaceKind::kNone)
        SetIPresentHook(nullptr);
    if (IsMainEGLContextCreated())
        ReleaseSplash();
    // After the player's clean-up: no frame draws into the surfaces any more.
    if (HasSystemSurfaceGLES(m_MainSurface) && IsMainEGLContextCreated())
    {
        DestroySurfaceGLES(m_MainSurface);
        m_Displays.DestroyAll();
    }
    DestroySurfaceMTL(m_MainSurfaceMTL);
    SetIShell(nullptr);
}

int ZanthAppController::Run()
{
    if (!DidFinishLaunching())
        return 1;
    // The system activates the application once it has launched (a window's later focus changes come
    // from its events).
    m_RunLoop->Defer([this] { DidBecomeActive(); });
    m_RunLoop->SetEventSource([this] { PollEvents(); }, GetMainWindowConnectionFd());
    m_RunLoop->Run();
    if (m_StartFailed)
        return 1;
    if (m_DataFault)
        PrintForUser("The player stopped: a data file is missing or damaged (see above).\n");
    if (m_LastFrameEnd > m_LastFrameStart)
        m_Times.frameNanoseconds += AbsoluteTimeToNanoseconds(m_LastFrameEnd - m_LastFrameStart);
    if (m_Settings.runEnded)
        m_Settings.runEnded();
    WillTerminate();
    return m_DataFault ? 1 : 0;
}

bool ZanthAppController::StopOnDataFault()
{
    if (m_DataFault || !HasDataFileFault())
        return m_DataFault;
    m_DataFault = true;
    // A window shows the report in place of the game until it is closed (or its frames are done); a
    // headless run ends at once.
    const bool windowed = GetMainEGLSurfaceKind() == EGLSurfaceKind::kWindow;
    if (windowed && ShowMainWindowMessage(GetDataFileFaultText().c_str()))
        PrintForUser("The window shows what is wrong until it is closed.\n");
    if (!windowed || m_Settings.frames >= 0)
        m_RunLoop->Stop();
    return true;
}

bool ZanthAppController::DidFinishLaunching()
{
    LifeCycleLine("-> applicationDidFinishLaunching()");
    if (!ZanthInitApplicationNoGraphics(m_Settings.dataFolder, m_Settings.applicationFolder))
        return false;
    EGLContextSettings context;
    context.width = m_Settings.width;
    context.height = m_Settings.height;
    context.window = m_Settings.window;
    m_SelectedRenderingAPI =
        SelectRenderingAPI(context, DefaultRenderingAPIProbe(m_Settings.renderingAPI), m_Settings.renderingAPI);
    SetSelectedRenderingAPI(RenderingAPI(m_SelectedRenderingAPI));
    if (m_SelectedRenderingAPI == kRenderingAPINone)
    {
        const char* reason = GetEGLFailureReason();
        PrintForUser("No OpenGL ES rendering context could be created (%s)\n",
                     reason[0] != '\0' ? reason : "no rendering interface is allowed");
        PrintForUser("   %s\n", "gfx device intialization failed");
        ShutdownApplicationGraphics();
        return false;
    }
    // A window paces on the real clock; a headless run has no display to wait for. Without a count a
    // window runs until it is closed, a headless run one frame.
    const bool windowed = GetMainEGLSurfaceKind() == EGLSurfaceKind::kWindow;
    ShellClock* clock = m_Settings.clock;
    if (clock == nullptr)
    {
        if (windowed)
            m_OwnClock = std::make_unique<MonotonicShellClock>();
        else
            m_OwnClock = std::make_unique<VirtualShellClock>();
        clock = m_OwnClock.get();
    }
    m_RunLoop = std::make_unique<ShellRunLoop>(*clock);
    m_MovieClock = std::make_unique<ShellMovieClock>(*clock);
    m_RunLoop->SetIdleWork(&ZanthBetweenFrames);
    if (m_Settings.frames == 0)
        m_Settings.frames = windowed ? -1 : 1;
    if (IsMetal())
    {
        // The display connection's part: the layer (its drawables are host textures, nothing shows them),
        // the device and its command queue.
        m_MainSurfaceMTL.layer = CAMetalLayerCreate();
        m_MainSurfaceMTL.device = MTLCreateSystemDefaultDevice();
        m_MainSurfaceMTL.commandQueue = m_MainSurfaceMTL.device->newCommandQueue();
        m_SurfaceWidth = m_Settings.width;
        m_SurfaceHeight = m_Settings.height;
    }
    else
    {
        m_SurfaceWidth = GetMainSurfaceWidth();
        m_SurfaceHeight = GetMainSurfaceHeight();
    }
    // The device sizes its back buffer by the surface the context was made for.
    m_MainView.LayoutSubviews(float(m_SurfaceWidth), float(m_SurfaceHeight), 1.0f);
    if (m_Settings.renderWidth > 0 && m_Settings.renderHeight > 0)
        ZanthRequestRenderingResolution(m_Settings.renderWidth, m_Settings.renderHeight);
    if (IsMetal())
        PrintConsole("Rendering with Metal (recorded, not rasterised) headless, %dx%d\n", m_SurfaceWidth, m_SurfaceHeight);
    else
        PrintConsole("Rendering with OpenGL ES %d.%d %s, %dx%d\n", GetMainContextMajorVersion(),
                     GetMainContextMinorVersion(), windowed ? "in a window" : "headless", m_SurfaceWidth, m_SurfaceHeight);
    // The application's settings beside its Data folder.
    m_Info = LoadAppInfo(std::string(DeleteLastPathNameComponent(m_Settings.dataFolder).c_str()) + "/Info.json");
    // The indicator sits on the splash; headless it is only its record.
    ShowActivityIndicator(m_Indicator, m_SurfaceWidth, m_SurfaceHeight, m_Info.loadingIndicatorStyle);
    m_IndicatorShownAt = GetAbsoluteTime();
    if (windowed)
        ShowSplashScreen();
    SetIPresentHook(this);
    SetIWindowStateListener(this);
    // External screens are OpenGL ES windows.
    if (!IsMetal())
        for (const std::pair<int, int>& screen : m_Settings.screens)
            m_Displays.Connect(screen.first, screen.second);
    else if (!m_Settings.screens.empty())
        PrintForUser("External screens are not shown with Metal\n");
    NotificationCenter::Default().Post(kApplicationDidFinishLaunchingNotification, this);
    return true;
}

void ZanthAppController::DidBecomeActive()
{
    LifeCycleLine("-> applicationDidBecomeActive()");
    if (m_EngineReady)
    {
        if (m_DidResignActive)
            ZanthPause(0);
        ZanthSetPlayerFocus(1);
    }
    else if (!m_StartScheduled)
    {
        // On the next pass, once this callback has returned.
        m_StartScheduled = true;
        m_RunLoop->Defer([this] { StartZanth(); });
    }
    m_DidResignActive = false;
    NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification, this);
}

void ZanthAppController::WillResignActive()
{
    LifeCycleLine("-> applicationWillResignActive()");
    // A playing movie stops and gives the game back before it pauses for the resign.
    MoviePlayerContext::StopCurrent();
    if (m_EngineReady)
    {
        ZanthSetPlayerFocus(0);
        ZanthPause(1);
        // The paused state is drawn once.
        RunFrame(true);
    }
    m_DidResignActive = true;
    NotificationCenter::Default().Post(kApplicationWillResignActiveNotification, this);
}

void ZanthAppController::DidEnterBackground()
{
    LifeCycleLine("-> applicationDidEnterBackground()");
    NotificationCenter::Default().Post(kApplicationDidEnterBackgroundNotification, this);
}

void ZanthAppController::WillEnterForeground()
{
    LifeCycleLine("-> applicationWillEnterForeground()");
    NotificationCenter::Default().Post(kApplicationWillEnterForegroundNotification, this);
    if (m_EngineReady)
        CheckSurfaceSize();
}

void ZanthAppController::WillTerminate()
{
    LifeCycleLine("-> applicationWillTerminate()");
    if (m_EngineReady)
    {
        m_MainView.ViewWillDisappear();
        m_MainView.ViewDidDisappear();
    }
    NotificationCenter::Default().Post(kApplicationWillTerminateNotification, this);
    // The engine's records of the Metal surfaces go with the device.
    if (IsMetal())
    {
        MetalDrainCompletions(*m_MainSurfaceMTL.device);
        DestroySurfaceMTL(m_MainSurfaceMTL);
    }
    ZanthCleanup();
}

bool ZanthAppController::OpenURL(const char* url, const char* sourceApplication, const char* annotation)
{
    NotificationInfo info;
    if (url != nullptr)
        info["url"] = url;
    if (sourceApplication != nullptr)
        info["sourceApplication"] = sourceApplication;
    if (annotation != nullptr)
        info["annotation"] = annotation;
    NotificationCenter::Default().Post(kZanthOnOpenURL, this, info);
    return true;
}

void ZanthAppController::StartZanth()
{
    if (m_EngineReady)
    {
        ZANTH_LOG_ERROR("[ZanthAppController startZanth:] called after Zanth has been initialized");
        return;
    }
    if (!ZanthInitApplicationGraphics())
    {
        m_StartFailed = true;
        m_RunLoop->Stop();
        return;
    }
    // The scripts' display list holds every screen from the first level on.
    ZanthUpdateDisplayList();
    ZanthLoadApplication();
    if (m_Settings.levelLoaded)
        m_Settings.levelLoaded();
    if (StopOnDataFault())
        return;
    ShowGameUI();
    if (m_RunLoop->IsStopped())
        return;
    CreateDisplayLink();
    ZanthSetPlayerFocus(1);
}

void ZanthAppController::ShowGameUI()
{
    // Where the launch picture stands in for the game's first frames (the waits, the login), the
    // indicator goes on turning over it and goes with it.
    if (m_SplashFramebuffer == 0)
        HideActivityIndicator(m_Indicator);
    // The content takes the root controller's orientation and the surfaces follow, then the game's view
    // replaces the splash.
    m_MainView.ShowGameUI();
    m_MainView.ViewWillAppear();
    m_MainView.ViewDidAppear();
    m_EngineReady = true;
    // The first frame draws the game before it is shown: it does not reach the screen.
    m_SkipPresent = true;
    RunFrame(false);
    m_SkipPresent = false;
    if (!m_RunLoop->IsStopped())
        Repaint();
}

void ZanthAppController::CreateDisplayLink()
{
    const int interval = DisplayLinkFrameInterval(ZanthGetTargetFPS());
    m_DisplayLink = std::make_unique<DisplayLink>(*m_RunLoop, interval, [this] {
        // A tick queued before the application resigned finds it inactive and runs no frame.
        if (!m_DidResignActive)
            Repaint();
    });
}

void ZanthAppController::Repaint()
{
    m_MainView.CheckOrientationRequest();
    CheckSurfaceSize();
    if (!ZanthIsPaused())
        RunFrame(false);
}

void ZanthAppController::CheckSurfaceSize()
{
    if (!m_RenderingInited)
        return;
    RecreateMainSurface();
}

void ZanthAppController::RecreateMainSurface()
{
    int width = 0, height = 0;
    // A Metal layer has the size the player was asked for.
    if (IsMetal())
        width = m_Settings.width, height = m_Settings.height;
    else
        GetMainSurfaceCurrentSize(width, height);
    // A window's pixels are its points.
    m_MainView.LayoutSubviews(float(width), float(height), 1.0f);
    RenderingSurfaceParams params;
    params.msaaSampleCount = ZanthGetDisplayAntiAliasing(0);
    // The screen manager's rendering size: a request shaped by the orientation, else the screen's.
    ZanthGetRenderingResolution(params.renderWidth, params.renderHeight);
    params.use32bitColor = ZanthUse32BitDisplayBuffer();
    params.use24bitDepth = ZanthUse24BitDepthBuffer();
    // The screen's frame buffer may be the system buffer itself, so that no copy runs at present; a run
    // that reads its frames back keeps a buffer of its own, which a window's changes cannot touch.
    m_MainSurface.screenFB = m_Settings.keepLastFrame ? -1 : int(GetMainFramebufferName());
    // Plugins hear of a rebuild before and after it, so the decision is asked of a copy first. A Metal
    // record has no system buffer between frames: it is missing only before its first surfaces.
    ZanthDisplaySurfaceGLES probe = m_MainSurface;
    ZanthDisplaySurfaceMTL probeMTL = m_MainSurfaceMTL;
    const SurfaceRebuild planned =
        IsMetal() ? DecideSurfaceRebuild(probeMTL, params, float(width), float(height), m_MainSurfaceMTL.engineDepthBuffer == nullptr)
                  : DecideSurfaceRebuild(probe, params, float(width), float(height), !HasSystemSurfaceGLES(m_MainSurface));
    m_MainView.ClearRecreateView();
    if (!planned.system && !planned.target && !planned.depth)
    {
        if (IsMetal())
            m_MainSurfaceMTL = probeMTL;
        else
            m_MainSurface = probe;
        return;
    }
    CallRenderDelegate<IOnBeforeMainDisplaySurfaceRecreate>(
        m_RenderDelegate, [&params](IOnBeforeMainDisplaySurfaceRecreate& e) { e.onBeforeMainDisplaySurfaceRecreate(&params); });
    const bool followsScreen = IsMetal() ? m_MainSurfaceMTL.engineDepthBuffer != nullptr : HasSystemSurfaceGLES(m_MainSurface);
    SurfaceRebuild rebuild;
    if (IsMetal())
        rebuild = RecreateSurfaceMTL(m_MainSurfaceMTL, params, float(width), float(height));
    else
    {
        rebuild = RecreateSurfaceGLES(m_MainSurface, params, float(width), float(height));
        PrepareFrameGLES(m_MainSurface);
    }
    const ZanthDisplaySurfaceBase& main = MainSurfaceBase();
    CallRenderDelegate<IOnAfterMainDisplaySurfaceRecreate>(
        m_RenderDelegate, [](IOnAfterMainDisplaySurfaceRecreate& e) { e.onAfterMainDisplaySurfaceRecreate(); });
    // Said of every rebuild after the first (a resize can reach the start's own rebuild).
    if (rebuild.system && followsScreen)
        PrintConsole("The main display's surface follows the screen: %ux%u, rendering %ux%u\n", main.systemWidth,
                     main.systemHeight, main.targetWidth, main.targetHeight);
    // The engine renders at the target's size: the screen's size as scripts see it and the cameras'.
    m_SurfaceWidth = int(main.targetWidth);
    m_SurfaceHeight = int(main.targetHeight);
    if (main.engineColorBuffer != nullptr)
        ZanthDisplaySurfaceRecreated(main.engineColorBuffer, main.engineDepthBuffer);
    else
        ZanthDisplaySurfaceRecreated(m_SurfaceWidth, m_SurfaceHeight);
    // The new buffers are drawn once before they are shown.
    if (m_EngineReady && !ZanthIsPaused())
    {
        m_SkipPresent = true;
        RunFrame(false);
        m_SkipPresent = false;
    }
}

int ZanthAppController::RequestedOrientation()
{
    return ZanthRequestedOrientation();
}

bool ZanthAppController::IsPaused()
{
    return ZanthIsPaused();
}

void ZanthAppController::FinishRendering()
{
    // The null device stands in while none runs.
    GetGfxDevice().FinishRendering();
}

void ZanthAppController::OrientationChanging(int orientation)
{
    CallRenderDelegate<IOnOrientationChange>(m_RenderDelegate,
                                             [orientation](IOnOrientationChange& e) { e.onOrientationChange(orientation); });
}

void ZanthAppController::SurfaceSizeChanged(int width, int height, int orientation)
{
    if (width == m_ReportedWidth && height == m_ReportedHeight && orientation == m_ReportedOrientation)
        return;
    m_ReportedWidth = width;
    m_ReportedHeight = height;
    m_ReportedOrientation = orientation;
    ZanthUpdateSurfaceSize(width, height, orientation);
}

void ZanthAppController::Post(const char* name, const void* object)
{
    NotificationCenter::Default().Post(name, object);
}

bool ZanthAppController::IsCVTextureCacheSupported() { return IsCVTextureCacheAvailable(); }
void ZanthAppController::EnumerateVideoDevices(void* userData, VideoDeviceCallback callback)
{
    ShellCameras::EnumerateVideoDevices(userData, callback);
}
void* ZanthAppController::InitCameraCapture(int device, int width, int height, int fps, void* userData)
{
    return ShellCameras::InitCameraCapture(device, width, height, fps, userData);
}
void ZanthAppController::StartCameraCapture(void* capture) { ShellCameras::StartCameraCapture(capture); }
void ZanthAppController::PauseCameraCapture(void* capture) { ShellCameras::PauseCameraCapture(capture); }
void ZanthAppController::StopCameraCapture(void* capture) { ShellCameras::StopCameraCapture(capture); }
void ZanthAppController::CameraCaptureFrameSize(void* capture, int* width, int* height)
{
    ShellCameras::CameraCaptureFrameSize(capture, width, height);
}
void ZanthAppController::CameraCaptureReadToMemory(void* capture, void* destination, int width, int height)
{
    ShellCameras::CameraCaptureReadToMemory(capture, destination, width, height);
}
int ZanthAppController::CameraCaptureVideoRotationDeg(void* capture)
{
    return ShellCameras::CameraCaptureVideoRotationDeg(capture, GetContentOrientation());
}
bool ZanthAppController::CameraCaptureVerticallyMirrored(void* capture)
{
    return ShellCameras::CameraCaptureVerticallyMirrored(capture);
}

bool ZanthAppController::PlayFullScreenMovie(const char* url, const float backgroundColor[4], int controlMode,
                                             int scalingMode, bool cancelOnTouch)
{
    MoviePlayerContext::InitAndPlay(url != nullptr ? url : "", backgroundColor, controlMode, scalingMode, cancelOnTouch,
                                    m_MovieClock.get());
    return true;
}

bool ZanthAppController::IsFullScreenMoviePlaying() { return MoviePlayerContext::IsPlaying(); }

// A movie over the view: the engine is paused, the movie's frame is what the screen shows.
void ZanthAppController::RunMovieFrame(MoviePlayerContext& movie)
{
    movie.Tick();
    // A movie is drawn through OpenGL ES: with Metal it plays unseen.
    if (!MoviePlayerContext::IsPlaying() || !HasGfxDevice() || IsMetal())
        return;
    const bool surfaces = HasSystemSurfaceGLES(m_MainSurface);
    const int width = surfaces ? int(m_MainSurface.targetWidth) : m_Settings.width;
    const int height = surfaces ? int(m_MainSurface.targetHeight) : m_Settings.height;
    if (surfaces)
        PrepareFrameGLES(m_MainSurface);
    movie.Draw(surfaces ? EngineFramebufferGLES(m_MainSurface) : GetMainFramebufferName(), width, height);
    OnPresent(width, height);
    ++m_FramesRun;
    if (m_Settings.frames >= 0 && m_FramesRun >= m_Settings.frames)
        m_RunLoop->Stop();
}

void ZanthAppController::RunFrame(bool lastFrame)
{
    if (MoviePlayerContext* movie = MoviePlayerContext::CurrentPlayingContext(); movie != nullptr && !lastFrame && m_RunLoop &&
                                                                                  !m_RunLoop->IsStopped())
    {
        RunMovieFrame(*movie);
        return;
    }
    if (!m_RunLoop || m_RunLoop->IsStopped() || m_DataFault || (!lastFrame && ZanthIsPaused()))
        return;
    if (m_Settings.frames >= 0 && m_FramesRun >= m_Settings.frames)
    {
        m_RunLoop->Stop();
        return;
    }
    ZanthInputProcess();
    // Camera frames reach the engine before its frame, as the main queue would deliver them.
    ShellCameras::DeliverFrames();
    // Without a known last frame every frame is kept.
    m_KeepThisFrame = m_Settings.keepLastFrame &&
                      (m_Settings.frames < 0 || m_FramesRun == m_Settings.frames - 1 || m_UntilLevelLoaded);
    // A frame lasts from its start to the next one's, the pacing wait included: what the user sees.
    const uint64_t start = GetAbsoluteTime();
    if (m_LastFrameStart != 0)
        m_Times.frameNanoseconds += AbsoluteTimeToNanoseconds(start - m_LastFrameStart);
    m_LastFrameStart = start;
    const int presentsBefore = m_Times.presents;
    if (IsMetal())
        PrepareMetalFrame();
    const bool quit = lastFrame ? ZanthPlayerLoopNoPauseCheck() : ZanthPlayerLoop();
    if (IsMetal())
        FinishMetalFrame();
    m_LastFrameEnd = GetAbsoluteTime();
    const uint64_t work = AbsoluteTimeToNanoseconds(m_LastFrameEnd - start);
    if (work > m_Times.longestFrameNanoseconds)
    {
        m_Times.longestFrameNanoseconds = work;
        m_Times.longestFrame = m_FramesRun;
    }
    if (m_Times.presents != presentsBefore)
    {
        const PlayerFrameStats& presented = GetLastPresentedFrameStats();
        m_Times.renderingNanoseconds += AbsoluteTimeToNanoseconds(presented.rendering + presented.presenting);
    }
    m_KeepThisFrame = false;
    ++m_FramesRun;
    // The level standing now counts: one that gives way to another before its time is not shown.
    m_UntilLevelLoaded = !m_Settings.untilLevel.empty() && IsListedLevel(m_Settings.untilLevel, GetLoadedLevelName());
    if (m_UntilLevelLoaded && GetTimeManager().GetTimeSinceLevelLoad() >= kUntilLevelSeconds)
        m_UntilLevelShown = true;
    // A script's quit ends the run after its frame: the run loop is left, so the screenshot and the
    // clean-up still run.
    if (quit || m_UntilLevelShown || (m_Settings.frames >= 0 && m_FramesRun >= m_Settings.frames))
        m_RunLoop->Stop();
    StopOnDataFault();
}

uint64_t ZanthAppController::GetLastFrameWorkNanoseconds() const
{
    return m_LastFrameEnd > m_LastFrameStart ? AbsoluteTimeToNanoseconds(m_LastFrameEnd - m_LastFrameStart) : 0;
}

void ZanthAppController::PollEvents()
{
    if (!ProcessMainWindowEvents() || m_StopRequested || IsAppStopRequested() || GetInputQuitFlag())
        m_RunLoop->Stop();
}

void ZanthAppController::NotifyGfxInited()
{
    if (IsMetal())
        InitRenderingMTL();
    else
        InitRenderingGLES(m_SelectedRenderingAPI);
    m_RenderingInited = true;
    m_MainSurface.api = m_MainSurfaceMTL.api = m_SelectedRenderingAPI;
    if (m_RenderDelegate != nullptr)
        m_RenderDelegate->mainDisplayInited(IsMetal() ? static_cast<ZanthDisplaySurfaceBase*>(&m_MainSurfaceMTL) : &m_MainSurface);
    // The main display's surfaces; the device draws into them from now on.
    RecreateMainSurface();
    m_MainSurface.allowScreenshot = 1;
    m_AllowScreenshot = true;
}

const ZanthDisplaySurfaceBase& ZanthAppController::MainSurfaceBase() const
{
    return IsMetal() ? static_cast<const ZanthDisplaySurfaceBase&>(m_MainSurfaceMTL) : m_MainSurface;
}

std::shared_ptr<MTLDevice> ZanthAppController::GetMetalDevice()
{
    return m_MainSurfaceMTL.device;
}

const NSBundle* ZanthAppController::GetMetalBundle()
{
    return IsMetal() ? &MTLFrameworkBundle() : nullptr;
}

std::shared_ptr<MTLCommandQueue> ZanthAppController::GetMainDisplayMetalCommandQueue()
{
    return m_MainSurfaceMTL.commandQueue;
}

void ZanthAppController::StartFrameRendering()
{
    if (IsMetal() && m_MainSurfaceMTL.layer)
        StartFrameMTL(m_MainSurfaceMTL);
}

void ZanthAppController::PrepareMetalFrame()
{
    if (m_MainSurfaceMTL.engineDepthBuffer == nullptr)
        return;
    const bool last = m_Settings.frames < 0 || m_FramesRun == m_Settings.frames - 1 || m_UntilLevelLoaded;
    if (!m_Settings.recordMetalCalls.empty() && last)
    {
        MetalClearRecordedCalls(*m_MainSurfaceMTL.device);
        MetalSetRecording(*m_MainSurfaceMTL.device, true);
        m_RecordingMetalCalls = true;
    }
    PrepareFrameMTL(m_MainSurfaceMTL);
}

void ZanthAppController::FinishMetalFrame()
{
    EndFrameMTL(m_MainSurfaceMTL);
    MTLRef<MTLCommandBuffer> committed = TeardownFrameMTL();
    if (!m_RecordingMetalCalls)
        return;
    MTLDevice& device = *m_MainSurfaceMTL.device;
    if (committed)
        committed->waitUntilCompleted();
    MetalSetRecording(device, false);
    m_RecordingMetalCalls = false;
    FILE* file = std::fopen(m_Settings.recordMetalCalls.c_str(), "w");
    if (file == nullptr)
    {
        PrintForUser("The Metal calls could not be written to %s\n", m_Settings.recordMetalCalls.c_str());
        return;
    }
    for (const std::string& line : MetalRecordedCalls(device))
        std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
    PrintForUser("Wrote %zu Metal calls to %s\n", MetalRecordedCalls(device).size(), m_Settings.recordMetalCalls.c_str());
}

void ZanthAppController::NotifyPresent()
{
    if (!IsMetal())
        return;
    ++m_Times.presents;
    const bool show = !m_SkipPresent && !m_DidResignActive;
    // Pending screenshots are taken only from frames that reach the screen.
    m_MainSurfaceMTL.allowScreenshot = show && m_AllowScreenshot ? 1 : 0;
    PreparePresentMTL(m_MainSurfaceMTL);
    CallRenderDelegate<IOnFrameResolved>(m_RenderDelegate, [](IOnFrameResolved& e) { e.onFrameResolved(); });
    if (m_KeepThisFrame || m_Times.firstDrawnFrame < 0)
    {
        KeepMetalFrame();
        if (m_Times.firstDrawnFrame < 0)
            NoteFirstDrawnFrame();
    }
    if (show)
        PresentMTL(m_MainSurfaceMTL);
}

void ZanthAppController::KeepMetalFrame()
{
    // What the screen would show: the drawable's texture (host memory, so its contents are there once
    // encoded).
    const MTLRef<MTLTexture>& texture = m_MainSurfaceMTL.drawableTexture;
    if (!texture)
        return;
    m_KeptWidth = int(texture->width());
    m_KeptHeight = int(texture->height());
    const size_t rowBytes = size_t(m_KeptWidth) * 4;
    std::vector<uint8_t> rows(rowBytes * size_t(m_KeptHeight));
    texture->getBytes(rows.data(), rowBytes, MTLRegionMake2D(0, 0, texture->width(), texture->height()), 0);
    // BGRA rows top-down into RGBA rows bottom-up.
    m_KeptFrame.assign(rows.size(), 0);
    for (int y = 0; y < m_KeptHeight; ++y)
    {
        const uint8_t* from = &rows[size_t(m_KeptHeight - 1 - y) * rowBytes];
        uint8_t* to = &m_KeptFrame[size_t(y) * rowBytes];
        for (int x = 0; x < m_KeptWidth; ++x)
        {
            to[x * 4 + 0] = from[x * 4 + 2];
            to[x * 4 + 1] = from[x * 4 + 1];
            to[x * 4 + 2] = from[x * 4 + 0];
            to[x * 4 + 3] = from[x * 4 + 3];
        }
    }
}

void ZanthAppController::InitMainDisplayRendering(int& width, int& height)
{
    width = m_SurfaceWidth;
    height = m_SurfaceHeight;
}

bool ZanthAppController::OnPresent(int width, int height)
{
    ++m_Times.presents;
    const bool show = !m_SkipPresent && !m_DidResignActive;
    // Read back only until the first screen is drawn.
    const bool probe = m_Times.firstDrawnFrame < 0;
    if (!HasSystemSurfaceGLES(m_MainSurface))
    {
        // No surfaces yet: the context's own buffer is the screen.
        if (m_KeepThisFrame || probe)
            ReadMainFramebuffer(m_KeptFrame, &m_KeptWidth, &m_KeptHeight);
        if (probe)
            NoteFirstDrawnFrame();
        if (m_SplashFramebuffer != 0 && m_Times.firstDrawnFrame < 0 && show)
            DrawSplashOnScreen(width, height);
        return show;
    }
    // Pending screenshots are taken only from frames that reach the screen.
    PreparePresentGLES(
        m_MainSurface,
        show && m_AllowScreenshot ? [](void*) {
            if (ZanthIsScreenshotRequested())
                ZanthCaptureScreenshot();
        } : static_cast<void (*)(void*)>(nullptr),
        nullptr);
    CallRenderDelegate<IOnFrameResolved>(m_RenderDelegate, [](IOnFrameResolved& e) { e.onFrameResolved(); });
    // The kept frame is what the screen shows, or would show for a frame that does not reach it.
    if (m_KeepThisFrame || probe)
    {
        m_KeptWidth = int(m_MainSurface.systemWidth);
        m_KeptHeight = int(m_MainSurface.systemHeight);
        m_KeptFrame.assign(size_t(m_KeptWidth) * size_t(m_KeptHeight) * 4, 0);
        ReadSystemBufferGLES(m_MainSurface, m_KeptFrame.data());
        if (probe)
            NoteFirstDrawnFrame();
    }
    if (show)
    {
        // Until the game draws more than one colour (the start-up's waits, the login), the window keeps
        // the launch picture rather than going black.
        if (m_SplashFramebuffer != 0 && m_Times.firstDrawnFrame < 0)
            DrawSplashOnScreen(width, height);
        else
            PresentGLES(m_MainSurface, GetMainFramebufferName(), width, height);
        m_Displays.Present();
    }
    if (m_Times.firstDrawnFrame >= 0)
    {
        ReleaseSplash();
        HideActivityIndicator(m_Indicator);
    }
    return show;
}

void ZanthAppController::DrawSplashOnScreen(int width, int height)
{
    GfxDeviceOwnershipScope ownership;
    GLint previousRead = 0, previousDraw = 0;
    gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    gGL.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_SplashFramebuffer);
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GetMainFramebufferName());
    gGL.glBlitFramebuffer(0, 0, m_SplashWidth, m_SplashHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    DrawActivityIndicator();
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
}

void ZanthAppController::ReleaseSplash()
{
    if (m_SplashFramebuffer == 0)
        return;
    GfxDeviceOwnershipScope ownership;
    GLuint framebuffer = m_SplashFramebuffer, texture = m_SplashTexture;
    gGL.glDeleteFramebuffers(1, &framebuffer);
    gGL.glDeleteTextures(1, &texture);
    m_SplashFramebuffer = m_SplashTexture = 0;
}

void ZanthAppController::NoteFirstDrawnFrame()
{
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(m_KeptFrame.data());
    const size_t count = m_KeptFrame.size() / 4;
    for (size_t i = 1; i < count; ++i)
        if (pixels[i] != pixels[0])
        {
            m_Times.startupNanoseconds = AbsoluteTimeToNanoseconds(GetAbsoluteTime() - m_Settings.startTime);
            m_Times.firstDrawnFrame = m_FramesRun;
            return;
        }
}

void ZanthAppController::OnWindowFocus(bool focused)
{
    if (focused == m_WindowFocused || m_WindowHidden)
        return;
    m_WindowFocused = focused;
    if (focused)
        DidBecomeActive();
    else
        WillResignActive();
}

void ZanthAppController::OnWindowMapped(bool mapped)
{
    if (mapped != m_WindowHidden)
        return; // the first map after launch, or no change
    if (!mapped)
    {
        if (m_WindowFocused && !m_DidResignActive)
            WillResignActive();
        m_WindowHidden = true;
        DidEnterBackground();
    }
    else
    {
        m_WindowHidden = false;
        WillEnterForeground();
        DidBecomeActive();
        m_WindowFocused = true;
    }
}

void ZanthAppController::OnWindowResized(int width, int height)
{
    // The surface follows at the next swap; the next tick's surface check reads it then.
    (void)width, (void)height;
}

const std::vector<uint8_t>& ZanthAppController::GetKeptFrame(int& width, int& height) const
{
    width = m_KeptWidth;
    height = m_KeptHeight;
    return m_KeptFrame;
}

void ZanthAppController::GetDisplaySystemSize(int display, int& width, int& height)
{
    if (display == 0)
    {
        width = int(MainSurfaceBase().systemWidth);
        height = int(MainSurfaceBase().systemHeight);
        return;
    }
    m_Displays.GetDisplaySystemSize(display, width, height);
}

void ZanthAppController::GetDisplayRenderingBuffers(int display, void** color, void** depth)
{
    if (display != 0)
    {
        m_Displays.GetDisplayRenderingBuffers(display, color, depth);
        return;
    }
    if (color != nullptr)
        *color = MainSurfaceBase().engineColorBuffer;
    if (depth != nullptr)
        *depth = MainSurfaceBase().engineDepthBuffer;
}

void ZanthAppController::ShowSplashScreen()
{
    GfxDeviceOwnershipScope ownership;
    // A desktop window is a large screen: its splash turns with it, and it never uses the phones' launch
    // interface file.
    LaunchScreenDevice device;
    device.phone = false;
    device.boundsWidth = float(m_SurfaceWidth);
    device.boundsHeight = float(m_SurfaceHeight);
    device.portrait = m_Info.portrait;
    device.portraitUpsideDown = m_Info.portraitUpsideDown;
    device.landscapeRight = m_Info.landscapeRight;
    device.landscapeLeft = m_Info.landscapeLeft;
    device.launchStoryboard = m_Info.launchStoryboardName.c_str();
    char name[96];
    LaunchImageName(device, m_SurfaceWidth > m_SurfaceHeight ? 3 : 1, name, sizeof(name));
    const std::string path = std::string(DeleteLastPathNameComponent(m_Settings.dataFolder).c_str()) + "/" + name + ".png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        // No launch picture: the window stays black until the first frame, with the indicator if any.
        PrintConsole("Splash screen: %s.png is not there\n", name);
        if (m_Indicator.shown)
        {
            gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
            gGL.glClearColor(0, 0, 0, 1);
            gGL.glClear(GL_COLOR_BUFFER_BIT);
            DrawActivityIndicator();
            PresentMainSurface();
        }
        return;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // Rows bottom-up, as the texture takes them.
    const bool read = image.width > 0 && image.width <= 16384 && image.height > 0 && image.height <= 16384 &&
                      png_image_finish_read(&image, nullptr, pixels.data(), -int(PNG_IMAGE_ROW_STRIDE(image)), nullptr);
    png_image_free(&image);
    if (!read)
    {
        PrintConsole("Splash screen: %s.png cannot be read\n", name);
        return;
    }
    GLuint texture = 0, framebuffer = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
    gGL.glGenFramebuffers(1, &framebuffer);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gGL.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GetMainFramebufferName());
    gGL.glBlitFramebuffer(0, 0, GLint(image.width), GLint(image.height), 0, 0, m_SurfaceWidth, m_SurfaceHeight,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DrawActivityIndicator();
    // Kept to stand in for the game's frames until one shows more than one colour.
    m_SplashTexture = texture;
    m_SplashFramebuffer = framebuffer;
    m_SplashWidth = int(image.width);
    m_SplashHeight = int(image.height);
    PresentMainSurface();
    PrintConsole("Splash screen: %s.png shown\n", name);
}

void ZanthAppController::DrawActivityIndicator()
{
    GfxDeviceOwnershipScope ownership;
    ActivityIndicatorDot dots[8];
    const double shown = double(AbsoluteTimeToNanoseconds(GetAbsoluteTime() - m_IndicatorShownAt)) * 1e-9;
    const int count = ActivityIndicatorDots(m_Indicator, m_SurfaceWidth, m_SurfaceHeight, dots, 8, shown);
    if (count == 0)
        return;
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GetMainFramebufferName());
    gGL.glEnable(GL_SCISSOR_TEST);
    for (int i = 0; i < count; ++i)
    {
        const float level = ActivityIndicatorShade(m_Indicator, dots[i].lit);
        gGL.glScissor(dots[i].x, dots[i].y, dots[i].size, dots[i].size);
        gGL.glClearColor(level, level, level, 1);
        gGL.glClear(GL_COLOR_BUFFER_BIT);
    }
    gGL.glDisable(GL_SCISSOR_TEST);
}
