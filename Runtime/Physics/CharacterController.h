#pragma once

#include <cstdint>

#include "Runtime/Physics/Collider.h"

namespace PhysicsKit
{
class KitController;
}

// An upright capsule that moves by Move: it slides along what it touches, climbs steps up to
// m_StepOffset, is refused slopes steeper than m_SlopeLimit, tells scripts what it touched through
// "OnControllerColliderHit", and takes an animator's root motion. It is no rigid body: bodies bump into it.
class CharacterController : public Collider
{
    ZANTH_DECLARE_OBJECT_CLASS(CharacterController, Collider)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum CollisionFlags : uint32_t { kSides = 1, kAbove = 2, kBelow = 4 };

    explicit CharacterController(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Collider(label, mode) {}
    ~CharacterController() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    bool SupportsMaterial() const override { return false; }
    void SetIsTrigger(bool trigger) override;
    AABB GetBounds() override;
    void CreateShape(Rigidbody* ignored) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int mask) override;

    // Moves by the displacement (world units); returns the collision flags of the move.
    uint32_t Move(const Vector3f& displacement);
    // The animator's root motion: delta position, rotation, gravity weight and the handled byte.
    void AnimatorMove(const Vector3f& deltaPosition, const Quaternionf& rotation, float gravityWeight, uint8_t& handled);

    void SetRadius(float radius);
    void SetHeight(float height);
    bool IsGrounded() const { return (m_CollisionFlags & kBelow) != 0; }
    uint32_t GetCollisionFlags() const { return m_CollisionFlags; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    void SetDetectCollisions(bool detect);
    PhysicsKit::KitController* GetKitController() const { return m_Controller; }
    // The kit's radius and height (between the sphere centres) for the current world scale.
    void ComputeKitRadiusAndHeight(float& radius, float& height) const;
    void UpdateRadiusAndHeight();

    float m_MinMoveDistance = 0;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45;
    float m_StepOffset = 0.3f;
    float m_Height = 2.0f;
    float m_Radius = 0.3f;
    Vector3f m_Center{0, 0, 0};

private:
    void CreateController();
    void ReleaseController();

    PhysicsKit::KitController* m_Controller = nullptr;
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0;
    Vector3f m_Velocity{0, 0, 0};
    uint32_t m_CollisionFlags = 0;
};
