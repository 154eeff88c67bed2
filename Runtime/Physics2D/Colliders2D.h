#pragma once

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Sprites/Polygon2D.h"

// A rectangle of m_Size around m_Center in the collider's space.
class BoxCollider2D : public Collider2D
{
    ZANTH_DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit BoxCollider2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~BoxCollider2D() override;

    void CheckConsistency() override;
    void Reset() override;
    // From the game object's visible bounds.
    void SmartReset() override;
    void CreateShapes(Rigidbody2D* excluded) override;

    void SetSize(const Vector2f& size);
    void SetCenter(const Vector2f& center);
    const Vector2f& GetSize() const { return m_Size; }
    const Vector2f& GetCenter() const { return m_Center; }

    Vector2f m_Size{1, 1};
    Vector2f m_Center{0, 0};
};

// A circle of m_Radius around m_Center; the radius scales with the larger of the x and y scales.
class CircleCollider2D : public Collider2D
{
    ZANTH_DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit CircleCollider2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CircleCollider2D() override;

    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void CreateShapes(Rigidbody2D* excluded) override;

    void SetRadius(float radius);
    void SetCenter(const Vector2f& center);

    float m_Radius = 0.5f;
    Vector2f m_Center{0, 0};
};

// An open polyline; every segment is one two-sided edge fixture.
class EdgeCollider2D : public Collider2D
{
    ZANTH_DECLARE_OBJECT_CLASS(EdgeCollider2D, Collider2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit EdgeCollider2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~EdgeCollider2D() override;

    void Reset() override;
    void SmartReset() override;
    void CreateShapes(Rigidbody2D* excluded) override;

    // Fewer than 2 points are refused (false); else the points replace the old ones and the fixtures
    // are rebuilt keeping their contacts.
    bool SetPoints(const Vector2f* points, int count);
    const DynamicArray<Vector2f>& GetPoints() const { return m_Points; }

    DynamicArray<Vector2f> m_Points{kMemDynamicArray};
};

// Arbitrary closed paths (concave, with holes or crossing themselves) as convex polygons of at most 8
// vertices, one fixture each.
class PolygonColliderBase2D : public Collider2D
{
    ZANTH_DECLARE_OBJECT_CLASS(PolygonColliderBase2D, Collider2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit PolygonColliderBase2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~PolygonColliderBase2D() override;

    void CreateShapes(Rigidbody2D* excluded) override;
    virtual const Polygon2D& GetPolygon() const = 0;
};

class PolygonCollider2D : public PolygonColliderBase2D
{
    ZANTH_DECLARE_OBJECT_CLASS(PolygonCollider2D, PolygonColliderBase2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~PolygonCollider2D() override;

    void Reset() override;
    // From the sprite's outline, else a pentagon over the visible bounds.
    void SmartReset() override;
    const Polygon2D& GetPolygon() const override { return m_Poly; }
    // Replaces the paths and rebuilds the fixtures keeping their contacts.
    void SetPaths(const Polygon2D& polygon);
    Polygon2D& GetPolygonForEditing() { return m_Poly; }

    Polygon2D m_Poly;
};

// One path: a regular pentagon of the radii around the centre.
void MakePentagonPath(Polygon2D& polygon, float radiusX, float radiusY, const Vector2f& center);
