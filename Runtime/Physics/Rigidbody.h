/*
 * Declares the component that owns the link between a game object and its kit actor. The public
 * fields are the stored settings, while the private ones track the live actor: where it is, which
 * collision mode its shapes were built with and whether the transform drives it. Code that changes
 * a setting at run time should go through the setter, since writing the field alone does not reach
 * an existing actor.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/AnimatorRootMotion.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ListNode.h"

namespace PhysicsKit
{
class KitActor;
}

struct InterpolationRecord;

// Makes its game object a dynamic body: one kit actor in the main scene while active (the inactive-body
// scene, state kept, while not), carrying the colliders below it; the fixed step writes its pose to the
// transform and script moves of the transform reach the actor.
class Rigidbody : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(Rigidbody, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    // The values are stored in m_Interpolate as a byte, so renumbering them changes the meaning of
    // saved data.
    enum Interpolation : uint8_t { kNoInterpolation = 0, kInterpolate = 1, kExtrapolate = 2 };

    explicit Rigidbody(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Rigidbody() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int mode) override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    void CreateActor(bool active);
    void ReleaseActor(bool recreateColliders);
    // Null until CreateActor succeeds. Do not keep the pointer across activation or deactivation,
    // because a scene change replaces the actor.
    PhysicsKit::KitActor* GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_InMainScene; }
    // True after a kinematic body took its pose from the transform; SetPosition, SetRotation and
    // SetIsKinematic clear it.
    bool IsTransformDriven() const { return m_TransformDriven; }

    void SetMass(float mass);
    float GetMass() const;
    void UpdateMassFromShapes();
    void SetDrag(float drag);
    void SetAngularDrag(float drag);
    void SetUseGravity(bool use);
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int bits);
    void SetCollisionDetectionMode(int mode);
    void SetInterpolation(int mode);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    void AddForce(const Vector3f& force, int mode = 0);
    void AddRelativeForce(const Vector3f& force, int mode = 0);
    void AddTorque(const Vector3f& torque, int mode = 0);
    void AddRelativeTorque(const Vector3f& torque, int mode = 0);
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void TransformChanged(int mask);
    // The animator's root motion: delta position, rotation, gravity weight and the handled byte.
    void AnimatorMove(const Vector3f& deltaPosition, const Quaternionf& rotation, float gravityWeight, uint8_t& handled);
    // Null unless the body is in the main scene with an interpolation mode set.
    InterpolationRecord* GetInterpolationRecord() const { return m_Interpolation.get(); }
    ListNodeOf<Rigidbody>& GetDepthNode() { return m_DepthNode; }

    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    uint8_t m_Interpolate = kNoInterpolation;
    // Bits 1 to 6 only, once it has passed CheckConsistency or SetConstraints.
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;

private:
    void UpdateInterpolationRegistration();

    ListNodeOf<Rigidbody> m_DepthNode;
    // Belongs to its scene and must be given back through ReleaseActor, not deleted.
    PhysicsKit::KitActor* m_Actor = nullptr;
    bool m_InMainScene = false;
    // The mode the present shapes were built with; -1 for a moment in AwakeFromLoad to force a
    // rebuild.
    int m_AppliedCollisionDetection = 0;
    bool m_TransformDriven = false;
    // The manager's list points at this record, so it must be taken out there before it is freed.
    std::unique_ptr<InterpolationRecord> m_Interpolation;
};
