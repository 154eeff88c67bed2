#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The backend server's accounts and data in one database: a SQLite file (or memory) or a PostgreSQL
// server. Every value reaches SQL as a bound parameter. Any thread may call it: each call takes one of
// a few connections for its length, and a transaction keeps its connection for the calling thread.
namespace Zanth
{
namespace StoreDatabase
{
class Connection;
class Notifications;
}

// Hears that a player's inbox has a new message, once it is stored: on PostgreSQL from every server
// process on the database, on SQLite from this one. Any thread.
class InboxListener
{
public:
    virtual ~InboxListener() = default;
    virtual void InboxChanged(std::int64_t /*player*/) {}
};

// What a transaction does: writes (one writer at a time), or only reads.
enum class StoreAccess
{
    Write,
    Read,
};

class ServerStore
{
public:
    struct Player
    {
        std::int64_t id = 0;
        std::string userId;
        std::string userName;
        std::string displayName;
        std::string deviceId;   // never read back: only the device id's hash is stored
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

    ServerStore();
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    // Opens the database: a postgresql:// URI, or a SQLite file (created readable by its owner only;
    // ":memory:" keeps it in memory, on one connection). Brings its schema up to this version; a
    // newer schema is refused. False with a reason on failure. On SQLite a write waits up to
    // busyTimeoutMs for another process's write lock, then fails.
    bool Open(const std::string& database, std::string* error, int connections = 4, int busyTimeoutMs = 10000);
    bool IsPostgres() const;
    // Whether Open takes database for a PostgreSQL server's.
    static bool IsPostgresDatabase(std::string_view database);
    // The schema version this server writes, and the one the database holds.
    static int SchemaVersion();
    // Copies a SQLite database file, as one snapshot, into a new file while servers write it; false
    // with the reason (and no copy) when it cannot, and for PostgreSQL, whose own tools back it up.
    static bool Backup(const std::string& database, const std::string& copy, std::string* error);
    int StoredSchemaVersion();

    std::optional<Player> PlayerByUserName(std::string_view userName);
    std::optional<Player> PlayerByDevice(std::string_view deviceId);
    std::optional<Player> PlayerById(std::int64_t id);
    std::optional<Player> PlayerByUserId(std::string_view userId);
    // A player with a fresh user id. userName and deviceId may be empty (then unset); absent when
    // the user name or device is taken.
    std::optional<Player> CreatePlayer(std::string_view userName, std::string_view password,
                                       std::string_view displayName, std::string_view deviceId);
    bool CheckPassword(std::int64_t player, std::string_view password);
    // Sets the password and revokes every token of the player but keptToken (the changing session's).
    bool SetPassword(std::int64_t player, std::string_view password, std::string_view keptToken = {});
    bool SetDisplayName(std::int64_t player, std::string_view displayName);
    bool SetScriptData(std::int64_t player, std::string_view json);

    // A new token for the player, issued at now (seconds since 1970); only its hash is stored. Empty when
    // it could not be stored.
    std::string IssueToken(std::int64_t player, std::int64_t now);
    // The player of a token issued after notBefore and not revoked.
    std::optional<Player> PlayerByToken(std::string_view token, std::int64_t notBefore);
    void RevokeToken(std::string_view token);

    void RememberSession(std::string_view sessionId, std::int64_t player);
    bool SessionKnown(std::string_view sessionId);

    void PutDownloadable(std::string_view shortCode, std::string_view bytes, std::string_view modified);
    std::optional<File> Downloadable(std::string_view shortCode);

    // A one-use upload slot whose token becomes part of the upload URL.
    std::string CreateUploadSlot(std::int64_t player, std::string_view uploadData);
    bool UploadSlotKnown(std::string_view slot);
    // Consumes a slot: the player it was made for, absent when unknown or used.
    std::optional<std::int64_t> TakeUploadSlot(std::string_view slot);
    std::string StoreUpload(std::int64_t player, const File& file);
    std::optional<File> Upload(std::string_view uploadId);

