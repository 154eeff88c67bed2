#pragma once

// The crowd's steering phases, shared by its two sources.

#include "Runtime/NavMesh/Crowd.h"

struct CrowdJob
{
    Crowd* crowd;
    int first; // into the active agent list
    int count;
    int queryIndex;
    float dt;
    int phase;
    bool withNeighbours; // the corridor phase finds the neighbours first (they were not found beside the search)
    bool anyNeighbours; // some agent of the job found a neighbour or an obstacle
    bool anyPending; // some agent of the job was left for the off-mesh triggers
};

// What an agent's neighbours read of it, by active index: a compact copy, so that a job reading its
// neighbours neither misses the cache on their whole records nor sees a value another job is writing.
// Position, velocity and sizes are those the update started with (the grid's), until the separation
// phase writes the position, velocity and desired velocity that the planning reads.
struct CrowdPeer
{
    Vector3f pos, vel, dvel;
    float radius, height;
    int priority;
};

// What the collision pass does with an agent, found by the planning phase so that the pass reads one
// byte an agent instead of its record.
enum : uint8_t
{
    kCrowdCollisionNone, // on a connection: its displacement is zero and it stays where it is
    kCrowdCollisionPushed, // it has neighbours that may push it
    kCrowdCollisionStill, // no neighbours: zero displacement, added to its position once
};

enum CrowdJobPhase
{
    kCrowdPhaseNeighbours, // A's neighbours, beside the path search
    kCrowdPhaseCorridorsAndDesiredVelocity, // A, then C's desired velocity unless B has work for the agent
    kCrowdPhaseSeparation, // C, reading the positions the first part settled
    kCrowdPhasePlanAndIntegrate, // D: new velocities from the copies, then integration
    kCrowdPhaseFinishing, // G
    // C, D and G in one pass, when no agent has a neighbour and none is on a connection: then no agent
    // reads another's values, and E and F have nothing to do.
    kCrowdPhaseSeparationToFinishing,
    // A and the rest for each agent that B leaves alone, when the neighbours were found beside the search
    // and none was, and no connection is in use: such an agent neither reads another's values nor is
    // changed by B, E or F, so it is done while its record is still in the cache of the thread that ran
    // its corridor. B's agents are finished after B by CrowdFinishPendingAgents.
    kCrowdPhaseCorridorsToFinishing,
};

void RunCrowdJobPhase(CrowdJob& job);
void CrowdOffMeshTriggers(Crowd& crowd, float dt); // B, then C for the agents the corridor phase left
void CrowdResolveCollisions(Crowd& crowd); // E
void CrowdTraverseOffMesh(Crowd& crowd, float dt); // F
// C, D, F and G for the agents that B had work for, after the corridors-to-finishing phase left them.
void CrowdFinishPendingAgents(Crowd& crowd, float dt);
// What is left of the path from the agent's corners, +infinity when unknown.
float CrowdRemainingPathLength(const CrowdAgent& agent);
