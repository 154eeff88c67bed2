/*
 * Sets up the process's main EGL display and OpenGL ES context, either on an X11 window or
 * headless, shows its frames and passes X events on to listeners. CreateMainEGLContext fills gMain
 * step by step, and a step that fails goes through Fail, which tears down what exists so far; the
 * GL, EGL and window functions then work on that shared state. A present counts the frame, asks
 * the hook, maps the window the first time and then goes through shared images, the EGL swap or a
 * plain wait. ProcessMainWindowEvents has to be called regularly, as it alone notices closing,
 * focus, exposure and input. Extra screen windows share the main context and configuration, so
 * they exist only beside a main window and are destroyed before it.
 */
#include "Platform/EGL/EGLDisplayContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdlib>
#if defined(__SANITIZE_ADDRESS__)
#define ZANTH_LEAK_CHECKED 1
#include <dlfcn.h>
#include <link.h>
#else
#define ZANTH_LEAK_CHECKED 0
#endif
#include <cstring>
#include <memory>
#include <string>

#include "Platform/EGL/GLFunctions.h"
#include "Platform/EGL/OverdrawCounter.h"
#include "Platform/EGL/SharedImagePresent.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Foundation/Logging/LogMessage.h"

// Last: Xlib defines short macro names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
#if ZANTH_LEAK_CHECKED
// The leak checker reports the driver's own blocks at exit, and a driver unloaded by then cannot be
// named; kept loaded, its blocks are matched by the suppressions the sanitizer build passes.
int KeepDriverLoaded(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    // The main program is usually listed with an empty name, which matches neither pattern. With
    // RTLD_NOLOAD the dlopen loads nothing new; it only marks a library that is already in memory
    // as one that must not be unloaded.
    if (name != nullptr && (std::strstr(name, "_dri.so") != nullptr || std::strstr(name, "libgallium") != nullptr))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    // Zero tells dl_iterate_phdr to go on, so a process with several matching libraries has them
    // all marked.
    return 0;
}
void KeepDriversLoadedForLeakChecks() { dl_iterate_phdr(&KeepDriverLoaded, nullptr); }
#else
void KeepDriversLoadedForLeakChecks() {}
#endif

// The default values mean "not created". DestroyMainEGLContext relies on this: it tests each
// handle against its default, which lets it clean up a half-finished creation, and then assigns a
// fresh object to reset the counters and flags too.
struct MainContext
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLSurfaceKind kind = EGLSurfaceKind::kNone;
    Display* xDisplay = nullptr;
    Window xWindow = 0;
    Atom deleteWindow = 0;
    bool closed = false;
    // The window is mapped at its first present, with that frame as its background, so the first picture
    // it shows is a frame and never the server's black; the background goes at the first exposure.
    bool mapped = false;
    bool pictureBackground = false;
    // Zero is the window's own surface. Otherwise it names either the headless frame buffer,
    // deleted along with the two renderbuffers below, or the one owned by windowFrames, which must
    // not be deleted here.
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthStencilBuffer = 0;
    // The size asked for at creation, raised to at least 1. A resize does not change it;
    // GetMainSurfaceCurrentSize gives the size that follows the window.
    int width = 0;
    int height = 0;
    int major = 0;
    int minor = 0;
    int presents = 0;
    // Kept after creation because CreateScreenWindow needs surfaces that fit the main context, and
    // using the same configuration guarantees that.
    EGLConfig config = nullptr;
    // A window sent its frames as shared-memory images: the main frame buffer is the one this owns (null:
    // the window's own surface is the screen, shown by the swap).
    std::unique_ptr<SharedImagePresent> windowFrames;
};

// External screens' windows, by handle.
struct ScreenWindow
{
    int handle = 0;
    Window xWindow = 0;
    EGLSurface surface = EGL_NO_SURFACE;
};

MainContext gMain;
std::vector<ScreenWindow> gScreenWindows;
// The words the main window shows instead of frames (empty: none).
std::string gWindowMessage;
// Starts at 1 since 0 is CreateScreenWindow's failure value. It is not reset with the context, so
// a handle left over from an earlier context cannot name a newer window.
int gNextScreenWindow = 1;
// Outlives the teardown in Fail, so the reason can still be read afterwards; the next
// CreateMainEGLContext clears it.
std::string gFailure;
DoorSlot<IWindowStateListener> gStateListener;
DoorSlot<IPresentHook> gPresentHook;
// Borrowed pointers in the order they were added. They stay registered when the context is
// destroyed, so a listener must be removed before its own lifetime ends.
std::vector<IWindowInputListener*> gInputListeners;

// Returns the code point a key event types, or 0 for keys that type none, and hands the keysym
// back through typed. Keysym 0x10020ac gives 0x20ac, the euro sign; a plain "a" comes back as the
// single byte 0x61.
uint32_t TypedCharacter(XKeyEvent& key, KeySym& typed)
{
    char text[8] = {};
    const int length = XLookupString(&key, text, sizeof(text), &typed, nullptr);
    // Keysyms above 0x1000000 carry their code point; otherwise the single Latin-1 byte typed.
    if (typed >= 0x1000000 && typed <= 0x110ffff)
        return uint32_t(typed - 0x1000000);
    // The cast through uint8_t keeps Latin-1 letters above 0x7f from turning negative: byte 0xe9
    // becomes 233, not a huge number after sign extension.
    return length == 1 ? uint32_t(uint8_t(text[0])) : 0u;
}

