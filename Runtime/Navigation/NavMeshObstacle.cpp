/*
 * Presents a game object to navigation in two ways: as a cylinder whose position, size and
 * velocity are pushed to the crowd, and as a box that the carving scheduler polls through
 * HasChanged and FillCarveData. UpdateCarveState moves it from one to the other when m_Carve
 * changes. Transform messages update the crowd at once and also collect change bits, which stay
 * set until FillCarveData records the carved state. A handle of -1 means the obstacle is not held
 * on that side.
 */
#include "Runtime/Navigation/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/AABB.h"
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
constexpr float kMinimumSize = 1e-5f;

void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged(data.GetInt());
}

// The sender passes a pointer to the velocity.
void HandleVelocityChanged(Object* receiver, int, MessageData& data)
{
    // A message without a velocity pointer is ignored.
    if (const auto* velocity = reinterpret_cast<const Vector3f*>(data.data))
        static_cast<NavMeshObstacle*>(receiver)->OnVelocityChanged(*velocity);
}

// Written so that NaN, which fails the comparison, also becomes the minimum; 0 and -2 both give
// 1e-5.
float AtLeastMinimum(float value) { return value > kMinimumSize ? value : kMinimumSize; }

// Null without a manager and also while no crowd exists, so callers test it each time.
Crowd* TheCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetCrowd() : nullptr;
}
} // namespace

void NavMeshObstacle::RegisterClass() { RegisterObjectClass<NavMeshObstacle>(kConcreteClass); }

NavMeshObstacle::NavMeshObstacle(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

// Destroyed without leaving the manager first: neither the manager's list nor the carving may keep it.
NavMeshObstacle::~NavMeshObstacle()
{
    if (m_ManagerIndex != -1 || IsCarving())
        RemoveFromManager();
}

void NavMeshObstacle::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnDidVelocityChange, &HandleVelocityChanged, kMessageParamInternal);
}

// Only the settings are stored. Velocity, handles and the last carved state belong to the running
// scene and are built up again.
template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(NavMeshObstacle)

void NavMeshObstacle::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The loaded values may have flipped m_Carve on an obstacle that is already registered. One
    // not yet registered gets this from AddToManager.
    if (m_ManagerIndex != -1)
        UpdateCarveState();
    // Loading writes the fields directly, past the setters, so a live crowd entry has to be given
    // the size again.
    if (Crowd* crowd = TheCrowd(); crowd && InCrowd())
    {
        SetObstaclePosition(*crowd, m_CrowdHandle, WorldPosition());
        PushSize();
    }
}

void NavMeshObstacle::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = AtLeastMinimum(m_Radius);
    m_Height = AtLeastMinimum(m_Height);
    // HasChanged squares the threshold, so a negative one would lose its sign there: -1 would act
    // like 1. Negative values and NaN become 0.
    m_MoveThreshold = m_MoveThreshold > 0.0f ? m_MoveThreshold : 0.0f;
}

void NavMeshObstacle::Reset()
{
    Super::Reset();
    m_MoveThreshold = 0.0f;
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_Carve = false;
}

void NavMeshObstacle::SmartReset()
{
    Super::SmartReset();
    AABB box;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalAABB(*gameObject, box))
    {
        // The corner is measured from the object's origin, not from the box's centre. Centre (0.1,
        // 0, 0) with extent (0.5, 1, 0.3) gives the corner (0.6, 1, 0.3), so radius 0.6 and height
        // 2. The setters raise a result that is too small to the minimum.
        const Vector3f top = box.m_Center + box.m_Extent;
        SetRadius(std::max(top.x, top.z));
        SetHeight(2.0f * top.y);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
    }
}

void NavMeshObstacle::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterObstacle(*this);
    // Does nothing while no mesh is loaded; OnNavMeshChanged adds the obstacle later. With m_Carve
    // set, the next call takes it out of the crowd again.
    AddToCrowd();
    UpdateCarveState();
}

void NavMeshObstacle::RemoveFromManager()
{
    RemoveFromCrowd();
    NavMeshManager* manager = GetNavMeshManager();
    // Without a manager there is no list or scheduler to leave; the crowd handle has already been
    // cleared.
    if (!manager)
        return;
    manager->UnregisterObstacle(*this);
    if (IsCarving() && manager->GetCarving())
        manager->GetCarving()->RemoveObstacle(m_CarveHandle);
}

Vector3f NavMeshObstacle::WorldPosition() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformComponent() : nullptr;
    return transform ? transform->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f NavMeshObstacle::WorldScale() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformComponent() : nullptr;
    return transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}

// The absolute values keep a mirrored scale from giving a negative size. Radius 0.5 and height 2
// at scale (2, 3, -4) give radius 0.5 * 4 = 2 and height 2 * 3 = 6.
void NavMeshObstacle::GetScaledSize(float& radius, float& height) const
{
    const Vector3f scale = WorldScale();
    radius = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    height = m_Height * std::fabs(scale.y);
}

// Sends radius and height together, since both depend on the current scale. Outside the crowd
// nothing is lost, because AddToCrowd calls this on joining.
void NavMeshObstacle::PushSize()
{
    Crowd* crowd = TheCrowd();
    if (!crowd || !InCrowd())
        return;
    float radius, height;
    GetScaledSize(radius, height);
    SetObstacleSize(*crowd, m_CrowdHandle, radius, height);
}

void NavMeshObstacle::SetRadius(float radius)
{
    m_Radius = AtLeastMinimum(radius);
    PushSize();
}

void NavMeshObstacle::SetHeight(float height)
{
    m_Height = AtLeastMinimum(height);
    PushSize();
}

