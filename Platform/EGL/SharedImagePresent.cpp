/*
 * Shows frames in an X window by reading them from an off-screen frame buffer into memory shared
 * with the X server, which copies them to the window. Start runs a chain of checks and can refuse
 * with a reason; Present reads the frame into one of two images and queues the put; FollowWindow
 * adapts the frame buffer to the window's size. A private X connection carries the puts, and
 * TakeEvents drains it for completions, size changes, the window's end and errors. A failure noted
 * by Fail sticks: Present then returns false until the object is stopped and started again.
 */
#include "Platform/EGL/SharedImagePresent.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"

// Last: Xlib defines short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace
{
constexpr GLenum kBGRA = 0x80E1;             // GL_BGRA_EXT
constexpr GLenum kFramebufferFlipY = 0x8BBB; // GL_FRAMEBUFFER_FLIP_Y_MESA
// A put the server has not finished by then is taken for lost.
constexpr int kLongestWaitMilliseconds = 10000;

// Errors on the present's own connection are noted and end the shared images (every request on it is
// ours); errors of other connections go to the handler that was there before, which by default ends the
// process.
XErrorHandler gPreviousHandler = nullptr;
Display* gErrorDisplay = nullptr;
// Only ever grows. A present keeps the value it last saw in m_Errors, and a difference means that
// a request has failed since.
int gErrors = 0;

// Xlib calls this from inside whichever call happens to read the error, which may be well after
// the request that caused it. So the error is only counted here and judged later, in MakeImage
// after its XSync or in TakeEvents.
int NoteError(Display* display, XErrorEvent* error)
{
    if (display == gErrorDisplay)
    {
        ++gErrors;
        return 0;
    }
    return gPreviousHandler != nullptr ? gPreviousHandler(display, error) : 0;
}

// Only a server on this machine can map our segments; a connection forwarded over TCP may end anywhere.
bool ConnectedLocally(Display* display)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    // A display named :0 is normally reached through a Unix socket, while one forwarded by ssh,
    // such as localhost:10, is a TCP connection and is turned down. A failing getpeername counts
    // as not local.
    return getpeername(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

bool IsSoftwareRenderer()
{
    const char* renderer = reinterpret_cast<const char*>(gGL.glGetString(GL_RENDERER));
    // These are Mesa's CPU rasterisers: the frame is already in main memory, so reading it back is
    // a copy with no transfer from a graphics card.
    return renderer != nullptr && (std::strstr(renderer, "llvmpipe") != nullptr || std::strstr(renderer, "softpipe") != nullptr);
}

// "OpenGL ES 3.2 Mesa ...": the pixel-store and flip state used here need OpenGL ES 3.
bool IsOpenGLES3()
{
    const char* version = reinterpret_cast<const char*>(gGL.glGetString(GL_VERSION));
    const char* prefix = "OpenGL ES ";
    // atoi stops at the dot, so "OpenGL ES 3.2 Mesa" gives 3; a string without the prefix is
    // refused.
    return version != nullptr && std::strncmp(version, prefix, std::strlen(prefix)) == 0 &&
           std::atoi(version + std::strlen(prefix)) >= 3;
}
} // namespace

SharedImagePresent::~SharedImagePresent()
{
    // The GL objects go with the context; only the server's side is given back here.
    ReleaseServerSide();
}

bool SharedImagePresent::Start(Display* windowDisplay, unsigned long window, int width, int height, std::string& reason)
{
    Stop();
    // Each refusal passes through Stop, so a Start that fails halfway leaves no connection or GL
    // objects of its own behind.
    const auto refuse = [&](const char* why) {
        reason = why;
        Stop();
        return false;
    };
    if (!IsSoftwareRenderer())
        return refuse("the renderer is not a software one");
    const char* extensions = reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS));
    if (!IsOpenGLES3() || !MatchExtensionWord(extensions, "GL_EXT_texture_format_BGRA8888") ||
        !MatchExtensionWord(extensions, "GL_MESA_framebuffer_flip_y"))
        return refuse("the context cannot store a frame as the window does");
    m_SetFlipY = reinterpret_cast<void (*)(unsigned, unsigned, int)>(GetCheckedGLExtensionProc("glFramebufferParameteriMESA"));
    if (m_SetFlipY == nullptr)
        return refuse("the context cannot store a frame as the window does");

    m_Display = XOpenDisplay(DisplayString(windowDisplay));
    if (m_Display == nullptr)
        return refuse("a second connection to the X server could not be opened");
    // From here on a refusal by the server (a window already gone, say) is an answer, not the end.
    gErrorDisplay = m_Display;
    gPreviousHandler = XSetErrorHandler(&NoteError);
    // Taken before the first request that may fail, so that errors counted for an earlier
    // connection are not held against this one.
    m_Errors = gErrors;
    if (!ConnectedLocally(m_Display))
        return refuse("the X server is not on this machine");
    // Asked by name first: the extension's own query complains on standard error where it is missing.
    int opcode = 0, firstEvent = 0, firstError = 0, major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XQueryExtension(m_Display, "MIT-SHM", &opcode, &firstEvent, &firstError) ||
        !XShmQueryVersion(m_Display, &major, &minor, &pixmaps))
        return refuse("the X server offers no shared-memory images");
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_Display, Window(window), &attributes) || attributes.visual == nullptr)
        return refuse("the window cannot be asked for its pixel format");
    const Visual* visual = attributes.visual;
    // The masks describe a pixel as the number 0xRRGGBB; stored low byte first that is blue,
    // green, red, spare, the byte order in which kBGRA with unsigned bytes is read out.
    if (visual->c_class != TrueColor || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
        visual->blue_mask != 0xff || (attributes.depth != 24 && attributes.depth != 32))
        return refuse("the window's pixels are not 8-bit BGR");

    m_Window = window;
    m_Visual = attributes.visual;
    m_Depth = attributes.depth;
    m_WindowWidth = attributes.width;
    m_WindowHeight = attributes.height;
    m_CompletionEvent = XShmGetEventBase(m_Display) + ShmCompletion;
    // Its own notices of the window's size, on this connection.
    XSelectInput(m_Display, Window(window), StructureNotifyMask);
    m_GC = XCreateGC(m_Display, Window(window), 0, nullptr);
    if (!SetUpFramebuffer(width, height))
        return refuse("the frame buffer in the window's layout is incomplete");
    // One image is enough to prove that the server can attach our memory; Present makes an image
    // anew whenever its size differs from the frame's.
    if (!MakeImage(m_Images[0]))
        return refuse("the X server cannot share an image with this process");
    return true;
}

