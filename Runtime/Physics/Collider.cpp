/*
 * Keeps a collider component's kit shape in step with its game object. A shape exists only while
 * the object is active and the collider enabled; it sits on the actor of the nearest active
 * Rigidbody, on the object itself or an ancestor, or else on a static actor made for it alone.
 * FinalizeCreate completes a descriptor its caller has begun and makes the shape, and Cleanup
 * undoes that. Much of the rest branches on whether the shape's actor is dynamic: a dynamic one
 * takes poses relative to the body, a static one takes world poses.
 */
#include "Runtime/Physics/Collider.h"

#include <cmath>

#include "Foundation/Logging/LogAssert.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ObjectTransfer.h"

using namespace PhysicsKit;

namespace
{
void HandleLayersChanged(Object* receiver, int, MessageData&) { static_cast<Collider*>(receiver)->LayersChanged(); }
void HandleForceRecreate(Object* receiver, int, MessageData&) { static_cast<Collider*>(receiver)->ForceRecreate(); }
void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    // The integer is the change mask, which is why this handler is registered with
    // kMessageParamInt.
    static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
}

bool Finite(float v) { return std::isfinite(v); }

// No material, or an index of zero or below, gives 0. Without the test, an index of -1 would wrap
// to 65535 in the cast.
uint16_t MaterialIndexOf(const PPtr<PhysicMaterial>& reference)
{
    PhysicMaterial* material = reference;
    return material != nullptr && material->GetMaterialIndex() > 0 ? uint16_t(material->GetMaterialIndex()) : 0;
}
} // namespace

// One infinite or NaN number among the seven is enough to reject a pose.
bool IsFinitePose(const KitPose& p)
{
    return Finite(p.position.x) && Finite(p.position.y) && Finite(p.position.z) && Finite(p.rotation.x) &&
           Finite(p.rotation.y) && Finite(p.rotation.z) && Finite(p.rotation.w);
}

void Collider::RegisterClass()
{
    // Abstract with pure virtual members: no factory can be named.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    // This call names the base class as parent, so the base's record is ensured first.
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(Collider)), &ProduceAbstractObject,
                          kAbstractClass);
}

Collider::Collider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

// Cleanup returns at once when there is no shape, so it does no harm after an earlier Deactivate.
Collider::~Collider() { Cleanup(); }

void Collider::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnLayersChanged, &HandleLayersChanged, 0);
    GameObject::RegisterMessageHandler(kClassID, kForceRecreateCollider, &HandleForceRecreate, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The field is in the data only for types that support a material, so SupportsMaterial must
    // answer the same when reading as when writing.
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", 2048);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", 2048);
    transfer.Transfer(m_Enabled, "m_Enabled", 257);
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Collider)

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    // This also covers a collider that had a shape and was then loaded as disabled: the shape
    // goes.
    if (gameObject == nullptr || !gameObject->IsActive() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    // A shape that outlived the load still holds the old settings, so they are pushed to it. A
    // shape made below gets them from FinalizeCreate instead.
    if (m_Shape != nullptr)
    {
        // SetMaterial logs an error for types without material support, hence the test.
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfActiveAndEnabled();
}

void Collider::Deactivate(int mode)
{
    (void)mode;
    Cleanup();
}

// Finds the body the collider should belong to: its own object's first, then the nearest
// ancestor's, passing over inactive objects and the ignored body. With bodies on parent P and
// grandparent G, the result is P, or G when P is ignored.
Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignored) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    Rigidbody* own = gameObject->QueryComponent<Rigidbody>();
    if (own != nullptr && own != ignored && gameObject->IsActive())
        return own;
    for (Transform* parent = gameObject->GetTransform().GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        GameObject& ancestor = parent->GetGameObject();
        Rigidbody* body = ancestor.QueryComponent<Rigidbody>();
        if (body != nullptr && body != ignored && ancestor.IsActive())
            return body;
    }
    return nullptr;
}

