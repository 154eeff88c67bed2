/*
 * Connects the managed navigation classes to the native agent, obstacle, off-mesh link and layer
 * settings. Each instance call converts its wrapper to the native component and then reads a
 * field, calls a component method, or stores a value and tells the component that it changed. That
 * last step differs by type: agents refresh their crowd parameters, obstacles update carving or
 * check consistency, and links are marked dirty. Layer costs and names come from one shared
 * settings object, which may be absent. The macro tables pair these functions with managed
 * members, and the two functions at the end register the classes and the natives.
 */
#include "ScriptApi/NavigationBindings.h"

#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/BindingSupport.h"
#include "ScriptApi/InternalCallValues.h"

// The native halves: `this` converts with the raising conversion; the components log their own errors.

namespace
{
typedef ScriptingObjectPtr Ref;

::NavMeshAgent& AgentOf(Ref self) { return ScriptApiBindings::ThisOrThrow<::NavMeshAgent>(self); }
::NavMeshObstacle& ObstacleOf(Ref self) { return ScriptApiBindings::ThisOrThrow<::NavMeshObstacle>(self); }
::OffMeshLink& LinkOf(Ref self) { return ScriptApiBindings::ThisOrThrow<::OffMeshLink>(self); }

// A stored agent value changed: the crowd gets the agent's shape and limits again.
template<class T>
void SetAgentValue(Ref self, T NavMeshAgent::*field, T value)
{
    ::NavMeshAgent& agent = AgentOf(self);
    // The field is written before UpdateCrowdParams so that the refresh reads the new value. T is
    // deduced from both the field and the argument, so the two types must match exactly; a
    // mismatch fails to compile instead of converting silently.
    agent.*field = value;
    agent.UpdateCrowdParams();
}

// ----- NavMeshAgent -----

bool Agent_SetDestination(Ref self, Vector3f& target) { return AgentOf(self).SetDestination(target); }
// Vector results are written through a reference supplied by the caller. The managed getters
// declare a local Vector3, pass it here and return it by value.
void Agent_get_destination(Ref self, Vector3f& value) { value = AgentOf(self).GetDestination(); }
void Agent_get_steeringTarget(Ref self, Vector3f& value) { value = AgentOf(self).GetSteeringTarget(); }
void Agent_get_velocity(Ref self, Vector3f& value) { value = AgentOf(self).GetVelocity(); }
float Agent_get_remainingDistance(Ref self) { return AgentOf(self).GetRemainingDistance(); }
bool Agent_get_hasPath(Ref self) { return AgentOf(self).HasPath(); }
// A zero result from GetCurrentOffMeshLink means that the agent is on no link.
bool Agent_get_isOnOffMeshLink(Ref self) { return AgentOf(self).GetCurrentOffMeshLink() != 0; }
void Agent_ResetPath(Ref self) { AgentOf(self).ResetPath(); }
// Reads the stored setting directly from the component. The same holds for the other getters below
// that name an m_ field, so they return what was last stored there, not a value fetched from the
// crowd.
float Agent_get_stoppingDistance(Ref self) { return AgentOf(self).m_StoppingDistance; }
void Agent_set_stoppingDistance(Ref self, float v) { SetAgentValue(self, &::NavMeshAgent::m_StoppingDistance, v); }
float Agent_get_speed(Ref self) { return AgentOf(self).m_Speed; }
void Agent_set_speed(Ref self, float v) { SetAgentValue(self, &::NavMeshAgent::m_Speed, v); }
float Agent_get_angularSpeed(Ref self) { return AgentOf(self).m_AngularSpeed; }
void Agent_set_angularSpeed(Ref self, float v) { SetAgentValue(self, &::NavMeshAgent::m_AngularSpeed, v); }
float Agent_get_acceleration(Ref self) { return AgentOf(self).m_Acceleration; }
void Agent_set_acceleration(Ref self, float v) { SetAgentValue(self, &::NavMeshAgent::m_Acceleration, v); }
float Agent_get_radius(Ref self) { return AgentOf(self).m_Radius; }
void Agent_set_radius(Ref self, float v) { SetAgentValue(self, &::NavMeshAgent::m_Radius, v); }
float Agent_get_height(Ref self) { return AgentOf(self).m_Height; }
void Agent_set_height(Ref self, float v) { SetAgentValue(self, &::NavMeshAgent::m_Height, v); }
// Base offset uses the component's own accessors, as do updatePosition and updateRotation below,
// so any follow-up work for these three belongs to the component and not to SetAgentValue.
float Agent_get_baseOffset(Ref self) { return AgentOf(self).GetBaseOffset(); }
void Agent_set_baseOffset(Ref self, float v) { AgentOf(self).SetBaseOffset(v); }
bool Agent_get_updatePosition(Ref self) { return AgentOf(self).GetUpdatePosition(); }
void Agent_set_updatePosition(Ref self, bool v) { AgentOf(self).SetUpdatePosition(v); }
bool Agent_get_updateRotation(Ref self) { return AgentOf(self).GetUpdateRotation(); }
void Agent_set_updateRotation(Ref self, bool v) { AgentOf(self).SetUpdateRotation(v); }
bool Agent_get_autoRepath(Ref self) { return AgentOf(self).m_AutoRepath; }
// Even this on/off setting goes through SetAgentValue, so changing it also refreshes the crowd
// parameters.
void Agent_set_autoRepath(Ref self, bool v) { SetAgentValue(self, &::NavMeshAgent::m_AutoRepath, v); }
bool Agent_get_autoBraking(Ref self) { return AgentOf(self).m_AutoBraking; }
void Agent_set_autoBraking(Ref self, bool v) { SetAgentValue(self, &::NavMeshAgent::m_AutoBraking, v); }
bool Agent_get_autoTraverseOffMeshLink(Ref self) { return AgentOf(self).m_AutoTraverseOffMeshLink; }
void Agent_set_autoTraverseOffMeshLink(Ref self, bool v)
{
    SetAgentValue(self, &::NavMeshAgent::m_AutoTraverseOffMeshLink, v);
}
// The mask is unsigned in the component and signed in script. The casts keep the bit pattern, so a
// mask with every bit set reads as -1 in script.
int32_t Agent_get_walkableMask(Ref self) { return int32_t(AgentOf(self).m_WalkableMask); }
// The cast is required as well as harmless to the bits: SetAgentValue needs the value to have the
// field's exact type. Passing -1 stores 0xFFFFFFFF.
void Agent_set_walkableMask(Ref self, int32_t v) { SetAgentValue(self, &::NavMeshAgent::m_WalkableMask, uint32_t(v)); }
int32_t Agent_get_avoidancePriority(Ref self) { return AgentOf(self).avoidancePriority; }
// The number is stored as given; no range check happens at this level.
void Agent_set_avoidancePriority(Ref self, int32_t v) { SetAgentValue(self, &::NavMeshAgent::avoidancePriority, v); }
int32_t Agent_get_obstacleAvoidanceType(Ref self) { return AgentOf(self).m_ObstacleAvoidanceType; }
void Agent_set_obstacleAvoidanceType(Ref self, int32_t v)
{
    // The avoidance type travels as a plain integer, and values that match no known type are not
    // filtered out here.
    SetAgentValue(self, &::NavMeshAgent::m_ObstacleAvoidanceType, v);
}

// ----- NavMeshObstacle -----

float Obstacle_get_radius(Ref self) { return ObstacleOf(self).GetRadius(); }
void Obstacle_set_radius(Ref self, float v) { ObstacleOf(self).SetRadius(v); }
float Obstacle_get_height(Ref self) { return ObstacleOf(self).GetHeight(); }
void Obstacle_set_height(Ref self, float v) { ObstacleOf(self).SetHeight(v); }
void Obstacle_get_velocity(Ref self, Vector3f& value) { value = ObstacleOf(self).GetVelocity(); }
bool Obstacle_get_carving(Ref self) { return ObstacleOf(self).m_Carve; }
void Obstacle_set_carving(Ref self, bool v)
{
    ::NavMeshObstacle& obstacle = ObstacleOf(self);
    // The flag is stored in every case, but the carve state is refreshed only when the obstacle
    // has a manager index. With an index of -1 the new flag just stays in the field.
    obstacle.m_Carve = v;
    if (obstacle.ManagerIndex() != -1)
        obstacle.UpdateCarveState();
}
float Obstacle_get_carvingMoveThreshold(Ref self) { return ObstacleOf(self).m_MoveThreshold; }
void Obstacle_set_carvingMoveThreshold(Ref self, float v)
{
    ::NavMeshObstacle& obstacle = ObstacleOf(self);
    obstacle.m_MoveThreshold = v;
    // The check runs after the store so that it covers the new threshold, which is written without
    // any validation of its own.
    obstacle.CheckConsistency();
}

// ----- OffMeshLink -----

bool Link_get_activated(Ref self) { return LinkOf(self).m_Activated; }
// Activation and cost override go through component setters, while the setters below that write a
// field directly have to call MarkDirty themselves.
void Link_set_activated(Ref self, bool v) { LinkOf(self).SetActivated(v); }
bool Link_get_occupied(Ref self) { return LinkOf(self).IsOccupied(); }
float Link_get_costOverride(Ref self) { return LinkOf(self).m_CostOverride; }
void Link_set_costOverride(Ref self, float v) { LinkOf(self).SetCostOverride(v); }
bool Link_get_biDirectional(Ref self) { return LinkOf(self).m_BiDirectional; }
void Link_set_biDirectional(Ref self, bool v)
{
    ::OffMeshLink& link = LinkOf(self);
    link.m_BiDirectional = v;
    // Marks the link as changed after the field is written. A new setter that writes a link field
    // directly needs the same call if the change affects the built link.
    link.MarkDirty();
}
int32_t Link_get_navMeshLayer(Ref self) { return int32_t(LinkOf(self).m_NavMeshLayer); }
void Link_set_navMeshLayer(Ref self, int32_t v)
{
    ::OffMeshLink& link = LinkOf(self);
    // Script passes the layer as a signed number and the component stores it unsigned, so -1 would
    // be stored as 4294967295; nothing here checks the range.
    link.m_NavMeshLayer = uint32_t(v);
    link.MarkDirty();
}
bool Link_get_autoUpdatePositions(Ref self) { return LinkOf(self).m_AutoUpdatePositions; }
// Stores the flag without marking the link dirty, because it does not describe the shape or cost
// of the link.
void Link_set_autoUpdatePositions(Ref self, bool v) { LinkOf(self).m_AutoUpdatePositions = v; }
// The cast turns the stored reference into a Transform pointer, from which the script object to
// return is obtained.
Ref Link_get_startTransform(Ref self) { return ObjectToScriptingObject(static_cast<Transform*>(LinkOf(self).m_Start)); }
void Link_set_startTransform(Ref self, Ref v)
{
    ::OffMeshLink& link = LinkOf(self);
    // Only self uses the raising conversion; the new end is converted with ScriptingObjectTo. The
    // link is then marked dirty because its start has changed.
    link.m_Start = ScriptingObjectTo<Transform>(v);
    link.MarkDirty();
}
Ref Link_get_endTransform(Ref self) { return ObjectToScriptingObject(static_cast<Transform*>(LinkOf(self).m_End)); }
void Link_set_endTransform(Ref self, Ref v)
{
    ::OffMeshLink& link = LinkOf(self);
    // Mirrors the start setter: store the new end first, then mark the link as changed.
    link.m_End = ScriptingObjectTo<Transform>(v);
    link.MarkDirty();
}
void Link_UpdatePositions(Ref self)
{
    ::OffMeshLink& link = LinkOf(self);
    // The link is marked dirty before the update, so UpdatePositions runs on a link already
    // flagged as changed even if no property was set since the last build.
    link.MarkDirty();
    link.UpdatePositions();
}

// ----- NavMesh -----

float NavMesh_GetLayerCost(int32_t layer)
{
    const NavMeshLayers* layers = GetNavMeshLayersPtr();
    // Without layer settings the cost reads as 0, which a caller cannot tell apart from a layer
    // whose stored cost is 0.
    return layers ? layers->GetLayerCost(layer) : 0.0f;
}

void NavMesh_SetLayerCost(int32_t layer, float cost)
{
    // Without layer settings the new cost is dropped silently; it is not kept for later.
    if (NavMeshLayers* layers = GetNavMeshLayersPtr())
        layers->SetLayerCost(layer, cost);
}

int32_t NavMesh_GetNavMeshLayerFromName(System::String* name)
{
    const NavMeshLayers* layers = GetNavMeshLayersPtr();
    // Both null tests come before the conversion, so a null name gives -1 and is not converted.
    // The temporary UTF-8 string lives until the full expression ends, which keeps the c_str
    // pointer valid during the lookup.
    return layers && name ? layers->GetLayerFromName(Script::ToUTF8(name).c_str()) : -1;
}
} // namespace