void SharedImagePresent::ReleaseServerSide()
{
    // The images go while the connection is still open, since detaching them is a request on it.
    for (Image& image : m_Images)
        FreeImage(image);
    if (m_Display != nullptr)
    {
        if (m_GC != nullptr)
            XFreeGC(m_Display, static_cast<GC>(m_GC));
        // The error handler comes off only after this, because XCloseDisplay still syncs and may
        // bring in late errors.
        XCloseDisplay(m_Display);
    }
    if (gErrorDisplay != nullptr && gErrorDisplay == m_Display)
    {
        // Put back only what is still ours: a handler set since stays.
        const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
        if (current != &NoteError)
            XSetErrorHandler(current);
        gErrorDisplay = nullptr;
        gPreviousHandler = nullptr;
    }
    m_Display = nullptr;
    m_GC = nullptr;
}

void SharedImagePresent::Stop()
{
    ReleaseServerSide();
    if (m_Framebuffer != 0)
    {
        gGL.glDeleteFramebuffers(1, &m_Framebuffer);
        gGL.glDeleteTextures(1, &m_Color);
        gGL.glDeleteRenderbuffers(1, &m_DepthStencil);
    }
    m_Framebuffer = m_Color = m_DepthStencil = 0;
    m_Window = 0;
    m_Visual = nullptr;
    m_Depth = m_CompletionEvent = m_Errors = 0;
    m_Failed = m_WindowGone = false;
    m_Width = m_Height = m_WindowWidth = m_WindowHeight = 0;
    m_SetFlipY = nullptr;
    m_Next = 0;
}

bool SharedImagePresent::SetUpFramebuffer(int width, int height)
{
    GLint texture = 0, renderbuffer = 0, read = 0, draw = 0;
    gGL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    gGL.glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gGL.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    // On a resize the names, attachments and flip setting stay, and only the storage is replaced.
    const bool first = m_Framebuffer == 0;
    if (first)
    {
        gGL.glGenTextures(1, &m_Color);
        gGL.glGenRenderbuffers(1, &m_DepthStencil);
        gGL.glGenFramebuffers(1, &m_Framebuffer);
    }
    gGL.glBindTexture(GL_TEXTURE_2D, m_Color);
    if (first)
    {
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GLint(kBGRA), width, height, 0, kBGRA, GL_UNSIGNED_BYTE, nullptr);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, m_DepthStencil);
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    if (first)
    {
        gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Color, 0);
        gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthStencil);
        // Drawn top row first, as the window's pixels are stored.
        m_SetFlipY(GL_FRAMEBUFFER, kFramebufferFlipY, GL_TRUE);
    }
    const bool complete = gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Read in its own order, the read is a copy of rows.
    GLint format = 0, type = 0;
    gGL.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
    gGL.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
    gGL.glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    gGL.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    // Set even when the result is false; FollowWindow then finds the sizes equal and does not try
    // again at each call.
    m_Width = width;
    m_Height = height;
    return complete && GLenum(format) == kBGRA && GLenum(type) == GL_UNSIGNED_BYTE;
}

