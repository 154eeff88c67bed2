/*
 * Runs obstacles, off-mesh links and agents together in one scene. Carving obstacles change the
 * mesh and so the agents' paths, while steering obstacles only join the crowd. Links carry agents
 * over a wall with no gap and must keep their connection when an end moves or their tile is
 * rebuilt. Changes take effect in the manager's frame pass, so a Step comes between most changes
 * and their checks. The last tests cover the manager's own lists when components leave or are
 * destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/Tests/NavigationTestEnvironment.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
using NavObstacleLink = NavSceneTest;

Vector3f WhereIs(Component& component) { return component.GetGameObject().GetTransform().GetPosition(); }

// A wall down x = 8 with gaps at z 2-3 and z 12-13.
NavGridDesc TwoGapWall()
{
    NavGridDesc desc = OpenGrid(2);
    for (int z = 0; z < 16; ++z)
        if (z != 2 && z != 3 && z != 12 && z != 13)
            BlockCell(desc, 8, z);
    return desc;
}

// A wall down x = 8 with no gap.
NavGridDesc ClosedWall()
{
    NavGridDesc desc = OpenGrid(2);
    for (int z = 0; z < 16; ++z)
        BlockCell(desc, 8, z);
    return desc;
}
} // namespace

TEST_F(NavObstacleLink, ACarvingObstacleBlocksAGapAndTheAgentGoesRoundByTheOther)
{
    LoadGrid(TwoGapWall());
    NavMeshObstacle& plug = MakeObstacle("plug", Vector3f(8.5f, 0.5f, 13.0f), Vector3f(0.9f, 1.0f, 1.4f), true);
    EXPECT_TRUE(plug.IsCarving());
    // An obstacle either carves or steers: while it carves it has no place in the crowd.
    EXPECT_FALSE(plug.InCrowd());
    NavMeshAgent& agent = MakeAgent("walker", Vector3f(4.5f, 0, 12.5f));
    // Start and goal both lie level with the plugged gap, so the agent has no reason to go south
    // unless that gap is closed.
    ASSERT_TRUE(agent.SetDestination(Vector3f(12.5f, 0, 12.5f)));
    float southmost = 16.0f;
    for (int frame = 0; frame < 400; ++frame)
    {
        Step();
        southmost = std::min(southmost, WhereIs(agent).z);
    }
    // The southern gap spans z 2 to 4, so getting below 4 means the agent went through it.
    EXPECT_LT(southmost, 4.0f) << "the near gap is carved away";
    EXPECT_LT(agent.GetRemainingDistance(), 0.1f);
    EXPECT_GT(WhereIs(agent).x, 12.0f);
}

TEST_F(NavObstacleLink, ACarvedHoleIsCutAgainOnlyPastTheMoveThreshold)
{
    LoadGrid(OpenGrid(2));
    NavMeshObstacle& box = MakeObstacle("box", Vector3f(5.5f, 0.5f, 5.5f), Vector3f(0.5f, 1.0f, 0.5f), true);
    box.m_MoveThreshold = 0.5f;
    // The first pass cuts the hole and so fixes the pose that later moves are measured from.
    Step();
    EXPECT_FALSE(box.HasChanged());
    Transform& transform = box.GetGameObject().GetTransform();
    const struct
    {
        float dx;
        bool recut;
    } moves[] = {{0.4f, false}, {0.6f, true}};
    for (const auto& m : moves)
    {
        // Both offsets are taken from 5.5. The second move is only 0.2 from the first but 0.6 from
        // the cut, so the recut shows that distance counts from the last cut and small moves add
        // up.
        transform.SetPosition(Vector3f(5.5f + m.dx, 0.5f, 5.5f));
        EXPECT_EQ(box.HasChanged(), m.recut) << m.dx;
    }
    Matrix4x4f matrix;
    Vector3f halfExtents;
    box.FillCarveData(matrix, halfExtents);
    EXPECT_EQ(halfExtents, Vector3f(0.5f, 1.0f, 0.5f)) << "no renderer: radius, height, radius";
    // Once the new pose has been reported and its data filled, the same pose is no longer a
    // change.
    EXPECT_FALSE(box.HasChanged());

    // A turn counts as the arc its corners travel: angle x |extents| x |scale|, here about 2.1 x the angle.
    transform.SetRotation(EulerToQuaternion(Vector3f(0, 0.2f, 0)));
    // The factor is sqrt(1.5) x sqrt(3), about 2.12, so 0.2 rad makes 0.42, under the threshold of
    // 0.5.
    EXPECT_FALSE(box.HasChanged());
    transform.SetRotation(EulerToQuaternion(Vector3f(0, 0.3f, 0)));
    // 0.3 rad makes about 0.64, past the threshold.
    EXPECT_TRUE(box.HasChanged());
}

TEST_F(NavObstacleLink, ASteeringObstacleFollowsItsTransformAndVelocityInTheCrowd)
{
    LoadGrid(OpenGrid(1));
    NavMeshObstacle& post = MakeObstacle("post", Vector3f(3, 0, 3), Vector3f(0.5f, 2.0f, 0.5f), false);
    ASSERT_TRUE(post.InCrowd());
    post.GetGameObject().GetTransform().SetPosition(Vector3f(4, 0, 5));
    Vector3f velocity(1, 0, 2);
    MessageData data;
    data.type = kMessageParamInternal;
    // The message carries only the address, so the vector must stay alive while the message is
    // delivered.
    data.data = reinterpret_cast<uintptr_t>(&velocity);
    post.GetGameObject().SendMessageAny(kOnDidVelocityChange, data);
    EXPECT_EQ(post.GetVelocity(), velocity);
    Crowd& crowd = *manager->GetCrowd();
    ASSERT_EQ(crowd.nactiveObstacles + crowd.obstaclesInUse > 0, true);
    // Switching to carving takes it out of the crowd.
    post.m_Carve = true;
    // Setting the field alone changes nothing in the manager; waking the component again applies
    // the new mode.
    post.AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_FALSE(post.InCrowd());
    EXPECT_TRUE(post.IsCarving());
}

TEST_F(NavObstacleLink, AnAgentCrossesALinkAndItsEndMovedBeyondTheSnapRadiusRebuildsIt)
{
    LoadGrid(ClosedWall());
    // The wall fills x 8 to 9, so the two ends stand half a unit clear of it on either side.
    OffMeshLink& link = MakeLink(Vector3f(7.5f, 0, 8.5f), Vector3f(9.5f, 0, 8.5f));
    link.m_AutoUpdatePositions = true;
    Step();
    // A connection of 0 means none. The crossing check below needs this, or an agent on no link
    // would match a link without a connection.
    ASSERT_NE(link.GetConnection(), 0u);
    OffMeshLink& blocked = MakeLink(Vector3f(7.5f, 0, 4.5f), Vector3f(9.5f, 0, 4.5f), OffMeshLink::kNotWalkableLayer);
    Step();
    EXPECT_EQ(blocked.GetConnection(), 0u) << "layer 1 is never built";

    NavMeshAgent& agent = MakeAgent("jumper", Vector3f(3.5f, 0, 8.5f));
    ASSERT_TRUE(agent.SetDestination(Vector3f(13.5f, 0, 8.5f)));
    bool crossed = false;
    for (int frame = 0; frame < 300; ++frame)
    {
        Step();
        // The flag is kept once set, as the agent is on the link for only some of the frames.
        crossed = crossed || agent.GetCurrentOffMeshLink() == link.GetConnection();
    }
    EXPECT_TRUE(crossed);
    EXPECT_LT(agent.GetRemainingDistance(), 0.1f);
    EXPECT_GT(WhereIs(agent).x, 13.0f);

    const dtNavMesh* mesh = manager->GetInternalNavMesh();
    Transform* end = link.m_End;
    // Read from the live connection, so the moves below stay right whatever radius the link was
    // built with.
    const float radius = RuntimeOffMeshLinkOf(mesh, link.GetConnection())->radius;
    end->SetPosition(Vector3f(9.5f, 0, 8.5f + 0.5f * radius));
    Step();
    EXPECT_EQ(RuntimeOffMeshLinkOf(mesh, link.GetConnection())->end.z, 8.5f) << "within the radius it is kept";
    // Exactly one radius away already counts as having left, so the link is rebuilt and its stored
    // end follows.
    end->SetPosition(Vector3f(9.5f, 0, 8.5f + radius));
    Step();
    EXPECT_EQ(RuntimeOffMeshLinkOf(mesh, link.GetConnection())->end.z, 8.5f + radius);

    link.SetActivated(false);
    // The connection is checked after a full pass, which must not build it again for a link that
    // is switched off.
    Step();
    EXPECT_EQ(link.GetConnection(), 0u) << "a deactivated link has no connection";
}

TEST_F(NavObstacleLink, AnAgentHalfWayOverALinkKeepsCrossingItWhenItsTileIsRecarved)
{
    LoadGrid(ClosedWall());
    OffMeshLink& link = MakeLink(Vector3f(7.5f, 0, 8.5f), Vector3f(9.5f, 0, 8.5f));
    Step();
    NavMeshAgent& agent = MakeAgent("jumper", Vector3f(4.5f, 0, 8.5f));
    ASSERT_TRUE(agent.SetDestination(Vector3f(12.5f, 0, 8.5f)));
    int frames = 0;
    // Steps until the agent is on the link, for at most 200 frames, so an agent that never gets
    // there ends in the assertion below and not in an endless loop.
    while (agent.GetCurrentOffMeshLink() == 0 && frames++ < 200)
        Step();
    ASSERT_NE(agent.GetCurrentOffMeshLink(), 0u);
    // A carving box far from the path, in the link's tile: the tile is rebuilt and the link with it.
    MakeObstacle("far box", Vector3f(3.5f, 0.5f, 12.5f), Vector3f(0.5f, 1.0f, 0.5f), true);
    const dtPolyRef before = link.GetConnection();
    Step();
    EXPECT_NE(link.GetConnection(), 0u);
    // Rebuilding the tile makes the link's connection anew, and the agent must refer to the one
    // that exists now, or it would lose its crossing half way.
    EXPECT_EQ(agent.GetCurrentOffMeshLink(), link.GetConnection());
    (void)before;
    Step(200);
    EXPECT_GT(WhereIs(agent).x, 12.0f);
}

TEST_F(NavObstacleLink, UnregisteringAMiddleComponentMovesTheLastIntoItsSlot)
{
    LoadGrid(OpenGrid(1));
    NavMeshAgent& a = MakeAgent("a", Vector3f(1, 0, 1));
    NavMeshAgent& b = MakeAgent("b", Vector3f(2, 0, 2));
    NavMeshAgent& c = MakeAgent("c", Vector3f(3, 0, 3));
    b.SetEnabled(false);
    ASSERT_EQ(manager->GetAgents().size(), 2u);
    // Removal fills the hole with the last entry: from a, b, c, taking out b moves c from 2 to 1.
    // The moved component's stored index must change too, since its own removal relies on it.
    EXPECT_EQ(manager->GetAgents()[1], &c);
    EXPECT_EQ(c.ManagerIndex(), 1);
    EXPECT_EQ(b.ManagerIndex(), -1);
    c.SetEnabled(false);
    // Now the last entry itself leaves and nothing has to move, so a keeps index 0.
    EXPECT_EQ(manager->GetAgents().size(), 1u);
    EXPECT_EQ(a.ManagerIndex(), 0);
}

TEST_F(NavObstacleLink, ComponentsDestroyedWithoutLeavingTheManagerAreForgotten)
{
    LoadGrid(OpenGrid(1));
    // Detached components put into the manager by hand, then destroyed without a deactivation.
    auto* agent = static_cast<NavMeshAgent*>(Object::Produce(ClassID(NavMeshAgent), 0, kMemBaseObject, kCreateObjectDefault));
    auto* box = static_cast<NavMeshObstacle*>(Object::Produce(ClassID(NavMeshObstacle), 0, kMemBaseObject, kCreateObjectDefault));
    // Set before the box is added, because the mode decides whether it goes to the carver or into
    // the crowd.
    box->m_Carve = true;
    agent->AddToManager();
    box->AddToManager();
    // The pass cuts the box's hole, so there is a carved tile to restore after the box is
    // destroyed.
    Step();
    ASSERT_EQ(manager->GetAgents().size(), 1u);
    ASSERT_EQ(manager->GetCarving()->Records().size(), 1u);
    Object::DestroyObject(agent);
    Object::DestroyObject(box);
    // Destruction alone must clear the entries; a pointer left in these lists would be used in the
    // next pass.
    EXPECT_TRUE(manager->GetAgents().empty());
    EXPECT_TRUE(manager->GetObstacles().empty());
    EXPECT_TRUE(manager->GetCarving()->Records().empty());
    Step(); // the box's tile is restored; nothing refers to the destroyed components
    // The tile has its node tree back, which a carved tile lacks, so the hole went away with its
    // obstacle.
    EXPECT_GT(TileAtIndex(manager->GetInternalNavMesh(), 0)->header->bvNodeCount, 0);
}
