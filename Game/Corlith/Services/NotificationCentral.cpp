/*
 * Runs the inbox bar: it loads the player's messages, shows each in a cell, counts the unread ones
 * and carries out a cell's button. LoadMessages clears the list and the table and sends a request;
 * Answered drops stale answers, retries failed ones and passes the rest to AddCells. A press comes
 * back through IndexedButton with the message's position and leads to a reply, a follow, a replay
 * or a maze. Messages live in a map outside the managed object, so late answers look the bar up
 * there before touching it. Separately, Update turns changes of the hidden flag into slides.
 */
#include "Game/Corlith/Services/NotificationCentral.h"

#include <algorithm>
#include <map>

#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GSValue.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/Easing.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Game/Wire/MazeLimits.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/NotificationsApi.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;
namespace T = InboxTexts;

namespace
{
// What a live bar keeps outside the managed heap; a bar that is gone has no entry, so an answer that
// arrives after it finds nothing to touch.
struct InboxState
{
    // Cell buttons carry positions in this list, so it must be emptied together with the table's
    // cells.
    std::vector<DictPtr> messages;
    std::string replyTo;
};
// A map keeps its entries in place when others are added or removed, so a pointer from StateOf
// stays good until that bar's own entry is erased.
std::map<const NotificationCentral*, InboxState>& Live()
{
    static std::map<const NotificationCentral*, InboxState> live;
    return live;
}
// Null before the bar's Start and after its OnDestroy; callers take that as a sign to stop.
InboxState* StateOf(const NotificationCentral* bar)
{
    auto found = Live().find(bar);
    return found != Live().end() ? &found->second : nullptr;
}

// A text of a message (or of a record the server sends), by its wire key.
const std::string* TextOf(const GSDict& message, GameEvents::Key key)
{
    // The result points into the message, so the caller must keep the message alive while using
    // it. A missing key and a value that is not text both give null.
    const GSValue* value = message.Find(key);
    return value != nullptr && value->IsString() ? &value->AsString() : nullptr;
}

void SetText(GlyphKit::GlyphTextUI* label, const std::string& text)
{
    if (label != nullptr)
        label->set_text(Script::NewString(text.c_str()));
}

void ErrorDialog()
{
    Dialogs::Dialog(T::kErrorTitle, T::kErrorMessage, T::kErrorButton, nullptr);
}

// The maze of an answer's script data, when it is there.
DictPtr MazeOf(const LogEventResponse& response)
{
    return response.ScriptData().GetObject(GameEvents::Keys::kMaze).BaseData();
}

// A maze without a version counts as playable. With the game at 11, a maze of version 12 is
// refused and one of 11 is accepted.
bool NewerThanTheGame(const GSDict& maze)
{
    const GSValue* version = maze.Find(GameEvents::Keys::kAppVersion);
    return version != nullptr && Useful::ObjectToInt(*version) > PlayerRecord::appVersion;
}
} // namespace

void NotificationCentral::Ctor()
{
    hideDuration = 0.3f;
    showDuration = 0.3f;
    // Both flags start equal, so Update sees no change and starts no slide until hidden is
    // switched.
    hidden = true;
    oldHidden = true;
    // The three resting places: Start puts the bar at the first, Appear slides it to the second,
    // and Show and Hide move it between the third and the second.
    offscreenPosition = ZE::Vector2(0, -InboxLayout::kBarHeight);
    hiddenPosition = ZE::Vector2(0, -InboxLayout::kListHeight);
    shownPosition = ZE::Vector2(0, 0);
}

const std::vector<DictPtr>& NotificationCentral::Messages() const
{
    // A shared empty list gives the returned reference something lasting to refer to when the bar
    // has no state.
    static const std::vector<DictPtr> none;
    const InboxState* state = StateOf(this);
    return state != nullptr ? state->messages : none;
}

void NotificationCentral::Start()
{
    // Indexing the map creates the bar's entry. It has to come before the first load, because
    // LoadMessages gives up when there is none.
    Live()[this];
    loadingCellPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString(InboxParts::kLoadingCell));
    messageCellPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString(InboxParts::kMessageCell));
    rectTransform = Script::As<ZE::RectTransform>(get_transform());
    canvasGroup = get_gameObject()->AddComponent<ZE::CanvasGroup>();
    canvasGroup->set_blocksRaycasts(true);
    rectTransform->set_anchoredPosition(offscreenPosition);
    StartCoroutine(LoadMessages(0.1f));
}