    void AddMessage(std::int64_t player, std::string_view messageId, std::string_view json);
    struct InboxEntry
    {
        std::int64_t player = 0;
        std::string messageId;
        std::string json;
    };
    // Stores messages a few rows a statement; each inbox keeps its newest keep messages (0: all).
    void AddMessages(const std::vector<InboxEntry>& entries, std::int64_t keep = 0);
    // Notes one message of sender at now: false (nothing noted) when it sent perHour in the hour before.
    bool NoteMessageSent(std::int64_t sender, std::int64_t now, std::int64_t perHour);
    // Who hears of new messages (until the store closes or another is set); a do-nothing listener
    // by default. False when the database cannot be listened to.
    bool SetInboxListener(InboxListener& listener, std::string* error = nullptr);
    std::vector<std::string> Messages(std::int64_t player, std::int64_t offset, std::int64_t count);
    bool DismissMessage(std::int64_t player, std::string_view messageId);

    // Game friends go both ways.
    void AddFriends(std::int64_t player, std::int64_t other);
    std::vector<Player> Friends(std::int64_t player);

    // One push token a player: a later registration replaces it.
    bool SetPushToken(std::int64_t player, std::string_view deviceOS, std::string_view pushId);
    std::optional<PushToken> PushTokenOf(std::int64_t player);

    void AddAnalyticsEvent(const AnalyticsEvent& event);
    // The keys the uploads of the player of that user id may be signed with: the hashes of its tokens
    // issued after notBefore, the newest MaxUploadKeys.
    std::vector<std::string> UploadKeysOf(std::string_view userId, std::int64_t notBefore);
    static constexpr int MaxUploadKeys = 64;
    // In arrival order.
    std::vector<AnalyticsEvent> AnalyticsEvents();

    // ---- the game's data ----
    struct Maze
    {
        std::string mazeId;
        std::int64_t author = 0; // 0: seeded by the server, nobody's
        std::string json;        // the maze dictionary as the author sent it
        std::string title;
        bool published = false;
        std::int64_t plays = 0;
        std::int64_t losses = 0;
        double ratingSum = 0;
        std::int64_t ratingCount = 0;
        std::int64_t uncollectedCoins = 0;
        std::int64_t date = 0; // seconds since 1970
        // Of the dictionary, kept in columns so that a list page reads no dictionary.
        std::string prize;
        std::string thumb;
        // The author's user id and display name (empty for the server's own mazes).
        std::string authorUserId;
        std::string authorName;
        // Coins its publishing charged (what unpublishing gives back).
        std::int64_t charged = 0;
    };
    struct MazeQuery
    {
        std::int64_t author = 0; // 0: every author
        std::int64_t viewer = 0; // who asks: only their own drafts are ever listed
        bool publishedOnly = false;
        bool byPopularity = false;
        std::string search;        // part of the title, matched literally
        std::string excludedJson;  // a JSON array of maze ids left out, or empty
        std::int64_t offset = 0;
        std::int64_t count = 20;
    };
    struct Replay
    {
        std::string replayId;
        std::string mazeId;
        std::int64_t player = 0;
        std::string json;
        std::int64_t result = 0;
        std::int64_t date = 0;
        // The player's user id and display name (a list's rows carry no dictionary).
        std::string playerUserId;
        std::string playerName;
    };
    struct MoneyChange
    {
        std::string event;
        std::int64_t requested = 0;
        std::int64_t before = 0;
        std::int64_t after = 0;
    };

