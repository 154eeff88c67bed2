#pragma once

// Shows a window's frames through shared-memory images. Mesa's software EGL sends every frame through
// the X socket, copied by the client, the kernel and the server; here the frame is drawn into a frame
// buffer of our own, stored as the window's pixels are (BGRA, top row first), read once into a segment
// the X server shares and put into the window from there. Only for a local server that offers the
// extension, a 32-bit TrueColor window and a software renderer. It talks to the server on a connection
// of its own, so the thread that presents never shares the window's event queue. One GL thread, with the
// context current.

#include <string>

struct _XDisplay;

class SharedImagePresent
{
public:
    SharedImagePresent() = default;
    ~SharedImagePresent();
    SharedImagePresent(const SharedImagePresent&) = delete;
    SharedImagePresent& operator=(const SharedImagePresent&) = delete;

    // Makes the frame buffer (width x height, 24-bit depth and 8-bit stencil) and checks that an image
    // can be shared with the window's server. False with the reason when this machine cannot present so;
    // nothing is left made then.
    bool Start(_XDisplay* windowDisplay, unsigned long window, int width, int height, std::string& reason);
    // Frees the images, the connection and the frame buffer (the context must be current).
    void Stop();

    unsigned Framebuffer() const { return m_Framebuffer; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

    // Puts the frame buffer's pixels into the window. False once the server refused a put or an image
    // could not be made (the reason is logged once): the caller shows the frames another way from then on.
    bool Present();
    // Takes the window's new size, when it changed, for the next frame: the frame buffer is made anew at
    // that size (its pixels undefined until drawn). Called after each present, whichever way it went.
    void FollowWindow();
    // Waits until the server has put every image sent, so that what is drawn into the window next lands
    // over the last frame.
    void Finish();

private:
    // One shared segment and the X image over it; the server reads it until its put completes.
    struct Image
    {
        void* image = nullptr;   // XImage
        void* segment = nullptr; // XShmSegmentInfo, which the image points to
        unsigned long serial = 0;
        bool pending = false;
        int width = 0;
        int height = 0;
    };
    void ReleaseServerSide();
    bool SetUpFramebuffer(int width, int height);
    bool MakeImage(Image& image);
    void FreeImage(Image& image);
    bool WaitUntilFree(Image& image);
    void TakeEvents();
    bool Fail(const char* reason);
    void ReadInto(void* pixels);

    _XDisplay* m_Display = nullptr;
    unsigned long m_Window = 0;
    void* m_GC = nullptr;
    void* m_Visual = nullptr;
    int m_Depth = 0;
    int m_CompletionEvent = 0;
    // The connection's errors counted so far.
    int m_Errors = 0;
    bool m_Failed = false;
    bool m_WindowGone = false;
    unsigned m_Framebuffer = 0;
    unsigned m_Color = 0;
    unsigned m_DepthStencil = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_WindowWidth = 0;
    int m_WindowHeight = 0;
    void (*m_SetFlipY)(unsigned, unsigned, int) = nullptr;
    // Two, so that one is written while the server may still read the other.
    Image m_Images[2];
    int m_Next = 0;
};
