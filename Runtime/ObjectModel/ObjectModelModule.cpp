#include "Runtime/ObjectModel/ObjectModelModule.h"

#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/TagManager.h"

namespace
{
void StartupObjectModel()
{
    Object::StaticInitialize();
    CreateComponentRequirementTables();
    CreateTagManagerTables();
}

void ShutdownObjectModel()
{
    DestroyTagManagerTables();
    DestroyComponentRequirementTables();
    Object::StaticDestroy();
}
} // namespace

const EngineModule kObjectModelModule = {"ObjectModel", nullptr, nullptr, &StartupObjectModel, &ShutdownObjectModel, nullptr, 0};
