#pragma once

// Finding other players by name and following them.

#include <cstdint>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
struct Table;

struct FindFriendsLogic : ZanthEngine::ScriptBehaviour
{
    Table* table;
    ZanthEngine::GameObject* searchCellPrefab;
    ZanthEngine::GameObject* findFriendsTitleCellPrefab;
    ZanthEngine::GameObject* findFriendsCellPrefab;
    System::String* currentRequestId;
    int32_t currentIndex;
    // The found players of the last accepted answer (one finding screen stands at a time).
    static inline std::vector<DictPtr> results;

    void Awake() {}
    void Start();
    void Update() {}
    Script::Generator ShowUICoroutine();
    void OnSearchChange(System::String* text);
    void CancelAnyLoadingInProgress();
    void FailLoading() {}
    void IndexedButton(System::String* type, int32_t index);
    ZANTH_MANAGED_CLASS(FindFriendsLogic);
};

void RegisterFindFriendsClasses(Script::Image* image);
} // namespace Corlith
