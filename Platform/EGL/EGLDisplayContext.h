#pragma once

// The rendering context of the main display, over EGL: an OpenGL ES context of the requested version,
// either headless (Mesa's surfaceless platform, or a pbuffer where that platform is absent) or on an X11
// window when a display is present and a window was asked for. The frame is drawn into the main frame
// buffer: RGBA8 colour with packed 24-bit depth and 8-bit stencil. Used on one thread at a time.

#include <cstdint>
#include <vector>

struct EGLContextSettings
{
    int majorVersion = 3;
    int minorVersion = 0;
    int width = 640;
    int height = 480;
    // Open an X11 window when a display can be opened; otherwise (or when false) run headless.
    bool window = false;
    const char* windowTitle = "Corlith";
};

enum class EGLSurfaceKind
{
    kNone,
    kHeadless,
    kWindow,
};

// A window of its own for an external screen, in a run whose main surface is a window (0 otherwise, or
// when it cannot be made): its surface shares the main context. Presenting shows the frame buffer's
// pixels (width x height) in it and leaves the main surface current.
int CreateScreenWindow(int width, int height, const char* title);
void PresentScreenWindow(int window, unsigned framebuffer, int width, int height);
void DestroyScreenWindow(int window);
// The screen windows open now, for tests.
int GetScreenWindowCount();

// Hears each present of the main surface before the frame is shown: PresentMainSurface calls it with the
// main frame buffer bound for reading and the surface's current size; false keeps the frame from the
// screen (a window does not swap). The default shows every frame.
class IPresentHook
{
public:
    virtual ~IPresentHook() = default;
    virtual bool OnPresent(int width, int height)
    {
        (void)width, (void)height;
        return true;
    }
};

// Creates the context and its main frame buffer and makes it current. On failure everything made so far
// is taken back, the reason is logged and kept (GetEGLFailureReason), and false is returned.
bool CreateMainEGLContext(const EGLContextSettings& settings);
// Releases the frame buffer, surface, context, display and window. Safe to call when none exists.
void DestroyMainEGLContext();
bool IsMainEGLContextCreated();
const char* GetEGLFailureReason();

// Makes the main context current on the calling thread / makes no context current.
bool MakeMainEGLContextCurrent();
void ClearCurrentEGLContext();

EGLSurfaceKind GetMainEGLSurfaceKind();
// The X11 window of a window surface, 0 otherwise.
unsigned long GetMainWindowHandle();
// The configured size of the main frame buffer, in pixels.
int GetMainSurfaceWidth();
int GetMainSurfaceHeight();
// The size the surface has now: a window's follows its resizes, a headless buffer keeps its own.
void GetMainSurfaceCurrentSize(int& width, int& height);
// The GL frame buffer the frame is drawn into (0 for a window's own surface: a window shows its frames
// through that only where it cannot be sent shared-memory images).
unsigned GetMainFramebufferName();
// Whether the main frame buffer is stored as Mesa stores a window (BGRA, top row first): so it is for a
// window that is sent shared-memory images.
bool IsMainFramebufferInWindowLayout();
// The context's version as created (for example 3 and 2 for OpenGL ES 3.2).
int GetMainContextMajorVersion();
int GetMainContextMinorVersion();

// Shows the frame: runs the present hook, then (unless the hook refused) puts the frame into a window
// (through shared memory, or by swapping the window's own buffers; a headless surface waits until the
// frame's GL work is done instead).
void PresentMainSurface();
// Waits until the X server has put every frame presented so far into the window (it shows them after
// PresentMainSurface returns); nothing without a window.
void FinishMainSurfacePresents();
// The one present hook (null puts the default back): the application controller's for its life; pixel
// tests set their own to read the frame back.
IPresentHook& GetIPresentHook();
void SetIPresentHook(IPresentHook* hook);
// Handles the window's pending events without waiting; false once the window was closed (a headless
// surface is never closed).
bool ProcessMainWindowEvents();
// Number of presents since the context was created.
int GetPresentCount();
// Writes the lines (split at '\n', wrapped to the window's width) in white on black over the main
// window, and again whenever it is exposed, until the window closes; no frame is presented into it
// after. False without a window.
bool ShowMainWindowMessage(const char* text);

// One key, button or pointer event of the main window, as the X server reports it.
struct WindowInputEvent
{
    enum Kind
    {
        kKeyDown,
        kKeyUp,
        kButtonDown,
        kButtonUp,
        kMotion,
    };
    Kind kind = kMotion;
    // Keys: the key's keysym at level 0 (unshifted; X11 keysym numbering) and the character it types
    // with the modifiers held (a Unicode code point, 0 for none).
    uint32_t keysym = 0;
    uint32_t character = 0;
    // Buttons: 1 left, 2 middle, 3 right, 4 and 5 wheel up and down, 6 and 7 wheel left and right.
    int button = 0;
    // The pointer in window pixels, y from the top.
    float x = 0;
    float y = 0;
    // The X11 modifier state before the event (1 shift, 2 lock, 4 control, 8 mod1 = alt, 0x40 mod4).
    uint32_t modifiers = 0;
};

// Hears the main window's input events; ProcessMainWindowEvents delivers them on its thread.
class IWindowInputListener
{
public:
    virtual ~IWindowInputListener() = default;
    virtual void OnWindowInput(const WindowInputEvent& event) = 0;
};

// Listeners hear every event in the order they were added; adding one twice adds it once.
void AddWindowInputListener(IWindowInputListener* listener);
void RemoveWindowInputListener(IWindowInputListener* listener);
// Hands an event to the listeners as if the window had reported it.
void DispatchWindowInput(const WindowInputEvent& event);

// Reads the main frame buffer at its current size as RGBA8, bottom row first (4 * width * height
// bytes); the size read is stored where asked.
void ReadMainFramebuffer(std::vector<uint8_t>& rgba, int* width = nullptr, int* height = nullptr);

// Hears the main window's state: focus, mapping and size, as the X server reports them.
class IWindowStateListener
{
public:
    virtual ~IWindowStateListener() = default;
    // Keyboard focus came to the window (true) or left it (false).
    virtual void OnWindowFocus(bool focused) { (void)focused; }
    // The window was shown (true) or hidden, for example minimised (false).
    virtual void OnWindowMapped(bool mapped) { (void)mapped; }
    virtual void OnWindowResized(int width, int height) { (void)width, (void)height; }
};
// The one state listener (the default hears nothing; null puts it back); ProcessMainWindowEvents calls
// it on its thread.
IWindowStateListener& GetIWindowStateListener();
void SetIWindowStateListener(IWindowStateListener* listener);
// The X connection's socket, to wait on for events (-1 without a window).
int GetMainWindowConnectionFd();

// Whether the EGL display or the EGL client lists the extension (whole-word match).
bool HasEGLExtension(const char* name);
// An EGL extension entry point, null unless the extension is listed: eglGetProcAddress answers a non-null
// stub even for functions that do not exist, so it is only asked after that check.
void* GetEGLExtensionProc(const char* extension, const char* name);
// eglGetProcAddress for a GL entry point whose extension (or core version) the caller has already
// checked; the answer alone proves nothing.
void* GetCheckedGLExtensionProc(const char* name);

// True when the name is a whole word of the space-separated list (a prefix of a longer word does not
// count). False for a null list, a null or empty name, or a name containing a space.
bool MatchExtensionWord(const char* list, const char* name);
