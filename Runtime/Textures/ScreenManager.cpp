/*
 * Keeps the one global screen manager and the requests made to it. A resolution request is only
 * stored; the next Update hands it to the virtual SetResolutionImmediate and clears it, with -1
 * meaning nothing is asked. The manager also owns the blit texture, so replacing or releasing the
 * manager destroys that too.
 */
#include "Runtime/Textures/ScreenManager.h"

#include "Foundation/Memory/MemoryManager.h"

namespace
{
ScreenManager* g_ScreenManager = nullptr;
} // namespace

ScreenManager::~ScreenManager()
{
    if (m_BlitTexture)
        Object::DestroyObject(m_BlitTexture);
}

void ScreenManager::RequestResolution(int width, int height, int fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::Update()
{
    bool pending = false;
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        pending = true;
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedFullScreen == 1, m_RequestedRefreshRate);
        // Clearing the mode as well keeps the block below from applying the same request twice.
        m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    }
    // Reached with a mode still set when the size was left at -1: a request of (-1, -1, 1, -1)
    // goes full screen at the current size.
    if (m_RequestedFullScreen != -1)
    {
        pending = true;
        if ((m_RequestedFullScreen != 0) != IsFullScreen())
            SetResolutionImmediate(GetWidth(), GetHeight(), m_RequestedFullScreen != 0, 0);
        m_RequestedFullScreen = -1;
    }
    return pending;
}

void ScreenManager::SetCursorInWindow(bool inside)
{
    m_CursorInWindow = inside;
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetWidthHeight(float width, float height)
{
    // Rounds non-negative sizes to the nearest pixel: 1279.6 becomes 1280, where a bare cast would
    // give 1279.
    m_Width = int(width + 0.5f);
    m_Height = int(height + 0.5f);
}

void ScreenManager::SetIsOrientationEnabled(int orientationBits, int enabled)
{
    // Only exactly 1 enables; other values clear the bits. With mask 5, disabling 4 leaves 1.
    if (enabled == 1)
        m_EnabledOrientations |= orientationBits;
    else
        m_EnabledOrientations &= ~orientationBits;
    RequestOrientationUpdate();
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(false);
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    // Made on first use, then shared by later callers, who must not destroy it.
    if (m_BlitTexture == nullptr)
    {
        void* memory = NewWithLabel(sizeof(LowerResBlitTexture), kMemBaseObject, true, 16, __FILE__, __LINE__);
        m_BlitTexture = new (memory) LowerResBlitTexture(kMemBaseObject);
        Object::AllocateAndAssignInstanceID(m_BlitTexture);
        m_BlitTexture->Reset();
        m_BlitTexture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        m_BlitTexture->SetHideFlags(13);
    }
    return m_BlitTexture;
}

void ScreenManager::EnableOrientationsFromSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight,
                                                   bool landscapeLeft)
{
    SetIsOrientationEnabled(1, portrait ? 1 : 0);
    SetIsOrientationEnabled(2, portraitUpsideDown ? 1 : 0);
    SetIsOrientationEnabled(8, landscapeRight ? 1 : 0);
    SetIsOrientationEnabled(4, landscapeLeft ? 1 : 0);
}

void ScreenManager::SetRequestedOrientationFromSettings(int defaultOrientation)
{
    // Setting 2 requests orientation 4 and setting 3 requests 3; a setting outside 0 to 3 leaves
    // the earlier request in place.
    static const int kOrientations[4] = {1, 2, 4, 3};
    if (defaultOrientation >= 0 && defaultOrientation < 4)
        SetRequestedOrientation(kOrientations[defaultOrientation]);
}

bool ScreenManagerLinux::SetResolutionImmediate(int width, int height, bool fullScreen, int)
{
    m_Width = width;
    m_Height = height;
    m_FullScreen = fullScreen;
    return true;
}


void InitScreenManager()
{
    if (g_ScreenManager == nullptr)
        g_ScreenManager = new ScreenManagerLinux();
}

void ReleaseScreenManager()
{
    delete g_ScreenManager;
    g_ScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    InitScreenManager();
    return *g_ScreenManager;
}

// Unlike GetScreenManager, creates nothing, so it returns null before initialisation and after
// release.
ScreenManager* GetScreenManagerPtr() { return g_ScreenManager; }

// Takes ownership of manager and invalidates references to the previous one. After null, the next
// GetScreenManager call creates the Linux manager.
void SetScreenManager(ScreenManager* manager)
{
    delete g_ScreenManager;
    g_ScreenManager = manager;
}
