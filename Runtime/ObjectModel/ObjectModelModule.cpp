/*
 * Supplies the object model's start-up, class registration and shut-down as file-local functions
 * that are reached through the function pointers of one module descriptor.
 */
#include "Runtime/ObjectModel/ObjectModelModule.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TextAsset.h"

namespace
{
void StartupObjectModel()
{
    // Object::StaticInitialize runs first and Object::StaticDestroy last, so the object system
    // exists for as long as both groups of tables do.
    Object::StaticInitialize();
    CreateComponentRequirementTables();
    CreateTagManagerTables();
}

// Text assets are shared by the script bridge (script assets) and the shader system (shader assets).
void RegisterObjectModelClasses() { RegisterModuleClass<TextAsset>(); }

void ShutdownObjectModel()
{
    DestroyTagManagerTables();
    DestroyComponentRequirementTables();
    Object::StaticDestroy();
}
} // namespace

const EngineModule kObjectModelModule = {.name = "ObjectModel", .registerClasses = &RegisterObjectModelClasses,
                                         .startup = &StartupObjectModel, .shutdown = &ShutdownObjectModel};
