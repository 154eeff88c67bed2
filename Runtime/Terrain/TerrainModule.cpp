#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Terrain/TerrainBindings.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPatch.h"
#include "Runtime/Terrain/Tree.h"

namespace
{
// The TerrainData class's callbacks make and destroy the terrain manager, so it exists exactly while
// the classes are set up.
void RegisterTerrainClasses()
{
    RegisterModuleClass<TerrainData>(&TerrainData::InitializeClass, nullptr, &TerrainData::CleanupClass);
    RegisterModuleClass<Tree>(&Tree::InitializeClass);
}
} // namespace

const EngineModule kTerrainModule = {.name = "Terrain", .registerClasses = &RegisterTerrainClasses,
                                     .registerInternalCalls = &RegisterTerrainBindings,
                                     .startup = &InitializeTerrainPatches, .shutdown = &CleanupTerrainPatches};
