/*
 * Connects the texture code to the engine through one module record at the end of the file.
 * Startup creates the render buffer and screen managers and then publishes two stateless adapter
 * objects, through which other modules reach them. During a frame three small functions run in
 * their phases: one records whether the mouse is inside, one ages the buffer pool and one applies
 * screen changes. Shutdown withdraws the adapters before it destroys what they lead to.
 */
#include "Runtime/Textures/TexturesModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
void RegisterTextureClasses()
{
    // The base is registered ahead of the classes that name it as their parent.
    RegisterModuleClass<Texture>();
    RegisterModuleClass<Texture2D>();
    RegisterModuleClass<Cubemap>();
    RegisterModuleClass<Texture3D>();
    RegisterModuleClass<SparseTexture>();
    RegisterModuleClass<RenderTexture>();
}

// What the player asks of the textures: the uploads the loading thread queued and the render-texture pool.
class PlayerTextures : public ITextures
{
public:
    void UploadPreparedTextures() override { Texture2D::ProcessUploadQueue(); }
    void GarbageCollectRenderBuffers(int unusedFrames) override
    {
        // The pool may be absent, before it is created or after it is released; the call then does
        // nothing.
        if (HasRenderBufferManager())
            GetRenderBufferManager().GarbageCollectTempBuffers(unusedFrames);
    }
    void CreateRenderBufferManager() override { InitRenderBufferManager(); }
    void CleanupRenderBuffers() override
    {
        if (HasRenderBufferManager())
            GetRenderBufferManager().Cleanup();
    }
    void ReleaseRenderBufferManager() override { CleanupRenderBufferManager(); }
    void ReloadTextures() override { Texture::ReloadAll(true, true, false); }
    void ReloadRenderTextures() override { RenderTexture::ReleaseAll(); }
    void SetGlobalAnisotropicMode(int mode) override { Texture::SetAnisotropicFilteringMode(mode); }
    void SetMasterTextureLimit(int limit, bool reloadTextures) override { Texture::SetMasterTextureLimit(limit, reloadTextures); }
};

PlayerTextures g_PlayerTextures;

// The screen manager and its cursor state, which the player reaches through IScreen.
class PlayerScreen : public IScreen
{
public:
    void CreateScreenManager() override { InitScreenManager(); }
    // The leading :: picks the free function. Without it the name would resolve to this method,
    // which would call itself without end.
    void ReleaseScreenManager() override { ::ReleaseScreenManager(); }
    void SetCursorInsideWindow(bool inside) override { GetScreenManager().SetCursorInWindow(inside); }
    void ReleaseCursorLock() override { GetScreenManager().SetLockCursor(false); }
    void ShowCursor(bool show) override { GetScreenManager().SetShowCursor(show); }
};

PlayerScreen g_PlayerScreen;

void StartupTextures()
{
    // Both managers exist before the interfaces are published, so a caller that arrives through an
    // interface finds them in place.
    InitRenderBufferManager();
    InitScreenManager();
    SetITextures(&g_PlayerTextures);
    SetIScreen(&g_PlayerScreen);
}

void ShutdownTextures()
{
    // An interface is withdrawn only while it still points at this module's object; an
    // implementation installed by someone else stays.
    if (&GetIScreen() == &g_PlayerScreen)
        SetIScreen(nullptr);
    if (&GetITextures() == &g_PlayerTextures)
        SetITextures(nullptr);
    CleanupBuiltinTextures();
    CleanupRenderBufferManager();
    ReleaseScreenManager();
    RenderTexture::ResetActive();
    Texture::ResetGlobalState();
}

// Uses the screen manager with no null test, as FollowCursor does through the adapter, so both may
// run only between startup and shutdown.
void ApplyScreenRequests() { GetScreenManager().Update(); }

// IsMouseInsideScreen is inherited from the interface; its answer is stored in the screen manager.
void FollowCursor() { g_PlayerScreen.SetCursorInsideWindow(g_PlayerScreen.IsMouseInsideScreen()); }

// Render buffers unused for this many frames are released.
constexpr int kRenderBufferUnusedFrames = 15;

void CollectRenderBuffers() { g_PlayerTextures.GarbageCollectRenderBuffers(kRenderBufferUnusedFrames); }

const FrameWork kTexturesFrameWork[] = {
    {FramePhase::kCursorInWindow, &FollowCursor},
    {FramePhase::kRenderBufferCollection, &CollectRenderBuffers},
    {FramePhase::kScreenChanges, &ApplyScreenRequests},
};
} // namespace

const EngineModule kTexturesModule = {.name = "Textures", .registerClasses = &RegisterTextureClasses,
                                      .startup = &StartupTextures, .shutdown = &ShutdownTextures,
                                      .frameWork = kTexturesFrameWork};
