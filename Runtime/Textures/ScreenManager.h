#pragma once

#include "Runtime/Textures/Texture.h"

// A texture object without pixels standing for a device texture the platform layer names, so that the
// engine's target can be drawn into a display surface of another size.
class LowerResBlitTexture : public Texture
{
public:
    explicit LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault)
        : Texture(label, mode)
    {
    }
    int GetDimension() const override { return kTexDim2D; }
    bool CopyToImage(ImageReference&, int) const override { return false; }
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    bool HasMipMaps() const override { return false; }
    int GetMipCount() const override { return 1; }
    void ReleaseDeviceTexture(bool) override {}
    void RecreateDeviceTexture() override {}
    virtual int GetPlatformValue() const { return 0; }

    int m_Width = 0;
    int m_Height = 0;
};

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// The screen as the engine sees it: the size rendering uses, full-screen state, orientations, and
// resolution requests applied once per frame. Platforms derive their own.
class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager();

    virtual void RequestResolution(int width, int height, int fullScreen, int refreshRate);
    virtual bool Update();
    virtual bool SetResolutionImmediate(int, int, bool, int) { return false; }
    virtual ScreenResolution GetSecondResolution() const { return ScreenResolution(); }
    virtual ScreenResolution GetCurrentResolution() const { return ScreenResolution{GetWidth(), GetHeight(), 0}; }
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool) {}
    virtual bool GetPlatformQueryA() const { return true; }
    virtual void SetPlatformQueryA(bool) {}
    // Seconds of idleness before the screen sleeps; -1 never.
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    virtual bool GetPlatformQueryC() const { return true; }
    virtual void SetPlatformQueryC(bool) {}
    virtual bool GetCursorInWindow() const { return m_CursorInWindow; }
    virtual void SetCursorInWindow(bool inside);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual int GetPlatformQueryD() const { return 0; }
    virtual int GetPlatformQueryE() const { return 0; }
    virtual void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual int GetScreenFlags() const { return m_ScreenFlags; }
    virtual void SetScreenFlags(int flags) { m_ScreenFlags = flags; }
    virtual void SetWidthHeight(float width, float height);
    virtual void SetIsOrientationEnabled(int orientationBits, int enabled);
    // Asks the platform to re-evaluate the interface orientation (a platform's screen manager that can
    // rotate overrides it; nothing here).
    virtual void RequestOrientationUpdate() {}

    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    LowerResBlitTexture* GetLowerResBlitTexture();
    // Player settings: the four auto-rotation switches (portrait, upside down, landscape right, left).
    void EnableOrientationsFromSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight,
                                        bool landscapeLeft);
    void SetRequestedOrientationFromSettings(int defaultOrientation);

    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    int GetEnabledOrientations() const { return m_EnabledOrientations; }
    void SetFullScreenState(bool fullScreen) { m_FullScreen = fullScreen; }

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreen = -1;
    int m_RequestedRefreshRate = -1;
    int m_PlatformValue = 0;
    bool m_PlatformFlag = true;
    bool m_AllowCursorLock = true;
    bool m_CursorInWindow = false;
    bool m_FullScreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_EnabledOrientations = 0;
    int m_PlatformSetting = 1;
    int m_RequestedOrientation = 0;
    int m_ScreenOrientation = 1;
    LowerResBlitTexture* m_BlitTexture = nullptr;
    int m_ScreenFlags = 0;
};

// The Linux screen manager: the size the shell's window gives, applied immediately.
class ScreenManagerLinux : public ScreenManager
{
public:
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
};


void InitScreenManager();
void ReleaseScreenManager();
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
// The platform layer installs its own screen manager (deleted by ReleaseScreenManager).
void SetScreenManager(ScreenManager* manager);
