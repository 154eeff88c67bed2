#pragma once

#include <vector>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ObjectModel/Transform.h"

class Camera;
class Canvas;

// Fields of a rect transform written together (RectTransform::ApplyChanges): those whose bit is set.
struct RectTransformChanges
{
    enum Field
    {
        kAnchorMin = 1,
        kAnchorMax = 2,
        kAnchoredPosition = 4,
        kSizeDelta = 8,
        kPivot = 16,
        kLocalScale = 32,
    };
    int fields = 0;
    Vector2f anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
    Vector3f localScale;
};

// The layout transform of a UI element: its local x and y come from a rectangle anchored inside the
// parent's rectangle. The local rectangle is cached; every anchor, size, pivot, position or parent
// change recomputes it, pushes it down to the descendants and tells the game object
// ("OnRectTransformDimensionsChange", deepest first).
class RectTransform : public Transform
{
    ZANTH_DECLARE_OBJECT_CLASS(RectTransform, Transform)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit RectTransform(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~RectTransform() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void Deactivate(int mode) override;
    // Always wants the transform-changed message: every move reaches the layout.
    uint32_t CalculateSupportedMessages() override { return 8u; }

    // The local rectangle relative to the pivot; computed first when not yet known (all zero).
    const Rectf& GetRect();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // Each ignores a value approximately equal to the stored one.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    // A change set: the fields ends as their setters one after another leave them, but the rectangle
    // is worked out once and told once: at most one transform notice (the union of the position's
    // bits and the scale's) and one "OnRectTransformDimensionsChange". A rect field approximately
    // equal to the stored one, or a scale equal to it, is no change; no change, nothing is sent.
    void ApplyChanges(const RectTransformChanges& changes);

    // The canvas drives its root's scale and rotation without the per-value notices.
    void SetLocalScaleSilently(const Vector3f& scale) { SetLocalScaleWithoutNotification(scale); }
    void SetLocalRotationSilently(const Quaternionf& rotation) { SetLocalRotationWithoutNotification(rotation); }

    // The rectangle in the parent's space.
    Rectf GetParentSpaceRect();
    // Bit 1: the position moved; bit 2: the rectangle changed.
    int UpdateRect();
    void UpdateRectTransform();
    void OnTransformChanged(int mask);
    // A new father, or a move that neither its own layout nor a sibling reorder made.
    bool OwnHandlerActsOn(int mask) const override
    {
        return (mask & kParentChanged) != 0 || (mask & (kPositionChanged | kSystemChange | kSiblingOrderChanged)) ==
                                                    kPositionChanged;
    }

    // Keeping the world pose across a reparent.
    void CaptureForReparent(float state[8]);
    void RestoreAfterReparent(const float state[8]);

    // Invokes the managed RectTransform.SendReapplyDrivenProperties while scripts run.
    void SendReapplyDrivenProperties();

private:
    Vector3f GetPositionFromRect(const Rectf& rect) const;
    // UpdateRect's stores; without the notice the position's change is only left pending.
    int StoreRect(bool notify);
    static void UpdateChildRects(Transform& transform);

    Rectf m_CachedRect;
    Vector2f m_AnchorMin{0.5f, 0.5f};
    Vector2f m_AnchorMax{0.5f, 0.5f};
    Vector2f m_AnchoredPosition{0, 0};
    Vector2f m_SizeDelta{100, 100};
    Vector2f m_Pivot{0.5f, 0.5f};
};

// |a - b| < max(0.00008, 0.000001 * max(|a|, |b|)) for both components.
bool CompareApproximately(const Vector2f& a, const Vector2f& b);
bool IsRectTransformClass(const Transform* transform);

// Screen-point tests and pixel snapping of UI elements.
namespace RectTransformUtility
{
// True without a rect transform; with a camera along its ray, else in the screen plane (edges inside).
bool RectangleContainsScreenPoint(const Vector2f& screenPoint, RectTransform* rectTransform, Camera* camera);
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* elementTransform, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);

// depth of a hit whose element has no engine object or no canvas renderer: its caller decides.
constexpr int kCanvasElementUndecided = -2;
struct CanvasElementHit
{
    int index;
    int depth;
};
// The graphic test over a canvas's elements in one pass: for each element (in order) whose game object's
// canvas renderer has a depth and whose rectangle contains the point, appends its index and depth.
void CanvasElementsContainingScreenPoint(Component* const* elements, int count, const Vector2f& screenPoint,
                                         Camera* camera, std::vector<CanvasElementHit>& hits);
} // namespace RectTransformUtility

// Even-odd test of a point against a quadrilateral: 0 inside (or on an edge), else the distance to it.
float PointInQuadDistance(const Vector2f& point, const Vector2f corners[4]);
