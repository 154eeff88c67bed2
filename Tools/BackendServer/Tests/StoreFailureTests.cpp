// The server acknowledges only what it stored: an event whose commit fails, whose database another
// process holds past the wait, whose disk fills or whose PostgreSQL stops is answered an error the
// game may send again, leaves nothing of itself and is logged once with the database's reason.
#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/GameEvents.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"
#include "Tools/BackendServer/Testing/PostgresServer.h"
#include "Tools/BackendServer/Testing/RawClient.h"
#include "Tools/BackendServer/Testing/ServerProgram.h"
#include "Game/Wire/GameEvents.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace Zanth::StoreFailureTests
{
namespace GE = Corlith::GameEvents;
namespace P = Corlith::BackendProtocol;
using BackendJson::Value;
using Testing::RawClient;
using Testing::ServerProgram;

// In-process servers get this through options.secret and the separate server program reads it from
// a file, while clients sign their handshake with the same constant, so both ends stay in step.
constexpr const char* kSecret = "store-failure-secret";

// A temporary directory of one test, removed with all its content at the end. Tests declare it
// before the server, so it is destroyed after the server that has the database file open.
class Folder
{
public:
    Folder()
    {
        // mkdtemp overwrites the six X in place, so it needs a writable string. The pointer it
        // returns points into pattern, and m_path takes a copy before pattern goes out of scope.
        std::string pattern = (std::filesystem::temp_directory_path() / "backend-failure-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(m_path); }
    std::string File(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The server's log lines, written from its threads.
class Log
{
public:
    // The returned function keeps a pointer to this Log, so the Log has to outlive the server that
    // calls it. The tests ensure that by declaring it before the server.
    std::function<void(const std::string&)> Sink()
    {
        return [this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        };
    }
    // The lines that tell an event was not stored, from the index'th line on.
    std::vector<std::string> NotStoredFrom(std::size_t index) { return From(index, " not stored: "); }
    // The lines holding text, from the index'th line on.
    std::vector<std::string> From(std::size_t index, const std::string& text)
    {
        // The mutex is not recursive: NotStoredFrom relies on this lock and takes none of its own.
        // The lines are returned as copies, so the caller can go through them while the server
        // keeps logging.
        std::lock_guard lock(m_mutex);
        std::vector<std::string> found;
        // An index at or past the end finds nothing, which is the normal case when no line was
        // added since the mark was taken.
        for (std::size_t i = index; i < m_lines.size(); ++i)
            if (m_lines[i].find(text) != std::string::npos)
                found.push_back(m_lines[i]);
        return found;
    }
    // Used as a mark: a test takes the size before a step and later passes it to From, so lines
    // logged during set-up are not counted.
    std::size_t Size()
    {
        std::lock_guard lock(m_mutex);
        return m_lines.size();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The client lives on the heap, so moving a Player leaves the connection object where it is. The
// userId is empty when the login got no answer.
struct Player
{
    std::unique_ptr<RawClient> client;
    std::string userId;
};

// Signs in by device and then sets the display name with a second request. Both write to the
// store, so call this before refusals are switched on or the database is stopped. The checks are
// EXPECT because gtest's ASSERT macros can only be used in functions returning void.
Player Login(std::uint16_t port, const std::string& device, const std::string& name)
{
    Player player{std::make_unique<RawClient>(), {}};
    EXPECT_TRUE(player.client->Connect(port));
    EXPECT_TRUE(player.client->Handshake(kSecret));
    Value login = Value::MakeObject();
    login.Set("deviceId", Value(device));
    std::optional<Value> answer = player.client->Call("DeviceAuthenticationRequest", "login", login);
    EXPECT_TRUE(answer);
    player.userId = answer ? answer->GetString(P::kUserId) : std::string();
    Value details = Value::MakeObject();
    details.Set(P::kDisplayName, Value(name));
    EXPECT_TRUE(player.client->Call("ChangeUserDetailsRequest", "name", details));
    return player;
}

// One event's answer (an empty object when none came).
Value Event(RawClient& client, std::string_view key, const std::string& attributes = "{}")
{
    // The attributes must be a JSON object, because the event key is set beside them in that same
    // object. Anything else fails the test here and yields an empty object, which neither Done nor
    // NotStored accepts.
    std::optional<Value> request = BackendJson::Parse(attributes);
    EXPECT_TRUE(request && request->IsObject()) << attributes;
    if (!request || !request->IsObject())
        return Value::MakeObject();
    request->Set(P::kEventKey, Value(key));
    // Numbers the requests event1, event2 and so on over all clients and tests of the process, so
    // no two events share a request id. A plain int is enough because only the test's own thread
    // sends events.
    static int sent = 0;
    std::optional<Value> answer = client.Call("LogEventRequest", "event" + std::to_string(++sent), *request);
    return answer ? *answer : Value::MakeObject();
}

// Both halves are needed: the empty object that Event returns when no answer came has no error,
// but it has no script data either.
bool Done(const Value& answer)
{
    return !answer.Find(P::kError) && answer.Find(P::kScriptData);
}

// True only for the error that marks the store as unavailable. An error for another reason, such
// as a refusal by the game's rules, satisfies neither this nor Done, so a test cannot mistake one
// for the other.
bool NotStored(const Value& answer)
{
    const Value* error = answer.Find(P::kError);
    return error && error->GetString(P::kStore) == P::kStoreUnavailable;
}

// The search goes on behind the inserted text, so a replacement that contains the mark is not
// replaced again. Replacing {A} by u7 in "{A}-{A}" first gives "u7-{A}", searches on from 2, finds
// the mark at 3 and ends with "u7-u7". The mark must not be empty, or the loop would not end.
std::string Replaced(std::string text, const std::string& mark, const std::string& by)
{
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

// Every row of every table of a SQLite file, read by this process.
std::string Rows(const std::string& file)
{
    // A connection of its own sees only what was committed, so a change the server still holds in
    // an open transaction does not show up in the result.
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed.
        // Closing a null handle does nothing.
        sqlite3_close(db);
        return "cannot open";
    }
    // The names are collected first, so the statement is finalized and q is free to be used again
    // for each table's rows.
    std::vector<std::string> tables;
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    for (const std::string& table : tables)
    {
        std::vector<std::string> rows;
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &q, nullptr);
        while (sqlite3_step(q) == SQLITE_ROW)
        {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(q); ++c)
            {
                // A null pointer stands for SQL NULL and is written as the word. The text is
                // fetched before its byte count is asked for, so the count is that of the text
                // form, and a value with zero bytes inside is kept whole. A row of 7, NULL and Ann
                // becomes "7|NULL|Ann|".
                const unsigned char* text = sqlite3_column_text(q, c);
                row += (text ? std::string(reinterpret_cast<const char*>(text), std::size_t(sqlite3_column_bytes(q, c))) : "NULL") + "|";
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(q);
        // A SELECT without ORDER BY promises no order. With the rows sorted here and the tables
        // sorted by name, equal contents give equal strings, so two snapshots can be compared
        // directly.
        std::sort(rows.begin(), rows.end());
        out += table + ":\n";
        for (const std::string& row : rows)
            out += row + "\n";
    }
    sqlite3_close(db);
    return out;
}

// While one lives, every SQLite connection opened gets Install's hook, which refuses (a commit, or
// every statement, reads too) for as long as refusing is on.
template <void (*Install)(sqlite3*, int (*)(void*))>
class Refusals
{
public:
    // The registration is process-wide and reaches only connections opened afterwards, so the
    // object has to exist before the server opens its store. SQLite takes the entry point as a
    // function without parameters but calls it with the three that Hook declares, hence the cast.
    Refusals() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Hook)); }
    ~Refusals()
    {
        // Cancelling stops new connections from getting the hook, while those already open keep
        // theirs. Clearing the flag makes these harmless, also when a failed ASSERT left the test
        // with refusing still on, so the next test starts without refusals.
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Hook));
        refusing = false;
    }
    // Each instantiation has a flag of its own, so commits and statements are refused
    // independently. It is atomic because the test's thread sets it while server threads read it
    // inside SQLite's callbacks.
    static inline std::atomic<bool> refusing{false};

private:
    // For both kinds of hook a nonzero result means stop: the commit hook turns the commit into a
    // rollback, and the progress handler interrupts the running statement.
    static int Refuse(void*) { return refusing.load() ? 1 : 0; }
    static int Hook(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        // Runs while the connection is being opened. Any result other than SQLITE_OK would make
        // the opening itself fail.
        Install(db, &Refuse);
        return SQLITE_OK;
    }
};

// SQLite rolls a refused commit back and the COMMIT fails.
void RefuseCommits(sqlite3* db, int (*refuse)(void*)) { sqlite3_commit_hook(db, refuse, nullptr); }
// The interval of 1 is the smallest, so SQLite asks as often as it can and even a very short
// statement is stopped. The statement then fails with SQLITE_INTERRUPT, whose text "interrupted"
// the test looks for in the log.
void InterruptStatements(sqlite3* db, int (*refuse)(void*)) { sqlite3_progress_handler(db, 1, refuse, nullptr); }
using CommitRefusals = Refusals<&RefuseCommits>;
using StatementRefusals = Refusals<&InterruptStatements>;

// Every kind of event, from the player who would send it, on the mazes, replay and follow the test
// made: each does its usual work up to its commit.
struct EventRow
{
    // 'A' sends through Ann's connection and anything else through Bea's.
    char sender;
    // JSON in which {A} and {B} stand for the two players' user ids. These are known only after
    // the logins, so they are filled in when the event is sent.
    const char* attributes;
};
// Looked up by event key; the order of sending comes from GE::kAll, not from here. The rows depend
// on refusals being complete: DeleteMaze and PublishMaze both act on "draft", and UnpublishMaze
// takes "pub" away from the events that need it published. Each can do its work in any order
// because none of these changes is kept.
const std::map<std::string_view, EventRow> kEveryEvent{
    {"SaveMoney", {'A', R"({"money":850})"}},
    {"CompleteMission", {'A', R"({"missionNumber":1})"}},
    {"LevelUp", {'A', R"({"level":1})"}},
    {"SaveTitle", {'A', R"({"title":"Boss"})"}},
    {"AddPrize", {'A', R"({"prize":"crown"})"}},
    {"SaveCharacter", {'A', R"({"head":"h","body":"b","skin":1})"}},
    {"PurchaseHead", {'A', R"({"headName":"h2"})"}},
    {"PurchaseBody", {'A', R"({"bodyName":"b2"})"}},
    {"CheckDisplayName", {'A', R"({"displayName":"Bea"})"}},
    {"SetPurseSizeAndMoney", {'A', R"({"purseSize":1500,"money":800})"}},
    {"SaveMaze", {'A', R"({"maze":{"mazeId":"new","title":"New","width":1,"height":1}})"}},
    {"GetMaze", {'B', R"({"mazeId":"pub"})"}},
    {"GetMazes", {'B', R"({"publishedOnly":"1"})"}},
    {"DeleteMaze", {'A', R"({"mazeId":"draft"})"}},
    {"UnpublishMaze", {'A', R"({"mazeId":"pub"})"}},
    {"PublishMaze", {'A', R"({"mazeId":"draft"})"}},
    {"CollectCoins", {'A', R"({"mazeId":"pub"})"}},
    {"CompleteMaze", {'B', R"({"mazeId":"pub"})"}},
    {"TipMaze", {'B', R"({"mazeId":"pub","rating":3})"}},
    {"ReportMaze", {'B', R"({"mazeId":"pub"})"}},
    {"UnlockTheme", {'A', R"({"theme":"ice"})"}},
    {"ResetPlayer", {'B', "{}"}},
    {"MarkInboxRead", {'A', "{}"}},
    {"GetReplays", {'A', R"({"mazeId":"pub"})"}},
    {"GetReplay", {'A', R"({"replayId":"r1"})"}},
    {"SaveReplay", {'B', R"({"replay":{"replayId":"r2","mazeId":"pub","result":0},"firstFailure":1})"}},
    {"GetReplayMaze", {'A', R"({"replayId":"r1"})"}},
    {"SendMessage", {'B', R"({"userId":"{A}","title":"Bea","messageText":"hi","fromUserId":"{B}"})"}},
    {"MessageFollowers", {'A', R"({"title":"Ann","messageText":"a new maze","fromUserId":"{A}"})"}},
    {"FollowPlayer", {'A', R"({"userId":"{B}"})"}},
    {"UnfollowPlayer", {'B', R"({"userId":"{A}"})"}},
    {"FindPlayers", {'A', R"({"search":"Bea"})"}},
    {"GetFriendList", {'B', "{}"}},
};

// Takes a snapshot of the whole database, sends each kind of event while commits are refused, and
// compares the snapshot again afterwards. The last part sends two of the events once more to show
// that a refusal spoils neither the stored state nor the session.
TEST(BackendStoreFailures, EveryEventWhoseCommitFailsIsAnsweredAnErrorAndLeavesNothing)
{
    // Declared first, so the hook is registered before the server opens its database and is taken
    // away after the server is gone.
    CommitRefusals refusals;
    Folder folder;
    Log log;
    BackendServer::Options options;
    options.secret = kSecret;
    options.databaseFile = folder.File("db.sqlite");
    options.log = log.Sink();
    BackendServer server(options);
    GameServer::Install(server, log.Sink());
    ASSERT_TRUE(server.Start());
    Player ann = Login(server.Port(), "device-a", "Ann");
    Player bea = Login(server.Port(), "device-b", "Bea");
    auto send = [&](char sender, std::string_view key, const std::string& attributes) {
        const std::string text = Replaced(Replaced(attributes, "{A}", ann.userId), "{B}", bea.userId);
        return Event(*(sender == 'A' ? ann : bea).client, key, text);
    };
    // Builds the state that the rows of kEveryEvent refer to. The order matters: "pub" has to be
    // saved before it can be published or have a replay, while "draft" stays unpublished.
    ASSERT_TRUE(Done(send('A', "SaveMaze", R"({"maze":{"mazeId":"pub","title":"Shown","width":1,"height":1}})")));
    ASSERT_TRUE(Done(send('A', "SaveMaze", R"({"maze":{"mazeId":"draft","title":"Draft","width":1,"height":1}})")));
    ASSERT_TRUE(Done(send('A', "PublishMaze", R"({"mazeId":"pub"})")));
    ASSERT_TRUE(Done(send('B', "SaveReplay", R"({"replay":{"replayId":"r1","mazeId":"pub","result":1}})")));
    ASSERT_TRUE(Done(send('B', "FollowPlayer", R"({"userId":"{A}"})")));
    // Served to Bea's session: her completion below would be paid.
    ASSERT_TRUE(Done(send('B', "GetMaze", R"({"mazeId":"pub"})")));

    // Taken after the set-up and before the refusals begin, so any difference found later comes
    // from a request that was answered with an error.
    const std::string before = Rows(options.databaseFile);
    const std::size_t logged = log.Size();
    CommitRefusals::refusing = true;
    std::size_t writing = 0;
    // Going through the game's own list rather than the table makes a newly added kind of event
    // fail here until it has a row.
    for (const GE::Event* event : GE::kAll)
    {
        SCOPED_TRACE(std::string(event->key));
        const auto row = kEveryEvent.find(event->key);
        ASSERT_NE(row, kEveryEvent.end()) << "every kind of event has a row";
        const Value answer = send(row->second.sender, event->key, row->second.attributes);
        // An event that only reads commits nothing, so nothing of it can be refused.
        if (GameServer::ReadsOnly(event->key))
        {
            EXPECT_TRUE(Done(answer)) << BackendJson::Write(answer);
            continue;
        }
        // Counts only the events that had something to commit; the number of log lines is checked
        // against it below.
        ++writing;
        EXPECT_TRUE(NotStored(answer)) << BackendJson::Write(answer);
    }
    EXPECT_EQ(log.From(logged, "money of "), std::vector<std::string>{}) << "no money line of a change not kept";
    // The session's own writes too.
    Value details = Value::MakeObject();
    details.Set(P::kDisplayName, Value("Renamed"));
    std::optional<Value> renamed = ann.client->Call("ChangeUserDetailsRequest", "rename", details);
    ASSERT_TRUE(renamed);
    // Without an error this compares the empty string with the expected value, so the check fails
    // with a readable mismatch instead of reading through a null pointer.
    EXPECT_EQ(renamed->Find(P::kError) ? renamed->Find(P::kError)->GetString(P::kStore) : "", P::kStoreUnavailable);
    Value push = Value::MakeObject();
    push.Set("pushId", Value("0a1b"));
    push.Set(P::kDeviceOS, Value("IOS"));
    std::optional<Value> registered = ann.client->Call("PushRegistrationRequest", "push", push);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->Find(P::kError) ? registered->Find(P::kError)->GetString(P::kStore) : "", P::kStoreUnavailable);
    CommitRefusals::refusing = false;
    EXPECT_EQ(Rows(options.databaseFile), before) << "nothing of an event that was not stored is kept";
    // The two session requests above also failed but are not part of this count: it looks for "
    // not stored: ", while the failures of session requests are looked for under " not answered: "
    // in the next test.
    const std::vector<std::string> lines = log.NotStoredFrom(logged);
    EXPECT_EQ(lines.size(), writing) << "one line an event that writes";
    for (const std::string& line : lines)
        EXPECT_NE(line.find("cannot commit: "), std::string::npos) << line;

    // Sent again, they are stored; Bea's session still holds the maze it was served.
    const std::size_t kept = log.Size();
    EXPECT_TRUE(Done(send('A', "SaveMoney", R"({"money":850})")));
    EXPECT_EQ(log.From(kept, "money of ").size(), 1u);
    EXPECT_TRUE(Done(send('B', "CompleteMaze", R"({"mazeId":"pub"})")));
    server.WithStore([&](ServerStore& store) {
        const std::optional<ServerStore::Player> bRow = store.PlayerByUserId(bea.userId);
        // ASSERT returns only from this lambda. The test goes on behind WithStore and still stops
        // the server.
        ASSERT_TRUE(bRow);
        // Bea's completion was refused once already. The full credit shows that the failed attempt
        // did not use up the maze her session had been served.
        EXPECT_EQ(store.PurseOf(bRow->id)->credit, GameServer::SolveCreditLimit);
        // One entry for the SaveMoney that was kept; the refused events that change money left
        // none.
        EXPECT_EQ(store.MoneyLog(store.PlayerByUserId(ann.userId)->id).size(), 1u);
    });
    server.Stop();
}

// The session's own requests read the store outside the game's events: a read that fails is an error
// the game may send again, never an empty list, a refusal or a new account, and changes nothing of the
// session; the handshake's is a connection closed, never a session without its player.
TEST(BackendStoreFailures, EveryRequestWhoseReadFailsIsAnsweredAnErrorNotAnEmptyResult)
{
    // Must exist before the server starts, since only connections opened from now on can be
    // interrupted. Unlike a refused commit, this makes requests that only read fail as well.
    StatementRefusals refusals;
    Folder folder;
    Log log;
    BackendServer::Options options;
    options.secret = kSecret;
    options.databaseFile = folder.File("db.sqlite");
    options.log = log.Sink();
    BackendServer server(options);
    GameServer::Install(server, log.Sink());
    ASSERT_TRUE(server.Start());
    Player ann = Login(server.Port(), "device-a", "Ann");
    Player bea = Login(server.Port(), "device-b", "Bea");
    ASSERT_TRUE(server.AddGameFriends(ann.userId, bea.userId));
    server.AddInboxMessage(ann.userId, R"({"messageId":"m1","title":"hello"})");
    server.PutDownloadable("bin", "xyz");
    RawClient guest;
    ASSERT_TRUE(guest.Connect(server.Port()) && guest.Handshake(kSecret));
    Value account = Value::MakeObject();
    account.Set(P::kUserName, Value("cid"));
    account.Set(P::kPassword, Value("pw"));
    account.Set(P::kDisplayName, Value("Cid"));
    ASSERT_TRUE(guest.Call("RegistrationRequest", "cid", account));
    // A second login on the same connection, made to get hold of the token with which new
    // connections later resume Ann's session.
    const std::string token = ann.client->Call("DeviceAuthenticationRequest", "again",
                                               *BackendJson::Parse(R"({"deviceId":"device-a"})"))->GetString(P::kAuthToken);
    ASSERT_FALSE(token.empty());
    // In the body each delimiter is two dashes followed by the boundary, and the last one has two
    // more behind it. The delimiter line is therefore "------b0undary", with six dashes in front.
    const std::string boundary = "----b0undary";
    const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
                             "Content-Type: image/png\r\n\r\nPNG\r\n--" + boundary + "--\r\n";
    // Each call asks the server for a new upload slot. The answer holds a full URL; cutting off as
    // many characters as FileUrl has leaves the path that HttpExchange takes.
    auto uploadUrl = [&] {
        std::optional<Value> answer = ann.client->Call("GetUploadUrlRequest", "url", Value::MakeObject());
        return answer ? answer->GetString(P::kUrl).substr(server.FileUrl().size()) : std::string();
    };
    // This upload is stored, so there is a file to ask for by its id once reading fails.
    const Testing::HttpResult uploaded = Testing::HttpExchange(server.FilePort(), Testing::HttpMethod::Post, uploadUrl(),
                                                               "multipart/form-data; boundary=" + boundary, body);
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    const std::string uploadId = BackendJson::Parse(uploaded.body)->GetString(P::kUploadId);
    // A second slot, left unused for now. It has to be fetched before the refusals start because
    // GetUploadUrlRequest is itself one of the requests that will fail.
    const std::string slot = uploadUrl();

    struct Row
    {
        char sender; // A: Ann, B: Bea, G: a connection signed in as nobody
        const char* type;
        std::string attributes;
    };
    // The position of a row matters: rows[9], the login by name, and rows[11], the login by
    // device, are used again below, so a row inserted above them shifts both. EndSessionRequest is
    // sent as Bea, whose session is checked afterwards.
    const Row rows[] = {
        {'A', "ListGameFriendsRequest", "{}"},
        {'A', "ListMessageRequest", "{}"},
        {'A', "DismissMessageRequest", R"({"messageId":"m1"})"},
        {'A', "AccountDetailsRequest", "{}"},
        {'A', "ChangeUserDetailsRequest", R"({"displayName":"Anna"})"},
        {'A', "GetDownloadableRequest", R"({"shortCode":"bin"})"},
        {'A', "GetUploadUrlRequest", "{}"},
        {'A', "GetUploadedRequest", R"({"uploadId":")" + uploadId + R"("})"},
        {'A', "PushRegistrationRequest", R"({"pushId":"0a1b","deviceOS":"IOS"})"},
        {'G', "AuthenticationRequest", R"({"userName":"cid","password":"pw"})"},
        {'G', "RegistrationRequest", R"({"userName":"dan","password":"pw","displayName":"Dan"})"},
        {'G', "DeviceAuthenticationRequest", R"({"deviceId":"device-a"})"},
        {'B', "EndSessionRequest", "{}"},
    };
    const std::size_t logged = log.Size();
    StatementRefusals::refusing = true;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        RawClient& client = row.sender == 'A' ? *ann.client : (row.sender == 'B' ? *bea.client : guest);
        std::optional<Value> answer = client.Call(row.type, "refused", *BackendJson::Parse(row.attributes));
        ASSERT_TRUE(answer);
        EXPECT_TRUE(NotStored(*answer)) << BackendJson::Write(*answer);
    }
    // A login the store could not check is no failed login: the connection is not closed after five.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(NotStored(*guest.Call("AuthenticationRequest", "again", *BackendJson::Parse(rows[9].attributes))));
    // Resuming a session needs the store too. Either no answer at all or one without a session id
    // passes, but a session must not come out of it.
    RawClient resumed;
    ASSERT_TRUE(resumed.Connect(server.Port()));
    const std::optional<Value> handshake = resumed.Handshake(kSecret, token);
    EXPECT_FALSE(handshake && handshake->Find(P::kSessionId)) << BackendJson::Write(*handshake);
    EXPECT_EQ(Testing::HttpExchange(server.FilePort(), Testing::HttpMethod::Get, "/files/bin").status, 503);
    EXPECT_EQ(Testing::HttpExchange(server.FilePort(), Testing::HttpMethod::Get, "/uploads/" + uploadId).status, 503);
    EXPECT_EQ(Testing::HttpExchange(server.FilePort(), Testing::HttpMethod::Post, slot,
                                    "multipart/form-data; boundary=" + boundary, body).status, 503);
    StatementRefusals::refusing = false;
    const std::vector<std::string> lines = log.From(logged, " not answered: ");
    // The 13 rows, the 6 repeated logins, the resumed handshake and the 3 file requests make 23
    // lines.
    EXPECT_EQ(lines.size(), std::size(rows) + 6 + 1 + 3) << "one line a request";
    // "interrupted" is SQLite's own text for a statement stopped by its progress handler, so this
    // shows that the database's reason reached the log.
    for (const std::string& line : lines)
        EXPECT_NE(line.find("interrupted"), std::string::npos) << line;

    // Asked again, each is answered; nothing the refused requests did stayed.
    const std::optional<Value> friends = ann.client->Call("ListGameFriendsRequest", "friends", Value::MakeObject());
    ASSERT_TRUE(friends && friends->Find(P::kFriends));
    EXPECT_EQ(friends->Find(P::kFriends)->Elements().size(), 1u);
    const std::optional<Value> messages = ann.client->Call("ListMessageRequest", "messages", Value::MakeObject());
    ASSERT_TRUE(messages && messages->Find(P::kMessageList));
    // The message is still there although its DismissMessageRequest was sent, because that request
    // was refused.
    EXPECT_EQ(messages->Find(P::kMessageList)->Elements().size(), 1u);
    const std::optional<Value> device = guest.Call("DeviceAuthenticationRequest", "device", *BackendJson::Parse(rows[11].attributes));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetString(P::kUserId), ann.userId) << "no second account for the device";
    EXPECT_FALSE(guest.Call("AuthenticationRequest", "login", *BackendJson::Parse(rows[9].attributes))->Find(P::kError));
    const std::optional<Value> stillIn = bea.client->Call("ListGameFriendsRequest", "bea", Value::MakeObject());
    ASSERT_TRUE(stillIn);
    EXPECT_EQ(stillIn->Find(P::kFriends) ? stillIn->Find(P::kFriends)->Elements().size() : 0u, 1u) << "Bea is still signed in";
    RawClient again;
    ASSERT_TRUE(again.Connect(server.Port()));
    // The token was already presented once while the store failed. Getting the same token back
    // shows that the failed attempt neither used it up nor replaced it.
    const std::optional<Value> resumedAgain = again.Handshake(kSecret, token);
    ASSERT_TRUE(resumedAgain);
    EXPECT_EQ(resumedAgain->GetString(P::kAuthToken), token);
    EXPECT_EQ(Testing::HttpExchange(server.FilePort(), Testing::HttpMethod::Get, "/files/bin").status, 200);
    // The slot that was answered 503 above still takes the same upload.
    EXPECT_EQ(Testing::HttpExchange(server.FilePort(), Testing::HttpMethod::Post, slot,
                                    "multipart/form-data; boundary=" + boundary, body).status, 200);
    server.Stop();
}