// Gives the body the shape sits on now, which can differ from what FindAttachedRigidbody finds
// after a change of parents; TransformChanged compares the two. The user data of a dynamic actor
// is taken to be its Rigidbody.
Rigidbody* Collider::GetAttachedRigidbody() const
{
    if (m_Shape == nullptr || !m_Shape->GetActor().IsDynamic())
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->GetActor().GetUserData());
}

// Leaves an existing shape alone. The result is still null when the collider is inactive or
// disabled, or when creation fails.
KitShape* Collider::CreateIfActiveAndEnabled()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (m_Shape == nullptr && gameObject != nullptr && gameObject->IsActive() && m_Enabled)
        CreateShape(nullptr);
    return m_Shape;
}

// Builds the shape as if the given body were not there, so the collider goes to a body further up
// or to a static actor.
void Collider::RecreateIgnoring(Rigidbody* body)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive() && m_Enabled)
        CreateShape(body);
}

// Unlike ReCreate, this also acts when there is no shape yet, for example after a failed creation.
void Collider::ForceRecreate()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive() && m_Enabled)
        CreateShape(nullptr);
}

void Collider::SetMaterial(PhysicMaterial* material)
{
    if (!SupportsMaterial())
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Setting the Material property is not supported for Colliders of type %s.",
                            GetClassName());
    m_Material = material;
    // The shape holds just an index, so a new material needs no rebuild.
    if (m_Shape != nullptr)
        m_Shape->SetMaterialIndex(MaterialIndexOf(m_Material));
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without a manager, rays are taken to hit triggers. Raycasting is switched off only for a
    // trigger while the manager says rays pass through them, the same rule FinalizeCreate applies.
    const bool raycastsHitTriggers = manager == nullptr || manager->GetRaycastsHitTriggers();
    m_Shape->SetFlag(kShapeTriggerBits, trigger);
    m_Shape->SetFlag(kShapeDisableRaycasting, trigger && !raycastsHitTriggers);
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassFromShapes();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // The new value must be stored before CreateIfActiveAndEnabled reads it. When disabling, that
    // call does nothing and Cleanup has already removed the shape.
    m_Enabled = enabled;
    Cleanup();
    CreateIfActiveAndEnabled();
}

AABB Collider::GetBounds()
{
    if (m_Shape != nullptr)
    {
        const KitBounds bounds = m_Shape->GetWorldBounds();
        return AABB(ToEngine(bounds.center), ToEngine(bounds.extents));
    }
    GameObject* gameObject = GetGameObjectPtr();
    // Without a shape the answer is a box of zero size at the object's position, or at the origin
    // without an object.
    return AABB(gameObject != nullptr ? gameObject->GetTransform().GetPosition() : Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    KitShape* shape = m_Shape;
    // The member is cleared first, and the skeleton and actor are read while the shape still
    // exists, because the release below ends it.
    m_Shape = nullptr;
    KitCCDSkeleton* skeleton = shape->GetCCDSkeleton();
    KitActor& actor = shape->GetActor();
    // A dynamic actor belongs to the Rigidbody and may carry other shapes, so it loses just this
    // one. A static actor was made for this shape alone and goes with it.
    if (actor.IsDynamic())
        actor.ReleaseShape(*shape);
    else
        actor.GetScene().ReleaseActor(actor);
    // The skeleton is released separately, and only after the shape that referred to it is gone.
    if (skeleton != nullptr && GetPhysicsSDK() != nullptr)
        GetPhysicsSDK()->ReleaseCCDSkeleton(*skeleton);
}

void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    CreateShape(nullptr);
}

bool Collider::GetRelativePose(Transform& colliderTransform, Transform& bodyTransform, KitPose& pose)
{
    // A collider on the body's own object has no offset, so the identity is given directly, free
    // of rounding.
    if (&colliderTransform == &bodyTransform)
    {
        pose = KitPose{};
        return true;
    }
    return RelativeCentrePose(Vector3f(0, 0, 0), Quaternionf::identity(), bodyTransform, pose);
}

