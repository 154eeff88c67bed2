#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Colliders2D.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonDecomposition2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestEnvironment.h"
#include "Runtime/Sprites/Polygon2D.h"

namespace
{
class Physics2DColliders : public Physics2DTest
{
protected:
    static Quaternionf ZTurn(float degrees)
    {
        const float half = degrees * 0.5f * 3.14159265f / 180.0f;
        return Quaternionf(0, 0, std::sin(half), std::cos(half));
    }
    // The polygon fixture's vertices in world space.
    static std::vector<b2Vec2> WorldVertices(b2Fixture* fixture)
    {
        auto* shape = static_cast<b2PolygonShape*>(fixture->GetShape());
        std::vector<b2Vec2> out;
        for (int i = 0; i < shape->m_count; ++i)
            out.push_back(fixture->GetBody()->GetWorldPoint(shape->m_vertices[i]));
        return out;
    }
    static float Area(b2Fixture* fixture)
    {
        b2MassData mass;
        fixture->GetShape()->ComputeMass(&mass, 1.0f);
        return mass.mass;
    }
    static float TotalArea(const Collider2D& collider)
    {
        float area = 0;
        for (int i = 0; i < collider.GetFixtureCount(); ++i)
            area += Area(collider.GetFixture(i));
        return area;
    }
    static Polygon2D Paths(std::initializer_list<std::vector<Vector2f>> paths)
    {
        Polygon2D polygon;
        polygon.SetPathCount(int(paths.size()));
        int i = 0;
        for (const std::vector<Vector2f>& path : paths)
            polygon.SetPath(i++, path.data(), int(path.size()));
        return polygon;
    }
};

// The corner with the smallest x and y of a box's vertices.
b2Vec2 Lowest(const std::vector<b2Vec2>& points)
{
    b2Vec2 low = points[0];
    for (const b2Vec2& p : points)
        low = b2Min(low, p);
    return low;
}

bool Near(const b2Vec2& a, float x, float y) { return std::fabs(a.x - x) < 1e-4f && std::fabs(a.y - y) < 1e-4f; }
} // namespace

TEST_F(Physics2DColliders, PlacementOnGroundOwnBodyAndAncestorBody)
{
    // No body: world space on the ground body; moving the transform rebuilds it in place.
    GameObject& wall = MakeObject("wall", Vector3f(2, 1, 0));
    BoxCollider2D& wallBox = AddBox(wall);
    ASSERT_EQ(wallBox.GetFixtureCount(), 1);
    EXPECT_EQ(wallBox.GetFixture(0)->GetBody(), GetPhysics2DGroundBody());
    EXPECT_TRUE(Near(Lowest(WorldVertices(wallBox.GetFixture(0))), 1.5f, 0.5f));
    wall.GetTransform().SetPosition(Vector3f(5, 1, 0));
    EXPECT_TRUE(Near(Lowest(WorldVertices(wallBox.GetFixture(0))), 4.5f, 0.5f));
    EXPECT_EQ(wallBox.GetAttachedRigidbody(), nullptr);

    // A rotated, scaled body: the shape is built unrotated in body space with the scale kept.
    GameObject& mover = MakeObject("mover", Vector3f(0, 0, 0));
    mover.GetTransform().SetRotation(ZTurn(90));
    mover.GetTransform().SetLocalScale(Vector3f(2, 3, 1));
    Rigidbody2D& body = AddBody(mover);
    BoxCollider2D& box = AddBox(mover);
    auto* shape = static_cast<b2PolygonShape*>(box.GetFixture(0)->GetShape());
    const std::vector<b2Vec2> local(shape->m_vertices, shape->m_vertices + shape->m_count);
    EXPECT_TRUE(Near(Lowest(local), -1.0f, -1.5f));
    EXPECT_TRUE(Near(-Lowest({-local[0], -local[1], -local[2], -local[3]}), 1.0f, 1.5f));
    EXPECT_EQ(box.GetAttachedRigidbody(), &body);

    // Two levels below a body: on that body, at the offset of its world position.
    GameObject& middle = MakeObject("middle", Vector3f(0, 0, 0), &mover);
    GameObject& leaf = MakeObject("leaf", Vector3f(0, 4, 0), &middle);
    CircleCollider2D& circle = AddCircle(leaf);
    ASSERT_EQ(circle.GetFixtureCount(), 1);
    EXPECT_EQ(circle.GetFixture(0)->GetBody(), body.GetBody());
    const b2Vec2 centre = body.GetBody()->GetWorldPoint(static_cast<b2CircleShape*>(circle.GetFixture(0)->GetShape())->m_p);
    EXPECT_TRUE(Near(centre, 0.0f, 4.0f));
    // Parenting kept the world scale at 1: the radius stays.
    EXPECT_NEAR(circle.GetFixture(0)->GetShape()->m_radius, 0.5f, 1e-5f);

    // Removing the body moves the colliders below it to the ground.
    DestroyObjectImmediate(&body);
    ASSERT_EQ(circle.GetFixtureCount(), 1);
    EXPECT_EQ(circle.GetFixture(0)->GetBody(), GetPhysics2DGroundBody());
    EXPECT_TRUE(Near(static_cast<b2CircleShape*>(circle.GetFixture(0)->GetShape())->m_p, 0.0f, 4.0f));
}