// An upload whose store fails keeps its slot: sent again it is stored.
TEST(BackendStoreFailures, AnUploadWhoseCommitFailsKeepsItsSlot)
{
    // Refuses commits rather than statements, so the upload gets through its reads and writes and
    // fails only at the very end.
    CommitRefusals refusals;
    Folder folder;
    Log log;
    BackendServer::Options options;
    options.secret = kSecret;
    options.databaseFile = folder.File("db.sqlite");
    options.log = log.Sink();
    BackendServer server(options);
    ASSERT_TRUE(server.Start());
    Player ann = Login(server.Port(), "device-a", "Ann");
    // Fetched while commits still go through, so that only the upload itself meets the refusal.
    std::optional<Value> url = ann.client->Call("GetUploadUrlRequest", "url", Value::MakeObject());
    ASSERT_TRUE(url);
    const std::string slot = url->GetString(P::kUrl).substr(server.FileUrl().size());
    const std::string boundary = "----b0undary";
    const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
                             "Content-Type: image/png\r\n\r\nPNG\r\n--" + boundary + "--\r\n";
    CommitRefusals::refusing = true;
    EXPECT_EQ(Testing::HttpExchange(server.FilePort(), Testing::HttpMethod::Post, slot,
                                    "multipart/form-data; boundary=" + boundary, body).status, 503);
    CommitRefusals::refusing = false;
    // Searches the log from its first line: neither the login nor the request for the slot may
    // have failed, and the refused upload is logged once.
    EXPECT_EQ(log.From(0, "cannot commit: ").size(), 1u);
    const Testing::HttpResult upload = Testing::HttpExchange(server.FilePort(), Testing::HttpMethod::Post, slot,
                                                             "multipart/form-data; boundary=" + boundary, body);
    ASSERT_EQ(upload.status, 200) << upload.body;
    server.Stop();
}

