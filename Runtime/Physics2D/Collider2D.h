#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;
class PhysicsMaterial2D;
class Rigidbody2D;

// The common part of every 2D collider: which Box2D body its shapes belong to and where they sit on
// it, the fixtures with material and trigger flag, and their rebuild when the transform, the hierarchy
// or the enabled state changes. The concrete colliders only build shapes.
class Collider2D : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    // What the last shape build made.
    enum ShapeState
    {
        kShapesBuilt = 0,
        kShapeInputDegenerate = 1, // no fixture
        kShapePartsDropped = 2,    // some polygon parts were refused
    };

    explicit Collider2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Collider2D() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the fixtures on the body of GetRigidbodyAndMatrix (skipping the excluded rigid body).
    virtual void CreateShapes(Rigidbody2D* excluded) = 0;

    // Destroys the fixtures and builds them again when active and enabled.
    void Recreate(bool keepContacts, Rigidbody2D* excluded);
    // Destroys the fixtures; their contacts end as pending exits when kept (reported), else silently.
    void DestroyFixtures(bool keepContacts);
    // The body the fixtures go on and the matrix from collider space into that body's space.
    b2Body* GetRigidbodyAndMatrix(Rigidbody2D* excluded, Matrix4x4f& matrix) const;
    // The non-static body's rigid body, none for a collider on the ground body.
    Rigidbody2D* GetAttachedRigidbody() const;
    // True when the game object is active and a fixture's shape contains the world point.
    bool OverlapPoint(const Vector2f& point) const;

    void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetMaterial(PhysicsMaterial2D* material);
    int GetShapeState() const { return m_ShapeState; }
    int GetFixtureCount() const { return int(m_Fixtures.size()); }
    b2Fixture* GetFixture(int index) const { return m_Fixtures[size_t(index)]; }

    void TransformChanged(int mask);
    void LayersChanged();

protected:
    // The fixture definition every concrete collider starts from.
    static void InitializeFixtureDef(b2FixtureDef& def);
    // Fills the definition (material, density 1, trigger, this collider) and makes one fixture from its
    // shape, or one per listed shape, all on the body.
    void CreateFixtures(b2FixtureDef& def, b2Body* body, b2Shape* const* shapes, int shapeCount);
    void SetShapeState(int state) { m_ShapeState = state; }

    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger = false;

private:
    int m_ShapeState = kShapesBuilt;
    DynamicArray<b2Fixture*> m_Fixtures{kMemDynamicArray};
};