void NavMeshObstacle::AddToCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    // The InCrowd test lets this be called again, after a mesh load for instance, without making a
    // second entry.
    if (!manager || !manager->HasNavMesh() || InCrowd())
        return;
    Crowd& crowd = *manager->GetCrowd();
    if (!AddObstacle(crowd, m_CrowdHandle))
        return;
    SetObstaclePosition(crowd, m_CrowdHandle, WorldPosition());
    PushSize();
}

void NavMeshObstacle::RemoveFromCrowd()
{
    if (!InCrowd())
        return;
    if (Crowd* crowd = TheCrowd())
        RemoveObstacle(*crowd, m_CrowdHandle);
    // Cleared even when the crowd is already gone; otherwise InCrowd would stay true and
    // AddToCrowd would refuse to join the next crowd.
    m_CrowdHandle = -1;
}

void NavMeshObstacle::UpdateCarveState()
{
    NavMeshManager* manager = GetNavMeshManager();
    NavCarveScheduler* carving = manager ? manager->GetCarving() : nullptr;
    if (!carving)
        return;
    if (m_Carve && !IsCarving())
    {
        carving->AddObstacle(this, m_CarveHandle);
        RemoveFromCrowd();
    }
    else if (!m_Carve && IsCarving())
    {
        carving->RemoveObstacle(m_CarveHandle);
        AddToCrowd();
    }
    // Set even when nothing switched sides, so that the next HasChanged answers true whatever the
    // threshold.
    m_ChangeBits |= kForced;
}

void NavMeshObstacle::OnNavMeshChanged()
{
    AddToCrowd();
    // The recorded position, rotation and scale belong to a cut made before this change, so the
    // move threshold can't decide here.
    m_ChangeBits |= kForced;
}

// The bits add up over several messages and are set even outside the crowd. A turn only matters
// for carving: the crowd is sent position and size, but no rotation.
void NavMeshObstacle::OnTransformChanged(int mask)
{
    if (mask & Transform::kPositionChanged)
        m_ChangeBits |= kMoved;
    if (mask & Transform::kRotationChanged)
        m_ChangeBits |= kRotated;
    if (mask & Transform::kScaleChanged)
        m_ChangeBits |= kScaled;
    Crowd* crowd = TheCrowd();
    if (!crowd || !InCrowd())
        return;
    if (mask & Transform::kPositionChanged)
        SetObstaclePosition(*crowd, m_CrowdHandle, WorldPosition());
    if (mask & Transform::kScaleChanged)
        PushSize();
}

void NavMeshObstacle::OnVelocityChanged(const Vector3f& velocity)
{
    m_Velocity = velocity;
    if (Crowd* crowd = TheCrowd(); crowd && InCrowd())
        SetObstacleVelocity(*crowd, m_CrowdHandle, velocity);
}

// Compares the transform with the state at the last cut, not with the last call, and leaves the
// bits set on false, so small moves add up. With a threshold of 1, a move of 0.6 gives 0.36 and no
// cut; another 0.6 the same way gives 1.44 and a cut.
bool NavMeshObstacle::HasChanged()
{
    if (m_ChangeBits == 0)
        return false;
    if (m_ChangeBits & kForced)
        return true;
    // Distances are compared squared, which saves the roots. Move, turn and scale are tested one
    // by one and not summed.
    const float t2 = m_MoveThreshold * m_MoveThreshold;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformComponent() : nullptr;
    if (!transform)
        return false;
    if ((m_ChangeBits & kMoved) && SqrMagnitude(transform->GetPosition() - m_CarvedPosition) > t2)
        return true;
    // A turn is measured as the arc the box's corners travel.
    if (m_ChangeBits & kRotated)
    {
        // The absolute value is needed because q and -q are the same rotation, and the limit of 1
        // because rounding above it would make acos return NaN.
        const float angle = 2.0f * std::acos(std::min(std::fabs(Dot(m_CarvedRotation, transform->GetRotation())), 1.0f));
        // The product is at least the squared length of the scaled extents, so the arc is not
        // underestimated. A quarter turn (1.571) with half extents (1, 1, 1) and scale (1, 1, 1)
        // gives 2.467 * 3 * 3, about 22.2, which passes a threshold of 4 (16).
        if (angle * angle * m_CarvedExtentsSquared * SqrMagnitude(m_CarvedScale) > t2)
            return true;
    }
    if ((m_ChangeBits & kScaled) &&
        m_CarvedExtentsSquared * SqrMagnitude(m_CarvedScale - transform->GetWorldScaleLossy()) > t2)
        return true;
    return false;
}

void NavMeshObstacle::FillCarveData(Matrix4x4f& matrix, Vector3f& halfExtents)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformComponent() : nullptr;
    if (!transform)
    {
        // Without a transform the box is empty, and clearing the bits keeps HasChanged false until
        // something new happens.
        matrix.SetIdentity();
        halfExtents = Vector3f(0, 0, 0);
        m_ChangeBits = 0;
        return;
    }
    matrix = transform->GetLocalToWorldMatrix();
    AABB box;
    halfExtents = GetObjectLocalAABB(*gameObject, box) ? box.m_Extent : Vector3f(m_Radius, m_Height, m_Radius);
    // This is the state HasChanged measures against. It has to be recorded together with clearing
    // the bits, or later moves would be compared with an older cut.
    m_CarvedPosition = transform->GetPosition();
    m_CarvedRotation = transform->GetRotation();
    m_CarvedScale = transform->GetWorldScaleLossy();
    m_CarvedExtentsSquared = SqrMagnitude(halfExtents);
    m_ChangeBits = 0;
}
