/*
 * Turns the serialized values of the joint components into Box2D joints and replaces those joints
 * when the values change. Waking, activation and the setters lead to Rebuild, which destroys the
 * current joint and, on an active and enabled component, calls the concrete class's CreateJoint.
 * That fills a Box2D definition from the scaled anchors and its own fields and passes it to
 * CreateJointFromDefinition, which picks the bodies and stores the result in m_Joint. Angles are
 * kept in degrees and become radians when a definition is filled. Hinge and slider also carry
 * their reference angle from one joint to the next.
 */
#include "Runtime/Physics2D/Joints2D.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr float kDegToRad = 0.017453292f;

// The argument order of std::min matters for NaN: both comparisons are then false and the result
// is upper, so Clamp(NaN, 0, 1) gives 1. With the arguments swapped the NaN would pass through.
float Clamp(float value, float lower, float upper) { return value < lower ? lower : std::min(upper, value); }
bool IsFinite(const Vector2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The speed keeps its sign, which is the direction of the motor; the force is a maximum and so
// cannot go below zero.
void ClampMotor(JointMotor2D& motor)
{
    motor.m_MotorSpeed = Clamp(motor.m_MotorSpeed, -1000000.0f, 1000000.0f);
    motor.m_MaximumMotorForce = Clamp(motor.m_MaximumMotorForce, 0.0f, 1000000.0f);
}

// Null when the component has no game object or the object has no Rigidbody2D; callers have to
// handle both.
Rigidbody2D* OwnRigidbody(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Rigidbody2D*>(gameObject->FindComponentExactClassID(ClassID(Rigidbody2D)))
                                 : nullptr;
}

// Accepts null and answers false for it, as it does for a component without a game object.
bool ActiveObject(const Component* component)
{
    const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActive();
}
} // namespace

// ----- Joint2D -----

void Joint2D::RegisterClass()
{
    // Abstract with pure virtual members: no factory can be named.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(Joint2D)), &ProduceAbstractObject,
                          kAbstractClass);
}
Joint2D::Joint2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

// Covers a joint that is still there when the component dies. Without a world there is nothing to
// destroy, since a Box2D world frees its joints along with itself.
Joint2D::~Joint2D()
{
    if (m_Joint != nullptr)
        if (b2World* world = GetPhysics2DWorld())
            world->DestroyJoint(m_Joint);
}

// The order of the calls is the serialized layout, with the base class's fields first. Align
// follows the bool so that the next field starts on an aligned position; reading and writing share
// this one function and stay in step.
template<class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CollideConnected, "m_CollideConnected");
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Joint2D)

void Joint2D::Reset()
{
    Super::Reset();
    m_CollideConnected = false;
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
}

void Joint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // CheckConsistency is virtual and runs before anything is built, so the joint is created from
    // values already brought into range.
    if (mode & 1)
        CheckConsistency();
    const bool wasAdded = IsAddedToManager();
    Super::AwakeFromLoad(mode);
    // Super::AwakeFromLoad may add the component to the manager, and AddToManager builds the
    // joint. Comparing the state before and after avoids building it twice, while a component that
    // was already added still gets its new values through Rebuild.
    const bool builtNow = !wasAdded && IsAddedToManager();
    if (!builtNow && (mode == 0 || (mode & 4) != 0))
        Rebuild(false);
}

void Joint2D::Deactivate(int mode)
{
    // Modes 2 and 3 also drop the saved reference angle. In the other modes it is kept, so a joint
    // that is activated again has the same zero angle as before.
    DestroyJoint(mode == 2 || mode == 3);
    Super::Deactivate(mode);
}

void Joint2D::AddToManager() { Rebuild(false); }
void Joint2D::RemoveFromManager() { DestroyJoint(false); }

// The flag has no effect at this level; the hinge and slider overrides use it to decide whether to
// save or drop their reference angle, then call this. Calling it without a joint does nothing.
void Joint2D::DestroyJoint(bool forget)
{
    (void)forget;
    if (m_Joint == nullptr)
        return;
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyJoint(m_Joint);
    // Cleared even when there is no world, because the joint went with it and the pointer would
    // dangle.
    m_Joint = nullptr;
}

void Joint2D::Rebuild(bool forget)
{
    // The destroy call is virtual and comes first: it saves the reference angle that CreateJoint
    // then reads, and leaves m_Joint null for the new joint. A disabled or inactive component ends
    // here without a joint.
    DestroyJoint(forget);
    if (ActiveObject(this) && GetEnabled())
        CreateJoint();
}

