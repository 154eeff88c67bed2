/*
 * Four colliders give their dimensions to the kit through the virtual hooks of Collider. The
 * public fields hold unscaled local values, and the GetWorld methods derive the scaled kit
 * dimensions from them on each call. Writing a field directly does not reach an existing shape;
 * the setters store the value and update the shape too.
 */
#pragma once

#include "Runtime/Physics/Collider.h"

// A box of m_Size around m_Center, scaled by the transform.
class BoxCollider : public Collider
{
    ZANTH_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit BoxCollider(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Collider(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void CreateShape(Rigidbody* ignored) override;
    void ScaleChanged() override;
    bool GetRelativePose(Transform& colliderTransform, Transform& bodyTransform, PhysicsKit::KitPose& pose) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    PhysicsKit::KitCCDSkeleton* CreateCCDSkeleton(float scale) override;

    // Can be called before a shape exists; the value is then only stored, and CreateShape uses it.
    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);
    // The kit's half extents for the current world scale.
    Vector3f GetWorldExtents() const;

    Vector3f m_Center{0, 0, 0};
    // Starts at zero, unlike the other colliders' sizes, until Reset, SmartReset or loading fills
    // it in.
    Vector3f m_Size{0, 0, 0};
};

// A sphere of m_Radius around m_Center. Under uneven scale it stays round and follows the largest
// axis.
class SphereCollider : public Collider
{
    ZANTH_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit SphereCollider(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Collider(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void CreateShape(Rigidbody* ignored) override;
    void ScaleChanged() override;
    bool GetRelativePose(Transform& colliderTransform, Transform& bodyTransform, PhysicsKit::KitPose& pose) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    // Built from the live shape's radius; falls back to the base class while there is no shape.
    AABB GetBounds() override;
    PhysicsKit::KitCCDSkeleton* CreateCCDSkeleton(float scale) override;

    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);
    float GetWorldRadius() const;

    float m_Radius = 0.5f;
    Vector3f m_Center{0, 0, 0};
};

// A capsule around m_Center whose long axis is chosen by m_Direction. Radius and height are scaled
// separately, and the pose supplies the axis.
class CapsuleCollider : public Collider
{
    ZANTH_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit CapsuleCollider(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Collider(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void CreateShape(Rigidbody* ignored) override;
    void ScaleChanged() override;
    bool GetRelativePose(Transform& colliderTransform, Transform& bodyTransform, PhysicsKit::KitPose& pose) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    AABB GetBounds() override;
    PhysicsKit::KitCCDSkeleton* CreateCCDSkeleton(float scale) override;

    void SetRadius(float radius);
    void SetHeight(float height);
    void SetDirection(int direction);
    void SetCenter(const Vector3f& center);
    float GetWorldRadius() const;
    // Distance between the cap centres, not the full height; it never drops below a small positive
    // floor.
    float GetWorldHeight() const;
    // The rotation that turns the kit's Y-axis capsule onto m_Direction.
    Quaternionf GetDirectionRotation() const;

    float m_Radius = 0.5f;
    // Full local height, both caps included. With the default radius of 0.5 the caps take up all
    // of it.
    float m_Height = 1.0f;
    // 0 lays the capsule along X, 2 along Z, and any other value along Y.
    int m_Direction = 1;
    Vector3f m_Center{0, 0, 0};
};

// A thin capsule along the local Y axis standing for a ray of m_Length.
class RaycastCollider : public Collider
{
    ZANTH_DECLARE_OBJECT_CLASS(RaycastCollider, Collider)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit RaycastCollider(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Collider(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void CreateShape(Rigidbody* ignored) override;
    void ScaleChanged() override;
    bool GetRelativePose(Transform& colliderTransform, Transform& bodyTransform, PhysicsKit::KitPose& pose) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;

    void SetLength(float length);
    void SetCenter(const Vector3f& center);
    // Scaled by the transform's y axis alone, and positive even for a zero or negative m_Length.
    float GetWorldLength() const;

    Vector3f m_Center{0, 0, 0};
    float m_Length = 1.0f;
};
