#pragma once

// The managed faces of navigation: NavMeshAgent (destinations, paths and steering limits), NavMeshObstacle,
// OffMeshLink and the static NavMesh with the navigation layers' costs. Every member is an internal call
// into the navigation module; the native halves are in NavigationBindings.cpp.

#include <cstdint>

#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct NavMeshAgent : Behaviour
{
    // False when the agent is not on a mesh, nothing of the mesh is near the target or the crowd is busy.
    bool SetDestination(Vector3 target) { return INTERNAL_CALL_SetDestination(this, target); }
    static bool INTERNAL_CALL_SetDestination(NavMeshAgent* self, Vector3& target);
    Vector3 get_destination()
    {
        Vector3 value;
        INTERNAL_get_destination(value);
        return value;
    }
    void set_destination(Vector3 value) { SetDestination(value); }
    void INTERNAL_get_destination(Vector3& value);
    Vector3 get_steeringTarget()
    {
        Vector3 value;
        INTERNAL_get_steeringTarget(value);
        return value;
    }
    void INTERNAL_get_steeringTarget(Vector3& value);
    Vector3 get_velocity()
    {
        Vector3 value;
        INTERNAL_get_velocity(value);
        return value;
    }
    void INTERNAL_get_velocity(Vector3& value);
    float get_remainingDistance();
    bool get_hasPath();
    bool get_isOnOffMeshLink();
    void ResetPath();

    float get_stoppingDistance();
    void set_stoppingDistance(float value);
    float get_speed();
    void set_speed(float value);
    float get_angularSpeed();
    void set_angularSpeed(float value);
    float get_acceleration();
    void set_acceleration(float value);
    float get_radius();
    void set_radius(float value);
    float get_height();
    void set_height(float value);
    float get_baseOffset();
    void set_baseOffset(float value);
    bool get_updatePosition();
    void set_updatePosition(bool value);
    bool get_updateRotation();
    void set_updateRotation(bool value);
    bool get_autoRepath();
    void set_autoRepath(bool value);
    bool get_autoBraking();
    void set_autoBraking(bool value);
    bool get_autoTraverseOffMeshLink();
    void set_autoTraverseOffMeshLink(bool value);
    int32_t get_walkableMask();
    void set_walkableMask(int32_t value);
    int32_t get_avoidancePriority();
    void set_avoidancePriority(int32_t value);
    int32_t get_obstacleAvoidanceType();
    void set_obstacleAvoidanceType(int32_t value);
};

struct NavMeshObstacle : Behaviour
{
    float get_radius();
    void set_radius(float value);
    float get_height();
    void set_height(float value);
    Vector3 get_velocity()
    {
        Vector3 value;
        INTERNAL_get_velocity(value);
        return value;
    }
    void INTERNAL_get_velocity(Vector3& value);
    bool get_carving();
    void set_carving(bool value);
    float get_carvingMoveThreshold();
    void set_carvingMoveThreshold(float value);
};

struct OffMeshLink : Behaviour
{
    bool get_activated();
    void set_activated(bool value);
    // An agent is crossing the link.
    bool get_occupied();
    float get_costOverride();
    void set_costOverride(float value);
    bool get_biDirectional();
    void set_biDirectional(bool value);
    int32_t get_navMeshLayer();
    void set_navMeshLayer(int32_t value);
    bool get_autoUpdatePositions();
    void set_autoUpdatePositions(bool value);
    Transform* get_startTransform();
    void set_startTransform(Transform* value);
    Transform* get_endTransform();
    void set_endTransform(Transform* value);
    // Builds the link again from where its ends are now.
    void UpdatePositions();
};

// The navigation layers' costs and names.
struct NavMesh
{
    static float GetLayerCost(int32_t layer);
    static void SetLayerCost(int32_t layer, float cost);
    // The layer of that name, -1 when none.
    static int32_t GetNavMeshLayerFromName(System::String* name);
};

void RegisterNavigationBindings(Script::Image* image);
} // namespace ZanthEngine

// The native halves of the navigation calls.
void RegisterNavigationInternalCalls();
