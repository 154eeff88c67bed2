#pragma once

// Each screen's surface record, shared by the shell and the graphics device: the screen's own buffer
// (the system buffer: a colour renderbuffer on systemFB, copied to the window at present; or, where the
// caller offers it and its format is the one asked for, the screen's frame buffer itself, which needs
// no copy), an
// off-screen target when the engine renders at another size than the screen, a multisample buffer when
// anti-aliasing is asked for, and the depth buffer of the target size. The engine draws into the
// multisample, target or system frame buffer (ZanthSetGLESBackBuffer); at present the multisample buffer
// is resolved, a pending screenshot is taken from the resolved target, and the target is scaled over the
// system buffer.

#include <cstdint>

struct ZanthDisplaySurfaceBase
{
    void* engineColorBuffer = nullptr;
    void* engineDepthBuffer = nullptr;
    void* systemColorBuffer = nullptr;
    void* systemDepthBuffer = nullptr;
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvPixelBuffer = nullptr;
    unsigned targetWidth = 0;
    unsigned targetHeight = 0;
    unsigned systemWidth = 0;
    unsigned systemHeight = 0;
    int msaaSamples = 0;
    int useCVTextureCache = 0;
    int use32bitColor = 0;
    int use24bitDepth = 0;
    int allowScreenshot = 0;
    int api = 0;
};

struct ZanthDisplaySurfaceGLES : ZanthDisplaySurfaceBase
{
    void* layer = nullptr;
    void* context = nullptr;
    unsigned systemFB = 0;
    unsigned systemColorRB = 0;
    unsigned targetFB = 0;
    unsigned targetTexture = 0;
    unsigned msaaFB = 0;
    unsigned msaaColorRB = 0;
    unsigned depthRB = 0;
    unsigned colorFormat = 0;
    unsigned depthFormat = 0;
    // The frame buffer the screen shows (a window's own 0, or the headless context's), offered by the
    // caller as the system buffer: RGBA8 with a 24-bit depth and 8-bit stencil buffer at the screen's
    // size. -1: none; the system buffer is a renderbuffer of its own.
    int screenFB = -1;
    // Whether systemFB is the screen's frame buffer (the record owns no system buffer then).
    int systemIsScreen = 0;
};

struct RenderingSurfaceParams
{
    int msaaSampleCount = 0;
    // 0 or less: the system size.
    int renderWidth = 0;
    int renderHeight = 0;
    bool use32bitColor = true;
    bool use24bitDepth = true;
    bool useCVTextureCache = false;
};

// Set once when graphics start, from the context's version (OpenGL ES 3 has them all).
struct GLESCapabilities
{
    bool supportsDiscardFramebuffer = false;
    bool supportsMSAA = false;
    bool supportsPackedDepthStencil = false;
};
void InitRenderingGLES(int api);
const GLESCapabilities& GetGLESCapabilities();
void SetGLESCapabilities(const GLESCapabilities& capabilities);

// What a recreation rebuilds.
struct SurfaceRebuild
{
    bool system = false;
    bool target = false;
    bool depth = false;
    bool engineBuffers = false;
};

// The recreation decision for a screen of the size (pixels) and the request; stores the request in the
// record. A change of use32bitColor alone rebuilds nothing.
SurfaceRebuild DecideSurfaceRebuild(ZanthDisplaySurfaceBase& surface, const RenderingSurfaceParams& params,
                                    float screenWidth, float screenHeight, bool systemBufferMissing);

// Decides and runs the rebuild on the current context (the caller hands the engine its new buffers with
// PrepareFrameGLES).
SurfaceRebuild RecreateSurfaceGLES(ZanthDisplaySurfaceGLES& surface, const RenderingSurfaceParams& params,
                                   float screenWidth, float screenHeight);
void DestroySurfaceGLES(ZanthDisplaySurfaceGLES& surface);
// Whether the system buffer exists (its own, or the screen's).
bool HasSystemSurfaceGLES(const ZanthDisplaySurfaceGLES& surface);
// The frame buffer the engine draws into: multisample, else target, else system.
unsigned EngineFramebufferGLES(const ZanthDisplaySurfaceGLES& surface);
// Makes the surface's engine buffer the engine's back buffer (before each frame of the main display).
void PrepareFrameGLES(const ZanthDisplaySurfaceGLES& surface);

// The present road up to the screen's own buffer: resolve, screenshot (the callback, with the resolved
// target bound for reading), the target scaled over the system buffer.
void PreparePresentGLES(ZanthDisplaySurfaceGLES& surface, void (*screenshot)(void*), void* user);
// Copies the system buffer to the frame buffer the screen shows (0: a window's own), at its size.
void PresentGLES(const ZanthDisplaySurfaceGLES& surface, unsigned screenFramebuffer, int screenWidth,
                 int screenHeight);
// Reads the system buffer (what the screen shows) as RGBA8, bottom row first.
void ReadSystemBufferGLES(const ZanthDisplaySurfaceGLES& surface, uint8_t* rgba);
