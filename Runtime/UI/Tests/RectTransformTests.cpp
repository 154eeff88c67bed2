/*
 * Checks the layout arithmetic of rect transforms, who is told when it changes, and the
 * screen-point and pixel-snapping helpers. A rectangle follows from the parent's size, the two
 * anchors, the size delta and the pivot, and most expected numbers here come from a parent of 200
 * x 100 or a window of 64 x 64. Notifications are read from a shared log of listener tags, which
 * has to be cleared right before the step under test. The window rectangle is global state too, so
 * tests that depend on it set it before building their objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Tests/UITestEnvironment.h"

namespace
{
class RectTransformTest : public ::testing::Test
{
protected:
    UIWorld world;

    // Hands the object back through the reference so that children can be made under it. With the
    // pivot at the corner the parent's rectangle starts at (0, 0), so positions inside it can be
    // read straight off its 200 x 100.
    RectTransform& MakeParent(GameObject*& parentObject)
    {
        parentObject = &world.MakeObject("parent");
        RectTransform& parent = world.Rect(*parentObject);
        parent.SetPivot(Vector2f(0, 0));
        parent.SetSizeDelta(Vector2f(200, 100));
        return parent;
    }
};

// Compares field by field, so a failure names the one that is off. It is reported at the line in
// this helper, and the test's name has to tell which rectangle was meant.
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
    // Default anchors lie at the parent's middle: 0.5 x 200 = 100 and 0.5 x 100 = 50. The default
    // size is 100 x 100 with a centred pivot, and as a rectangle is measured from its own pivot,
    // it starts at -50.
    EXPECT_FLOAT_EQ(child.GetLocalPosition().x, 100);
    EXPECT_FLOAT_EQ(child.GetLocalPosition().y, 50);
    ExpectRect(child.GetRect(), -50, -50, 100, 100);

    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    child.SetSizeDelta(Vector2f(0, 0));
    // Anchors from 0 to 1 span the whole parent and a size delta of 0 adds nothing, so the child
    // is 200 x 100. Half of that lies left of and below its pivot: -100 and -50.
    ExpectRect(child.GetRect(), -100, -50, 200, 100);
}

TEST_F(RectTransformTest, ApproximatelyEqualValuesChangeNothing)
{
    GameObject* parentObject;
    RectTransform& parent = MakeParent(parentObject);
    // A step of 0.00005 is dropped and the stored 0.5 stays, while 0.0002 is taken. The tolerance
    // lies between the two.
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
    // The anchors stay where they are, so a move by 5 has to appear as an anchored position of 5.
    // The rectangle does not change, being measured from the pivot that moved with it.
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
    // The new parent differs in size and position, so the local values must be worked out again
    // for the world position to stay. The size survives because the child's two anchors coincide,
    // which makes its size independent of the parent's.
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
    // Points exactly on the left edge (50) and on the far corner (150, 150) count as inside; half
    // a unit further does not. With a null camera, screen points are compared with the rectangle's
    // world coordinates as they are.
    const struct
    {
        Vector2f point;
        bool inside;
    } cases[] = {{{100, 100}, true}, {{50, 100}, true}, {{150, 150}, true}, {{150.5f, 100}, false}, {{10, 10}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(c.point, &rect, nullptr), c.inside)
            << c.point.x << ", " << c.point.y;
    // A missing element limits nothing, so even a point far off the screen is accepted.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(Vector2f(-1000, 0), nullptr, nullptr));
}
} // namespace

namespace
{
TEST_F(RectTransformTest, DimensionChangesReachTheDeepestFirst)
{
    GameObject* parentObject;
    RectTransform& parent = MakeParent(parentObject);
    GameObject& child = world.MakeObject("child", parentObject);
    world.Rect(child).SetAnchorMax(Vector2f(1, 1));
    world.Rect(child).SetAnchorMin(Vector2f(0, 0));
    GameObject& grandchild = world.MakeObject("grandchild", &child);
    // Only the lower anchor is moved, so the anchors run from 0 to 0.5 and the grandchild takes on
    // half of its parent's change. That is enough for it to be told.
    world.Rect(grandchild).SetAnchorMin(Vector2f(0, 0));
    GameObject& fixed = world.MakeObject("fixed size", &child); // keeps its size when the parent's changes
    // Tags follow the hierarchy downwards, parent 0, child 1, grandchild 2, fixed 3, so a falling
    // sequence in the log means that the deepest was told first.
    int tag = 0;
    for (GameObject* g : {parentObject, &child, &grandchild, &fixed})
        world.AddDimensionListener(*g, tag++);
    UITests::DimensionLog().clear();
    parent.SetSizeDelta(Vector2f(300, 100));
    EXPECT_EQ(UITests::DimensionLog(), (std::vector<int>{2, 1, 0})) << "grandchild, child, parent; the fixed size hears nothing";
    UITests::DimensionLog().clear();
    parent.SetSizeDelta(Vector2f(300.00001f, 100));
    EXPECT_TRUE(UITests::DimensionLog().empty()) << "within the tolerance nothing changes";
}

// One change set against the setters one after another on a twin hierarchy: the same values down to
// the grandchild, the dimensions told once a listener, nothing told of a set that changes nothing.
TEST_F(RectTransformTest, AChangeSetEndsAsItsSettersAndTellsItsChangeOnce)
{
    struct Twin
    {
        RectTransform* element;
        RectTransform* child;
        RectTransform* grandchild;
    };
    // Builds parent, element, child and grandchild, with listeners on the last three. Child and
    // grandchild are stretched, so a change in the element's size has to travel down to both.
    auto makeTwin = [this](int firstTag) {
        GameObject* parentObject;
        MakeParent(parentObject);
        GameObject& element = world.MakeObject("element", parentObject);
        GameObject& child = world.MakeObject("child", &element);
        world.Rect(child).SetAnchorMin(Vector2f(0, 0));
        world.Rect(child).SetAnchorMax(Vector2f(1, 1));
        world.Rect(child).SetSizeDelta(Vector2f(-10, -4));
        GameObject& grandchild = world.MakeObject("grandchild", &child);
        world.Rect(grandchild).SetAnchorMin(Vector2f(0.25f, 0));
        world.Rect(grandchild).SetAnchorMax(Vector2f(0.75f, 0.5f));
        world.AddDimensionListener(element, firstTag);
        world.AddDimensionListener(child, firstTag + 1);
        world.AddDimensionListener(grandchild, firstTag + 2);
        return Twin{&world.Rect(element), &world.Rect(child), &world.Rect(grandchild)};
    };
    // Separate tag ranges, 0 to 2 and 10 to 12, so a notice from the wrong hierarchy would be
    // recognised in the log.
    Twin set = makeTwin(0), setters = makeTwin(10);

    RectTransformChanges changes;
    changes.anchorMin = Vector2f(0.1f, 0.3f);
    changes.anchorMax = Vector2f(0.7f, 0.3f);
    changes.anchoredPosition = Vector2f(12.5f, -3.25f);
    changes.sizeDelta = Vector2f(40, 30);
    changes.pivot = Vector2f(0.2f, 0.9f);
    changes.localScale = Vector3f(1.5f, 0.5f, 1);
    using C = RectTransformChanges;
    struct Case
    {
        int fields;
        bool stored;           // the set holds the values already stored
        std::vector<int> told; // the dimension listeners of the set's twin, in order
    };
    const int all = C::kAnchorMin | C::kAnchorMax | C::kAnchoredPosition | C::kSizeDelta | C::kPivot | C::kLocalScale;
    // Listeners are expected where the size changes: through the anchors, whose span of 0.6 x 200
    // adds 120 to the width, or through the size delta. Position and scale leave the rectangle's
    // size alone, and a set with every field still tells each listener once.
    const Case cases[] = {
        {C::kAnchoredPosition, false, {}},
        {C::kAnchorMin | C::kAnchorMax | C::kPivot, false, {2, 1, 0}},
        {C::kSizeDelta | C::kLocalScale, false, {2, 1, 0}},
        {C::kLocalScale, false, {}},
        {all, false, {2, 1, 0}},
        {all, true, {}},
    };
    for (const Case& c : cases)
    {
        // Each case moves on from the last.
        for (Vector2f* v : {&changes.anchorMin, &changes.anchorMax, &changes.anchoredPosition, &changes.pivot})
            *v = Vector2f(v->x + 0.05f, v->y - 0.05f);
        changes.sizeDelta = Vector2f(changes.sizeDelta.x + 7, changes.sizeDelta.y - 3);
        changes.localScale = Vector3f(changes.localScale.x * 0.75f, changes.localScale.y, 1);
        changes.fields = c.fields;
        if (c.stored)
        {
            // Overwrites the values just moved on, so every field is flagged but none differs from
            // what the element holds.
            changes.anchorMin = set.element->GetAnchorMin();
            changes.anchorMax = set.element->GetAnchorMax();
            changes.anchoredPosition = set.element->GetAnchoredPosition();
            changes.sizeDelta = set.element->GetSizeDelta();
            changes.pivot = set.element->GetPivot();
            changes.localScale = set.element->GetLocalScale();
        }
        // Reset before each set, or the flag left by an earlier case would hide one that wrongly
        // stays unset, or fail the case that changes nothing.
        set.element->SetHasChanged(false);
        UITests::DimensionLog().clear();
        set.element->ApplyChanges(changes);
        EXPECT_EQ(UITests::DimensionLog(), c.told) << "fields " << c.fields;
        EXPECT_EQ(set.element->GetHasChanged(), !c.stored) << "fields " << c.fields;

        // The twin gets the same values one setter at a time, position before anchors, so the
        // combined set has to reach the result of that sequence. Neither twin is reset between
        // cases, and a difference would carry on into later ones.
        RectTransform& e = *setters.element;
        if (c.fields & C::kAnchoredPosition)
            e.SetAnchoredPosition(changes.anchoredPosition);
        if (c.fields & C::kAnchorMin)
            e.SetAnchorMin(changes.anchorMin);
        if (c.fields & C::kAnchorMax)
            e.SetAnchorMax(changes.anchorMax);
        if (c.fields & C::kSizeDelta)
            e.SetSizeDelta(changes.sizeDelta);
        if (c.fields & C::kPivot)
            e.SetPivot(changes.pivot);
        if (c.fields & C::kLocalScale)
            e.SetLocalScale(changes.localScale);
        for (auto pair : {std::pair{set.element, setters.element}, std::pair{set.child, setters.child},
                          std::pair{set.grandchild, setters.grandchild}})
        {
            EXPECT_EQ(pair.first->GetRect(), pair.second->GetRect()) << "fields " << c.fields;
            EXPECT_EQ(pair.first->GetLocalPosition(), pair.second->GetLocalPosition()) << "fields " << c.fields;
            EXPECT_EQ(pair.first->GetAnchoredPosition(), pair.second->GetAnchoredPosition()) << "fields " << c.fields;
            EXPECT_EQ(pair.first->GetLocalScale(), pair.second->GetLocalScale()) << "fields " << c.fields;
        }
    }
}

// The moves a rect transform's own layout makes are heard by nobody while nothing else on the object
// listens; a listener added later hears the next one.
TEST_F(RectTransformTest, AListenerAddedAfterTheLayoutsOwnMovesHearsTheNext)
{
    GameObject* parentObject;
    MakeParent(parentObject);
    GameObject& element = world.MakeObject("element", parentObject);
    RectTransform& rect = world.Rect(element);
    RectTransformChanges changes;
    changes.fields = RectTransformChanges::kAnchoredPosition;
    // Two moves with no other component on the object, so the case without listeners has already
    // been taken before the renderer arrives.
    for (float x : {5.0f, 10.0f})
    {
        changes.anchoredPosition = Vector2f(x, 0);
        rect.ApplyChanges(changes);
    }
    CanvasRenderer& renderer = world.Add<CanvasRenderer>(element);
    const int before = renderer.GetDirtyFlags();
    changes.anchoredPosition = Vector2f(15, 0);
    rect.ApplyChanges(changes);
    // The parent's middle at 100 plus the anchored 15.
    EXPECT_EQ(rect.GetLocalPosition().x, 115.0f);
    EXPECT_EQ(before, 0);
    // Every bit of 0x403 must be set, while others may be. The renderer started with no flags at
    // all, so these come from the last move.
    EXPECT_EQ(renderer.GetDirtyFlags() & 0x403, 0x403);
}

TEST_F(RectTransformTest, PixelSnappingFollowsTheRootCanvasGrid)
{
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    Canvas& canvas = world.MakeCanvas("canvas");
    GameObject& element = world.MakeObject("element", &canvas.GetGameObject());
    RectTransform& rect = world.Rect(element);
    rect.SetAnchoredPosition(Vector2f(10.3f, 0.2f)); // the point below is at pixel (42.4, 32.2)
    const Vector2f snapped = RectTransformUtility::PixelAdjustPoint(Vector2f(0.1f, 0), &rect, &canvas);
    // Pixel 42.4 rounds to 42, a shift of -0.4, and 0.1 - 0.4 = -0.3. Vertically 32.2 rounds to
    // 32, which gives -0.2.
    EXPECT_NEAR(snapped.x, -0.3f, 1e-4f);
    EXPECT_NEAR(snapped.y, -0.2f, 1e-4f);
    canvas.SetScaleFactor(2); // half-pixel grid in canvas units
    const Vector2f half = RectTransformUtility::PixelAdjustPoint(Vector2f(0.1f, 0), &rect, &canvas);
    // The point now lies at pixel 32 + 2 x 10.4 = 52.8, which rounds to 53. The shift of 0.2
    // pixels is 0.1 canvas units, so 0.1 becomes 0.2.
    EXPECT_NEAR(half.x, 0.2f, 1e-4f);
    const Rectf r = RectTransformUtility::PixelAdjustRect(&rect, &canvas);
    EXPECT_NEAR(r.width, 100, 1e-3f);
    // Both edges are snapped. The left one, at -50, lies at pixel -47.4 and goes to -47, which is
    // 0.2 units and gives -49.8. The right one moves by 0.2 as well, so the width stays 100.
    EXPECT_NEAR(r.x, -49.8f, 1e-3f);

    // World canvases, missing canvases and elements leave the point alone.
    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(Vector2f(0.1f, 0), &rect, nullptr).x, 0.1f);
    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(Vector2f(0.1f, 0), nullptr, &canvas).x, 0.1f);
    // Changed last, since the same canvas had to be an overlay for the snapping above.
    canvas.SetRenderMode(Canvas::kWorldSpace);
    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(Vector2f(0.1f, 0), &rect, &canvas).x, 0.1f);
    EXPECT_EQ(RectTransformUtility::PixelAdjustRect(nullptr, &canvas), Rectf());
}

TEST_F(RectTransformTest, ScreenPointsAlongACamerasRay)
{
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    GameObject& cameraObject = world.MakeObject("camera");
    cameraObject.GetTransform().SetPosition(Vector3f(0, 0, -10));
    Camera& camera = world.Add<Camera>(cameraObject);
    camera.SetOrthographic(true);
    // Half the view's height, so 64 units cover 64 pixels and a pixel is 32 plus the world
    // coordinate. Pixels 41 and 23 are then 9 and -9, within the element's 10, while 45 is 13 and
    // 10 is -22, both outside.
    camera.SetOrthographicSize(32);
    GameObject& element = world.MakeObject("element");
    RectTransform& rect = world.Rect(element);
    rect.SetSizeDelta(Vector2f(20, 20)); // world -10..10 around the origin: pixels 22..42
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(Vector2f(32, 32), &rect, &camera));
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(Vector2f(41, 23), &rect, &camera));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(Vector2f(45, 32), &rect, &camera));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(Vector2f(32, 10), &rect, &camera));
}
} // namespace