void Joint2D::SetConnectedBody(Rigidbody2D* body)
{
    m_ConnectedRigidBody = PPtr<Rigidbody2D>(body);
    // Rebuilds even when there is no joint, unlike the other setters: the previous connection may
    // be the reason none could be created, such as an inactive body or, for a wheel, no body.
    Rebuild(false);
}

Rigidbody2D* Joint2D::GetConnectedBody() const { return m_ConnectedRigidBody; }

void Joint2D::SetCollideConnected(bool collide)
{
    m_CollideConnected = collide;
    // Box2D takes this flag from the definition at creation, so an existing joint has to be
    // replaced. Without a joint the value waits for the next build.
    if (m_Joint != nullptr)
        Rebuild(false);
}

bool Joint2D::CanCreate() const
{
    if (!ActiveObject(this))
        return false;
    const Rigidbody2D* connected = m_ConnectedRigidBody;
    // No connected body is allowed and means the ground body; a connected body on an inactive
    // object is not.
    return connected == nullptr || ActiveObject(connected);
}

// Fills in the part common to the joint types; the caller has already set the type's own fields.
// On each early return m_Joint stays null, so the component is left without a joint.
void Joint2D::CreateJointFromDefinition(b2JointDef& def)
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !ActiveObject(this))
        return;
    Rigidbody2D* own = OwnRigidbody(*this);
    if (own == nullptr)
        return;
    // The joint may be built before the Rigidbody2D has made its Box2D body, so the body is asked
    // for here before it is fetched.
    own->CreateBody();
    b2Body* bodyA = own->GetBody();
    // Stands in when no body is connected, which pins the joint to the world.
    b2Body* bodyB = GetPhysics2DGroundBody();
    if (Rigidbody2D* connected = m_ConnectedRigidBody)
    {
        connected->CreateBody();
        bodyB = connected->GetBody();
    }
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    // Happens when the component's own Rigidbody2D is set as the connected one. Box2D requires two
    // different bodies and asserts otherwise, so this ends in a warning.
    if (bodyA == bodyB)
    {
        EngineString text = Format("Cannot create 2D joint on '%s' as it connects to itself.\n", GetGameObject().GetName());
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeScriptWarning, GetInstanceID());
        return;
    }
    def.bodyA = bodyA;
    def.bodyB = bodyB;
    def.collideConnected = m_CollideConnected;
    // Leads from the Box2D joint back to its component.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_Joint = world->CreateJoint(&def);
    // Creating a joint does not wake bodies in Box2D; a sleeping pair would ignore the new
    // constraint until something else woke it.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);
}

// ----- AnchoredJoint2D -----

void AnchoredJoint2D::RegisterClass()
{
    // Abstract with pure virtual members: no factory can be named.
    if (Object::FindClassRecord(Super::kClassID) == nullptr)
        Object::EnsureClassRegistered(Super::kClassID);
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(AnchoredJoint2D)), &ProduceAbstractObject,
                          kAbstractClass);
}
AnchoredJoint2D::AnchoredJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
AnchoredJoint2D::~AnchoredJoint2D() = default;

template<class TransferFunction>
void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(AnchoredJoint2D)

void AnchoredJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One coordinate that is NaN or infinite resets the whole anchor, not just that coordinate.
    if (!IsFinite(m_Anchor))
        m_Anchor = Vector2f(0, 0);
    if (!IsFinite(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f(0, 0);
}

void AnchoredJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = Vector2f(0, 0);
    m_ConnectedAnchor = Vector2f(0, 0);
}

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = anchor;
    // The anchor is fixed in the Box2D joint when it is created, so a change means a new joint.
    if (m_Joint != nullptr)
        Rebuild(false);
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        Rebuild(false);
}

// Box2D bodies have no scale, so it is multiplied into the anchors: anchor (1, 2) on an object
// scaled (2, 3) becomes (2, 6). Without a connected body the second anchor is used unscaled, as a
// point on the ground body. The result is fixed at build time, and a later change of scale needs a
// rebuild to show.
void AnchoredJoint2D::ScaledAnchors(Vector2f& anchorA, Vector2f& anchorB) const
{
    const Vector3f scale = GetGameObject().GetTransform().GetWorldScaleLossy();
    anchorA = Vector2f(m_Anchor.x * scale.x, m_Anchor.y * scale.y);
    Vector3f connectedScale(1, 1, 1);
    if (const Rigidbody2D* connected = m_ConnectedRigidBody)
        connectedScale = connected->GetGameObject().GetTransform().GetWorldScaleLossy();
    anchorB = Vector2f(m_ConnectedAnchor.x * connectedScale.x, m_ConnectedAnchor.y * connectedScale.y);
}

