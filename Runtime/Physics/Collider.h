#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/PPtr.h"

namespace PhysicsKit
{
class KitShape;
class KitCCDSkeleton;
struct KitShapeDesc;
struct KitPose;
} // namespace PhysicsKit

class PhysicMaterial;
class Rigidbody;
class Transform;

// The base of every 3D collision shape: at most one kit shape, on the actor of the nearest active body
// up the hierarchy or on a static actor of its own; trigger, material, layer and enabled state reach it.
class Collider : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(Collider, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Collider(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Collider() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    virtual bool SupportsMaterial() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    // World bounds of the shape; without one a zero box at the transform.
    virtual AABB GetBounds();
    // Builds the kind's shape (skipping the ignored body while looking for one).
    virtual void CreateShape(Rigidbody* ignored) = 0;
    virtual void ScaleChanged() {}
    virtual void Cleanup();
    virtual void ReCreate();
    // The shape's pose relative to the body's transform; false (and logged) when not finite.
    virtual bool GetRelativePose(Transform& colliderTransform, Transform& bodyTransform, PhysicsKit::KitPose& pose);
    virtual void TransformChanged(int mask);
    virtual void FetchPoseFromTransform();
    virtual PhysicsKit::KitCCDSkeleton* CreateCCDSkeleton(float scale)
    {
        (void)scale;
        return nullptr;
    }

    Rigidbody* FindAttachedRigidbody(Rigidbody* ignored) const;
    Rigidbody* GetAttachedRigidbody() const;
    PhysicsKit::KitShape* CreateIfActiveAndEnabled();
    void RecreateIgnoring(Rigidbody* body);
    void SetMaterial(PhysicMaterial* material);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void UpdateCCDSkeleton();
    void LayersChanged();
    void ForceRecreate();

    PhysicsKit::KitShape* GetShape() const { return m_Shape; }

protected:
    // Completes the kind's descriptor and makes the shape on the body found or on a static actor.
    void FinalizeCreate(PhysicsKit::KitShapeDesc& desc, bool applyMaterial, Rigidbody* ignored);
    // The world pose of a local centre (and a local rotation) on the collider's transform.
    PhysicsKit::KitPose CentrePose(const Vector3f& centre, const Quaternionf& local);
    // A static shape put where the transform and its centre say (a dynamic one follows its body).
    void FetchCentrePose(const Vector3f& centre, const Quaternionf& local);
    bool RelativeCentrePose(const Vector3f& centre, const Quaternionf& local, Transform& bodyTransform, PhysicsKit::KitPose& pose);
    // The kinds' shared transform handling: local pose on a body, global pose on a static actor.
    void MoveShape(int mask, bool updateMass);

    PPtr<PhysicMaterial> m_Material;
    PhysicsKit::KitShape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
};

// Whether all twelve numbers of a pose are finite.
bool IsFinitePose(const PhysicsKit::KitPose& pose);