// Translates key, button and pointer events into one WindowInputEvent and hands it to
// DispatchWindowInput. Other event types return before the dispatch, so listeners never get an
// empty event.
void DeliverXInput(XEvent& event)
{
    WindowInputEvent input;
    switch (event.type)
    {
    case KeyPress:
    case KeyRelease:
    {
        input.kind = event.type == KeyPress ? WindowInputEvent::kKeyDown : WindowInputEvent::kKeyUp;
        KeySym typed = 0;
        input.character = TypedCharacter(event.xkey, typed);
        // Index 0 is the key without modifiers, so Shift+a reports the keysym of "a" here while
        // character holds "A". A release therefore matches its press even if Shift changed in
        // between.
        input.keysym = uint32_t(XLookupKeysym(&event.xkey, 0));
        input.x = float(event.xkey.x);
        input.y = float(event.xkey.y);
        input.modifiers = event.xkey.state;
        break;
    }
    case ButtonPress:
    case ButtonRelease:
        input.kind = event.type == ButtonPress ? WindowInputEvent::kButtonDown : WindowInputEvent::kButtonUp;
        input.button = int(event.xbutton.button);
        input.x = float(event.xbutton.x);
        input.y = float(event.xbutton.y);
        input.modifiers = event.xbutton.state;
        break;
    case MotionNotify:
        input.kind = WindowInputEvent::kMotion;
        input.x = float(event.xmotion.x);
        input.y = float(event.xmotion.y);
        input.modifiers = event.xmotion.state;
        break;
    default:
        return;
    }
    DispatchWindowInput(input);
}

const char* ClientExtensions()
{
    // EGL_NO_DISPLAY asks for the client extensions; null when EGL_EXT_client_extensions is absent.
    const char* list = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // A failed query leaves an EGL error behind. Reading it here clears it, so that Fail does not
    // later log it as the cause of something else.
    if (!list)
        eglGetError();
    return list;
}

// Used as "return Fail(...)" by the creation steps. The error code is read before the teardown,
// because the EGL calls in DestroyMainEGLContext would replace it with their own result.
bool Fail(const char* reason)
{
    gFailure = reason;
    ZANTH_LOG_ERROR("EGL: %s (error 0x%x)", reason, unsigned(eglGetError()));
    DestroyMainEGLContext();
    return false;
}

// Gives EGL_NO_DISPLAY when the client extensions lack the platform or the entry point is not
// found, which callers take as the signal to try eglGetDisplay. The extension check comes first
// because eglGetProcAddress may return an address for a function that is not supported.
EGLDisplay OpenPlatformDisplay(EGLenum platform, const char* extension, void* native)
{
    const char* client = ClientExtensions();
    if (!MatchExtensionWord(client, "EGL_EXT_platform_base") || !MatchExtensionWord(client, extension))
        return EGL_NO_DISPLAY;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    return getPlatformDisplay ? getPlatformDisplay(platform, native, nullptr) : EGL_NO_DISPLAY;
}