// Another process holds the write lock past the server's wait: the events that write fail as they
// wait (the lock is held until their answers came, so no timing decides it), and nothing of them is
// stored; one that only reads waits for no one.
TEST(BackendStoreFailures, AnEventThatWaitsPastAnotherWritersLockIsAnsweredAnError)
{
    Folder folder;
    Log log;
    BackendServer::Options options;
    options.secret = kSecret;
    options.databaseFile = folder.File("db.sqlite");
    options.log = log.Sink();
    // Each refused write waits this long before it gives up, so a short wait keeps the test quick.
    // The result does not depend on the length, because the lock is not released in the meantime.
    options.storeBusyTimeout = std::chrono::milliseconds(20);
    BackendServer server(options);
    GameServer::Install(server, log.Sink());
    ASSERT_TRUE(server.Start());
    Player ann = Login(server.Port(), "device-a", "Ann");
    ASSERT_TRUE(Done(Event(*ann.client, "SaveMoney", R"({"money":880})")));

    // A second connection in this process is enough to play the other process, since SQLite's
    // locks keep separate connections apart in the same way.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(options.databaseFile.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first write
    // statement and lock nothing here.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::size_t logged = log.Size();
    EXPECT_TRUE(NotStored(Event(*ann.client, "SaveMoney", R"({"money":870})")));
    EXPECT_TRUE(NotStored(Event(*ann.client, "SaveMaze", R"({"maze":{"mazeId":"later","title":"Later","width":1,"height":1}})")));
    // A read waits for no writer: it is answered from the last commit while the lock is held.
    const Value list = Event(*ann.client, "GetMazes", R"({"publishedOnly":"1"})");
    EXPECT_TRUE(Done(list)) << BackendJson::Write(list);
    const std::vector<std::string> lines = log.NotStoredFrom(logged);
    // The two writes only; the GetMazes in between must not add a line.
    EXPECT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_NE(line.find("database is locked"), std::string::npos) << line;
    EXPECT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    server.WithStore([&](ServerStore& store) {
        const std::optional<ServerStore::Player> row = store.PlayerByUserId(ann.userId);
        ASSERT_TRUE(row);
        // The total of the last acknowledged save: 870 was answered with an error, so 880 has to
        // stand, with the single money log entry that belongs to it.
        EXPECT_EQ(BackendJson::Parse(row->scriptData)->GetNumber("money"), 880.0);
        EXPECT_EQ(store.MoneyLog(row->id).size(), 1u);
        EXPECT_FALSE(store.MazeById("later"));
    });
    // The very change that was refused goes through once the lock is gone.
    EXPECT_TRUE(Done(Event(*ann.client, "SaveMoney", R"({"money":870})")));
    server.Stop();
}