void NotificationCentral::OnDestroy()
{
    Live().erase(this);
}

void NotificationCentral::Refresh()
{
    StartCoroutine(LoadMessages(0.1f));
}

// Starts the list over after a delay, in seconds. Start and Refresh use a short delay, and
// Answered a longer one for retries. The table shows a loading cell until the answer arrives.
Script::Generator NotificationCentral::LoadMessages(float delay)
{
    co_yield ZE::WaitForSeconds::New(delay);
    // Looked up only after the wait, since the bar may have been destroyed in the meantime.
    InboxState* state = StateOf(this);
    if (state == nullptr)
        co_return;
    state->messages.clear();
    table->EmptyTable();
    if (loadingCellPrefab != nullptr)
        table->AddCell(ZE::Object::Instantiate<ZE::GameObject>(loadingCellPrefab));
    // Only the newest load's answer counts: an older one arriving late would take the newer
    // loading cell away and add its messages twice.
    const int32_t token = ++loadToken;
    // The callback may run when the bar is gone, so the captured address serves first as a key for
    // StateOf and is used as a bar only if an entry is found.
    const NotificationCentral* self = this;
    ListMessageRequest().SetEntryCount(kInboxEntryCount).Send([self, token](const ListMessageResponse& response) {
        NotificationCentral* bar = const_cast<NotificationCentral*>(self);
        if (StateOf(bar) == nullptr)
            return;
        // Entries without a data object are left out, so the list may be shorter than the number
        // of entries the server sent.
        std::vector<DictPtr> loaded;
        if (!response.HasErrors())
            for (const GSData& entry : response.MessageList())
                if (entry.ContainsKey("data"))
                    if (DictPtr message = entry.GetObject("data").BaseData())
                        loaded.push_back(message);
        bar->Answered(token, response.HasErrors(), std::move(loaded));
    });
}

// Takes the outcome of one load. If load 4 has started while load 3 is still under way, the answer
// with token 3 is dropped here, whether it failed or not.
void NotificationCentral::Answered(int32_t token, bool failed, std::vector<DictPtr> loaded)
{
    if (token != loadToken)
        return;
    if (failed)
    {
        // Tries again after a second, and again after each failure. The new load empties the
        // table, so the loading cell is not doubled.
        StartCoroutine(LoadMessages(1.0f));
        return;
    }
    // The loading cell is the one LoadMessages put in the emptied table, so it has to go before
    // message cells are added behind it.
    table->RemoveLastCell();
    for (const DictPtr& message : loaded)
    {
        const std::string* action = TextOf(*message, GameEvents::Keys::kButtonAction);
        const std::string* regarding = TextOf(*message, GameEvents::Keys::kRegardingId);
        // A replay message means someone has played a maze, so that maze's current rating is
        // fetched to see whether it completes a mission. This runs beside the display: the cells
        // do not wait for it, and a failed answer is ignored.
        if (action != nullptr && regarding != nullptr && *action == GameEvents::kActionWatchReplay)
            GameEventRequest(GameEvents::kGetReplayMaze).Set(GameEvents::Keys::kReplayId, *regarding).Send([](const LogEventResponse& r) {
                if (r.HasErrors())
                    return;
                if (DictPtr maze = MazeOf(r))
                    CreditRatingMissions(*maze);
            });
    }
    AddCells(loaded);
}

