// The solve screen's pause menu, quitting, and the publishing steps after the publishing solve.

#include <algorithm>

#include "Game/Backend/BackendResponses.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/PlayModes/SolveLogic.h"
#include "Game/Corlith/PlayModes/SolveState.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
// The pointer test comes first, so the engine's own check is never asked about null. Answers to
// requests arrive later, so they ask this before touching a dialog or the screen again.
bool IsAlive(ZE::Object* object) { return object != nullptr && ZE::Object::op_Implicit(object); }

// Sets only the flag on the button's RectTransformDynamics. A button that is gone or lacks that
// component is passed over silently, so callers need no checks of their own.
void SetHidden(ZE::GameObject* button, bool hidden)
{
    if (IsAlive(button))
        if (auto* dynamics = button->GetComponent<RectTransformDynamics>())
            dynamics->hidden = hidden;
}

// Only the shared pointers are reset and nothing is deleted here. Anything that still needs the
// recorder through PlayerRecord must run before this call, as AreYouSureCompletion does.
void ClearPlayState()
{
    PlayerRecord::solveLogic = nullptr;
    PlayerRecord::replayRecorder = nullptr;
}

// The item types of a stored maze, duplicates kept.
std::vector<std::string> StoredItemTypes(const GSDict& storedMaze)
{
    std::vector<std::string> types;
    const GSValue* tiles = storedMaze.Find("tiles");
    if (tiles == nullptr || !tiles->IsList())
        return types;
    for (const GSValue& tile : *tiles->AsList().list)
    {
        // A tile that is no dictionary or has no item list adds nothing, and the walk goes on with
        // the next tile. Two items of type "a" on one tile give "a" twice.
        const GSValue* items = tile.IsDict() ? tile.AsDict().dict->Find("items") : nullptr;
        if (items == nullptr || !items->IsList())
            continue;
        for (const GSValue& item : *items->AsList().list)
            if (item.IsDict())
                if (const GSValue* type = item.AsDict().dict->Find("type"); type != nullptr && type->IsString())
                    types.push_back(type->AsString());
    }
    return types;
}

// Uses up one occurrence, so a single stored item cannot meet two requirements. With types {a, b,
// a}, taking "a" leaves {b, a}; a third "a" would return false.
bool TakeOne(std::vector<std::string>& types, const std::string& type)
{
    auto found = std::find(types.begin(), types.end(), type);
    if (found == types.end())
        return false;
    types.erase(found);
    return true;
}

// The fallback covers only a missing key. A value that is present goes through ObjectToInt
// whatever its kind.
int32_t IntOf(const GSDict& dict, std::string_view key, int32_t fallback)
{
    const GSValue* value = dict.Find(key);
    return value != nullptr ? Useful::ObjectToInt(*value) : fallback;
}
} // namespace