    // Whether a row read by id brings its stored dictionary (the checks of who may see it need none).
    enum class Dictionary
    {
        Read,
        Left
    };
    std::optional<Maze> MazeById(std::string_view mazeId, Dictionary dictionary = Dictionary::Read);
    // Inserts, or replaces the dictionary, title and date of the author's own maze (counters kept).
    // A list's rows carry no dictionary.
    // A list's fields of the dictionary, when the caller has them (else they are read from json).
    struct MazeSummary
    {
        std::string prize;
        std::string thumb;
    };
    bool SaveMaze(std::string_view mazeId, std::int64_t author, std::string_view json, std::string_view title,
                  std::int64_t date, std::optional<MazeSummary> summary = std::nullopt);
    // The author of a stored maze (0: the server's own), absent when there is none.
    std::optional<std::int64_t> MazeAuthor(std::string_view mazeId);
    // What a save checks and writes: the saving player's display name and the maze's author (absent:
    // a new maze), read in one statement.
    struct MazeSaver
    {
        std::string displayName;
        std::optional<std::int64_t> author;
    };
    MazeSaver MazeSaverOf(std::int64_t player, std::string_view mazeId);
    // Inserts a server maze unless that id exists.
    bool SeedMaze(std::string_view mazeId, std::string_view json, std::string_view title);
    bool DeleteMaze(std::string_view mazeId);
    bool SetMazePublished(std::string_view mazeId, bool published);
    bool SetMazeTitle(std::string_view mazeId, std::string_view title, std::string_view json);
    bool SetMazeCharged(std::string_view mazeId, std::int64_t coins);
    // Notes a paid solve: false when the player was paid for that maze before, or was paid perHour
    // times in the hour before now.
    bool PaySolve(std::int64_t player, std::string_view mazeId, std::int64_t now, std::int64_t perHour);
    // Adds to the counters; the uncollected coins never go below 0.
    bool AddToMaze(std::string_view mazeId, std::int64_t plays, std::int64_t losses, double ratingSum,
                   std::int64_t ratingCount, std::int64_t uncollectedCoins);
    std::vector<Maze> Mazes(const MazeQuery& query);
    // The query planner's steps for the statements a query runs (EXPLAIN QUERY PLAN details): a title
    // search counts its matches first, and lists nothing more when there are none.
    std::vector<std::string> MazesPlan(const MazeQuery& query);
    // The database pages a list reads (SQLite; -1 on PostgreSQL), what its cost grows with.
    std::int64_t MazesPagesRead(const MazeQuery& query);
    // Up to this many title matches a search reads its matches and orders them; past it a search
    // walks the list's order index, where matches are at least this dense.
    static constexpr std::int64_t SearchSortedUpTo = 2000;
    std::int64_t CountMazes(std::int64_t author, bool publishedOnly);
    // An author's mazes, all of them and the unpublished ones.
    struct OwnMazes
    {
        std::int64_t all = 0;
        std::int64_t drafts = 0;
    };
    OwnMazes OwnMazeCounts(std::int64_t author);
    // The query planner's steps for each of an author's counts (OwnMazeCounts, then CountMazes of all
    // and of the published), one text a count, a step a line.
    std::vector<std::string> MazeCountPlans(std::int64_t author);
    std::int64_t CountReplays(std::string_view mazeId, std::int64_t player);
    bool AddReport(std::string_view mazeId, std::int64_t player);
    std::int64_t ReportCount(std::string_view mazeId);

    // False when the id is taken (or the statement failed).
    bool SaveReplay(const Replay& replay);
    std::optional<Replay> ReplayById(std::string_view replayId, Dictionary dictionary = Dictionary::Read);
    // Newest first, without their dictionaries.
    std::vector<Replay> Replays(std::string_view mazeId, std::int64_t count);

    // True when the follow is new.
    bool Follow(std::int64_t player, std::int64_t followed);
    bool Unfollow(std::int64_t player, std::int64_t followed);
    std::vector<Player> Following(std::int64_t player);
    std::vector<Player> Followers(std::int64_t player);
    // Players whose display name holds search (literally, any case; at least three characters), the
    // asking player left out.
    std::vector<Player> FindPlayers(std::string_view search, std::int64_t exceptPlayer, std::int64_t count);
    // The query planner's steps for FindPlayers' statement.
    std::vector<std::string> FindPlayersPlan(std::string_view search);
    bool DisplayNameTaken(std::string_view displayName, std::int64_t exceptPlayer);

    // What the server knows of a player's coins beyond the total: coins the player may add without
    // the server seeing why (credit from events, an hourly allowance for gains only the client sees)
    // and coins spent that an event may still claim.
    struct Purse
    {
        std::int64_t credit = 0;
        std::int64_t spent = 0;
        std::int64_t unverified = 0;    // gained without an event in the current window
        std::int64_t windowStart = 0;   // seconds since 1970
    };
    // A player without a row has the empty purse; absent when it could not be read.
    std::optional<Purse> PurseOf(std::int64_t player);
    bool SetPurse(std::int64_t player, const Purse& purse);
    // True when this is the player's first tip of the maze (then it is noted).
    bool AddTip(std::string_view mazeId, std::int64_t player);

private:
    class Lease;

public:
    // One transaction until Commit or destruction (rolled back). The transactions of one player (0:
    // of the whole database) run one at a time, also over several server processes on one database.
    // The calling thread's store calls belong to it, and a transaction made inside it is part of it.
    // Once one of its statements has failed (or it did not begin), its later statements fail without
    // running and it cannot commit: a transaction is stored whole or not at all. A read transaction
    // reads one snapshot; on SQLite it runs beside the writer, and any write in it fails it.
    class Transaction
    {
    public:
        explicit Transaction(ServerStore& store, std::int64_t player = 0, StoreAccess access = StoreAccess::Write);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // False when it did not begin (another writer held the database past the busy timeout, the
        // database is unreachable); then it has failed.
        bool Begun() const { return m_begun; }
        // True only when every statement of it ran and the commit stored them.
        bool Commit();
        bool Failed() const { return m_outer ? m_outer->Failed() : !m_failure.empty(); }
        // Why it failed first: the database's reason (empty while it has not).
        const std::string& Failure() const { return m_outer ? m_outer->Failure() : m_failure; }
        void NoteFailure(const std::string& why);

