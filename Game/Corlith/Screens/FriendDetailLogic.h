#pragma once

// Finding other players by name and following them, and a followed player's page with their
// published mazes, a message and an unfollow.

#include <cstdint>
#include <string>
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

struct FriendDetailLogic : ZanthEngine::ScriptBehaviour
{
    Table* table;
    ZanthEngine::GameObject* friendTitleCellPrefab;
    ZanthEngine::GameObject* otherMazeCellPrefab;
    System::String* currentRequestId;
    int32_t currentIndex;
    static inline std::vector<DictPtr> mazes;

    void Awake() {}
    void Start();
    void Update() {}
    Script::Generator ShowUICoroutine();
    void StartLoadingMazes();
    Script::Generator AddCells(std::vector<DictPtr> newMazes);
    void CancelAnyLoadingInProgress();
    void FailLoading();
    void IndexedButton(System::String* type, int32_t index);
    void MessageCompletion(System::String* text);
    void UnfollowDone();
    ZANTH_MANAGED_CLASS(FriendDetailLogic);
};

// How many of a maze's stars a rating lights: k lights while k < rating - 0.5 (3.5 lights 3, 3.51
// lights 4).
int32_t LitStars(float rating);
// A player's skin as the lists draw it: at least 1.
int32_t ListSkin(int32_t skin);

void RegisterFriendsClasses(Script::Image* image);
} // namespace Corlith