// A small file system of the test's own, gone with it; none where it may not be mounted.
class SmallDisk
{
public:
    // Mounts a tmpfs over a new directory. A size of 2 << 20 gives the options
    // "size=2097152,mode=0700". Mounting needs privileges the test may not have, so a failure is
    // not an error here: Mounted turns false and the caller decides.
    SmallDisk(std::string path, std::size_t bytes) : m_path(std::move(path))
    {
        std::filesystem::create_directory(m_path);
        const std::string data = "size=" + std::to_string(bytes) + ",mode=0700";
        m_mounted = mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, data.c_str()) == 0;
        // errno is read directly after the failed mount, before another call can change it.
        if (!m_mounted)
            m_error = std::strerror(errno);
    }
    // MNT_DETACH takes the file system out of the tree even while a file on it is still open. The
    // test declares the disk after its folder, so this runs before the folder is removed.
    ~SmallDisk()
    {
        if (m_mounted)
            umount2(m_path.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; }
    std::string File(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    bool m_mounted = false;
    std::string m_error;
};

// Mazes, replays and money saved until the disk is full and on: after a kill and a restart with room
// again, every acknowledged row is there and the money is the last acknowledged total.
TEST(BackendStoreFailures, AFullDiskLosesNoAcknowledgedWriteOverAKill)
{
    Folder folder;
    SmallDisk disk(folder.File("disk"), std::size_t(2) << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (" << disk.Error() << ")";
    // The secret lies outside the small disk, so the restart can read it however full that disk
    // is.
    std::ofstream(folder.File("secret")) << kSecret << "\n";
    // Room to give back after the kill, for the restart to recover the log.
    std::ofstream(disk.File("ballast")) << std::string(256 << 10, 'b');
    const std::string database = disk.File("backend.sqlite");
    // Used for both starts, so the second program opens the same database with the same secret.
    const std::vector<std::string> arguments{"--secret-file", folder.File("secret"), "--database", database};
    auto program = std::make_unique<ServerProgram>(ZANTH_BACKEND_SERVER_EXE, arguments);
    ASSERT_NE(program->Port(), 0) << program->Printed();
    RawClient client;
    ASSERT_TRUE(client.Connect(program->Port()) && client.Handshake(kSecret));
    Value device = Value::MakeObject();
    device.Set("deviceId", Value("filler"));
    ASSERT_TRUE(client.Call("DeviceAuthenticationRequest", "login", device));

    // These hold only what the server acknowledged. Writes answered with an error are left out,
    // because the test promises nothing about them.
    std::set<std::string> mazes, replays;
    std::string lastMaze;
    // -1 means that no total has been acknowledged yet; the check for at least 0 below relies on
    // it.
    std::int64_t money = -1;
    int failures = 0;
    // 48 << 10 is 49152 bytes for each maze; a replay takes the first 8192 of them.
    const std::string pad(48 << 10, 'x');
    // Goes on after the first failure until 30 writes have failed. The three kinds differ in size,
    // so a small one may still fit where a large one did not, and such late acknowledgements have
    // to survive too.
    for (int i = 0; i < 3000 && failures < 30; ++i)
    {
        const std::string id = std::to_string(i);
        Value answer;
        std::int64_t total = 0;
        // Three steps make a round: a maze, a replay of the last acknowledged maze, and a new
        // money total. Until a maze has been acknowledged each step saves a maze, since a replay
        // would have none to refer to.
        if (i % 3 == 0 || lastMaze.empty())
            answer = Event(client, "SaveMaze",
                           R"({"maze":{"mazeId":"m)" + id + R"(","title":"Fill","width":1,"height":1,"pad":")" + pad + R"("}})");
        else if (i % 3 == 1)
            answer = Event(client, "SaveReplay",
                           R"({"replay":{"replayId":"r)" + id + R"(","mazeId":")" + lastMaze + R"(","result":1,"pad":")" +
                               pad.substr(0, 8 << 10) + R"("}})");
        else
        {
            // Falls by one each round: 899 for i = 2, 898 for i = 5. The totals all differ, so the
            // value found after the restart tells exactly which save was the last one kept.
            total = 899 - i / 3;
            answer = Event(client, "SaveMoney", R"({"money":)" + std::to_string(total) + "}");
        }
        if (NotStored(answer))
        {
            ++failures;
            continue;
        }
        // A refusal here would be of a maze acknowledged before and not kept.
        EXPECT_TRUE(Done(answer)) << BackendJson::Write(answer).substr(0, 300);
        if (!Done(answer))
            continue;
        // The same condition as when sending, and lastMaze has not changed since, so it picks the
        // same branch. Only here does the new maze become the one that later replays name.
        if (i % 3 == 0 || lastMaze.empty())
            mazes.insert(lastMaze = "m" + id);
        else if (i % 3 == 1)
            replays.insert("r" + id);
        else
            money = total;
    }
    // Leaving the loop by its upper limit would mean that the disk never filled and the rest
    // proved nothing.
    ASSERT_GE(failures, 30) << "the disk filled";
    ASSERT_FALSE(mazes.empty());
    ASSERT_FALSE(replays.empty());
    ASSERT_GE(money, 0);
    program->Kill();
    program.reset();
    // Gives back 256 KiB. It happens after the kill, so the first program never gets to use the
    // room.
    std::filesystem::remove(disk.File("ballast"));
    // The program itself has to come up on the database the kill left behind and then end with
    // exit code 0, before the test opens the file.
    program = std::make_unique<ServerProgram>(ZANTH_BACKEND_SERVER_EXE, arguments);
    ASSERT_NE(program->Port(), 0) << program->Printed();
    EXPECT_EQ(program->Stop(), 0);

    // Opened directly, after the program has ended, so the rows are checked in the file rather
    // than through the server's answers.
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.Open(database, &error, 1)) << error;
    for (const std::string& id : mazes)
        EXPECT_TRUE(store.MazeById(id, ServerStore::Dictionary::Left)) << "acknowledged maze " << id;
    for (const std::string& id : replays)
        EXPECT_TRUE(store.ReplayById(id, ServerStore::Dictionary::Left)) << "acknowledged replay " << id;
    const std::optional<ServerStore::Player> player = store.PlayerByDevice("filler");
    ASSERT_TRUE(player);
    EXPECT_EQ(BackendJson::Parse(player->scriptData)->GetNumber("money"), double(money));
    ASSERT_FALSE(store.MoneyLog(player->id).empty());
    // The newest log entry has to agree with the player's saved money, so the two were not torn
    // apart by the full disk or the kill.
    EXPECT_EQ(store.MoneyLog(player->id).back().after, money);
}

