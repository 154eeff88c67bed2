/*
 * Keeps one game object in step with its slot in the crowd. AddToManager registers the agent and
 * tries to take a slot; m_CrowdHandle is -1 while there is none, and most calls then do nothing or
 * report an error. Requests go to the crowd through SetDestination, UpdateState judges the
 * resulting path, and UpdateTransform copies position and heading back to the transform. Changes
 * in the other direction arrive through OnTransformChanged. The target polygon and the state bits
 * decide whether a request starts afresh and whether it is repeated.
 */
#include "Runtime/Navigation/NavMeshAgent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/NavMesh/Crowd.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Doubles as the mark for "not set": Turn compares the cached yaw with it.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kMinimumSize = 1e-5f;
constexpr float kTwoPi = 6.28318530718f;

void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(data.GetInt());
}

// NaN and negatives become 0.
float AtLeastZero(float value) { return value > 0.0f ? value : 0.0f; }
// NaN fails the comparison too and becomes the minimum, so radius and height stay above zero.
float AtLeastMinimum(float value) { return value > kMinimumSize ? value : kMinimumSize; }

Crowd* TheCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetCrowd() : nullptr;
}
} // namespace

void NavMeshAgent::RegisterClass() { RegisterObjectClass<NavMeshAgent>(kConcreteClass); }

// The points stay infinite until AddToCrowd puts them at the agent's place on the mesh. The
// infinite yaw makes the first Turn read the heading from the transform.
NavMeshAgent::NavMeshAgent(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_SteeringTarget(kInfinity, kInfinity, kInfinity),
      m_Destination(kInfinity, kInfinity, kInfinity), m_CachedYaw(kInfinity)
{
}

// Destroyed without leaving the manager first: the manager's list must not keep it.
NavMeshAgent::~NavMeshAgent()
{
    // A virtual call in a destructor binds to this class's own version, so the crowd slot is given
    // back here as well.
    if (m_ManagerIndex != -1)
        RemoveFromManager();
}

void NavMeshAgent::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
}

template<class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(avoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    // Padding after the three bools puts the float that follows back on an aligned position;
    // reader and writer must both do it at this point.
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(NavMeshAgent)

void NavMeshAgent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Also clamps the loaded values when the agent has no crowd slot yet, since the clamping comes
    // before the slot test.
    UpdateCrowdParams();
}

void NavMeshAgent::CheckConsistency()
{
    Super::CheckConsistency();
    avoidancePriority = std::clamp(avoidancePriority, 0, 99);
    // The upper bound turns an infinite speed into a finite one.
    m_Speed = std::min(AtLeastZero(m_Speed), 1e15f);
    m_StoppingDistance = AtLeastZero(m_StoppingDistance);
    m_Acceleration = AtLeastZero(m_Acceleration);
    m_AngularSpeed = AtLeastZero(m_AngularSpeed);
    m_Height = AtLeastMinimum(m_Height);
    m_Radius = AtLeastMinimum(m_Radius);
}

void NavMeshAgent::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 2.0f;
    // Written directly and not through SetBaseOffset, so a reset does not move the transform.
    m_BaseOffset = 0.0f;
    m_Speed = 3.5f;
    m_AngularSpeed = 120.0f;
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_ObstacleAvoidanceType = 4;
    m_WalkableMask = 0xFFFFFFFFu;
    avoidancePriority = 50;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
}

void NavMeshAgent::SmartReset()
{
    Super::SmartReset();
    AABB box;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalAABB(*gameObject, box))
    {
        // The box's upper corner gives all three sizes. A box centred on the origin with extents
        // (0.5, 1, 0.3) yields radius 0.5, height 2 and base offset 1, which puts the ground point
        // at the box's bottom.
        const Vector3f top = box.m_Center + box.m_Extent;
        m_Radius = AtLeastMinimum(std::max(top.x, top.z));
        m_Height = AtLeastMinimum(2.0f * top.y);
        SetBaseOffset(top.y);
    }
    else
    {
        m_Radius = 0.5f;
        m_Height = 2.0f;
        SetBaseOffset(0.0f);
    }
    UpdateCrowdParams();
}

