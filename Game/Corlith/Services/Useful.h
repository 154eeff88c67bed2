#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/EngineObjects.h"

class GSValue;

namespace Corlith
{
// Tolerant readers of loosely typed values (catalogue, maze and replay dictionaries, backend script
// data): numbers arrive as 64-bit integers or doubles; every other kind reads as 0 or false.
struct DialogActivity;

// Also what many screens share (UsefulHelpers.cpp): time stamps and their age phrases, player titles,
// background messages, follower reminders, friend finding and the check of missions already met. A
// behaviour only so that its static completions can be bound to dialogs.
struct Useful : ZanthEngine::ScriptBehaviour
{
    static int32_t ObjectToInt(const GSValue& number);
    static float ObjectToFloat(const GSValue& number);
    // A float as the wire writes it (7 significant digits), held as the double the conversions take:
    // 0.1f becomes 0.1, not 0.100000001490116.
    static double FloatAsWritten(float value);
    static bool ObjectToBool(const GSValue& boolean);

    // Shuffles in place with the engine's shared generator: one draw per element but the first.
    template <typename T>
    static void Shuffle(std::vector<T>& list)
    {
        int32_t n = int32_t(list.size());
        while (n > 1)
        {
            const int32_t k = ZanthEngine::Random::Range(0, n);
            --n;
            std::swap(list[std::size_t(k)], list[std::size_t(n)]);
        }
    }

    // Seconds since 1970-01-01 00:00:00 UTC.
    static int32_t CurrentTimestamp();
    // The age of a boxed time stamp as one of the ten phrases of kAgePhrases.
    static std::string TimestampObjectToString(const GSValue& timestampObject);
    static const char* AgePhrase(int64_t ageSeconds);
    static constexpr const char* kAgePhrases[10] = {
        "ages ago",  "weeks ago",       "last week",   "days ago",     "yesterday",
        "hours ago", "within the hour", "minutes ago", "a minute ago", "just now",
    };
    // "Level <lvl> <adjective> <noun>" from the level's title words ("" and logged without words).
    static std::string GenerateTitle(int32_t lvl);
    // A player's display name and a maze's title as the screens show them: within the bounds the
    // server keeps, whatever an answer holds.
    static std::string ShownName(const std::string& displayName);
    static std::string ShownTitle(const std::string& mazeTitle);
    // Sortable names: a..z, then fillers before b..z.
    static std::string GetAsciibeticalPrefix(int32_t index);
    static constexpr const char* kPrefixFiller = "z";

    static void SendMessageInBackground(const std::string& toUserId, const std::string& message,
                                        const std::string& buttonAction, const std::string& regardingMazeOrReplayId);
    // Reminds the player's followers of a maze; says how many were reached.
    static void Nudge(const std::string& mazeName, const std::string& mazeId);
    static void GetFollowersPrompt(int32_t index);
    static void GetFriends();
    static void GetFollowersSelection(int32_t index);
    static void BackToMainMenu(int32_t index);
    // Credits missions of the current level that were met before they became current.
    static void CheckForAlreadyCompletedMissions();

    // The busy dialog of a follower reminder, until its answer.
    static DialogActivity* nudgeActivity;

    void Start() {}
    void Update() {}

    ZANTH_MANAGED_CLASS(Useful);
};

// The fixed texts of the friend finding.
namespace UsefulTexts
{
constexpr const char* kShareText = "I build and solve mazes in Corlith. Come and play: ";
constexpr const char* kShareSubject = "Corlith";
constexpr const char* kTweetText = "I build and solve mazes in Corlith!";
constexpr const char* kShareImagePath = "Sprites/ShareImage.png";
constexpr const char* kFriendsTitle = "Find friends";
constexpr const char* kFacebook = "Facebook";
constexpr const char* kTwitter = "Twitter";
constexpr const char* kSearch = "Search in Corlith";
constexpr const char* kShareLink = "Share a link";
constexpr const char* kNotLinkedFacebook = "Link your account with Facebook first (Settings).";
constexpr const char* kNotLinkedTwitter = "Link your account with Twitter first (Settings).";
constexpr const char* kNotNow = "Not now";
constexpr const char* kOk = "OK";
constexpr const char* kFindFollowers = "Find friends";
constexpr const char* kNobodyTitle = "Nobody told";
constexpr const char* kNobodyMessage = "You have no followers to remind yet.";
constexpr const char* kSharedTitle = "Done";
constexpr const char* kOneFollower = "One follower was reminded of your maze.";
constexpr const char* kSomeFollowersBefore = "";
constexpr const char* kSomeFollowersAfter = " followers were reminded of your maze.";
constexpr const char* kNudgeText = "Come and play my maze ";
} // namespace UsefulTexts

void RegisterUsefulClasses(Script::Image* image);
} // namespace Corlith
