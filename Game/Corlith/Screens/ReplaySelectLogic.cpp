/*
 * Shows the replays of the current maze as a table of cells and opens the one the player taps.
 * Start loads the prefabs and runs a short entrance, after which StartLoadingReplays asks the
 * server for the list and AddCells builds the cells from the answer. Each list request carries a
 * token that must still equal currentRequestId when its answer arrives, so older answers are
 * dropped. A cell's index is its position in the shared replays list, which IndexedButton uses to
 * fetch the full replay, store it in PlayerRecord and change the scene.
 */
#include "Game/Corlith/Screens/ReplaySelectLogic.h"

#include "Game/Backend/GSData.h"
#include "Game/Corlith/Screens/ReplaySelectParts.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Backend/BackendResponses.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogMessage.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/YieldInstructions.h"

namespace ZE = ZanthEngine;

namespace Corlith
{
namespace
{
std::string ReplayText(const System::String* s) { return s == nullptr ? std::string() : std::string(Script::ToUTF8(s).c_str()); }

// Gives empty text when no maze is current, the key is missing or its value is not a string, so
// callers need no checks of their own.
std::string MazeText(const char* key)
{
    if (PlayerRecord::currentMaze == nullptr)
        return {};
    const GSValue* value = PlayerRecord::currentMaze->Find(key);
    return value != nullptr && value->IsString() ? value->AsString() : std::string();
}

// Wires a cell's indexed button to the screen (a copy does not carry the prefab's click listener).
void WireReplayButton(ZE::GameObject* cell, const char* child, System::Object* screen, int32_t index)
{
    ZE::GameObject* object = ChildNamed(cell, child);
    if (object == nullptr)
        return;
    Corlith::IndexedButton* indexed = object->GetComponent<Corlith::IndexedButton>();
    if (indexed == nullptr)
        return;
    // The handler is named by text, which has to match the method registered at the end of the
    // file. The button's type text, which that method branches on, is not set here.
    indexed->handler = MakeHandler<ButtonHandler>(screen, "IndexedButton", 2);
    indexed->index = index;
}

void ServerFailureDialog(DialogHandler* completion)
{
    Dialogs::Dialog("Server problem", "Something went wrong talking to the server. Please try again.", "OK", completion);
}
} // namespace

std::string NewRequestToken() { return std::to_string(ZE::Random::Range(1, 9999999)); }

std::vector<DictPtr> AnswerEntries(const GSData& scriptData, std::string_view key)
{
    std::vector<DictPtr> out;
    const std::shared_ptr<GSList> list = scriptData.GetObjectList(key);
    if (list == nullptr)
        return out;
    // Entries that are not dictionaries, or hold a null one, are left out here; AddCells relies on
    // this when it dereferences each entry unchecked.
    for (const GSValue& entry : *list)
        if (entry.IsDict() && entry.AsDict().dict != nullptr)
            out.push_back(entry.AsDict().dict);
    return out;
}

void ReplaySelectLogic::Start()
{
    replayTitleCellPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString(ReplaySelectParts::kReplayTitleCell));
    replayCellPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString(ReplaySelectParts::kReplayCell));
    SpriteStore::LoadAtlas("uiAtlas");
    SceneManager::Undim();
    StartCoroutine(ShowUICoroutine());
}

Script::Generator ReplaySelectLogic::ShowUICoroutine()
{
    co_yield ZE::WaitForSeconds::New(0.6f);
    if (ZE::GameObject* bar = ZE::GameObject::Find(Script::NewString(SceneParts::kTopBarPanel)))
        if (auto* dynamics = bar->GetComponent<RectTransformDynamics>())
            dynamics->hidden = false;
    // DontRequireReceiver lets the message pass without an error when nothing on the object
    // handles it.
    if (ZE::GameObject* notifications = ZE::GameObject::Find(Script::NewString(SceneParts::kInboxBar)))
        notifications->SendMessage(Script::NewString("Appear"), nullptr, ZE::kDontRequireReceiver);
    StartLoadingReplays();
}

// Does not abort the request itself. Replacing the id makes an answer still in flight fail the
// token comparison in StartLoadingReplays.
void ReplaySelectLogic::CancelAnyLoadingInProgress() { currentRequestId = Script::NewString(""); }

void ReplaySelectLogic::FailLoading() { StartLoadingReplays(); }

void ReplaySelectLogic::StartLoadingReplays()
{
    ZE::Resources::UnloadUnusedAssets();
    CancelAnyLoadingInProgress();
    replays.clear();
    if (table != nullptr)
        table->EmptyTable();
    // The token is kept twice, in the field and in the callback. If a reload replaces "41" with
    // "907", the answer to "41" finds "907" in the field and is ignored.
    const std::string token = NewRequestToken();
    currentRequestId = Script::NewString(token.c_str());
    ReplaySelectLogic* screen = this;
    GameEventRequest(GameEvents::kGetReplays).Set(GameEvents::Keys::kMazeId, MazeText("mazeId")).Send([screen, token](const LogEventResponse& response) {
        // The screen may be destroyed before the answer comes, so it is tested first and its field
        // read only afterwards.
        if (!ZE::Object::op_Implicit(screen) || ReplayText(screen->currentRequestId) != token)
            return;
        if (response.HasErrors())
        {
            // Closing the dialog runs FailLoading, which starts a new load with a new token.
            ServerFailureDialog(MakeHandler<DialogHandler>(screen, "FailLoading", 0));
            return;
        }
        // An answer without a list shows the title cell alone.
        screen->StartCoroutine(screen->AddCells(AnswerEntries(response.ScriptData(), GameEvents::Keys::kReplays)));
    });
}

