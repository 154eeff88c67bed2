/*
 * Records the callbacks that later register each class, starting with the core classes and ending
 * with whatever table ids are left. The last step turns table rows into callbacks by instantiating
 * one function per row. It has to come last, since it fills in only ids that have no callbacks
 * yet.
 */
#include "Runtime/ObjectModel/ClassRegistration.h"

#include <utility>

#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"

// The order need not follow inheritance: GameObject is recorded before its base EditorExtension,
// and RegisterObjectClass registers a missing base first.
void RegisterCoreClasses()
{
    RegisterModuleClass<GameObject>(&GameObject::InitializeClass, nullptr, &GameObject::CleanupClass);
    RegisterModuleClass<Component>();
    RegisterModuleClass<LevelGameManager>();
    RegisterModuleClass<Transform>();
    RegisterModuleClass<GlobalGameManager>();
    RegisterModuleClass<Behaviour>(&CreateBehaviourManagers, nullptr, &DestroyBehaviourManagers);
    RegisterModuleClass<GameManager>();
    RegisterModuleClass<EditorExtension>();
    RegisterModuleClass<TagManager>();
    RegisterModuleClass<DelayedCallManager>();
    RegisterModuleClass<NamedObject>();
}

void RegisterAllClasses()
{
    RegisterCoreClasses();
    RegisterEngineModuleClasses();
    RegisterRemainingTableClasses();
}

namespace
{
// One register function per table id, so the callback table holds plain functions.
template<int Index>
void RegisterTableIndex()
{
    // Index is a row of the table, not a class id; the id is read from that row.
    RegisterClassFromTable(GetClassTable()[Index].classID);
}

template<int... Indices>
void RecordMissing(std::integer_sequence<int, Indices...>)
{
    // The indices run from 0 to kClassTableSize - 1, so functions[i] belongs to row i.
    static ClassCallback* const functions[] = {&RegisterTableIndex<Indices>...};
    for (int i = 0; i < int(sizeof...(Indices)); ++i)
        Object::RegisterTableClassCallbacks(GetClassTable()[i].classID, functions[i]);
}
} // namespace

// A table id for which neither the core list nor a module recorded callbacks gets the table's
// registration; recorded ones keep theirs.
void RegisterRemainingTableClasses() { RecordMissing(std::make_integer_sequence<int, kClassTableSize>()); }
