#pragma once

// Sampling obstacle avoidance: candidate velocities around the desired one, in rings refined over a few
// passes, scored against nearby agents and obstacles (moving circles) and walls (segments). Small and
// fixed-size, so each crowd job keeps its own.

#include <cstdint>

#include "Runtime/Math/Vector3.h"

struct ObstacleAvoidanceParams
{
    float velBias;
    float weightDesVel;
    float weightCurVel;
    float weightSide;
    float weightToi;
    float unused;
    float horizTime;
    uint8_t unusedByte;
    uint8_t adaptiveDivs;
    uint8_t adaptiveRings;
    uint8_t adaptiveDepth;
};
// 0.7, 0.2, 0.1, 0.8, 1.0, 0, 2 s, 0, 7 directions, 3 rings, 3 passes.
ObstacleAvoidanceParams DefaultAvoidanceParams();

constexpr int kMaxAvoidanceCircles = 8;
constexpr int kMaxAvoidanceSegments = 8;

struct ObstacleCircle
{
    Vector3f p, vel;
    float rad;
    float weight;
    Vector3f dvel;
    Vector3f dp; // direction to it
    Vector3f np; // side normal
};

struct ObstacleSegment
{
    Vector3f p, q;
    uint8_t touch;
};

struct ObstacleAvoidanceQuery
{
    ObstacleAvoidanceParams params;
    float invHorizTime;
    float invVmax;
    ObstacleCircle circles[kMaxAvoidanceCircles];
    ObstacleSegment segments[kMaxAvoidanceSegments];
    int ncircles;
    int nsegments;
};

void ResetAvoidance(ObstacleAvoidanceQuery& query);
void AddAvoidanceCircle(ObstacleAvoidanceQuery& query, const Vector3f& position, float radius, float weight,
                        const Vector3f& velocity, const Vector3f& desiredVelocity);
void AddAvoidanceSegment(ObstacleAvoidanceQuery& query, const Vector3f& start, const Vector3f& end);
// The chosen velocity in newVelocity; the number of candidates scored.
int SampleVelocityAdaptive(ObstacleAvoidanceQuery& query, const Vector3f& position, float radius, float maxSpeed,
                           const Vector3f& velocity, const Vector3f& desiredVelocity, Vector3f& newVelocity,
                           const ObstacleAvoidanceParams& params);
