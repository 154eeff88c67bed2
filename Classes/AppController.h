#pragma once

// The application controller of the Linux shell. It owns the process's life cycle as a phone's
// application delegate would: launching starts the engine without graphics and selects the rendering
// interface (the main context: an X11 window when a display is there and the player is interactive, else
// a headless surface); the first activation starts graphics on the next pass of the run loop, loads the
// first level, shows the game and creates the display link that paces the frames. Losing the window's
// focus (or its mapping) pauses the player after one last frame; getting it back resumes; closing the
// window, SIGINT/SIGTERM, a script's quit or the end of the frames ends the run, and termination cleans
// the player up. Each life-cycle callback prints its line ("-> applicationDidBecomeActive()" ...).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Classes/ActivityIndicator.h"
#include "Classes/AppInfo/AppInfo.h"
#include "Classes/DeviceIdentity.h"
#include "Classes/DisplayManager.h"
#include "Classes/DisplaySurface.h"
#include "Classes/DisplaySurfaceMetal.h"
#include "Classes/MainViewController.h"
#include "Classes/NotificationCenter.h"
#include "Platform/EGL/EGLDisplayContext.h"
#include "Foundation/Strings/EngineString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"

class DisplayLink;
class ShellClock;
class ShellMovieClock;
class MoviePlayerContext;
class ShellRunLoop;

// The player setting "targetIOSGraphics" accepts the interface: -1 (automatic) or not below it. True
// while no player settings are loaded.
bool IsRenderingAPIAllowed(int api);

// What the system offers and how a candidate's context is made; the shell's own answers by default,
// replaceable for tests.
struct RenderingAPIProbe
{
    // Whether the system can drive the interface at all (Metal only when asked for: its device here is
    // the recording layer, which draws nothing; OpenGL ES 2 only once a device for it exists).
    bool (*systemOffers)(int api);
    // Creates the main context for the interface (Metal: the system's device); false when it cannot.
    bool (*createContext)(int api, const EGLContextSettings& settings);
};
// The limit is the -renderingAPI switch: 4 asks for Metal.
RenderingAPIProbe DefaultRenderingAPIProbe(int limit = 0);

// Tries Metal, OpenGL ES 3, then OpenGL ES 2, each only when the system offers it, the player settings
// allow it and it is not above the limit (the -renderingAPI switch; 0 for none), and stops at the first
// whose context is created. The winner, or 0 when none.
int SelectRenderingAPI(const EGLContextSettings& settings, const RenderingAPIProbe& probe, int limit = 0);

// Frame measurements, read when the device presents.
struct AppFrameTimes
{
    int presents = 0;
    // Process start to the first presented frame that shows more than one colour (the first screen
    // drawn, not a black or cleared frame), and that frame's number; -1 while none has.
    uint64_t startupNanoseconds = 0;
    int firstDrawnFrame = -1;
    // Each frame from its start to the next one's (the pacing wait included), and the part of it spent
    // rendering and presenting (both summed over the frames).
    uint64_t frameNanoseconds = 0;
    uint64_t renderingNanoseconds = 0;
    // The frame whose work (the pacing wait left out) took longest, and how long: a level load that
    // stalls shows here.
    uint64_t longestFrameNanoseconds = 0;
    int longestFrame = -1;
};

struct AppLaunchSettings
{
    EngineString dataFolder;
    EngineString applicationFolder;
    int width = 640;
    int height = 480;
    // Open a window when a display can be opened (not in batch mode).
    bool window = false;
    // Frames to run (the start's own frames included); negative: until the window is closed or the run is
    // stopped; 0: the default (until closed in a window, one frame headless).
    int frames = 0;
    // Keep the last frame's pixels (a screenshot of the run).
    bool keepLastFrame = false;
    // The process start on the absolute clock, for the start-up time.
    uint64_t startTime = 0;
    // The rendering resolution of the main display (0: the screen's), for tests of the off-screen target.
    int renderWidth = 0;
    int renderHeight = 0;
    // External screens beside the main one.
    std::vector<std::pair<int, int>> screens;
    // The highest rendering interface to try (-renderingAPI); 0 for no limit; 4 asks for Metal.
    int renderingAPI = 0;
    // With Metal: the last frame's calls on the Metal layer are written to this file, one a line.
    EngineString recordMetalCalls;
    // The run loop's clock; null picks the virtual clock headless and the monotonic clock in a window.
    ShellClock* clock = nullptr;
    // The run ends three seconds of game time after a level of these names (separated by commas) has
    // loaded, its screen built up (the frames given stay the bound); empty: no such end.
    EngineString untilLevel;
    // Called once the first level is loaded, before the first frame.
    std::function<void()> levelLoaded;
    // Called when the run loop ends, before termination cleans the player up.
    std::function<void()> runEnded;
};

class ZanthAppController : public IShell, public IWindowStateListener, public IPresentHook, private IMainViewHost
{
public:
    // Installs itself as the engine's shell; the destructor puts the default back.
    explicit ZanthAppController(AppLaunchSettings settings);
    ~ZanthAppController() override;

