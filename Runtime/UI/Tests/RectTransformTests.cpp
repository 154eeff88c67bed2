#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Tests/UITestEnvironment.h"

namespace
{
class RectTransformTest : public ::testing::Test
{
protected:
    UIWorld world;

    RectTransform& MakeParent(GameObject*& parentObject)
    {
        parentObject = &world.MakeObject("parent");
        RectTransform& parent = world.Rect(*parentObject);
        parent.SetPivot(Vector2f(0, 0));
        parent.SetSizeDelta(Vector2f(200, 100));
        return parent;
    }
};

void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

TEST_F(RectTransformTest, ADefaultChildSitsAtTheParentsCentre)
{
    GameObject* parentObject;
    RectTransform& parent = MakeParent(parentObject);
    ExpectRect(parent.GetRect(), 0, 0, 200, 100);
    RectTransform& child = world.Rect(world.MakeObject("child", parentObject));
    EXPECT_FLOAT_EQ(child.GetLocalPosition().x, 100);
    EXPECT_FLOAT_EQ(child.GetLocalPosition().y, 50);
    ExpectRect(child.GetRect(), -50, -50, 100, 100);

    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    child.SetSizeDelta(Vector2f(0, 0));
    ExpectRect(child.GetRect(), -100, -50, 200, 100);
}

TEST_F(RectTransformTest, ApproximatelyEqualValuesChangeNothing)
{
    GameObject* parentObject;
    RectTransform& parent = MakeParent(parentObject);
    parent.SetAnchorMin(Vector2f(0.5f + 0.00005f, 0.5f));
    EXPECT_FLOAT_EQ(parent.GetAnchorMin().x, 0.5f);
    parent.SetAnchorMin(Vector2f(0.5f + 0.0002f, 0.5f));
    EXPECT_FLOAT_EQ(parent.GetAnchorMin().x, 0.5002f);
}

TEST_F(RectTransformTest, LocalPositionMovesTheAnchoredPosition)
{
    GameObject* parentObject;
    MakeParent(parentObject);
    RectTransform& child = world.Rect(world.MakeObject("child", parentObject));
    Vector3f p = child.GetLocalPosition();
    child.SetLocalPosition(Vector3f(p.x + 5, p.y, p.z));
    EXPECT_FLOAT_EQ(child.GetAnchoredPosition().x, 5);
    EXPECT_FLOAT_EQ(child.GetAnchoredPosition().y, 0);
    ExpectRect(child.GetRect(), -50, -50, 100, 100);
}

TEST_F(RectTransformTest, ReparentingKeepsTheWorldPositionAndTheSize)
{
    GameObject* parentObject;
    MakeParent(parentObject);
    GameObject& other = world.MakeObject("other");
    world.Rect(other).SetSizeDelta(Vector2f(40, 30));
    world.Rect(other).SetLocalPosition(Vector3f(300, 20, 0));
    GameObject& child = world.MakeObject("child", parentObject);
    RectTransform& rect = world.Rect(child);
    const Vector3f before = rect.GetPosition();
    ASSERT_TRUE(rect.SetParent(&other.GetTransform(), Transform::kWorldPositionStays));
    const Vector3f after = rect.GetPosition();
    EXPECT_NEAR(after.x, before.x, 0.001f);
    EXPECT_NEAR(after.y, before.y, 0.001f);
    EXPECT_FLOAT_EQ(rect.GetRect().width, 100);
    EXPECT_FLOAT_EQ(rect.GetRect().height, 100);
}

TEST_F(RectTransformTest, ScreenPointsOnTheEdgeOfAnOverlayElementAreInside)
{
    GameObject& element = world.MakeObject("element");
    RectTransform& rect = world.Rect(element);
    rect.SetLocalPosition(Vector3f(100, 100, 0)); // rect 50..150 in both axes
    const struct
    {
        Vector2f point;
        bool inside;
    } cases[] = {{{100, 100}, true}, {{50, 100}, true}, {{150, 150}, true}, {{150.5f, 100}, false}, {{10, 10}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(c.point, &rect, nullptr), c.inside)
            << c.point.x << ", " << c.point.y;
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(Vector2f(-1000, 0), nullptr, nullptr));
}
} // namespace
