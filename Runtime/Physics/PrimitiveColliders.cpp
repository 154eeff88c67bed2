/*
 * Each collider here keeps its size and centre in local units, turns them into kit dimensions with
 * the transform's world scale, and pushes them into its kit shape. CreateShape fills a description
 * from the current fields and hands it to FinalizeCreate. The setters store the field first and
 * touch the shape only if one exists, so values set earlier are picked up at creation. Size
 * changes go straight to the shape, while centre and direction changes go through TransformChanged
 * to MoveShape.
 */
#include "Runtime/Physics/PrimitiveColliders.h"

#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Serialize/ObjectTransfer.h"

using namespace PhysicsKit;

namespace
{
// Floor for world radii, heights and lengths, so a zero scale still gives the kit a positive
// dimension.
constexpr float kMinSize = 1e-5f;

// Components can be negative under a mirrored transform, which is why the size calculations take
// absolute values.
Vector3f LossyScale(const Collider& collider) { return collider.GetGameObject().GetTransform().GetWorldScaleLossy(); }

// Three indices make one triangle, so the box's 36 indices are passed as 12 triangles. Returns
// null when there is no SDK.
KitCCDSkeleton* MakeSkeleton(const std::vector<KitVec3>& points, const std::vector<uint32_t>& indices)
{
    KitSDK* sdk = GetPhysicsSDK();
    return sdk != nullptr ? sdk->CreateCCDSkeleton(points.data(), int(points.size()), indices.data(), int(indices.size() / 3), 0)
                          : nullptr;
}

// Quarter and half turns that put the kit's Y capsule along X, Y or Z.
Quaternionf DirectionRotation(int direction)
{
    // Sine and cosine of 45 degrees, which makes a quarter turn in a quaternion.
    const float h = 0.70710677f;
    switch (direction)
    {
    case 0:
        return Quaternionf(0, 0, h, h);
    case 2:
        return Quaternionf(h, 0, 0, h);
    // Direction 1 and any unlisted value land here. Turning Y half way round to -Y changes nothing
    // for a capsule, whose two ends are alike.
    default:
        return Quaternionf(1, 0, 0, 0);
    }
}

// Called after a size change, since the body's mass data is worked out from its shapes. A collider
// without a body needs nothing.
void UpdateBodyMass(Collider& collider)
{
    if (Rigidbody* body = collider.GetAttachedRigidbody())
        body->UpdateMassFromShapes();
}
} // namespace

// ---------------------------------------------------------------- box

void BoxCollider::RegisterClass() { RegisterObjectClass<BoxCollider>(kConcreteClass); }

// Moves only the fields; an existing shape learns of loaded values when AwakeFromLoad runs the
// setters.
template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size", 2048);
    transfer.Transfer(m_Center, "m_Center");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(BoxCollider)

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

void BoxCollider::SmartReset()
{
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetObjectLocalAABB(GetGameObject(), bounds))
    {
        // Bounds store half sizes, so an extent of (1, 2, 0.5) becomes a size of (2, 4, 1). With
        // no game object or no bounds, the box falls back to a unit cube.
        m_Size = bounds.m_Extent * 2.0f;
        m_Center = bounds.m_Center;
    }
    else
    {
        m_Size = Vector3f(1, 1, 1);
        m_Center = Vector3f(0, 0, 0);
    }
}

// If a shape already exists, the loaded fields are run through the setters to bring it up to date
// before the base class wakes.
void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

// Halves and scales each axis on its own: size (2, 1, 1) under scale (-3, 1, 1) gives (3, 0.5,
// 0.5).
Vector3f BoxCollider::GetWorldExtents() const
{
    const Vector3f s = LossyScale(*this);
    return Vector3f(std::fabs(s.x * m_Size.x * 0.5f), std::fabs(s.y * m_Size.y * 0.5f), std::fabs(s.z * m_Size.z * 0.5f));
}

void BoxCollider::CreateShape(Rigidbody* ignored)
{
    Cleanup();
    KitShapeDesc desc;
    desc.type = KitShapeType::kBox;
    desc.boxHalfExtents = ToKit(GetWorldExtents());
    FinalizeCreate(desc, true, ignored);
}

