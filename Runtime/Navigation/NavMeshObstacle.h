#pragma once

// The behaviour that makes its game object an obstacle for agents: a moving cylinder of the crowd that
// agents steer around, or, with m_Carve, a box cut out of the navigation mesh so paths go around it. A
// carved hole is cut again only when the obstacle moved, turned or scaled past m_MoveThreshold.

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/NavMesh/NavMeshCarveScheduler.h"
#include "Runtime/ObjectModel/Behaviour.h"

class NavMeshObstacle : public Behaviour, public INavCarveObstacle
{
    ZANTH_DECLARE_OBJECT_CLASS(NavMeshObstacle, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum ChangeBits : uint32_t
    {
        kMoved = 1,
        kRotated = 2,
        kScaled = 4,
        kForced = 8,
    };

    explicit NavMeshObstacle(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~NavMeshObstacle() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Radius and height from the game object's renderer or mesh box.
    void SmartReset() override;
    // "OnDidVelocityChange".
    uint32_t CalculateSupportedMessages() override { return 32; }
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetRadius(float radius);
    void SetHeight(float height);
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    // Radius and height times the world scale (horizontal: the larger of x and z).
    void GetScaledSize(float& radius, float& height) const;
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool InCrowd() const { return m_CrowdHandle != -1; }
    bool IsCarving() const { return m_CarveHandle != -1; }

    void AddToCrowd();
    void RemoveFromCrowd();
    // Moves the obstacle between the crowd and the carving records as m_Carve says, and forces a cut.
    void UpdateCarveState();
    // The manager's call after a mesh load.
    void OnNavMeshChanged();
    void OnTransformChanged(int mask);
    void OnVelocityChanged(const Vector3f& velocity);

    // What the carving scheduler asks.
    bool HasChanged() override;
    void FillCarveData(Matrix4x4f& matrix, Vector3f& halfExtents) override;
    void SetCarveHandle(int handle) override { m_CarveHandle = handle; }

    int& ManagerIndex() { return m_ManagerIndex; }

    float m_MoveThreshold = 0.0f;
    bool m_Carve = false;

private:
    Vector3f WorldPosition() const;
    Vector3f WorldScale() const;
    void PushSize();

    int m_ManagerIndex = -1;
    int m_CrowdHandle = -1;
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    Vector3f m_Velocity{0, 0, 0};
    Vector3f m_CarvedPosition{0, 0, 0};
    Quaternionf m_CarvedRotation{0, 0, 0, 1};
    Vector3f m_CarvedScale{0, 0, 0};
    float m_CarvedExtentsSquared = 0.0f;
    uint32_t m_ChangeBits = kForced;
    int m_CarveHandle = -1;
};
