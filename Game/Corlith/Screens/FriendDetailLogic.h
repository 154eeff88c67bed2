/*
 * Declares the screen that lists one player's mazes, where a load request leads to AddCells and
 * the cells' buttons lead back to IndexedButton.
 */
#pragma once

// A followed player's page: their published mazes, a message and an unfollow.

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

struct FriendDetailLogic : ZanthEngine::ScriptBehaviour
{
    Table* table;
    ZanthEngine::GameObject* friendTitleCellPrefab;
    ZanthEngine::GameObject* otherMazeCellPrefab;
    // The id of the load whose answer may still fill the page.
    System::String* currentRequestId;
    int32_t currentIndex;
    // Shared by the class and not per screen, so StartLoadingMazes has to clear it before a load;
    // row indexes point into it.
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

void RegisterFriendDetailClasses(Script::Image* image);
} // namespace Corlith