// With its PostgreSQL stopped the server answers errors, never empty lists or defaults, and serves
// again once the database is back.
TEST(BackendStoreFailures, WithPostgreSQLStoppedEventsAreAnsweredErrorsNotEmptyLists)
{
    Testing::PostgresServer postgres; // a cluster of its own: this test stops it
    ASSERT_TRUE(postgres.Running()) << postgres.Error();
    Log log;
    BackendServer::Options options;
    options.secret = kSecret;
    // The same option that names a SQLite file in the other tests takes the PostgreSQL URI here.
    options.databaseFile = postgres.Uri();
    options.log = log.Sink();
    // One connection: the first event after the outage finds it broken and connects again.
    options.workers = 1;
    BackendServer server(options);
    GameServer::Install(server, log.Sink());
    ASSERT_TRUE(server.Start());
    Player ann = Login(server.Port(), "device-a", "Ann");
    // Gives the later queries something to find: with a published maze in the store, an empty list
    // would be a wrong answer and not a true one.
    ASSERT_TRUE(Done(Event(*ann.client, "SaveMaze", R"({"maze":{"mazeId":"pub","title":"Shown","width":1,"height":1}})")));
    ASSERT_TRUE(Done(Event(*ann.client, "PublishMaze", R"({"mazeId":"pub"})")));
    ASSERT_TRUE(Done(Event(*ann.client, "SaveMoney", R"({"money":880})")));

    ASSERT_TRUE(postgres.Stop());
    const std::size_t logged = log.Size();
    // One event that writes and five that ask for data. Without the database none of them can be
    // answered, unlike the read beside a held SQLite lock.
    const std::pair<const char*, const char*> events[] = {
        {"SaveMoney", R"({"money":870})"}, {"GetMazes", R"({"publishedOnly":"1"})"}, {"GetMaze", R"({"mazeId":"pub"})"},
        {"GetReplays", R"({"mazeId":"pub"})"}, {"FindPlayers", R"({"search":"Ann"})"}, {"GetFriendList", "{}"},
    };
    for (const auto& [key, attributes] : events)
    {
        const Value answer = Event(*ann.client, key, attributes);
        EXPECT_TRUE(NotStored(answer)) << key << ": " << BackendJson::Write(answer);
    }
    // Six events, six lines: reads are logged as failures here just like the write.
    EXPECT_EQ(log.NotStoredFrom(logged).size(), std::size(events));

    ASSERT_TRUE(postgres.Start());
    // Sent once, without a retry: the first event after the restart already has to succeed, over a
    // new connection.
    const Value mazes = Event(*ann.client, "GetMazes", R"({"publishedOnly":"1"})");
    ASSERT_TRUE(Done(mazes)) << BackendJson::Write(mazes);
    EXPECT_EQ(mazes.Find(P::kScriptData)->Find("mazes")->Elements().size(), 1u);
    server.WithStore([&](ServerStore& store) {
        const std::optional<ServerStore::Player> row = store.PlayerByUserId(ann.userId);
        ASSERT_TRUE(row);
        // The 870 sent during the outage was answered with an error and must not turn up later;
        // only the save after this check stores it.
        EXPECT_EQ(BackendJson::Parse(row->scriptData)->GetNumber("money"), 880.0);
    });
    EXPECT_TRUE(Done(Event(*ann.client, "SaveMoney", R"({"money":870})")));
    server.Stop();
}
} // namespace Zanth::StoreFailureTests
