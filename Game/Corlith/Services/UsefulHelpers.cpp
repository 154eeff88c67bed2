// What many screens share: time stamps, titles, background messages, follower reminders, friend
// finding and the check of missions met before they became current.

#include <chrono>
#include <string>

#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GSValue.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/ActivityView.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Wire/MazeLimits.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"

namespace Corlith
{
namespace ZE = ZanthEngine;
namespace T = UsefulTexts;

// Set by Nudge when it opens its busy dialog, and set back to null by the answer to that same
// nudge.
DialogActivity* Useful::nudgeActivity = nullptr;

namespace
{
// A completion bound to one of Useful's static methods.
IndexedDialogHandler* UsefulHandler(const char* method)
{
    // The lookup goes by name and a count of one parameter, so a name passed here has to match a
    // method registered at the end of this file. The delegate has a null target because the
    // methods are static.
    const Script::Method* found = Script::FindMethod(Script::ClassOf<Useful>(), method, 1);
    return static_cast<IndexedDialogHandler*>(
        Script::CreateDelegate(Script::ClassOf<IndexedDialogHandler>(), nullptr, found));
}

// Draws one word at random. Anything but a filled list gives an empty string, and so does a drawn
// entry that is not a string; GenerateTitle takes the empty string to mean that there are no
// words.
std::string Pick(const GSValue& words)
{
    if (!words.IsList() || words.AsList().list == nullptr || words.AsList().list->empty())
        return {};
    const GSList& list = *words.AsList().list;
    const GSValue& word = list[std::size_t(ZE::Random::Range(0, int32_t(list.size())))];
    return word.IsString() ? word.AsString() : std::string();
}

// A mission with no type, or with a type that is not a string, matches nothing.
bool IsType(const GSDict& mission, std::string_view type)
{
    const GSValue* value = mission.Find("type");
    return value != nullptr && value->IsString() && value->AsString() == type;
}

void NotLinked(const char* service, const char* message)
{
    // The second button, OK, arrives in BackToMainMenu as index 1 and leaves for the main menu;
    // "Not now" is index 0 and does nothing there.
    Dialogs::Dialog(service, message, T::kNotNow, T::kOk, UsefulHandler("BackToMainMenu"));
}
} // namespace

int32_t Useful::CurrentTimestamp() { return int32_t(System::DateTime::get_UtcNow().ToUnixSeconds()); }

const char* Useful::AgePhrase(int64_t age)
{
    // Lower bounds in seconds, row for row with kAgePhrases. They must stay in descending order,
    // as the first bound exceeded wins. An age of 90000 passes 86400 in row 4 and reads
    // "yesterday"; exactly 86400 is not above that bound and falls to row 5, "hours ago".
    static constexpr int64_t kAbove[] = {5256000, 1209600, 604800, 172800, 86400, 7200, 2880, 120, 108};
    for (std::size_t row = 0; row < std::size(kAbove); ++row)
        if (age > kAbove[row])
            return kAgePhrases[row];
    // Also reached by negative ages, as when a stamp was made by a clock ahead of this one.
    return kAgePhrases[9];
}

std::string Useful::TimestampObjectToString(const GSValue& timestampObject)
{
    // The subtraction is done in 64 bits, so a stamp near the lowest int32 cannot overflow it. A
    // value that is not a number reads as 0, which makes the age the whole time since 1970: "ages
    // ago".
    return AgePhrase(int64_t(CurrentTimestamp()) - ObjectToInt(timestampObject));
}

std::string Useful::GenerateTitle(int32_t lvl)
{
    // Noun and adjective are two draws from the shared random generator, the noun first; swapping
    // them would change the titles of a seeded run.
    const std::string noun = Pick(Data::GetNouns(lvl));
    const std::string adjective = Pick(Data::GetAdjectives(lvl));
    if (noun.empty() || adjective.empty())
    {
        ZANTH_LOG_ERROR("No title words for level %d.", lvl);
        return {};
    }
    return "Level " + std::to_string(lvl) + " " + adjective + " " + noun;
}

std::string Useful::GetAsciibeticalPrefix(int32_t index)
{
    std::string prefix;
    // Taking off 25 instead of 26 leaves at least 1, so a letter after a filler is never "a".
    // Index 25 gives "z", 26 gives "zb", 50 gives "zz" and 51 gives "zzb", which sort in that
    // order. The index must not be negative.
    while (index >= 26)
    {
        prefix += kPrefixFiller;
        index -= 25;
    }
    return prefix + char(97 + index);
}

std::string Useful::ShownName(const std::string& displayName)
{
    return MazeLimits::CutToUtf16Length(displayName, MazeLimits::kMaxDisplayNameLength);
}

std::string Useful::ShownTitle(const std::string& mazeTitle)
{
    return MazeLimits::CutToUtf16Length(mazeTitle, MazeLimits::kMaxTitleLength);
}

void Useful::SendMessageInBackground(const std::string& toUserId, const std::string& message,
                                     const std::string& buttonAction, const std::string& regardingMazeOrReplayId)
{
    // Nothing waits for this request: the callback captures nothing, so the screen that sent it
    // may be gone when the answer comes.
    GameEventRequest(GameEvents::kSendMessage)
        .Set(GameEvents::Keys::kUserId, toUserId)
        .Set(GameEvents::Keys::kTitle, PlayerRecord::userDisplayName)
        .Set(GameEvents::Keys::kMessageText, message)
        .Set(GameEvents::Keys::kButtonAction, buttonAction)
        .Set(GameEvents::Keys::kFromUserId, PlayerRecord::userId)
        .Set(GameEvents::Keys::kRegardingId, regardingMazeOrReplayId)
        .Send([](const LogEventResponse& response) {
            // A sent message needs no line on the console; a failure does.
            if (response.HasErrors())
                ZANTH_LOG_WARNING("The message could not be sent.");
        });
}

void Useful::Nudge(const std::string& mazeName, const std::string& mazeId)
{
    // The dialog opens before the request is sent, and the callback holds its own pointer to it,
    // so it closes the dialog of its own nudge even when nudgeActivity has moved on to a later
    // one.
    DialogActivity* busy = Dialogs::ActivityDialog("", "");
    nudgeActivity = busy;
    GameEventRequest(GameEvents::kMessageFollowers)
        .Set(GameEvents::Keys::kTitle, PlayerRecord::userDisplayName)
        .Set(GameEvents::Keys::kMessageText, std::string(T::kNudgeText) + mazeName)
        .Set(GameEvents::Keys::kButtonAction, GameEvents::kActionPlayMaze)
        .Set(GameEvents::Keys::kFromUserId, PlayerRecord::userId)
        .Set(GameEvents::Keys::kRegardingId, mazeId)
        .Send([busy](const LogEventResponse& response) {
            // The dialog may have been destroyed while the answer was on its way, for instance
            // with its scene; the engine's object test is false for a destroyed object, where a
            // plain null check would not be.
            if (ZE::Object::op_Implicit(busy))
                busy->Kill();
            // A second nudge may have put its dialog here since, and that one must stay.
            if (nudgeActivity == busy)
                nudgeActivity = nullptr;
            if (response.HasErrors())
            {
                ZANTH_LOG_WARNING("The followers could not be reminded.");
                return;
            }
            PrintConsole("Followers reminded.\n");
            // An answer without the count reads as 0 and leads to the "nobody" dialog.
            const int32_t n = response.ScriptData().GetInt(GameEvents::Keys::kMessagedCount).value_or(0);
            IndexedDialogHandler* prompt = UsefulHandler("GetFollowersPrompt");
            if (n <= 0)
                Dialogs::Dialog(T::kNobodyTitle, T::kNobodyMessage, T::kOk, T::kFindFollowers, prompt);
            else if (n == 1)
                Dialogs::Dialog(T::kSharedTitle, T::kOneFollower, T::kOk, T::kFindFollowers, prompt);
            else
                Dialogs::Dialog(T::kSharedTitle, T::kSomeFollowersBefore + std::to_string(n) + T::kSomeFollowersAfter,
                                T::kOk, T::kFindFollowers, prompt);
        });
}

void Useful::GetFollowersPrompt(int32_t index)
{
    // Index 1 is the second button of the dialogs Nudge shows, "Find friends"; OK needs no action.
    if (index == 1)
        GetFriends();
}

void Useful::GetFriends()
{
    // The order of these buttons is the order of the cases in GetFollowersSelection: a button
    // moved here has to move there too.
    Dialogs::MultiButtonDialog(T::kFriendsTitle, {T::kFacebook, T::kTwitter, T::kSearch, T::kShareLink},
                               UsefulHandler("GetFollowersSelection"), {}, false);
}

void Useful::GetFollowersSelection(int32_t index)
{
    switch (index)
    {
    case 0:
    {
        SocialKit::Facebook& facebook = SocialKit::Facebook::Get();
        // A live session on the device is not enough: the player's account must be linked to the
        // service as well. Without both, the player is told to link it first. The Twitter case
        // follows the same rule.
        if (!facebook.GetAccessToken().empty() && facebook.IsSessionValid() && PlayerRecord::fbLinked)
        {
            Usage::Record("followersFacebook");
            facebook.ShowPostComposer(T::kShareText, T::kShareImagePath, PlayerRecord::appURL);
        }
        else
        {
            Usage::Record("followersFacebookNotLinked");
            NotLinked(T::kFacebook, T::kNotLinkedFacebook);
        }
        break;
    }
    case 1:
        if (SocialKit::Twitter::Get().IsLoggedIn() && PlayerRecord::twitterLinked)
        {
            Usage::Record("followersTwitter");
            SocialKit::Twitter::Get().ShowTweetComposer(T::kTweetText, T::kShareImagePath, PlayerRecord::appURL);
        }
        else
        {
            Usage::Record("followersTwitterNotLinked");
            NotLinked(T::kTwitter, T::kNotLinkedTwitter);
        }
        break;
    case 2:
        SceneManager::Transition("", "FindFriends");
        break;
    case 3:
        Usage::Record("followersShare");
        ActivityView::Share(std::string(T::kShareText) + PlayerRecord::appURL, T::kShareSubject, nullptr);
        break;
    default:
        break;
    }
}

void Useful::BackToMainMenu(int32_t index)
{
    if (index == 1)
        SceneManager::Transition("", "MainMenu");
}

// Works in two independent halves. Maze rating missions need the player's mazes from the server
// and are credited when the answer arrives; prize missions need only the local record and are
// credited before this returns, even if the request later fails.
void Useful::CheckForAlreadyCompletedMissions()
{
    GameEventRequest(GameEvents::kGetMazes)
        .Set(GameEvents::Keys::kUserId, PlayerRecord::userId)
        .Set(GameEvents::Keys::kSolverId, "")
        .Set(GameEvents::Keys::kPublishedOnly, GameEvents::kFlagOff)
        .Set(GameEvents::Keys::kByPopularity, GameEvents::kFlagOff)
        .Set(GameEvents::Keys::kSkip, 0)
        .Set(GameEvents::Keys::kSearch, "")
        .Set(GameEvents::Keys::kHideSolved, GameEvents::kFlagOff)
        .Send([](const LogEventResponse& response) {
            if (response.HasErrors())
            {
                ZANTH_LOG_WARNING("The player's mazes could not be read for the missions.");
                return;
            }
            const std::shared_ptr<GSList> mazes = response.ScriptData().GetObjectList(GameEvents::Keys::kMazes);
            if (mazes == nullptr)
                return;
            // Read when the answer arrives, not when the request is sent, so that the indices
            // passed to MissionCompleted belong to the missions current at that moment.
            const std::vector<DictPtr> missions = Data::GetCurrentMissions();
            for (const GSValue& entry : *mazes)
            {
                if (!entry.IsDict() || entry.AsDict().dict == nullptr)
                    continue;
                const GSDict& maze = *entry.AsDict().dict;
                const GSValue* ratingValue = maze.Find(GameEvents::Keys::kRating);
                const GSValue* countValue = maze.Find(GameEvents::Keys::kRatingCount);
                // A maze without a rating or a count is taken as 0, so it can meet only a mission
                // that asks for no more than that.
                const float r = ratingValue != nullptr ? ObjectToFloat(*ratingValue) : 0.0f;
                const int32_t c = countValue != nullptr ? ObjectToInt(*countValue) : 0;
                for (std::size_t i = 0; i < missions.size(); ++i)
                {
                    const GSDict& mission = *missions[i];
                    const GSValue* rating = mission.Find("rating");
                    const GSValue* count = mission.Find("ratingCount");
                    // One maze has to reach both bounds by itself: for a mission of rating 4 and
                    // count 10, a maze rated 4.5 by 3 players and another rated 3 by 50 do not add
                    // up. Each maze that qualifies calls MissionCompleted, so one index can be
                    // passed more than once.
                    if (IsType(mission, "mazeRating") && rating != nullptr && count != nullptr &&
                        r >= ObjectToFloat(*rating) && c >= ObjectToInt(*count))
                        PlayerRecord::MissionCompleted(int32_t(i));
                }
            }
        });

    const std::vector<DictPtr> missions = Data::GetCurrentMissions();
    for (std::size_t i = 0; i < missions.size(); ++i)
    {
        const GSValue* count = missions[i]->Find("count");
        // A mission without a count is skipped here; read as 0 it would be met at once.
        if (IsType(*missions[i], "collectPrizes") && count != nullptr &&
            int64_t(PlayerRecord::unlockedPrizes.size()) >= ObjectToInt(*count))
            PlayerRecord::MissionCompleted(int32_t(i));
    }
}

ZANTH_REGISTER(Useful)
{
    c.Name("Corlith", "Useful").Parent<ZE::ScriptBehaviour>();
    c.StaticField("nudgeActivity", &Useful::nudgeActivity);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    // UsefulHandler finds the three dialog completions by these names at run time; a missing row
    // would not show when compiling.
    ZANTH_METHOD(GetFollowersPrompt);
    ZANTH_METHOD(GetFollowersSelection);
    ZANTH_METHOD(BackToMainMenu);
    ZANTH_METHOD(GetFriends);
}

void RegisterUsefulClasses(Script::Image* image)
{
    Script::RegisterClass<Useful>(image);
}
} // namespace Corlith
