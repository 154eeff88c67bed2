/*
 * Puts a collider's shapes into the Box2D world as fixtures and replaces them when a value or the
 * transform changes. Fixtures go on the collider's own rigidbody, else on the nearest ancestor's,
 * else on the shared ground body. A change leads to Recreate, which runs DestroyFixtures and then
 * CreateShapes, while CreateFixtures adds the new fixtures to m_Fixtures. That list is the record
 * of what exists: all its entries sit on one body, and an empty list means the collider is not in
 * the world. The collision listener is told before fixtures go, so that its records do not outlive
 * them.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include <cmath>

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->TransformChanged(data.GetInt());
}

void HandleLayersChanged(Object* receiver, int, MessageData&) { static_cast<Collider2D*>(receiver)->LayersChanged(); }

// Takes radians; the half angle is what a quaternion needs, so pi / 2 gives (0, 0, 0.7071,
// 0.7071).
Quaternionf ZRotation(float angle) { return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)); }

// The excluded body counts as absent, which lets fixtures be rebuilt elsewhere while that
// component is still on its object.
bool HasUsableBody(const Rigidbody2D* body, const Rigidbody2D* excluded)
{
    return body != nullptr && body != excluded && body->GetBody() != nullptr && body->GetGameObjectPtr() != nullptr &&
           body->GetGameObjectPtr()->IsActive();
}
} // namespace

void Collider2D::RegisterClass()
{
    // Abstract with pure virtual members: no factory can be named.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(Collider2D)), &ProduceAbstractObject,
                          kAbstractClass);
}

Collider2D::Collider2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

// Without a world the fixture pointers are left alone, since Box2D frees fixtures together with
// their world.
Collider2D::~Collider2D()
{
    // Normally gone with the deactivation; a collider destroyed with fixtures still on a body lets go of them.
    if (!m_Fixtures.empty() && GetPhysics2DWorld() != nullptr)
        DestroyFixtures(false);
    // No record may name a collider that is gone.
    GetCollisionListener2D().ForgetCollider(this);
}

void Collider2D::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnLayersChanged, &HandleLayersChanged, 0);
}

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Collider2D)

void Collider2D::Reset()
{
    // Only the fields change below; fixtures already built keep their old friction and sensor flag
    // until the next Recreate.
    Super::Reset();
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
}

void Collider2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (mode & 1)
        CheckConsistency();
    // Must be read before the base call, which can add the collider to the manager and so build
    // its shapes. Comparing before and after avoids building them twice.
    const bool wasAdded = IsAddedToManager();
    Super::AwakeFromLoad(mode);
    // Joining the manager just built the shapes from the current values.
    const bool builtNow = !wasAdded && IsAddedToManager();
    GameObject* gameObject = GetGameObjectPtr();
    // Only the animated mode keeps the contacts; the other two end them silently.
    if (!builtNow && gameObject != nullptr && gameObject->IsActive() && (mode == 0 || mode == 4 || mode == kAwakeFromLoadAnimated))
        Recreate(mode == kAwakeFromLoadAnimated, nullptr);
}

void Collider2D::Deactivate(int mode)
{
    Super::Deactivate(mode);
    DestroyFixtures(false);
    GetCollisionListener2D().ForgetCollider(this);
}

void Collider2D::AddToManager()
{
    // Fixtures that already exist are kept; creating again would append a second set to the same
    // list.
    if (m_Fixtures.empty())
        CreateShapes(nullptr);
}

void Collider2D::RemoveFromManager() { DestroyFixtures(false); }

// Rebuilds the fixtures on whichever body is now found, leaving out the excluded one. A disabled
// collider or an inactive object ends up with none, and disabling also overrides keepContacts, so
// its contacts end silently.
void Collider2D::Recreate(bool keepContacts, Rigidbody2D* excluded)
{
    DestroyFixtures(GetEnabled() && keepContacts);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive() && GetEnabled())
        CreateShapes(excluded);
}

void Collider2D::DestroyFixtures(bool keepContacts)
{
    if (!m_Fixtures.empty())
    {
        // Has to come before the loop: Box2D ends the contacts of a fixture as it destroys it, and
        // the listener must already know how to treat them.
        GetCollisionListener2D().ForgetCollidersContacts(this, keepContacts ? kContactExitPending : kContactEndedSilently);
        // Kept aside because the list is empty by the time the rigidbody needs its mass worked out
        // again.
        b2Body* body = m_Fixtures[0]->GetBody();
        for (b2Fixture* fixture : m_Fixtures)
            fixture->GetBody()->DestroyFixture(fixture);
        m_Fixtures.clear();
        if (Rigidbody2D* rigidbody = GetBodyRigidbody(body))
            rigidbody->RecalculateMassData();
    }
    m_ShapeState = kShapesBuilt;
}

// Sets the base values for a new definition. CreateFixtures later replaces friction, restitution,
// density and sensor flag, but leaves the filter as set here: with group 0 and a full mask, the
// bits alone exclude no category.
void Collider2D::InitializeFixtureDef(b2FixtureDef& def)
{
    def = b2FixtureDef();
    def.friction = 0.2f;
    def.restitution = 0.0f;
    def.density = 0.0f;
    def.isSensor = false;
    def.filter.categoryBits = 1;
    def.filter.maskBits = 0xFFFF;
    def.filter.groupIndex = 0;
}

// Adds one fixture per given shape, or a single one from the def.shape already set by the caller
// when shapes is null. Fixtures are appended, so old ones must be destroyed first. Without a body,
// or when inactive or disabled, it adds nothing.
void Collider2D::CreateFixtures(b2FixtureDef& def, b2Body* body, b2Shape* const* shapes, int shapeCount)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (body == nullptr || gameObject == nullptr || !gameObject->IsActive() || !GetEnabled())
        return;
    // These values hold only when neither the collider nor the settings name a material. They are
    // copied into the fixtures, so a later edit of a material shows only after a rebuild.
    float friction = 0.4f, bounciness = 0.0f;
    if (const PhysicsMaterial2D* material = m_Material)
    {
        friction = material->friction;
        bounciness = material->bounciness;
    }
    else if (const Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        if (const PhysicsMaterial2D* fallback = settings->m_DefaultMaterial)
        {
            friction = fallback->friction;
            bounciness = fallback->bounciness;
        }
    def.friction = friction;
    def.restitution = bounciness;
    def.restitutionThreshold = GetPhysics2DRunValues().velocityThreshold;
    def.density = 1.0f;
    // The way back from a fixture to its collider; it is a raw pointer, so no fixture may outlive
    // this object.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.isSensor = m_IsTrigger;
    if (shapes == nullptr)
        m_Fixtures.push_back(body->CreateFixture(&def));
    else
        for (int i = 0; i < shapeCount; ++i)
        {
            // Box2D copies the shape, so the caller keeps ownership of the array and its shapes.
            def.shape = shapes[i];
            m_Fixtures.push_back(body->CreateFixture(&def));
        }
    // Box2D resets the body's mass on each CreateFixture with a positive density, so the
    // rigidbody's own calculation has to follow the last one.
    if (Rigidbody2D* rigidbody = GetBodyRigidbody(body))
        rigidbody->RecalculateMassData();
}

// Picks the body for the fixtures and fills matrix with the transform from collider space to that
// body's space.
b2Body* Collider2D::GetRigidbodyAndMatrix(Rigidbody2D* excluded, Matrix4x4f& matrix) const
{
    GameObject& gameObject = GetGameObject();
    Transform& transform = gameObject.GetTransform();
    Matrix4x4f localToWorld = transform.GetLocalToWorldMatrix();

    auto* own = static_cast<Rigidbody2D*>(gameObject.FindComponentExactClassID(ClassID(Rigidbody2D)));
    if (HasUsableBody(own, excluded))
    {
        // The body's own rotation is taken out; the scale stays.
        matrix.SetTR(Vector3f(0, 0, 0), ZRotation(-ZAngleOfRotation(transform.GetRotation())));
        // The body sits at this object's position, so the offset must go. An object at (5, 3),
        // turned 30 degrees and scaled by 2, is left with the scale alone: local (1, 0) becomes
        // (2, 0).
        localToWorld.Get(0, 3) = localToWorld.Get(1, 3) = localToWorld.Get(2, 3) = 0.0f;
        matrix *= localToWorld;
        return own->GetBody();
    }
    for (Transform* parent = transform.GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        GameObject* parentObject = parent->GetGameObjectPtr();
        if (parentObject == nullptr)
            continue;
        auto* body = static_cast<Rigidbody2D*>(parentObject->FindComponentExactClassID(ClassID(Rigidbody2D)));
        // An unusable body does not end the search; the next ancestor is tried.
        if (!HasUsableBody(body, excluded))
            continue;
        Vector3f position;
        Quaternionf rotation;
        parent->GetPositionAndRotation(position, rotation);
        // Only position and z rotation are inverted, so the ancestor's scale stays in the shape.
        // With an unrotated parent at (10, 0) and the collider at (12, 0), the offset is (2, 0).
        matrix.SetTRInverse(position, ZRotation(ZAngleOfRotation(rotation)));
        matrix *= localToWorld;
        return body->GetBody();
    }
    // On the ground body the shapes are given in world coordinates.
    matrix = localToWorld;
    return GetPhysics2DGroundBody();
}

// Answers from the fixtures, not the hierarchy: null while there are none, and null on a static
// body.
Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    if (m_Fixtures.empty())
        return nullptr;
    b2Body* body = m_Fixtures[0]->GetBody();
    return body->GetType() != b2_staticBody ? GetBodyRigidbody(body) : nullptr;
}

// The point is in world coordinates, and a hit on one fixture is enough.
bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    for (b2Fixture* fixture : m_Fixtures)
        if (fixture->TestPoint(b2Vec2(point.x, point.y)))
            return true;
    return false;
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (m_IsTrigger == trigger)
        return;
    m_IsTrigger = trigger;
    Recreate(true, nullptr);
}

void Collider2D::SetMaterial(PhysicsMaterial2D* material)
{
    m_Material = PPtr<PhysicsMaterial2D>(material);
    // Runs even for the same material, which brings values edited since the last build into the
    // fixtures.
    Recreate(true, nullptr);
}

void Collider2D::TransformChanged(int mask)
{
    // Moves made while the manager has transform messages switched off must not rebuild the
    // fixtures.
    Physics2DManager* manager = GetPhysics2DManager();
    if (!IsAddedToManager() || (manager != nullptr && !manager->GetTransformMessagesEnabled()))
        return;
    // A new parent matters only if it changes the rigidbody that holds the fixtures; otherwise the
    // mask test below decides. The return keeps a reparenting that also moved the object from
    // rebuilding twice.
    if ((mask & Transform::kParentChanged) &&
        GetAttachedRigidbody() != Rigidbody2D::FindRigidbody(GetGameObjectPtr(), nullptr))
    {
        Recreate(true, nullptr);
        return;
    }
    if (mask & (Transform::kPositionChanged | Transform::kRotationChanged | Transform::kScaleChanged))
        Recreate(true, nullptr);
}

// Makes Box2D filter the existing contacts again. The fixtures are not rebuilt, as their
// definition holds nothing taken from the layer.
void Collider2D::LayersChanged()
{
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
}