    // The whole life: launch, activate, frames until the run ends, termination. 0, or 1 when the start
    // failed (its reason printed).
    int Run();

    // The life-cycle callbacks, as the window's events (or a test) drive them.
    bool DidFinishLaunching();
    void DidBecomeActive();
    void WillResignActive();
    void DidEnterBackground();
    void WillEnterForeground();
    void WillTerminate();
    // An address handed to the application: posted to the listeners with the keys "url",
    // "sourceApplication" and "annotation", each only when given; the engine is not told. Always true.
    bool OpenURL(const char* url, const char* sourceApplication, const char* annotation);
    // The deferred start, the frame of a display-link tick, and the frame body.
    void StartZanth();
    void Repaint();
    void RunFrame(bool lastFrame);
    void RunMovieFrame(MoviePlayerContext& movie);
    // Marks the frame just read back as the first screen drawn when it shows more than one colour.
    void NoteFirstDrawnFrame();
    // Whether the level of the settings' untilLevel was loaded and shown.
    bool ReachedUntilLevel() const { return m_UntilLevelShown; }
    // True once a data file was reported missing or damaged: the window shows it, a headless or counted
    // run stops (its exit code is 1).
    bool StopOnDataFault();
    // Ends the run after the pass in progress.
    void StopRunning() { m_StopRequested = true; }

    bool IsEngineReady() const { return m_EngineReady; }
    bool DidResignActive() const { return m_DidResignActive; }
    int GetFramesRun() const { return m_FramesRun; }
    // The last frame's work, its start to its end (the pacing wait left out), in nanoseconds.
    uint64_t GetLastFrameWorkNanoseconds() const;
    const AppFrameTimes& GetFrameTimes() const { return m_Times; }
    int GetRenderingAPI() const { return m_SelectedRenderingAPI; }
    ShellRunLoop& GetRunLoop() { return *m_RunLoop; }
    DisplayLink* GetDisplayLink() { return m_DisplayLink.get(); }
    const ZanthDisplaySurfaceGLES& GetMainSurface() const { return m_MainSurface; }
    const ZanthDisplaySurfaceMTL& GetMainSurfaceMTL() const { return m_MainSurfaceMTL; }
    bool IsMetal() const { return m_SelectedRenderingAPI == kRenderingAPIMetal; }
    // The one render plugin (none by default); set before graphics start to hear the main display.
    void SetRenderDelegate(RenderPluginDelegate* delegate) { m_RenderDelegate = delegate; }
    int GetContentOrientation() const { return m_MainView.ContentOrientation(); }
    const MainViewController& GetMainView() const { return m_MainView; }
    int GetStatusBarOrientation() const { return m_StatusBarOrientation; }
    const AppInfo& GetAppInfo() const { return m_Info; }
    // The loading indicator: shown from launch (when the settings name a style) until the game draws its
    // first screen (with the launch picture that stands in until then).
    const ActivityIndicator& GetActivityIndicator() const { return m_Indicator; }
    // The kept frame: 4 bytes per pixel, rows bottom-up; empty when none was kept.
    const std::vector<uint8_t>& GetKeptFrame(int& width, int& height) const;

    // The engine's side of the seam.
    void NotifyGfxInited() override;
    int SelectedRenderingAPI() override { return m_SelectedRenderingAPI; }
    void InitMainDisplayRendering(int& width, int& height) override;
    std::shared_ptr<MTLDevice> GetMetalDevice() override;
    const NSBundle* GetMetalBundle() override;
    std::shared_ptr<MTLCommandQueue> GetMainDisplayMetalCommandQueue() override;
    void StartFrameRendering() override;
    void NotifyPresent() override;
    const char* DeviceName() override { return m_Device.DeviceName(); }
    const char* SystemName() override { return m_Device.SystemName(); }
    const char* SystemVersion() override { return m_Device.SystemVersion(); }
    const char* DeviceModel() override { return m_Device.Model(); }
    int DeviceGeneration() override { return m_Device.Generation(); }
    float DeviceDPI() override { return m_Device.DPI(); }
    int GetDisplayCount() override { return m_Displays.GetDisplayCount(); }
    bool IsDisplayAvailable(int display) override { return m_Displays.IsDisplayAvailable(display); }
    int GetDisplayHandle(int index) override { return m_Displays.GetDisplayHandle(index); }
    void GetDisplaySystemSize(int display, int& width, int& height) override;
    void SetDisplayRenderingResolution(int display, int width, int height) override
    {
        m_Displays.SetDisplayRenderingResolution(display, width, height);
    }
    void GetDisplayRenderingBuffers(int display, void** color, void** depth) override;
    bool IsCVTextureCacheSupported() override;
    void EnumerateVideoDevices(void* userData, VideoDeviceCallback callback) override;
    void* InitCameraCapture(int device, int width, int height, int fps, void* userData) override;
    void StartCameraCapture(void* capture) override;
    void PauseCameraCapture(void* capture) override;
    void StopCameraCapture(void* capture) override;
    void CameraCaptureFrameSize(void* capture, int* width, int* height) override;
    void CameraCaptureReadToMemory(void* capture, void* destination, int width, int height) override;
    int CameraCaptureVideoRotationDeg(void* capture) override;
    bool CameraCaptureVerticallyMirrored(void* capture) override;
    bool PlayFullScreenMovie(const char* url, const float backgroundColor[4], int controlMode, int scalingMode,
                             bool cancelOnTouch) override;
    bool IsFullScreenMoviePlaying() override;
    DisplayManager& GetDisplayManager() { return m_Displays; }
    // The present of the main surface; false drops the frame (inside the start or while inactive).
    bool OnPresent(int width, int height) override;

