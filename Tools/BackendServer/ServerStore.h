#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// The backend server's accounts and data in one SQLite database. Every value reaches SQL as a bound
// parameter. Used from the server's one network thread only.
namespace Zanth
{
class ServerStore
{
public:
    struct Player
    {
        std::int64_t id = 0;
        std::string userId;
        std::string userName;
        std::string displayName;
        std::string deviceId;
        std::string scriptData; // JSON object text, may be empty
    };
    struct File
    {
        std::string bytes;
        std::string name;
        std::string contentType;
        std::string modified; // UTC date text of the protocol
        std::int64_t player = 0;
    };

    // One event of an analytics upload, with the session header it came under.
    struct AnalyticsEvent
    {
        std::string appId;
        std::string userId;
        std::string sessionId; // the header's digits as sent (64-bit ids do not fit a double)
        std::string platform;
        std::string state;     // the dispatcher's state header
        std::string type;
        std::string json;      // the event object as received, rewritten compactly
    };

    struct PushToken
    {
        std::string deviceOS;
        std::string pushId;
    };

    ServerStore() = default;
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    // Opens (and creates) the database; ":memory:" keeps it in memory. False with a reason on failure.
    bool Open(const std::string& file, std::string* error);

    std::optional<Player> PlayerByUserName(std::string_view userName);
    std::optional<Player> PlayerByDevice(std::string_view deviceId);
    std::optional<Player> PlayerById(std::int64_t id);
    std::optional<Player> PlayerByUserId(std::string_view userId);
    // A player with a fresh user id. userName and deviceId may be empty (then unset); absent when
    // the user name or device is taken.
    std::optional<Player> CreatePlayer(std::string_view userName, std::string_view password,
                                       std::string_view displayName, std::string_view deviceId);
    bool CheckPassword(std::int64_t player, std::string_view password);
    bool SetPassword(std::int64_t player, std::string_view password);
    bool SetDisplayName(std::int64_t player, std::string_view displayName);
    bool SetScriptData(std::int64_t player, std::string_view json);

    // A new token for the player; only its hash is stored.
    std::string IssueToken(std::int64_t player);
    std::optional<Player> PlayerByToken(std::string_view token);

    void RememberSession(std::string_view sessionId, std::int64_t player);
    bool SessionKnown(std::string_view sessionId);

    void PutDownloadable(std::string_view shortCode, std::string_view bytes, std::string_view modified);
    std::optional<File> Downloadable(std::string_view shortCode);

    // A one-use upload slot whose token becomes part of the upload URL.
    std::string CreateUploadSlot(std::int64_t player, std::string_view uploadData);
    // Consumes a slot: the player it was made for, absent when unknown or used.
    std::optional<std::int64_t> TakeUploadSlot(std::string_view slot);
    std::string StoreUpload(std::int64_t player, const File& file);
    std::optional<File> Upload(std::string_view uploadId);

    void AddMessage(std::int64_t player, std::string_view messageId, std::string_view json);
    std::vector<std::string> Messages(std::int64_t player, std::int64_t offset, std::int64_t count);
    bool DismissMessage(std::int64_t player, std::string_view messageId);

    // Game friends go both ways.
    void AddFriends(std::int64_t player, std::int64_t other);
    std::vector<Player> Friends(std::int64_t player);

    // One push token a player: a later registration replaces it.
    bool SetPushToken(std::int64_t player, std::string_view deviceOS, std::string_view pushId);
    std::optional<PushToken> PushTokenOf(std::int64_t player);

    void AddAnalyticsEvent(const AnalyticsEvent& event);
    // In arrival order.
    std::vector<AnalyticsEvent> AnalyticsEvents();

private:
    class Statement;
    bool Exec(const char* sql, std::string* error);

    sqlite3* m_db = nullptr;
};
} // namespace Zanth
