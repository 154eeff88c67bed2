/*
 * Lays out UI rectangles from anchors, pivot, anchored position and size delta, and answers screen
 * point and pixel snapping questions about them. A setter stores its value and calls
 * UpdateRectTransform; StoreRect then derives the local position and the cached pivot-relative
 * rectangle from the parent's rectangle, and only a changed rectangle is carried down to the
 * children. The path also runs backwards: when the transform is moved directly, OnTransformChanged
 * turns the new local position into an anchored position. The utilities at the end read the cached
 * rectangle together with the transform matrices, so the rectangle has to be asked for first.
 */
#include "Runtime/UI/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
// The tolerance is 0.00008 for small values and a millionth of the larger magnitude beyond 80: at
// 1000 a difference below 0.001 counts as equal. A NaN on either side compares as different.
bool Near(float a, float b)
{
    return std::fabs(a - b) < std::max(0.00008f, 0.000001f * std::max(std::fabs(a), std::fabs(b)));
}

// A component without a game object has nobody to tell, so the notice is dropped.
void SendDimensionsChange(Component& component)
{
    if (GameObject* gameObject = component.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(kOnRectTransformDimensionsChange, data);
    }
}

void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(data.GetInt());
}
} // namespace

bool CompareApproximately(const Vector2f& a, const Vector2f& b) { return Near(a.x, b.x) && Near(a.y, b.y); }

// Null gives false, so callers can pass a missing parent or transform straight in before a
// static_cast.
bool IsRectTransformClass(const Transform* transform)
{
    return transform != nullptr && Object::IsDerivedFrom(transform->GetClassIDBits(), ClassID(RectTransform));
}

void RectTransform::RegisterClass() { RegisterObjectClass<RectTransform>(kConcreteClass); }

RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode)
{
    // The layout has to hear when the transform is moved from outside; HandleTransformChanged
    // brings that message to OnTransformChanged.
    SetWantsChangedMessage(true);
}

RectTransform::~RectTransform() = default;

void RectTransform::InitializeClass()
{
    // Older files store the anchored position under its first name.
    RegisterNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
}

// The cached rectangle is not stored; AwakeFromLoad works it out again. The strings are the names
// in the files, so renaming one needs a conversion like the one in InitializeClass.
template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(RectTransform)

void RectTransform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetWantsChangedMessage(true);
    // Comes after the base has woken and before the driven properties are applied again, so that
    // scripts find a rectangle fitting the loaded anchors.
    UpdateRectTransform();
    SendReapplyDrivenProperties();
}

void RectTransform::Reset()
{
    Super::Reset();
    // An all-zero cached rectangle counts as not yet worked out, so the next GetRect lays the
    // element out with the defaults set below.
    m_CachedRect = Rectf();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0, 0);
    m_SizeDelta = Vector2f(100, 100);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

// Fits the size and pivot to the sprite of a sprite renderer on the same game object, and changes
// nothing without such a renderer. A sprite of 200 by 100 pixels at 100 pixels to the unit gives a
// size of 2 by 1.
void RectTransform::SmartReset()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    auto* renderer = static_cast<SpriteRenderer*>(gameObject->FindComponentExactClassID(ClassID(SpriteRenderer)));
    if (renderer == nullptr)
        return;
    Sprite* sprite = renderer->GetSprite();
    if (sprite == nullptr)
    {
        // A renderer without a sprite gets a unit square, and the pivot is left as it was.
        SetSizeDelta(Vector2f(1, 1));
        return;
    }
    const Rectf& rect = sprite->GetRect();
    const float ppu = sprite->GetPixelsToUnits();
    Vector2f size(rect.width / ppu, rect.height / ppu);
    SetSizeDelta(size);
    // The pivot is a fraction of the size, so an empty side would divide by zero. With a width of
    // 2 and bounds starting at x = -1 the pivot becomes 1 / 2 = 0.5, which puts the pivot on the
    // sprite's own origin.
    if (size.x != 0 && size.y != 0)
    {
        Vector3f min = sprite->CalculateBounds().GetMin();
        SetPivot(Vector2f(-min.x / size.x, -min.y / size.y));
    }
}

