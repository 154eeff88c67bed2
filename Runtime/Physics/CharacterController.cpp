/*
 * Moves an upright capsule with the kit's controller and keeps the game object's transform in step
 * with it. CreateController builds the kit object from the stored fields and the world scale; Move
 * then sweeps it, sends the contacts to scripts, records flags and velocity, and writes the
 * position back. Changes go the other way too: TransformChanged carries a move or rescale of the
 * transform to the kit. Contacts arrive through one report object shared by the process, so Move
 * empties its list before the sweep and takes the contents right after.
 */
#include "Runtime/Physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Serialize/ObjectTransfer.h"

using namespace PhysicsKit;

namespace
{
// Lower bound for the kit's radius and height, so a scale of 0 gives a tiny capsule instead of an
// empty one.
constexpr float kMinSize = 1e-5f;

// A copy of one contact, because scripts are told after the kit's move has ended and its own hit
// data may be gone.
struct HitRecord
{
    Collider* collider = nullptr;
    Vector3f point, normal, direction;
    float length = 0;
};

// The kit's hit callback, one for the process: it keeps what a move touched while someone listens.
class ControllerHitReport final : public KitControllerHitReport
{
public:
    // Called by the kit during Move. A contact is kept when the controller's object has a handler
    // for the message; otherwise nothing is stored, which saves the work of making script objects
    // later. It returns 0 on both paths.
    int OnShapeHit(const KitControllerShapeHit& hit) override
    {
        // The user data is the component, put there by CreateController.
        auto* controller = static_cast<CharacterController*>(hit.controller != nullptr ? hit.controller->GetUserData() : nullptr);
        if (controller == nullptr || controller->GetGameObjectPtr() == nullptr ||
            !controller->GetGameObject().WillHandleMessage(kOnControllerColliderHit))
            return 0;
        HitRecord record;
        record.collider = ColliderOfShape(hit.shape);
        record.point = Vector3f(float(hit.worldPos[0]), float(hit.worldPos[1]), float(hit.worldPos[2]));
        record.normal = ToEngine(hit.worldNormal);
        record.direction = ToEngine(hit.dir);
        record.length = hit.length;
        hits.push_back(record);
        return 0;
    }
    // Contacts between two controllers are not recorded, so scripts don't hear of them through
    // this message.
    int OnControllerHit(KitController&, KitController&) override { return 0; }

    std::vector<HitRecord> hits;
};
// Kit controllers hold this object's address from their descriptor, so it has to outlive them; as
// a global it does.
ControllerHitReport gHitReport;

// Unpacks the animator's message. The handled byte is passed by reference, so what AnimatorMove
// writes there reaches the sender.
void HandleAnimatorMove(Object* receiver, int, MessageData& data)
{
    if (auto* motion = reinterpret_cast<AnimatorRootMotion*>(data.GetObject()))
        static_cast<CharacterController*>(receiver)->AnimatorMove(motion->deltaPosition, motion->rotation,
                                                                  motion->gravityWeight, motion->handled);
}

// Writes a managed field by name. A field the class lacks is skipped. The number of bytes comes
// from T, so T must have exactly the size of the managed field.
template<class T>
void SetField(System::Object* object, const Script::Class* klass, const char* name, const T& value)
{
    if (const Script::Field* field = Script::FindField(klass, name))
        std::memcpy(reinterpret_cast<uint8_t*>(object) + field->offset, &value, sizeof(T));
}

// The script's view of one hit; null without the managed class.
System::Object* MakeScriptHit(CharacterController& controller, const HitRecord& hit)
{
    const auto* klass = static_cast<const Script::Class*>(GetCommonScriptingClasses().controllerColliderHit);
    if (klass == nullptr)
        return nullptr;
    System::Object* object = Script::NewObject(klass);
    SetField(object, klass, "m_Controller", static_cast<System::Object*>(ObjectToScriptingObject(&controller)));
    SetField(object, klass, "m_Collider", static_cast<System::Object*>(ObjectToScriptingObject(hit.collider)));
    SetField(object, klass, "m_Point", hit.point);
    SetField(object, klass, "m_Normal", hit.normal);
    SetField(object, klass, "m_MoveDirection", hit.direction);
    SetField(object, klass, "m_MoveLength", hit.length);
    // The cast spells out a 4-byte integer, since SetField copies sizeof(T).
    SetField(object, klass, "m_Push", int32_t(0));
    return object;
}
} // namespace

