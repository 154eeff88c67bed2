#pragma once

// The application controller of the Linux shell: picks the rendering interface, opens the main
// rendering context (an X11 window when a display is there and the player is interactive, else a
// headless surface), creates the graphics device and runs the engine's graphics start-up; then paces
// and measures the frames and keeps the last one for a screenshot.

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/EngineString.h"

struct EGLContextSettings;

// Rendering interfaces as the device selection numbers them.
enum RenderingAPI
{
    kRenderingAPINone = 0,
    kRenderingAPIOpenGLES2 = 2,
    kRenderingAPIOpenGLES3 = 3,
    kRenderingAPIMetal = 4,
};

// The player setting "targetIOSGraphics" accepts the interface: -1 (automatic) or not below it. True
// while no player settings are loaded.
bool IsRenderingAPIAllowed(int api);

// What the system offers and how a candidate's context is made; the shell's own answers by default,
// replaceable for tests.
struct RenderingAPIProbe
{
    // Whether the system can drive the interface at all (Metal never here; OpenGL ES 2 only once a
    // device for it exists).
    bool (*systemOffers)(int api);
    // Creates the main context for the interface; false when it cannot.
    bool (*createContext)(int api, const EGLContextSettings& settings);
};
RenderingAPIProbe DefaultRenderingAPIProbe();

// Tries Metal, OpenGL ES 3, then OpenGL ES 2, each only when the system offers it and the player
// settings allow it, and stops at the first whose context is created. The winner, or 0 when none.
int SelectRenderingAPI(const EGLContextSettings& settings, const RenderingAPIProbe& probe);

struct AppGraphicsSettings
{
    int width = 640;
    int height = 480;
    // Open a window when a display can be opened (not in batch mode).
    bool window = false;
};

// Selects the interface, creates its context and the device, sizes the screen and runs
// PlayerInitEngineGraphics. False, with the reason printed, when any step fails.
bool InitApplicationGraphics(const AppGraphicsSettings& settings);
// Releases the main context and window (after the device is gone).
void ShutdownApplicationGraphics();
bool IsRunningInWindow();

// Frame measurements, read when the device presents.
struct AppFrameTimes
{
    int presents = 0;
    // Process start to the first presented frame.
    uint64_t startupNanoseconds = 0;
    // Each frame from its start to the next one's (the window's pacing wait included), and the part of it
    // spent rendering and presenting (both summed over the frames).
    uint64_t frameNanoseconds = 0;
    uint64_t renderingNanoseconds = 0;
};
const AppFrameTimes& GetAppFrameTimes();
// The clock reading the start-up time counts from.
void SetAppStartTime(uint64_t absoluteTime);

// Runs frames until the count is done (a negative count: until the window closes), a script quits or
// the window is closed; keeps the last frame's pixels when asked to. Paced at 30 frames a second in a
// window. Answers the number of frames run.
int RunAppFrames(int frames, bool keepLastFrame);
// Ends RunAppFrames after the frame in progress; safe from a signal handler.
void RequestAppStop();
// The kept frame: 4 bytes per pixel, rows bottom-up; empty when none was kept.
const std::vector<uint8_t>& GetKeptFrame(int& width, int& height);
