#pragma once

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joints.h"

// A tyre's force against its slip: rising to the extremum, easing to the asymptote.
struct WheelFrictionCurve
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip", 2048);
        transfer.Transfer(extremumValue, "extremumValue", 2048);
        transfer.Transfer(asymptoteSlip, "asymptoteSlip", 2048);
        transfer.Transfer(asymptoteValue, "asymptoteValue", 2048);
        transfer.Transfer(stiffnessFactor, "stiffnessFactor", 2048);
    }
    bool operator==(const WheelFrictionCurve& o) const
    {
        return extremumSlip == o.extremumSlip && extremumValue == o.extremumValue && asymptoteSlip == o.asymptoteSlip &&
               asymptoteValue == o.asymptoteValue && stiffnessFactor == o.stiffnessFactor;
    }
};

// A vehicle's wheel: a suspension ray with a spring below m_Center and two tyre curves, on the body of
// its game object or an ancestor. It cannot stand alone.
class WheelCollider : public Collider
{
    ZANTH_DECLARE_OBJECT_CLASS(WheelCollider, Collider)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit WheelCollider(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Collider(label, mode) {}

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    bool SupportsMaterial() const override { return false; }
    void CreateShape(Rigidbody* ignored) override;
    void ScaleChanged() override;
    bool GetRelativePose(Transform& colliderTransform, Transform& bodyTransform, PhysicsKit::KitPose& pose) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;

    void SetCenter(const Vector3f& center);
    void SetRadius(float radius);
    void SetSuspensionDistance(float distance);
    void SetSuspensionSpring(const JointSpring& spring);
    void SetForwardFriction(const WheelFrictionCurve& curve);
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    void SetMass(float mass);
    // The kit's radius and travel for the current world scale (only its y counts).
    float GetKitRadius() const;
    float GetKitTravel() const;
    // The suspension's compression of the last step; false while the wheel is off the ground.
    bool GetGroundCompression(float& compression) const;

    Vector3f m_Center{0, 0, 0};
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius = 1;
    float m_SuspensionDistance = 0.1f;
    float m_Mass = 1;

private:
    void WakeBody();
};