// Completes each rating mission whose two thresholds the maze meets together. For a mission asking
// for rating 4 from 10 votes, 4.2 from 12 counts, but 4.8 from 9 does not. A rating or count
// missing from the maze is taken as 0, while a mission lacking either threshold is skipped.
void NotificationCentral::CreditRatingMissions(const GSDict& maze)
{
    const GSValue* ratingValue = maze.Find(GameEvents::Keys::kRating);
    const GSValue* countValue = maze.Find(GameEvents::Keys::kRatingCount);
    const float r = ratingValue != nullptr ? Useful::ObjectToFloat(*ratingValue) : 0.0f;
    const int32_t c = countValue != nullptr ? Useful::ObjectToInt(*countValue) : 0;
    // The loop walks its own copy of the list, and the position in it is what MissionCompleted is
    // given.
    const std::vector<DictPtr> missions = Data::GetCurrentMissions();
    for (std::size_t i = 0; i < missions.size(); ++i)
    {
        const GSDict& mission = *missions[i];
        const GSValue* typeValue = mission.Find("type");
        const std::string* type = typeValue != nullptr && typeValue->IsString() ? &typeValue->AsString() : nullptr;
        const GSValue* rating = mission.Find("rating");
        const GSValue* count = mission.Find("ratingCount");
        if (type != nullptr && *type == "mazeRating" && rating != nullptr && count != nullptr &&
            r >= Useful::ObjectToFloat(*rating) && c >= Useful::ObjectToInt(*count))
            PlayerRecord::MissionCompleted(int32_t(i));
    }
}

// Null means the action has no button, and AddCells then hides it. A new action needs a caption
// here and a branch in IndexedButton.
const char* InboxActionCaption(const std::string& buttonAction)
{
    if (buttonAction == GameEvents::kActionReply)
        return T::kReplyCaption;
    if (buttonAction == GameEvents::kActionFollowBack)
        return T::kFollowBackCaption;
    if (buttonAction == GameEvents::kActionWatchReplay)
        return T::kWatchReplayCaption;
    if (buttonAction == GameEvents::kActionPlayMaze)
        return T::kPlayMazeCaption;
    return nullptr;
}

// Appends the messages, then builds cells for the whole stored list and not just for the new part.
// It therefore relies on LoadMessages having emptied both list and table, or earlier messages
// would appear twice.
void NotificationCentral::AddCells(const std::vector<DictPtr>& newMessages)
{
    InboxState* state = StateOf(this);
    if (state == nullptr)
        return;
    System::String* readKey = Script::NewString(kInboxReadTimePreference);
    // With no stored read time, 0 makes every message with a positive date unread.
    const int32_t lastRead = ZE::PlayerPrefs::HasKey(readKey) ? ZE::PlayerPrefs::GetInt(readKey) : 0;
    state->messages.insert(state->messages.end(), newMessages.begin(), newMessages.end());
    int32_t unread = 0;
    // Found by name and number of arguments, once for the whole run, and shared by the cells'
    // delegates.
    static const Script::Method* handler = Script::FindMethod(Script::ClassOf<NotificationCentral>(), "IndexedButton", 2);
    for (std::size_t i = 0; i < state->messages.size(); ++i)
    {
        const GSDict& message = *state->messages[i];
        if (messageCellPrefab == nullptr)
            break;
        ZE::GameObject* cellObject = ZE::Object::Instantiate<ZE::GameObject>(messageCellPrefab);
        NotificationCell* cell = cellObject->GetComponent<NotificationCell>();
        // The message stays in the list although it gets no cell.
        if (cell == nullptr)
            continue;
        if (cell->button != nullptr)
        {
            cell->button->handler = static_cast<ButtonHandler*>(Script::CreateDelegate(Script::ClassOf<ButtonHandler>(), this, handler));
            // This is the position in the message list, not the row in the table, so a skipped
            // cell does not shift the buttons after it.
            cell->button->index = int32_t(i);
        }
        // The sender's name and the text, as long as the server keeps them.
        if (const std::string* title = TextOf(message, GameEvents::Keys::kTitle))
            SetText(cell->titleText, MazeLimits::CutToUtf16Length(*title, MazeLimits::kMaxDisplayNameLength));
        // Only a date later than the last reading counts as unread: with a read time of 1000, a
        // message of 1000 is read and one of 1001 is not. A message without a date is never
        // counted.
        if (const GSValue* date = message.Find(GameEvents::Keys::kDate))
        {
            SetText(cell->dateText, Useful::TimestampObjectToString(*date));
            if (Useful::ObjectToInt(*date) > lastRead)
                ++unread;
        }
        if (const std::string* text = TextOf(message, GameEvents::Keys::kMessageText))
            SetText(cell->messageText, MazeLimits::CutToUtf16Length(*text, MazeLimits::kMaxInboxTextLength));
        // The whole message is read in its cell: the cell is as tall as its words need.
        if (cell->messageText != nullptr)
            GrowCellToFitLabel(cellObject, cell->messageText->get_gameObject(), kInboxMessageLines, table->contentPanel);
        const std::string* action = TextOf(message, GameEvents::Keys::kButtonAction);
        // A button without a step of its own would do nothing: it stays invisible like an empty one.
        const char* caption = action != nullptr ? InboxActionCaption(*action) : nullptr;
        if (caption != nullptr)
            SetText(cell->buttonText, caption);
        else
        {
            // Only the colours become transparent. The button keeps its handler, and IndexedButton
            // ignores an action it does not know.
            if (cell->buttonImage != nullptr)
                cell->buttonImage->set_color(ZE::Color(1, 1, 1, 0));
            if (cell->buttonText != nullptr)
                cell->buttonText->set_color(ZE::Color(1, 1, 1, 0));
        }
        table->AddCell(cellObject);
    }
    // The label's text is left alone when nothing is unread; hiding the badge is enough.
    if (unread >= 1)
    {
        SetText(unreadLabel, std::to_string(unread) + T::kUnreadSuffix);
        if (badge != nullptr)
            badge->hidden = false;
    }
    else if (badge != nullptr)
        badge->hidden = true;
}

