#pragma once

// The game's custom events in one table, shared by the game and the server that answers them: the
// event key, the attributes a sender sets (with their kinds) and the keys of the answer's script data
// that the game reads. Both sides name the keys below; a key is a Key, never a bare text, so a misspelt
// attribute does not compile on either side.

#include "Game/Wire/BackendProtocol.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace Corlith
{
namespace GameEvents
{
// A key of a request's attribute or of an answer's script data. Reads as its text wherever a text is
// asked for; made from a text only on purpose.
class Key
{
public:
    explicit constexpr Key(std::string_view text) : m_text(text) {}
    constexpr std::string_view Text() const { return m_text; }
    constexpr operator std::string_view() const { return m_text; }
    friend constexpr bool operator==(Key a, Key b) { return a.m_text == b.m_text; }

private:
    std::string_view m_text;
};

namespace Keys
{
inline constexpr Key kMoney{"money"};
inline constexpr Key kMissionNumber{"missionNumber"};
inline constexpr Key kLevel{"level"};
inline constexpr Key kTitle{"title"};
inline constexpr Key kPrize{"prize"};
inline constexpr Key kHead{"head"};
inline constexpr Key kBody{"body"};
inline constexpr Key kSkin{"skin"};
inline constexpr Key kHeadName{"headName"};
inline constexpr Key kBodyName{"bodyName"};
inline constexpr Key kDisplayName{"displayName"};
inline constexpr Key kNameTaken{"nameTaken"};
inline constexpr Key kPurseSize{"purseSize"};
inline constexpr Key kMazeId{"mazeId"};
inline constexpr Key kMaze{"maze"};
inline constexpr Key kTestOrPublish{"testOrPublish"};
inline constexpr Key kUserId{"userId"};
inline constexpr Key kSolverId{"solverId"};
inline constexpr Key kPublishedOnly{"publishedOnly"};
inline constexpr Key kByPopularity{"byPopularity"};
inline constexpr Key kSkip{"skip"};
inline constexpr Key kSearch{"search"};
inline constexpr Key kHideSolved{"hideSolved"};
inline constexpr Key kMazes{"mazes"};
inline constexpr Key kUniqueId{"uniqueId"};
inline constexpr Key kRefund{"refund"};
inline constexpr Key kMazesPublished{"mazesPublished"};
inline constexpr Key kMazesSolved{"mazesSolved"};
inline constexpr Key kRating{"rating"};
inline constexpr Key kTheme{"theme"};
inline constexpr Key kReplays{"replays"};
inline constexpr Key kReplayId{"replayId"};
inline constexpr Key kReplay{"replay"};
inline constexpr Key kFirstFailure{"firstFailure"};
inline constexpr Key kMessageText{"messageText"};
inline constexpr Key kButtonAction{"buttonAction"};
inline constexpr Key kFromUserId{"fromUserId"};
inline constexpr Key kRegardingId{"regardingId"};
inline constexpr Key kMessageNote{"messageNote"};
inline constexpr Key kMessagedCount{"messagedCount"};
inline constexpr Key kFollowNote{"followNote"};
inline constexpr Key kPlayers{"players"};
inline constexpr Key kFriends{"friends"};

// ---- the records inside the answers, as both sides name their fields ----
// A maze summary (GetMazes' "mazes"): title, mazeId, userId, userName, date, prize, thumb, plays,
// rating, ratingCount, and for the author's own mazes published, losses and uncollectedCoins.
inline constexpr Key kUserName{"userName"};
inline constexpr Key kDate{"date"};
inline constexpr Key kThumb{"thumb"};
inline constexpr Key kPlays{"plays"};
inline constexpr Key kRatingCount{"ratingCount"};
inline constexpr Key kPublished{"published"};
inline constexpr Key kLosses{"losses"};
inline constexpr Key kUncollectedCoins{"uncollectedCoins"};
// A maze ("maze") in its form's order: version, title, cost, mazeId, userId, userName, appVersion,
// theme, prize, width, height, plays, rating, tiles (the last three kept as the author wrote them but for
// the counts the server adds).
inline constexpr Key kVersion{"version"};
inline constexpr Key kCost{"cost"};
inline constexpr Key kAppVersion{"appVersion"};
inline constexpr Key kWidth{"width"};
inline constexpr Key kHeight{"height"};
inline constexpr Key kTiles{"tiles"};
// A replay summary ("replays"): replayId, mazeId, userId, userName, date, result.
inline constexpr Key kResult{"result"};
// A player of a search ("players"): displayName, userId, the public look (title, head, body, skin)
// under kLook (the protocol's scriptData), recordId holding idText; a friend ("friends"): the look's fields,
// displayName, userId, numMazes.
inline constexpr Key kLook{BackendProtocol::kScriptData};
inline constexpr Key kRecordId{"recordId"};
inline constexpr Key kIdText{"idText"};
inline constexpr Key kNumMazes{"numMazes"};
// An inbox message: the protocol's type, messageId, then notification, summary, the protocol's data
// (title, messageText, buttonAction, fromUserId, regardingId, date) and extCode.
inline constexpr Key kNotification{"notification"};
inline constexpr Key kSummary{"summary"};
// The player's record (the account's script data) as the events keep it.
inline constexpr Key kLvl{"lvl"};
inline constexpr Key kMissionsCompleted{"missionsCompleted"};
inline constexpr Key kUnlockedPrizes{"unlockedPrizes"};
inline constexpr Key kUnlockedHeads{"unlockedHeads"};
inline constexpr Key kUnlockedBodies{"unlockedBodies"};
inline constexpr Key kUnlockedThemes{"unlockedThemes"};
inline constexpr Key kCompletedMazes{"completedMazes"};
inline constexpr Key kAdReward{"adReward"};
inline constexpr Key kInboxReadTime{"inboxReadTime"};
} // namespace Keys

// The server's records the game reads, by the keys of their fields. The game reads them by these names
// only: scripts/check-layering refuses one of their keys written as a literal where the game reads, since
// a misspelt key reads as an absent field (a record without a title is a new player's).
namespace Records
{
inline constexpr Key kPlayer[] = {Keys::kTitle,           Keys::kHead,           Keys::kBody,           Keys::kSkin,
                                  Keys::kLvl,             Keys::kMoney,          Keys::kPurseSize,      Keys::kAdReward,
                                  Keys::kMissionsCompleted, Keys::kUnlockedPrizes, Keys::kUnlockedHeads,
                                  Keys::kUnlockedBodies,  Keys::kUnlockedThemes, Keys::kCompletedMazes, Keys::kInboxReadTime};
// the data of an inbox message
inline constexpr Key kInboxMessage[] = {Keys::kTitle,        Keys::kDate,       Keys::kMessageText,
                                        Keys::kButtonAction, Keys::kFromUserId, Keys::kRegardingId};
inline constexpr Key kReplaySummary[] = {Keys::kReplayId, Keys::kMazeId, Keys::kUserId,
                                         Keys::kUserName, Keys::kDate,   Keys::kResult};
} // namespace Records

enum class Kind : std::uint8_t
{
    Text,       // a string
    Number,     // a whole number (the int overload)
    Object,     // a nested dictionary
    ObjectList, // a list of dictionaries (answers only)
    Presence,   // only whether the key is there counts (answers only)
};

struct Field
{
    Key key;
    Kind kind;
};

struct Event
{
    std::string_view key;
    std::span<const Field> attributes;
    std::span<const Field> answer;
};

namespace Table
{
using K = Kind;
inline constexpr std::span<const Field> kNothing{};
// ---- the player record ----
inline constexpr Field kSaveMoneyAttributes[] = {{Keys::kMoney, K::Number}};
inline constexpr Field kCompleteMissionAttributes[] = {{Keys::kMissionNumber, K::Number}};
inline constexpr Field kLevelUpAttributes[] = {{Keys::kLevel, K::Number}};
inline constexpr Field kSaveTitleAttributes[] = {{Keys::kTitle, K::Text}};
inline constexpr Field kAddPrizeAttributes[] = {{Keys::kPrize, K::Text}};
inline constexpr Field kSaveCharacterAttributes[] = {{Keys::kHead, K::Text}, {Keys::kBody, K::Text}, {Keys::kSkin, K::Number}};
inline constexpr Field kPurchaseHeadAttributes[] = {{Keys::kHeadName, K::Text}};
inline constexpr Field kPurchaseBodyAttributes[] = {{Keys::kBodyName, K::Text}};
inline constexpr Field kCheckDisplayNameAttributes[] = {{Keys::kDisplayName, K::Text}};
inline constexpr Field kCheckDisplayNameAnswer[] = {{Keys::kNameTaken, K::Presence}};
inline constexpr Field kSetPurseSizeAndMoneyAttributes[] = {{Keys::kPurseSize, K::Number}, {Keys::kMoney, K::Number}};
// ---- mazes ----
inline constexpr Field kMazeIdAttributes[] = {{Keys::kMazeId, K::Text}};
inline constexpr Field kMazeAnswer[] = {{Keys::kMaze, K::Object}};
inline constexpr Field kSaveMazeAttributes[] = {{Keys::kMaze, K::Object}, {Keys::kTestOrPublish, K::Text}};
inline constexpr Field kGetMazesAttributes[] = {{Keys::kUserId, K::Text},      {Keys::kSolverId, K::Text}, {Keys::kPublishedOnly, K::Text},
                                                {Keys::kByPopularity, K::Text}, {Keys::kSkip, K::Number},   {Keys::kSearch, K::Text},
                                                {Keys::kHideSolved, K::Text}};
inline constexpr Field kGetMazesAnswer[] = {{Keys::kMazes, K::ObjectList}};
inline constexpr Field kUnpublishMazeAttributes[] = {{Keys::kMazeId, K::Text}, {Keys::kUniqueId, K::Text}};
inline constexpr Field kUnpublishMazeAnswer[] = {{Keys::kRefund, K::Number}};
inline constexpr Field kPublishMazeAttributes[] = {{Keys::kMazeId, K::Text}, {Keys::kTitle, K::Text}};
inline constexpr Field kPublishMazeAnswer[] = {{Keys::kMazesPublished, K::Number}};
inline constexpr Field kCompleteMazeAnswer[] = {{Keys::kMazesSolved, K::Number}};
inline constexpr Field kTipMazeAttributes[] = {{Keys::kMazeId, K::Text}, {Keys::kRating, K::Number}};
inline constexpr Field kUnlockThemeAttributes[] = {{Keys::kTheme, K::Text}};
// ---- replays ----
inline constexpr Field kGetReplaysAnswer[] = {{Keys::kReplays, K::ObjectList}};
inline constexpr Field kReplayIdAttributes[] = {{Keys::kReplayId, K::Text}};
inline constexpr Field kGetReplayAnswer[] = {{Keys::kReplay, K::Object}};
inline constexpr Field kSaveReplayAttributes[] = {{Keys::kReplay, K::Object}, {Keys::kFirstFailure, K::Number}};
// ---- players and messages ----
inline constexpr Field kSendMessageAttributes[] = {{Keys::kUserId, K::Text},       {Keys::kTitle, K::Text},
                                                   {Keys::kMessageText, K::Text},  {Keys::kButtonAction, K::Text},
                                                   {Keys::kFromUserId, K::Text},   {Keys::kRegardingId, K::Text}};
inline constexpr Field kSendMessageAnswer[] = {{Keys::kMessageNote, K::Presence}};
inline constexpr Field kMessageFollowersAttributes[] = {{Keys::kTitle, K::Text},      {Keys::kMessageText, K::Text},
                                                        {Keys::kButtonAction, K::Text}, {Keys::kFromUserId, K::Text},
                                                        {Keys::kRegardingId, K::Text}};
inline constexpr Field kMessageFollowersAnswer[] = {{Keys::kMessagedCount, K::Number}};
inline constexpr Field kUserIdAttributes[] = {{Keys::kUserId, K::Text}};
inline constexpr Field kFollowPlayerAnswer[] = {{Keys::kFollowNote, K::Presence}};
inline constexpr Field kFindPlayersAttributes[] = {{Keys::kSearch, K::Text}};
inline constexpr Field kFindPlayersAnswer[] = {{Keys::kPlayers, K::ObjectList}};
inline constexpr Field kGetFriendListAnswer[] = {{Keys::kFriends, K::ObjectList}};
} // namespace Table

// The events, by key (GameEventKinds.inc), and all of them.
#define GAME_EVENT(Key, Attributes, Answer) inline constexpr Event k##Key{#Key, Table::Attributes, Table::Answer};
#include "Game/Wire/GameEventKinds.inc"

inline constexpr const Event* kAll[] = {
#define GAME_EVENT(Key, Attributes, Answer) &k##Key,
#include "Game/Wire/GameEventKinds.inc"
};

namespace Detail
{
constexpr bool KeysDiffer()
{
    for (std::size_t i = 0; i < std::size(kAll); ++i)
        for (std::size_t j = i + 1; j < std::size(kAll); ++j)
            if (kAll[i]->key == kAll[j]->key)
                return false;
    return true;
}
} // namespace Detail
static_assert(Detail::KeysDiffer(), "an event's key is its own");

// Values the senders put into text attributes.
inline constexpr std::string_view kFlagOn = "1";  // the maze-list flags
inline constexpr std::string_view kFlagOff = "0";
inline constexpr std::string_view kTestOrPublishOn = "true";
// `buttonAction` of a message.
inline constexpr std::string_view kActionReply = "reply";
inline constexpr std::string_view kActionFollowBack = "followBack";
inline constexpr std::string_view kActionWatchReplay = "watchReplay";
inline constexpr std::string_view kActionPlayMaze = "playMaze";
inline constexpr std::string_view kActionOpenReplay = "openReplay";
// The kind of an inbox message, and the theme every player has.
inline constexpr std::string_view kScriptMessage = "scriptMessage";
inline constexpr std::string_view kStarterTheme = "starterTheme";
// The tutorial maze's id.
inline constexpr std::string_view kTutorialMazeId = "tutorial";

// The event of that key, or null.
constexpr const Event* Find(std::string_view key)
{
    for (const Event* event : kAll)
        if (event->key == key)
            return event;
    return nullptr;
}

// The attribute (or answer) field of that key, or null.
constexpr const Field* FindField(std::span<const Field> fields, std::string_view key)
{
    for (const Field& field : fields)
        if (field.key == key)
            return &field;
    return nullptr;
}
} // namespace GameEvents
} // namespace Corlith