void NavMeshAgent::AddToManager()
{
    // Registration comes first and does not depend on the crowd: an agent that finds no mesh now
    // stays known to the manager, and OnNavMeshChanged tries again.
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterAgent(*this);
    AddToCrowd();
}

void NavMeshAgent::RemoveFromManager()
{
    RemoveFromCrowd();
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UnregisterAgent(*this);
}

void NavMeshAgent::BuildCrowdParams(CrowdAgentParams& params) const
{
    Vector3f scale(1, 1, 1);
    if (GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = gameObject->GetTransformComponent())
            scale = transform->GetWorldScaleLossy();
    // The radius follows the larger horizontal scale and ignores mirroring: radius 0.5 under scale
    // (2, 1, -3) becomes 1.5. The minimum is applied again below because a scale of 0 would undo
    // the clamping of the stored fields.
    const float horizontal = std::max(std::fabs(scale.x), std::fabs(scale.z));
    params.radius = std::max(m_Radius * horizontal, kMinimumSize);
    params.height = std::max(m_Height * std::fabs(scale.y), kMinimumSize);
    params.maxAcceleration = m_Acceleration;
    params.maxSpeed = m_Speed;
    // The crowd's scale runs the other way: avoidancePriority 0 becomes 99, 50 becomes 49 and 99
    // becomes 0. The clamp in CheckConsistency keeps the result from going negative.
    params.priority = 99 - avoidancePriority;
    params.avoidancePreset = uint8_t(m_ObstacleAvoidanceType);
    params.walkableMask = m_WalkableMask;
    params.updateFlags = uint8_t((m_ObstacleAvoidanceType != 0 ? kCrowdObstacleAvoidance : 0) |
                                 (m_AutoTraverseOffMeshLink ? kCrowdAutoTraverseOffMesh : 0) |
                                 (m_AutoBraking ? kCrowdAutoBraking : 0));
}

// The offset passes through the whole transform, scale included: offset 1 under a vertical scale
// of 2 lies 2 units below an upright object's origin. Without a transform the result is the world
// origin.
Vector3f NavMeshAgent::GroundPosition() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformComponent() : nullptr;
    return transform ? transform->TransformPoint(Vector3f(0, -m_BaseOffset, 0)) : Vector3f(0, 0, 0);
}

// Expects the agent to hold no slot yet; OnNavMeshChanged tests InCrowd() before it calls. Either
// failure only logs a warning and leaves the agent out of the crowd.
void NavMeshAgent::AddToCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    // The crowd pointer is dereferenced below without a test of its own, so this check has to come
    // first.
    if (!manager || !manager->HasNavMesh())
    {
        ZANTH_LOG_WARNING_FOR(GetInstanceID(), "Failed to create agent because there is no valid NavMesh");
        return;
    }
    Crowd& crowd = *manager->GetCrowd();
    CrowdAgentParams params;
    BuildCrowdParams(params);
    if (!AddAgent(crowd, m_CrowdHandle, GroundPosition(), params))
    {
        ZANTH_LOG_WARNING_FOR(GetInstanceID(), "Failed to create agent because it is not close enough to the NavMesh");
        return;
    }
    const CrowdAgent& agent = GetAgent(crowd, m_CrowdHandle);
    // The polygon under the agent counts as its first target, so a destination inside that same
    // polygon can be a mere adjustment. An empty corridor gives 0, which is not kNoTarget.
    m_TargetPolygon = agent.corridor.npath > 0 ? agent.corridor.path[0] : 0;
    m_SteeringTarget = m_Destination = agent.corridor.pos;
    // The object may have been turned while outside the crowd, so the heading is read anew.
    m_CachedYaw = kInfinity;
    // The new slot gets the layer costs as they are now; without a layers manager each layer costs
    // 1.
    float costs[NavMeshLayers::kLayerCount];
    const NavMeshLayers* layers = GetNavMeshLayersPtr();
    for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
        costs[i] = layers ? layers->GetLayerCost(i) : 1.0f;
    SetAgentAreaCosts(crowd, m_CrowdHandle, costs, NavMeshLayers::kLayerCount);
}