// The list is taken by value because the coroutine resumes after the caller's temporary is gone; a
// reference would dangle after the first wait.
Script::Generator ReplaySelectLogic::AddCells(std::vector<DictPtr> list)
{
    co_yield ZE::WaitForSeconds::New(0.2f);
    if (table == nullptr || replayTitleCellPrefab == nullptr || replayCellPrefab == nullptr)
        co_return;
    ZE::GameObject* title = ZE::Object::Instantiate<ZE::GameObject>(replayTitleCellPrefab);
    SetChildLabel(title, SceneParts::kCellTitle, Useful::ShownTitle(MazeText("title")));
    WireReplayButton(title, SceneParts::kNudgeButton, this, 0);
    table->AddCell(title);
    // The entries go in before the cells are made, so the cell wired with index 2 belongs to
    // replays[2]. The title cell takes no place in this numbering.
    replays.insert(replays.end(), list.begin(), list.end());
    for (std::size_t i = 0; i < replays.size(); ++i)
    {
        const GSDict& replay = *replays[i];
        ZE::GameObject* cell = ZE::Object::Instantiate<ZE::GameObject>(replayCellPrefab);
        WireReplayButton(cell, ReplaySelectParts::kWatchButton, this, int32_t(i));
        const GSValue* name = replay.Find(GameEvents::Keys::kUserName);
        SetChildLabel(cell, ReplaySelectParts::kNameLabel, name != nullptr && name->IsString() ? Useful::ShownName(name->AsString()) : std::string());
        const GSValue* date = replay.Find(GameEvents::Keys::kDate);
        SetChildLabel(cell, ReplaySelectParts::kDateLabel, date != nullptr ? Useful::TimestampObjectToString(*date) : std::string());
        const GSValue* result = replay.Find(GameEvents::Keys::kResult);
        // Only a result of 1 counts as solved and hides the failed mark. Any other value, or a
        // missing result, hides the solved mark instead.
        const bool solved = result != nullptr && Useful::ObjectToInt(*result) == 1;
        if (ZE::GameObject* marker = ChildNamed(cell, solved ? ReplaySelectParts::kFailedMark : ReplaySelectParts::kSolvedMark))
            marker->SetActive(false);
        table->AddCell(cell);
    }
}

// Both kinds of button arrive here and are told apart by their type text. The index matters only
// for replay cells; a nudge works from the current maze.
void ReplaySelectLogic::IndexedButton(System::String* typeText, int32_t index)
{
    const std::string type = ReplayText(typeText);
    if (type == "replayCell")
    {
        // The index was fixed when the cell was made, while the list can be cleared by a later
        // load, so it is checked again before use.
        if (index < 0 || std::size_t(index) >= replays.size())
            return;
        MainAudio::PlaySound("tap");
        MainAudio::FadeOutMenuMusic();
        SceneManager::Dim(SceneManager::text);
        const GSValue* id = replays[std::size_t(index)]->Find(GameEvents::Keys::kReplayId);
        ReplaySelectLogic* screen = this;
        GameEventRequest(GameEvents::kGetReplay)
            .Set(GameEvents::Keys::kReplayId, id != nullptr && id->IsString() ? id->AsString() : std::string())
            .Send([screen](const LogEventResponse& response) {
                if (!ZE::Object::op_Implicit(screen))
                    return;
                if (response.HasErrors())
                {
                    // The screen was dimmed at the tap, so a failure has to undo that. The dialog
                    // gets no completion here, and the list stays as it was for another tap.
                    SceneManager::Undim();
                    ServerFailureDialog(nullptr);
                    return;
                }
                // With two fetches out, the first good answer opens the replay; a later one finds
                // the scene already changing.
                if (screen->replayOpening)
                    return;
                screen->replayOpening = true;
                const GSData replay = response.ScriptData().GetObject(GameEvents::Keys::kReplay);
                // Stores a separate copy of the dictionary, or null when the answer holds no
                // replay. This is done before the transition so that the value is in place when
                // the next scene starts.
                PlayerRecord::currentReplay = replay.IsNull() ? nullptr : std::make_shared<GSDict>(*replay.BaseData());
                // A list answer still in flight would otherwise add cells while the scene is
                // changing.
                screen->CancelAnyLoadingInProgress();
                SceneManager::Transition(SceneManager::text, "Replay");
            });
        return;
    }
    if (type == "nudge")
        Useful::Nudge(MazeText("title"), MazeText("mazeId"));
}

// IndexedButton and FailLoading are named by text in MakeHandler, so renaming either one means
// changing that text as well as its entry here.
ZANTH_REGISTER(ReplaySelectLogic)
{
    c.Name("Corlith", "ReplaySelectLogic").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(table);
    ZANTH_FIELD(replayTitleCellPrefab);
    ZANTH_FIELD(replayCellPrefab);
    ZANTH_PRIVATE_FIELD(currentRequestId);
    ZANTH_PRIVATE_FIELD(replayOpening);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(CancelAnyLoadingInProgress);
    ZANTH_METHOD(FailLoading);
    ZANTH_METHOD(StartLoadingReplays);
    ZANTH_METHOD(IndexedButton);
}

void RegisterReplaySelectClasses(Script::Image* image) { Script::RegisterClass<ReplaySelectLogic>(image); }
} // namespace Corlith
