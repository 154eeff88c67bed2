#include "Runtime/PlatformLayer/PlatformScreenManager.h"

#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/PlatformLayer/ScreenState.h"

void PlatformScreenManager::RequestResolution(int width, int height, int fullScreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    RequestScreenResolution(GetPlatformScreenState(), width, height);
}

ScreenResolution PlatformScreenManager::GetCurrentResolution() const
{
    return ScreenResolution{GetWidth(), GetHeight(), 60};
}

int PlatformScreenManager::GetWidth() const
{
    return GetPlatformScreenState().width;
}

int PlatformScreenManager::GetHeight() const
{
    return GetPlatformScreenState().height;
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