void NavMeshAgent::RemoveFromCrowd()
{
    if (!InCrowd())
        return;
    if (Crowd* crowd = TheCrowd())
        RemoveAgent(*crowd, m_CrowdHandle);
    // Cleared even when the crowd itself is gone, because the handle means nothing without it.
    m_CrowdHandle = -1;
    m_TargetPolygon = kNoTarget;
}

void NavMeshAgent::UpdateCrowdParams()
{
    // Runs before the early return, so the fields are brought into range with or without a slot.
    CheckConsistency();
    Crowd* crowd = TheCrowd();
    if (!InCrowd() || !crowd)
        return;
    CrowdAgentParams params;
    BuildCrowdParams(params);
    UpdateAgentParams(*crowd, m_CrowdHandle, params);
}

void NavMeshAgent::SetBaseOffset(float offset)
{
    m_BaseOffset = offset;
    Crowd* crowd = TheCrowd();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformComponent() : nullptr;
    if (!InCrowd() || !crowd || !GetUpdatePosition() || !transform)
        return;
    // The crowd position stays and the object moves around it: at scale 1, an offset of 1 places
    // an upright object 1 unit above npos.
    transform->SetPositionWithLocalOffset(GetAgent(*crowd, m_CrowdHandle).npos, Vector3f(0, -offset, 0));
}

bool NavMeshAgent::SetDestination(const Vector3f& position)
{
    Crowd* crowd = TheCrowd();
    if (!InCrowd() || !crowd)
    {
        ZANTH_LOG_ERROR_FOR(GetInstanceID(),
                            "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.");
        return false;
    }
    // Stored before the search, so that a destination which finds no polygon or is refused is
    // still there for UpdateState or OnNavMeshChanged to try again.
    m_Destination = position;
    m_State |= kHasDestination;
    dtPolyRef ref = 0;
    Vector3f nearest;
    // The search uses the agent's own filter, and ref stays 0 when nothing lies within the
    // extents.
    crowd->query->findNearestPoly(position, crowd->searchExtents, GetAgentFilter(*crowd, m_CrowdHandle), &ref, &nearest);
    if (!ref)
        return false;
    const CrowdAgent& agent = GetAgent(*crowd, m_CrowdHandle);
    // Only a point in the polygon already targeted, with a corridor that is not stale, can be
    // handled by shifting the end of the path. With target polygon 12, another point in 12 is
    // adjusted, while a point in 13 needs a new request.
    const bool fresh = m_TargetPolygon == kNoTarget || m_TargetPolygon != ref || IsCorridorStale(agent.corridor);
    const bool accepted = fresh ? RequestMoveTarget(*crowd, m_CrowdHandle, ref, nearest)
                                : AdjustMoveTarget(*crowd, m_CrowdHandle, m_TargetPolygon, nearest);
    if (!accepted)
        return false;
    // Changed only after the crowd agrees, so a refusal leaves the earlier target in place for the
    // next comparison.
    m_TargetPolygon = ref;
    m_SteeringTarget = nearest;
    return true;
}

float NavMeshAgent::GetRemainingDistance()
{
    Crowd* crowd = TheCrowd();
    if (!InCrowd() || !crowd)
    {
        ZANTH_LOG_ERROR_FOR(
            GetInstanceID(),
            "\"GetRemainingDistance\" can only be called on an active agent that has been placed on a NavMesh.");
        return kInfinity;
    }
    return RemainingDistance(*crowd, m_CrowdHandle);
}

bool NavMeshAgent::HasPath()
{
    Crowd* crowd = TheCrowd();
    // After ResetPath there is no path whatever the crowd's state says.
    if (!InCrowd() || !crowd || m_TargetPolygon == kNoTarget)
        return false;
    const CrowdAgent& agent = GetAgent(*crowd, m_CrowdHandle);
    // An agent on or waiting at an off-mesh link has a path even without corners; a walking one
    // needs at least one corner ahead.
    return agent.state == kCrowdAgentOffMesh || agent.state == kCrowdAgentWaitingOffMesh ||
           (agent.state == kCrowdAgentWalking && agent.ncorners > 0);
}

Vector3f NavMeshAgent::GetVelocity()
{
    Crowd* crowd = TheCrowd();
    return InCrowd() && crowd ? GetAgent(*crowd, m_CrowdHandle).vel : Vector3f(0, 0, 0);
}

