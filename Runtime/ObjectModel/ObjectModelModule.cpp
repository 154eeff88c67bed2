#include "Runtime/ObjectModel/ObjectModelModule.h"

#include "Runtime/Foundation/Utilities/StartupCallbacks.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/Object.h"

void RegisterObjectModelModule()
{
    RegisterStartupShutdownCallbacks(&Object::StaticInitialize, &Object::StaticDestroy);
    RegisterStartupShutdownCallbacks(&CreateComponentRequirementTables, &DestroyComponentRequirementTables);
}