void CharacterController::RegisterClass() { RegisterObjectClass<CharacterController>(kConcreteClass); }

void CharacterController::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &HandleAnimatorMove, kMessageParamInternal2);
}

CharacterController::~CharacterController() { ReleaseController(); }

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    // The collider's own fields are not stored.
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height", 2048);
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 2048);
    transfer.Transfer(m_StepOffset, "m_StepOffset", 2048);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", 2048);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(CharacterController)

void CharacterController::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_MinMoveDistance = 0;
    m_SkinWidth = 0.08f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_SlopeLimit = 45;
}

// Fits the capsule to the object's local bounds. Bounds centred on the origin with extents (0.5,
// 1, 0.25) give radius 0.5, the larger of the x and z reach, and height 2. Without bounds it takes
// 0.5 and 2.
void CharacterController::SmartReset()
{
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetObjectLocalAABB(GetGameObject(), bounds))
    {
        SetRadius(std::max(bounds.m_Center.x + bounds.m_Extent.x, bounds.m_Center.z + bounds.m_Extent.z));
        SetHeight(2.0f * (bounds.m_Center.y + bounds.m_Extent.y));
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
    }
}

void CharacterController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The collider's own reaction would push a trigger flag this class refuses: only the component's.
    Component::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    // Waking with a live controller rebuilds it from the current fields, since CreateController
    // releases the old one.
    if (gameObject != nullptr && gameObject->IsActive() && m_Enabled)
        CreateController();
    else
        ReleaseController();
}

// The argument is ignored: even false logs the error, and the flag stays off.
void CharacterController::SetIsTrigger(bool)
{
    ZANTH_LOG_ERROR_FOR(GetInstanceID(), "A Character Controller cannot be a trigger.");
    m_IsTrigger = false;
}

void CharacterController::ComputeKitRadiusAndHeight(float& radius, float& height) const
{
    const Vector3f s = GetGameObject().GetTransform().GetWorldScaleLossy();
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    radius = std::max(kMinSize, r);
    const float full = std::max(kMinSize, std::fabs(m_Height * s.y));
    height = std::max(kMinSize, full - 2.0f * r);
}

// Half the kit height plus one radius gives the half extent in y: 1.4 / 2 + 0.3 = 1. Without a
// controller and shape the collider's own answer is used.
AABB CharacterController::GetBounds()
{
    if (m_Shape == nullptr || m_Controller == nullptr)
        return Super::GetBounds();
    const Vector3f c = GetGameObject().GetTransform().TransformPoint(m_Center);
    const float r = m_Controller->GetRadius(), h = m_Controller->GetHeight();
    return AABB(c, Vector3f(r, h * 0.5f + r, r));
}

// The body is ignored, as the capsule belongs to the kit controller and not to a rigid body.
void CharacterController::CreateShape(Rigidbody*) { CreateController(); }

// Without a controller there is nothing to update; the next CreateController computes both sizes
// afresh.
void CharacterController::UpdateRadiusAndHeight()
{
    if (m_Controller == nullptr)
        return;
    float radius, height;
    ComputeKitRadiusAndHeight(radius, height);
    m_Controller->SetRadius(radius);
    m_Controller->SetHeight(height);
}

void CharacterController::ScaleChanged() { UpdateRadiusAndHeight(); }

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    // Both sizes are sent, because the radius changes the kit height too: at height 2, going from
    // 0.3 to 0.5 takes it from 1.4 to 1.
    UpdateRadiusAndHeight();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    UpdateRadiusAndHeight();
}

