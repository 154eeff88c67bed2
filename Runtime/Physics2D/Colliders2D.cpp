/*
 * Turns a box, a circle, a polyline and closed paths into Box2D fixtures. Each CreateShapes gets
 * the target body and the matrix into its space from GetRigidbodyAndMatrix, carries the local data
 * through that matrix, records degenerate input in the shape state, and hands shapes built on the
 * stack to CreateFixtures. The setters store the new value first and then call Recreate, which
 * swaps the old fixtures for new ones. Reset and SmartReset pick field values: fixed defaults
 * first, then a fit to the sprite or the visible bounds where there is one.
 */
#include "Runtime/Physics2D/Colliders2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonDecomposition2D.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Sprites/Sprite.h"

namespace
{
// Compared with squared distances, so two points nearer than about 0.0071 units count as one.
constexpr float kEdgeWeldSquared = 0.000050249997f;
// The point arrays show as plain vectors in the inspector.
constexpr TransferMetaFlags kPointArrayFlags = 0x200000;

// Keeps a radius between 0.0001 and 1000000. NaN fails both comparisons and comes out as 1000000,
// because std::min returns its first argument unless the second is less; with the arguments
// swapped NaN would pass through.
float ClampRadius(float radius) { return radius < 0.0001f ? 0.0001f : std::min(1000000.0f, radius); }
bool IsFinite(const Vector2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Takes a local point at z 0 through the matrix and ignores the resulting z. With a scale of 2 and
// a translation of (3, 0), the point (1, 1) becomes (5, 2).
b2Vec2 MapPoint(const Matrix4x4f& m, float x, float y)
{
    return b2Vec2(m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3), m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3));
}

// Looks at the game object alone, not at the collider's enabled flag, and gives false for a
// component without a game object. The CreateShapes methods test this before they ask for a body
// or a transform.
bool ActiveObject(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}
} // namespace

// ----- BoxCollider2D -----

void BoxCollider2D::RegisterClass() { RegisterObjectClass<BoxCollider2D>(kConcreteClass); }
BoxCollider2D::BoxCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
BoxCollider2D::~BoxCollider2D() = default;

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(BoxCollider2D)

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Zero and negative sizes are raised to 0.0001, so (-2, 3) becomes (0.0001, 3). One component
    // that is not finite replaces both, since infinity would pass std::max unchanged.
    if (!IsFinite(m_Size))
        m_Size = Vector2f(1, 1);
    else
        m_Size = Vector2f(std::max(0.0001f, m_Size.x), std::max(0.0001f, m_Size.y));
    if (!IsFinite(m_Center))
        m_Center = Vector2f(0, 0);
}

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1, 1);
    m_Center = Vector2f(0, 0);
}

// The defaults are set first so that they stay when there is no game object or no bounds can be
// had.
void BoxCollider2D::SmartReset()
{
    Reset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetObjectLocalAABB(GetGameObject(), bounds))
    {
        // The extent is half the size: extents of (1.5, 0.5) give a 3 by 1 box.
        m_Size = Vector2f(bounds.m_Extent.x * 2.0f, bounds.m_Extent.y * 2.0f);
        m_Center = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
    }
}

// The check comes before the rebuild so that the fixture is made from a finite, clamped size.
// Keeping the contacts leaves reported pairs as pending exits; when the new fixture touches the
// same collider again, CollisionListener2D::BeginContact turns them into a stay, so scripts see no
// exit and second enter.
void BoxCollider2D::SetSize(const Vector2f& size)
{
    m_Size = size;
    CheckConsistency();
    Recreate(true, nullptr);
}

void BoxCollider2D::SetCenter(const Vector2f& center)
{
    m_Center = center;
    CheckConsistency();
    Recreate(true, nullptr);
}