void RectTransform::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // Only mode 2 broadcasts the removal; the driven properties are applied again in every mode.
    if (mode == 2)
    {
        MessageData data;
        BroadcastMessageAny(kOnRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

// Does nothing when the scripting method is not there or when this object yields no scripting
// object.
void RectTransform::SendReapplyDrivenProperties()
{
    ScriptingMethodPtr method = GetCommonScriptingClasses().sendReapplyDrivenProperties;
    if (method == nullptr)
        return;
    ScriptingObjectPtr self = ObjectToScriptingObject(this);
    if (self == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(self);
    CallScriptingInvocationChecked(invocation);
}

// All zeros means not worked out yet, so a first call may lay the element out, move it and send
// notices. An element whose rectangle really is all zeros is worked out again on each call.
const Rectf& RectTransform::GetRect()
{
    if (m_CachedRect.x == 0 && m_CachedRect.y == 0 && m_CachedRect.width == 0 && m_CachedRect.height == 0)
        UpdateRect();
    return m_CachedRect;
}

// The rectangle in the parent's space. With a parent starting at -50 and 100 wide, anchors 0 and
// 1, a size delta of -20, pivot 0.5 and anchored position 0, the width is -20 + 100 = 80 and x is
// -50 + 10 = -40. Under a parent that is no rect transform the parent rectangle is empty, the
// anchors drop out and the size is the size delta itself.
Rectf RectTransform::GetParentSpaceRect()
{
    Rectf parent;
    Transform* father = GetParent();
    if (father != nullptr && IsRectTransformClass(father))
        parent = static_cast<RectTransform*>(father)->GetRect();
    const float minX = parent.x + parent.width * m_AnchorMin.x, maxX = parent.x + parent.width * m_AnchorMax.x;
    const float minY = parent.y + parent.height * m_AnchorMin.y, maxY = parent.y + parent.height * m_AnchorMax.y;
    Rectf rect;
    rect.width = m_SizeDelta.x + (maxX - minX);
    rect.height = m_SizeDelta.y + (maxY - minY);
    rect.x = minX + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    rect.y = minY + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    return rect;
}

// The local position is where the pivot falls in the rectangle: -40 + 80 * 0.5 = 0 for a left edge
// of -40 and a width of 80. The layout never sets z, so it is passed through.
Vector3f RectTransform::GetPositionFromRect(const Rectf& rect) const
{
    return Vector3f(rect.x + rect.width * m_Pivot.x, rect.y + rect.height * m_Pivot.y, GetLocalPosition().z);
}

int RectTransform::UpdateRect() { return StoreRect(true); }

// Returns bit 1 when the local position moved and bit 2 when the pivot-relative rectangle changed;
// callers use the second to decide whether children need work. Pass false to send the position
// notice later yourself, as ApplyChanges does.
int RectTransform::StoreRect(bool notify)
{
    int result = 0;
    const Rectf parentRect = GetParentSpaceRect();
    const Vector3f p = GetPositionFromRect(parentRect);
    const Vector3f& local = GetLocalPosition();
    // Compared exactly, unlike in the setters, so even a tiny difference is written and the
    // position keeps agreeing with the anchors.
    if (local.x != p.x || local.y != p.y || local.z != p.z)
    {
        SetLocalPositionWithoutNotification(p);
        AddPendingChanges(kPositionChanged);
        // Goes out before the new rectangle is stored below, so a handler that reads the cached
        // rectangle here still sees the previous one.
        if (notify)
            SendTransformChanged(kPositionChanged | kSystemChange);
        result |= 1;
    }
    // Stored relative to the pivot, so a pure move leaves it equal and does not reach the
    // children.
    const Rectf rect(parentRect.x - p.x, parentRect.y - p.y, parentRect.width, parentRect.height);
    if (rect != m_CachedRect)
    {
        m_CachedRect = rect;
        result |= 2;
    }
    return result;
}

// Goes deeper only where a child's own rectangle changed, because grandchildren depend on nothing
// else of it. Each child is told after its own subtree has been placed, so notices run from the
// leaves upwards.
void RectTransform::UpdateChildRects(Transform& transform)
{
    for (int i = 0; i < transform.GetChildCount(); ++i)
    {
        Transform* child = transform.GetChildPtr(i);
        if (child == nullptr || !IsRectTransformClass(child))
            continue;
        auto* rect = static_cast<RectTransform*>(child);
        if (rect->UpdateRect() & 2)
        {
            UpdateChildRects(*rect);
            SendDimensionsChange(*rect);
        }
    }
}

void RectTransform::UpdateRectTransform()
{
    // A result of 1 alone is a move: children travel with the transform and no dimensions notice
    // is due.
    if (UpdateRect() & 2)
    {
        UpdateChildRects(*this);
        SendDimensionsChange(*this);
    }
}

// The size delta and anchored position stay as they are, so the rectangle itself changes. Moving
// the minimum from 0.5 to 0 under a parent 100 wide, with the maximum at 0.5, adds a stretch of 50
// to the width.
void RectTransform::SetAnchorMin(const Vector2f& value)
{
    if (CompareApproximately(value, m_AnchorMin))
        return;
    m_AnchorMin = value;
    UpdateRectTransform();
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    if (CompareApproximately(value, m_AnchorMax))
        return;
    m_AnchorMax = value;
    UpdateRectTransform();
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    // Compared with the stored value, so small steps that are dropped one by one still take effect
    // once their sum passes the tolerance.
    if (CompareApproximately(value, m_AnchoredPosition))
        return;
    m_AnchoredPosition = value;
    UpdateRectTransform();
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    if (CompareApproximately(value, m_SizeDelta))
        return;
    m_SizeDelta = value;
    UpdateRectTransform();
}

// With both anchors at one point the pivot stays in place and the rectangle shifts around it: for
// a width of 100, going from 0.5 to 0 moves the left edge from 50 left of the pivot onto it.
void RectTransform::SetPivot(const Vector2f& value)
{
    if (CompareApproximately(value, m_Pivot))
        return;
    m_Pivot = value;
    UpdateRectTransform();
}

// Takes several fields at once with a single layout pass and a single transform notice, where
// separate setters would lay out after each field.
void RectTransform::ApplyChanges(const RectTransformChanges& changes)
{
    bool layout = false;
    // A field counts only if its bit is set and it differs by more than Near's tolerance; the
    // others keep the stored value.
    auto take = [&](int bit, const Vector2f& value, Vector2f& field) {
        if ((changes.fields & bit) != 0 && !(Near(value.x, field.x) && Near(value.y, field.y)))
        {
            field = value;
            layout = true;
        }
    };
    take(RectTransformChanges::kAnchorMin, changes.anchorMin, m_AnchorMin);
    take(RectTransformChanges::kAnchorMax, changes.anchorMax, m_AnchorMax);
    take(RectTransformChanges::kAnchoredPosition, changes.anchoredPosition, m_AnchoredPosition);
    take(RectTransformChanges::kSizeDelta, changes.sizeDelta, m_SizeDelta);
    take(RectTransformChanges::kPivot, changes.pivot, m_Pivot);
    const Vector3f& scale = GetLocalScale();
    const Vector3f& wanted = changes.localScale;
    // The scale is compared exactly and kept apart from layout, since it does not enter the
    // rectangle.
    const bool scaled = (changes.fields & RectTransformChanges::kLocalScale) != 0 &&
                        (wanted.x != scale.x || wanted.y != scale.y || wanted.z != scale.z);
    if (!layout && !scaled)
        return;
    int bits = 0;
    if (scaled)
    {
        SetLocalScaleWithoutNotification(wanted);
        RecalculateTransformType();
        bits |= kPositionRotationScale;
    }
    // Run without its own notice, so that the position bits join the scale bits in the one message
    // sent below.
    const int result = layout ? StoreRect(false) : 0;
    if (result & 1)
        bits |= kPositionChanged | kSystemChange;
    // The children are placed in the new rectangle before anything hears of it, so that a child's
    // handler of the notice below finds its position agreeing with its anchors.
    if (result & 2)
        UpdateChildRects(*this);
    if (bits != 0)
        SendTransformChanged(bits);
    if (result & 2)
        SendDimensionsChange(*this);
}

// Keeps the anchors and turns a position set from outside into an anchored position. If the layout
// expects x = 10 with an anchored position of 10 and the transform now stands at 25, the anchored
// position becomes 25 + 10 - 10 = 25.
void RectTransform::OnTransformChanged(int mask)
{
    if (!OwnHandlerActsOn(mask))
        return;
    // Under a new parent the anchored values are kept and the local position is derived from them
    // again.
    if (mask & kParentChanged)
    {
        UpdateRectTransform();
        return;
    }
    const Vector3f p = GetPositionFromRect(GetParentSpaceRect());
    const Vector3f& local = GetLocalPosition();
    // Where the local position already agrees with the anchors the difference is zero, and
    // SetAnchoredPosition drops a value equal within tolerance, which stops layout and notice from
    // chasing each other.
    SetAnchoredPosition(Vector2f(local.x + m_AnchoredPosition.x - p.x, local.y + m_AnchoredPosition.y - p.y));
}

// To be called before the parent changes: it takes the cached rectangle and the world position, in
// the layout that RestoreAfterReparent reads.
void RectTransform::CaptureForReparent(float state[8])
{
    state[0] = m_CachedRect.x;
    state[1] = m_CachedRect.y;
    state[2] = m_CachedRect.width;
    state[3] = m_CachedRect.height;
    const Vector3f world = GetPosition();
    state[4] = world.x;
    state[5] = world.y;
    state[6] = world.z;
}

// Gives the element its former size and world position under the new parent, leaving the anchors
// alone. If it was 100 wide and the new parent stretches it to 150, the size delta drops by 50.
void RectTransform::RestoreAfterReparent(const float state[8])
{
    UpdateRect();
    m_SizeDelta.x += state[2] - m_CachedRect.width;
    m_SizeDelta.y += state[3] - m_CachedRect.height;
    // The new size can shift the pivot point, so the position is settled again before the world
    // offset is measured.
    UpdateRect();
    const Vector3f now = GetPosition();
    const Vector3f d(state[4] - now.x, state[5] - now.y, state[6] - now.z);
    Transform* father = GetParent();
    const Matrix4x4f m = father != nullptr ? father->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    // The offset is a direction, so only the rotation and scale part of the matrix applies and the
    // translation is left out.
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdateRectTransform();
}

// ----- screen points and pixel snapping -----

float PointInQuadDistance(const Vector2f& point, const Vector2f corners[4])
{
    // Counts the edges crossed by a line running from the point towards larger x; an odd count
    // means inside. Edge i runs from corner i to the one before it.
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector2f& a = corners[i];
        const Vector2f& b = corners[j];
        // The first half holds only if the two ends differ in y, so the division below it never
        // meets a level edge.
        if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    if (inside)
        return 0;
    // Outside, the nearest point of each edge is tried: for a square from 0 to 10 the point (13,
    // 5) is 3 away from the right edge. A point on an edge that the count missed still gets 0
    // here.
    float best = INFINITY;
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& a = corners[i];
        const Vector2f& b = corners[(i + 1) % 4];
        const Vector2f ab = b - a, ap = point - a;
        const float length = ab.x * ab.x + ab.y * ab.y;
        // An edge of no length is measured from its corner instead of dividing by zero.
        float t = length > 0 ? (ap.x * ab.x + ap.y * ab.y) / length : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        const Vector2f q(a.x + ab.x * t - point.x, a.y + ab.y * t - point.y);
        best = std::min(best, std::sqrt(q.x * q.x + q.y * q.y));
    }
    return best;
}

namespace
{
// Matrix4x4f::MultiplyPoint3 for a corner of the plane z = 0, inline: a raycast asks this of every
// graphic on the canvas.
inline Vector3f CornerToWorld(const Matrix4x4f& m, float x, float y)
{
    // Column by column: elements 12 to 14 hold the translation, and no division by w takes place.
    const float* d = m.m_Data;
    const float z = 0;
    return Vector3f(d[0] * x + d[4] * y + d[8] * z + d[12], d[1] * x + d[5] * y + d[9] * z + d[13],
                    d[2] * x + d[6] * y + d[10] * z + d[14]);
}

struct Candidate
{
    CanvasRenderer* renderer;
    Transform* transform;
};
// The matrix and rectangle are filled in only when rectTransform is true; otherwise they may still
// hold values of an earlier call.
struct Placed
{
    Matrix4x4f toWorld;
    Rectf rect;
    bool rectTransform;
};

inline Vector2f CornerInPlane(const Matrix4x4f& m, float x, float y)
{
    const float* d = m.m_Data;
    const float z = 0;
    return Vector2f(d[0] * x + d[4] * y + d[8] * z + d[12], d[1] * x + d[5] * y + d[9] * z + d[13]);
}

// The test of a rectangle in its element's space (toWorld its local-to-world matrix); ray is the
// camera's ray through the point, or null for the screen plane.
bool ContainsScreenPoint(const Vector2f& screenPoint, const Rectf& r, const Matrix4x4f& toWorld, const Ray* ray)
{
    if (ray != nullptr)
    {
        const Vector3f c[4] = {CornerToWorld(toWorld, r.x, r.y), CornerToWorld(toWorld, r.x, r.y + r.height),
                               CornerToWorld(toWorld, r.x + r.width, r.y + r.height),
                               CornerToWorld(toWorld, r.x + r.width, r.y)};
        // Two triangles sharing the diagonal from corner 0 to corner 2 cover the rectangle.
        return IntersectRayTriangle(*ray, c[0], c[1], c[2]) || IntersectRayTriangle(*ray, c[0], c[2], c[3]);
    }
    // A rectangle whose bounds from its centre and half extents, widened far past any rounding, miss the
    // point cannot contain it: most of a canvas is turned away before its corners are worked out.
    {
        const float* d = toWorld.m_Data;
        // Absolute half extents let a negative width or height through. For an unscaled rectangle
        // from 0 to 100 the centre is 50 and the half extent 50, so a point at x = 120 is 70 away
        // and turned down; the margin is about 0.001 there.
        const float hx = r.width * 0.5f, hy = r.height * 0.5f, cx = r.x + hx, cy = r.y + hy;
        const float ax = std::fabs(d[0]) * std::fabs(hx) + std::fabs(d[4]) * std::fabs(hy);
        const float ay = std::fabs(d[1]) * std::fabs(hx) + std::fabs(d[5]) * std::fabs(hy);
        const float mx = std::fabs(d[0]) * std::fabs(cx) + std::fabs(d[4]) * std::fabs(cy) + std::fabs(d[12]) + ax;
        const float my = std::fabs(d[1]) * std::fabs(cx) + std::fabs(d[5]) * std::fabs(cy) + std::fabs(d[13]) + ay;
        if (std::fabs(screenPoint.x - (d[0] * cx + d[4] * cy + d[12])) > ax + mx * 1e-5f ||
            std::fabs(screenPoint.y - (d[1] * cx + d[5] * cy + d[13])) > ay + my * 1e-5f)
            return false;
    }
    // In the screen plane only x and y count (each is worked out as in the full product).
    const Vector2f c[4] = {CornerInPlane(toWorld, r.x, r.y), CornerInPlane(toWorld, r.x, r.y + r.height),
                           CornerInPlane(toWorld, r.x + r.width, r.y + r.height),
                           CornerInPlane(toWorld, r.x + r.width, r.y)};
    // Outside the corners' bounding box the point is some distance away: no need to measure it.
    const float minX = std::min(std::min(c[0].x, c[1].x), std::min(c[2].x, c[3].x));
    const float maxX = std::max(std::max(c[0].x, c[1].x), std::max(c[2].x, c[3].x));
    const float minY = std::min(std::min(c[0].y, c[1].y), std::min(c[2].y, c[3].y));
    const float maxY = std::max(std::max(c[0].y, c[1].y), std::max(c[2].y, c[3].y));
    if (screenPoint.x < minX || screenPoint.x > maxX || screenPoint.y < minY || screenPoint.y > maxY)
        return false;
    // Distance zero also takes in points lying on the border.
    return PointInQuadDistance(screenPoint, c) == 0;
}
} // namespace

namespace RectTransformUtility
{
bool RectangleContainsScreenPoint(const Vector2f& screenPoint, RectTransform* rectTransform, Camera* camera)
{
    // No rectangle means no restriction, so every point is contained.
    if (rectTransform == nullptr)
        return true;
    // Read before the matrix, because GetRect may lay the element out and move it.
    const Rectf r = rectTransform->GetRect();
    // One walk up the hierarchy for the four corners.
    const Matrix4x4f toWorld = rectTransform->GetLocalToWorldMatrix();
    if (camera == nullptr)
        return ContainsScreenPoint(screenPoint, r, toWorld, nullptr);
    const Ray ray = camera->ScreenPointToRay(screenPoint);
    return ContainsScreenPoint(screenPoint, r, toWorld, &ray);
}

void CanvasElementsContainingScreenPoint(Component* const* elements, int count, const Vector2f& screenPoint,
                                         Camera* camera, std::vector<CanvasElementHit>& hits)
{
    // Given a value only with a camera, and passed on only in that case.
    Ray ray;
    if (camera != nullptr)
        ray = camera->ScreenPointToRay(screenPoint);
    // In passes of short chains of loads rather than one long chain an element: the objects are spread
    // over the heap, and the processor overlaps the misses of independent elements. The depth is read
    // last, of the few elements under the point (both tests are plain reads: their order is free).
    static std::vector<GameObject*> s_Objects;
    static std::vector<Candidate> s_Candidates;
    static std::vector<Placed> s_Placed;
    // The buffers are shared by all calls and keep their capacity; count must not be negative, as
    // it is converted to an unsigned size.
    s_Objects.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        GameObject* gameObject = elements[i] != nullptr ? elements[i]->GetGameObjectPtr() : nullptr;
        __builtin_prefetch(gameObject);
        s_Objects[size_t(i)] = gameObject;
    }
    s_Candidates.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        GameObject* gameObject = s_Objects[size_t(i)];
        Candidate& candidate = s_Candidates[size_t(i)];
        candidate.renderer = gameObject != nullptr ? gameObject->QueryComponent<CanvasRenderer>() : nullptr;
        candidate.transform = candidate.renderer != nullptr ? gameObject->GetTransformComponent() : nullptr;
        __builtin_prefetch(candidate.transform);
    }
    s_Placed.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        Transform* transform = s_Candidates[size_t(i)].transform;
        Placed& placed = s_Placed[size_t(i)];
        placed.rectTransform = IsRectTransformClass(transform);
        if (!placed.rectTransform)
            continue;
        auto* rect = static_cast<RectTransform*>(transform);
        // The rectangle again comes before the matrix, since asking for it can move the element.
        placed.rect = rect->GetRect();
        rect->CalculateLocalToWorldMatrix(placed.toWorld);
    }
    for (int i = 0; i < count; ++i)
    {
        const Candidate& candidate = s_Candidates[size_t(i)];
        if (candidate.renderer == nullptr)
        {
            // Without a canvas renderer there is no depth to report, so the caller gets the index
            // and has to decide. Hits are appended in element order to whatever the vector already
            // holds.
            hits.push_back(CanvasElementHit{i, kCanvasElementUndecided});
            continue;
        }
        const Placed& placed = s_Placed[size_t(i)];
        // An element without a rect transform contains every point, as the single test says.
        if (placed.rectTransform &&
            !ContainsScreenPoint(screenPoint, placed.rect, placed.toWorld, camera != nullptr ? &ray : nullptr))
            continue;
        const int depth = candidate.renderer->GetAbsoluteDepth();
        // Depth -1 means the main slot is in no render list, so the element is left out even
        // though it contains the point.
        if (depth != -1)
            hits.push_back(CanvasElementHit{i, depth});
    }
}
namespace
{
// The full product with the perspective division; a w too close to zero gives the origin rather
// than huge or infinite values.
Vector3f Projective(const Matrix4x4f& m, const Vector3f& v)
{
    const float x = m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * v.x + m.Get(3, 1) * v.y + m.Get(3, 2) * v.z + m.Get(3, 3);
    if (std::fabs(w) <= 0.0000001f)
        return Vector3f(0, 0, 0);
    return Vector3f(x / w, y / w, z / w);
}

struct PixelSnap
{
    Matrix4x4f toCanvas, fromCanvas;
    Vector2f offset;
    Rectf canvasRect;
    float scale = 1;