TEST_F(Physics2DColliders, FieldChecksAndMaterialFallback)
{
    GameObject& object = MakeObject("box");
    BoxCollider2D& box = AddBox(object);
    box.m_Size = Vector2f(0, 5);
    box.CheckConsistency();
    EXPECT_EQ(box.m_Size, Vector2f(0.0001f, 5));
    box.m_Size = Vector2f(INFINITY, 1);
    box.CheckConsistency();
    EXPECT_EQ(box.m_Size, Vector2f(1, 1));
    box.Recreate(false, nullptr);
    // No material anywhere: friction 0.4, no bounce.
    EXPECT_FLOAT_EQ(box.GetFixture(0)->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(box.GetFixture(0)->GetRestitution(), 0.0f);
    EXPECT_FLOAT_EQ(box.GetFixture(0)->GetDensity(), 1.0f);

    PhysicsMaterial2D* rubber = static_cast<PhysicsMaterial2D*>(
        Object::Produce(ClassID(PhysicsMaterial2D), 0, kMemBaseObject, kCreateObjectDefault));
    rubber->friction = 0.9f;
    rubber->bounciness = 0.7f;
    settings->m_DefaultMaterial = PPtr<PhysicsMaterial2D>(rubber);
    box.Recreate(false, nullptr);
    EXPECT_FLOAT_EQ(box.GetFixture(0)->GetFriction(), 0.9f);
    EXPECT_FLOAT_EQ(box.GetFixture(0)->GetRestitution(), 0.7f);
    settings->m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    Object::DestroyObject(rubber);

    // A huge scale keeps the circle's radius at the limit.
    GameObject& giant = MakeObject("giant");
    giant.GetTransform().SetLocalScale(Vector3f(10000000, 10000000, 1));
    CircleCollider2D& circle = AddCircle(giant);
    EXPECT_FLOAT_EQ(circle.GetFixture(0)->GetShape()->m_radius, 1000000.0f);

    // Disabling and enabling builds once; enabling again builds nothing new.
    b2Fixture* before = box.GetFixture(0);
    box.SetEnabled(false);
    EXPECT_EQ(box.GetFixtureCount(), 0);
    box.SetEnabled(true);
    EXPECT_EQ(box.GetFixtureCount(), 1);
    b2Fixture* after = box.GetFixture(0);
    box.SetEnabled(true);
    EXPECT_EQ(box.GetFixture(0), after);
    (void)before;
}

TEST_F(Physics2DColliders, EdgesAreTwoSidedSegmentsWithClosePointsDropped)
{
    GameObject& object = MakeObject("edge");
    EdgeCollider2D& edge = Add<EdgeCollider2D>(object);
    EXPECT_EQ(edge.GetFixtureCount(), 1);
    const Vector2f line[] = {{0, 0}, {0.001f, 0}, {1, 0}, {1, 1}};
    ASSERT_TRUE(edge.SetPoints(line, 4));
    ASSERT_EQ(edge.GetFixtureCount(), 2);
    auto* first = static_cast<b2EdgeShape*>(edge.GetFixture(0)->GetShape());
    EXPECT_TRUE(first->m_oneSided == false);
    EXPECT_TRUE(Near(first->m_vertex2, 1, 0));

    EXPECT_FALSE(edge.SetPoints(line, 1));
    EXPECT_EQ(edge.GetFixtureCount(), 2);
    const Vector2f same[] = {{2, 2}, {2, 2}, {2, 2}};
    ASSERT_TRUE(edge.SetPoints(same, 3));
    EXPECT_EQ(edge.GetFixtureCount(), 0);
    EXPECT_EQ(edge.GetShapeState(), Collider2D::kShapeInputDegenerate);

    // A ball lands on the edge from above and from below alike.
    const Vector2f floor[] = {{-5, 0}, {5, 0}};
    edge.SetPoints(floor, 2);
    GameObject& ball = MakeObject("ball", Vector3f(0, -2, 0));
    Rigidbody2D& body = AddBody(ball);
    AddCircle(ball);
    body.SetGravityScale(-1.0f);
    Step(100);
    EXPECT_NEAR(ball.GetTransform().GetPosition().y, -0.5f, 0.03f);
}

TEST_F(Physics2DColliders, DecompositionTable)
{
    GameObject& object = MakeObject("poly");
    PolygonCollider2D& poly = Add<PolygonCollider2D>(object);
    // The reset shape, a pentagon, is one fixture.
    EXPECT_EQ(poly.GetFixtureCount(), 1);

    poly.SetPaths(Paths({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}));
    EXPECT_EQ(poly.GetFixtureCount(), 1);
    EXPECT_NEAR(TotalArea(poly), 4.0f, 1e-4f);

    // An L: convex parts that together cover it.
    poly.SetPaths(Paths({{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}}));
    EXPECT_GE(poly.GetFixtureCount(), 2);
    EXPECT_NEAR(TotalArea(poly), 5.0f, 1e-4f);
    EXPECT_TRUE(poly.OverlapPoint(Vector2f(0.5f, 2.5f)));
    EXPECT_TRUE(poly.OverlapPoint(Vector2f(2.5f, 0.5f)));
    EXPECT_FALSE(poly.OverlapPoint(Vector2f(2, 2)));

    // A hole stays empty under the odd winding rule.
    poly.SetPaths(Paths({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}}));
    EXPECT_NEAR(TotalArea(poly), 12.0f, 1e-3f);
    EXPECT_FALSE(poly.OverlapPoint(Vector2f(2, 2)));
    EXPECT_TRUE(poly.OverlapPoint(Vector2f(0.5f, 2)));
    EXPECT_EQ(poly.GetShapeState(), Collider2D::kShapesBuilt);

    // Collinear points: nothing, state 1.
    poly.SetPaths(Paths({{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}));
    EXPECT_EQ(poly.GetFixtureCount(), 0);
    EXPECT_EQ(poly.GetShapeState(), Collider2D::kShapeInputDegenerate);

    // A sliver next to a real part: the tiny part is refused, the square stays, state 2.
    poly.SetPaths(Paths({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{5, 0}, {5.03f, 0}, {5, 0.03f}}}));
    EXPECT_EQ(poly.GetFixtureCount(), 1);
    EXPECT_EQ(poly.GetShapeState(), Collider2D::kShapePartsDropped);

    // A point at (10000000, 0) drops its whole path.
    poly.SetPaths(Paths({{{0, 0}, {10000000, 0}, {0, 1}}, {{5, 5}, {6, 5}, {6, 6}}}));
    EXPECT_EQ(poly.GetFixtureCount(), 1);
    EXPECT_TRUE(poly.OverlapPoint(Vector2f(5.9f, 5.2f)));

    // A first path of two points builds nothing and leaves the state alone.
    poly.SetPaths(Paths({{{0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {1, 1}}}));
    EXPECT_EQ(poly.GetFixtureCount(), 0);
    EXPECT_EQ(poly.GetShapeState(), Collider2D::kShapesBuilt);

    // A box with a side under 0.05 keeps two corners after welding: refused.
    BoxCollider2D& thin = AddBox(MakeObject("thin"), Vector2f(1, 0.04f));
    EXPECT_EQ(thin.GetFixtureCount(), 0);
    EXPECT_EQ(thin.GetShapeState(), Collider2D::kShapeInputDegenerate);
}

TEST_F(Physics2DColliders, ValidationMirrorsTheLibrary)
{
    struct Case
    {
        std::vector<Vector2f> points;
        bool valid;
    };
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {0, 1}}, true},
        {{{0, 0}, {1, 0}}, false},                                // too few
        {{{0, 0}, {1, 0}, {0.02f, 0.02f}, {0, 1}}, true},         // the close point is welded
        {{{0, 0}, {0.04f, 0}, {0, 0.04f}}, false},                // all welded
        {{{0, 0}, {1, 0}, {2, 0}}, false},                        // no area
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}}, true},  // an inner point leaves the hull
        {std::vector<Vector2f>(9, Vector2f(0, 0)), false},        // too many
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidatePolygon2D(c.points.data(), int(c.points.size())), c.valid) << c.points.size();
}