namespace
{
// Asks for the reply to a message's sender; the answer reaches the bar's ReplyCompletion.
void AskReply(NotificationCentral* bar, InboxState& state, const GSDict& message, const std::string& from)
{
    // the addressee is the message opened now: a reload while the player types replaces the list
    state.replyTo = from;
    // The dialog hands the typed text to ReplyCompletion, found by this name with one argument.
    static const Script::Method* completion = Script::FindMethod(Script::ClassOf<NotificationCentral>(), "ReplyCompletion", 1);
    const std::string* title = TextOf(message, GameEvents::Keys::kTitle);
    // The title of a message carries its sender's name; without one, the prompt ends after its
    // fixed text.
    const std::string sender =
        title != nullptr ? MazeLimits::CutToUtf16Length(*title, MazeLimits::kMaxDisplayNameLength) : std::string();
    Dialogs::InputDialog(T::kReplyCaption, T::kReplyPrompt + sender, int32_t(MazeLimits::kMaxMessageLength),
                         static_cast<TextDialogHandler*>(Script::CreateDelegate(Script::ClassOf<TextDialogHandler>(), bar, completion)),
                         true);
}

// Shows a waiting dialog until the answer comes, then reports the result in a dialog of its own.
void FollowBack(const std::string& userId)
{
    DialogActivity* busy = Dialogs::ActivityDialog("", "");
    GameEventRequest(GameEvents::kFollowPlayer).Set(GameEvents::Keys::kUserId, userId).Send([busy](const LogEventResponse& response) {
        // The waiting dialog may be gone by the time the answer arrives, so the engine is asked
        // before it is closed.
        if (ZE::Object::op_Implicit(busy))
            busy->Kill();
        if (response.HasErrors())
        {
            ErrorDialog();
            return;
        }
        // The mere presence of this key selects the notice instead of the usual confirmation; its
        // value is not read.
        if (response.ScriptData().ContainsKey(GameEvents::Keys::kFollowNote))
            Dialogs::Dialog(T::kFollowNoticeTitle, T::kFollowNoticeMessage, T::kErrorButton, nullptr);
        else
            Dialogs::Dialog(T::kFollowedTitle, T::kFollowedMessage, T::kFollowedButton, nullptr);
        PrintConsole("Followed back.\n");
        // The friends list is reloaded only if this object exists in the current scene, and a
        // receiver without the method is no error.
        if (ZE::GameObject* select = ZE::GameObject::Find(Script::NewString("SelectMazeObject")))
            select->SendMessage(Script::NewString("ReloadFriends"), nullptr, ZE::kDontRequireReceiver);
    });
}

// The maze of an answer becomes the current maze; one that is missing or newer than the game gets its
// dialog instead, and false.
bool TakeAnsweredMaze(const LogEventResponse& answer, const char* missingMessage, const char* missingButton)
{
    DictPtr maze = MazeOf(answer);
    if (maze == nullptr)
    {
        // The screen was dimmed by IndexedButton before the request, so each way out that does not
        // change the scene has to undim it.
        SceneManager::Undim();
        Dialogs::Dialog(T::kMissingTitle, missingMessage, missingButton, nullptr);
        return false;
    }
    if (NewerThanTheGame(*maze))
    {
        SceneManager::Undim();
        Dialogs::Dialog(T::kUpdateTitle, T::kUpdateMessage, T::kErrorButton, nullptr);
        return false;
    }
    // Set only after both checks, so a refused maze leaves the current one in place.
    PlayerRecord::currentMaze = maze;
    return true;
}

// The replay, then its maze, then the replay screen.
void WatchReplay(const std::string& replayId)
{
    GameEventRequest(GameEvents::kGetReplay).Set(GameEvents::Keys::kReplayId, replayId).Send([](const LogEventResponse& response) {
        // An error and an answer without a replay end the same way, in the error dialog.
        DictPtr replay = response.HasErrors() ? nullptr : response.ScriptData().GetObject(GameEvents::Keys::kReplay).BaseData();
        if (replay == nullptr)
        {
            SceneManager::Undim();
            ErrorDialog();
            return;
        }
        // Stored before the maze is asked for, because the second callback has no access to this
        // answer; the screen opens only once the maze has come too.
        PlayerRecord::currentReplay = replay;
        // Points into the replay, which the local pointer keeps alive while the next request is
        // built. Without an id, an empty one is sent and the answer decides.
        const std::string* mazeId = TextOf(*replay, GameEvents::Keys::kMazeId);
        GameEventRequest(GameEvents::kGetMaze).Set(GameEvents::Keys::kMazeId, mazeId != nullptr ? *mazeId : std::string())
            .Send([](const LogEventResponse& answer) {
                if (answer.HasErrors())
                {
                    SceneManager::Undim();
                    ErrorDialog();
                    return;
                }
                if (TakeAnsweredMaze(answer, T::kMissingReplayMessage, T::kErrorButton))
                    SceneManager::Transition(T::kLoading, "Replay");
            });
    });
}

// The maze, then the solve screen.
void PlayMaze(const std::string& mazeId)
{
    GameEventRequest(GameEvents::kGetMaze).Set(GameEvents::Keys::kMazeId, mazeId).Send([](const LogEventResponse& response) {
        if (response.HasErrors())
        {
            // Takes back what IndexedButton did before the request: the dimming and the fading of
            // the menu music.
            SceneManager::Undim();
            MainAudio::FadeInMenuMusic();
            ErrorDialog();
            return;
        }
        if (!TakeAnsweredMaze(response, T::kMissingMazeMessage, T::kMissingMazeButton))
            return;
        // Cleared before the transition, so values left from testing or publishing a maze are not
        // carried into the Solve scene.
        PlayerRecord::testing = false;
        PlayerRecord::publishing = false;
        SceneManager::Transition(T::kLoading, "Solve");
    });
}
} // namespace

