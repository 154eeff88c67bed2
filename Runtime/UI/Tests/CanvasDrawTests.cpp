#include <gtest/gtest.h>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/UI/Tests/UITestEnvironment.h"

namespace
{
TEST(CanvasOverlay, ScaleFactorDrivesTheRootRect)
{
    UIWorld world;
    GetRenderManager().SetWindowRect(Rectf(0, 0, 1024, 768));
    Canvas& canvas = world.MakeCanvas("canvas");
    canvas.SetScaleFactor(2);
    auto& rect = static_cast<RectTransform&>(canvas.GetGameObject().GetTransform());
    EXPECT_FLOAT_EQ(rect.GetSizeDelta().x, 512);
    EXPECT_FLOAT_EQ(rect.GetSizeDelta().y, 384);
    EXPECT_FLOAT_EQ(rect.GetLocalScale().x, 2);
    EXPECT_FLOAT_EQ(rect.GetAnchoredPosition().x, 512);
    EXPECT_FLOAT_EQ(rect.GetAnchoredPosition().y, 384);
    // A nested canvas's scale factor is the root's.
    Canvas& nested = world.MakeCanvas("nested", 0, &canvas.GetGameObject());
    nested.UpdateParentCanvas();
    ASSERT_EQ(nested.GetParentCanvas(), &canvas);
    nested.SetScaleFactor(4);
    EXPECT_FLOAT_EQ(canvas.GetScaleFactor(), 4);
}

} // namespace