// Each corner is mapped on its own, so the shape takes up rotation, uneven scale and skew and may
// end as a parallelogram. A size of (2, 1) with centre (0.5, 0) has the local corners (-0.5,
// -0.5), (1.5, -0.5), (1.5, 0.5) and (-0.5, 0.5).
void BoxCollider2D::CreateShapes(Rigidbody2D* excluded)
{
    if (!ActiveObject(*this))
        return;
    Matrix4x4f matrix;
    b2Body* body = GetRigidbodyAndMatrix(excluded, matrix);
    b2FixtureDef def;
    InitializeFixtureDef(def);
    const float hx = m_Size.x * 0.5f, hy = m_Size.y * 0.5f;
    const float cx = m_Center.x, cy = m_Center.y;
    const b2Vec2 corners[4] = {MapPoint(matrix, cx - hx, cy - hy), MapPoint(matrix, cx + hx, cy - hy),
                               MapPoint(matrix, cx + hx, cy + hy), MapPoint(matrix, cx - hx, cy + hy)};
    Vector2f points[4];
    for (int i = 0; i < 4; ++i)
        points[i] = Vector2f(corners[i].x, corners[i].y);
    // A zero scale on one axis folds the corners onto a line, from which Box2D cannot make a
    // polygon, so the check has to come before Set.
    if (!ValidatePolygon2D(points, 4))
    {
        SetShapeState(kShapeInputDegenerate);
        return;
    }
    b2PolygonShape shape;
    shape.Set(corners, 4);
    shape.m_radius = GetPhysics2DRunValues().skinRadius;
    def.shape = &shape;
    // With no list, the one shape in the definition is used. It may live on the stack because
    // Box2D clones a shape when it creates the fixture; for the same reason the radius must be set
    // before this call.
    CreateFixtures(def, body, nullptr, 0);
}

// ----- CircleCollider2D -----

void CircleCollider2D::RegisterClass() { RegisterObjectClass<CircleCollider2D>(kConcreteClass); }
CircleCollider2D::CircleCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
CircleCollider2D::~CircleCollider2D() = default;

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(CircleCollider2D)

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = ClampRadius(m_Radius);
    if (!IsFinite(m_Center))
        m_Center = Vector2f(0, 0);
}

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector2f(0, 0);
}

void CircleCollider2D::SmartReset()
{
    Reset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetObjectLocalAABB(GetGameObject(), bounds))
    {
        // The larger half extent wins: extents of (2, 1) give a radius of 2, so the circle reaches
        // past the shorter side.
        m_Radius = ClampRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.y));
        m_Center = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
    }
}

void CircleCollider2D::SetRadius(float radius)
{
    m_Radius = radius;
    CheckConsistency();
    Recreate(true, nullptr);
}

void CircleCollider2D::SetCenter(const Vector2f& center)
{
    m_Center = center;
    CheckConsistency();
    Recreate(true, nullptr);
}

