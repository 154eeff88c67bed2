#pragma once

// The replay list of one of the player's published mazes: a title cell with the maze's title and a
// nudge button, then one cell per replay (the player, the date, a solved or failed marker); a tap
// fetches the whole replay and opens the replay screen.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

class GSData;

namespace Corlith
{
struct Table;

struct ReplaySelectLogic : ZanthEngine::ScriptBehaviour
{
    Table* table;
    ZanthEngine::GameObject* replayTitleCellPrefab;
    ZanthEngine::GameObject* replayCellPrefab;
    System::String* currentRequestId;
    bool replayOpening; // a fetched replay is being opened
    // The summaries shown, in cell order (one screen is open at a time).
    static inline std::vector<DictPtr> replays;

    void Awake() {}
    void Start();
    void Update() {}
    Script::Generator ShowUICoroutine();
    void StartLoadingReplays();
    Script::Generator AddCells(std::vector<DictPtr> list);
    void CancelAnyLoadingInProgress();
    void FailLoading();
    void IndexedButton(System::String* type, int32_t index);

    ZANTH_MANAGED_CLASS(ReplaySelectLogic);
};

// A list screen's request token: the decimal text of a random whole number from 1 to 9 999 998.
std::string NewRequestToken();
// The entries of a list under the key of the answer's script data that are dictionaries (a missing
// list gives none).
std::vector<DictPtr> AnswerEntries(const GSData& scriptData, std::string_view key);

void RegisterReplaySelectClasses(Script::Image* image);
} // namespace Corlith