    // Rounds to whole pixels counted from the canvas rectangle's origin and comes back to the
    // element's space. With scale 2, origin -100 and a canvas x of 10.3, floor(20.6 + 100 + 0.5) =
    // 121, which gives (-100 + 121) / 2 = 10.5.
    Vector2f Snap(const Vector2f& point) const
    {
        const Vector3f q = Projective(toCanvas, Vector3f(point.x + offset.x, point.y + offset.y, 0));
        const float x = (canvasRect.x + std::floor(scale * q.x - canvasRect.x + 0.5f)) / scale;
        const float y = (canvasRect.y + std::floor(scale * q.y - canvasRect.y + 0.5f)) / scale;
        const Vector3f back = Projective(fromCanvas, Vector3f(x, y, 0));
        return Vector2f(back.x, back.y);
    }
};

// False for the cases that leave the input unchanged.
bool MakePixelSnap(Transform* element, Canvas* canvas, PixelSnap& snap)
{
    if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == Canvas::kWorldSpace)
        return false;
    snap.scale = canvas->GetRootCanvas().GetScaleFactor();
    // Later steps divide by the scale.
    if (snap.scale == 0)
        return false;
    GameObject* canvasObject = canvas->GetGameObjectPtr();
    Transform* canvasTransform = canvasObject != nullptr ? canvasObject->GetTransformComponent() : nullptr;
    if (canvasTransform == nullptr || !IsRectTransformClass(canvasTransform))
        return false;
    // Built as canvas from world times world from element, so it takes element points straight
    // into canvas space.
    snap.toCanvas = canvasTransform->GetWorldToLocalMatrix();
    snap.toCanvas *= element->GetLocalToWorldMatrix();
    Matrix4x4f::Invert_Full(snap.toCanvas, snap.fromCanvas);
    Vector2f sum(0, 0);
    // Adds up how far each transform strictly between the element and the canvas is from a whole
    // pixel: at scale 1 a position of 10.3 contributes -0.3. With 0.4999 an exact half goes down,
    // 10.5 to 10, whereas Snap rounds it up.
    for (Transform* t = element->GetParent(); t != nullptr && t != canvasTransform; t = t->GetParent())
    {
        const Vector3f& p = t->GetLocalPosition();
        sum.x += std::floor(snap.scale * p.x + 0.4999f) - snap.scale * p.x;
        sum.y += std::floor(snap.scale * p.y + 0.4999f) - snap.scale * p.y;
    }
    snap.offset = Vector2f(sum.x / snap.scale, sum.y / snap.scale);
    snap.canvasRect = static_cast<RectTransform*>(canvasTransform)->GetRect();
    return true;
}
} // namespace

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* elementTransform, Canvas* canvas)
{
    PixelSnap snap;
    if (!MakePixelSnap(elementTransform, canvas, snap))
        return point;
    return snap.Snap(point);
}

// Snaps the middle of each side, so every edge lands on a pixel by itself and the size follows
// from them. Without scaling, on a canvas starting at 0, edges at 0.4 and 10.6 become 0 and 11, a
// width of 11. A null transform gives an empty rectangle, and where no snapping applies the
// rectangle comes back unchanged.
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    if (rectTransform == nullptr)
        return Rectf();
    const Rectf r = rectTransform->GetRect();
    PixelSnap snap;
    if (!MakePixelSnap(rectTransform, canvas, snap))
        return r;
    const Vector2f left = snap.Snap(Vector2f(r.x, r.y + r.height / 2));
    const Vector2f bottom = snap.Snap(Vector2f(r.x + r.width / 2, r.y));
    const Vector2f right = snap.Snap(Vector2f(r.x + r.width, r.y + r.height / 2));
    const Vector2f top = snap.Snap(Vector2f(r.x + r.width / 2, r.y + r.height));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace RectTransformUtility