void CharacterController::SetDetectCollisions(bool detect)
{
    // Kept in the field as well, so that a rebuilt controller gets the same setting.
    m_DetectCollisions = detect;
    if (m_Controller != nullptr)
        m_Controller->SetCollision(detect);
}

// Builds or rebuilds the kit controller. Without a scene or game object it returns early and
// leaves what exists alone.
void CharacterController::CreateController()
{
    KitScene* scene = GetMainPhysicsScene();
    if (scene == nullptr || GetGameObjectPtr() == nullptr)
        return;
    KitCapsuleControllerDesc desc;
    desc.upDirection = 1;
    // The kit takes the cosine of the limit: 45 degrees gives 0.707. Beyond 90 degrees the cosine
    // is negative and 0 is used instead.
    desc.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.1415927f));
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.callback = &gHitReport;
    desc.interactionMode = 2;
    desc.userData = this;
    ComputeKitRadiusAndHeight(desc.radius, desc.height);
    desc.climbingMode = 1;
    // The kit's position is the world place of m_Center, not of the transform's pivot; Move and
    // TransformChanged keep to this.
    const Vector3f centre = GetGameObject().GetTransform().TransformPoint(m_Center);
    desc.position[0] = centre.x, desc.position[1] = centre.y, desc.position[2] = centre.z;
    // The old controller goes before the new one is made, so two capsules don't stand in the same
    // place.
    ReleaseController();
    m_Controller = scene->CreateController(desc);
    // The kit refuses a capsule it cannot move (a negative skin width or step offset, say): the
    // component stays without a shape.
    if (m_Controller == nullptr)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(),
                            "The Character Controller on '%s' could not be made: its skin width, step offset, radius and "
                            "height must be finite and not negative.",
                            GetGameObject().GetName());
        return;
    }
    KitActor* actor = m_Controller->GetActor();
    m_Shape = actor != nullptr && actor->GetShapeCount() > 0 ? actor->GetShape(0) : nullptr;
    if (m_Shape != nullptr)
    {
        // The group is the object's layer, the same number Move turns into a bit of its group
        // mask.
        m_Shape->SetUserData(this);
        m_Shape->SetGroup(uint16_t(GetGameObject().GetLayer()));
    }
    m_Controller->SetCollision(m_DetectCollisions);
}

// May be called repeatedly: the pointers are cleared at the end, even when the scene is already
// gone. The shape belongs to the controller, so it is dropped and not released by itself.
void CharacterController::ReleaseController()
{
    if (m_Controller != nullptr)
        if (KitScene* scene = GetMainPhysicsScene())
            scene->ReleaseController(*m_Controller);
    m_Controller = nullptr;
    m_Shape = nullptr;
}

void CharacterController::Cleanup() { ReleaseController(); }

// Bit 8 of the mask leads to new sizes, bit 1 to a new position.
void CharacterController::TransformChanged(int mask)
{
    if (m_Controller == nullptr)
        return;
    if (mask & 8)
        UpdateRadiusAndHeight();
    // A position set from outside teleports the capsule without a sweep and ends its fall.
    if (mask & 1)
    {
        const Vector3f centre = GetGameObject().GetTransform().TransformPoint(m_Center);
        const double position[3] = {centre.x, centre.y, centre.z};
        m_Controller->SetPosition(position);
        m_VerticalSpeed = 0;
    }
}

