/*
 * Drives agents over small grid meshes and checks what happens to their transforms, their crowd
 * agents and the log. A test loads a grid, makes an agent, gives it a destination and steps
 * frames, then compares the transform with the crowd's own record. The mesh normally comes first,
 * because an agent made without one stays out of the crowd until a load brings it in. Manager,
 * settings, layers and asset come from the NavSceneTest fixture, so costs and heightmaps are set
 * on those shared objects before the agent or mesh that uses them is made.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/Tests/NavigationTestEnvironment.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
using NavAgent = NavSceneTest;

Vector3f PositionOf(NavMeshAgent& agent) { return agent.GetGameObject().GetTransform().GetPosition(); }

// The yaw is in radians, the unit AngleBetween and maxTurn work in.
float Yaw(NavMeshAgent& agent) { return QuaternionToEuler(agent.GetGameObject().GetTransform().GetRotation()).y; }

// Takes the shorter way round the circle, so a heading that wraps from pi to -pi does not read as
// a full turn. For 3.1 and -3.1 the plain difference is 6.2, above pi, and the result is 2 pi -
// 6.2, about 0.08.
float AngleBetween(float a, float b)
{
    float d = std::fmod(std::fabs(a - b), 6.28318530718f);
    return d > 3.14159265f ? 6.28318530718f - d : d;
}

// Terrains that answer one height wherever they are asked.
class FlatTerrainAt : public ITerrainManager
{
public:
    explicit FlatTerrainAt(float height) : m_Height(height) {}
    bool GetInterpolatedHeight(Object*, const float*, const float*, float& height) override
    {
        height = m_Height;
        return true;
    }

private:
    float m_Height;
};
} // namespace

TEST_F(NavAgent, WalksToItsDestinationWithTheRemainingDistanceFallingAndTurnsAtItsAngularSpeed)
{
    LoadGrid(OpenGrid(2));
    NavMeshAgent& agent = MakeAgent("walker", Vector3f(2.5f, 0, 2.5f));
    ASSERT_TRUE(agent.InCrowd());
    ASSERT_EQ(manager->GetAgents().size(), 1u);
    agent.m_AngularSpeed = 90.0f;
    // The speed was written straight into the field; this call hands the changed values on to the
    // crowd.
    agent.UpdateCrowdParams();
    // Facing -z, walking towards +x +z: the heading turns by at most 90 degrees a second.
    agent.GetGameObject().GetTransform().SetRotation(EulerToQuaternion(Vector3f(0, 3.14159265f, 0)));
    const Vector3f target(13.5f, 0, 12.5f);
    ASSERT_TRUE(agent.SetDestination(target));
    EXPECT_EQ(agent.GetDestination(), target);

    Step(3);
    float remaining = agent.GetRemainingDistance();
    EXPECT_GT(remaining, 10.0f);
    float yaw = Yaw(agent);
    // 90 degrees a second is pi / 2, and a frame is 1/30 s, so a frame may turn about 0.052 rad;
    // the 1e-4 only absorbs rounding.
    const float maxTurn = 3.14159265f / 2.0f / 30.0f + 1e-4f;
    for (int frame = 0; frame < 200; ++frame)
    {
        Step();
        const float now = agent.GetRemainingDistance();
        // Compared with the frame before, not with the start, so a single frame of walking away
        // fails even when the agent arrives in the end.
        EXPECT_LE(now, remaining + 1e-3f) << "frame " << frame;
        remaining = now;
        EXPECT_LE(AngleBetween(Yaw(agent), yaw), maxTurn) << "frame " << frame;
        yaw = Yaw(agent);
    }
    EXPECT_LT(remaining, 0.1f);
    EXPECT_LT(Magnitude(PositionOf(agent) - target), 0.2f);
    // Walking north-east it came to face its way: atan2(dx, dz).
    EXPECT_LT(AngleBetween(Yaw(agent), std::atan2(11.0f, 10.0f)), 0.35f);
}

TEST_F(NavAgent, StoredValuesAreClampedAndTheScaleSizesTheCrowdAgent)
{
    LoadGrid(OpenGrid(1));
    NavMeshAgent& agent = MakeAgent("clamped", Vector3f(4, 0, 4));
    const struct
    {
        int priority;
        float speed;
        int storedPriority;
        // A priority of 120 is stored as 99 and -3 as 0, while a negative or NaN speed becomes 0.
        // A NaN left in place would fail the comparison below, as it equals nothing.
        float storedSpeed;
    } cases[] = {{120, 2.0f, 99, 2.0f}, {-3, -1.0f, 0, 0.0f}, {40, std::nanf(""), 40, 0.0f}};
    for (const auto& c : cases)
    {
        agent.avoidancePriority = c.priority;
        agent.m_Speed = c.speed;
        agent.UpdateCrowdParams();
        EXPECT_EQ(agent.avoidancePriority, c.storedPriority);
        EXPECT_EQ(agent.m_Speed, c.storedSpeed);
        // The crowd counts priority the other way round: a stored 99 becomes 0, 0 becomes 99 and
        // 40 becomes 59.
        EXPECT_EQ(GetAgent(*manager->GetCrowd(), agent.GetCrowdHandle()).params.priority, 99 - c.storedPriority);
    }
    agent.GetGameObject().GetTransform().SetLocalScale(Vector3f(2, 1, 3));
    // No UpdateCrowdParams call comes between, so the scale change itself must reach the crowd
    // agent. The 1.5 fits a radius of 0.5 times 3, the larger of the two horizontal scales.
    EXPECT_FLOAT_EQ(GetAgent(*manager->GetCrowd(), agent.GetCrowdHandle()).params.radius, 1.5f);
}

TEST_F(NavAgent, MovingTheTransformByHandTeleportsTheAgentButItsOwnWriteDoesNot)
{
    LoadGrid(OpenGrid(2));
    NavMeshAgent& agent = MakeAgent("teleported", Vector3f(2.5f, 0, 2.5f));
    agent.GetGameObject().GetTransform().SetPosition(Vector3f(5.5f, 0, 3.5f));
    // A reference into the crowd, so the checks after Step read the agent's current state and not
    // a copy.
    const CrowdAgent& crowdAgent = GetAgent(*manager->GetCrowd(), agent.GetCrowdHandle());
    EXPECT_NEAR(crowdAgent.npos.x, 5.5f, 1e-4f);
    ASSERT_TRUE(agent.SetDestination(Vector3f(5.5f, 0, 12.5f)));
    Step(10);
    // The write-back landed where the crowd is: no teleport went back to the crowd.
    EXPECT_NEAR(PositionOf(agent).z, crowdAgent.npos.z, 1e-4f);
    // Starting from z 3.5, this shows the agent really walked; without it the match above would
    // also hold for an agent that stood still.
    EXPECT_GT(crowdAgent.npos.z, 3.6f);
}

TEST_F(NavAgent, WithoutAMeshItWarnsAndJoinsWhenOneLoads)
{
    // The capture starts before the agent is made, because the first warning is logged while it is
    // being created.
    LogCapture capture;
    NavMeshAgent& agent = MakeAgent("early", Vector3f(3, 0, 3));
    EXPECT_EQ(capture.CountContaining("Failed to create agent because there is no valid NavMesh"), 1u);
    EXPECT_FALSE(agent.InCrowd());
    EXPECT_FALSE(agent.SetDestination(Vector3f(1, 0, 1)));
    EXPECT_EQ(agent.GetRemainingDistance(), INFINITY);
    EXPECT_EQ(capture.CountContaining("\"SetDestination\" can only be called on an active agent"), 1u);
    EXPECT_EQ(capture.CountContaining("\"GetRemainingDistance\" can only be called on an active agent"), 1u);
    LoadGrid(OpenGrid(1));
    // The agent was not touched after the load: loading the mesh is what brings waiting agents
    // into the crowd.
    EXPECT_TRUE(agent.InCrowd());
    NavMeshAgent& far = MakeAgent("far", Vector3f(50, 0, 50));
    EXPECT_FALSE(far.InCrowd());
    EXPECT_EQ(capture.CountContaining("Failed to create agent because it is not close enough to the NavMesh"), 1u);
    // Unloading takes both off the crowd and keeps them in the manager.
    settings->m_NavMesh = nullptr;
    settings->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_FALSE(agent.InCrowd());
    EXPECT_EQ(manager->GetAgents().size(), 2u);
}

TEST_F(NavAgent, ACheapLayerIsPreferredOverAnExpensiveOne)
{
    // A wall down x = 8 with two gaps: z 2-3 on layer 4, z 12-13 on layer 3.
    NavGridDesc desc = OpenGrid(2);
    for (int z = 0; z < 16; ++z)
        BlockCell(desc, 8, z);
    // The gaps are cut after the whole column is blocked; in the other order the wall would close
    // them again.
    for (int z : {2, 3})
        SetCellArea(desc, 8, z, 4);
    for (int z : {12, 13})
        SetCellArea(desc, 8, z, 3);
    LoadGrid(desc);
    const struct
    {
        float cost3, cost4;
        bool north;
    } cases[] = {{1.0f, 20.0f, true}, {20.0f, 1.0f, false}};
    for (const auto& c : cases)
    {
        layers->GetLayer(3).cost = c.cost3;
        layers->GetLayer(4).cost = c.cost4;
        NavMeshAgent& agent = MakeAgent("chooser", Vector3f(4.5f, 0, 7.5f));
        ASSERT_TRUE(agent.SetDestination(Vector3f(12.5f, 0, 7.5f)));
        // Each extreme starts at the opposite edge of the 16-unit grid, so the first frame
        // replaces it.
        float northmost = 0.0f, southmost = 16.0f;
        for (int frame = 0; frame < 240; ++frame)
        {
            Step();
            northmost = std::max(northmost, PositionOf(agent).z);
            southmost = std::min(southmost, PositionOf(agent).z);
        }
        EXPECT_LT(agent.GetRemainingDistance(), 0.1f);
        if (c.north)
            EXPECT_GT(northmost, 11.0f);
        else
            EXPECT_LT(southmost, 4.0f);
        // Takes this agent out of the crowd, so it cannot get in the way of the next case's agent.
        agent.SetEnabled(false);
    }
}

TEST_F(NavAgent, HeightFollowsTheTerrainOverTheMesh)
{
    FlatTerrainAt terrain(0.3f);
    SetITerrainManager(&terrain);
    // The heightmap goes in before the grid is loaded, as the asset only gets a terrain height
    // query when it has one.
    asset->m_Heightmaps.push_back(HeightmapData());
    LoadGrid(OpenGrid(1));
    NavMeshAgent& agent = MakeAgent("climber", Vector3f(1.5f, 0, 1.5f));
    agent.SetBaseOffset(1.0f);
    ASSERT_TRUE(agent.SetDestination(Vector3f(6.5f, 0, 6.5f)));
    Step(30);
    // Terrain height 0.3 plus base offset 1.0; the flat mesh alone would give 1.0.
    EXPECT_NEAR(PositionOf(agent).y, 1.3f, 1e-3f);
    // The terrain object lives on this stack frame, so the global pointer must let go of it before
    // the test returns.
    SetITerrainManager(nullptr);
}
