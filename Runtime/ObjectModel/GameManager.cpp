#include "Runtime/ObjectModel/GameManager.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"

void GameManager::RegisterClass() { RegisterObjectClass<GameManager>(kAbstractClass); }
void LevelGameManager::RegisterClass() { RegisterObjectClass<LevelGameManager>(kAbstractClass); }
void GlobalGameManager::RegisterClass() { RegisterObjectClass<GlobalGameManager>(kAbstractClass); }

GameManager::~GameManager()
{
    // Before the Object destructor runs, so no slot ever points at a dying manager.
    RemoveManagerFromContext(this);
}

const char* LevelGameManager::GetName() const { return Object::ClassIDToString(GetClassID()); }
const char* GlobalGameManager::GetName() const { return Object::ClassIDToString(GetClassID()); }
