#pragma once

#include "Foundation/Strings/EngineString.h"

// The engine entries the application shell calls, on the main thread, in this order of life:
//   ZanthInitApplicationNoGraphics, (the shell selects the rendering API and makes its context),
//   ZanthInitApplicationGraphics, ZanthLoadApplication, then the frame, pause and focus entries, and
//   ZanthCleanup last. Start-up failures print their reason and answer false: the shell ends the process.
// The engine reaches the shell back through Runtime/ModuleInterfaces/ShellInterface.h.

// The engine without graphics on the data folder: "   engine intialization failed" and false without
// its "mainData". Then the screen's allowed orientations and the start orientation from the settings.
bool ZanthInitApplicationNoGraphics(const EngineString& dataFolder, const EngineString& applicationFolder);
// Creates the device for the selected API (the shell made its context), tells the shell
// (ZanthNotifyGfxInited), then the engine's graphics start-up, the sensors and the input reset.
// "   gfx device intialization failed" / "   gfx intialization failed" and false on failure.
bool ZanthInitApplicationGraphics();
// The first level, waited for.
void ZanthLoadApplication();
// One frame unless paused. True when a script asked to quit during the frame: the shell leaves its run
// loop and ends the process after its clean-up (the frame loop never exits the process itself).
bool ZanthPlayerLoop();
// One frame whatever the pause state (the last frame before pausing).
bool ZanthPlayerLoopNoPauseCheck();
// The frame's first step: unless paused, the shell reads its sensors.
void ZanthInputProcess();
// The time left after a paced frame: a script heap collection when one is nearly due (so that it
// falls less often inside a frame), and the debug report of each collection's pause.
void ZanthBetweenFrames();
// Non-zero pauses (state 2), zero resumes; the preferences are saved either way.
void ZanthPause(int pause);
bool ZanthIsPaused();
void ZanthSetPlayerFocus(int focus);
// The player's clean-up: scripts hear the quit, the preferences are saved, the engine is released.
void ZanthCleanup();

// The engine's target frame rate (-1 by default: the system's choice) and the display link's rate from
// it: 30 for 0 or less, at most 60.
void SetTargetFrameRate(int framesPerSecond);
int GetTargetFrameRate();
int ZanthGetTargetFPS();
// The display link's interval in display refreshes (60 Hz) for the rate: trunc(60 / fps), at least 1.
int DisplayLinkFrameInterval(int targetFPS);

// The player setting "targetIOSGraphics" accepts the API: -1 (automatic) or not below it. True while no
// player settings are loaded.
bool ZanthIsRenderingAPIAllowed(int api);
// The current quality level's anti-aliasing samples (the default without quality settings), 0..4.
int ZanthGetDisplayAntiAliasing(int defaultSamples);
bool ZanthUse32BitDisplayBuffer();
bool ZanthUse24BitDepthBuffer();
bool ZanthUseOSAutorotation();
int ZanthGetTargetResolutionSetting();
// The orientation the engine requests (1-5) and the screen manager's enable bits (1, 2, 4, 8).
int ZanthRequestedOrientation();
bool ZanthIsOrientationEnabled(int orientationBit);
// The main view's surface (pixels) and the content's orientation (1-4), as the shell reports them: the
// screen state's surface size and orientation (the engine's size follows until the surface is rebuilt).
void ZanthUpdateSurfaceSize(int width, int height, int orientation);
// The main surface was rebuilt: its engine colour and depth surfaces become the device's back buffer (by
// the shell's rendering API), and the colour surface's size is the screen's size as the engine sees it,
// the device's back-buffer size and the on-screen cameras' window. A null colour surface changes nothing.
void ZanthDisplaySurfaceRecreated(void* color, void* depth);
// The same for a device that makes no display surfaces, drawing through a frame buffer of this size.
void ZanthDisplaySurfaceRecreated(int width, int height);
bool ZanthIsScreenshotRequested();
void ZanthCaptureScreenshot();

// Makes the registered colour and depth pair (a display surface's engine surfaces) the device's back
// buffer, at the colour surface's size. The API is the surface's (2 or 3).
void ZanthSetGLESBackBuffer(int api, void* color, void* depth);
// Draws a display's target texture (a GL texture name of width x height) over the whole bound back buffer
// of the display's size, through the engine's copy shader. False when the engine has none (no data);
// the caller then copies another way.
bool ZanthBlitToDisplayGLES(unsigned texture, int width, int height, int displayWidth, int displayHeight);
// The same for a Metal display: the texture is an MTLTexture of the Metal device.
bool ZanthBlitToDisplayMetal(void* texture, int width, int height, int displayWidth, int displayHeight);
// The same for a device that makes no display surfaces: the frame buffer and its size.
void ZanthSetGLESBackBufferFramebuffer(int api, unsigned framebuffer, int width, int height);

// A display's GL objects as engine render surfaces (the shell keeps owning the objects): a colour or
// depth surface of the size, taking over `previous` when it is not null; the frame buffer that draws into
// a pair; freeing them. The API is the surface's (2 or 3); one device serves both here.
void* ZanthCreateGLESColorSurface(int api, void* previous, unsigned textureName, unsigned renderbufferName, int width,
                                  int height, bool is32bit, int samples, int flags);
void* ZanthCreateGLESDepthSurface(int api, void* previous, unsigned textureName, unsigned renderbufferName, int width,
                                  int height, bool is24bit, int samples, int flags);
void ZanthDestroyGLESColorSurface(int api, void* surface);
void ZanthDestroyGLESDepthSurface(int api, void* surface);
void ZanthRegisterGLESBackBuffer(int api, void* color, void* depth, unsigned framebuffer);
// A screen went away: the device finishes its work, and every camera drawing into the screen's colour or
// depth surface draws into the back buffer again.
void ZanthScreenDidDisconnect(void* color, void* depth);