// Opens the X connection and creates the window, but leaves it unmapped for MapMainWindow. A false
// result is not a failure of the whole creation: CreateMainEGLContext goes on headless, silently
// when DISPLAY is unset and with a warning when it is set but cannot be opened.
bool OpenXWindow(const EGLContextSettings& settings)
{
    if (!std::getenv("DISPLAY"))
        return false;
    gMain.xDisplay = XOpenDisplay(nullptr);
    if (!gMain.xDisplay)
    {
        ZANTH_LOG_WARNING("EGL: the X display %s cannot be opened; rendering headless", std::getenv("DISPLAY"));
        return false;
    }
    const int screen = DefaultScreen(gMain.xDisplay);
    gMain.xWindow = XCreateSimpleWindow(gMain.xDisplay, RootWindow(gMain.xDisplay, screen), 0, 0,
                                        unsigned(settings.width), unsigned(settings.height), 0,
                                        BlackPixel(gMain.xDisplay, screen), BlackPixel(gMain.xDisplay, screen));
    XStoreName(gMain.xDisplay, gMain.xWindow, settings.windowTitle ? settings.windowTitle : "");
    // The window manager's close button arrives as a message instead of killing the connection.
    gMain.deleteWindow = XInternAtom(gMain.xDisplay, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(gMain.xDisplay, gMain.xWindow, &gMain.deleteWindow, 1);
    XSelectInput(gMain.xDisplay, gMain.xWindow,
                 StructureNotifyMask | FocusChangeMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                     PointerMotionMask | ExposureMask);
    // A held key repeats as presses only, without the release the server would put before each.
    XkbSetDetectableAutoRepeat(gMain.xDisplay, True, nullptr);
    XFlush(gMain.xDisplay);
    return true;
}

// The frame in the main frame buffer as the window's background (rows from the top, in the visual's
// pixels); false when the visual is not 24-bit TrueColor or the picture cannot be made.
bool SetFrameAsWindowBackground()
{
    XWindowAttributes attributes{};
    // The loop below packs pixels as 0xAARRGGBB, so a visual with other channel masks would show
    // wrong colours; it is refused instead, and the window is then mapped without a picture.
    if (!XGetWindowAttributes(gMain.xDisplay, gMain.xWindow, &attributes) || attributes.visual == nullptr ||
        attributes.depth < 24 || attributes.visual->red_mask != 0xff0000 || attributes.visual->green_mask != 0xff00 ||
        attributes.visual->blue_mask != 0xff)
        return false;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ReadMainFramebuffer(rgba, &width, &height);
    if (width <= 0 || height <= 0)
        return false;
    // Freed by XDestroyImage.
    auto* pixels = static_cast<uint32_t*>(std::malloc(size_t(width) * size_t(height) * 4));
    if (pixels == nullptr)
        return false;
    for (int row = 0; row < height; ++row)
    {
        // GL's rows run from the bottom and X's from the top, so the source is mirrored: with a
        // height of 480, row 0 is read from row 479. A pixel of bytes 12, 34, 56 (hex) becomes
        // 0xff123456.
        const uint8_t* from = rgba.data() + size_t(height - 1 - row) * size_t(width) * 4;
        uint32_t* to = pixels + size_t(row) * size_t(width);
        for (int x = 0; x < width; ++x, from += 4)
            to[x] = 0xff000000u | uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | uint32_t(from[2]);
    }
    XImage* image = XCreateImage(gMain.xDisplay, attributes.visual, unsigned(attributes.depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels), unsigned(width), unsigned(height), 32, width * 4);
    if (image == nullptr)
    {
        // No image took ownership of the pixels, so XDestroyImage will not free them and it has to
        // be done here.
        std::free(pixels);
        return false;
    }
    // The pixels were written as whole 32-bit words, which lie low byte first on a little-endian
    // host. Xlib swaps them itself if the server wants the other order.
    image->byte_order = LSBFirst;
    Pixmap picture = XCreatePixmap(gMain.xDisplay, gMain.xWindow, unsigned(width), unsigned(height),
                                   unsigned(attributes.depth));
    GC gc = XCreateGC(gMain.xDisplay, picture, 0, nullptr);
    XPutImage(gMain.xDisplay, picture, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
    XFreeGC(gMain.xDisplay, gc);
    XDestroyImage(image);
    // The window keeps the picture for as long as it is its background.
    XSetWindowBackgroundPixmap(gMain.xDisplay, gMain.xWindow, picture);
    XFreePixmap(gMain.xDisplay, picture);
    return true;
}

// Maps the window with the frame about to be shown as the picture the server paints it with; the round
// trip puts the map before the frame's own put, which the present sends on another connection.
void MapMainWindow(bool withFrame)
{
    if (gMain.mapped || gMain.xDisplay == nullptr || gMain.xWindow == 0)
        return;
    gMain.mapped = true;
    gMain.pictureBackground = withFrame && SetFrameAsWindowBackground();
    XMapWindow(gMain.xDisplay, gMain.xWindow);
    XSync(gMain.xDisplay, False);
}

// Builds the drawing target for a context with no window and leaves it bound. The names go
// straight into gMain, so if the completeness check fails, the teardown started by Fail deletes
// them.
bool CreateHeadlessFramebuffer()
{
    gGL.glGenRenderbuffers(1, &gMain.colorBuffer);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, gMain.colorBuffer);
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, gMain.width, gMain.height);
    gGL.glGenRenderbuffers(1, &gMain.depthStencilBuffer);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, gMain.depthStencilBuffer);
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, gMain.width, gMain.height);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gGL.glGenFramebuffers(1, &gMain.framebuffer);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, gMain.framebuffer);
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gMain.colorBuffer);
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  gMain.depthStencilBuffer);
    return gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Where the machine allows it, a window's frames are drawn into a frame buffer of our own and shown
// through shared memory; otherwise the window's own surface is the screen.
void StartWindowFrames()
{
    auto frames = std::make_unique<SharedImagePresent>();
    std::string reason;
    if (!frames->Start(gMain.xDisplay, gMain.xWindow, gMain.width, gMain.height, reason))
    {
        ZANTH_LOG_INFO("EGL: the window shows its frames through the EGL swap: %s", reason.c_str());
        return;
    }
    // The name is copied once and not refreshed after FollowWindow, so GetMainFramebufferName
    // relies on it staying the same for as long as windowFrames lives.
    gMain.framebuffer = frames->Framebuffer();
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, gMain.framebuffer);
    gMain.windowFrames = std::move(frames);
}

