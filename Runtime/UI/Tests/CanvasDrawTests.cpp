/*
 * Draws canvases and reads the pixels back, to check placement, order, alpha, masking and
 * overdraw. Overlay tests build a hierarchy, call RenderOverlays, then Read, and only then look at
 * single pixels; camera and world-space canvases are first turned into intermediate renderers,
 * which RenderCameras draws. Sample points are chosen where exactly one outcome gives the expected
 * colour, for instance where two quads overlap or just past an edge. A test that draws a second
 * picture to look for black or for a new order clears the surface first, so that nothing of the
 * first picture can answer for it.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/Camera/RenderManager.h"
#include "Platform/EGL/OverdrawCounter.h"
#include "Runtime/UI/Tests/UITestEnvironment.h"

namespace
{
TEST(CanvasOverlay, ScaleFactorDrivesTheRootRect)
{
    UIWorld world;
    GetRenderManager().SetWindowRect(Rectf(0, 0, 1024, 768));
    Canvas& canvas = world.MakeCanvas("canvas");
    // The root rectangle is the window divided by the factor, 1024 / 2 = 512 by 768 / 2 = 384, and
    // a scale of 2 brings it back to window size. The anchored position is the window's centre in
    // pixels and is not divided, which is why it shows the same 512 and 384.
    canvas.SetScaleFactor(2);
    auto& rect = static_cast<RectTransform&>(canvas.GetGameObject().GetTransform());
    EXPECT_FLOAT_EQ(rect.GetSizeDelta().x, 512);
    EXPECT_FLOAT_EQ(rect.GetSizeDelta().y, 384);
    EXPECT_FLOAT_EQ(rect.GetLocalScale().x, 2);
    EXPECT_FLOAT_EQ(rect.GetAnchoredPosition().x, 512);
    EXPECT_FLOAT_EQ(rect.GetAnchoredPosition().y, 384);
    // A nested canvas's scale factor is the root's.
    Canvas& nested = world.MakeCanvas("nested", 0, &canvas.GetGameObject());
    // The parent link is refreshed by hand, because the setter below has to find the root through
    // it.
    nested.UpdateParentCanvas();
    ASSERT_EQ(nested.GetParentCanvas(), &canvas);
    nested.SetScaleFactor(4);
    EXPECT_FLOAT_EQ(canvas.GetScaleFactor(), 4);
}
// Allows for slight rounding: channels summing to 5 still count as black, 6 does not. Alpha is not
// looked at.
bool IsBlack(const Pixel& p) { return p.r + p.g + p.b < 6; }

// The surface is declared before the world, so it is constructed first and destroyed last, and the
// world's objects are torn down while it still exists. The tests without this fixture declare the
// two in the same order.
class CanvasPixels : public ::testing::Test
{
protected:
    UIPixels pixels{64, 64};
    UIWorld world;
};

TEST(CanvasWidePixels, QuadsDrawWithTheirColoursAndGroupAlpha)
{
    UIPixels pixels(256, 128);
    ASSERT_TRUE(pixels.Ready());
    UIWorld world;
    Canvas& canvas = world.MakeCanvas("canvas");
    Material* material = world.UIMaterial();
    GameObject& root = canvas.GetGameObject();
    world.MakeQuad("red", root, 10, 10, 40, 40, ColorRGBA32(255, 0, 0, 255), material);
    world.MakeQuad("green", root, 100, 10, 40, 40, ColorRGBA32(0, 255, 0, 255), material);
    CanvasRenderer& blue = world.MakeQuad("blue", root, 180, 60, 40, 40, ColorRGBA32(0, 0, 255, 255), material);
    world.Add<CanvasGroup>(blue.GetGameObject()).SetAlpha(0.5f);
    GetCanvasManager().RenderOverlays();
    pixels.Read();
    const Pixel red = pixels.At(30, 30), green = pixels.At(120, 30), half = pixels.At(200, 80);
    EXPECT_GT(red.r, 250);
    EXPECT_LT(red.g, 5);
    EXPECT_GT(green.g, 250);
    // Half of 255 blended over black is 127.5, so 128 with a margin of 3 covers rounding.
    EXPECT_NEAR(half.b, 128, 3);
    EXPECT_TRUE(IsBlack(pixels.At(70, 100)));
    EXPECT_TRUE(IsBlack(pixels.At(250, 5)));
    // Edges: the red quad covers 10..49.
    EXPECT_GT(pixels.At(10, 10).r, 250);
    EXPECT_TRUE(IsBlack(pixels.At(50, 30)));

    // A group of alpha 0 hides its subtree.
    world.Add<CanvasGroup>(root).SetAlpha(0);
    const float black[4] = {0, 0, 0, 1};
    // Without the clear, the red left from the first pass could still be at (30, 30), and the
    // check would say nothing about the group.
    GetGfxDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    GetCanvasManager().RenderOverlays();
    pixels.Read();
    EXPECT_TRUE(IsBlack(pixels.At(30, 30)));
}

TEST_F(CanvasPixels, AGroupOfAlphaZeroAboveTheCanvasDrawsNothing)
{
    ASSERT_TRUE(pixels.Ready());
    // The group's object is an ancestor of the canvas and carries no canvas itself, so the alpha
    // has to be picked up from above the root.
    GameObject& holder = world.MakeObject("holder");
    CanvasGroup& group = world.Add<CanvasGroup>(holder);
    Canvas& canvas = world.MakeCanvas("canvas", 0, &holder);
    world.MakeQuad("red", canvas.GetGameObject(), 4, 4, 40, 40, ColorRGBA32(255, 0, 0, 255), world.UIMaterial());
    group.SetAlpha(0);
    GetCanvasManager().RenderOverlays();
    pixels.Read();
    EXPECT_TRUE(IsBlack(pixels.At(20, 20)));
    // Either outcome is accepted, no batch group at all or a first one without batches, since both
    // mean that nothing was there to draw.
    EXPECT_TRUE(canvas.GetBatchGroups().empty() || canvas.GetBatchGroups().begin()->second.GetBatchCount() == 0);
}

TEST_F(CanvasPixels, OverlayRootsDrawByAscendingSortingOrder)
{
    ASSERT_TRUE(pixels.Ready());
    // Created in the opposite order to the one expected, so creation order cannot produce the
    // result by chance. The two canvases of order 3 check the tie: the earlier one keeps the lower
    // render order.
    Canvas& five = world.MakeCanvas("five");
    five.SetSortingOrder(5);
    five.CheckConsistency();
    Canvas& three = world.MakeCanvas("three");
    three.SetSortingOrder(3);
    three.CheckConsistency();
    Canvas& laterThree = world.MakeCanvas("later three");
    laterThree.SetSortingOrder(3);
    laterThree.CheckConsistency();
    EXPECT_LT(three.GetRenderOrder(), laterThree.GetRenderOrder());
    EXPECT_LT(laterThree.GetRenderOrder(), five.GetRenderOrder());
    // Green covers 4 to 43 and red 4 to 53 on both axes, so (20, 20) lies under both quads and
    // (50, 50) under red alone. Green is also made first, so it can only end on top through its
    // canvas's sorting order.
    world.MakeQuad("green", five.GetGameObject(), 4, 4, 40, 40, ColorRGBA32(0, 255, 0, 255), world.UIMaterial());
    world.MakeQuad("red", three.GetGameObject(), 4, 4, 50, 50, ColorRGBA32(255, 0, 0, 255), world.UIMaterial());
    GetCanvasManager().RenderOverlays();
    pixels.Read();
    EXPECT_GT(pixels.At(20, 20).g, 250) << "order 5 over order 3";
    EXPECT_GT(pixels.At(50, 50).r, 250);
}

TEST_F(CanvasPixels, ANestedCanvasDrawsInItsParentUnlessItOverridesSorting)
{
    ASSERT_TRUE(pixels.Ready());
    Canvas& root = world.MakeCanvas("root");
    Material* material = world.UIMaterial();
    world.MakeQuad("red", root.GetGameObject(), 4, 4, 40, 40, ColorRGBA32(255, 0, 0, 255), material);
    Canvas& nested = world.MakeCanvas("nested", 0, &root.GetGameObject());
    auto& nestedRect = static_cast<RectTransform&>(nested.GetGameObject().GetTransform());
    // Stretched over the whole root with no size difference, the nested rectangle equals the
    // root's, so the green quad's numbers are window pixels as well.
    nestedRect.SetAnchorMin(Vector2f(0, 0));
    nestedRect.SetAnchorMax(Vector2f(1, 1));
    nestedRect.SetSizeDelta(Vector2f(0, 0));
    world.MakeQuad("green", nested.GetGameObject(), 20, 20, 30, 30, ColorRGBA32(0, 255, 0, 255), material);
    ASSERT_EQ(nested.GetParentCanvas(), &root);
    ASSERT_EQ(GetCanvasManager().GetRoots().size(), 1u);

    // Red covers 4 to 43 and green 20 to 49. Both cover (30, 30), which tells the order; (10, 10)
    // is red alone and (46, 46) green alone.
    GetCanvasManager().RenderOverlays();
    pixels.Read();
    EXPECT_GT(pixels.At(10, 10).r, 250);
    EXPECT_GT(pixels.At(30, 30).g, 250) << "the nested canvas draws at its slot, after the red quad";

    // Overriding sorting with an order below the root's: a root of its own, drawn first.
    nested.SetSortingOrder(-1);
    nested.SetOverrideSorting(true);
    // Overriding turns the nested canvas into a second root although its object stays under the
    // first.
    ASSERT_EQ(GetCanvasManager().GetRoots().size(), 2u);
    EXPECT_EQ(GetCanvasManager().GetRoots()[0], &nested);
    const float black[4] = {0, 0, 0, 1};
    GetGfxDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    GetCanvasManager().RenderOverlays();
    pixels.Read();
    EXPECT_GT(pixels.At(30, 30).r, 250) << "the root's red quad now covers the nested canvas";
    EXPECT_GT(pixels.At(46, 46).g, 250);
}

// Not among the threaded copies: the counter wraps the GL calls of the thread that draws.
TEST(CanvasOverdraw, ImagesCountTheirPixelsOnTheScreenAndAMaskedChildItsWholeRectangle)
{
    UIPixels pixels(64, 64);
    ASSERT_TRUE(pixels.Ready());
    UIWorld world;
    Canvas& canvas = world.MakeCanvas("canvas");
    Material* plain = world.UIMaterial();
    GameObject& root = canvas.GetGameObject();
    world.MakeQuad("under", root, 4, 4, 40, 40, ColorRGBA32(255, 0, 0, 255), plain);
    // 20 of its 60 columns past the right edge, 20 x 10 over the first
    world.MakeQuad("over", root, 24, 24, 60, 10, ColorRGBA32(0, 255, 0, 255), plain);
    GetCanvasManager().RenderOverlays();
    pixels.Read();
    // Kept from a pass without the counter, to compare with the counted pass below: counting must
    // not change the picture.
    const Pixel under = pixels.At(10, 10), over = pixels.At(30, 30);

    ASSERT_TRUE(StartCountingOverdraw());
    // Closes the current frame before drawing, so the figures read afterwards belong to one
    // RenderOverlays call.
    FinishOverdrawFrame();
    GetCanvasManager().RenderOverlays();
    FinishOverdrawFrame();
    OverdrawFigures figures = GetLastOverdrawFrame();
    // The first quad gives 40 x 40 = 1600 fragments. The second starts at column 24 and is cut at
    // column 64, so 40 of its 60 columns count: 40 x 10 = 400.
    EXPECT_EQ(figures.fragments, 1600u + 400u);
    // The index is how often a pixel was drawn. The quads share columns 24 to 43 on 10 rows, which
    // is 200 pixels drawn twice; taking those out of both quads leaves 1600 drawn once.
    EXPECT_EQ(figures.pixelsDrawn[2], 200u);
    EXPECT_EQ(figures.pixelsDrawn[1], 1600u + 400u - 2 * 200u);
    pixels.Read();
    EXPECT_EQ(pixels.At(10, 10).r, under.r);
    EXPECT_EQ(pixels.At(30, 30).g, over.g);

    // A mask draws its rectangle into the stencil before its child and out of it after; the child is
    // rasterised whole, even where the stencil cuts it away.
    Material* masked = world.UIMaterial("masked");
    masked->SetFloat(FastPropertyName().Init("_Stencil"), 1);
    masked->SetFloat(FastPropertyName().Init("_StencilComp"), 3);
    CanvasRenderer& mask = world.MakeQuad("mask", root, 16, 48, 8, 8, ColorRGBA32(0, 0, 255, 255), world.UIMaterial("mask"));
    mask.SetIsMask(true);
    world.MakeQuad("child", mask.GetGameObject(), 0, 0, 10, 10, ColorRGBA32(0, 255, 0, 255), masked);
    GetCanvasManager().RenderOverlays();
    FinishOverdrawFrame();
    figures = GetLastOverdrawFrame();
    // The two earlier quads are drawn again for 2000, the 8 x 8 mask adds 64 twice, and the 10 x
    // 10 child adds 100 although it is larger than its mask: 2228 in total.
    EXPECT_EQ(figures.fragments, 2000u + 2 * 64u + 100u);
    // Counting is switched off before the test ends, as the wrapped GL calls would otherwise go on
    // being counted in later tests on this thread. The checks since the start are all EXPECT, so a
    // failed one still gets here.
    StopCountingOverdraw();
}

// Adds a camera whose view matches the 64 x 64 surface pixel for pixel, so world and camera
// canvases can be sampled with the same coordinates as overlays.
class CanvasCameraPixels : public CanvasPixels
{
protected:
    Camera& MakeCamera()
    {
        GameObject& gameObject = world.MakeObject("camera");
        // Ten units in front of the plane z = 0, which leaves both a world canvas at 0 and a
        // canvas plane 5 units away between the near and far planes.
        gameObject.GetTransform().SetPosition(Vector3f(0, 0, -10));
        Camera& camera = world.Add<Camera>(gameObject);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(32); // one unit per pixel
        camera.SetNear(0.3f);
        camera.SetFar(100);
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return camera;
    }
};

TEST_F(CanvasCameraPixels, AWorldCanvasBecomesOneFrameRenderersSeenByTheCamera)
{
    ASSERT_TRUE(pixels.Ready());
    MakeCamera();
    Canvas& canvas = world.MakeCanvas("world", Canvas::kWorldSpace);
    canvas.SetSortingOrder(2);
    auto& rect = static_cast<RectTransform&>(canvas.GetGameObject().GetTransform());
    // A world canvas gets its size by hand here. At 64 x 64 around the origin it fills the
    // camera's view of -32 to 32, so quad positions equal pixels.
    rect.SetSizeDelta(Vector2f(64, 64));
    world.MakeQuad("red", canvas.GetGameObject(), 4, 4, 20, 20, ColorRGBA32(255, 0, 0, 255), world.UIMaterial());
    // A second material keeps the two quads from sharing a batch, which is why two renderers are
    // expected in the queue.
    world.MakeQuad("green", canvas.GetGameObject(), 40, 40, 20, 20, ColorRGBA32(0, 255, 0, 255), world.UIMaterial("other"));

    GetCanvasManager().RenderWorldSpaceCanvases();
    IntermediateRenderers& queued = GetSceneIntermediateRenderers();
    ASSERT_EQ(queued.size(), 2u);
    for (size_t i = 0; i < queued.size(); ++i)
    {
        // The cast is unchecked: it relies on the world-space pass being what filled this queue,
        // with renderers of this type.
        const auto* renderer = static_cast<const MeshIntermediateRendererWithDistanceSortingOrder*>(queued.GetSceneNodes()[i].renderer);
        EXPECT_EQ(renderer->GetRenderQueueTag(), i + 1) << "the running counter orders equally distant batches";
        // The canvas's sorting order takes the bits from 16 upwards, so order 2 gives 131072.
        EXPECT_EQ(renderer->GetSortingKey(), 2u << 16);
    }
    GetRenderManager().RenderCameras();
    pixels.Read();
    // The queue belongs to the scene and not to this test's world, so it is emptied once the
    // cameras have drawn.
    ClearSceneIntermediateRenderers();
    EXPECT_GT(pixels.At(14, 14).r, 250);
    EXPECT_GT(pixels.At(50, 50).g, 250);
    EXPECT_TRUE(IsBlack(pixels.At(50, 10)));
}

TEST_F(CanvasCameraPixels, ACameraCanvasFacesItsCameraAtThePlaneDistance)
{
    ASSERT_TRUE(pixels.Ready());
    Camera& camera = MakeCamera();
    Canvas& canvas = world.MakeCanvas("camera canvas", Canvas::kScreenSpaceCamera);
    canvas.SetCamera(&camera);
    canvas.SetPlaneDistance(5);
    canvas.UpdateCanvasRectTransform(true);
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kScreenSpaceCamera);
    auto& rect = static_cast<RectTransform&>(canvas.GetGameObject().GetTransform());
    EXPECT_FLOAT_EQ(rect.GetSizeDelta().x, 64);
    EXPECT_FLOAT_EQ(rect.GetLocalScale().x, 1);
    // The camera stands at z = -10 and the plane lies 5 units ahead of it, at -5. Its view is 64
    // units high for 64 pixels, hence size 64 and scale 1.
    EXPECT_FLOAT_EQ(rect.GetPosition().z, -5);
    world.MakeQuad("red", canvas.GetGameObject(), 8, 8, 20, 20, ColorRGBA32(255, 0, 0, 255), world.UIMaterial());

    GetCanvasManager().RenderCameraSpaceCanvases();
    // Camera canvases queue with their own camera, unlike the world canvas above, whose renderers
    // go to the scene's list.
    EXPECT_EQ(camera.GetIntermediateRenderers().size(), 1u);
    GetRenderManager().RenderCameras();
    pixels.Read();
    EXPECT_GT(pixels.At(18, 18).r, 250);
    EXPECT_TRUE(IsBlack(pixels.At(40, 40)));

    // Without its camera the canvas counts as an overlay.
    canvas.SetCamera(nullptr);
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kScreenSpaceOverlay);
}

TEST_F(CanvasPixels, AMaskClipsItsChildrenThroughTheStencil)
{
    ASSERT_TRUE(pixels.Ready());
    Canvas& canvas = world.MakeCanvas("canvas");
    Material* plain = world.UIMaterial("mask");
    Material* masked = world.UIMaterial("masked");
    // A child inside one mask draws where the stencil holds 1.
    masked->SetFloat(FastPropertyName().Init("_Stencil"), 1);
    masked->SetFloat(FastPropertyName().Init("_StencilComp"), 3); // equal
    CanvasRenderer& mask = world.MakeQuad("mask", canvas.GetGameObject(), 16, 16, 16, 16, ColorRGBA32(255, 0, 0, 255), plain);
    mask.SetIsMask(true);
    // At 48 x 48 the child is far larger than the 16 x 16 mask and reaches past it to (50, 50), so
    // green would show there if the stencil did not hold.
    world.MakeQuad("child", mask.GetGameObject(), 8, 8, 48, 48, ColorRGBA32(0, 255, 0, 255), masked);
    GetCanvasManager().RenderOverlays();
    pixels.Read();
    EXPECT_GT(pixels.At(24, 24).g, 250) << "inside the mask";
    EXPECT_TRUE(IsBlack(pixels.At(10, 10))) << "outside the mask the child is cut away";
    EXPECT_TRUE(IsBlack(pixels.At(50, 50)));
}
} // namespace
