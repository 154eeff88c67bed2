#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

namespace
{
void RegisterNavigationClasses()
{
    RegisterModuleClass<NavMeshLayers>();
    RegisterModuleClass<NavMesh>();
}
} // namespace

const EngineModule kNavigationModule = {.name = "Navigation", .registerClasses = &RegisterNavigationClasses};
