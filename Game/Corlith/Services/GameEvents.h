#pragma once

// The game's custom events in one table: the event key, the attributes a sender sets (with their
// kinds) and the keys of the answer's script data that the game reads. Every sender builds its
// request through GameEventRequest (which refuses an attribute the table does not list for that
// event), and the test server answers by the same table, so a key cannot differ between the two.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class GSData;
class GSRequestData;
class LogEventRequest;
class LogEventResponse;

namespace Corlith
{
namespace GameEvents
{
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
    std::string_view key;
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
// ---- the player record ----
inline constexpr Field kSaveMoneyAttributes[] = {{"money", K::Number}};
inline constexpr Field kCompleteMissionAttributes[] = {{"missionNumber", K::Number}};
inline constexpr Field kLevelUpAttributes[] = {{"level", K::Number}};
inline constexpr Field kSaveTitleAttributes[] = {{"title", K::Text}};
inline constexpr Field kAddPrizeAttributes[] = {{"prize", K::Text}};
inline constexpr Field kSaveCharacterAttributes[] = {{"head", K::Text}, {"body", K::Text}, {"skin", K::Number}};
inline constexpr Field kPurchaseHeadAttributes[] = {{"headName", K::Text}};
inline constexpr Field kPurchaseBodyAttributes[] = {{"bodyName", K::Text}};
inline constexpr Field kCheckDisplayNameAttributes[] = {{"displayName", K::Text}};
inline constexpr Field kCheckDisplayNameAnswer[] = {{"nameTaken", K::Presence}};
inline constexpr Field kSetPurseSizeAndMoneyAttributes[] = {{"purseSize", K::Number}, {"money", K::Number}};
// ---- mazes ----
inline constexpr Field kMazeIdAttributes[] = {{"mazeId", K::Text}};
inline constexpr Field kMazeAnswer[] = {{"maze", K::Object}};
inline constexpr Field kSaveMazeAttributes[] = {{"maze", K::Object}, {"testOrPublish", K::Text}};
inline constexpr Field kGetMazesAttributes[] = {{"userId", K::Text},      {"solverId", K::Text}, {"publishedOnly", K::Text},
                                                {"byPopularity", K::Text}, {"skip", K::Number},   {"search", K::Text},
                                                {"hideSolved", K::Text}};
inline constexpr Field kGetMazesAnswer[] = {{"mazes", K::ObjectList}};
inline constexpr Field kUnpublishMazeAttributes[] = {{"mazeId", K::Text}, {"uniqueId", K::Text}};
inline constexpr Field kUnpublishMazeAnswer[] = {{"refund", K::Number}};
inline constexpr Field kPublishMazeAttributes[] = {{"mazeId", K::Text}, {"title", K::Text}};
inline constexpr Field kPublishMazeAnswer[] = {{"mazesPublished", K::Number}};
inline constexpr Field kCompleteMazeAnswer[] = {{"mazesSolved", K::Number}};
inline constexpr Field kTipMazeAttributes[] = {{"mazeId", K::Text}, {"rating", K::Number}};
inline constexpr Field kUnlockThemeAttributes[] = {{"theme", K::Text}};
// ---- replays ----
inline constexpr Field kGetReplaysAnswer[] = {{"replays", K::ObjectList}};
inline constexpr Field kReplayIdAttributes[] = {{"replayId", K::Text}};
inline constexpr Field kGetReplayAnswer[] = {{"replay", K::Object}};
inline constexpr Field kSaveReplayAttributes[] = {{"replay", K::Object}, {"firstFailure", K::Number}};
// ---- players and messages ----
inline constexpr Field kSendMessageAttributes[] = {{"userId", K::Text},       {"title", K::Text},
                                                   {"messageText", K::Text},  {"buttonAction", K::Text},
                                                   {"fromUserId", K::Text},   {"regardingId", K::Text}};
inline constexpr Field kSendMessageAnswer[] = {{"messageNote", K::Presence}};
inline constexpr Field kMessageFollowersAttributes[] = {{"title", K::Text},      {"messageText", K::Text},
                                                        {"buttonAction", K::Text}, {"fromUserId", K::Text},
                                                        {"regardingId", K::Text}};
inline constexpr Field kMessageFollowersAnswer[] = {{"messagedCount", K::Number}};
inline constexpr Field kUserIdAttributes[] = {{"userId", K::Text}};
inline constexpr Field kFollowPlayerAnswer[] = {{"followNote", K::Presence}};
inline constexpr Field kFindPlayersAttributes[] = {{"search", K::Text}};
inline constexpr Field kFindPlayersAnswer[] = {{"players", K::ObjectList}};
inline constexpr Field kGetFriendListAnswer[] = {{"friends", K::ObjectList}};
} // namespace Table

// The events, by key.
inline constexpr Event kSaveMoney{"SaveMoney", Table::kSaveMoneyAttributes, {}};
inline constexpr Event kCompleteMission{"CompleteMission", Table::kCompleteMissionAttributes, {}};
inline constexpr Event kLevelUp{"LevelUp", Table::kLevelUpAttributes, {}};
inline constexpr Event kSaveTitle{"SaveTitle", Table::kSaveTitleAttributes, {}};
inline constexpr Event kAddPrize{"AddPrize", Table::kAddPrizeAttributes, {}};
inline constexpr Event kSaveCharacter{"SaveCharacter", Table::kSaveCharacterAttributes, {}};
inline constexpr Event kPurchaseHead{"PurchaseHead", Table::kPurchaseHeadAttributes, {}};
inline constexpr Event kPurchaseBody{"PurchaseBody", Table::kPurchaseBodyAttributes, {}};
inline constexpr Event kCheckDisplayName{"CheckDisplayName", Table::kCheckDisplayNameAttributes,
                                         Table::kCheckDisplayNameAnswer};
inline constexpr Event kSetPurseSizeAndMoney{"SetPurseSizeAndMoney", Table::kSetPurseSizeAndMoneyAttributes, {}};
inline constexpr Event kSaveMaze{"SaveMaze", Table::kSaveMazeAttributes, Table::kMazeAnswer};
inline constexpr Event kGetMaze{"GetMaze", Table::kMazeIdAttributes, Table::kMazeAnswer};
inline constexpr Event kGetMazes{"GetMazes", Table::kGetMazesAttributes, Table::kGetMazesAnswer};
inline constexpr Event kDeleteMaze{"DeleteMaze", Table::kMazeIdAttributes, {}};
inline constexpr Event kUnpublishMaze{"UnpublishMaze", Table::kUnpublishMazeAttributes, Table::kUnpublishMazeAnswer};
inline constexpr Event kPublishMaze{"PublishMaze", Table::kPublishMazeAttributes, Table::kPublishMazeAnswer};
inline constexpr Event kCollectCoins{"CollectCoins", Table::kMazeIdAttributes, {}};
inline constexpr Event kCompleteMaze{"CompleteMaze", Table::kMazeIdAttributes, Table::kCompleteMazeAnswer};
inline constexpr Event kTipMaze{"TipMaze", Table::kTipMazeAttributes, {}};
inline constexpr Event kReportMaze{"ReportMaze", Table::kMazeIdAttributes, {}};
inline constexpr Event kUnlockTheme{"UnlockTheme", Table::kUnlockThemeAttributes, {}};
inline constexpr Event kResetPlayer{"ResetPlayer", {}, {}};
inline constexpr Event kGetReplays{"GetReplays", Table::kMazeIdAttributes, Table::kGetReplaysAnswer};
inline constexpr Event kGetReplay{"GetReplay", Table::kReplayIdAttributes, Table::kGetReplayAnswer};
inline constexpr Event kSaveReplay{"SaveReplay", Table::kSaveReplayAttributes, {}};
inline constexpr Event kGetReplayMaze{"GetReplayMaze", Table::kReplayIdAttributes, Table::kMazeAnswer};
inline constexpr Event kSendMessage{"SendMessage", Table::kSendMessageAttributes, Table::kSendMessageAnswer};
inline constexpr Event kMessageFollowers{"MessageFollowers", Table::kMessageFollowersAttributes,
                                         Table::kMessageFollowersAnswer};
inline constexpr Event kFollowPlayer{"FollowPlayer", Table::kUserIdAttributes, Table::kFollowPlayerAnswer};
inline constexpr Event kUnfollowPlayer{"UnfollowPlayer", Table::kUserIdAttributes, {}};
inline constexpr Event kFindPlayers{"FindPlayers", Table::kFindPlayersAttributes, Table::kFindPlayersAnswer};
inline constexpr Event kGetFriendList{"GetFriendList", {}, Table::kGetFriendListAnswer};

inline constexpr const Event* kAll[] = {
    &kSaveMoney,    &kCompleteMission, &kLevelUp,        &kSaveTitle,      &kAddPrize,      &kSaveCharacter,
    &kPurchaseHead, &kPurchaseBody,    &kCheckDisplayName, &kSetPurseSizeAndMoney, &kSaveMaze, &kGetMaze,
    &kGetMazes,     &kDeleteMaze,      &kUnpublishMaze,  &kPublishMaze,    &kCollectCoins,  &kCompleteMaze,
    &kTipMaze,      &kReportMaze,      &kUnlockTheme,    &kResetPlayer,    &kGetReplays,    &kGetReplay,
    &kSaveReplay,   &kGetReplayMaze,   &kSendMessage,    &kMessageFollowers, &kFollowPlayer, &kUnfollowPlayer,
    &kFindPlayers,  &kGetFriendList,
};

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

// A custom-event request of one table event. Setting an attribute the event does not list, or with
// another kind, logs an error and leaves the request unchanged (a sender's slip never reaches the
// server under a key it does not read).
class GameEventRequest
{
public:
    explicit GameEventRequest(const GameEvents::Event& event);
    ~GameEventRequest();
    GameEventRequest(GameEventRequest&&) noexcept;
    GameEventRequest& operator=(GameEventRequest&&) = delete;

    GameEventRequest& Set(std::string_view attribute, std::string value);
    GameEventRequest& Set(std::string_view attribute, const char* value) { return Set(attribute, std::string(value)); }
    GameEventRequest& Set(std::string_view attribute, std::string_view value) { return Set(attribute, std::string(value)); }
    GameEventRequest& Set(std::string_view attribute, std::int32_t value);
    GameEventRequest& Set(std::string_view attribute, const GSRequestData& value);

    const GameEvents::Event& EventOf() const { return *m_event; }
    // How many attributes were refused (tests).
    int Refused() const { return m_refused; }
    // The underlying request.
    LogEventRequest& Request() { return *m_request; }
    // Sends it with the client's default time-out; the callback runs on the main thread and hears
    // failures too (HasErrors).
    void Send(std::function<void(const LogEventResponse&)> callback);

private:
    bool Accepts(std::string_view attribute, GameEvents::Kind kind);

    const GameEvents::Event* m_event;
    std::unique_ptr<LogEventRequest> m_request;
    int m_refused = 0;
};
} // namespace Corlith
