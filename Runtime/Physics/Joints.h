#pragma once

#include <cstdint>
#include <limits>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/PPtr.h"

namespace PhysicsKit
{
class KitJoint;
struct KitJointDesc;
} // namespace PhysicsKit

class Rigidbody;

struct JointSpring
{
    float spring = 0;
    float damper = 0;
    float targetPosition = 0; // degrees
    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", 2048);
        transfer.Transfer(damper, "damper", 2048);
        transfer.Transfer(targetPosition, "targetPosition", 2048);
    }
};

struct JointMotor
{
    float targetVelocity = 0; // degrees per second
    float force = 0;
    int32_t freeSpin = 0;
    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", 2048);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", 256);
    }
};

struct JointLimits
{
    float min = 0; // degrees
    float minBounce = 0;
    float minHardness = 0;
    float max = 0;
    float maxBounce = 0;
    float maxHardness = 0;
    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", 2048);
        transfer.Transfer(max, "max", 2048);
        transfer.Transfer(minBounce, "minBounce", 2048);
        transfer.Transfer(maxBounce, "maxBounce", 2048);
    }
};

struct SoftJointLimit
{
    float limit = 0;
    float bounciness = 0;
    float spring = 0;
    float damper = 0;
    static const char* GetTypeString() { return "SoftJointLimit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", 2048);
        transfer.Transfer(bounciness, "bounciness", 2048);
        transfer.Transfer(spring, "spring", 2048);
        transfer.Transfer(damper, "damper", 2048);
    }
};

struct JointDrive
{
    int32_t mode = 0;
    float positionSpring = 0;
    float positionDamper = 0;
    float maximumForce = 3.4028235e38f;
    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mode, "mode", 2048);
        transfer.Transfer(positionSpring, "positionSpring", 2048);
        transfer.Transfer(positionDamper, "positionDamper", 2048);
        transfer.Transfer(maximumForce, "maximumForce", 2048);
    }
};

// Constrains the body on its game object to a connected body, or to a point in the world. One kit
// joint while active; past its break force or torque the kit breaks it, "OnJointBreak" goes to the game
// object and the component is destroyed.
class Joint : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(Joint, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Joint(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Joint() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int mode) override;

    void SetAxis(const Vector3f& axis);
    void SetAnchor(const Vector3f& anchor);
    void SetConnectedAnchor(const Vector3f& anchor);
    void SetAutoConfigureConnectedAnchor(bool value);
    void SetConnectedBody(Rigidbody* body);
    Rigidbody* GetConnectedBody() const;
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    virtual void SetEnableCollision(bool enable);

    // World anchor point, axis and normal of the joint frame.
    virtual void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    Vector3f CalculateWorldConnectedAnchor();
    // Builds the kind's descriptor and creates or reloads the kit joint.
    void Create();
    // Rewrites the frames of a live kit joint: bit 1 the anchors, bit 0 the axes and normals.
    void UpdateFrames(int mask);

    PhysicsKit::KitJoint* GetKitJoint() const { return m_Joint; }
    // The kit broke (and frees) the joint.
    void ForgetKitJoint() { m_Joint = nullptr; }
    void ReleaseKitJoint();

    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor{0, 0, 0};
    Vector3f m_ConnectedAnchor{0, 0, 0};
    Vector3f m_Axis{1, 0, 0};
    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();
    bool m_EnableCollision = false;
    PPtr<Rigidbody> m_ConnectedBody;

protected:
    // The kit's defaults of the kind.
    virtual PhysicsKit::KitJointDesc DefaultDesc() const = 0;
    virtual void FillKindDesc(PhysicsKit::KitJointDesc& desc) = 0;
    // Adjusts a descriptor read back from the live joint before it is loaded again.
    virtual void AfterReadBack(PhysicsKit::KitJointDesc& desc) { (void)desc; }
    virtual void AfterCreate() {}
    // The descriptor slot of the own body's actor.
    virtual int OwnSlot() const { return 0; }
    // Frames as seen from each body's transform (the own body's in the own slot).
    void WriteFramesToDesc(PhysicsKit::KitJointDesc& desc, int mask);
    // Actors, break limits, user data and the collision flag; false (logged) without an own body.
    bool FillCommonDesc(PhysicsKit::KitJointDesc& desc);
    bool IsLive() const;
    // The live joint's settings read back into a default descriptor of the kind.
    PhysicsKit::KitJointDesc ReadBack() const;

    template<class TransferFunction>
    void TransferLeading(TransferFunction& transfer, bool anchors, bool axis);
    template<class TransferFunction>
    void TransferTrailing(TransferFunction& transfer);

    PhysicsKit::KitJoint* m_Joint = nullptr;
    bool m_FramesWritten = false;
};