// ----- the concrete joints -----

namespace
{
// A template because the Box2D definitions have these two members under the same names but do not
// share a base class that declares them.
template<class Definition>
void SetAnchors(Definition& def, const Vector2f& a, const Vector2f& b)
{
    def.localAnchorA.Set(a.x, a.y);
    def.localAnchorB.Set(b.x, b.y);
}

// Body A and B as CreateJointFromDefinition will pick them, for values that depend on the bodies.
void PeekBodies(const Joint2D& joint, Rigidbody2D* own, b2Body*& bodyA, b2Body*& bodyB)
{
    // Creates the bodies if needed, since the callers read angles and masses from them before
    // CreateJointFromDefinition runs. Either result can still be null.
    if (own != nullptr)
        own->CreateBody();
    bodyA = own != nullptr ? own->GetBody() : nullptr;
    bodyB = GetPhysics2DGroundBody();
    if (Rigidbody2D* connected = joint.GetConnectedBody())
    {
        connected->CreateBody();
        bodyB = connected->GetBody();
    }
}

// Box2D measures the joint angle as B minus A minus this reference. Taking the current difference
// makes the present pose the zero: A at 0.2 and B at 0.5 give 0.3. A saved value wins, so a
// rebuild keeps the first zero. A null body counts as angle 0.
float ReferenceAngle(bool hasSaved, float saved, const b2Body* bodyA, const b2Body* bodyB)
{
    if (hasSaved)
        return saved;
    return (bodyB != nullptr ? bodyB->GetAngle() : 0.0f) - (bodyA != nullptr ? bodyA->GetAngle() : 0.0f);
}
} // namespace

void DistanceJoint2D::RegisterClass() { RegisterObjectClass<DistanceJoint2D>(kConcreteClass); }
DistanceJoint2D::DistanceJoint2D(MemoryLabel label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}
DistanceJoint2D::~DistanceJoint2D() = default;

template<class TransferFunction>
void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(DistanceJoint2D)

void DistanceJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // The lower bound keeps the length above zero, and a NaN from the data ends up at the upper
    // bound.
    m_Distance = Clamp(m_Distance, 0.005f, 1000000.0f);
}

void DistanceJoint2D::Reset()
{
    Super::Reset();
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2DistanceJointDef def;
    Vector2f a, b;
    ScaledAnchors(a, b);
    SetAnchors(def, a, b);
    def.length = m_Distance;
    // A rope: only the maximum holds. Otherwise the three lengths agree and the joint is rigid.
    def.minLength = m_MaxDistanceOnly ? 0.0f : m_Distance;
    // With m_Distance 2 the rope form allows lengths from 0 to 2, the rigid form 2 to 2.
    def.maxLength = m_Distance;
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    CreateJointFromDefinition(def);
}

void SpringJoint2D::RegisterClass() { RegisterObjectClass<SpringJoint2D>(kConcreteClass); }
SpringJoint2D::SpringJoint2D(MemoryLabel label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}
SpringJoint2D::~SpringJoint2D() = default;

template<class TransferFunction>
void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(SpringJoint2D)

void SpringJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Distance = Clamp(m_Distance, 0.005f, 1000000.0f);
    m_Frequency = Clamp(m_Frequency, 0.0f, 1000000.0f);
    m_DampingRatio = Clamp(m_DampingRatio, 0.0f, 1.0f);
}

void SpringJoint2D::Reset()
{
    Super::Reset();
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
}

void SpringJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2Body *bodyA, *bodyB;
    PeekBodies(*this, OwnRigidbody(*this), bodyA, bodyB);
    // b2LinearStiffness below reads the masses of both bodies, so they have to exist before the
    // definition is filled.
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    b2DistanceJointDef def;
    Vector2f a, b;
    ScaledAnchors(a, b);
    SetAnchors(def, a, b);
    def.length = m_Distance;
    if (m_Frequency > 0.0f)
    {
        // The length range is left open so that the spring alone pulls the bodies towards
        // m_Distance; a closed range would hold them rigid.
        def.minLength = 0.0f;
        def.maxLength = FLT_MAX;
        // Turns frequency and damping ratio into stiffness and damping for these two masses. Two
        // dynamic bodies of mass 2 act as mass 1, so 1 Hz with ratio 0.5 gives a stiffness of
        // about 39.5 and a damping of about 6.28. The numbers stay as computed if a mass changes
        // later, until the next rebuild.
        b2LinearStiffness(def.stiffness, def.damping, m_Frequency, m_DampingRatio, bodyA, bodyB);
    }
    else
    {
        // Without a frequency there is no spring, and the joint becomes a rigid rod of length
        // m_Distance.
        def.minLength = def.maxLength = m_Distance;
        def.stiffness = def.damping = 0.0f;
    }
    CreateJointFromDefinition(def);
}