void CircleCollider2D::CreateShapes(Rigidbody2D* excluded)
{
    if (!ActiveObject(*this))
        return;
    Matrix4x4f matrix;
    b2Body* body = GetRigidbodyAndMatrix(excluded, matrix);
    b2FixtureDef def;
    InitializeFixtureDef(def);
    const Vector3f scale = GetGameObject().GetTransform().GetWorldScaleLossy();
    b2CircleShape shape;
    shape.m_p = MapPoint(matrix, m_Center.x, m_Center.y);
    // Only the centre needs this test, as the radius is clamped to a finite range below.
    if (!shape.m_p.IsValid())
    {
        SetShapeState(kShapeInputDegenerate);
        return;
    }
    // A circle cannot follow an uneven scale, so the larger one counts: radius 0.5 under a scale
    // of (2, -3) gives 1.5. The absolute value keeps mirrored objects from a negative radius, and
    // the second clamp covers a zero or huge scale.
    shape.m_radius = ClampRadius(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
    def.shape = &shape;
    CreateFixtures(def, body, nullptr, 0);
}

// ----- EdgeCollider2D -----

void EdgeCollider2D::RegisterClass() { RegisterObjectClass<EdgeCollider2D>(kConcreteClass); }

// Starts with the same two points as Reset, a flat segment of length 1 about the origin, so a new
// collider already has a segment to build.
EdgeCollider2D::EdgeCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode)
{
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

EdgeCollider2D::~EdgeCollider2D() = default;

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points", kPointArrayFlags);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(EdgeCollider2D)

void EdgeCollider2D::Reset()
{
    Super::Reset();
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

void EdgeCollider2D::SmartReset()
{
    Reset();
    AABB bounds;
    // Without a usable width both end points would fall together, so the default segment from
    // Reset stays.
    if (GetGameObjectPtr() == nullptr || !GetObjectLocalAABB(GetGameObject(), bounds) ||
        bounds.m_Extent.x < 0.000050249997f)
        return;
    m_Points.clear();
    m_Points.push_back(Vector2f(bounds.m_Center.x - bounds.m_Extent.x, bounds.m_Center.y));
    m_Points.push_back(Vector2f(bounds.m_Center.x + bounds.m_Extent.x, bounds.m_Center.y));
}

// True means that the points were stored, not that fixtures came of them: coordinates are judged
// only in CreateShapes, and GetShapeState tells the outcome.
bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.assign(points, points + count);
    Recreate(true, nullptr);
    return true;
}

void EdgeCollider2D::CreateShapes(Rigidbody2D* excluded)
{
    if (!ActiveObject(*this))
        return;
    Matrix4x4f matrix;
    b2Body* body = GetRigidbodyAndMatrix(excluded, matrix);
    b2FixtureDef def;
    InitializeFixtureDef(def);
    if (m_Points.size() < 2)
    {
        SetShapeState(kShapeInputDegenerate);
        return;
    }
    std::vector<b2Vec2> kept;
    kept.reserve(m_Points.size());
    bool finite = true;
    for (const Vector2f& point : m_Points)
    {
        const b2Vec2 mapped = MapPoint(matrix, point.x, point.y);
        // A point that is not finite (from a damaged file) would break the broad phase's boxes.
        finite = finite && mapped.IsValid();
        // The distance is taken to the last kept point, not the last input point, so a run of tiny
        // steps still advances. For x at 0, 0.004 and 0.008 the second is dropped (0.000016) and
        // the third kept (0.000064).
        if (kept.empty() || b2DistanceSquared(mapped, kept.back()) > kEdgeWeldSquared)
            kept.push_back(mapped);
    }
    // A single bad point refuses the whole polyline, and points that all weld into one leave no
    // segment to build.
    bool valid = finite && kept.size() >= 2;
    for (size_t i = 1; valid && i < kept.size(); ++i)
        valid = b2DistanceSquared(kept[i - 1], kept[i]) >= kEdgeWeldSquared;
    if (!valid)
    {
        SetShapeState(kShapeInputDegenerate);
        return;
    }
    // One two-sided edge a segment: the library's chains are one-sided.
    const float skin = GetPhysics2DRunValues().skinRadius;
    // Sized once here because the list below keeps pointers into it, which any later growth would
    // leave dangling. The subtraction relies on the check above for at least two points.
    std::vector<b2EdgeShape> edges(kept.size() - 1);
    std::vector<b2Shape*> shapes;
    for (size_t i = 0; i + 1 < kept.size(); ++i)
    {
        edges[i].SetTwoSided(kept[i], kept[i + 1]);
        edges[i].m_radius = skin;
        shapes.push_back(&edges[i]);
    }
    CreateFixtures(def, body, shapes.data(), int(shapes.size()));
}

// ----- PolygonColliderBase2D and PolygonCollider2D -----

void PolygonColliderBase2D::RegisterClass()
{
    // Abstract with pure virtual members: no factory can be named.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    // The parent record is ensured just above, so it exists by the time this class names it as its
    // base.
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(PolygonColliderBase2D)), &ProduceAbstractObject,
                          kAbstractClass);
}
PolygonColliderBase2D::PolygonColliderBase2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
PolygonColliderBase2D::~PolygonColliderBase2D() = default;

template<class TransferFunction>
void PolygonColliderBase2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(PolygonColliderBase2D)

