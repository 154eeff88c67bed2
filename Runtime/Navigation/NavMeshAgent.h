#pragma once

// The behaviour that walks its game object over the scene's navigation mesh: while enabled and active it
// is one agent of the manager's crowd, asks it for paths to its destination, re-plans when a path goes
// bad, and after every crowd step writes the crowd's position (and a turned heading) into its transform.
// Moves of the transform made by anything else teleport the crowd agent.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/NavMesh/NavMeshTypes.h"
#include "Runtime/ObjectModel/Behaviour.h"

struct CrowdAgentParams;
class Transform;

class NavMeshAgent : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    // No target polygon yet: the next destination is a fresh request.
    static constexpr dtPolyRef kNoTarget = 0xFFFFFFFFu;
    enum StateBits : uint8_t
    {
        kUpdatePosition = 1,
        kUpdateRotation = 2,
        kStopping = 4,
        kHasDestination = 32,
    };

    explicit NavMeshAgent(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~NavMeshAgent() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Clamps the stored values into their ranges.
    void CheckConsistency() override;
    void Reset() override;
    // Radius, height and base offset from the game object's renderer or mesh box.
    void SmartReset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void AddToCrowd();
    void RemoveFromCrowd();
    // The crowd gets the shape and limits again (after a change of a field or of the scale).
    void UpdateCrowdParams();
    bool InCrowd() const { return m_CrowdHandle != -1; }
    int GetCrowdHandle() const { return m_CrowdHandle; }

    // Asks the crowd for a path to the point of the mesh nearest to the position; false when the agent is
    // not on a mesh (with an error), nothing is near the position or the crowd refuses the request.
    bool SetDestination(const Vector3f& position);
    const Vector3f& GetDestination() const { return m_Destination; }
    const Vector3f& GetSteeringTarget() const { return m_SteeringTarget; }
    // The path length left; +infinity (with an error) off the mesh.
    float GetRemainingDistance();
    bool HasPath();
    bool IsStopping() const { return (m_State & kStopping) != 0; }
    Vector3f GetVelocity();
    // Forgets the path; the agent stands where it is.
    void ResetPath();

    void SetBaseOffset(float offset);
    float GetBaseOffset() const { return m_BaseOffset; }
    void SetUpdatePosition(bool on);
    bool GetUpdatePosition() const { return (m_State & kUpdatePosition) != 0; }
    void SetUpdateRotation(bool on);
    bool GetUpdateRotation() const { return (m_State & kUpdateRotation) != 0; }

    // The manager's calls: after a mesh load or a carve, after the crowd step, and its link traversals.
    void OnNavMeshChanged();
    void UpdateState();
    void UpdateTransform(float deltaTime);
    dtPolyRef GetCurrentOffMeshLink();
    void SetCurrentOffMeshLink(dtPolyRef ref);
    void OnTransformChanged(int mask);

    int& ManagerIndex() { return m_ManagerIndex; }

    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    float m_Speed = 3.5f;
    float m_AngularSpeed = 120.0f;
    float m_Acceleration = 8.0f;
    float m_StoppingDistance = 0.0f;
    int32_t m_ObstacleAvoidanceType = 4;
    uint32_t m_WalkableMask = 0xFFFFFFFFu;
    int32_t avoidancePriority = 50;
    bool m_AutoTraverseOffMeshLink = true;
    bool m_AutoBraking = true;
    bool m_AutoRepath = true;

private:
    void BuildCrowdParams(CrowdAgentParams& params) const;
    // The world position of the local point (0, -base offset, 0): where the agent stands.
    Vector3f GroundPosition() const;
    void Turn(Transform& transform, float deltaTime);

    Vector3f m_SteeringTarget;
    Vector3f m_Destination;
    float m_BaseOffset = 0.0f;
    float m_CachedYaw;
    int m_CrowdHandle = -1;
    int m_ManagerIndex = -1;
    dtPolyRef m_TargetPolygon = kNoTarget;
    uint8_t m_State = kUpdatePosition | kUpdateRotation;
};