// The mission's type picks the one test that applies, and an unknown type never holds.
// PublishAnswered calls this with the count from the server's answer, which only the
// "mazesPublished" test uses.
bool PublishingMissionHolds(const GSDict& mission, const GSDict& storedMaze, int32_t mazesPublished)
{
    const std::string type = PlayModes::TextOf(&mission, "type");
    const int32_t width = IntOf(storedMaze, "width", 0), height = IntOf(storedMaze, "height", 0);
    // A mission without a count holds from the first published maze, since the fallback is 1. With
    // a count of 5, 4 fails and 5 holds.
    if (type == "mazesPublished")
        return mazesPublished >= IntOf(mission, "count", 1);
    // Both sides must reach their limit; a maze that is wide enough but too low does not count.
    if (type == "publishBigMaze")
        return width >= PlayerRecord::bigWidth && height >= PlayerRecord::bigHeight;
    if (type == "publishMassiveMaze")
        return width >= PlayerRecord::massiveWidth && height >= PlayerRecord::massiveHeight;
    if (type == "publishThemedMaze")
    {
        const GSValue* theme = mission.Find("theme");
        return theme != nullptr && theme->IsString() && theme->AsString() == PlayModes::TextOf(&storedMaze, "theme");
    }
    if (type == "publishWithItems")
    {
        const GSValue* required = mission.Find("requiredItems");
        if (required == nullptr || !required->IsList())
            return false;
        // This list is consumed by the loop below. Required [a, a] against a maze holding one "a"
        // matches the first entry, finds nothing for the second and returns false.
        std::vector<std::string> types = StoredItemTypes(storedMaze);
        for (const GSValue& entry : *required->AsList().list)
        {
            bool matched = false;
            // A string asks for that very type, while a list asks for one of its alternatives,
            // tried in order, and only the first one found is used up. An entry of another kind
            // stays unmatched and fails the mission.
            if (entry.IsString())
                matched = TakeOne(types, entry.AsString());
            else if (entry.IsList())
                for (const GSValue& alternative : *entry.AsList().list)
                    if (alternative.IsString() && TakeOne(types, alternative.AsString()))
                    {
                        matched = true;
                        break;
                    }
            if (!matched)
                return false;
        }
        return true;
    }
    if (type == "publishWithoutItems")
    {
        // Judged on the stored maze, as the required items are: the live maze after the solve has
        // lost what was collected or destroyed on the way.
        const GSValue* excluded = mission.Find("excludedItems");
        // A missing list fails the mission, whereas an empty one holds for every maze.
        if (excluded == nullptr || !excluded->IsList())
            return false;
        const std::vector<std::string> types = StoredItemTypes(storedMaze);
        // Nothing is used up here, unlike the required items: one stored item of an excluded type
        // is enough to fail. Entries that are not strings are ignored.
        for (const GSValue& entry : *excluded->AsList().list)
            if (entry.IsString() && std::find(types.begin(), types.end(), entry.AsString()) != types.end())
                return false;
        return true;
    }
    return false;
}

int32_t SolveLogic::PublishCost() const
{
    // The stored maze's cost, as it was read: the live maze also counts what its items spawned during
    // the solve.
    return state != nullptr ? state->storedCost : 0;
}

// Undoes what PauseButton did, except that the speech button stays hidden while testing or
// publishing.
void SolveLogic::Resume()
{
    SetHidden(pauseButton, false);
    if (!PlayerRecord::testing && !PlayerRecord::publishing)
        SetHidden(speechButton, false);
    paused = false;
}

// The way out to the editor from the pause menu and from a declined or abandoned publishing. The
// mode flags are static and outlive this screen, so they are cleared here before the scene
// changes.
void SolveLogic::BackToBuild()
{
    PlayModes::BackToMenuMusic();
    ClearPlayState();
    PlayerRecord::testing = false;
    PlayerRecord::publishing = false;
    SceneManager::Transition("", "Build");
}

// The order is a contract with PauseCompletion, which receives only the index of the pressed
// entry. Any change here needs the same change there. Once the author is followed, that entry
// drops out and the later ones move up: reporting goes from 2 to 1, quitting from 3 to 2.
std::vector<std::string> SolveLogic::PauseMenuButtons() const
{
    if (PlayerRecord::testing)
        return {"Restart", "Publish", "Back to editing"};
    if (PlayerRecord::publishing)
        return {"Restart", "Back to editing"};
    if (!followed)
        return {"Restart", "Follow the author", "Report this maze", "Quit"};
    return {"Restart", "Report this maze", "Quit"};
}

// Also reopens the menu after a follow or report notice. The entries are built afresh each time,
// so a new `followed` value shows at once.
void SolveLogic::PauseButton()
{
    MainAudio::PlaySound("click");
    paused = true;
    SetHidden(pauseButton, true);
    SetHidden(speechButton, true);
    // The handler finds its method by this name and argument count, so renaming PauseCompletion
    // means changing the string too.
    Dialogs::MultiButtonDialog("Paused", PauseMenuButtons(), MakeHandler<IndexedDialogHandler>(this, "PauseCompletion", 1),
                               {}, false);
}