void PolygonColliderBase2D::CreateShapes(Rigidbody2D* excluded)
{
    if (!ActiveObject(*this))
        return;
    const Polygon2D& polygon = GetPolygon();
    // Only the first path is looked at here; with fewer than three points it encloses no area.
    if (polygon.GetPathCount() == 0 || polygon.GetPointCount(0) <= 2)
        return;
    Matrix4x4f matrix;
    b2Body* body = GetRigidbodyAndMatrix(excluded, matrix);
    ConvexDecomposition2D parts;
    // The matrix is applied during the decomposition, so the parts are already in body space and
    // their vertices are copied below without MapPoint.
    DecomposePolygon2D(polygon, matrix, parts);
    if (parts.polygons.empty())
    {
        SetShapeState(kShapeInputDegenerate);
        return;
    }
    const float skin = GetPhysics2DRunValues().skinRadius;
    // Has its full size from the start, since the list holds the addresses of its elements.
    std::vector<b2PolygonShape> shapes(parts.polygons.size());
    std::vector<b2Shape*> list;
    std::vector<b2Vec2> vertices;
    for (size_t i = 0; i < parts.polygons.size(); ++i)
    {
        vertices.clear();
        for (const Vector2f& p : parts.polygons[i])
            vertices.emplace_back(p.x, p.y);
        shapes[i].Set(vertices.data(), int32(vertices.size()));
        shapes[i].m_radius = skin;
        list.push_back(&shapes[i]);
    }
    b2FixtureDef def;
    InitializeFixtureDef(def);
    CreateFixtures(def, body, list.data(), int(list.size()));
    // The accepted parts keep their fixtures; the state just records that others were refused.
    if (parts.partsDropped)
        SetShapeState(kShapePartsDropped);
}

void PolygonCollider2D::RegisterClass() { RegisterObjectClass<PolygonCollider2D>(kConcreteClass); }

PolygonCollider2D::PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode) : PolygonColliderBase2D(label, mode)
{
    MakePentagonPath(m_Poly, 1.0f, 1.0f, Vector2f(0, 0));
}

PolygonCollider2D::~PolygonCollider2D() = default;

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Poly, "m_Poly");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(PolygonCollider2D)

void PolygonCollider2D::Reset()
{
    Super::Reset();
    MakePentagonPath(m_Poly, 1.0f, 1.0f, Vector2f(0, 0));
}

void PolygonCollider2D::SmartReset()
{
    Reset();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // The lookup by exact class is what makes the static_cast valid.
    if (auto* renderer = static_cast<SpriteRenderer*>(gameObject->FindComponentExactClassID(ClassID(SpriteRenderer))))
        if (const Sprite* sprite = renderer->GetSprite())
        {
            // Built in a local, so that an outline without paths leaves m_Poly alone and the
            // bounds are tried next.
            Polygon2D outline;
            outline.GenerateFromSprite(sprite, Vector2f(0, 0), 0.25f, 200, true);
            if (outline.GetPathCount() > 0)
            {
                m_Poly = outline;
                return;
            }
        }
    AABB bounds;
    if (GetObjectLocalAABB(*gameObject, bounds))
    {
        float r = std::max(bounds.m_Extent.x, bounds.m_Extent.y);
        // Written as a negation so that NaN, like zero, ends as radius 1.
        if (!(r > 0.0f))
            r = 1.0f;
        MakePentagonPath(m_Poly, r, r, Vector2f(bounds.m_Center.x, bounds.m_Center.y));
    }
}

// The assignment must come first, because the rebuild reads the paths back through GetPolygon.
void PolygonCollider2D::SetPaths(const Polygon2D& polygon)
{
    m_Poly = polygon;
    Recreate(true, nullptr);
}

// Sine gives x and cosine gives y, so the first point is at the top and the rest follow clockwise
// in steps of 72 degrees. Radii of 1 around the origin give about (0, 1), (0.95, 0.31), (0.59,
// -0.81), (-0.59, -0.81) and (-0.95, 0.31).
void MakePentagonPath(Polygon2D& polygon, float radiusX, float radiusY, const Vector2f& center)
{
    Vector2f points[5];
    float angle = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        points[i] = Vector2f(center.x + radiusX * std::sin(angle), center.y + radiusY * std::cos(angle));
        angle += 6.2831855f / 5.0f;
    }
    // Leaves exactly one path, so that index 0 exists for SetPath and no earlier paths remain.
    polygon.SetPathCount(1);
    polygon.SetPath(0, points, 5);
}
