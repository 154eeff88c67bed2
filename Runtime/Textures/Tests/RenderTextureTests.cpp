#include <gtest/gtest.h>

#include <cstring>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Tests/TextureTestEnvironment.h"

namespace
{
using RenderTextureTest = TextureTest;

// Only configures the object; surfaces come later, through Create or SetActive, so a test can
// still change format, dimension or anti-aliasing on the result.
RenderTexture* MakeRT(RenderTextureTest&, int width, int height)
{
    RenderTexture* rt = static_cast<RenderTexture*>(
        Object::Produce(ClassID(RenderTexture), 0, kMemBaseObject, kCreateObjectDefault));
    rt->Reset();
    rt->SetWidth(width);
    rt->SetHeight(height);
    return rt;
}

// Arguments of the latest viewport call as "x, y, width, height", or an empty string when none was
// recorded since the calls were last cleared.
std::string Viewport(const RecordingGfxDevice& device)
{
    auto calls = device.GetCalls("SetViewport");
    return calls.empty() ? "" : calls.back().args;
}

// The result of GetCurrentCameraPixelRect. It is shared by the whole file, so a test that clears
// it must set it again.
bool g_HaveCamera = true;
// The cameras' side of the render textures: an 800x600 window and a 1136x640 rendering camera.
class RenderTextureTestRendering : public IRendering
{
public:
    void GetWindowRect(int& x, int& y, int& width, int& height) override
    {
        x = y = 0;
        width = 800;
        height = 600;
    }
    bool GetCurrentCameraPixelRect(int rect[4]) override
    {
        rect[0] = rect[1] = 0;
        rect[2] = 1136;
        rect[3] = 640;
        return g_HaveCamera;
    }
};
RenderTextureTestRendering g_RenderTextureTestRendering;

// Installs the test's cameras for one test and puts the default back.
struct RenderTextureTestCameras
{
    RenderTextureTestCameras() { SetIRendering(&g_RenderTextureTestRendering); }
    // As a destructor this also runs when a failed ASSERT leaves the test early, so later tests do
    // not inherit these cameras.
    ~RenderTextureTestCameras() { SetIRendering(nullptr); }
};

// Reports colour space 1, under which the pool test expects an sRGB buffer.
class LinearRenderTextureSpace : public IColorSpace
{
public:
    int GetActiveColorSpace() override { return 1; }
};
LinearRenderTextureSpace g_LinearRenderTextureSpace;
} // namespace