void NavMeshAgent::ResetPath()
{
    // Cleared before the crowd test, so automatic re-planning ends even for an agent without a
    // slot. The destination value itself remains.
    m_State &= uint8_t(~kHasDestination);
    Crowd* crowd = TheCrowd();
    if (!InCrowd() || !crowd)
        return;
    m_TargetPolygon = kNoTarget;
    // A slot the crowd cannot reset is given up; the next OnNavMeshChanged takes a new one.
    if (!ResetMoveTarget(*crowd, m_CrowdHandle))
        RemoveFromCrowd();
}

void NavMeshAgent::SetUpdatePosition(bool on)
{
    const bool was = GetUpdatePosition();
    m_State = uint8_t(on ? (m_State | kUpdatePosition) : (m_State & ~kUpdatePosition));
    Crowd* crowd = TheCrowd();
    // While updates were off the crowd agent could walk away from the object. Bringing it back at
    // the switch keeps the next UpdateTransform from making the object jump to it.
    if (on && !was && InCrowd() && crowd)
        MoveAgent(*crowd, m_CrowdHandle, GroundPosition());
}

void NavMeshAgent::SetUpdateRotation(bool on)
{
    m_State = uint8_t(on ? (m_State | kUpdateRotation) : (m_State & ~kUpdateRotation));
}

void NavMeshAgent::OnNavMeshChanged()
{
    if (!InCrowd())
    {
        // Joining sets the destination to the agent's own place, so no earlier request is resumed
        // on this path.
        AddToCrowd();
        return;
    }
    Crowd* crowd = TheCrowd();
    if (!crowd)
        return;
    // A polygon reference from before the change may not fit the mesh now, so the next request
    // must be a fresh one.
    m_TargetPolygon = kNoTarget;
    if (!ResetMoveTarget(*crowd, m_CrowdHandle))
    {
        RemoveFromCrowd();
        return;
    }
    if (m_AutoRepath && (m_State & kHasDestination))
        SetDestination(m_Destination);
}

void NavMeshAgent::UpdateState()
{
    Crowd* crowd = TheCrowd();
    if (!InCrowd() || !crowd)
        return;
    // The slot test above keeps this call from logging its off-mesh error at each update.
    const float remaining = GetRemainingDistance();
    // The comparison is strict: with a stopping distance of 0, a remaining distance of 0 does not
    // count as stopping.
    const bool stopping = remaining < m_StoppingDistance && HasPath();
    m_State = uint8_t(stopping ? (m_State | kStopping) : (m_State & ~kStopping));
    SetAgentStopped(*crowd, m_CrowdHandle, stopping);

    if (!m_AutoRepath || !(m_State & kHasDestination))
        return;
    const CrowdAgent& agent = GetAgent(*crowd, m_CrowdHandle);
    const bool invalid = (agent.corridor.flags & kCorridorValid) == 0;
    // A partial path is walked almost to its end before a new one is asked for: with radius 0.5
    // and a stale corridor, 3 units left change nothing, 0.4 units left re-plan. An agent crossing
    // an off-mesh link is left to finish.
    const bool partialAndStale = agent.state != kCrowdAgentOffMesh && (agent.corridor.flags & kCorridorPartial) &&
                                 IsCorridorStale(agent.corridor) && remaining <= agent.params.radius;
    if (invalid || partialAndStale)
    {
        // The destination is usually unchanged, so without this SetDestination could merely adjust
        // the corridor that has just been judged bad.
        m_TargetPolygon = kNoTarget;
        SetDestination(m_Destination);
    }
}