// Carries out the action of a pressed cell. Reply and follow-back need the sender's id, replay and
// maze the id they regard; a message without the needed one does nothing when pressed.
void NotificationCentral::IndexedButton(System::String*, int32_t index)
{
    InboxState* state = StateOf(this);
    // The index was fixed when the cell was built, so it is checked against the list as it is now.
    if (state == nullptr || index < 0 || std::size_t(index) >= state->messages.size())
        return;
    currentIndex = index;
    // A pointer of its own keeps the message alive, and with it the texts taken from it, even if
    // the list is cleared while the action runs.
    const DictPtr m = state->messages[std::size_t(index)];
    const std::string* action = TextOf(*m, GameEvents::Keys::kButtonAction);
    const std::string* from = TextOf(*m, GameEvents::Keys::kFromUserId);
    const std::string* regarding = TextOf(*m, GameEvents::Keys::kRegardingId);
    if (action == nullptr)
        return;
    if (from != nullptr && *action == GameEvents::kActionReply)
        AskReply(this, *state, *m, *from);
    else if (from != nullptr && *action == GameEvents::kActionFollowBack)
        FollowBack(*from);
    else if (regarding != nullptr && (*action == GameEvents::kActionWatchReplay || *action == GameEvents::kActionPlayMaze))
    {
        // Sound, fade and dimming come before the request, so the player gets a response at once;
        // the callbacks undim again on failure.
        MainAudio::PlaySound(kStartPlaySound);
        MainAudio::FadeOutMenuMusic();
        SceneManager::Dim(T::kLoading);
        if (*action == GameEvents::kActionWatchReplay)
            WatchReplay(*regarding);
        else
            PlayMaze(*regarding);
    }
}