uint32_t CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    double p0[3];
    m_Controller->GetPosition(p0);
    m_Controller->ReportSceneChanged();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const int layer = GetGameObject().GetLayer();
    // Bit n lets the capsule collide with layer n. A layer ignored by this one leaves its bit out:
    // ignoring layer 2 drops the bit of value 4. Without a manager nothing is left out.
    uint32_t groups = 0xFFFFFFFFu;
    if (manager != nullptr)
    {
        groups = 0;
        for (int other = 0; other < PhysicsManager::kLayerCount; ++other)
            if (!manager->GetIgnoreLayerCollision(layer, other))
                groups |= 1u << other;
    }
    uint32_t flags = 0;
    gHitReport.hits.clear();
    m_Controller->Move(ToKit(displacement), groups, m_MinMoveDistance, flags, 1.0f);

    // Immediate destruction is held off while handlers run. The earlier setting is restored on
    // both exits, so a Move inside a handler doesn't lift the outer one's hold.
    const bool wasDisabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    std::vector<HitRecord> hits;
    // Taken into a local list because a handler may call Move on some controller, which clears the
    // shared list.
    hits.swap(gHitReport.hits);
    // Read before the handlers run, so the check after each message can look the component up by
    // ID without touching an object that may be gone.
    const int self = GetInstanceID();
    for (const HitRecord& hit : hits)
    {
        MessageData data;
        data.type = kMessageParamScriptObject;
        data.scriptObject = MakeScriptHit(*this, hit);
        SendMessageAny(kOnControllerColliderHit, data);
        // A handler that released the controller (or this component) ends the loop.
        if (static_cast<CharacterController*>(PPtr<CharacterController>(self)) == nullptr || m_Controller == nullptr)
        {
            // On this exit the stored flags, the velocity and the transform are not updated.
            SetDisableImmediateDestruction(wasDisabled);
            return flags;
        }
    }
    SetDisableImmediateDestruction(wasDisabled);

    // Stored after the messages, so inside a handler IsGrounded still answers for the previous
    // move.
    m_CollisionFlags = flags;
    // Landing ends the fall; an upward speed is kept.
    if ((flags & kBelow) && m_VerticalSpeed < 0)
        m_VerticalSpeed = 0;
    double p1[3];
    m_Controller->GetFilteredPosition(p1);
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the velocity comes out as 0. Otherwise a change of 0.1 at 50 steps a
    // second gives 5 units a second.
    const float inverse = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    m_Velocity = Vector3f(float(p1[0]) - float(p0[0]), float(p1[1]) - float(p0[1]), float(p1[2]) - float(p0[2])) * inverse;
    // The transform follows without telling this component.
    MessageHandler& handler = GetMessageHandler();
    // If the callback stayed on, TransformChanged would teleport the capsule and zero
    // m_VerticalSpeed on each move.
    handler.SetMessageCallbackBit(kClassID, kOnTransformChanged.messageID, false);
    // p1 is where m_Center must be in the world, so the pivot is placed with that offset taken
    // into account.
    GetGameObject().GetTransform().SetPositionWithLocalOffset(Vector3f(float(p1[0]), float(p1[1]), float(p1[2])), m_Center);
    handler.SetMessageCallbackBit(kClassID, kOnTransformChanged.messageID, true);
    return flags;
}

// Blends root motion with a fall speed kept between calls. A disabled component returns before
// touching the handled byte.
void CharacterController::AnimatorMove(const Vector3f& deltaPosition, const Quaternionf& rotation, float gravityWeight,
                                       uint8_t& handled)
{
    if (!m_Enabled)
        return;
    TimeManager* time = GetTimeManagerPtr();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    m_VerticalSpeed += dt * (manager != nullptr ? manager->GetGravity().y : 0.0f);
    const float w = std::clamp(gravityWeight, 0.0f, 1.0f);
    Vector3f displacement = deltaPosition;
    // Weight 1 uses the fall alone, weight 0 the animation alone. With speed -1, dt 0.02, a delta
    // of 0.1 and weight 0.5: -0.02 * 0.5 + 0.1 * 0.5 = 0.04.
    displacement.y = dt * m_VerticalSpeed * w + deltaPosition.y * (1.0f - w);
    // Position goes through Move, so root motion is stopped by obstacles; the rotation is set
    // directly afterwards.
    Move(displacement);
    GetGameObject().GetTransform().SetRotation(rotation);
    handled = 1;
}