// Reads the index against the menu PauseMenuButtons built for the same mode and `followed` value.
// Neither may change while the menu is open, or the index would mean another entry.
void SolveLogic::PauseCompletion(int32_t index)
{
    const bool ordinary = !PlayerRecord::testing && !PlayerRecord::publishing;
    // Restart is the first entry of every menu. The testing and publishing flags are left alone,
    // so the new solve runs in the same mode.
    if (index == 0)
    {
        MainAudio::FadeOutSolveMusic();
        ClearPlayState();
        SceneManager::Transition("", "Solve");
        return;
    }
    if (PlayerRecord::testing && index == 1)
    {
        Dialogs::Dialog("Publish", "Publish this maze? You must solve it once more first.", "No", "Yes",
                        MakeHandler<IndexedDialogHandler>(this, "PublishQuestionCompletion", 1));
        return;
    }
    if ((PlayerRecord::testing && index == 2) || (PlayerRecord::publishing && index == 1))
    {
        BackToBuild();
        return;
    }
    // Keeps the test and publishing menus away from the indices below, which belong to the
    // ordinary menu. An index those modes did not handle simply resumes play.
    if (!ordinary)
    {
        Resume();
        return;
    }
    const std::string author = PlayModes::TextOf(PlayerRecord::currentMaze.get(), "userId");
    const std::string mazeId = PlayModes::TextOf(PlayerRecord::currentMaze.get(), "mazeId");
    if (!followed && index == 1)
    {
        DialogActivity* busy = Dialogs::ActivityDialog("", "");
        GameEventRequest request(GameEvents::kFollowPlayer);
        request.Set(GameEvents::Keys::kUserId, author);
        SolveLogic* self = this;
        // The answer may come after the player has left the screen. The busy dialog is therefore
        // closed first, and everything that needs the screen is skipped if it is gone.
        request.Send([self, busy](const LogEventResponse& response) {
            if (IsAlive(busy))
                busy->Kill();
            if (!IsAlive(self))
                return;
            DialogHandler* back = MakeHandler<DialogHandler>(self, "FollowOrReportCompletion", 0);
            if (response.HasErrors())
            {
                Dialogs::Dialog("Oops", "Something went wrong. Please try again.", "OK", back);
                return;
            }
            const GSData data = response.ScriptData();
            // The note in the answer marks a player who was followed already. An answer without
            // script data counts as a new follow.
            if (!data.IsNull() && data.ContainsKey(GameEvents::Keys::kFollowNote))
                Dialogs::Dialog("Following", "You already follow this player.", "OK", back);
            else
                Dialogs::Dialog("Following", "You will hear about this player's new mazes.", "Great!", back);
            // Set for both notices but not after an error, so the reopened menu offers following
            // again only when the request failed.
            self->followed = true;
            ZANTH_LOG_INFO("The maze's author is followed.");
        });
        return;
    }
    if ((!followed && index == 2) || (followed && index == 1))
    {
        DialogActivity* busy = Dialogs::ActivityDialog("", "");
        GameEventRequest request(GameEvents::kReportMaze);
        request.Set(GameEvents::Keys::kMazeId, mazeId);
        SolveLogic* self = this;
        // Reporting changes nothing on the screen, so the entry stays in the menu afterwards.
        request.Send([self, busy](const LogEventResponse& response) {
            if (IsAlive(busy))
                busy->Kill();
            if (!IsAlive(self))
                return;
            DialogHandler* back = MakeHandler<DialogHandler>(self, "FollowOrReportCompletion", 0);
            if (response.HasErrors())
                Dialogs::Dialog("Oops", "Something went wrong. Please try again.", "OK", back);
            else
                Dialogs::Dialog("Reported", "Thank you. We will look at this maze.", "OK", back);
        });
        return;
    }
    if ((!followed && index == 3) || (followed && index == 2))
    {
        Dialogs::Dialog("Quit", "Leave this maze?", "No", "Yes", MakeHandler<IndexedDialogHandler>(this, "AreYouSureCompletion", 1));
        return;
    }
    Resume();
}

