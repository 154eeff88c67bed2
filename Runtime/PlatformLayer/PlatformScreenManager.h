#pragma once

#include "Runtime/Textures/ScreenManager.h"

// The screen manager of the shell's platform: the screen's size is not set by the engine but reported by
// the shell (the main view's surface and the size of the rebuilt main surface, kept in the process's
// screen state), and resolution and orientation requests become a requested rendering size whose shape
// follows the orientation. The platform layer installs it at start-up.
class PlatformScreenManager : public ScreenManager
{
public:
    void RequestResolution(int width, int height, int fullScreen, int refreshRate) override;
    // The shell applies requests when it rebuilds the main surface: nothing happens here.
    bool SetResolutionImmediate(int, int, bool, int) override { return true; }
    ScreenResolution GetCurrentResolution() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    void SetRequestedOrientation(int orientation) override;
    void RequestOrientationUpdate() override;
    // The shell's idle timer: 15 seconds while it runs, -1 (never) when disabled; only -1 disables it.
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int timeout) override;
    // The screen state's orientation, which only the shell's surface reports change.
    int GetScreenOrientation() const override;
    void SetScreenOrientation(int orientation) override;
};