void HingeJoint2D::RegisterClass() { RegisterObjectClass<HingeJoint2D>(kConcreteClass); }
HingeJoint2D::HingeJoint2D(MemoryLabel label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}
HingeJoint2D::~HingeJoint2D() = default;

template<class TransferFunction>
void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(HingeJoint2D)

void HingeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    ClampMotor(m_Motor);
    // The two angles are limited one by one and may still be in the wrong order; CreateJoint sorts
    // them.
    m_AngleLimits.m_LowerAngle = Clamp(m_AngleLimits.m_LowerAngle, -1000000.0f, 1000000.0f);
    m_AngleLimits.m_UpperAngle = Clamp(m_AngleLimits.m_UpperAngle, -1000000.0f, 1000000.0f);
}

void HingeJoint2D::Reset()
{
    Super::Reset();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_AngleLimits = JointAngleLimit2D();
}

void HingeJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2Body *bodyA, *bodyB;
    PeekBodies(*this, OwnRigidbody(*this), bodyA, bodyB);
    b2RevoluteJointDef def;
    Vector2f a, b;
    ScaledAnchors(a, b);
    SetAnchors(def, a, b);
    // The bodies are not checked for null here: ReferenceAngle copes with it and
    // CreateJointFromDefinition then declines to create the joint.
    def.referenceAngle = ReferenceAngle(m_HasSavedReferenceAngle, m_SavedReferenceAngle, bodyA, bodyB);
    def.enableLimit = m_UseLimits;
    def.lowerAngle = m_AngleLimits.m_LowerAngle * kDegToRad;
    def.upperAngle = m_AngleLimits.m_UpperAngle * kDegToRad;
    // Limits of 90 and -90 degrees become -1.57 to 1.57 radians. The swap is made in the
    // definition, so the component's fields keep the order they were given.
    if (def.lowerAngle > def.upperAngle)
        std::swap(def.lowerAngle, def.upperAngle);
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_Motor.m_MotorSpeed * kDegToRad;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    CreateJointFromDefinition(def);
}

void HingeJoint2D::DestroyJoint(bool forget)
{
    if (forget)
        m_HasSavedReferenceAngle = false;
    else if (m_Joint != nullptr)
    {
        // Has to be read before the base class destroys the joint. If the bodies start level and
        // have turned 0.5 radians apart by the time of a rebuild, a fresh reference would be 0.5
        // and shift the limits by that much; the saved 0 keeps them in place. When there is no
        // joint, an earlier saved value is left alone.
        m_SavedReferenceAngle = static_cast<b2RevoluteJoint*>(m_Joint)->GetReferenceAngle();
        m_HasSavedReferenceAngle = true;
    }
    Super::DestroyJoint(forget);
}

void SliderJoint2D::RegisterClass() { RegisterObjectClass<SliderJoint2D>(kConcreteClass); }
SliderJoint2D::SliderJoint2D(MemoryLabel label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}
SliderJoint2D::~SliderJoint2D() = default;

template<class TransferFunction>
void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(SliderJoint2D)

void SliderJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Angle = Clamp(m_Angle, -1000000.0f, 1000000.0f);
    ClampMotor(m_Motor);
    JointTranslationLimits2D& limits = m_TranslationLimits;
    limits.m_LowerTranslation = Clamp(limits.m_LowerTranslation, -1000000.0f, 1000000.0f);
    limits.m_UpperTranslation = Clamp(limits.m_UpperTranslation, -1000000.0f, 1000000.0f);
    // Crossed limits collapse to a point here instead of being swapped: lower 5 and upper 2 become
    // 5 and 5.
    if (limits.m_UpperTranslation < limits.m_LowerTranslation)
        limits.m_UpperTranslation = limits.m_LowerTranslation;
}

void SliderJoint2D::Reset()
{
    Super::Reset();
    m_Angle = 0.0f;
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_TranslationLimits = JointTranslationLimits2D();
}

void SliderJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2Body *bodyA, *bodyB;
    PeekBodies(*this, OwnRigidbody(*this), bodyA, bodyB);
    b2PrismaticJointDef def;
    Vector2f a, b;
    ScaledAnchors(a, b);
    SetAnchors(def, a, b);
    const float angle = m_Angle * kDegToRad;
    // The sliding axis as a unit vector in body A's own coordinates, so it turns with that body: 0
    // degrees is (1, 0) and 90 degrees is (0, 1).
    def.localAxisA.Set(std::cos(angle), std::sin(angle));
    def.referenceAngle = ReferenceAngle(m_HasSavedReferenceAngle, m_SavedReferenceAngle, bodyA, bodyB);
    def.enableLimit = m_UseLimits;
    def.lowerTranslation = m_TranslationLimits.m_LowerTranslation;
    def.upperTranslation = m_TranslationLimits.m_UpperTranslation;
    // Waking in a mode without bit 1 skips CheckConsistency, so the order is made sure of again
    // before Box2D gets the limits.
    if (def.lowerTranslation > def.upperTranslation)
        std::swap(def.lowerTranslation, def.upperTranslation);
    def.enableMotor = m_UseMotor;
    def.maxMotorForce = m_Motor.m_MaximumMotorForce;
    def.motorSpeed = m_Motor.m_MotorSpeed * kDegToRad;
    CreateJointFromDefinition(def);
}

void SliderJoint2D::DestroyJoint(bool forget)
{
    if (forget)
        m_HasSavedReferenceAngle = false;
    else if (m_Joint != nullptr)
    {
        // A prismatic joint holds the relative angle of its bodies at the reference. Saving it
        // stops a rebuild from locking in whatever small rotation has built up since the first
        // build.
        m_SavedReferenceAngle = static_cast<b2PrismaticJoint*>(m_Joint)->GetReferenceAngle();
        m_HasSavedReferenceAngle = true;
    }
    Super::DestroyJoint(forget);
}

void WheelJoint2D::RegisterClass() { RegisterObjectClass<WheelJoint2D>(kConcreteClass); }
WheelJoint2D::WheelJoint2D(MemoryLabel label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}
WheelJoint2D::~WheelJoint2D() = default;

template<class TransferFunction>
void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Suspension, "m_Suspension");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(WheelJoint2D)

void WheelJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A ratio of 1 is critical damping, the most the suspension can be given.
    m_Suspension.m_DampingRatio = Clamp(m_Suspension.m_DampingRatio, 0.0f, 1.0f);
    m_Suspension.m_Frequency = Clamp(m_Suspension.m_Frequency, 0.0f, 1000000.0f);
    m_Suspension.m_Angle = Clamp(m_Suspension.m_Angle, -1000000.0f, 1000000.0f);
    ClampMotor(m_Motor);
}

void WheelJoint2D::Reset()
{
    Super::Reset();
    m_Suspension = JointSuspension2D();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
}

void WheelJoint2D::CreateJoint()
{
    // A wheel needs a real second body; unlike the other joints here it does not fall back to the
    // ground body.
    if (!CanCreate() || GetConnectedBody() == nullptr)
        return;
    b2Body *bodyA, *bodyB;
    PeekBodies(*this, OwnRigidbody(*this), bodyA, bodyB);
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    b2WheelJointDef def;
    Vector2f a, b;
    ScaledAnchors(a, b);
    SetAnchors(def, a, b);
    // Degrees to radians written out as a fraction of a full turn: 90 gives 0.25 turns, about
    // 1.571, so the suspension axis points along body A's local y.
    const float angle = m_Suspension.m_Angle / 360.0f * 2.0f * 3.1415927f;
    def.localAxisA.Set(std::cos(angle), std::sin(angle));
    def.enableMotor = m_UseMotor;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    def.motorSpeed = m_Motor.m_MotorSpeed * kDegToRad;
    // With a frequency the travel limit stays off, its default in the definition, and the spring
    // alone carries the load along the axis.
    if (m_Suspension.m_Frequency > 0.0f)
        b2LinearStiffness(def.stiffness, def.damping, m_Suspension.m_Frequency, m_Suspension.m_DampingRatio, bodyA, bodyB);
    else
    {
        // No spring: the suspension is held rigid by a closed translation limit.
        def.stiffness = def.damping = 0.0f;
        def.enableLimit = true;
        def.lowerTranslation = def.upperTranslation = 0.0f;
    }
    CreateJointFromDefinition(def);
}