// Play stays paused: closing the notice leads back to the menu, not to the maze.
void SolveLogic::FollowOrReportCompletion() { PauseButton(); }

void SolveLogic::AreYouSureCompletion(int32_t index)
{
    if (index == 0)
    {
        Resume();
        return;
    }
    // Must come before ClearPlayState, which resets the pointer the recorder is reached through
    // here.
    if (ReplayRecorder* recorder = PlayerRecord::replayRecorder)
        recorder->EndRecording(0);
    PlayModes::BackToMenuMusic();
    ClearPlayState();
    PlayerRecord::solveResult = 0;
    PlayerRecord::testing = false;
    PlayerRecord::publishing = false;
    SceneManager::Transition("", "SelectMaze");
}

void SolveLogic::PublishQuestionCompletion(int32_t index)
{
    if (index != 1)
    {
        Resume();
        return;
    }
    // The Solve scene is loaded again for the publishing solve. The two flags are switched before
    // the transition so that the mode is no longer testing when it starts.
    PlayerRecord::publishing = true;
    PlayerRecord::testing = false;
    SceneManager::Transition("", "Solve");
}

// Only compares and asks; the coins are taken in PublishAnswered. With a cost of 120, a balance of
// 119 leads to the offer of coins, while exactly 120 goes on to the confirmation.
void SolveLogic::PublishSuccess()
{
    const int32_t cost = PublishCost();
    if (PlayerRecord::money < cost)
    {
        PlayModes::AnalyticsEvent("PublishTooExpensive");
        Dialogs::Dialog("Publish", "Publishing this maze costs " + std::to_string(cost) + " coins. You have " +
                                       std::to_string(PlayerRecord::money) + ".",
                        "No", "Get coins", MakeHandler<IndexedDialogHandler>(this, "GetCoinsCompletion", 1));
        return;
    }
    Dialogs::Dialog("Publish", "Publishing this maze costs " + std::to_string(cost) + " coins.", "No", "Publish",
                    MakeHandler<IndexedDialogHandler>(this, "PublishConfirmation", 1));
}

// The shop's handler calls PublishSuccess again, so the player goes round until the balance is
// enough or they decline and return to the editor.
void SolveLogic::GetCoinsCompletion(int32_t index)
{
    if (index == 0)
    {
        BackToBuild();
        return;
    }
    // back from the shop, the cost is checked again with the new balance
    Dialogs::Shop(MakeHandler<DialogHandler>(this, "PublishSuccess", 0));
}

// Also entered with 1 from PublishProblemCompletion to retry. The stored title is then read again,
// so a maze without its own title is asked for a name once more.
void SolveLogic::PublishConfirmation(int32_t index)
{
    if (index != 1)
    {
        BackToBuild();
        return;
    }
    const std::string title = PlayModes::TextOf(PlayerRecord::currentMaze.get(), "title");
    if (!title.empty() && title != PlayerRecord::defaultMazeTitle)
    {
        // A maze with its own title skips the question. The title is wrapped in a script string
        // because the input dialog's handler takes one.
        PublishNameCompletion(Script::NewString(title.c_str()));
        return;
    }
    Dialogs::InputDialog("Name your maze", "What is your maze called?", 16,
                         MakeHandler<TextDialogHandler>(this, "PublishNameCompletion", 1), false);
}

void SolveLogic::PublishNameCompletion(System::String* titleText)
{
    // A null text becomes an empty title. The converted text is copied into the string before the
    // temporary it points into goes away.
    const std::string title = titleText ? Script::ToUTF8(titleText).c_str() : "";
    PlayModes::AnalyticsEvent("PublishStarted");
    SetHidden(pauseButton, true);
    SetHidden(speechButton, true);
    // Kept in PlayerRecord rather than a local, because PublishAnswered has to close it later.
    PlayerRecord::activityDialog = Dialogs::ActivityDialog("Publishing", "Please wait...");
    paused = true;
    GameEventRequest request(GameEvents::kPublishMaze);
    request.Set(GameEvents::Keys::kMazeId, PlayModes::TextOf(PlayerRecord::currentMaze.get(), "mazeId")).Set(GameEvents::Keys::kTitle, title);
    SolveLogic* self = this;
    // The title is captured by value, since the local is gone by the time the answer arrives.
    request.Send([self, title](const LogEventResponse& response) {
        if (IsAlive(self))
            self->PublishAnswered(response, title);
    });
}

