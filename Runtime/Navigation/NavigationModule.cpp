/*
 * Describes navigation to the engine as one module: a function that registers its classes and a
 * table of work for the frame. Through these the engine creates the manager and steps it.
 */
#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

namespace
{
void RegisterNavigationClasses()
{
    RegisterModuleClass<NavMeshLayers>();
    RegisterModuleClass<NavMesh>();
    // The agent, like the obstacle below, passes its own InitializeClass; the obstacle's registers
    // its transform and velocity message handlers.
    RegisterModuleClass<NavMeshAgent>(&NavMeshAgent::InitializeClass);
    // The settings class's callbacks make and destroy the manager.
    RegisterModuleClass<NavMeshSettings>(&NavMeshSettings::InitializeClass, nullptr, &NavMeshSettings::CleanupClass);
    RegisterModuleClass<OffMeshLink>();
    RegisterModuleClass<NavMeshObstacle>(&NavMeshObstacle::InitializeClass);
}

// The function does nothing while there is no manager, so the entry needs no condition of its own.
const FrameWork kNavigationFrameWork[] = {{FramePhase::kNavigation, &NavigationFrameUpdate}};
} // namespace

const EngineModule kNavigationModule = {.name = "Navigation", .registerClasses = &RegisterNavigationClasses,
                                       .frameWork = kNavigationFrameWork};
