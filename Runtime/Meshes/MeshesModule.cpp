/*
 * Describes the Meshes module to the engine, with a callback that registers the Mesh class.
 */
#include "Runtime/Meshes/MeshesModule.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

namespace
{
void RegisterMeshClasses() { RegisterModuleClass<Mesh>(); }
} // namespace

const EngineModule kMeshesModule = {.name = "Meshes", .registerClasses = &RegisterMeshClasses};
