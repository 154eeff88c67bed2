#pragma once

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ListNode.h"

class b2Body;
class Joint2D;
class Rigidbody2D;
class Transform;

// One pose of a body's transform: world position and rotation.
struct Physics2DPose
{
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
};

// What the fixed step and the interpolation keep per body.
struct Rigidbody2DPoseRecord
{
    ListNodeOf<Rigidbody2D> interpolationNode;
    Physics2DPose previous;
    Physics2DPose lastWritten;
    Physics2DPose current;
    bool writingTransform = false;
    bool poseValid = false;
    bool angularOverride = false;
    float savedAngularVelocity = 0.0f;
};

// Puts a game object under 2D physics: owns one Box2D body (made on demand) that carries the fixtures of
// the colliders below it and that joints connect. The fixed step writes the body's pose back to the
// transform; transform changes made by scripts are pushed into the body.
class Rigidbody2D : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(Rigidbody2D, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum Interpolation : uint8_t { kNoInterpolation = 0, kInterpolate = 1, kExtrapolate = 2 };
    enum SleepingMode : uint8_t { kNeverSleep = 0, kStartAwake = 1, kStartAsleep = 2 };

    explicit Rigidbody2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Rigidbody2D() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int mode) override;

    // Makes the Box2D body when there is none.
    void CreateBody();
    b2Body* GetBody() const { return m_Body; }
    // The body's mass data from m_Mass and the non-trigger fixtures (centroid, inertia about it).
    void RecalculateMassData();

    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetSleepingMode(int mode);
    void SetGravityScale(float scale);
    void SetFixedAngle(bool fixedAngle);
    bool GetFixedAngle() const { return m_FixedAngle; }
    void SetInterpolation(int mode);
    int GetInterpolation() const { return m_Interpolate; }
    void SetDrag(float linear, float angular);
    // A one-step turn towards the angle (radians); the next fixed step restores velocity and damping.
    void MoveRotation(float angle);
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocityDegrees() const;
    void SetAngularVelocityDegrees(float degrees);
    void AddForce(const Vector2f& force, bool asImpulse);
    bool IsSleeping() const;
    void WakeUp();
    // The body's pose is not finite: back to the origin at angle 0, at rest; its joints are told.
    void ResetBody();
    // Ends a one-step angular override (the fixed step and real rotation changes).
    void EndAngularOverride();
    // Every joint on this body rebuilt, or its Box2D joint destroyed (forgetting saved angles).
    void RebuildJoints();
    void DestroyJoints(bool forget);

    // The rigid body of the game object itself, else of the nearest ancestor, skipping the excluded
    // one and bodies on inactive game objects.
    static Rigidbody2D* FindRigidbody(const GameObject* gameObject, const Rigidbody2D* excluded);

    // The change handler ("OnTransformChanged").
    void TransformChanged(int mask);

    Rigidbody2DPoseRecord& GetPoseRecord() { return m_Pose; }
    ListNodeOf<Rigidbody2D>& GetDepthNode() { return m_DepthNode; }

    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_FixedAngle = false;
    bool m_IsKinematic = false;
    uint8_t m_Interpolate = kNoInterpolation;
    uint8_t m_SleepingMode = kStartAwake;
    uint8_t m_CollisionDetection = 0;

private:
    void DestroyBody(int deactivateMode, bool moveColliders);

    b2Body* m_Body = nullptr;
    ListNodeOf<Rigidbody2D> m_DepthNode;
    Rigidbody2DPoseRecord m_Pose;
};

// The z angle (radians) of a rotation: 2 atan2(z, w).
float ZAngleOfRotation(const Quaternionf& rotation);