// Sends what was typed to the addressee AskReply stored. Null or empty input sends nothing, and
// neither does input that arrives after the bar is gone.
void NotificationCentral::ReplyCompletion(System::String* input)
{
    InboxState* state = StateOf(this);
    if (input == nullptr || input->get_Length() == 0 || state == nullptr)
        return;
    const std::string text = Script::ToUTF8(input).c_str();
    // The reply is shaped as an inbox message of the same kind: the title is this player's name,
    // as AddCells shows it, and the reply action with this player's id lets the receiver answer in
    // turn. The text is put in quotation marks, so Hello travels as "Hello".
    GameEventRequest(GameEvents::kSendMessage)
        .Set(GameEvents::Keys::kUserId, state->replyTo)
        .Set(GameEvents::Keys::kTitle, PlayerRecord::userDisplayName)
        .Set(GameEvents::Keys::kMessageText, "\"" + text + "\"")
        .Set(GameEvents::Keys::kButtonAction, GameEvents::kActionReply)
        .Set(GameEvents::Keys::kFromUserId, PlayerRecord::userId)
        .Set(GameEvents::Keys::kRegardingId, "")
        .Send([](const LogEventResponse& response) {
            if (response.HasErrors())
            {
                ZANTH_LOG_WARNING("The reply could not be sent.");
                ErrorDialog();
                return;
            }
            PrintConsole("Reply sent.\n");
            Dialogs::Dialog(T::kSentTitle, T::kSentMessage, T::kFollowedButton, nullptr);
        });
}

// Opens or closes the list and marks the inbox as read either way.
void NotificationCentral::BarButton()
{
    auto* notification = Script::New<ZE::LocalNotification>();
    notification->Ctor();
    notification->set_fireDate(System::DateTime::get_Now());
    notification->set_applicationIconBadgeNumber(-1);
    notification->set_hasAction(false);
    ZE::NotificationServices::ScheduleLocalNotification(notification);
    // Only the flag changes here; the next Update notices the difference and starts the slide.
    hidden = !hidden;
    // AddCells compares message dates with this time, so messages dated up to now are not counted
    // at the next load.
    ZE::PlayerPrefs::SetInt(Script::NewString(kInboxReadTimePreference), Useful::CurrentTimestamp());
    // The server keeps it too, for a device whose preferences are lost.
    GameEventRequest(GameEvents::kMarkInboxRead).Send([](const LogEventResponse& response) {
        if (response.HasErrors())
            ZANTH_LOG_WARNING("The inbox's read time could not be saved on the server.");
    });
    // Hides the badge at once, without waiting for a reload to count again.
    if (ZE::GameObject* inboxBadge = ChildNamed(get_gameObject(), InboxParts::kBadge))
        if (RectTransformDynamics* dynamics = inboxBadge->GetComponent<RectTransformDynamics>())
            dynamics->hidden = true;
}

// Slides the bar from where it stands to its hidden position, in which Show later finds it.
void NotificationCentral::Appear()
{
    showTime = 0;
    startPosition = rectTransform->get_anchoredPosition();
    appearing = true;
    hiding = showing = false;
    // Marks the present state as handled, so Update does not start a Show or Hide on top of this
    // slide.
    oldHidden = hidden;
    get_gameObject()->SetActive(false);
    get_gameObject()->SetActive(true);
}

void NotificationCentral::Show()
{
    showTime = 0;
    // Starting from the current position lets a slide be turned round halfway without a jump.
    startPosition = rectTransform->get_anchoredPosition();
    hiding = false;
    showing = true;
    oldHidden = hidden;
    get_gameObject()->SetActive(false);
    get_gameObject()->SetActive(true);
}

// The counterpart of Show, with a clock of its own; clearing showing is what ends an opening still
// under way.
void NotificationCentral::Hide()
{
    hideTime = 0;
    startPosition = rectTransform->get_anchoredPosition();
    hiding = true;
    showing = false;
    oldHidden = hidden;
}