// The world pose of a shape whose centre and turn are given in the object's own space.
KitPose Collider::CentrePose(const Vector3f& centre, const Quaternionf& local)
{
    Transform& transform = GetGameObject().GetTransform();
    return MakeKitPose(transform.TransformPoint(centre), transform.GetRotation() * local);
}

bool Collider::RelativeCentrePose(const Vector3f& centre, const Quaternionf& local, Transform& bodyTransform, KitPose& pose)
{
    const KitPose world = CentrePose(centre, local);
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.GetPositionAndRotation(bodyPosition, bodyRotation);
    // The conjugate equals the inverse only for a unit quaternion, hence the normalizing. Example:
    // body at (10, 0, 0) turned 90 degrees about z, shape at (10, 5, 0): the offset (0, 5, 0)
    // turned back gives the local position (5, 0, 0).
    const Quaternionf inverse = Conjugate(Normalize(bodyRotation));
    pose.position = ToKit(RotateVectorByQuat(inverse, ToEngine(world.position) - bodyPosition));
    pose.rotation = ToKit(inverse * ToEngine(world.rotation));
    // The pose has been written by now, so callers must not use it when the result is false.
    if (!IsFinitePose(pose))
    {
        ZANTH_LOG_ERROR("Invalid parameter because it was infinity or nan.");
        return false;
    }
    return true;
}

void Collider::FetchCentrePose(const Vector3f& centre, const Quaternionf& local)
{
    // A shape on a dynamic actor is placed relative to its body, so a world pose is set only on
    // static ones.
    if (m_Shape == nullptr || m_Shape->GetActor().IsDynamic())
        return;
    const KitPose pose = CentrePose(centre, local);
    // A pose that is not finite is dropped, and the shape stays where it was.
    if (IsFinitePose(pose))
        m_Shape->SetGlobalPose(pose);
}

void Collider::FetchPoseFromTransform() { FetchCentrePose(Vector3f(0, 0, 0), Quaternionf::identity()); }

void Collider::TransformChanged(int mask)
{
    // With bit 0x20 in the mask, the body the shape sits on is compared with the one it should
    // have now. A mismatch, such as after moving under a new parent with a Rigidbody, rebuilds the
    // shape on the right actor.
    if (m_Shape != nullptr && (mask & 0x20) && GetAttachedRigidbody() != FindAttachedRigidbody(nullptr))
        ReCreate();
}

void Collider::MoveShape(int mask, bool updateMass)
{
    if (m_Shape == nullptr)
        return;
    if (m_Shape->GetActor().IsDynamic())
    {
        Rigidbody* body = GetAttachedRigidbody();
        KitPose pose;
        if (body != nullptr && GetRelativePose(GetGameObject().GetTransform(), body->GetGameObject().GetTransform(), pose))
            m_Shape->SetLocalPose(pose);
        // When the body is on this same object, moving it carries the shape along and leaves the
        // mass distribution alone, so bit 31 or bit 3 of the mask is needed to update it. With the
        // body on another object, the shape may have shifted against it.
        if (updateMass && body != nullptr &&
            (body->GetGameObjectPtr() != GetGameObjectPtr() || (uint32_t(mask) & 0x80000008u) != 0))
            body->UpdateMassFromShapes();
    }
    else
        FetchPoseFromTransform();
    if (mask & 8)
        ScaleChanged();
}

void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    if (m_Shape == nullptr || m_Shape->GetActor().IsDynamic())
        return;
    // Bit 0 wins over bit 1: mask 3 gives group 2, mask 2 gives group 1, mask 4 gives group 0.
    m_Shape->GetActor().SetGroup((mask & 1u) ? 2 : (mask & 2u) ? 1 : 0);
}