class HingeJoint : public Joint
{
    ZANTH_DECLARE_OBJECT_CLASS(HingeJoint, Joint)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit HingeJoint(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Joint(label, mode) {}
    void SetLimits(const JointLimits& limits);
    void SetSpring(const JointSpring& spring);
    void SetMotor(const JointMotor& motor);
    void SetUseLimits(bool use);
    void SetUseSpring(bool use);
    void SetUseMotor(bool use);

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;

protected:
    PhysicsKit::KitJointDesc DefaultDesc() const override;
    void FillKindDesc(PhysicsKit::KitJointDesc& desc) override;
};

class FixedJoint : public Joint
{
    ZANTH_DECLARE_OBJECT_CLASS(FixedJoint, Joint)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit FixedJoint(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Joint(label, mode) {}

protected:
    PhysicsKit::KitJointDesc DefaultDesc() const override;
    void FillKindDesc(PhysicsKit::KitJointDesc& desc) override;
};

class SpringJoint : public Joint
{
    ZANTH_DECLARE_OBJECT_CLASS(SpringJoint, Joint)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit SpringJoint(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Joint(label, mode) {}
    void Reset() override;
    void SetSpring(float spring);
    void SetDamper(float damper);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);

    float m_MinDistance = 0;
    float m_MaxDistance = 0.5f;
    float m_Spring = 2.0f;
    float m_Damper = 0.2f;

protected:
    PhysicsKit::KitJointDesc DefaultDesc() const override;
    void FillKindDesc(PhysicsKit::KitJointDesc& desc) override;
};

// A ball and socket for limbs: no linear motion, a twist range about the axis, two swing ranges.
class CharacterJoint : public Joint
{
    ZANTH_DECLARE_OBJECT_CLASS(CharacterJoint, Joint)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit CharacterJoint(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Joint(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void SetSwingAxis(const Vector3f& axis);
    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);

    // No field or setter changes it: the drives never act.
    uint8_t m_RotationDriveType = 0;
    Quaternionf m_RecordedRotation{0, 0, 0, 1};
    Vector3f m_TargetAngularVelocity{0, 0, 0};
    Quaternionf m_JointFrameRotation{0, 0, 0, 1};
    Vector3f m_SwingAxis{0, 1, 0};
    float m_DriveSpring = 50, m_DriveDamper = 5, m_DriveMaximumForce = 20;
    SoftJointLimit m_LowTwistLimit, m_HighTwistLimit, m_Swing1Limit, m_Swing2Limit;

protected:
    PhysicsKit::KitJointDesc DefaultDesc() const override;
    void FillKindDesc(PhysicsKit::KitJointDesc& desc) override;
    void AfterReadBack(PhysicsKit::KitJointDesc& desc) override;
    void AfterCreate() override;
};

class ConfigurableJoint : public Joint
{
    ZANTH_DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit ConfigurableJoint(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Joint(label, mode) {}
    void Reset() override;
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void SetSecondaryAxis(const Vector3f& axis);

    int32_t m_XMotion = 2, m_YMotion = 2, m_ZMotion = 2;
    int32_t m_AngularXMotion = 2, m_AngularYMotion = 2, m_AngularZMotion = 2;
    SoftJointLimit m_LinearLimit, m_LowAngularXLimit, m_HighAngularXLimit, m_AngularYLimit, m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive, m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 5.0f;
    int32_t m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition{0, 0, 0};
    Quaternionf m_TargetRotation{0, 0, 0, 1};
    Vector3f m_TargetVelocity{0, 0, 0};
    Vector3f m_TargetAngularVelocity{0, 0, 0};
    Vector3f m_SecondaryAxis{0, 1, 0};

protected:
    PhysicsKit::KitJointDesc DefaultDesc() const override;
    void FillKindDesc(PhysicsKit::KitJointDesc& desc) override;
    int OwnSlot() const override { return m_SwapBodies ? 1 : 0; }
};