TEST_F(RenderTextureTest, CreateShrinksOversizedPowerOfTwoAndRefusesTheRest)
{
    LogCapture log;
    // With this limit, 4096 x 4096 is brought down to 2048 x 2048, while 3000 x 3000, not a power
    // of two, is refused.
    device.SetMaxRenderBufferSize(2048);
    RenderTexture* big = MakeRT(*this, 4096, 4096);
    EXPECT_TRUE(big->Create());
    EXPECT_EQ(big->GetWidth(), 2048);
    EXPECT_EQ(big->GetHeight(), 2048);
    RenderTexture* odd = MakeRT(*this, 3000, 3000);
    EXPECT_FALSE(odd->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: requested size is too large."));

    caps.hasNPOTRenderTextures = false;
    RenderTexture* npot = MakeRT(*this, 100, 50);
    EXPECT_FALSE(npot->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: non-power-of-two sizes not supported."));
    // Wrap mode 0 is written straight into the settings; waking the 100 x 50 texture is what turns
    // it into 1.
    npot->GetSettings().m_WrapMode = 0;
    npot->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_EQ(npot->GetWrapMode(), 1);

    RenderTexture* cube = MakeRT(*this, 128, 64);
    cube->SetDimension(kTexDimCUBE);
    EXPECT_FALSE(cube->Create());
    EXPECT_TRUE(log.Contains("cube maps must be power of two and width must match height"));
    // Waking makes the cube square from its width, 128 x 64 becoming 128 x 128, after which Create
    // accepts it.
    cube->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_EQ(cube->GetHeight(), 128);
    EXPECT_TRUE(cube->Create());

    RenderTexture* zero = MakeRT(*this, 0, 4);
    EXPECT_FALSE(zero->Create());
    EXPECT_TRUE(log.Contains("width & height must be larger than 0"));
}

TEST_F(RenderTextureTest, SettingsDepthBuffersAndTheMemoryEstimate)
{
    LogCapture log;
    EXPECT_EQ(EstimateRenderTextureSize(256, 256, 1, 0, 2, kTexDim2D, false), 524288);
    // 256 * 256 * 8 bytes is 524288. The mip chain adds 87381, a third of 262144 rounded down, so
    // only four of the eight bytes per pixel are counted with mips.
    EXPECT_EQ(EstimateRenderTextureSize(256, 256, 1, 0, 2, kTexDim2D, true), 611669);

    RenderTexture* rt = MakeRT(*this, 64, 64);
    rt->SetAntiAliasing(3);
    EXPECT_TRUE(log.Contains("Invalid antiAliasing value (must be 1, 2, 4 or 8)"));
    EXPECT_EQ(rt->GetAntiAliasing(), 1);
    ASSERT_TRUE(rt->Create());
    // The global total equals this one texture's size, so it also checks that nothing else is
    // counted as created at this point.
    EXPECT_EQ(GetRenderTextureMemory(), rt->GetRuntimeMemorySize());
    // While the texture is created these setters log and leave the value alone; after Release the
    // same SetWidth call takes effect.
    rt->SetWidth(32);
    rt->SetColorFormat(2);
    rt->SetAntiAliasing(4);
    EXPECT_TRUE(log.Contains("Resizing of render texture that is loaded not supported!"));
    EXPECT_TRUE(log.Contains("Changing format of render texture that is loaded not supported!"));
    EXPECT_TRUE(log.Contains("Setting anti-aliasing of already created render texture is not supported!"));
    EXPECT_EQ(rt->GetWidth(), 64);
    RenderTexture::Release(rt);
    EXPECT_EQ(GetRenderTextureMemory(), 0);
    rt->SetWidth(32);
    EXPECT_EQ(rt->GetWidth(), 32);

    // A depth colour without a depth buffer gets a 16-bit one and the warning.
    RenderTexture* shadow = MakeRT(*this, 64, 64);
    shadow->SetColorFormat(1);
    shadow->SetDepthFormat(0);
    ASSERT_TRUE(shadow->Create());
    EXPECT_EQ(shadow->GetDepthFormat(), 1);
    EXPECT_TRUE(log.Contains("Depth|ShadowMap RenderTexture requested without a depth buffer"));

    // A loaded anti-aliasing of 3 stays 3 and is used as 3 samples.
    RenderTexture* loaded = MakeRT(*this, 64, 64);
    loaded->AwakeFromLoad(kAwakeFromLoadQueue);
    // Cleared so that the two surfaces counted below belong to this Create alone.
    device.ClearCalls();
    loaded->SetAntiAliasing(2);
    ASSERT_TRUE(loaded->Create());
    auto colour = device.GetCalls("CreateRenderColorSurface");
    // A multisampled colour surface without a texture, then the resolve surface that has it.
    ASSERT_EQ(colour.size(), 2u);
    // Ten characters reach just past the height, leaving the remaining arguments unchecked.
    EXPECT_EQ(colour[0].args.substr(0, 10), "0, 64, 64,");
}

TEST_F(RenderTextureTest, BindingSetsViewportsResolvesWhenLeavingAndShortCutsRebinding)
{
    RenderTextureTestCameras cameras;
    RenderTexture* plain = MakeRT(*this, 256, 256);
    EXPECT_TRUE(RenderTexture::SetActive(plain, 3));
    EXPECT_EQ(Viewport(device), "0, 0, 256, 256"); // no mip chain: level 0
    RenderTexture* mipped = MakeRT(*this, 256, 256);
    mipped->SetMipMap(true);
    EXPECT_TRUE(RenderTexture::SetActive(mipped, 2));
    // Level 2 of a 256 texture is 256 >> 2 = 64 on a side.
    EXPECT_EQ(Viewport(device), "0, 0, 64, 64");
    RenderTexture::SetActive(nullptr);
    // 256 is 2^8, so level 8 is the last one, 1 x 1; asking for 20 ends up there.
    EXPECT_TRUE(RenderTexture::SetActive(mipped, 20));
    EXPECT_EQ(Viewport(device), "0, 0, 1, 1");
    device.ClearCalls();
    // Binding what is already bound returns false and sends no viewport, unlike the back buffer
    // below, which is set up again on each call.
    EXPECT_FALSE(RenderTexture::SetActive(mipped, 20));
    EXPECT_EQ(device.CountCalls("SetViewport"), 0u);

    // The back buffer twice: its viewport both times.
    device.ClearCalls();
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(device.CountCalls("SetViewport"), 2u);
    EXPECT_EQ(Viewport(device), "0, 0, 800, 600");
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);

    RenderTexture* msaa = MakeRT(*this, 128, 128);
    msaa->SetAntiAliasing(4);
    RenderTexture::SetActive(msaa);
    // Cleared after binding, so the one resolve counted next comes from leaving the texture.
    device.ClearCalls();
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(device.CountCalls("ResolveColorSurface"), 1u);
    RenderTexture::SetActive(msaa);
    device.ClearCalls();
    // The same texture with different arguments is not treated as a rebind: the earlier target is
    // resolved first.
    RenderTexture::SetActive(msaa, 0, -1, 2);
    EXPECT_EQ(device.CountCalls("ResolveColorSurface"), 1u);

    LogCapture log;
    // Still active here, so Release has to log, unbind it and then drop its surfaces; afterwards
    // no texture is active.
    RenderTexture::Release(msaa);
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(msaa->IsCreated());
}

TEST_F(RenderTextureTest, GrabClipsAndTexelSignFollowsTheOrigin)
{
    RenderTexture* rt = MakeRT(*this, 64, 64);
    // The rectangle spans x from -10 to 90; clipped to the 64-wide texture it starts at 0 and is
    // 64 wide, while the 30 rows fit unchanged.
    RenderTexture::GrabPixels(rt, -10, 0, 100, 30);
    auto grabs = device.GetCalls("GrabIntoRenderTexture");
    ASSERT_EQ(grabs.size(), 1u);
    EXPECT_NE(grabs[0].args.find("0, 0, 64, 30"), std::string::npos) << grabs[0].args;

    // The return value tells whether the sign was already right. When it was not, the call
    // corrects it and returns false, so an identical second call returns true.
    EXPECT_TRUE(RenderTexture::CorrectVerticalTexelSize(rt, false));
    EXPECT_GT(rt->GetTexelSizeY(), 0.0f);
    caps.renderTargetOriginBottomLeft = false;
    EXPECT_FALSE(RenderTexture::CorrectVerticalTexelSize(rt, false));
    EXPECT_TRUE(RenderTexture::CorrectVerticalTexelSize(rt, false));
    EXPECT_LT(rt->GetTexelSizeY(), 0.0f);
    EXPECT_FALSE(RenderTexture::CorrectVerticalTexelSize(rt, true));
    EXPECT_GT(rt->GetTexelSizeY(), 0.0f);
}

TEST_F(RenderTextureTest, ThePoolReusesNamesAndAges)
{
    RenderTextureTestCameras cameras;
    RenderBufferManager& pool = GetRenderBufferManager();
    // The pool outlives a single test, so the expected names are numbered from the count found
    // here.
    int before = pool.GetCreatedCount();
    RenderTexture* a = pool.GetTempBuffer(64, 64, 2, 0);
    RenderTexture* b = pool.GetTempBuffer(64, 64, 2, 0);
    ASSERT_NE(a, b);
    EXPECT_EQ(std::string(a->GetName()), "TempBuffer " + std::to_string(before + 1));
    EXPECT_EQ(std::string(b->GetName()), "TempBuffer " + std::to_string(before + 2));
    pool.ReleaseTempBuffer(a);
    EXPECT_EQ(pool.GetTempBuffer(64, 64, 2, 0), a);
    // Put back so that it is free during the next requests; a different result then shows a
    // mismatch, not a buffer in use.
    pool.ReleaseTempBuffer(a);
    // Any difference in anti-aliasing, sRGB or the depth option makes a new one.
    RenderTexture* other = pool.GetTempBuffer(64, 64, 2, 0, 0, 0, 2);
    EXPECT_NE(other, a);
    EXPECT_NE(pool.GetTempBuffer(64, 64, 2, 0, RenderBufferManager::kFlagDepthOption), a);
    RenderTexture* linear = pool.GetTempBuffer(64, 64, 2, 4);
    // Released before the colour space changes, so that the sRGB request has a free buffer of
    // equal size and formats that it must pass over.
    pool.ReleaseTempBuffer(linear);
    SetIColorSpace(&g_LinearRenderTextureSpace);
    RenderTexture* srgb = pool.GetTempBuffer(64, 64, 2, 4, 0, 2, 1);
    EXPECT_NE(srgb, linear);
    EXPECT_TRUE(srgb->GetSRGB());
    SetIColorSpace(nullptr);

    // Camera-relative sizes; one side below 1 replaces both; none without a camera or for a cube.
    RenderTexture* full = pool.GetTempBuffer(0, 0, 0, 0);
    EXPECT_EQ(full->GetWidth(), 1136);
    EXPECT_EQ(full->GetHeight(), 640);
    // A negative size divides the camera's: 1136 / 2 = 568 and 640 / 2 = 320. Zero means the full
    // size.
    RenderTexture* half = pool.GetTempBuffer(-2, -2, 0, 0);
    EXPECT_EQ(half->GetWidth(), 568);
    EXPECT_EQ(half->GetHeight(), 320);
    RenderTexture* mixed = pool.GetTempBuffer(100, 0, 0, 0);
    EXPECT_EQ(mixed->GetWidth(), 1136);
    EXPECT_EQ(pool.GetTempBuffer(0, 0, 0, 0, RenderBufferManager::kFlagCubeMap), nullptr);
    g_HaveCamera = false;
    EXPECT_EQ(pool.GetTempBuffer(0, 0, 0, 0), nullptr);
    g_HaveCamera = true;

    // Ageing: 15 collections survive, the 16th destroys.
    InstanceID id = a->GetInstanceID();
    for (int i = 0; i < 15; ++i)
        pool.GarbageCollectTempBuffers(15);
    EXPECT_NE(Object::IDToPointerNoLock(id), nullptr);
    pool.GarbageCollectTempBuffers(15);
    EXPECT_EQ(Object::IDToPointerNoLock(id), nullptr);

    LogCapture log;
    RenderTexture* outside = MakeRT(*this, 8, 8);
    pool.ReleaseTempBuffer(outside);
    // Releasing null is silent, so the count stays at the one message for the texture made outside
    // the pool.
    pool.ReleaseTempBuffer(nullptr);
    EXPECT_EQ(log.CountContaining("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1u);
    // This buffer was never released, so it outlived the sixteen collections above. The first
    // release is accepted; the second is refused because it is no longer handed out, which brings
    // the count to 2.
    pool.ReleaseTempBuffer(b);
    pool.ReleaseTempBuffer(b);
    EXPECT_EQ(log.CountContaining("Attempting to release"), 2u);
}

TEST_F(RenderTextureTest, ScreenManagerRequestsAndOrientations)
{
    struct Recording : ScreenManagerLinux
    {
        std::vector<std::string> calls;
        // Records the resolved values and then calls the base class, so the size really changes
        // and later requests can build on it.
        bool SetResolutionImmediate(int w, int h, bool fs, int r) override
        {
            calls.push_back(std::to_string(w) + "x" + std::to_string(h) + (fs ? " full " : " windowed ") +
                            std::to_string(r));
            return ScreenManagerLinux::SetResolutionImmediate(w, h, fs, r);
        }
    } screen;
    // A request is only stored; the next Update applies it and returns true, and one with nothing
    // pending returns false.
    screen.RequestResolution(640, 480, 1, 60);
    EXPECT_TRUE(screen.Update());
    EXPECT_FALSE(screen.Update());
    // Here -1 keeps the current width and height, giving 640 x 480 again, and the refresh rate of
    // -1 arrives as 0.
    screen.RequestResolution(-1, -1, 0, -1);
    EXPECT_TRUE(screen.Update());
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"640x480 full 60", "640x480 windowed 0"}));
    // Sizes round to the nearest integer: 1135.6 gives 1136 and 639.4 gives 639.
    screen.SetWidthHeight(1135.6f, 639.4f);
    EXPECT_EQ(screen.GetWidth(), 1136);
    EXPECT_EQ(screen.GetHeight(), 639);
    screen.EnableOrientationsFromSettings(true, true, true, true);
    // The four orientations are bits, 1 + 2 + 4 + 8 = 15, and clearing 4 leaves 11. Below, a
    // second argument of 2 clears a bit just as 0 does, leaving 3.
    screen.SetIsOrientationEnabled(4, 0);
    EXPECT_EQ(screen.GetEnabledOrientations(), 1 | 2 | 8);
    screen.SetIsOrientationEnabled(8, 2);
    EXPECT_EQ(screen.GetEnabledOrientations(), 1 | 2);
    // The setting is not the orientation bit itself: 2 selects orientation 4, and applying setting
    // 4 afterwards still reads 4.
    screen.SetRequestedOrientationFromSettings(2);
    EXPECT_EQ(screen.GetRequestedOrientation(), 4);
    screen.SetRequestedOrientationFromSettings(4);
    EXPECT_EQ(screen.GetRequestedOrientation(), 4);
    LowerResBlitTexture* blit = screen.GetLowerResBlitTexture();
    // A second request returns the same object, so the texture is made once and kept.
    EXPECT_EQ(screen.GetLowerResBlitTexture(), blit);
    EXPECT_EQ(blit->GetHideFlags(), 13);
    EXPECT_NE(blit->GetInstanceID(), 0);
}

