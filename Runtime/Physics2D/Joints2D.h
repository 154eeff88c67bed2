#pragma once

#include "Runtime/Math/Vector2.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"

class b2Joint;
struct b2JointDef;
class Rigidbody2D;

// A constraint between the rigid body of its own game object and another rigid body, or the world.
// The Box2D joint exists while the joint is enabled on an active game object and both bodies exist and
// differ.
class Joint2D : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(Joint2D, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Joint2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Joint2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void CreateJoint() = 0;
    // Destroys the Box2D joint; hinges and sliders keep their reference angle unless forget is set.
    virtual void DestroyJoint(bool forget);
    void Rebuild(bool forget);

    void SetConnectedBody(Rigidbody2D* body);
    Rigidbody2D* GetConnectedBody() const;
    void SetCollideConnected(bool collide);
    b2Joint* GetJoint() const { return m_Joint; }

    bool m_CollideConnected = false;
    PPtr<Rigidbody2D> m_ConnectedRigidBody;

protected:
    // Body A (this game object's rigid body), body B (the connected one, else the ground); false when no
    // joint can be made.
    bool CanCreate() const;
    void CreateJointFromDefinition(b2JointDef& def);

    b2Joint* m_Joint = nullptr;
};

class AnchoredJoint2D : public Joint2D
{
    ZANTH_DECLARE_OBJECT_CLASS(AnchoredJoint2D, Joint2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AnchoredJoint2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AnchoredJoint2D() override;

    void CheckConsistency() override;
    void Reset() override;
    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);

    Vector2f m_Anchor{0, 0};
    Vector2f m_ConnectedAnchor{0, 0};

protected:
    // The anchors scaled by the lossy world scales of the two transforms.
    void ScaledAnchors(Vector2f& anchorA, Vector2f& anchorB) const;
};

struct JointMotor2D
{
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;
    static const char* GetTypeString() { return "JointMotor2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

struct JointAngleLimit2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;
    static const char* GetTypeString() { return "JointAngleLimit2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;
    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

struct JointSuspension2D
{
    float m_DampingRatio = 0.7f;
    float m_Frequency = 2.0f;
    float m_Angle = 90.0f;
    static const char* GetTypeString() { return "JointSuspension2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_Angle, "m_Angle");
    }
};

// Keeps the anchors at m_Distance: rigidly, or only as a maximum (a rope).
class DistanceJoint2D : public AnchoredJoint2D
{
    ZANTH_DECLARE_OBJECT_CLASS(DistanceJoint2D, AnchoredJoint2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit DistanceJoint2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~DistanceJoint2D() override;
    void CheckConsistency() override;
    void Reset() override;
    void CreateJoint() override;

    float m_Distance = 1.0f;
    bool m_MaxDistanceOnly = false;
};

// A spring of m_Frequency and m_DampingRatio towards m_Distance; frequency 0 is rigid.
class SpringJoint2D : public AnchoredJoint2D
{
    ZANTH_DECLARE_OBJECT_CLASS(SpringJoint2D, AnchoredJoint2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit SpringJoint2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SpringJoint2D() override;
    void CheckConsistency() override;
    void Reset() override;
    void CreateJoint() override;

    float m_Distance = 1.0f;
    float m_DampingRatio = 0.0f;
    float m_Frequency = 1.0f;
};

// Hinges and sliders keep their reference angle across rebuilds; only deactivation forgets it.
class HingeJoint2D : public AnchoredJoint2D
{
    ZANTH_DECLARE_OBJECT_CLASS(HingeJoint2D, AnchoredJoint2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit HingeJoint2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~HingeJoint2D() override;
    void CheckConsistency() override;
    void Reset() override;
    void CreateJoint() override;
    void DestroyJoint(bool forget) override;

    bool m_UseMotor = false;
    JointMotor2D m_Motor;
    bool m_UseLimits = false;
    JointAngleLimit2D m_AngleLimits;
    float m_SavedReferenceAngle = 0.0f;
    bool m_HasSavedReferenceAngle = false;
};

class SliderJoint2D : public AnchoredJoint2D
{
    ZANTH_DECLARE_OBJECT_CLASS(SliderJoint2D, AnchoredJoint2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit SliderJoint2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SliderJoint2D() override;
    void CheckConsistency() override;
    void Reset() override;
    void CreateJoint() override;
    void DestroyJoint(bool forget) override;

    float m_Angle = 0.0f;
    bool m_UseMotor = false;
    JointMotor2D m_Motor;
    bool m_UseLimits = false;
    JointTranslationLimits2D m_TranslationLimits;
    float m_SavedReferenceAngle = 0.0f;
    bool m_HasSavedReferenceAngle = false;
};

// A suspension along an axis; only between two rigid bodies.
class WheelJoint2D : public AnchoredJoint2D
{
    ZANTH_DECLARE_OBJECT_CLASS(WheelJoint2D, AnchoredJoint2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit WheelJoint2D(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~WheelJoint2D() override;
    void CheckConsistency() override;
    void Reset() override;
    void CreateJoint() override;

    JointSuspension2D m_Suspension;
    bool m_UseMotor = false;
    JointMotor2D m_Motor;
};