void Collider::LayersChanged()
{
    // The layer goes into the shape's group, which is separate from the actor's group set in
    // SupportedMessagesDidChange.
    if (m_Shape != nullptr)
        m_Shape->SetGroup(uint16_t(GetGameObject().GetLayer()));
}

void Collider::UpdateCCDSkeleton()
{
    if (m_Shape == nullptr || !m_Shape->GetActor().IsDynamic())
        return;
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr || body->GetActor() == nullptr || GetPhysicsSDK() == nullptr)
        return;
    KitCCDSkeleton* old = m_Shape->GetCCDSkeleton();
    // Nothing to remove and nothing wanted.
    if (old == nullptr && body->m_CollisionDetection == 0)
        return;
    // The shape gets its new skeleton, or null, before the old one is released, so it does not
    // point at a released one.
    m_Shape->SetCCDSkeleton(body->m_CollisionDetection != 0 ? CreateCCDSkeleton(0.5f) : nullptr);
    if (old != nullptr)
        GetPhysicsSDK()->ReleaseCCDSkeleton(*old);
}

// Takes a descriptor begun by the caller and adds flags, owner, material and layer. The shape then
// goes onto the attached body or a new static actor; on each early return m_Shape is left as it
// was.
void Collider::FinalizeCreate(KitShapeDesc& desc, bool applyMaterial, Rigidbody* ignored)
{
    KitScene* scene = GetMainPhysicsScene();
    if (scene == nullptr)
        return;
    if (m_IsTrigger)
    {
        desc.shapeFlags |= kShapeTriggerBits;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (manager != nullptr && !manager->GetRaycastsHitTriggers())
            desc.shapeFlags |= kShapeDisableRaycasting;
    }
    Rigidbody* body = FindAttachedRigidbody(ignored);
    // Lets code holding the kit shape find its way back to this component.
    desc.userData = this;
    if (applyMaterial)
        desc.materialIndex = MaterialIndexOf(m_Material);
    desc.group = uint16_t(GetGameObject().GetLayer());
    // Checked before any actor is created, so bad parameters leave nothing behind in the scene.
    if (!desc.IsValid())
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(),
                            "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.");
        return;
    }
    if (body != nullptr)
    {
        if (body->m_CollisionDetection != 0)
        {
            desc.ccdSkeleton = CreateCCDSkeleton(0.5f);
            // Any nonzero mode gets a skeleton; mode 2 also raises the dynamic-dynamic flag.
            if (body->m_CollisionDetection == 2)
                desc.shapeFlags |= kShapeDynamicDynamicCCD;
        }
        // The body may not have its actor yet, and the shape needs one to be created on.
        body->CreateActor(true);
        KitActor* actor = body->GetActor();
        if (actor == nullptr)
        {
            ZANTH_LOG_ERROR_FOR(GetInstanceID(),
                                "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?");
            return;
        }
        KitPose pose;
        if (!GetRelativePose(GetGameObject().GetTransform(), body->GetGameObject().GetTransform(), pose))
            return;
        desc.localPose = pose;
        m_Shape = actor->CreateShape(desc);
        // Triggers and raycast colliders do not change the body's mass distribution. For others it
        // is worked out anew, with the actor's present mass passed in.
        if (m_Shape != nullptr && !m_IsTrigger && GetClassID() != ClassID(RaycastCollider))
            actor->UpdateMassFromShapes(0.0f, actor->GetMass());
        return;
    }
    KitActorDesc actorDesc;
    actorDesc.shapes.push_back(desc);
    actorDesc.userData = nullptr;
    KitActor* actor = scene->CreateActor(actorDesc);
    // An actor that came back without its shape counts as a failure too.
    if (actor == nullptr || actor->GetShapeCount() == 0)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?");
        return;
    }
    // The descriptor held a single shape, so it is at index 0.
    m_Shape = actor->GetShape(0);
    // The actor was described without a pose, so it is placed now. m_Shape must be set first,
    // because both this call and the next return early without it.
    FetchPoseFromTransform();
    SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
}