// m_Size is unchanged here; only the world extents derived from it are new, and the CCD skeleton
// is built from those, so it is refreshed after the shape.
void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->SetBoxHalfExtents(ToKit(GetWorldExtents()));
    UpdateCCDSkeleton();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    // Must be stored before GetWorldExtents runs below, because that reads m_Size.
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetBoxHalfExtents(ToKit(GetWorldExtents()));
    UpdateBodyMass(*this);
    UpdateCCDSkeleton();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The centre is part of the shape's pose, not of its dimensions, so this takes the same route
    // as a moved transform.
    if (m_Shape != nullptr)
        TransformChanged(int(0x80000003u));
}

// The collider's own transform is not needed: m_Center and the body's transform are handed on,
// with no extra rotation for a box.
bool BoxCollider::GetRelativePose(Transform&, Transform& bodyTransform, KitPose& pose)
{
    return RelativeCentrePose(m_Center, Quaternionf::identity(), bodyTransform, pose);
}

void BoxCollider::FetchPoseFromTransform() { FetchCentrePose(m_Center, Quaternionf::identity()); }

void BoxCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    MoveShape(mask, true);
}

KitCCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    const Vector3f h = GetWorldExtents() * scale;
    const float b = h.x, c = h.y, d = h.z;
    // The corner's index encodes its signs: 4 means -x, 2 means +y and 1 means +z, so corner 6 is
    // (-b, c, -d). The triangle list depends on this order.
    const std::vector<KitVec3> points = {{b, -c, -d}, {b, -c, d}, {b, c, -d}, {b, c, d}, {-b, -c, -d}, {-b, -c, d}, {-b, c, -d}, {-b, c, d}};
    // Two triangles for each of the six faces; the first six indices cover the +x face.
    const std::vector<uint32_t> indices = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                           4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    return MakeSkeleton(points, indices);
}

// ---------------------------------------------------------------- sphere

void SphereCollider::RegisterClass() { RegisterObjectClass<SphereCollider>(kConcreteClass); }

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_Center, "m_Center");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(SphereCollider)

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

void SphereCollider::SmartReset()
{
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetObjectLocalAABB(GetGameObject(), bounds))
    {
        // Takes the largest half extent, so (1, 2, 0.5) gives a radius of 2. The sphere reaches
        // every face of the bounds, though corners may stick out.
        m_Radius = std::max(bounds.m_Extent.x, std::max(bounds.m_Extent.y, bounds.m_Extent.z));
        m_Center = bounds.m_Center;
    }
    else
    {
        m_Radius = 0.5f;
        m_Center = Vector3f(0, 0, 0);
    }
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

// A sphere cannot stretch, so the axis with the largest absolute scale decides: radius 0.5 under
// scale (1, -4, 2) gives 2.
float SphereCollider::GetWorldRadius() const
{
    const Vector3f s = LossyScale(*this);
    const float largest = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    return std::max(std::fabs(m_Radius * largest), kMinSize);
}

void SphereCollider::CreateShape(Rigidbody* ignored)
{
    Cleanup();
    KitShapeDesc desc;
    desc.type = KitShapeType::kSphere;
    desc.radius = GetWorldRadius();
    FinalizeCreate(desc, true, ignored);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetWorldRadius());
    UpdateCCDSkeleton();
}

// The world radius feeds the shape, the body's mass and the CCD skeleton, so all three are
// refreshed, in that order.
void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetWorldRadius());
    UpdateBodyMass(*this);
    UpdateCCDSkeleton();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(int(0x80000003u));
}

bool SphereCollider::GetRelativePose(Transform&, Transform& bodyTransform, KitPose& pose)
{
    return RelativeCentrePose(m_Center, Quaternionf::identity(), bodyTransform, pose);
}

void SphereCollider::FetchPoseFromTransform() { FetchCentrePose(m_Center, Quaternionf::identity()); }

void SphereCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    MoveShape(mask, true);
}

// The shape's radius already includes the world scale and serves directly as the half extent on
// each axis. Without a shape the base class answers.
AABB SphereCollider::GetBounds()
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const float r = m_Shape->GetRadius();
    return AABB(GetGameObject().GetTransform().TransformPoint(m_Center), Vector3f(r, r, r));
}

KitCCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    const float a = GetWorldRadius() * scale;
    // Six points on the axes form an octahedron whose corners lie on the scaled sphere; the
    // indices below give its eight faces.
    const std::vector<KitVec3> points = {{0, -a, 0}, {-a, 0, 0}, {0, 0, -a}, {a, 0, 0}, {0, 0, a}, {0, a, 0}};
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    return MakeSkeleton(points, indices);
}

// ---------------------------------------------------------------- capsule

void CapsuleCollider::RegisterClass() { RegisterObjectClass<CapsuleCollider>(kConcreteClass); }

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_Height, "m_Height", 2048);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(CapsuleCollider)

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

void CapsuleCollider::SmartReset()
{
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetObjectLocalAABB(GetGameObject(), bounds))
    {
        // Measured for an upright capsule: extents of (1, 2, 0.5) give radius 1 and a total height
        // of 4, caps included.
        m_Radius = std::max(bounds.m_Extent.x, bounds.m_Extent.z);
        m_Height = 2.0f * bounds.m_Extent.y;
        m_Center = bounds.m_Center;
    }
    else
    {
        m_Radius = 0.5f;
        m_Height = 1.0f;
        m_Center = Vector3f(0, 0, 0);
    }
}

void CapsuleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        // m_Direction has no dimension to push; it takes effect only through the rotation in the
        // pose.
        TransformChanged(int(0x80000000u));
    }
    Super::AwakeFromLoad(mode);
}

// Only x and z scale the radius, since y scales the height. The larger of the two wins because the
// cross-section must stay round.
float CapsuleCollider::GetWorldRadius() const
{
    const Vector3f s = LossyScale(*this);
    return std::max(m_Radius * std::max(std::fabs(s.x), std::fabs(s.z)), kMinSize);
}

// m_Height spans the whole capsule, while the kit wants the part between the cap centres, so two
// radii come off. Height 2 and radius 0.5 under scale (1, 3, 1) give 6 - 1 = 5. When the caps use
// up the height, as with height 1 and radius 0.5 unscaled, the result is kMinSize and the shape is
// nearly a sphere.
float CapsuleCollider::GetWorldHeight() const
{
    const Vector3f s = LossyScale(*this);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    return std::max(std::max(std::fabs(m_Height * s.y), kMinSize) - 2.0f * r, kMinSize);
}

Quaternionf CapsuleCollider::GetDirectionRotation() const { return DirectionRotation(m_Direction); }

void CapsuleCollider::CreateShape(Rigidbody* ignored)
{
    Cleanup();
    KitShapeDesc desc;
    desc.type = KitShapeType::kCapsule;
    desc.radius = GetWorldRadius();
    desc.height = GetWorldHeight();
    FinalizeCreate(desc, true, ignored);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetWorldRadius());
    m_Shape->SetHeight(GetWorldHeight());
    UpdateCCDSkeleton();
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetRadius(GetWorldRadius());
    // The height has to follow the radius because the caps are subtracted from it: at unit scale
    // and height 3, going from radius 0.5 to 1 shrinks the kit height from 2 to 1.
    m_Shape->SetHeight(GetWorldHeight());
    UpdateBodyMass(*this);
    UpdateCCDSkeleton();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    // The radius does not depend on m_Height, so it is not sent again.
    m_Shape->SetHeight(GetWorldHeight());
    UpdateBodyMass(*this);
    UpdateCCDSkeleton();
}

// Turning the capsule leaves its radius and height alone; GetDirectionRotation brings the new axis
// into the pose.
void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    if (m_Shape != nullptr)
        TransformChanged(int(0x80000002u));
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(int(0x80000003u));
}

bool CapsuleCollider::GetRelativePose(Transform&, Transform& bodyTransform, KitPose& pose)
{
    return RelativeCentrePose(m_Center, GetDirectionRotation(), bodyTransform, pose);
}

void CapsuleCollider::FetchPoseFromTransform() { FetchCentrePose(m_Center, GetDirectionRotation()); }

void CapsuleCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    MoveShape(mask, true);
}

AABB CapsuleCollider::GetBounds()
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const KitPose pose = m_Shape->GetGlobalPose();
    // Half the kit height along the shape's own Y axis, turned into world space; adding and
    // subtracting it gives the two cap centres.
    const Vector3f axis = RotateVectorByQuat(ToEngine(pose.rotation), Vector3f(0, m_Shape->GetHeight() * 0.5f, 0));
    const Vector3f centre = ToEngine(pose.position);
    const float r = m_Shape->GetRadius();
    AABB box(centre + axis, Vector3f(0, 0, 0));
    box.Encapsulate(centre - axis);
    // The box so far spans only the cap centres. An upright capsule of kit height 2 and radius 0.5
    // goes from extents (0, 1, 0) to (0.5, 1.5, 0.5).
    box.m_Extent += Vector3f(r, r, r);
    return box;
}

KitCCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    const float a = GetWorldRadius() * scale, x = GetWorldHeight() * scale;
    const std::vector<KitVec3> points = {{0, -a - x, 0}, {-a, -x, 0}, {0, -x, -a}, {a, -x, 0}, {0, -x, a},
                                         {-a, x, 0},     {0, x, -a},  {a, x, 0},   {0, x, a},  {0, x + a, 0}};
    // Point 0 is the lower tip, 1 to 4 the lower ring, 5 to 8 the upper ring and 9 the upper tip.
    // The 16 triangles are four at each tip and eight around the side.
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                           3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};
    return MakeSkeleton(points, indices);
}

// ---------------------------------------------------------------- raycast

void RaycastCollider::RegisterClass() { RegisterObjectClass<RaycastCollider>(kConcreteClass); }

template<class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Center, "m_Center", 2048);
    transfer.Transfer(m_Length, "m_Length", 2048);
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(RaycastCollider)

void RaycastCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Length = 1.0f;
}

void RaycastCollider::SmartReset()
{
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetObjectLocalAABB(GetGameObject(), bounds))
    {
        m_Length = bounds.m_Extent.y;
        m_Center = bounds.m_Center;
    }
    else
    {
        m_Length = 1.0f;
        m_Center = Vector3f(0, 0, 0);
    }
}

void RaycastCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetLength(m_Length);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

// Only the y scale counts, as the ray runs along local Y: length 2 under a y scale of -0.5 gives
// 1.
float RaycastCollider::GetWorldLength() const { return std::max(std::fabs(m_Length * LossyScale(*this).y), kMinSize); }

void RaycastCollider::CreateShape(Rigidbody* ignored)
{
    Cleanup();
    KitShapeDesc desc;
    desc.type = KitShapeType::kCapsule;
    desc.height = GetWorldLength();
    // The radius is a world value that ignores scale. It is picked from m_IsTrigger at creation
    // and no setter here changes it, so a new trigger state alters it only when the shape is
    // created again.
    desc.radius = m_IsTrigger ? 0.05f : kMinSize;
    desc.capsuleFlags = kCapsuleSweptShape;
    FinalizeCreate(desc, true, ignored);
}

// Only the height follows the scale. This class supplies no CCD skeleton of its own, so none is
// refreshed.
void RaycastCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->SetHeight(GetWorldLength());
}

void RaycastCollider::SetLength(float length)
{
    m_Length = length;
    if (m_Shape != nullptr)
        m_Shape->SetHeight(GetWorldLength());
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // Passes only the two low bits, without the top bit that the other colliders' SetCenter adds.
    if (m_Shape != nullptr)
        TransformChanged(3);
}

bool RaycastCollider::GetRelativePose(Transform&, Transform& bodyTransform, KitPose& pose)
{
    return RelativeCentrePose(m_Center, Quaternionf::identity(), bodyTransform, pose);
}

void RaycastCollider::FetchPoseFromTransform() { FetchCentrePose(m_Center, Quaternionf::identity()); }

// Skips Collider::TransformChanged, which the other three colliders call before moving their
// shape.
void RaycastCollider::TransformChanged(int mask)
{
    // No rebuild on a parent change and never a mass update.
    MoveShape(mask, false);
}