// Shows one frame through shared memory, with a copy and a swap as the fallback for that frame.
// The caller's read and draw bindings are put back after the copy, and the frame buffer follows
// the window's size only once the frame has been handed over, so the change applies to the next
// frame.
void PresentWindowFrames()
{
    SharedImagePresent& frames = *gMain.windowFrames;
    if (!frames.Present())
    {
        // The shared images failed: the frame buffer is copied into the window's own surface instead.
        GLint read = 0, draw = 0;
        gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        gGL.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, frames.Framebuffer());
        gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gGL.glBlitFramebuffer(0, 0, frames.Width(), frames.Height(), 0, 0, frames.Width(), frames.Height(),
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        eglSwapBuffers(gMain.display, gMain.surface);
        gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
        gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    }
    frames.FollowWindow();
}
} // namespace

// Looks for name as a whole word in a space-separated list. A null list, or a name that is null,
// empty or contains a space, matches nothing, so the result of a failed eglQueryString can be
// passed in directly.
bool MatchExtensionWord(const char* list, const char* name)
{
    if (!name || !*name || std::strchr(name, ' ') || !list)
        return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer word must not end the search: "EGL_KHR_image" is first found within
    // "EGL_KHR_image_base" and rejected, and a later "EGL_KHR_image" still counts. Skipping the
    // whole hit loses nothing, since a word starts after a space and the name has none.
    for (const char* found = std::strstr(list, name); found; found = std::strstr(found + length, name))
    {
        const bool starts = found == list || found[-1] == ' ';
        // Accepts the end of the string and a space in one test: 0 | 0x20 and 0x20 | 0x20 both
        // give 0x20. An underscore, 0x5f, gives 0x7f and is rejected.
        if (starts && (found[length] | 0x20) == 0x20)
            return true;
    }
    return false;
}

// Replaces an existing context, so names, handles and the present hook from before the call are
// gone even if the new creation fails. On success the context is current on the calling thread.
bool CreateMainEGLContext(const EGLContextSettings& settings)
{
    DestroyMainEGLContext();
    gFailure.clear();
    gMain.width = settings.width > 0 ? settings.width : 1;
    gMain.height = settings.height > 0 ? settings.height : 1;
    if (!LoadGLFunctionTable())
        return Fail("the OpenGL ES library lacks core entry points");

    // The window comes before the EGL display because that display is opened on the window's X
    // connection. A request for a window can still end headless; GetMainEGLSurfaceKind tells which
    // one it became.
    const bool windowed = settings.window && OpenXWindow(settings);
    if (windowed)
    {
        gMain.display = OpenPlatformDisplay(EGL_PLATFORM_X11_KHR, "EGL_KHR_platform_x11", gMain.xDisplay);
        if (gMain.display == EGL_NO_DISPLAY)
            gMain.display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(gMain.xDisplay));
    }
    else
    {
        gMain.display = OpenPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, "EGL_MESA_platform_surfaceless",
                                            EGL_DEFAULT_DISPLAY);
    }
    EGLint major = 0, minor = 0;
    if (gMain.display == EGL_NO_DISPLAY || !eglInitialize(gMain.display, &major, &minor))
    {
        if (windowed)
            return Fail("the X11 display has no EGL");
        // No surfaceless platform: the default display with a pbuffer.
        gMain.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (gMain.display == EGL_NO_DISPLAY || !eglInitialize(gMain.display, &major, &minor))
            return Fail("no EGL display could be initialised");
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return Fail("EGL does not offer OpenGL ES");
    // Comes after eglInitialize, which brings the driver's libraries into the process; earlier
    // there might be nothing to mark.
    KeepDriversLoadedForLeakChecks();

    const EGLint renderable = settings.majorVersion >= 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT;
    const bool surfaceless = !windowed && HasEGLExtension("EGL_KHR_surfaceless_context");
    // The 0 has to be passed explicitly: left out, EGL_SURFACE_TYPE defaults to EGL_WINDOW_BIT,
    // which a headless display may not offer. Depth and stencil are asked for only with a window,
    // since the headless frame buffer brings its own.
    const EGLint surfaceType = windowed ? EGL_WINDOW_BIT : (surfaceless ? 0 : EGL_PBUFFER_BIT);
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, renderable, EGL_SURFACE_TYPE, surfaceType,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, windowed ? 24 : 0, EGL_STENCIL_SIZE, windowed ? 8 : 0,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(gMain.display, configAttributes, &config, 1, &configCount) || configCount < 1)
        return Fail("no EGL configuration for the requested OpenGL ES version and buffers");

    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, settings.majorVersion,
                                        EGL_CONTEXT_MINOR_VERSION, settings.minorVersion, EGL_NONE};
    gMain.config = config;
    gMain.context = eglCreateContext(gMain.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (gMain.context == EGL_NO_CONTEXT)
        return Fail("the OpenGL ES context could not be created");

    if (windowed)
    {
        gMain.surface = eglCreateWindowSurface(gMain.display, config,
                                               static_cast<EGLNativeWindowType>(gMain.xWindow), nullptr);
        if (gMain.surface == EGL_NO_SURFACE)
            return Fail("the window surface could not be created");
    }
    else if (!surfaceless)
    {
        // One pixel is enough: the pbuffer only gives the context something to be current on, and
        // drawing goes to the frame buffer made further down.
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        gMain.surface = eglCreatePbufferSurface(gMain.display, config, pbufferAttributes);
        if (gMain.surface == EGL_NO_SURFACE)
            return Fail("the pbuffer could not be created");
    }
    // Set only once context and surface exist, as IsMainEGLContextCreated tests it together with
    // the context. It must precede StartWindowFrames and the first size query, which depends on
    // it.
    gMain.kind = windowed ? EGLSurfaceKind::kWindow : EGLSurfaceKind::kHeadless;
    if (!MakeMainEGLContextCurrent())
        return Fail("the OpenGL ES context could not be made current");

    GLint versionMajor = 0, versionMinor = 0;
    // The driver may return a later compatible version than the one requested, so the context
    // itself is asked: a request for 3.0 can yield 3.2.
    gGL.glGetIntegerv(GL_MAJOR_VERSION, &versionMajor);
    gGL.glGetIntegerv(GL_MINOR_VERSION, &versionMinor);
    gMain.major = versionMajor;
    gMain.minor = versionMinor;
    if (!windowed && !CreateHeadlessFramebuffer())
        return Fail("the main frame buffer is incomplete");
    if (windowed)
        StartWindowFrames();
    StartCountingOverdrawForEnvironment();
    return true;
}