namespace ZanthEngine
{
// The full name given here has to agree with the namespace and class name passed to c.Name during
// class registration below.
ZANTH_MANAGED_CLASS_NAME(NavMeshAgent, "ZanthEngine.NavMeshAgent");
// Registered as a static that takes the agent explicitly; the managed SetDestination passes itself
// as the first argument. The target is a reference, so the managed method hands over its own
// by-value copy.
ZANTH_STATIC_NATIVE(NavMeshAgent, INTERNAL_CALL_SetDestination, (NavMeshAgent*, Vector3&), &Agent_SetDestination);
// Managed signatures use Vector3 where the native functions take Vector3f, so the two types must
// remain interchangeable across these calls.
ZANTH_NATIVE(NavMeshAgent, INTERNAL_get_destination, (Vector3&), &Agent_get_destination);
ZANTH_NATIVE(NavMeshAgent, INTERNAL_get_steeringTarget, (Vector3&), &Agent_get_steeringTarget);
ZANTH_NATIVE(NavMeshAgent, INTERNAL_get_velocity, (Vector3&), &Agent_get_velocity);
ZANTH_NATIVE(NavMeshAgent, get_remainingDistance, (), &Agent_get_remainingDistance);
ZANTH_NATIVE(NavMeshAgent, get_hasPath, (), &Agent_get_hasPath);
ZANTH_NATIVE(NavMeshAgent, get_isOnOffMeshLink, (), &Agent_get_isOnOffMeshLink);
ZANTH_NATIVE(NavMeshAgent, ResetPath, (), &Agent_ResetPath);
ZANTH_NATIVE(NavMeshAgent, get_stoppingDistance, (), &Agent_get_stoppingDistance);
ZANTH_NATIVE(NavMeshAgent, set_stoppingDistance, (float), &Agent_set_stoppingDistance);
ZANTH_NATIVE(NavMeshAgent, get_speed, (), &Agent_get_speed);
ZANTH_NATIVE(NavMeshAgent, set_speed, (float), &Agent_set_speed);
ZANTH_NATIVE(NavMeshAgent, get_angularSpeed, (), &Agent_get_angularSpeed);
ZANTH_NATIVE(NavMeshAgent, set_angularSpeed, (float), &Agent_set_angularSpeed);
ZANTH_NATIVE(NavMeshAgent, get_acceleration, (), &Agent_get_acceleration);
ZANTH_NATIVE(NavMeshAgent, set_acceleration, (float), &Agent_set_acceleration);
ZANTH_NATIVE(NavMeshAgent, get_radius, (), &Agent_get_radius);
ZANTH_NATIVE(NavMeshAgent, set_radius, (float), &Agent_set_radius);
ZANTH_NATIVE(NavMeshAgent, get_height, (), &Agent_get_height);
ZANTH_NATIVE(NavMeshAgent, set_height, (float), &Agent_set_height);
ZANTH_NATIVE(NavMeshAgent, get_baseOffset, (), &Agent_get_baseOffset);
ZANTH_NATIVE(NavMeshAgent, set_baseOffset, (float), &Agent_set_baseOffset);
ZANTH_NATIVE(NavMeshAgent, get_updatePosition, (), &Agent_get_updatePosition);
ZANTH_NATIVE(NavMeshAgent, set_updatePosition, (bool), &Agent_set_updatePosition);
ZANTH_NATIVE(NavMeshAgent, get_updateRotation, (), &Agent_get_updateRotation);
ZANTH_NATIVE(NavMeshAgent, set_updateRotation, (bool), &Agent_set_updateRotation);
ZANTH_NATIVE(NavMeshAgent, get_autoRepath, (), &Agent_get_autoRepath);
ZANTH_NATIVE(NavMeshAgent, set_autoRepath, (bool), &Agent_set_autoRepath);
ZANTH_NATIVE(NavMeshAgent, get_autoBraking, (), &Agent_get_autoBraking);
ZANTH_NATIVE(NavMeshAgent, set_autoBraking, (bool), &Agent_set_autoBraking);
ZANTH_NATIVE(NavMeshAgent, get_autoTraverseOffMeshLink, (), &Agent_get_autoTraverseOffMeshLink);
ZANTH_NATIVE(NavMeshAgent, set_autoTraverseOffMeshLink, (bool), &Agent_set_autoTraverseOffMeshLink);
ZANTH_NATIVE(NavMeshAgent, get_walkableMask, (), &Agent_get_walkableMask);
ZANTH_NATIVE(NavMeshAgent, set_walkableMask, (int32_t), &Agent_set_walkableMask);
ZANTH_NATIVE(NavMeshAgent, get_avoidancePriority, (), &Agent_get_avoidancePriority);
ZANTH_NATIVE(NavMeshAgent, set_avoidancePriority, (int32_t), &Agent_set_avoidancePriority);
ZANTH_NATIVE(NavMeshAgent, get_obstacleAvoidanceType, (), &Agent_get_obstacleAvoidanceType);
ZANTH_NATIVE(NavMeshAgent, set_obstacleAvoidanceType, (int32_t), &Agent_set_obstacleAvoidanceType);

ZANTH_MANAGED_CLASS_NAME(NavMeshObstacle, "ZanthEngine.NavMeshObstacle");
ZANTH_NATIVE(NavMeshObstacle, get_radius, (), &Obstacle_get_radius);
ZANTH_NATIVE(NavMeshObstacle, set_radius, (float), &Obstacle_set_radius);
ZANTH_NATIVE(NavMeshObstacle, get_height, (), &Obstacle_get_height);
ZANTH_NATIVE(NavMeshObstacle, set_height, (float), &Obstacle_set_height);
ZANTH_NATIVE(NavMeshObstacle, INTERNAL_get_velocity, (Vector3&), &Obstacle_get_velocity);
ZANTH_NATIVE(NavMeshObstacle, get_carving, (), &Obstacle_get_carving);
ZANTH_NATIVE(NavMeshObstacle, set_carving, (bool), &Obstacle_set_carving);
ZANTH_NATIVE(NavMeshObstacle, get_carvingMoveThreshold, (), &Obstacle_get_carvingMoveThreshold);
ZANTH_NATIVE(NavMeshObstacle, set_carvingMoveThreshold, (float), &Obstacle_set_carvingMoveThreshold);

ZANTH_MANAGED_CLASS_NAME(OffMeshLink, "ZanthEngine.OffMeshLink");
ZANTH_NATIVE(OffMeshLink, get_activated, (), &Link_get_activated);
ZANTH_NATIVE(OffMeshLink, set_activated, (bool), &Link_set_activated);
ZANTH_NATIVE(OffMeshLink, get_occupied, (), &Link_get_occupied);
ZANTH_NATIVE(OffMeshLink, get_costOverride, (), &Link_get_costOverride);
ZANTH_NATIVE(OffMeshLink, set_costOverride, (float), &Link_set_costOverride);
ZANTH_NATIVE(OffMeshLink, get_biDirectional, (), &Link_get_biDirectional);
ZANTH_NATIVE(OffMeshLink, set_biDirectional, (bool), &Link_set_biDirectional);
ZANTH_NATIVE(OffMeshLink, get_navMeshLayer, (), &Link_get_navMeshLayer);
ZANTH_NATIVE(OffMeshLink, set_navMeshLayer, (int32_t), &Link_set_navMeshLayer);
ZANTH_NATIVE(OffMeshLink, get_autoUpdatePositions, (), &Link_get_autoUpdatePositions);
ZANTH_NATIVE(OffMeshLink, set_autoUpdatePositions, (bool), &Link_set_autoUpdatePositions);
ZANTH_NATIVE(OffMeshLink, get_startTransform, (), &Link_get_startTransform);
// Transforms are typed pointers on the managed side and plain script object references in the
// native functions, which do the conversion themselves.
ZANTH_NATIVE(OffMeshLink, set_startTransform, (Transform*), &Link_set_startTransform);
ZANTH_NATIVE(OffMeshLink, get_endTransform, (), &Link_get_endTransform);
ZANTH_NATIVE(OffMeshLink, set_endTransform, (Transform*), &Link_set_endTransform);
ZANTH_NATIVE(OffMeshLink, UpdatePositions, (), &Link_UpdatePositions);

ZANTH_MANAGED_CLASS_NAME(NavMesh, "ZanthEngine.NavMesh");
// These natives take no wrapper, so nothing here can raise for a missing component; absent layer
// settings are handled inside each function.
ZANTH_STATIC_NATIVE(NavMesh, GetLayerCost, (int32_t), &NavMesh_GetLayerCost);
ZANTH_STATIC_NATIVE(NavMesh, SetLayerCost, (int32_t, float), &NavMesh_SetLayerCost);
ZANTH_STATIC_NATIVE(NavMesh, GetNavMeshLayerFromName, (System::String*), &NavMesh_GetNavMeshLayerFromName);

void RegisterNavigationBindings(Script::Image* image)
{
    Script::RegisterClass<NavMeshAgent>(image, [](Script::ClassBuilder<NavMeshAgent>& c) {
        c.Name("ZanthEngine", "NavMeshAgent").Parent<Behaviour>().Sealed();
        ZANTH_NATIVE_METHODS();
        // These methods are listed by hand because they are C++ wrappers that pass a Vector3 by
        // reference to the INTERNAL_ natives. A new wrapper of this kind needs its own line here
        // as well as its native's entry in the table above.
        ZANTH_METHOD(SetDestination);
        ZANTH_METHOD(get_destination);
        ZANTH_METHOD(set_destination);
        ZANTH_METHOD(get_steeringTarget);
        ZANTH_METHOD(get_velocity);
    });
    Script::RegisterClass<NavMeshObstacle>(image, [](Script::ClassBuilder<NavMeshObstacle>& c) {
        c.Name("ZanthEngine", "NavMeshObstacle").Parent<Behaviour>().Sealed();
        ZANTH_NATIVE_METHODS();
        ZANTH_METHOD(get_velocity);
    });
    Script::RegisterClass<OffMeshLink>(image, [](Script::ClassBuilder<OffMeshLink>& c) {
        c.Name("ZanthEngine", "OffMeshLink").Parent<Behaviour>().Sealed();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<NavMesh>(image, [](Script::ClassBuilder<NavMesh>& c) {
        // No parent is named, unlike for the three component classes, since NavMesh has only
        // static members and no native object behind it.
        c.Name("ZanthEngine", "NavMesh").Sealed();
        ZANTH_NATIVE_METHODS();
    });
}
} // namespace ZanthEngine

// Registers the native functions of the four classes, separately from the class descriptions built
// by RegisterNavigationBindings. A navigation class added to this file needs an entry in both
// functions.
void RegisterNavigationInternalCalls()
{
    Script::RegisterNativeMembers<ZanthEngine::NavMeshAgent>();
    Script::RegisterNativeMembers<ZanthEngine::NavMeshObstacle>();
    Script::RegisterNativeMembers<ZanthEngine::OffMeshLink>();
    Script::RegisterNativeMembers<ZanthEngine::NavMesh>();
}
