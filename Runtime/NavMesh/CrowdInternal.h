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
};

enum CrowdJobPhase
{
    kCrowdPhaseNeighboursAndCorridors, // A
    kCrowdPhaseDesiredVelocity, // C
    kCrowdPhaseSeparation, // C, reading the positions the first part settled
    kCrowdPhasePlanning, // D: new velocities from the positions and velocities before integration
    kCrowdPhaseIntegration, // D
    kCrowdPhaseFinishing, // G
};

void RunCrowdJobPhase(const CrowdJob& job);
void CrowdOffMeshTriggers(Crowd& crowd); // B
void CrowdResolveCollisions(Crowd& crowd); // E
void CrowdTraverseOffMesh(Crowd& crowd, float dt); // F
// What is left of the path from the agent's corners, +infinity when unknown.
float CrowdRemainingPathLength(const CrowdAgent& agent);