// Can be called at any stage, even with nothing created. The order matters: screen windows go
// while display and connection are open, GL objects while the context is current, then surface and
// context, then the EGL display, and last the X connection that display was built on.
void DestroyMainEGLContext()
{
    gWindowMessage.clear();
    while (!gScreenWindows.empty())
        DestroyScreenWindow(gScreenWindows.back().handle);
    if (gMain.display != EGL_NO_DISPLAY)
    {
        if (gMain.context != EGL_NO_CONTEXT && MakeMainEGLContextCurrent())
        {
            StopCountingOverdraw();
            if (gMain.windowFrames)
            {
                gMain.windowFrames->Stop();
                // Its owner has just dealt with this frame buffer; zeroing the name keeps the
                // delete below from touching it. The two renderbuffer names are 0 in this case,
                // which glDeleteRenderbuffers ignores.
                gMain.framebuffer = 0;
            }
            if (gMain.framebuffer)
                gGL.glDeleteFramebuffers(1, &gMain.framebuffer);
            const GLuint renderbuffers[] = {gMain.colorBuffer, gMain.depthStencilBuffer};
            gGL.glDeleteRenderbuffers(2, renderbuffers);
        }
        // A context or surface that is still current is only marked for deletion, so it is
        // released first.
        eglMakeCurrent(gMain.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (gMain.surface != EGL_NO_SURFACE)
            eglDestroySurface(gMain.display, gMain.surface);
        if (gMain.context != EGL_NO_CONTEXT)
            eglDestroyContext(gMain.display, gMain.context);
        eglTerminate(gMain.display);
    }
    if (gMain.xDisplay)
    {
        // Zero when ProcessMainWindowEvents saw the window destroyed from outside; destroying it
        // again would raise an X error.
        if (gMain.xWindow)
            XDestroyWindow(gMain.xDisplay, gMain.xWindow);
        XCloseDisplay(gMain.xDisplay);
    }
    gMain = MainContext();
    // A hook hears the context it was set on, not the next one.
    gPresentHook.Set(nullptr);
}

bool IsMainEGLContextCreated()
{
    return gMain.context != EGL_NO_CONTEXT && gMain.kind != EGLSurfaceKind::kNone;
}

const char* GetEGLFailureReason()
{
    return gFailure.c_str();
}

// Binds the main context to the calling thread. In the surfaceless case both surfaces are
// EGL_NO_SURFACE, which the extension chosen at creation permits.
bool MakeMainEGLContextCurrent()
{
    if (gMain.context == EGL_NO_CONTEXT)
        return false;
    return eglMakeCurrent(gMain.display, gMain.surface, gMain.surface, gMain.context) == EGL_TRUE;
}

void ClearCurrentEGLContext()
{
    if (gMain.display != EGL_NO_DISPLAY)
        eglMakeCurrent(gMain.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

EGLSurfaceKind GetMainEGLSurfaceKind()
{
    return gMain.kind;
}

int GetMainSurfaceWidth()
{
    return gMain.width;
}

int GetMainSurfaceHeight()
{
    return gMain.height;
}

unsigned GetMainFramebufferName()
{
    return gMain.framebuffer;
}

bool IsMainFramebufferInWindowLayout()
{
    // Stays true from a successful StartWindowFrames until the teardown, even if single frames
    // fall back to the swap.
    return gMain.windowFrames != nullptr;
}

int GetMainContextMajorVersion()
{
    return gMain.major;
}

int GetMainContextMinorVersion()
{
    return gMain.minor;
}

// Both values are written on each path. The creation size is the answer for a headless context,
// and also when the surface query fails or reports an empty size.
void GetMainSurfaceCurrentSize(int& width, int& height)
{
    width = gMain.width;
    height = gMain.height;
    if (gMain.windowFrames)
    {
        // It follows the window after each present, as the window's own surface does at its swap.
        width = gMain.windowFrames->Width();
        height = gMain.windowFrames->Height();
        return;
    }
    if (gMain.kind != EGLSurfaceKind::kWindow || gMain.surface == EGL_NO_SURFACE)
        return;
    // The window's surface follows the window; the start-up size says nothing after a resize.
    EGLint w = 0, h = 0;
    if (eglQuerySurface(gMain.display, gMain.surface, EGL_WIDTH, &w) &&
        eglQuerySurface(gMain.display, gMain.surface, EGL_HEIGHT, &h) && w > 0 && h > 0)
    {
        width = w;
        height = h;
    }
}

// Ends a frame. It is counted before the hook is asked, so GetPresentCount includes frames the
// hook held back; such a frame is only flushed, and it does not map the window.
void PresentMainSurface()
{
    if (!IsMainEGLContextCreated())
        return;
    ++gMain.presents;
    if (IsCountingOverdraw())
        FinishOverdrawFrame();
    bool show = true;
    // The default shows every frame; only an installed hook needs the frame bound for reading.
    if (gPresentHook.IsInstalled())
    {
        GLint previous = 0;
        gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, gMain.framebuffer);
        int width = 0, height = 0;
        GetMainSurfaceCurrentSize(width, height);
        show = gPresentHook.Get().OnPresent(width, height);
        gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    }
    if (show && gMain.kind == EGLSurfaceKind::kWindow)
        MapMainWindow(true);
    if (!show)
        gGL.glFlush();
    else if (gMain.windowFrames)
        PresentWindowFrames();
    else if (gMain.kind == EGLSurfaceKind::kWindow)
        eglSwapBuffers(gMain.display, gMain.surface);
    else
    {
        // No swap paces a headless surface: without waiting here the driver queues frame after frame
        // unbounded, and the frame's time would not hold its drawing.
        gGL.glFinish();
    }
}

void FinishMainSurfacePresents()
{
    if (gMain.windowFrames)
        gMain.windowFrames->Finish();
    // The swap sends its pixels on the window's own connection: a round trip there sees them through.
    if (gMain.kind == EGLSurfaceKind::kWindow && gMain.xDisplay != nullptr)
        XSync(gMain.xDisplay, False);
}

namespace
{
// Paints the whole window black and writes the stored text in white with the graphics context's
// default font, using plain X drawing and no GL. With no message stored it leaves the window
// alone, so the Expose handler may call it freely.
void DrawWindowMessage()
{
    if (gWindowMessage.empty() || gMain.xDisplay == nullptr || gMain.xWindow == 0)
        return;
    XWindowAttributes attributes{};
    XGetWindowAttributes(gMain.xDisplay, gMain.xWindow, &attributes);
    GC gc = XCreateGC(gMain.xDisplay, gMain.xWindow, 0, nullptr);
    const int screen = DefaultScreen(gMain.xDisplay);
    XSetForeground(gMain.xDisplay, gc, BlackPixel(gMain.xDisplay, screen));
    XFillRectangle(gMain.xDisplay, gMain.xWindow, gc, 0, 0, unsigned(attributes.width), unsigned(attributes.height));
    XSetForeground(gMain.xDisplay, gc, WhitePixel(gMain.xDisplay, screen));
    XFontStruct* font = XQueryFont(gMain.xDisplay, XGContextFromGC(gc));
    const int advance = font != nullptr && font->max_bounds.width > 0 ? font->max_bounds.width : 6;
    const int lineHeight = font != nullptr ? font->ascent + font->descent + 2 : 15;
    // Leaves 8 pixels on each side: a width of 640 and an advance of 6 give (640 - 16) / 6 = 104
    // characters. The minimum of 8 also keeps the loop below moving forward in a tiny window.
    const size_t columns = size_t(std::max(8, (attributes.width - 16) / advance));
    int y = 8 + lineHeight;
    size_t at = 0;
    while (at < gWindowMessage.size())
    {
        size_t end = gWindowMessage.find('\n', at);
        if (end == std::string::npos)
            end = gWindowMessage.size();
        // Wrapped at the last space that fits, else cut.
        size_t stop = end;
        if (stop - at > columns)
        {
            // With 8 columns, "hello wide world" finds the space at 5 and draws "hello"; from 6 it
            // finds the one at 10 and draws "wide"; "world" then fits. A space found at or before
            // the line's start would make no progress, so the text is cut instead.
            const size_t space = gWindowMessage.rfind(' ', at + columns);
            stop = space != std::string::npos && space > at ? space : at + columns;
        }
        XDrawString(gMain.xDisplay, gMain.xWindow, gc, 8, y, gWindowMessage.data() + at, int(stop - at));
        y += lineHeight;
        // Skips the one character that ended the line, a space or a newline, but nothing after a
        // cut in mid-word. At the end of the text it moves past the size, which ends the loop.
        at = stop < end && gWindowMessage[stop] == ' ' ? stop + 1 : (stop == end ? end + 1 : stop);
    }
    if (font != nullptr)
        XFreeFontInfo(nullptr, font, 1);
    XFreeGC(gMain.xDisplay, gc);
    XFlush(gMain.xDisplay);
}
} // namespace

// Keeps the text so that a later exposure can redraw it, until another call or the teardown
// replaces it. Null counts as empty and clears it. PresentMainSurface does not look at the
// message, so a frame presented afterwards paints over it.
bool ShowMainWindowMessage(const char* text)
{
    if (gMain.kind != EGLSurfaceKind::kWindow || gMain.xDisplay == nullptr || gMain.xWindow == 0)
        return false;
    gWindowMessage = text != nullptr ? text : "";
    MapMainWindow(false);
    // GL's pending frame must not land over the words.
    eglWaitClient();
    FinishMainSurfacePresents();
    DrawWindowMessage();
    return true;
}

// Handles the events that are waiting without blocking for more, and returns false once the window
// is closed. Closing only sets a flag: the context stays usable until DestroyMainEGLContext, and
// events still queued behind the close are not delivered.
bool ProcessMainWindowEvents()
{
    if (gMain.kind != EGLSurfaceKind::kWindow || !gMain.xDisplay)
        return !gMain.closed;
    while (!gMain.closed && XPending(gMain.xDisplay) > 0)
    {
        XEvent event;
        XNextEvent(gMain.xDisplay, &event);
        if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == gMain.deleteWindow)
            gMain.closed = true;
        else if (event.type == DestroyNotify && event.xdestroywindow.window == gMain.xWindow)
        {
            // Already gone: nothing left to destroy later.
            gMain.closed = true;
            gMain.xWindow = 0;
        }
        else if (event.type == FocusIn || event.type == FocusOut)
        {
            // Focus moving between the window and its own children, or following the pointer, is no
            // change of the application's focus.
            const int detail = event.xfocus.detail;
            // Grabs are left out as well: a window manager's shortcut may take the keyboard for a
            // moment and give it back, which would otherwise look like losing and regaining focus.
            if (detail != NotifyInferior && detail != NotifyPointer && event.xfocus.mode != NotifyGrab &&
                event.xfocus.mode != NotifyUngrab)
                gStateListener.Get().OnWindowFocus(event.type == FocusIn);
        }
        else if (event.type == MapNotify || event.type == UnmapNotify)
        {
            gStateListener.Get().OnWindowMapped(event.type == MapNotify);
        }
        else if (event.type == Expose)
        {
            // Shown: from now on the frames paint the window, and a resize or an uncovering shows the
            // last frame rather than the first one stretched over it.
            if (gMain.pictureBackground && event.xexpose.window == gMain.xWindow)
            {
                gMain.pictureBackground = false;
                XSetWindowBackgroundPixmap(gMain.xDisplay, gMain.xWindow, None);
            }
            // One uncovering can arrive as several Expose events, with count telling how many
            // follow; drawing at 0 paints the message once for the series.
            if (event.xexpose.count == 0)
                DrawWindowMessage();
        }
        else if (event.type == ConfigureNotify)
        {
            // X sends this for moves too, so a listener may be told the same size again.
            gStateListener.Get().OnWindowResized(event.xconfigure.width, event.xconfigure.height);
        }
        else
            DeliverXInput(event);
    }
    return !gMain.closed;
}

IWindowStateListener& GetIWindowStateListener() { return gStateListener.Get(); }
void SetIWindowStateListener(IWindowStateListener* listener) { gStateListener.Set(listener); }

// For waiting on window events together with other descriptors; -1 means there is no window. Xlib
// may already have read events into its own queue, so ProcessMainWindowEvents should run before a
// wait, or those events sit until new data arrives.
int GetMainWindowConnectionFd()
{
    return gMain.kind == EGLSurfaceKind::kWindow && gMain.xDisplay ? ConnectionNumber(gMain.xDisplay) : -1;
}

void AddWindowInputListener(IWindowInputListener* listener)
{
    if (listener == nullptr)
        return;
    // Refusing duplicates keeps a listener from hearing an event twice, and lets
    // RemoveWindowInputListener stop at its first match.
    for (IWindowInputListener* existing : gInputListeners)
        if (existing == listener)
            return;
    gInputListeners.push_back(listener);
}

void RemoveWindowInputListener(IWindowInputListener* listener)
{
    for (size_t i = 0; i < gInputListeners.size(); ++i)
        if (gInputListeners[i] == listener)
        {
            gInputListeners.erase(gInputListeners.begin() + long(i));
            return;
        }
}

void DispatchWindowInput(const WindowInputEvent& event)
{
    // A copy: a listener may remove itself while it hears the event.
    const std::vector<IWindowInputListener*> listeners = gInputListeners;
    for (IWindowInputListener* listener : listeners)
        listener->OnWindowInput(event);
}

IPresentHook& GetIPresentHook() { return gPresentHook.Get(); }
void SetIPresentHook(IPresentHook* hook) { gPresentHook.Set(hook); }

unsigned long GetMainWindowHandle()
{
    return gMain.kind == EGLSurfaceKind::kWindow ? gMain.xWindow : 0;
}

int GetPresentCount()
{
    return gMain.presents;
}

// Fills rgba with four bytes per pixel in glReadPixels order and restores the read binding.
// Without a created context the buffer is sized from gMain and holds zeros, or is empty when that
// size is 0. The context must be current.
void ReadMainFramebuffer(std::vector<uint8_t>& rgba, int* readWidth, int* readHeight)
{
    int width = 0, height = 0;
    GetMainSurfaceCurrentSize(width, height);
    if (readWidth)
        *readWidth = width;
    if (readHeight)
        *readHeight = height;
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    if (!IsMainEGLContextCreated())
        return;
    GLint previous = 0;
    gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, gMain.framebuffer);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
}