// Relies on UpdateTransform having checked the crowd and the slot. The yaw is in radians and kept
// between calls, so the heading is not converted back from a quaternion each time.
void NavMeshAgent::Turn(Transform& transform, float deltaTime)
{
    if (m_CachedYaw == kInfinity)
        m_CachedYaw = QuaternionToEuler(transform.GetRotation()).y;
    const Vector3f v = GetAgent(*TheCrowd(), m_CrowdHandle).vel;
    const float speedSquared = v.x * v.x + v.z * v.z;
    // Below about 0.03 units per second the direction of the velocity means little, so the heading
    // is held.
    if (speedSquared > 0.001f)
    {
        // The x, z order makes yaw 0 face +z; a velocity along +x gives a quarter turn.
        const float target = std::atan2(v.x, v.z);
        // Wraps the difference to the shorter way round: from yaw 3.0 to -3.0 it goes from -6.0 to
        // about 0.28, a small turn forward instead of nearly a full one back.
        float delta = std::fmod(target - m_CachedYaw, kTwoPi);
        if (delta < 0.0f)
            delta += kTwoPi;
        if (delta > kTwoPi * 0.5f)
            delta -= kTwoPi;
        // The turn rate is the angular speed, or less when the heading is nearly right. At 120
        // degrees per second (2.09 radians), speed 3 and 0.2 radians to go, the rate is 0.8, so a
        // 0.02 second step turns 0.016. The min below stops a long step from overshooting.
        const float limit =
            deltaTime * std::min(m_AngularSpeed / 360.0f * kTwoPi, (std::sqrt(speedSquared) + 1.0f) * std::fabs(delta));
        m_CachedYaw += (delta < 0.0f ? -1.0f : 1.0f) * std::min(limit, std::fabs(delta));
    }
    // Pitch and roll are written as 0, so the object is kept upright while rotation updates are
    // on.
    transform.SetRotationWithoutNotification(EulerToQuaternion(Vector3f(0, m_CachedYaw, 0)));
}

void NavMeshAgent::UpdateTransform(float deltaTime)
{
    Crowd* crowd = TheCrowd();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* owner = gameObject ? gameObject->GetTransformComponent() : nullptr;
    if (!InCrowd() || !crowd || !owner)
        return;
    Transform& transform = *owner;
    // Both writes below are silent; the bits gathered here let one message report them together.
    int changed = 0;
    if (GetUpdatePosition())
    {
        transform.SetPositionWithoutNotification(
            transform.CalculatePositionWithLocalOffset(GetAgent(*crowd, m_CrowdHandle).npos, Vector3f(0, -m_BaseOffset, 0)));
        changed |= Transform::kPositionChanged;
    }
    if (GetUpdateRotation())
    {
        Turn(transform, deltaTime);
        changed |= Transform::kRotationChanged;
    }
    if (!changed)
        return;
    // The write is this agent's own: its class's handler stays off while the change goes out.
    MessageHandler& handler = GetMessageHandler();
    // Left on, it would teleport the crowd agent to the place it has just reported and drop the
    // cached yaw at every update. The bit belongs to the whole class, so it is set again right
    // after the send.
    handler.SetMessageCallbackBit(kClassID, kOnTransformChanged.messageID, false);
    transform.SendTransformChanged(changed);
    handler.SetMessageCallbackBit(kClassID, kOnTransformChanged.messageID, true);
}

dtPolyRef NavMeshAgent::GetCurrentOffMeshLink()
{
    Crowd* crowd = TheCrowd();
    // 0 stands for no link, which is also the answer without a crowd slot.
    return InCrowd() && crowd ? GetOffMeshAnimation(*crowd, m_CrowdHandle).polyRef : 0;
}

void NavMeshAgent::SetCurrentOffMeshLink(dtPolyRef ref)
{
    if (Crowd* crowd = TheCrowd(); InCrowd() && crowd)
        SetOffMeshAnimationRef(*crowd, m_CrowdHandle, ref);
}

// The bits are handled independently, since one message can carry several of them.
void NavMeshAgent::OnTransformChanged(int mask)
{
    Crowd* crowd = TheCrowd();
    if (!InCrowd() || !crowd)
        return;
    if (mask & Transform::kPositionChanged)
        MoveAgent(*crowd, m_CrowdHandle, GroundPosition());
    // Someone else turned the object, so the next Turn starts from the transform's heading and not
    // from the remembered one.
    if (mask & Transform::kRotationChanged)
        m_CachedYaw = kInfinity;
    // The crowd's radius and height are scaled by the transform and have to be worked out again.
    if (mask & Transform::kScaleChanged)
        UpdateCrowdParams();
}