void SolveLogic::PublishAnswered(const LogEventResponse& response, const std::string& title)
{
    if (response.HasErrors())
    {
        ZANTH_LOG_WARNING("The maze could not be published.");
        if (IsAlive(PlayerRecord::activityDialog))
            PlayerRecord::activityDialog->Kill();
        Dialogs::Dialog("Not published", "The maze could not be published.", "Back to editing", "Retry",
                        MakeHandler<IndexedDialogHandler>(this, "PublishProblemCompletion", 1));
        return;
    }
    ZANTH_LOG_INFO("The maze is published.");
    // the wait is over: the notice replaces the busy dialog rather than standing over it
    if (IsAlive(PlayerRecord::activityDialog))
        PlayerRecord::activityDialog->Kill();
    // Charged only once the server has accepted the maze, and with the same PublishCost that the
    // dialog quoted: a cost of 120 changes the balance by -120.
    PlayerRecord::IncrementMoney(-PublishCost(), false);
    Dialogs::Dialog("Published", "Your maze is out there now!", "Great", MakeHandler<DialogHandler>(this, "PublishSuccessCompletion", 0));
    const std::string mazeId = PlayModes::TextOf(PlayerRecord::currentMaze.get(), "mazeId");
    GameEventRequest followers(GameEvents::kMessageFollowers);
    followers.Set(GameEvents::Keys::kTitle, PlayerRecord::userDisplayName)
        .Set(GameEvents::Keys::kMessageText, "I just published a new maze: " + title)
        .Set(GameEvents::Keys::kButtonAction, GameEvents::kActionPlayMaze)
        .Set(GameEvents::Keys::kFromUserId, PlayerRecord::userId)
        .Set(GameEvents::Keys::kRegardingId, mazeId);
    // Captures nothing, so it does not depend on the screen still being there. A failure is only
    // logged and the maze stays published.
    followers.Send([](const LogEventResponse& answer) {
        if (answer.HasErrors())
            ZANTH_LOG_WARNING("The followers could not be told about the maze.");
        else
            ZANTH_LOG_INFO("The followers are told about the maze.");
    });
    const GSData data = response.ScriptData();
    const std::optional<int64_t> published = data.IsNull() ? std::nullopt : data.GetLong(GameEvents::Keys::kMazesPublished);
    // Without the count in the answer no mission is judged, not even those about size, theme or
    // items.
    if (!published || !PlayerRecord::currentMaze)
        return;
    const std::vector<DictPtr> missions = Data::GetCurrentMissions();
    // MissionCompleted takes the position in the current missions, so an empty slot is skipped
    // without shifting the ones after it. One publishing can complete several missions.
    for (std::size_t i = 0; i < missions.size(); ++i)
        if (missions[i] && PublishingMissionHolds(*missions[i], *PlayerRecord::currentMaze, int32_t(*published)))
            PlayerRecord::MissionCompleted(int32_t(i));
}

void SolveLogic::PublishProblemCompletion(int32_t index)
{
    // Retry goes straight to the confirmed step, past the cost check and the question about the
    // cost.
    if (index != 0)
        PublishConfirmation(1);
    else
        BackToBuild();
}

void SolveLogic::UnreadableMazeClosed() { PublishSuccessCompletion(); }

// Takes the same steps as BackToBuild but ends in the maze list. A refused maze leaves the screen
// this way too.
void SolveLogic::PublishSuccessCompletion()
{
    PlayModes::BackToMenuMusic();
    ClearPlayState();
    PlayerRecord::testing = false;
    PlayerRecord::publishing = false;
    SceneManager::Transition("", "SelectMaze");
}
} // namespace Corlith