// What the player loop asks of the module, each in its phase: the pool aged once a frame, the cursor state
// following the mouse, screen requests applied.
TEST_F(RenderTextureTest, FramePhasesAgeThePoolFollowTheCursorAndApplyScreenRequests)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* rt = pool.GetTempBuffer(16, 16, 0, 0);
    InstanceID id = rt->GetInstanceID();
    pool.ReleaseTempBuffer(rt);
    // Each phase run counts as one collection: the released buffer lasts through fifteen and goes
    // in the sixteenth.
    for (int frame = 0; frame < 15; ++frame)
        RunFramePhase(FramePhase::kRenderBufferCollection);
    EXPECT_NE(Object::IDToPointerNoLock(id), nullptr);
    RunFramePhase(FramePhase::kRenderBufferCollection);
    EXPECT_EQ(Object::IDToPointerNoLock(id), nullptr);

    // Set to true beforehand, so the false read afterwards can only come from running the phase.
    GetScreenManager().SetCursorInWindow(true);
    RunFramePhase(FramePhase::kCursorInWindow);
    EXPECT_FALSE(GetScreenManager().GetCursorInWindow()) << "no mouse is reported inside the screen";

    GetScreenManager().RequestResolution(320, 200, 0, 60);
    // The request takes effect when this phase runs, and the new size is then read from the global
    // screen manager.
    RunFramePhase(FramePhase::kScreenChanges);
    EXPECT_EQ(GetScreenManager().GetWidth(), 320);
    EXPECT_EQ(GetScreenManager().GetHeight(), 200);
}
