/*
 * Answers the engine's screen questions from the process-wide screen state that the shell fills,
 * and turns resolution and orientation requests into requests on that state. Requests go to the
 * base class first and then to the state. Sleep and rotation calls go straight to the shell.
 */
#include "Runtime/PlatformLayer/PlatformScreenManager.h"

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/PlatformLayer/PlatformUtilities.h"
#include "Runtime/PlatformLayer/ScreenState.h"

void PlatformScreenManager::RequestResolution(int width, int height, int fullScreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    RequestScreenResolution(GetPlatformScreenState(), width, height);
}

ScreenResolution PlatformScreenManager::GetCurrentResolution() const
{
    // Uses the overridden size getters, so it follows the shell's reports; the refresh rate is
    // always given as 60.
    return ScreenResolution{GetWidth(), GetHeight(), 60};
}

namespace
{
// Until a shell reports a screen (tools and tests run without one) the size set on the manager stands.
bool ShellReportedScreen()
{
    const PlatformScreenState& state = GetPlatformScreenState();
    // One non-zero field is enough to switch both width and height to the shell's values.
    return state.width != 0 || state.height != 0 || state.surfaceWidth != 0 || state.surfaceHeight != 0;
}
} // namespace

int PlatformScreenManager::GetWidth() const
{
    return ShellReportedScreen() ? GetPlatformScreenState().width : ScreenManager::GetWidth();
}

int PlatformScreenManager::GetHeight() const
{
    return ShellReportedScreen() ? GetPlatformScreenState().height : ScreenManager::GetHeight();
}

float PlatformScreenManager::GetDPI() const
{
    return ZanthDeviceDPI();
}

void PlatformScreenManager::SetRequestedOrientation(int orientation)
{
    ScreenManager::SetRequestedOrientation(orientation);
    RequestScreenOrientation(GetPlatformScreenState(), orientation);
}

void PlatformScreenManager::RequestOrientationUpdate()
{
    ZanthAttemptRotationToDeviceOrientation();
}

int PlatformScreenManager::GetSleepTimeout() const
{
    // The timeout itself is not stored: after setting 40 this still answers 15.
    return GetIdleTimerEnabled() ? 15 : -1;
}

void PlatformScreenManager::SetSleepTimeout(int timeout)
{
    SetIdleTimerEnabled(timeout != -1);
}

int PlatformScreenManager::GetScreenOrientation() const
{
    return GetPlatformScreenState().orientation;
}

void PlatformScreenManager::SetScreenOrientation(int)
{
    // The argument is ignored and the orientation stays as the shell reported it.
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}