bool SharedImagePresent::MakeImage(Image& image)
{
    FreeImage(image);
    auto* segment = new XShmSegmentInfo{};
    segment->shmid = -1;
    XImage* ximage = XShmCreateImage(m_Display, static_cast<Visual*>(m_Visual), unsigned(m_Depth), ZPixmap, nullptr,
                                     segment, unsigned(m_Width), unsigned(m_Height));
    // Four bytes a pixel, blue first, rows packed: what the frame buffer reads out as.
    if (ximage == nullptr || ximage->bits_per_pixel != 32 || ximage->byte_order != LSBFirst ||
        ximage->bytes_per_line != m_Width * 4)
    {
        if (ximage != nullptr)
            XDestroyImage(ximage);
        delete segment;
        return false;
    }
    segment->shmid = shmget(IPC_PRIVATE, size_t(ximage->bytes_per_line) * size_t(ximage->height), IPC_CREAT | 0600);
    void* memory = segment->shmid >= 0 ? shmat(segment->shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (memory == reinterpret_cast<void*>(-1))
    {
        if (segment->shmid >= 0)
            shmctl(segment->shmid, IPC_RMID, nullptr);
        XDestroyImage(ximage);
        delete segment;
        return false;
    }
    segment->shmaddr = ximage->data = static_cast<char*>(memory);
    // The server only reads the pixels, so it is given no write access.
    segment->readOnly = True;
    XShmAttach(m_Display, segment);
    // XShmAttach only queues the request. The round trip makes the server attach, or NoteError
    // count the refusal, before the segment is marked for removal and gErrors is read.
    XSync(m_Display, False);
    // Marked for removal once the server holds it: it goes when both sides have let go, even if this
    // process ends without letting go.
    shmctl(segment->shmid, IPC_RMID, nullptr);
    if (gErrors != m_Errors)
    {
        // Not attached: nothing to detach.
        m_Errors = gErrors;
        // The pixels belong to the segment, so the image lets go of them before XDestroyImage,
        // which is documented to free the data too.
        ximage->data = nullptr;
        XDestroyImage(ximage);
        shmdt(memory);
        delete segment;
        return false;
    }
    image.image = ximage;
    image.segment = segment;
    image.width = m_Width;
    image.height = m_Height;
    image.pending = false;
    return true;
}

void SharedImagePresent::FreeImage(Image& image)
{
    if (image.image == nullptr)
        return;
    auto* segment = static_cast<XShmSegmentInfo*>(image.segment);
    // The server lets go after any put still queued; its mapping keeps the pixels until then.
    if (m_Display != nullptr)
        XShmDetach(m_Display, segment);
    auto* ximage = static_cast<XImage*>(image.image);
    ximage->data = nullptr;
    XDestroyImage(ximage);
    shmdt(segment->shmaddr);
    delete segment;
    image = Image();
}

void SharedImagePresent::TakeEvents()
{
    // XPending also sends queued requests and does not block; the loop ends when nothing more has
    // arrived.
    while (XPending(m_Display) > 0)
    {
        XEvent event;
        XNextEvent(m_Display, &event);
        if (event.type == m_CompletionEvent)
        {
            const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
            // A segment is put many times, so the serial tells the puts apart: if the latest put
            // is request 120, a notice carrying 110 belongs to an earlier one and leaves the image
            // pending.
            for (Image& image : m_Images)
                if (image.segment != nullptr && static_cast<XShmSegmentInfo*>(image.segment)->shmseg == done.shmseg &&
                    done.serial >= image.serial)
                    image.pending = false;
        }
        else if (event.type == ConfigureNotify && event.xconfigure.window == Window(m_Window))
        {
            m_WindowWidth = event.xconfigure.width;
            m_WindowHeight = event.xconfigure.height;
        }
        else if (event.type == DestroyNotify && event.xdestroywindow.window == Window(m_Window))
            m_WindowGone = true;
    }
    if (gErrors != m_Errors)
    {
        m_Errors = gErrors;
        Fail("the X server refused a shared image");
    }
}

bool SharedImagePresent::WaitUntilFree(Image& image)
{
    int waited = 0;
    while (image.pending && !m_Failed && !m_WindowGone)
    {
        // Events are drained before polling because Xlib may already hold the completion in its
        // own queue, and then the socket would stay silent.
        TakeEvents();
        if (!image.pending || m_Failed || m_WindowGone)
            break;
        pollfd connection{ConnectionNumber(m_Display), POLLIN, 0};
        // Waits in slices of 100 ms. Only empty ones add to waited, so the limit is reached after
        // 100 of them, and a signal (EINTR) just goes round again.
        const int ready = poll(&connection, 1, 100);
        if (ready < 0 && errno != EINTR)
            return Fail("the X connection cannot be waited on");
        if (ready == 0 && (waited += 100) >= kLongestWaitMilliseconds)
            return Fail("the X server did not finish putting an image");
    }
    // Also true when the window is gone, with the image perhaps still pending, so Present checks
    // m_WindowGone before touching the pixels.
    return !m_Failed;
}

bool SharedImagePresent::Fail(const char* reason)
{
    if (!m_Failed)
        ZANTH_LOG_WARNING("EGL: the window's frames go through the EGL swap from now on: %s", reason);
    m_Failed = true;
    return false;
}

void SharedImagePresent::ReadInto(void* pixels)
{
    GLint read = 0, pack = 0, alignment = 4, rowLength = 0;
    gGL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gGL.glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
    gGL.glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    gGL.glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
    if (pack != 0)
        gGL.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // These two give rows of exactly m_Width * 4 bytes, the bytes_per_line that MakeImage insists
    // on.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gGL.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Read as stored, the rows come top first, as the window takes them; drawing flips again after.
    m_SetFlipY(GL_READ_FRAMEBUFFER, kFramebufferFlipY, GL_FALSE);
    gGL.glReadPixels(0, 0, m_Width, m_Height, kBGRA, GL_UNSIGNED_BYTE, pixels);
    m_SetFlipY(GL_READ_FRAMEBUFFER, kFramebufferFlipY, GL_TRUE);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    gGL.glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    if (pack != 0)
        gGL.glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(pack));
    gGL.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
}