// Searches the display's extensions and then the client ones, so callers need not know which list
// a name belongs to. Creation uses it as soon as the display is initialised, before there is a
// context.
bool HasEGLExtension(const char* name)
{
    if (gMain.display != EGL_NO_DISPLAY)
    {
        const char* list = eglQueryString(gMain.display, EGL_EXTENSIONS);
        if (MatchExtensionWord(list, name))
            return true;
    }
    return MatchExtensionWord(ClientExtensions(), name);
}

// The extension is checked first because a non-null result from eglGetProcAddress does not prove
// that the function is supported.
void* GetEGLExtensionProc(const char* extension, const char* name)
{
    if (!HasEGLExtension(extension))
        return nullptr;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Tries the library's own entry points before asking EGL. No extension is checked here, so a
// caller must confirm GL support separately before calling the address.
void* GetCheckedGLExtensionProc(const char* name)
{
    void* address = LookupGLEntryPoint(name);
    return address ? address : reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Opens a further window drawn by the main context and returns its handle, or 0 if there is no
// main window, the size is not positive or the surface cannot be made. Unlike the main window, it
// is mapped at once and shows black until its first present.
int CreateScreenWindow(int width, int height, const char* title)
{
    if (gMain.kind != EGLSurfaceKind::kWindow || gMain.xDisplay == nullptr || width <= 0 || height <= 0)
        return 0;
    const int screen = DefaultScreen(gMain.xDisplay);
    ScreenWindow window;
    window.xWindow = XCreateSimpleWindow(gMain.xDisplay, RootWindow(gMain.xDisplay, screen), 0, 0, unsigned(width),
                                         unsigned(height), 0, BlackPixel(gMain.xDisplay, screen),
                                         BlackPixel(gMain.xDisplay, screen));
    XStoreName(gMain.xDisplay, window.xWindow, title != nullptr ? title : "");
    XMapWindow(gMain.xDisplay, window.xWindow);
    XFlush(gMain.xDisplay);
    window.surface = eglCreateWindowSurface(gMain.display, gMain.config,
                                            static_cast<EGLNativeWindowType>(window.xWindow), nullptr);
    if (window.surface == EGL_NO_SURFACE)
    {
        ZANTH_LOG_WARNING("EGL: the window of an external screen could not be made; it stays off-screen");
        XDestroyWindow(gMain.xDisplay, window.xWindow);
        return 0;
    }
    window.handle = gNextScreenWindow++;
    gScreenWindows.push_back(window);
    return window.handle;
}

// Copies a frame buffer of the main context into one screen's window without scaling; an unknown
// handle does nothing. The same context moves to the window's surface because frame buffer names
// are not shared between contexts.
void PresentScreenWindow(int handle, unsigned framebuffer, int width, int height)
{
    for (const ScreenWindow& window : gScreenWindows)
    {
        if (window.handle != handle)
            continue;
        if (!eglMakeCurrent(gMain.display, window.surface, window.surface, gMain.context))
            return;
        GLint previousRead = 0, previousDraw = 0;
        gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
        gGL.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
        gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        // Zero means the surface that is current, here this window's, so the eglMakeCurrent above
        // has to succeed first.
        gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gGL.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        eglSwapBuffers(gMain.display, window.surface);
        // The bindings belong to the context, not to the surface, so they are restored before
        // returning to the main surface, which is made current whatever was current before the
        // call.
        gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
        gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
        MakeMainEGLContextCurrent();
        return;
    }
}

void DestroyScreenWindow(int handle)
{
    for (size_t i = 0; i < gScreenWindows.size(); ++i)
    {
        // A copy, not a reference: the entry is erased before its surface and window are
        // destroyed.
        const ScreenWindow window = gScreenWindows[i];
        if (window.handle != handle)
            continue;
        gScreenWindows.erase(gScreenWindows.begin() + long(i));
        // The window's surface may be current: the main one takes over first.
        MakeMainEGLContextCurrent();
        // The surface goes before the X window it draws to.
        eglDestroySurface(gMain.display, window.surface);
        if (gMain.xDisplay != nullptr)
        {
            XDestroyWindow(gMain.xDisplay, window.xWindow);
            XFlush(gMain.xDisplay);
        }
        return;
    }
}

int GetScreenWindowCount()
{
    return int(gScreenWindows.size());
}