    private:
        // The calling thread's live transaction of store (begun or failed, not yet ended), if any.
        static Transaction* OpenHere(const ServerStore& store);
        static std::vector<Transaction*>& Open();

        ServerStore& m_store;
        Transaction* m_outer = nullptr; // the one this is part of
        std::unique_ptr<Lease> m_lease;
        bool m_begun = false;
        bool m_open = false; // begun and not yet committed or rolled back
        std::string m_failure;
        std::vector<std::int64_t> m_inboxes; // told once committed
        std::vector<std::function<void()>> m_onceStored;
        friend class ServerStore;
    };

    // While one lives, a statement the calling thread runs on the store outside a transaction and
    // that fails is noted in it (a transaction's statements are the transaction's): a request whose
    // read failed is answered an error, never the empty result or default the call returned.
    class Watch
    {
    public:
        explicit Watch(const ServerStore& store);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        bool Failed() const { return !m_failure.empty(); }
        // Why it failed first: the database's reason, on one line.
        const std::string& Failure() const { return m_failure; }

    private:
        static std::vector<Watch*>& Open();
        // Notes why in every watch of store open on the calling thread.
        static void Note(const ServerStore& store, const std::string& why);

        const ServerStore& m_store;
        std::string m_failure;
        friend class ServerStore;
    };

    // Runs action once what the calling thread's transaction wrote is stored (never, when it fails);
    // at once outside a transaction. A log line of a change says what was kept.
    void OnceStored(std::function<void()> action);

    bool LogMoney(std::int64_t player, const MoneyChange& change);
    std::vector<MoneyChange> MoneyLog(std::int64_t player);

    // After a bulk write: SQLite moves its log into the file; PostgreSQL marks the new rows visible, renews
    // the planner's statistics and writes its changed pages out, as its own background work would have.
    bool Settle(std::string* error);

private:
    class Statement;
    struct Pool;
    bool Exec(const char* sql, std::string* error);
    // The next value of a named counter (the order of mazes and replays).
    std::int64_t NextCount(const char* name);
    // How a list reads its rows: a title search with few matches starts from the title index; on SQLite
    // a search of everyone's list reads that list's own title index in its order.
    enum class MazeListPlan { Ordered, FromMatches, Placed };
    std::string MazesSql(const MazeQuery& query, std::size_t excluded, MazeListPlan plan);
    // The title index's matches of a search, counted up to limit.
    std::string TitleHitsSql() const;
    std::int64_t TitleHits(std::string_view search, std::int64_t limit);
    std::string FindPlayersSql() const;
    enum class MazeCount { AllAndDrafts, All, Published };
    std::string MazeCountSql(MazeCount count) const;
    void BindFindPlayers(Statement& q, std::string_view search, std::int64_t exceptPlayer, std::int64_t count);
    void BindMazes(Statement& q, const MazeQuery& query, const std::vector<std::string>& excluded, MazeListPlan plan);
    bool Migrate(std::string* error);
    bool Upgrade(int from, std::string* error);
    bool FillMazeSummaries(std::string* error);

    // The inboxes of a message, now or when the calling thread's transaction commits.
    void InboxChanged(std::int64_t player);

    std::unique_ptr<Pool> m_pool;
    std::string m_database;
    InboxListener m_quiet;
    std::atomic<InboxListener*> m_inboxListener{&m_quiet};
    std::unique_ptr<StoreDatabase::Notifications> m_notifications;
};
} // namespace Zanth