// Moves one running slide on by a frame. The clock and the running flag are the caller's own
// fields, passed by reference, so one method serves three slides.
void NotificationCentral::Slide(float& time, float duration, ZE::Vector2 target, bool& running)
{
    time += ZE::Time::get_deltaTime();
    if (time >= duration)
    {
        // Held at the duration, where the easing gives exactly 1, so the last frame lands on the
        // target however long it was.
        time = duration;
        running = false;
    }
    // The share of the way covered: from y -100 to 0, a value of 0.75 puts the bar at -25.
    const float e = Easing::easeOutBounce(time, 0, 1, duration);
    rectTransform->set_anchoredPosition(
        ZE::Vector2(startPosition.x * (1 - e) + target.x * e, startPosition.y * (1 - e) + target.y * e));
}

void NotificationCentral::Update()
{
    // Null until Start has run; there is nothing to move before that.
    if (rectTransform == nullptr)
        return;
    // Other code only has to set hidden. Show and Hide copy it to oldHidden, so each change starts
    // a single slide.
    if (oldHidden && !hidden)
        Show();
    else if (!oldHidden && hidden)
        Hide();
    // One slide runs per frame, and appearing goes before the other two.
    if (appearing)
        Slide(showTime, showDuration, hiddenPosition, appearing);
    else if (showing)
    {
        Slide(showTime, showDuration, shownPosition, showing);
        // Keeps the list at its top while it opens, so the first message is in view.
        if (scrollRect != nullptr)
            scrollRect->set_verticalNormalizedPosition(1);
    }
    else if (hiding)
        Slide(hideTime, hideDuration, hiddenPosition, hiding);
}

ZANTH_REGISTER(NotificationCell)
{
    c.Name("Corlith", "NotificationCell").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(button);
    ZANTH_FIELD(titleText);
    ZANTH_FIELD(dateText);
    ZANTH_FIELD(messageText);
    ZANTH_FIELD(buttonText);
    ZANTH_FIELD(buttonImage);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}
ZANTH_REGISTER(NotificationCentral)
{
    c.Name("Corlith", "NotificationCentral").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(scrollRect);
    ZANTH_FIELD(table);
    ZANTH_PRIVATE_FIELD(loadingCellPrefab);
    ZANTH_PRIVATE_FIELD(messageCellPrefab);
    ZANTH_FIELD(unreadLabel);
    ZANTH_FIELD(badge);
    ZANTH_PRIVATE_FIELD(hideDuration);
    ZANTH_PRIVATE_FIELD(showDuration);
    ZANTH_FIELD(hidden);
    ZANTH_PRIVATE_FIELD(oldHidden);
    ZANTH_PRIVATE_FIELD(currentIndex);
    ZANTH_PRIVATE_FIELD(rectTransform);
    ZANTH_PRIVATE_FIELD(offscreenPosition);
    ZANTH_PRIVATE_FIELD(hiddenPosition);
    ZANTH_PRIVATE_FIELD(shownPosition);
    ZANTH_PRIVATE_FIELD(startPosition);
    ZANTH_PRIVATE_FIELD(hideTime);
    ZANTH_PRIVATE_FIELD(showTime);
    ZANTH_PRIVATE_FIELD(hiding);
    ZANTH_PRIVATE_FIELD(showing);
    ZANTH_PRIVATE_FIELD(appearing);
    ZANTH_PRIVATE_FIELD(canvasGroup);
    ZANTH_PRIVATE_FIELD(loadToken);
    ZANTH_METHOD_AS(".ctor", &NotificationCentral::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(OnDestroy);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(Refresh);
    ZANTH_METHOD(Appear);
    ZANTH_METHOD(BarButton);
    // AddCells and AskReply look up these two methods by name and argument count, so renaming one
    // means changing the text there too.
    ZANTH_METHOD(IndexedButton);
    ZANTH_METHOD(ReplyCompletion);
}

void RegisterNotificationCentralClasses(Script::Image* image)
{
    Script::RegisterClass<NotificationCell>(image);
    Script::RegisterClass<NotificationCentral>(image);
}
} // namespace Corlith