    // The window's events.
    void OnWindowFocus(bool focused) override;
    void OnWindowMapped(bool mapped) override;
    void OnWindowResized(int width, int height) override;

private:
    // The main view's host.
    int RequestedOrientation() override;
    bool IsEngineReady() override { return m_EngineReady; }
    bool IsPaused() override;
    void FinishRendering() override;
    void OrientationChanging(int orientation) override;
    void SurfaceSizeChanged(int width, int height, int orientation) override;
    void RecreateSurface() override { RecreateMainSurface(); }
    void RunShownFrame() override { RunFrame(false); }
    void SetStatusBarOrientation(int interfaceOrientation) override { m_StatusBarOrientation = interfaceOrientation; }
    // A desktop window has no device orientation to turn to.
    void AttemptRotationToDeviceOrientation() override {}
    void Post(const char* name, const void* object) override;

    void ShowGameUI();
    const ZanthDisplaySurfaceBase& MainSurfaceBase() const;
    // The Metal frame around the engine's: prepared before, committed after (the last frame's calls
    // recorded when asked for).
    void PrepareMetalFrame();
    void FinishMetalFrame();
    // The kept frame from a Metal display's drawable.
    void KeepMetalFrame();
    void CreateDisplayLink();
    void PollEvents();
    void CheckSurfaceSize();
    void RecreateMainSurface();
    void ShowSplashScreen();
    void DrawActivityIndicator();
    // The launch picture (and the indicator) onto the screen's framebuffer, in place of a frame of one
    // colour; then, from the first frame of more than one colour, the game's own frames.
    void DrawSplashOnScreen(int width, int height);
    void ReleaseSplash();

    AppLaunchSettings m_Settings;
    DeviceIdentity m_Device;
    AppInfo m_Info;
    ActivityIndicator m_Indicator;
    uint64_t m_IndicatorShownAt = 0;
    // The launch picture, kept on the device while it stands in for the game's first frames.
    unsigned m_SplashTexture = 0;
    unsigned m_SplashFramebuffer = 0;
    int m_SplashWidth = 0;
    int m_SplashHeight = 0;
    ZanthDisplaySurfaceGLES m_MainSurface;
    ZanthDisplaySurfaceMTL m_MainSurfaceMTL;
    bool m_RecordingMetalCalls = false;
    DisplayManager m_Displays;
    RenderPluginDelegate* m_RenderDelegate = nullptr;
    MainViewController m_MainView;
    int m_StatusBarOrientation = 1;
    std::unique_ptr<ShellClock> m_OwnClock;
    std::unique_ptr<ShellMovieClock> m_MovieClock;
    std::unique_ptr<ShellRunLoop> m_RunLoop;
    std::unique_ptr<DisplayLink> m_DisplayLink;
    int m_SelectedRenderingAPI = 0;
    bool m_EngineReady = false;
    bool m_DidResignActive = false;
    bool m_SkipPresent = false;
    bool m_RenderingInited = false;
    bool m_StartScheduled = false;
    bool m_AllowScreenshot = false;
    bool m_StartFailed = false;
    // A data file was found missing or damaged: no further frame runs.
    bool m_DataFault = false;
    bool m_UntilLevelLoaded = false;
    bool m_UntilLevelShown = false;
    bool m_StopRequested = false;
    // The window's state as its events told it.
    bool m_WindowFocused = true;
    bool m_WindowHidden = false;
    int m_ReportedWidth = -1;
    int m_ReportedHeight = -1;
    int m_ReportedOrientation = -1;
    int m_SurfaceWidth = 0;
    int m_SurfaceHeight = 0;
    int m_FramesRun = 0;
    bool m_KeepThisFrame = false;
    std::vector<uint8_t> m_KeptFrame;
    int m_KeptWidth = 0;
    int m_KeptHeight = 0;
    AppFrameTimes m_Times;
    uint64_t m_LastFrameStart = 0;
    uint64_t m_LastFrameEnd = 0;
};

// Ends the running controller's run after the pass in progress; safe from a signal handler.
void RequestAppStop();
bool IsAppStopRequested();
// Releases the main context and window (after the device is gone).
void ShutdownApplicationGraphics();
// Whether the level's name is one of the list's (names separated by commas; an empty name never is).
bool IsListedLevel(const EngineString& list, const EngineString& level);