bool SharedImagePresent::Present()
{
    if (m_Display == nullptr || m_Failed)
        return false;
    TakeEvents();
    Image& image = m_Images[m_Next];
    if (!WaitUntilFree(image))
        return false;
    // The window went: nothing to show, and its closing is the window's events' business.
    if (m_WindowGone)
        return true;
    // After FollowWindow has resized the frame buffer, each image is remade on its next turn, when
    // the server is done with it.
    if ((image.width != m_Width || image.height != m_Height) && !MakeImage(image))
        return Fail("an image of the window's size cannot be shared with the X server");
    ReadInto(static_cast<XImage*>(image.image)->data);
    // Taken immediately before the put, so it is the put's own number; any request in between
    // would shift it.
    image.serial = NextRequest(m_Display);
    // The last argument asks for the completion event that clears pending; without it the next use
    // of this image would wait until the time limit.
    XShmPutImage(m_Display, Window(m_Window), static_cast<GC>(m_GC), static_cast<XImage*>(image.image), 0, 0, 0, 0,
                 unsigned(m_Width), unsigned(m_Height), True);
    image.pending = true;
    // Xlib buffers requests, so without the flush the frame could sit here until some later call.
    XFlush(m_Display);
    // The index goes 0, 1, 0 and so on: one image can be filled while the server still copies from
    // the other.
    m_Next = 1 - m_Next;
    return true;
}

void SharedImagePresent::FollowWindow()
{
    if (m_Display == nullptr)
        return;
    TakeEvents();
    if (m_WindowGone || m_WindowWidth <= 0 || m_WindowHeight <= 0 ||
        (m_WindowWidth == m_Width && m_WindowHeight == m_Height))
        return;
    if (!SetUpFramebuffer(m_WindowWidth, m_WindowHeight))
        ZANTH_LOG_WARNING("EGL: the window's frame buffer is incomplete at %dx%d", m_WindowWidth, m_WindowHeight);
}

void SharedImagePresent::Finish()
{
    if (m_Display == nullptr)
        return;
    // False keeps the events that arrive, so TakeEvents can still see the completions; after the
    // round trip the server has handled every request sent before it.
    XSync(m_Display, False);
    TakeEvents();
}
