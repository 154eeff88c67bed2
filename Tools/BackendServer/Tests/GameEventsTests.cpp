// The game's server scripts over loopback: each request, the row it leaves in the store and the
// answer keys the game reads, as one ordered table of two players.
#include "Tools/BackendServer/BackendServer.h"
#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/GameEvents.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"
#include "Tools/BackendServer/Testing/PostgresServer.h"
#include "Tools/BackendServer/Testing/RawClient.h"
#include "Game/Wire/MazeLimits.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace Zanth
{
namespace
{
using BackendJson::Value;
using Testing::RawClient;

constexpr const char* GameSecret = "game-events-secret";

// The two names a player goes by here: the text user ids stand in requests and answers, the row
// numbers are what the store's calls take. SetUp fills the texts from the logins and then looks up
// the rows by them.
struct GamePlayers
{
    std::string a, b;    // user ids
    std::int64_t aRow = 0, bRow = 0;
};

// The player's saved record as a JSON object. A record that does not parse counts as an empty
// object, so a check on a missing key fails as a check. The player itself must exist, since the
// lookup is dereferenced without a test.
Value RecordOf(ServerStore& store, std::int64_t player)
{
    std::optional<Value> data = BackendJson::Parse(store.PlayerById(player)->scriptData);
    return data ? *data : Value::MakeObject();
}

// The player's stored messages, each parsed, at most 50 of them. The checks on it count the
// messages as well as read them, so a message sent by an earlier row of the same table changes
// what a later row must expect.
std::vector<Value> InboxOf(ServerStore& store, std::int64_t player)
{
    std::vector<Value> out;
    for (const std::string& text : store.Messages(player, 0, 50))
        out.push_back(*BackendJson::Parse(text));
    return out;
}

// One row of the table: who sends which event with which attributes ({A} and {B} become the user
// ids), the answer keys that must be there and must not, the error key when refused, and what the
// store must hold afterwards.
struct GameEventCase
{
    // 'A' sends through the first player's connection; any other letter sends through the
    // second's.
    char sender;
    const char* key;
    // Only a pointer is kept, so a row built at run time needs its string to stay alive and
    // unmoved until Run has returned. Tests that build rows keep their strings in a deque or in a
    // vector that no longer grows.
    const char* attributes;
    std::vector<const char*> answerKeys;
    std::vector<const char*> absentKeys;
    // Null means that the event must be accepted. Otherwise it is the key under which the answer's
    // error object must name the refusal, often the attribute at fault.
    const char* errorKey;
    // Run calls it inside WithStore, with the store, the two players and the answer's scriptData.
    // It may be null when the answer's keys say enough.
    std::function<void(ServerStore&, const GamePlayers&, const Value& scriptData)> check;
};

// The server's clock in these tests: events are stamped with it, not with the system's.
constexpr std::int64_t kServerNow = 1797465600;

// Every test runs on SQLite and on a PostgreSQL database of its own.
class GameEventsServerTest : public ::testing::TestWithParam<bool>
{
protected:
    // The order matters: the server starts, the game's handlers are installed, the tutorial is
    // seeded, and only then do the two players log in. Each test gets a server and players of its
    // own, so nothing one test stores is seen by the next.
    void SetUp() override
    {
        BackendServer::Options options;
        if (GetParam())
        {
            Testing::PostgresServer& postgres = Testing::PostgresServer::Shared();
            ASSERT_TRUE(postgres.Running()) << postgres.Error();
            // The process id and a counter make the name, so the third database of process 4711 is
            // events4711_3. The counter is static because the fixture is a new object for each
            // test, while the PostgreSQL server is shared by them.
            static int made = 0;
            options.databaseFile = postgres.NewDatabase("events" + std::to_string(getpid()) + "_" + std::to_string(++made));
            ASSERT_FALSE(options.databaseFile.empty());
        }
        // Copied before the options are moved into the server. The replay race test opens its own
        // connections to the same database with it.
        m_database = options.databaseFile;
        options.secret = GameSecret;
        // The server may call this from a thread of its own while the test reads the lines, so
        // both sides take the mutex. The lambda holds this fixture's address, which is why the
        // server has to stop before the fixture goes.
        options.log = [this](const std::string& line) { std::lock_guard lock(m_logMutex); m_log.push_back(line); };
        options.clock = [] { return kServerNow; };
        options.record = true;
        m_server = std::make_unique<BackendServer>(std::move(options));
        std::string error;
        ASSERT_TRUE(m_server->Start(&error)) << error;
        // The game's scripts log through a sink of their own. It writes into the same list, so
        // LogLines shows the server's lines and the scripts' lines together.
        GameServer::Install(*m_server, [this](const std::string& line) { std::lock_guard lock(m_logMutex); m_log.push_back(line); });
        ASSERT_TRUE(m_server->SeedMaze("tutorial", R"({"mazeId":"tutorial","title":"Learn","width":5,"height":5})"));
        m_a = Login("device-a", "Ann", m_players.a);
        m_b = Login("device-b", "Bea", m_players.b);
        // The logins have created the accounts by now, so both lookups find a row. The checks need
        // the row numbers because the store's player calls take them and not the user ids.
        m_server->WithStore([&](ServerStore& store) {
            m_players.aRow = store.PlayerByUserId(m_players.a)->id;
            m_players.bRow = store.PlayerByUserId(m_players.b)->id;
        });
    }

    // Connects, passes the handshake, logs in by device and then sets the display name, which is a
    // request of its own. The user id comes back through the reference, empty when the login had
    // no answer. The returned client keeps the session open, and the test sends as that player for
    // as long as it lives.
    std::unique_ptr<RawClient> Login(const std::string& device, const std::string& name, std::string& userId)
    {
        auto client = std::make_unique<RawClient>();
        EXPECT_TRUE(client->Connect(m_server->Port()));
        EXPECT_TRUE(client->Handshake(GameSecret));
        Value login = Value::MakeObject();
        login.Set("deviceId", Value(device));
        std::optional<Value> answer = client->Call("DeviceAuthenticationRequest", "login-" + device, login);
        EXPECT_TRUE(answer);
        userId = answer ? answer->GetString("userId") : std::string();
        Value details = Value::MakeObject();
        details.Set("displayName", Value(name));
        EXPECT_TRUE(client->Call("ChangeUserDetailsRequest", "name-" + device, details));
        return client;
    }

    std::string WithIds(std::string text) const
    {
        // Both marks are three characters long, which is the 3 in the replace. The search starts
        // again from the front after each replacement and ends when no mark is left, so an id must
        // not itself contain a mark. It needs both logins done, since the ids are read from
        // m_players.
        for (const auto& [mark, id] : {std::pair{"{A}", m_players.a}, std::pair{"{B}", m_players.b}})
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, 3, id);
        return text;
    }

    // A game event written as JSON ({A} and {B} the players' ids) sent by a client, and its answer: an
    // empty object when it could not be read or had none.
    Value Event(RawClient& client, const std::string& attributes)
    {
        std::optional<Value> request = BackendJson::Parse(WithIds(attributes));
        EXPECT_TRUE(request) << attributes;
        // The counter gives each event sent this way a request id of its own: event1, event2 and
        // so on. Run numbers its rows separately with a shorter prefix, so the two do not meet.
        std::optional<Value> answer = client.Call("LogEventRequest", "event" + std::to_string(++m_events), request ? *request : Value::MakeObject());
        EXPECT_TRUE(answer);
        return answer ? *answer : Value::MakeObject();
    }

    // Sends the rows one after another, each waiting for its answer, so a row can build on what
    // the rows before it stored. A failed ASSERT leaves this method and the rest of the table is
    // not sent, because later rows would only fail for the same cause. The test that called it
    // still goes on.
    void Run(const std::vector<GameEventCase>& cases)
    {
        int n = 0;
        for (const GameEventCase& row : cases)
        {
            // The row's number, event key and attributes go into each failure message below,
            // because the line number of a failure in this shared loop does not tell which row it
            // was.
            SCOPED_TRACE(std::string("row ") + std::to_string(n) + " " + row.key + " " + row.attributes);
            std::optional<Value> request = BackendJson::Parse(WithIds(row.attributes));
            ASSERT_TRUE(request && request->IsObject());
            // The event key is added to the attributes here, so a row's JSON holds only what
            // belongs to the event.
            request->Set("eventKey", Value(row.key));
            RawClient& client = row.sender == 'A' ? *m_a : *m_b;
            std::optional<Value> answer = client.Call("LogEventRequest", "e" + std::to_string(n++), *request);
            ASSERT_TRUE(answer);
            const Value* error = answer->Find("error");
            // A refused row is settled once the error object names the expected key. The steps
            // after it read scriptData, which is asked only of accepted rows.
            if (row.errorKey)
            {
                ASSERT_TRUE(error && error->Find(row.errorKey)) << BackendJson::Write(*answer);
                continue;
            }
            // An accepted event must have no error and must carry a scriptData object, even when
            // the row names no answer key. The whole answer is printed on failure, since it
            // usually states the reason.
            ASSERT_FALSE(error) << BackendJson::Write(*answer);
            const Value* data = answer->Find("scriptData");
            ASSERT_TRUE(data && data->IsObject()) << BackendJson::Write(*answer);
            for (const char* key : row.answerKeys)
                EXPECT_TRUE(data->Find(key)) << key << " missing in " << BackendJson::Write(*data);
            for (const char* key : row.absentKeys)
                EXPECT_FALSE(data->Find(key)) << key << " present in " << BackendJson::Write(*data);
            // The check gets data by reference into this row's answer, so it must use it during
            // the call and not keep it. Failures inside it carry the row's trace as well.
            if (row.check)
                m_server->WithStore([&](ServerStore& store) { row.check(store, m_players, *data); });
        }
    }

    void TearDown() override
    {
        // The server logs from its own thread until it stops: stop it before the log goes.
        m_a.reset();
        m_b.reset();
        // TearDown also runs when SetUp stopped early, for example because PostgreSQL was not
        // running, and then no server was made.
        if (m_server)
            m_server->Stop();
    }

    // A copy made under the lock, so the caller can walk the lines while the server goes on
    // logging.
    std::vector<std::string> LogLines()
    {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }

    // The mutex and the log stand before the server on purpose of order: members are destroyed
    // last to first, so the server goes while both still exist.
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    std::string m_database;
    std::unique_ptr<BackendServer> m_server;
    std::unique_ptr<RawClient> m_a, m_b;
    GamePlayers m_players;
    int m_events = 0;
};

// The number under the key, or -1 when the key is missing or holds something else. A check that
// expects 0 therefore tells a stored zero from a missing value.
double NumberAt(const Value& object, std::string_view key)
{
    const Value* value = object.Find(key);
    return value && value->IsNumber() ? value->AsNumber() : -1;
}

// The first entry of a list in an answer. When the list is missing or empty it returns a static
// null value, so the reference stays valid and the checks on it fail instead of reading past the
// end. A found entry lives inside data and must not be used after it.
const Value& FirstOf(const Value& data, std::string_view list)
{
    static const Value none;
    const Value* found = data.Find(list);
    return found && !found->Elements().empty() ? found->Elements().front() : none;
}

TEST_P(GameEventsServerTest, TwoPlayersThroughEveryEvent)
{
    using S = ServerStore;
    using P = GamePlayers;
    // One story in a fixed order: amounts and counts in a check are the sum of the rows above it.
    // Adding, moving or removing a row changes the money, the money log, the inboxes or the maze's
    // counters that later rows expect.
    Run({
        // ---- the record; money stays within 0 and the purse, each change logged ----
        {'A', "SaveMoney", R"({"money":5000})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) {
             // The player starts with 900 coins and a purse of 999. A total of 5000 is not refused
             // but cut to the purse, so 999 is stored, while the log keeps the 5000 that was asked
             // for and the 900 held before.
             EXPECT_EQ(NumberAt(RecordOf(s, p.aRow), "money"), 999);
             ASSERT_EQ(s.MoneyLog(p.aRow).size(), 1u);
             EXPECT_EQ(s.MoneyLog(p.aRow)[0].requested, 5000);
             EXPECT_EQ(s.MoneyLog(p.aRow)[0].before, 900);
         }},
        {'A', "SaveMoney", R"({"money":-10})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) { EXPECT_EQ(NumberAt(RecordOf(s, p.aRow), "money"), 0); }},
        {'A', "SetPurseSizeAndMoney", R"({"purseSize":2000,"money":100})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) {
             EXPECT_EQ(NumberAt(RecordOf(s, p.aRow), "money"), 100);
             EXPECT_EQ(NumberAt(RecordOf(s, p.aRow), "purseSize"), 2000);
             // The two SaveMoney rows above and this event each changed the money, so each left
             // one log entry.
             EXPECT_EQ(s.MoneyLog(p.aRow).size(), 3u);
         }},
        {'A', "SaveCharacter", R"({"head":"fox","body":"owl","skin":3})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) {
             // The head and body are texts and the skin is a number. They are read back from the
             // stored record, not from the answer, so the row shows that the event was saved.
             Value r = RecordOf(s, p.aRow);
             EXPECT_EQ(r.GetString("head"), "fox");
             EXPECT_EQ(NumberAt(r, "skin"), 3);
         }},
        {'A', "SaveTitle", R"({"title":"Brave Mole"})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) { EXPECT_EQ(RecordOf(s, p.aRow).GetString("title"), "Brave Mole"); }},
        {'A', "AddPrize", R"({"prize":"crown"})", {}, {}, nullptr, nullptr},
        {'A', "PurchaseHead", R"({"headName":"cat"})", {}, {}, nullptr, nullptr},
        {'A', "PurchaseBody", R"({"bodyName":"cat"})", {}, {}, nullptr, nullptr},
        {'A', "UnlockTheme", R"({"theme":"iceTheme"})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) {
             // Unlocking adds to what the player starts with: the starter theme was there before,
             // the new one goes behind it. Heads have no such starting entry, so the list holds
             // only the one bought three rows earlier.
             EXPECT_EQ(BackendJson::Write(*RecordOf(s, p.aRow).Find("unlockedThemes")), R"(["starterTheme","iceTheme"])");
             EXPECT_EQ(BackendJson::Write(*RecordOf(s, p.aRow).Find("unlockedHeads")), R"(["cat"])");
         }},
        {'A', "CompleteMission", R"({"missionNumber":1})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) {
             // The list has three flags counted from 0, so mission 1 sets the middle one. Mission
             // 3 in the next row is one past the end and is refused under its own key.
             EXPECT_EQ(BackendJson::Write(*RecordOf(s, p.aRow).Find("missionsCompleted")), "[0,1,0]");
         }},
        {'A', "CompleteMission", R"({"missionNumber":3})", {}, {}, "missionNumber", nullptr},
        {'A', "LevelUp", R"({"level":1})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) {
             // Sending level 1 leaves lvl 2 in the record and clears the three mission flags, so
             // the mission completed above no longer counts.
             EXPECT_EQ(NumberAt(RecordOf(s, p.aRow), "lvl"), 2);
             EXPECT_EQ(BackendJson::Write(*RecordOf(s, p.aRow).Find("missionsCompleted")), "[0,0,0]");
         }},
        {'A', "CheckDisplayName", R"({"displayName":"bea"})", {"nameTaken"}, {}, nullptr, nullptr},
        {'A', "CheckDisplayName", R"({"displayName":"Ann"})", {}, {"nameTaken"}, nullptr, nullptr},

        // ---- mazes: the author is the session, whatever the dictionary says ----
        {'A', "SaveMaze",
         R"({"maze":{"mazeId":"m1","title":"Draft","cost":40,"prize":"crown","userId":"{B}","tiles":[{"items":[{"type":"wall","id":1},{"type":"coin","id":2}]}]},"testOrPublish":"true"})",
         {"maze"}, {}, nullptr,
         [](S& s, const P& p, const Value& data) {
             // The dictionary names B as its user, yet the stored author is A's row, because A's
             // session sent it. The answer's user id and name are A's too. Rows below rely on this
             // authorship when B is refused and A is charged.
             std::optional<S::Maze> maze = s.MazeById("m1");
             ASSERT_TRUE(maze);
             EXPECT_EQ(maze->author, p.aRow);
             EXPECT_EQ(maze->date, kServerNow);
             // The testOrPublish flag only asks for the stored copy back. Saving does not publish;
             // the PublishMaze row below does.
             EXPECT_FALSE(maze->published);
             EXPECT_EQ(data.Find("maze")->GetString("userId"), p.a);
             EXPECT_EQ(data.Find("maze")->GetString("userName"), "Ann");
             EXPECT_TRUE(data.Find("maze")->Find("tiles")) << "a test or publish save answers the stored copy it plays";
         }},
        {'B', "SaveMaze", R"({"maze":{"mazeId":"m1","title":"Mine now"}})", {}, {}, "mazeId", nullptr},
        {'B', "SaveMaze", R"({"maze":{"mazeId":"tutorial","title":"Mine now"}})", {}, {}, "mazeId", nullptr},
        {'B', "PublishMaze", R"({"mazeId":"m1","title":"Stolen"})", {}, {}, "mazeId", nullptr},
        {'A', "PublishMaze", R"({"mazeId":"m1","title":"Hall"})", {"mazesPublished"}, {}, nullptr,
         [](S& s, const P& p, const Value& data) {
             // The title sent with the publish replaces the saved "Draft". The count in the answer
             // is of A's published mazes, of which this is the first.
             EXPECT_EQ(NumberAt(data, "mazesPublished"), 1);
             EXPECT_TRUE(s.MazeById("m1")->published);
             EXPECT_EQ(s.MazeById("m1")->title, "Hall");
             // A had 100 coins, and one wall and one coin together cost 3, which leaves 97. The 40
             // the dictionary claims as its cost plays no part.
             EXPECT_EQ(NumberAt(RecordOf(s, p.aRow), "money"), 97) << "a wall and a coin, whatever cost the maze claims";
         }},
        {'B', "GetMazes", R"({"userId":"","solverId":"","publishedOnly":"1","byPopularity":"0","skip":0,"search":"","hideSolved":""})",
         {"mazes"}, {}, nullptr,
         [](S&, const P& p, const Value& data) {
             // Two published mazes exist for a player to play, the seeded tutorial and m1, but the
             // list holds only m1. A row below shows that the tutorial can still be fetched by its
             // id.
             ASSERT_EQ(data.Find("mazes")->Elements().size(), 1u) << "the tutorial is never listed";
             const Value& entry = FirstOf(data, "mazes");
             EXPECT_EQ(entry.GetString("mazeId"), "m1");
             EXPECT_EQ(entry.GetString("userId"), p.a);
             EXPECT_EQ(entry.GetString("prize"), "crown");
             // The same entry asked for by A further down does carry the coins, so the field
             // depends on who asks and not on the maze.
             EXPECT_FALSE(entry.Find("uncollectedCoins")) << "only the author sees the coins";
         }},
        {'B', "GetMazes", R"({"search":"%","publishedOnly":"1"})", {"mazes"}, {}, nullptr,
         [](S&, const P&, const Value& data) { EXPECT_TRUE(data.Find("mazes")->Elements().empty()); }},
        {'B', "GetMaze", R"({"mazeId":"tutorial"})", {"maze"}, {}, nullptr, nullptr},
        {'B', "GetMaze", R"({"mazeId":"nowhere"})", {}, {"maze"}, nullptr, nullptr},

        // ---- B plays: a lost attempt, a won one with its replay, a tip ----
        {'B', "SaveReplay", R"({"replay":{"replayId":"r0","mazeId":"m1","result":0,"userName":"Eve"},"firstFailure":1})", {}, {}, nullptr,
         [](S& s, const P&, const Value&) { EXPECT_EQ(s.MazeById("m1")->losses, 1); }},
        {'B', "SaveReplay", R"({"replay":{"replayId":"r1","mazeId":"m1","result":1,"userId":"{A}"},"firstFailure":0})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) {
             // The replay names A as its user, but B sent it. Both the row's player and the user
             // id inside the stored JSON must be B's, since readers may get the name from either
             // of them.
             std::optional<S::Replay> replay = s.ReplayById("r1");
             ASSERT_TRUE(replay);
             EXPECT_EQ(replay->player, p.bRow);
             EXPECT_EQ(replay->result, 1);
             EXPECT_EQ(BackendJson::Parse(replay->json)->GetString("userId"), p.b);
             // The lost attempt r0 raised the losses to 1 with its firstFailure flag. This won
             // attempt sends the flag as 0 and must leave the count alone.
             EXPECT_EQ(s.MazeById("m1")->losses, 1);
         }},
        {'B', "SaveReplay", R"({"replay":{"replayId":"r1","mazeId":"m1","result":1}})", {}, {}, "replayId", nullptr},
        {'B', "CompleteMaze", R"({"mazeId":"m1"})", {"mazesSolved"}, {}, nullptr,
         [](S& s, const P& p, const Value& data) {
             // The solve is kept in two places: in B's record, as the list of completed mazes
             // whose size is the answer's count, and on the maze, as a play. The next row shows
             // that the author's own solve is counted for the author but adds no play.
             EXPECT_EQ(NumberAt(data, "mazesSolved"), 1);
             EXPECT_EQ(s.MazeById("m1")->plays, 1);
             EXPECT_EQ(BackendJson::Write(*RecordOf(s, p.bRow).Find("completedMazes")), R"(["m1"])");
         }},
        {'A', "CompleteMaze", R"({"mazeId":"m1"})", {"mazesSolved"}, {}, nullptr,
         [](S& s, const P&, const Value&) { EXPECT_EQ(s.MazeById("m1")->plays, 1) << "own solves are not plays"; }},
        {'B', "TipMaze", R"({"mazeId":"m1","rating":3})", {}, {}, nullptr,
         [](S& s, const P&, const Value&) {
             // The tip is a rating and a payment at once: 3 coins wait on the maze for the author,
             // and one rating is counted. The refused rows that follow come from the author
             // tipping the own maze and from a negative amount.
             EXPECT_EQ(s.MazeById("m1")->uncollectedCoins, 3);
             EXPECT_EQ(s.MazeById("m1")->ratingCount, 1);
         }},
        {'A', "TipMaze", R"({"mazeId":"m1","rating":50})", {}, {}, "mazeId", nullptr},
        {'B', "TipMaze", R"({"mazeId":"m1","rating":-5})", {}, {}, "rating", nullptr},
        {'B', "GetMazes", R"({"userId":"","solverId":"{B}","publishedOnly":"1","hideSolved":"1"})", {"mazes"}, {}, nullptr,
         [](S&, const P&, const Value& data) { EXPECT_TRUE(data.Find("mazes")->Elements().empty()) << "solved hidden"; }},
        {'A', "GetMazes", R"({"userId":"{A}","publishedOnly":"0","byPopularity":"0"})", {"mazes"}, {}, nullptr,
         [](S&, const P&, const Value& data) {
             // The author's view of the maze after B's visit: one play, one loss, one tip of 3.
             // The coins appear here because A is asking; B's list above had no such field.
             const Value& own = FirstOf(data, "mazes");
             EXPECT_EQ(NumberAt(own, "plays"), 1);
             EXPECT_EQ(NumberAt(own, "losses"), 1);
             EXPECT_EQ(NumberAt(own, "rating"), 3);
             EXPECT_EQ(NumberAt(own, "uncollectedCoins"), 3);
             EXPECT_TRUE(own.Find("published") && own.Find("published")->AsBool());
         }},
        {'B', "ReportMaze", R"({"mazeId":"m1"})", {}, {}, nullptr,
         [](S& s, const P&, const Value&) { EXPECT_EQ(s.ReportCount("m1"), 1); }},

        // ---- social: the sender of a message is the session, never the request ----
        {'B', "FollowPlayer", R"({"userId":"{A}"})", {}, {"followNote"}, nullptr, nullptr},
        {'B', "FollowPlayer", R"({"userId":"{A}"})", {"followNote"}, {}, nullptr, nullptr},
        {'B', "FollowPlayer", R"({"userId":"{B}"})", {}, {}, "userId", nullptr},
        {'B', "SendMessage",
         R"({"userId":"{A}","title":"Ann","messageText":"Tipped 3","buttonAction":"watchReplay","fromUserId":"{A}","regardingId":"r1"})",
         {}, {}, nullptr,
         [](S& s, const P& p, const Value&) {
             // The message claims to come from A and carries A's name as its title. What arrives
             // shows B's id and B's name, both from the session. The button action and the replay
             // it regards are B's to choose and pass through unchanged.
             std::vector<Value> inbox = InboxOf(s, p.aRow);
             ASSERT_EQ(inbox.size(), 1u);
             const Value* data = inbox[0].Find("data");
             ASSERT_TRUE(data);
             EXPECT_EQ(data->GetString("fromUserId"), p.b);
             EXPECT_EQ(data->GetString("title"), "Bea");
             EXPECT_EQ(data->GetString("buttonAction"), "watchReplay");
             EXPECT_EQ(data->GetString("regardingId"), "r1");
             const Value* date = data->Find("date");
             ASSERT_TRUE(date && date->IsNumber()) << "stamped by the server";
             EXPECT_EQ(date->AsNumber(), double(kServerNow)) << "by the server's clock";
         }},
        {'B', "SendMessage", R"({"userId":"nobody","messageText":"x"})", {}, {}, "userId", nullptr},
        {'A', "MessageFollowers",
         R"({"title":"Bea","messageText":"New maze Hall","buttonAction":"playMaze","fromUserId":"{B}","regardingId":"m1"})",
         {"messagedCount"}, {}, nullptr,
         [](S& s, const P& p, const Value& data) {
             // B is A's only follower. B's second FollowPlayer above answered with a note and did
             // not make a second follower, so one message goes out and one arrives. Sender and
             // title are again put right from the session.
             EXPECT_EQ(NumberAt(data, "messagedCount"), 1);
             std::vector<Value> inbox = InboxOf(s, p.bRow);
             ASSERT_EQ(inbox.size(), 1u);
             EXPECT_EQ(inbox[0].Find("data")->GetString("fromUserId"), p.a);
             EXPECT_EQ(inbox[0].Find("data")->GetString("title"), "Ann");
         }},
        {'B', "GetFriendList", "{}", {"friends"}, {}, nullptr,
         [](S&, const P& p, const Value& data) {
             // B's list shows the followed player with the number of published mazes and the look
             // saved by SaveCharacter, all as they stand at this point of the table.
             const Value& entry = FirstOf(data, "friends");
             EXPECT_EQ(entry.GetString("userId"), p.a);
             EXPECT_EQ(NumberAt(entry, "numMazes"), 1);
             EXPECT_EQ(entry.GetString("head"), "fox");
         }},
        {'B', "FindPlayers", R"({"search":"an"})", {"players"}, {}, nullptr,
         [](S&, const P&, const Value& data) { EXPECT_TRUE(data.Find("players")->Elements().empty()) << "two letters"; }},
        {'B', "FindPlayers", R"({"search":"aNN"})", {"players"}, {}, nullptr,
         [](S&, const P& p, const Value& data) {
             // The search ignores case, so "aNN" finds the name with its three letters. The id
             // sits in a nested recordId object and the look in scriptData, which is a public part
             // of the record: the title is in it, the money is not.
             const Value& entry = FirstOf(data, "players");
             EXPECT_EQ(entry.Find("recordId")->GetString("idText"), p.a);
             EXPECT_EQ(entry.Find("scriptData")->GetString("title"), "Brave Mole");
             EXPECT_FALSE(entry.Find("scriptData")->Find("money")) << "only the look is public";
         }},
        {'B', "FindPlayers", R"({"search":"%"})", {"players"}, {}, nullptr,
         [](S&, const P&, const Value& data) { EXPECT_TRUE(data.Find("players")->Elements().empty()); }},
        {'B', "UnfollowPlayer", R"({"userId":"{A}"})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) { EXPECT_TRUE(s.Following(p.bRow).empty()); }},

        // ---- A watches and collects ----
        {'A', "GetReplays", R"({"mazeId":"m1"})", {"replays"}, {}, nullptr,
         [](S&, const P& p, const Value& data) {
             // The newest replay comes first, so this is r1 and not the lost r0. Both name fields
             // are B's, although the replay was sent with A's user id and r0 with an invented
             // name.
             const Value& latest = FirstOf(data, "replays");
             EXPECT_EQ(latest.GetString("replayId"), "r1");
             EXPECT_EQ(NumberAt(latest, "result"), 1);
             EXPECT_EQ(latest.GetString("userName"), "Bea");
             EXPECT_EQ(latest.GetString("userId"), p.b);
         }},
        {'A', "GetReplay", R"({"replayId":"r1"})", {"replay"}, {}, nullptr, nullptr},
        {'A', "GetReplayMaze", R"({"replayId":"r1"})", {"maze"}, {}, nullptr,
         [](S&, const P&, const Value& data) {
             // The maze is reached through the replay's id, and it still comes with its current
             // rating and rating count, not only with the stored dictionary.
             EXPECT_EQ(NumberAt(*data.Find("maze"), "rating"), 3);
             EXPECT_EQ(NumberAt(*data.Find("maze"), "ratingCount"), 1);
         }},
        {'B', "CollectCoins", R"({"mazeId":"m1"})", {}, {}, "mazeId", nullptr},
        {'A', "CollectCoins", R"({"mazeId":"m1"})", {}, {}, nullptr,
         [](S& s, const P&, const Value&) { EXPECT_EQ(s.MazeById("m1")->uncollectedCoins, 0); }},
        {'A', "UnpublishMaze", R"({"mazeId":"m1","uniqueId":"u1"})", {"refund"}, {}, nullptr,
         [](S& s, const P&, const Value& data) {
             // Publishing took 3 coins, and the same 3 are given back. The row after this one
             // unpublishes again with another uniqueId and gets 0, so the refund hangs on the
             // maze's state and not on that id.
             EXPECT_EQ(NumberAt(data, "refund"), 3) << "what publishing charged";
             EXPECT_FALSE(s.MazeById("m1")->published);
         }},
        {'A', "UnpublishMaze", R"({"mazeId":"m1","uniqueId":"u2"})", {"refund"}, {}, nullptr,
         [](S&, const P&, const Value& data) { EXPECT_EQ(NumberAt(data, "refund"), 0) << "refunded once"; }},
        {'B', "DeleteMaze", R"({"mazeId":"m1"})", {}, {}, "mazeId", nullptr},
        {'A', "DeleteMaze", R"({"mazeId":"m1"})", {}, {}, nullptr,
         [](S& s, const P&, const Value&) { EXPECT_FALSE(s.MazeById("m1")); }},
        {'A', "MarkInboxRead", "{}", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) {
             // Only the presence of the key is looked at, in the raw text of the record.
             const std::string record = s.PlayerById(p.aRow)->scriptData;
             EXPECT_NE(record.find("\"inboxReadTime\":"), std::string::npos) << record;
         }},
        {'A', "ResetPlayer", "{}", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) {
             // A reset empties both the record and the display name, but the player's row stays.
             // It stands last because the rows above need the name and the money.
             EXPECT_EQ(s.PlayerById(p.aRow)->scriptData, "");
             EXPECT_EQ(s.PlayerById(p.aRow)->displayName, "");
         }},
    });
    // Two rows above claimed another sender: B wrote as A, and A wrote to the followers as B. The
    // server corrects such a claim without an error in the answer, so the log is the only place
    // where it can be noticed.
    bool spoofLogged = false;
    for (const std::string& line : LogLines())
        spoofLogged = spoofLogged || line.find("stamped from the session") != std::string::npos;
    EXPECT_TRUE(spoofLogged);
}

// The record the events fold is what the account details give the game at its next start.
TEST_P(GameEventsServerTest, TheRecordIsTheAccountsScriptData)
{
    // Three events of different kinds, each writing its own keys. The answer to the account
    // details must then be their sum.
    Run({{'A', "SaveMoney", R"({"money":300})", {}, {}, nullptr, nullptr},
         {'A', "SaveCharacter", R"({"head":"owl","body":"fox","skin":1})", {}, {}, nullptr, nullptr},
         {'A', "AddPrize", R"({"prize":"star"})", {}, {}, nullptr, nullptr}});
    std::optional<Value> details = m_a->Call("AccountDetailsRequest", "details-a");
    ASSERT_TRUE(details);
    const Value* data = details->Find("scriptData");
    ASSERT_TRUE(data) << BackendJson::Write(*details);
    // The text is compared whole, so it also fixes the order: keys stand in the order in which the
    // events first wrote them. Only written keys appear; the purse size, which no event here set,
    // is not filled in.
    EXPECT_EQ(BackendJson::Write(*data), R"({"money":300,"head":"owl","body":"fox","skin":1,"unlockedPrizes":["star"]})");
}

// A draft and its replays are its author's alone, whatever the request asks for.
TEST_P(GameEventsServerTest, AnotherPlayersDraftsArePrivate)
{
    using S = ServerStore;
    using P = GamePlayers;
    // Makes a check that the named list holds nothing, whether it is missing or empty. The list's
    // name is captured by value because the check runs long after this call has returned.
    auto none = [](const char* list) {
        return [list](S&, const P&, const Value& data) {
            EXPECT_TRUE(!data.Find(list) || data.Find(list)->Elements().empty()) << BackendJson::Write(data);
        };
    };
    // A's draft d1 and its replay are asked for by B in each way the game has. Lists come back
    // empty, single lookups come back without the maze or the replay, and events that would write
    // are refused under mazeId. A still sees both, and after A publishes, B's same GetMaze
    // succeeds.
    Run({
        {'A', "SaveMaze", R"({"maze":{"mazeId":"d1","title":"Secret","thumb":"t"}})", {"maze"}, {}, nullptr, nullptr},
        {'A', "SaveReplay", R"({"replay":{"replayId":"dr","mazeId":"d1","result":1}})", {}, {}, nullptr, nullptr},
        {'A', "GetMazes", R"({"userId":"{A}","publishedOnly":"0"})", {"mazes"}, {}, nullptr,
         [](S&, const P&, const Value& data) { EXPECT_EQ(data.Find("mazes")->Elements().size(), 1u) << "the author's own"; }},
        {'B', "GetMazes", R"({"userId":"{A}","publishedOnly":"0"})", {"mazes"}, {}, nullptr, none("mazes")},
        {'B', "GetMazes", R"({"userId":"","publishedOnly":"0"})", {"mazes"}, {}, nullptr, none("mazes")},
        {'B', "GetMazes", R"({})", {"mazes"}, {}, nullptr, none("mazes")},
        {'B', "GetMaze", R"({"mazeId":"d1"})", {}, {"maze"}, nullptr, nullptr},
        {'B', "GetReplays", R"({"mazeId":"d1"})", {"replays"}, {}, nullptr, none("replays")},
        {'B', "GetReplay", R"({"replayId":"dr"})", {}, {"replay"}, nullptr, nullptr},
        {'B', "GetReplayMaze", R"({"replayId":"dr"})", {}, {"maze"}, nullptr, nullptr},
        {'B', "SaveReplay", R"({"replay":{"replayId":"br","mazeId":"d1","result":1}})", {}, {}, "mazeId", nullptr},
        {'B', "CompleteMaze", R"({"mazeId":"d1"})", {}, {}, "mazeId", nullptr},
        {'B', "TipMaze", R"({"mazeId":"d1","rating":1})", {}, {}, "mazeId", nullptr},
        {'A', "GetReplay", R"({"replayId":"dr"})", {"replay"}, {}, nullptr, nullptr},
        {'A', "PublishMaze", R"({"mazeId":"d1"})", {}, {}, nullptr, nullptr},
        {'B', "GetMaze", R"({"mazeId":"d1"})", {"maze"}, {}, nullptr, nullptr},
        // A NUL would end SQLite's pattern and match everything.
        {'B', "GetMazes", "{\"search\":\"\\u0000\",\"publishedOnly\":\"1\"}", {}, {}, "search", nullptr},
        {'B', "GetMazes", "{\"search\":\"Sec\\nret\",\"publishedOnly\":\"1\"}", {}, {}, "search", nullptr},
        {'B', "FindPlayers", "{\"search\":\"\\u0000\"}", {}, {}, "search", nullptr},
    });
}

// The server keeps the coins: tips cost the tipper and count once, plays count once per player,
// purses and totals must follow from what the server knows.
TEST_P(GameEventsServerTest, TheEconomyIsTheServers)
{
    using S = ServerStore;
    using P = GamePlayers;
    // Makes a check that one player's stored money is the given amount. Both values are captured
    // by copy, since the row keeps the check until Run reaches it.
    auto money = [](char who, double expected) {
        return [who, expected](S& s, const P& p, const Value&) {
            EXPECT_EQ(NumberAt(RecordOf(s, who == 'A' ? p.aRow : p.bRow), "money"), expected);
        };
    };
    // The fresh players hold 900 coins each, and the maze has no items, so publishing it costs A
    // nothing. The amounts below follow from those two starts, row by row, and the refused tips of
    // 6 and more change none of them.
    Run({
        {'A', "SaveMaze", R"({"maze":{"mazeId":"e1","title":"Coins"}})", {"maze"}, {}, nullptr, nullptr},
        {'A', "PublishMaze", R"({"mazeId":"e1"})", {}, {}, nullptr, nullptr},
        {'B', "TipMaze", R"({"mazeId":"e1","rating":2147483647})", {}, {}, "rating", nullptr},
        {'B', "TipMaze", R"({"mazeId":"e1","rating":6})", {}, {}, "rating", nullptr},
        // The jar took two coins, reported one by one; the tip claims them instead of charging again.
        {'B', "SaveMoney", R"({"money":899})", {}, {}, nullptr, money('B', 899)},
        {'B', "SaveMoney", R"({"money":898})", {}, {}, nullptr, money('B', 898)},
        {'B', "TipMaze", R"({"mazeId":"e1","rating":5})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) {
             // B went from 900 to 898 by two reported coins. The tip of 5 counts those two as
             // already paid and takes the other three, which gives 895, while the maze receives
             // the full 5.
             EXPECT_EQ(NumberAt(RecordOf(s, p.bRow), "money"), 895) << "two claimed, three charged";
             EXPECT_EQ(s.MazeById("e1")->uncollectedCoins, 5);
         }},
        {'B', "TipMaze", R"({"mazeId":"e1","rating":5})", {}, {}, "mazeId",
         [](S& s, const P&, const Value&) { EXPECT_EQ(s.MazeById("e1")->ratingCount, 1); }},
        {'B', "GetMaze", R"({"mazeId":"e1"})", {"maze"}, {}, nullptr, nullptr},
        {'B', "CompleteMaze", R"({"mazeId":"e1"})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) { EXPECT_EQ(s.PurseOf(p.bRow)->credit, GameServer::SolveCreditLimit) << "a served maze, solved"; }},
        {'B', "GetMaze", R"({"mazeId":"e1"})", {"maze"}, {}, nullptr, nullptr},
        {'B', "CompleteMaze", R"({"mazeId":"e1"})", {}, {}, nullptr,
         [](S& s, const P& p, const Value&) { EXPECT_EQ(s.PurseOf(p.bRow)->credit, GameServer::SolveCreditLimit) << "paid once"; }},
        {'B', "CompleteMaze", R"({"mazeId":"e1"})", {}, {}, nullptr,
         [](S& s, const P&, const Value&) { EXPECT_EQ(s.MazeById("e1")->plays, 1) << "one play per player"; }},
        // The solve's pay-out follows; a total far above what the server holds does not.
        {'B', "SaveMoney", R"({"money":950})", {}, {}, nullptr, money('B', 950)},
        {'B', "SaveMoney", R"({"money":999})", {}, {}, nullptr, money('B', 999)},
        {'B', "SaveMoney", R"({"money":10})", {}, {}, nullptr, money('B', 10)},
        {'B', "SaveMoney", R"({"money":999})", {}, {}, "money",
         [](S& s, const P& p, const Value&) {
             EXPECT_EQ(NumberAt(RecordOf(s, p.bRow), "money"), 10);
             EXPECT_EQ(s.MoneyLog(p.bRow).back().after, 10) << "a refused total is not logged as a change";
         }},
        {'A', "SetPurseSizeAndMoney", R"({"purseSize":2147483647,"money":2147483647})", {}, {}, "purseSize",
         [](S& s, const P& p, const Value&) { EXPECT_EQ(NumberAt(RecordOf(s, p.aRow), "purseSize"), -1); }},
        // A larger purse is room, not coins.
        {'A', "SetPurseSizeAndMoney", R"({"purseSize":1500,"money":1400})", {}, {}, "money", money('A', 900)},
        {'A', "SetPurseSizeAndMoney", R"({"purseSize":1500,"money":1050})", {}, {}, nullptr, money('A', 1050)},
        {'A', "CollectCoins", R"({"mazeId":"e1"})", {}, {}, nullptr, nullptr},
        {'A', "SaveMoney", R"({"money":1055})", {}, {}, nullptr, money('A', 1055)},
    });
    // A total that the server cannot explain by what it knows must leave a line in the log,
    // besides the error that the player gets.
    bool refusalLogged = false;
    for (const std::string& line : LogLines())
        refusalLogged = refusalLogged || line.find("refused (does not follow)") != std::string::npos;
    EXPECT_TRUE(refusalLogged);
}

// The whole test data file as it stands, read in binary. A file that cannot be opened gives an
// empty text, and the rows made from it then fail.
std::string DataFile(const char* name)
{
    std::ifstream file(std::string(ZANTH_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// No coins from nothing: a maze's claimed cost, a purse's claimed size and a solve without a play
// pay nothing.
TEST_P(GameEventsServerTest, NoCoinsFromNothing)
{
    using S = ServerStore;
    using P = GamePlayers;
    // The event is built around the file's text, and a row below points into this string, so it
    // has to live until Run returns.
    const std::string claimed = R"({"maze":)" + DataFile("cost-int-max.maze.json") + "}";
    // Makes a check on the two places where A's coins can be: the money in the record, and the
    // credit, which is what the server owes but the game has not yet reported. A record without a
    // money key counts as the starting amount, which is the case before the first change.
    auto held = [](double money, std::int64_t credit) {
        return [money, credit](S& s, const P& p, const Value&) {
            const Value record = RecordOf(s, p.aRow);
            EXPECT_EQ(record.Find("money") ? NumberAt(record, "money") : double(GameServer::DefaultMoney), money);
            // The refund shows how the two work together. Publishing takes 35 from 900 and leaves
            // 865. Unpublishing puts 35 into the credit and leaves the money at 865. When the game
            // then reports 900, the money rises by 35 and the credit falls to 0. Publishing or
            // unpublishing twice moves nothing the second time.
            EXPECT_EQ(s.PurseOf(p.aRow)->credit, credit);
        };
    };
    // 28 walls, an egg and a coin: 35 coins, whatever the dictionary claims.
    std::vector<GameEventCase> cases{
        {'A', "SaveMaze", claimed.c_str(), {"maze"}, {}, nullptr, held(900, 0)},
        {'A', "PublishMaze", R"({"mazeId":"hostile-numbers"})", {}, {}, nullptr, held(865, 0)},
        {'A', "PublishMaze", R"({"mazeId":"hostile-numbers"})", {}, {}, nullptr, held(865, 0)},
        {'A', "UnpublishMaze", R"({"mazeId":"hostile-numbers"})", {"refund"}, {}, nullptr, held(865, 35)},
        {'A', "UnpublishMaze", R"({"mazeId":"hostile-numbers"})", {"refund"}, {}, nullptr, held(865, 35)},
        {'A', "SaveMoney", R"({"money":900})", {}, {}, nullptr, held(900, 0)},
        {'A', "PublishMaze", R"({"mazeId":"hostile-numbers"})", {}, {}, nullptr, held(865, 0)},
        // The purse grows, its coins do not come with it.
        {'A', "SetPurseSizeAndMoney", R"({"purseSize":99999,"money":99999})", {}, {}, "money", held(865, 0)},
        {'A', "SetPurseSizeAndMoney", R"({"purseSize":99999,"money":865})", {}, {}, nullptr, held(865, 0)},
        {'A', "SaveMoney", R"({"money":99999})", {}, {}, "money", held(865, 0)},
    };
    // Solving: only a maze the session was served pays, once, and a few an hour.
    for (int i = 0; i < 7; ++i)
    {
        // Static, so that the strings outlive the loop body: Run reads them after the loop. A
        // deque fits because adding at its end leaves the strings already in it where they are,
        // while a growing vector would move them and break the rows' pointers.
        static std::deque<std::string> texts; // the rows point into it
        const std::string id = "b" + std::to_string(i);
        texts.push_back(R"({"maze":{"mazeId":")" + id + R"(","title":"B"}})");
        cases.push_back({'B', "SaveMaze", texts.back().c_str(), {"maze"}, {}, nullptr, nullptr});
        texts.push_back(R"({"mazeId":")" + id + R"("})");
        cases.push_back({'B', "PublishMaze", texts.back().c_str(), {}, {}, nullptr, nullptr});
        // The first maze is completed without having been fetched, so it must pay nothing. The
        // others are served to A's session first.
        if (i > 0)
            cases.push_back({'A', "GetMaze", texts.back().c_str(), {"maze"}, {}, nullptr, nullptr});
        // The expected credit grows with i: maze 0 pays nothing, maze 1 brings it to one
        // SolveCreditLimit, maze 2 to two, until PaidSolvesPerHour caps it. The server's clock
        // stands still in these tests, so all the solves fall into the same hour. The money stays
        // at 865, because the game reports no new total.
        cases.push_back({'A', "CompleteMaze", texts.back().c_str(), {"mazesSolved"}, {}, nullptr,
                         held(865, std::min<std::int64_t>(i, GameServer::PaidSolvesPerHour) * GameServer::SolveCreditLimit)});
    }
    // The purse rows above leave the credit at 0, and the solve rows count up from there, so the
    // two groups have to run in this order and as one table.
    Run(cases);
}

// Every player is bounded: texts within the game's limits, and counts of what one player stores and
// sends, each at its bound and one past it.
TEST_P(GameEventsServerTest, EveryPlayerIsBounded)
{
    using S = ServerStore;
    using P = GamePlayers;
    std::deque<std::string> texts; // the rows point into it
    // Stores a built text and returns a pointer that stays good while the deque lives, however
    // many more texts are added.
    auto text = [&](std::string t) { return texts.emplace_back(std::move(t)).c_str(); };
    // A SaveMaze event made from the data file's maze under a new id, with the hint of its first
    // tile set to the given length. With npos the file's own hint is kept. The tile array is put
    // together again, the changed tile first and the others in their old order.
    auto hinted = [&](const std::string& id, std::size_t length) {
        std::optional<Value> maze = BackendJson::Parse(DataFile("hint-900k.maze.json"));
        EXPECT_TRUE(maze);
        Value tiles = *maze->Find("tiles");
        Value first = tiles.Elements()[0];
        if (length != std::string::npos)
            first.Set("hint", Value(std::string(length, 'h')));
        Value rebuilt = Value::MakeArray();
        rebuilt.Append(first);
        for (std::size_t i = 1; i < tiles.Elements().size(); ++i)
            rebuilt.Append(tiles.Elements()[i]);
        maze->Set("tiles", std::move(rebuilt));
        maze->Set("mazeId", Value(id));
        Value event = Value::MakeObject();
        event.Set("maze", std::move(*maze));
        return text(BackendJson::Write(event));
    };
    // A message to B with a text of the given length. The second argument is pasted in after the
    // text's closing quote, so it must begin with a comma.
    auto message = [&](std::size_t length, const std::string& more = "") {
        return text(R"({"userId":"{B}","messageText":")" + std::string(length, 'm') + "\"" + more + "}");
    };
    // Makes a check that compares one measured count with the expected one. The measure gets the
    // store and the players, so it can count for one maze or for one player.
    auto count = [](auto measure, std::size_t expected) {
        return [measure, expected](S& s, const P& p, const Value&) { EXPECT_EQ(measure(s, p), expected); };
    };
    namespace L = Corlith::MazeLimits;
    // Texts first: a hint one letter too long is refused and one exactly at the limit is stored,
    // which makes h2 the maze that the replay and list rows need. For the maze's whole size the
    // thumb stays at its own bound, and the padding takes the sum past MaxMazeBytes.
    std::vector<GameEventCase> cases{
        {'A', "SaveMaze", hinted("h0", std::string::npos), {}, {}, "maze", nullptr},
        {'A', "SaveMaze", hinted("h1", L::kMaxHintLength + 1), {}, {}, "maze", nullptr},
        {'A', "SaveMaze", hinted("h2", L::kMaxHintLength), {"maze"}, {}, nullptr, nullptr},
        {'A', "SaveMaze", text(R"({"maze":{"mazeId":"big","title":"T","thumb":")" + std::string(GameServer::MaxThumbBytes, 't') +
                               R"(","pad":")" + std::string(GameServer::MaxMazeBytes, 'p') + R"("}})"),
         {}, {}, "maze", nullptr},
        {'A', "SendMessage", message(L::kMaxInboxTextLength), {}, {}, nullptr, nullptr},
        {'A', "SendMessage", message(L::kMaxInboxTextLength + 1), {}, {}, "messageText", nullptr},
        {'A', "SendMessage", message(8, R"(,"regardingId":")" + std::string(GameServer::MaxMessageFieldBytes + 1, 'r') + "\""), {}, {},
         "regardingId", nullptr},
        {'A', "MessageFollowers", message(L::kMaxInboxTextLength + 1), {}, {}, "messageText", nullptr},
    };
    // Messages an hour: the first one above was sent, so 59 more go and the next does not.
    for (int i = 1; i < GameServer::MaxMessagesPerHour; ++i)
        cases.push_back({'A', "SendMessage", message(4), {}, {}, nullptr, nullptr});
    cases.push_back({'A', "SendMessage", message(4), {}, {}, "messageText",
                     count([](S& s, const P& p) { return s.Messages(p.bRow, 0, 200).size(); }, std::size_t(GameServer::MaxMessagesPerHour))});
    // The hourly limit belongs to the sender. A has used it up, and B, on the same server in the
    // same hour, can still write.
    cases.push_back({'B', "SendMessage", text(R"({"userId":"{A}","messageText":"still me"})"), {}, {}, nullptr, nullptr});
    // Replays of one maze by one player.
    cases.push_back({'A', "PublishMaze", R"({"mazeId":"h2"})", {}, {}, nullptr, nullptr});
    // The loop runs one past the limit: the last replay is the one refused, under the key
    // "replay", and those before it are accepted.
    for (int i = 0; i <= GameServer::MaxReplaysPerMaze; ++i)
        cases.push_back({'B', "SaveReplay", text(R"({"replay":{"replayId":"r)" + std::to_string(i) + R"(","mazeId":"h2","result":0}})"),
                         {}, {}, i < GameServer::MaxReplaysPerMaze ? nullptr : "replay", nullptr});
    // The limit counts one player's replays of a maze, so A can still add one to the maze that B
    // has filled. The maze then holds B's full share and A's one.
    cases.push_back({'A', "SaveReplay", R"({"replay":{"replayId":"mine","mazeId":"h2","result":1}})", {}, {}, nullptr,
                     count([](S& s, const P&) { return s.Replays("h2", 100).size(); }, std::size_t(GameServer::MaxReplaysPerMaze + 1))});
    // Drafts: h2 is published, so 50 more; then one past; an existing draft is still saved over.
    for (int i = 0; i <= GameServer::MaxDraftsPerPlayer; ++i)
        cases.push_back({'A', "SaveMaze", text(R"({"maze":{"mazeId":"d)" + std::to_string(i) + R"(","title":"Draft"}})"), {"maze"}, {},
                         i < GameServer::MaxDraftsPerPlayer ? nullptr : "mazeId", nullptr});
    // Nothing new is stored here, so a player at the draft limit can go on working on a draft that
    // exists.
    cases.push_back({'A', "SaveMaze", R"({"maze":{"mazeId":"d0","title":"Again"}})", {"maze"}, {}, nullptr, nullptr});
    // Lists: no further than the furthest page, a search needs three letters.
    auto listed = [](std::size_t expected) {
        // Makes a check on the length of the answered maze list. At this point h2 is the only
        // published maze, so a list holds either that one or none.
        return [expected](S&, const P&, const Value& data) { EXPECT_EQ(data.Find("mazes")->Elements().size(), expected); };
    };
    cases.push_back({'B', "GetMazes", R"({"publishedOnly":"1","skip":0})", {"mazes"}, {}, nullptr, listed(1)});
    cases.push_back({'B', "GetMazes", text(R"({"publishedOnly":"1","skip":)" + std::to_string(GameServer::MaxMazeSkip + 1) + "}"), {"mazes"},
                     {}, nullptr, listed(0)});
    // The same maze is found by "int" and by "NT S", so case does not matter and the space is part
    // of the search. The two letters "in" would match as well, but a search that short lists
    // nothing.
    cases.push_back({'B', "GetMazes", R"({"publishedOnly":"1","search":"int"})", {"mazes"}, {}, nullptr, listed(1)});
    cases.push_back({'B', "GetMazes", R"({"publishedOnly":"1","search":"NT S"})", {"mazes"}, {}, nullptr, listed(1)});
    cases.push_back({'B', "GetMazes", R"({"publishedOnly":"1","search":"in"})", {"mazes"}, {}, nullptr, listed(0)});
    // Published mazes count too: with every draft published (they have no items, so publishing is
    // free), new ones fill the rest of the mazes a player may keep, then one past is refused.
    for (int i = 0; i < GameServer::MaxDraftsPerPlayer; ++i)
        cases.push_back({'A', "PublishMaze", text(R"({"mazeId":"d)" + std::to_string(i) + R"("})"), {}, {}, nullptr, nullptr});
    // The 1 is h2, and the published drafts fill MaxDraftsPerPlayer, so this is what is left up to
    // MaxMazesPerPlayer. The loop saves that many new mazes and then tries one more, which must be
    // refused.
    const int room = int(GameServer::MaxMazesPerPlayer - GameServer::MaxDraftsPerPlayer - 1);
    for (int i = 0; i <= room; ++i)
        cases.push_back({'A', "SaveMaze", text(R"({"maze":{"mazeId":"n)" + std::to_string(i) + R"(","title":"New"}})"), {"maze"}, {},
                         i < room ? nullptr : "mazeId", nullptr});
    // With the player's mazes at the limit, saving over an existing one still works, and the total
    // shows that the refused maze above was not added.
    cases.push_back({'A', "SaveMaze", R"({"maze":{"mazeId":"d1","title":"Saved over"}})", {"maze"}, {}, nullptr,
                     count([](S& s, const P& p) { return std::size_t(s.CountMazes(p.aRow, false)); },
                           std::size_t(GameServer::MaxMazesPerPlayer))});
    Run(cases);

    // A display name within the nickname dialog's length, and UTF-8.
    auto rename = [&](const std::string& name) {
        // True only when an answer came and it holds no error, so a lost connection counts as a
        // refusal here. The first call below, at exactly the allowed length, shows that the way
        // works at all.
        Value details = Value::MakeObject();
        details.Set("displayName", Value(name));
        std::optional<Value> answer = m_a->Call("ChangeUserDetailsRequest", "rename", details);
        return answer && !answer->Find("error");
    };
    EXPECT_TRUE(rename(std::string(L::kMaxDisplayNameLength, 'n')));
    EXPECT_FALSE(rename(std::string(L::kMaxDisplayNameLength + 1, 'n')));
    EXPECT_FALSE(rename(std::string(900000, 'n')));

    // The refusal says which limit was met; a deleted maze makes room again.
    auto save = [&](const char* mazeId) {
        // Tries to save one more maze and returns the text of the refusal, or an empty string when
        // there was no error. The text is needed because the draft limit and the limit on all
        // mazes are both refused under mazeId.
        Value event = Value::MakeObject();
        event.Set("eventKey", Value("SaveMaze"));
        std::optional<Value> maze = BackendJson::Parse(std::string(R"({"mazeId":")") + mazeId + R"(","title":"Late"})");
        event.Set("maze", std::move(*maze));
        std::optional<Value> answer = m_a->Call("LogEventRequest", std::string("late-") + mazeId, event);
        const Value* error = answer ? answer->Find("error") : nullptr;
        return error ? error->GetString("mazeId") : std::string();
    };
    EXPECT_EQ(save("late"), "more than " + std::to_string(GameServer::MaxMazesPerPlayer) + " mazes");
    // Removing one of the new mazes brings the player one below the limit, and the same save that
    // was just refused then goes through.
    Value remove = Value::MakeObject();
    remove.Set("eventKey", Value("DeleteMaze"));
    remove.Set("mazeId", Value("n0"));
    ASSERT_TRUE(m_a->Call("LogEventRequest", "delete-n0", remove));
    EXPECT_EQ(save("late"), "");
}

// What the store holds is shown within the same limits: a title or a name written into it by
// something else is cut, and one that is not UTF-8 is shown empty; a frame that is not UTF-8 is
// refused at once.
TEST_P(GameEventsServerTest, StoredTextsAreShownWithinTheirLimits)
{
    using S = ServerStore;
    using P = GamePlayers;
    // Written straight into the store, past the checks that the events make. The maze's JSON says
    // "x" while its title column holds 900 letters, so the list row below also shows that the
    // listed title comes from the column. B follows A so that A's name appears in a friend list.
    m_server->WithStore([&](ServerStore& store) {
        ASSERT_TRUE(store.SaveMaze("long", m_players.aRow, R"({"mazeId":"long","title":"x"})", std::string(900, 'T'), 5));
        ASSERT_TRUE(store.SetMazePublished("long", true));
        // PostgreSQL keeps no text that is not UTF-8: there the name is only too long.
        ASSERT_TRUE(store.SetDisplayName(m_players.aRow, GetParam() ? std::string(900, 'N') : std::string(49, '\x8d')));
        ASSERT_TRUE(store.Follow(m_players.bRow, m_players.aRow));
    });
    namespace L = Corlith::MazeLimits;
    // On PostgreSQL the 900 letters are cut to the display limit. On SQLite the name is made of
    // bytes that cannot begin a UTF-8 character, so there is no valid part to show and the name
    // must come out empty.
    const std::string shownName = GetParam() ? std::string(L::kMaxDisplayNameLength, 'N') : std::string();
    Run({
        {'B', "GetMazes", R"({"publishedOnly":"1"})", {"mazes"}, {}, nullptr,
         [&](S&, const P&, const Value& data) {
             const Value& entry = FirstOf(data, "mazes");
             EXPECT_EQ(entry.GetString("title"), std::string(L::kMaxTitleLength, 'T'));
             EXPECT_EQ(entry.GetString("userName"), shownName);
         }},
        {'B', "GetFriendList", "{}", {"friends"}, {}, nullptr,
         [&](S&, const P&, const Value& data) { EXPECT_EQ(FirstOf(data, "friends").GetString("displayName"), shownName); }},
    });
    // Sent as raw text, because the frame has to carry bytes that are not UTF-8. The same byte is
    // looked for in B's record afterwards.
    ASSERT_TRUE(m_b->Send("{\"type\":\".LogEventRequest\",\"requestId\":\"bad\",\"eventKey\":\"SaveCharacter\",\"head\":\"sir" +
                          std::string(49, '\x8d') + "\"}"));
    // Refused: an error answer, or the connection closed.
    if (std::optional<std::string> answer = m_b->Read())
    {
        EXPECT_NE(answer->find("error"), std::string::npos) << *answer;
    }
    // Whichever way the refusal came, the record must hold none of the bytes. This reads the store
    // directly, so it works even if B's connection was closed.
    m_server->WithStore([&](ServerStore& store) {
        EXPECT_EQ(store.PlayerById(m_players.bRow)->scriptData.find('\x8d'), std::string::npos) << "nothing of it is stored";
    });
}

// Base64 of a PNG signature and header stating width x height (nothing after it is read).
std::string PngHeaderBase64(std::uint32_t width, std::uint32_t height)
{
    // The length is given because the literal holds NUL bytes, at the first of which a plain C
    // string would end. The same goes for the nine bytes added after the sizes.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Each side is written as four bytes, highest first, as PNG stores its numbers: 101 becomes 00
    // 00 00 65 in hex.
    for (const std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((side >> shift) & 0xff);
    bytes += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Base64 turns three bytes into four digits of six bits each. The parts built above are 16, 8
    // and 9 bytes long, 33 in all, which gives eleven full groups and 44 digits. A shorter last
    // group would be filled with zero bits and "=" signs.
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t chunk = 0;
        for (std::size_t k = 0; k < 3; ++k)
            chunk = chunk << 8 | (k < n ? std::uint8_t(bytes[i + k]) : 0);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? digits[(chunk >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// What a maze may hold is checked by the server with the game's own limits.
TEST_P(GameEventsServerTest, AMazeBeyondTheGamesLimitsIsNotStored)
{
    // A maze with one tile that holds the given number of coins, with ids from 1 up. It is used
    // with 33, one too many, and with 32, which fits.
    auto items = [](int count) {
        std::string list;
        for (int i = 0; i < count; ++i)
            list += (i ? "," : "") + std::string(R"({"type":"coin","id":)") + std::to_string(i + 1) + "}";
        return R"({"maze":{"mazeId":"big","title":"T","width":5,"height":5,"tiles":[{"items":[)" + list + "]}]}}";
    };
    // A maze with one sign that carries one square drawing of the given side. Only the header is
    // made, so the size in it is what decides: 101 is refused and 100 is stored.
    auto drawing = [](std::uint32_t side) {
        return R"({"maze":{"mazeId":"pic","title":"T","tiles":[{"items":[{"type":"sign","id":1,"doodles":[")" +
               PngHeaderBase64(side, side) + R"("]}]}]}})";
    };
    const std::string thumb = R"({"maze":{"mazeId":"th","title":"T","thumb":")" + std::string(900000, 'A') + R"("}})";
    // One limit is passed in each text, mostly by a single step: 17 letters in a title, a width of
    // 17, 33 items on a tile, a text of 81 letters. The strings are kept in this vector because
    // the rows only point to them.
    const std::vector<std::string> refused = {
        R"({"maze":{"mazeId":"t1","title":"Seventeen letters"}})",
        R"({"maze":{"mazeId":"w1","title":"T","width":17,"height":5}})",
        items(33),
        R"({"maze":{"mazeId":"x1","title":"T","tiles":[{"items":[{"type":"sign","id":1,"texts":[")" + std::string(81, 'a') + R"("]}]}]}})",
        drawing(101),
        thumb,
    };
    std::vector<GameEventCase> cases;
    for (const std::string& row : refused)
        cases.push_back({'A', "SaveMaze", row.c_str(), {}, {}, "maze", nullptr});
    const std::string fits = items(32), small = drawing(100);
    cases.push_back({'A', "SaveMaze", fits.c_str(), {"maze"}, {}, nullptr, nullptr});
    cases.push_back({'A', "SaveMaze", small.c_str(), {"maze"}, {}, nullptr, nullptr});
    // The title sent with a publish is held to the same 16 letters as a saved one. The maze itself
    // is stored by now, so the refusal is for the title.
    cases.push_back({'A', "PublishMaze", R"({"mazeId":"big","title":"Seventeen letters"})", {}, {}, "title", nullptr});
    Run(cases);
    // Looks behind the answers: the refused maze must have left no row, and the accepted one must
    // have its own.
    m_server->WithStore([](ServerStore& store) {
        EXPECT_FALSE(store.MazeById("th")) << "a 900 kB thumb would make the list page too big";
        EXPECT_TRUE(store.MazeById("big"));
    });
}

// A maze to store is read as its text, as the server's workers read it, or as values: either way it
// is refused for the first of its problems in one fixed order, whatever the order of its members, and
// stored with its members as they came.
TEST(GameEventsMazeText, AMazeIsCheckedAndStoredAsItsText)
{
    // No server and no network here: the SaveMaze handler is called directly on a store in memory,
    // with one player made by hand. That lets the test choose how the request is parsed, which a
    // client cannot do.
    ServerStore store;
    ASSERT_TRUE(store.Open(":memory:", nullptr));
    const ServerStore::Player ann = *store.CreatePlayer({}, {}, "Ann", "device-a");
    EventHandler save;
    // The handlers come as pairs of event key and function, and only the one for SaveMaze is kept.
    // The assertion after the loop fails if no such key is offered.
    for (auto& [key, handler] : GameServer::Handlers({}))
        if (key == "SaveMaze")
            save = handler;
    ASSERT_TRUE(save);
    namespace L = Corlith::MazeLimits;
    // The element written count times with commas between, for the inside of a JSON array. It is
    // used to sit exactly on a limit or one past it, as in 257 empty tiles for a grid of at most
    // 16 by 16, which is 256.
    auto repeat = [](int count, const std::string& element) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += (i ? "," : "") + element;
        return out;
    };
    const std::string hint81 = "\"" + std::string(81, 'h') + "\"", text81 = "\"" + std::string(81, 't') + "\"";
    // A tile with 32 items, as many as one tile may hold. 64 of them make 2048 items, the most a
    // maze may hold, so one more item anywhere is too many.
    const std::string full = "{\"items\":[" + repeat(32, R"({"type":"coin"})") + "]}";
    const std::string side = "grid side beyond 16", drawing = "a drawing that is no PNG or JPEG of at most 100 pixels a side";
    struct Case
    {
        std::string maze;
        std::string error; // the answer's error object, empty when stored
    };
    // Most texts break two rules and name the one that must win. A bad side beats a long hint
    // written before it, a title beats a thumb, a thumb beats a prize. On a tile the hint is
    // checked before its items, and on an item the id before the texts and these before the
    // drawings. A count beats its contents: nine texts are reported as too many although the first
    // is also too long. An earlier tile beats a later one. Members of a wrong kind, such as a
    // number among the tiles, are passed over.
    const std::vector<Case> cases{
        {R"({"mazeId":"a","title":"T","width":17})", side},
        {R"({"tiles":[{"hint":)" + hint81 + R"(}],"width":0,"mazeId":"a","title":"T"})", side},
        {R"({"mazeId":"a","title":"T","height":"5"})", side},
        {R"({"mazeId":"a","width":null,"title":"T"})", side},
        {R"({"mazeId":"a","thumb":5,"title":"Seventeen letters"})", "title longer than 16"},
        {R"({"mazeId":"a","title":"T","prize":")" + std::string(65, 'p') + R"(","thumb":[1]})", "thumb larger than 65536 bytes"},
        {R"({"mazeId":"a","title":"T","prize":")" + std::string(65, 'p') + R"("})", "prize longer than 64 bytes"},
        {R"({"mazeId":"a","title":"T","tiles":{}})", "tiles beyond the grid"},
        {R"({"mazeId":"a","title":"T","tiles":[)" + repeat(257, "{}") + "]}", "tiles beyond the grid"},
        {R"({"mazeId":"a","title":"T","tiles":[{"items":[{"texts":[)" + text81 + R"(]}],"hint":)" + hint81 + "}]}",
         "a hint longer than 80"},
        {R"({"mazeId":"a","title":"T","tiles":[{"items":[)" + repeat(33, "{}") + "]}]}", "more than 32 items on a tile"},
        {R"({"mazeId":"a","title":"T","tiles":[{"items":"x"}]})", "more than 32 items on a tile"},
        {R"({"mazeId":"a","title":"T","tiles":[)" + repeat(64, full) + R"(,{"items":[{"id":2147483000}]}]})",
         "more than 2048 items"},
        {R"({"mazeId":"a","title":"T","tiles":[{"items":[{"doodles":["x"],"texts":[)" + text81 + R"(],"id":2147481600}]}]})",
         "an item id above 2147481599"},
        {R"({"mazeId":"a","title":"T","tiles":[{"items":[{"doodles":["x"],"texts":[)" + text81 + R"(]}]}]})",
         "a text longer than 80"},
        {R"({"mazeId":"a","title":"T","tiles":[{"items":[{"texts":[)" + text81 + "," + repeat(8, "\"s\"") + "]}]}]}",
         "more than 8 texts on an item"},
        {R"({"mazeId":"a","title":"T","tiles":[{"items":[{"doodles":[{}]}]}]})", drawing},
        {R"({"mazeId":"a","title":"T","tiles":[{"items":[{"doodles":[)" + repeat(9, "\"x\"") + "]}]}]}",
         "more than 8 drawings on an item"},
        {R"({"mazeId":"a","title":"T","tiles":[{"items":[{},{"texts":[)" + text81 + R"(]}]},{"hint":)" + hint81 + "}]}",
         "a text longer than 80"},
        {R"({"mazeId":"a","title":"T","tiles":[5,[{"hint":)" + hint81 + R"(}],{"hint":)" + hint81 + "}]}", "a hint longer than 80"},
        {R"({"mazeId":"fits","title":"T","width":16,"height":1,"tiles":[7,{"items":[3,{"texts":[5,"ok"],"id":2147481599}]}]})", ""},
        {R"({"mazeId":"full","title":"T","tiles":[)" + repeat(64, full) + "]}", ""},
    };
    // Saves one maze and returns the answer as text. The request is parsed either into values
    // throughout or with the maze kept as its written text, and both ways must give the same
    // result.
    auto run = [&](const std::string& maze, bool asText) {
        const std::string request = R"({"eventKey":"SaveMaze","maze":)" + maze + "}";
        std::optional<Value> tree = asText ? BackendJson::ParseKeepingText(request, "maze") : BackendJson::Parse(request);
        EXPECT_TRUE(tree);
        if (!tree)
            return std::string();
        // Makes sure that the two ways really differ: the maze is kept as text only when asked and
        // only when it is an object or an array. A plain string becomes a value either way.
        // Without this the loop below could test one way twice.
        EXPECT_EQ(tree->Find("maze")->GetKind() == Value::Kind::Written, asText && (maze[0] == '{' || maze[0] == '['));
        return BackendJson::Write(save(EventCall{"LogEventRequest", "SaveMaze", ann.userId, ann.id, *tree, store}));
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maze.substr(0, 200));
        // The expected error is compared as a whole answer, so a second error or another key fails
        // too. For a maze that fits, it is enough that no error appears.
        const std::string expected = c.error.empty() ? std::string() : R"({"error":{"maze":")" + c.error + R"("}})";
        for (const bool asText : {false, true})
        {
            const std::string answer = run(c.maze, asText);
            if (expected.empty())
                EXPECT_EQ(answer.find("error"), std::string::npos) << answer;
            else
                EXPECT_EQ(answer, expected);
        }
    }
    // A maze without an id is refused for the id. An array or a string in place of the dictionary
    // is refused as if there were no maze at all.
    EXPECT_EQ(run(R"({"title":"T"})", true), R"({"error":{"mazeId":"required"}})");
    EXPECT_EQ(run("[1]", true), R"({"error":{"maze":"required"}})");
    EXPECT_EQ(run(R"("text")", true), R"({"error":{"maze":"required"}})");

    // Stored as its members came, their spacing and escapes kept, in the maze form's order, the
    // author's fields the server's whatever it named.
    const std::string given = R"({"mazeId":"kept", "title":"\u0054", "userName":"Mallory", "tiles":[ {"items" : [ ] } ] ,"userId":"x"})";
    // Without the testOrPublish flag the answer holds only the id, the title and the author, not
    // the tiles. The title is decoded here, and the claimed name and user id have given way to the
    // player's own.
    EXPECT_EQ(run(given, true), R"({"scriptData":{"maze":{"mazeId":"kept","title":"T","userId":")" + ann.userId +
                                    R"(","userName":"Ann"}}})");
    // What is stored keeps the text of each member: the title still has its escape, and the tiles
    // still have their odd spaces. Only the order and the author's two fields are the server's.
    // The title column next to it holds the decoded letter.
    EXPECT_EQ(store.MazeById("kept")->json,
              R"({"title":"\u0054","mazeId":"kept","userId":")" + ann.userId + R"(","userName":"Ann","tiles":[ {"items" : [ ] } ]})");
    EXPECT_EQ(store.MazeById("kept")->title, "T");
}

// The member names in the order in which they stand, because the order is what the tests on the
// maze's form compare.
std::vector<std::string> KeysOf(const Value& object)
{
    std::vector<std::string> keys;
    for (const Value::Member& member : object.Members())
        keys.push_back(member.first);
    return keys;
}

// A maze is stored and sent in the one form the game writes, the author's fields fifth and sixth
// (the server's, whatever the dictionary named), the form's other keys and any others in their places;
// one stored before with the author's fields last goes out in the same form.
TEST_P(GameEventsServerTest, AMazeIsStoredAndSentInTheGamesForm)
{
    // The full form in its order. What is sent out has one key more, the rating count, which is
    // kept beside the maze and added behind the form.
    const std::vector<std::string> form{"version", "title", "cost",  "mazeId", "userId", "userName", "appVersion",
                                        "theme",   "prize", "width", "height", "plays",  "rating",   "tiles"};
    std::vector<std::string> sent = form;
    sent.push_back("ratingCount");
    // Sends an event as A and returns the maze from its answer, or an empty object when there is
    // none. The value is returned as a copy, since the answer ends with this call.
    auto call = [&](const std::string& key, const std::string& attributes) {
        std::optional<Value> request = BackendJson::Parse(attributes);
        request->Set("eventKey", Value(key));
        std::optional<Value> answer = m_a->Call("LogEventRequest", "form-" + key, *request);
        EXPECT_TRUE(answer && !answer->Find("error")) << (answer ? BackendJson::Write(*answer) : "no answer");
        const Value* maze = answer ? answer->Find("scriptData") : nullptr;
        maze = maze ? maze->Find("maze") : nullptr;
        return maze ? *maze : Value::MakeObject();
    };
    struct Case
    {
        const char* name;
        std::string maze;
        std::vector<std::string> stored;   // the stored dictionary's keys
        std::vector<std::string> answered; // and the answer's, with the row's counters
    };
    // The first maze already has the form and must come through unchanged. The second has its
    // members mixed, names another author and lacks plays and rating. Its own keys are put into
    // the form's order with "extra" behind them. The missing counters are not stored but are added
    // to the answer, after "extra".
    const std::vector<Case> cases{
        {"the game's writer",
         R"({"version":3,"title":"Order","cost":0,"mazeId":"written","userId":"{A}","userName":"Ann","appVersion":3,)"
         R"("theme":"starterTheme","prize":null,"width":1,"height":1,"plays":0,"rating":0,"tiles":[{}]})",
         form, sent},
        {"a new maze's dictionary, the author's fields elsewhere",
         R"({"userName":"Mallory","title":"New","theme":"ice","mazeId":"fresh","userId":"{B}","width":1,"height":1,)"
         R"("prize":null,"extra":1,"tiles":[{}]})",
         {"title", "mazeId", "userId", "userName", "theme", "prize", "width", "height", "tiles", "extra"},
         {"title", "mazeId", "userId", "userName", "theme", "prize", "width", "height", "tiles", "extra", "plays",
          "rating", "ratingCount"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The flag makes the server answer with the whole stored maze, not just its id, title and
        // author, so the order of all its keys can be compared.
        const Value answered = call("SaveMaze", R"({"testOrPublish":"true","maze":)" + WithIds(c.maze) + "}");
        EXPECT_EQ(KeysOf(answered), c.answered);
        EXPECT_EQ(answered.GetString("userId"), m_players.a);
        EXPECT_EQ(answered.GetString("userName"), "Ann");
        m_server->WithStore([&](ServerStore& store) {
            std::optional<Value> stored = BackendJson::Parse(store.MazeById(answered.GetString("mazeId"))->json);
            ASSERT_TRUE(stored);
            EXPECT_EQ(KeysOf(*stored), c.stored);
            EXPECT_EQ(stored->GetString("userId"), m_players.a);
        });
    }
    // Stored with the author's fields last, as an older server stored it.
    m_server->WithStore([&](ServerStore& store) {
        // Written through the store and not by an event, since an event would put the author's
        // fields in their place and the old order would never be stored.
        ASSERT_TRUE(store.SaveMaze("old", m_players.aRow,
                                   R"({"version":3,"title":"Old","cost":0,"mazeId":"old","appVersion":3,"theme":"ice",)"
                                   R"("prize":null,"width":1,"height":1,"plays":0,"rating":0,"tiles":[{}],"userId":")" +
                                       m_players.a + R"(","userName":"Ann"})",
                                   "Old", kServerNow));
    });
    // Reading must bring the old maze into the form: the author's fields move from the end to the
    // fifth and sixth place, as in a maze saved today.
    const Value old = call("GetMaze", R"({"mazeId":"old"})");
    EXPECT_EQ(KeysOf(old), sent);
    EXPECT_EQ(old.GetString("userId"), m_players.a);
}

// Ids are looked up as they stand: one holding a control character is refused where the request is
// read, on both stores (PostgreSQL would read it only up to a NUL: another player's maze or replay).
TEST_P(GameEventsServerTest, AnIdWithAControlCharacterIsRefused)
{
    auto send = [&](RawClient& client, const std::string& attributes) { return Event(client, attributes); };
    // Bea's draft and replay, and Ann's published maze.
    ASSERT_FALSE(send(*m_b, R"({"eventKey":"SaveMaze","maze":{"mazeId":"hidden","title":"Mine","width":1,"height":1}})").Find("error"));
    ASSERT_FALSE(send(*m_a, R"({"eventKey":"SaveMaze","maze":{"mazeId":"open","title":"Open","width":1,"height":1}})").Find("error"));
    ASSERT_FALSE(send(*m_a, R"({"eventKey":"PublishMaze","mazeId":"open"})").Find("error"));
    ASSERT_FALSE(send(*m_b, R"({"eventKey":"SaveReplay","replay":{"replayId":"rb","mazeId":"open","result":1}})").Find("error"));
    struct Case
    {
        const char* attributes;
        const char* errorKey;
    };
    // A sends each of these, mostly against ids that exist when cut at the control character:
    // "hidden" is B's draft, "open" A's maze and "rb" B's replay. If an id were read only up to
    // that character, the event would reach those rows. Each kind of id that the events take
    // appears, also inside the maze and the replay.
    const Case cases[] = {
        {R"({"eventKey":"GetMaze","mazeId":"hidden\u0000x"})", "mazeId"},
        {R"({"eventKey":"GetMaze","mazeId":"open\u0001"})", "mazeId"},
        {R"({"eventKey":"DeleteMaze","mazeId":"hidden\u0000"})", "mazeId"},
        {R"({"eventKey":"TipMaze","mazeId":"open\u0000x","rating":1})", "mazeId"},
        {R"({"eventKey":"GetReplays","mazeId":"open\u007f"})", "mazeId"},
        {R"({"eventKey":"GetReplay","replayId":"rb\u0000x"})", "replayId"},
        {R"({"eventKey":"GetReplayMaze","replayId":"rb\n"})", "replayId"},
        {R"({"eventKey":"GetMazes","userId":"{B}\u0000x","publishedOnly":"0"})", "userId"},
        {R"({"eventKey":"GetMazes","hideSolved":"1","solverId":"{B}\u0000"})", "solverId"},
        {R"({"eventKey":"FollowPlayer","userId":"{B}\u0000"})", "userId"},
        {R"({"eventKey":"UnpublishMaze","mazeId":"open","uniqueId":"u\u0000"})", "uniqueId"},
        {R"({"eventKey":"SendMessage","userId":"{B}","messageText":"hi","regardingId":"open\u0000x"})", "regardingId"},
        {R"({"eventKey":"SaveMaze","maze":{"mazeId":"hidden\u0000x","title":"Taken","width":1,"height":1}})", "mazeId"},
        {R"({"eventKey":"SaveReplay","replay":{"replayId":"rb\u0000x","mazeId":"open","result":1}})", "replayId"},
        {R"({"eventKey":"SaveReplay","replay":{"replayId":"ra","mazeId":"open\u0000x","result":1}})", "mazeId"},
        // C1 too, as UTF-8 (U+0085 is C2 85), at either end of the range and at the id's end.
        {R"({"eventKey":"GetMaze","mazeId":"open\u0085"})", "mazeId"},
        {R"({"eventKey":"GetReplay","replayId":"r\u0080b"})", "replayId"},
        {"{\"eventKey\":\"FollowPlayer\",\"userId\":\"{B}\xc2\x9f\"}", "userId"},
        {R"({"eventKey":"SaveMaze","maze":{"mazeId":"c1\u0085","title":"Taken","width":1,"height":1}})", "mazeId"},
        {R"({"eventKey":"SaveReplay","replay":{"replayId":"ra\u009f","mazeId":"open","result":1}})", "replayId"},
        {R"({"eventKey":"SaveReplay","replay":{"replayId":"ra","mazeId":"open\u0085","result":1}})", "mazeId"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        const Value answer = send(*m_a, c.attributes);
        const Value* error = answer.Find("error");
        ASSERT_TRUE(error) << BackendJson::Write(answer);
        // The reason is compared as well as the key, because a plain "not found" under the same
        // key would hide that the id had been passed on to the store.
        EXPECT_EQ(error->GetString(c.errorKey), "control character") << BackendJson::Write(answer);
    }
    // Beside them, the characters of those bytes' neighbours are no control characters: U+00A0 (C2 A0),
    // U+0100 (C4 80) and U+2085 (E2 82 85).
    const Value kept = send(*m_a, R"({"eventKey":"SaveMaze","maze":{"mazeId":"\u00a0\u0100\u2085","title":"Kept","width":1,"height":1}})");
    // These characters contain the bytes 80, 82 and 85, which lie in the range of the C1 controls'
    // second byte. A control character needs C2 before it, so a check that looked at single bytes
    // would refuse these ids wrongly.
    EXPECT_FALSE(kept.Find("error")) << BackendJson::Write(kept);
    m_server->WithStore([&](ServerStore& store) {
        // The ids are spelled as UTF-8 bytes here and as escapes in the requests, so this also
        // shows that the id was stored decoded. The refused ids must have left nothing, and B's
        // draft and replay must still be B's.
        EXPECT_TRUE(store.MazeById("\xc2\xa0\xc4\x80\xe2\x82\x85"));
        EXPECT_FALSE(store.MazeById("c1\xc2\x85"));
        EXPECT_EQ(store.MazeById("hidden")->author, m_players.bRow);
        EXPECT_EQ(store.ReplayById("rb")->player, m_players.bRow);
        EXPECT_FALSE(store.ReplayById("ra"));
        // Under the events, the store itself reads and writes an id whole or not at all.
        EXPECT_FALSE(store.MazeById(std::string_view("hidden\0x", 8)));
        // The length is given with the text because the view would otherwise end at the NUL and
        // ask for the existing "rb".
        EXPECT_FALSE(store.ReplayById(std::string_view("rb\0", 3)));
        // Two outcomes are accepted: the store refuses the id, or it stores it as a separate one.
        // What must not happen is a success that wrote the "{}" over the maze "open".
        EXPECT_FALSE(store.SaveMaze(std::string_view("open\0x", 6), m_players.aRow, "{}", "T", kServerNow) &&
                     store.MazeById("open")->json == "{}");
    });
}

// Two players saving one new replay id: the second finds it taken, whichever commits first. SQLite
// runs one write at a time, so the second's check sees the first's row; on PostgreSQL the two run
// beside each other, and the second's insert waits for the first's commit (here a session of the
// test's own holds Bea's row uncommitted until Ann's insert waits on it).
TEST_P(GameEventsServerTest, TwoPlayersSavingOneNewReplayIdAtOnceFindItTaken)
{
    auto send = [&](RawClient& client, const std::string& attributes) { return Event(client, attributes); };
    ASSERT_FALSE(send(*m_a, R"({"eventKey":"SaveMaze","maze":{"mazeId":"open","title":"Open","width":1,"height":1}})").Find("error"));
    ASSERT_FALSE(send(*m_a, R"({"eventKey":"PublishMaze","mazeId":"open"})").Find("error"));
    // Only lines logged after this point are looked at in the end, so whatever the setup logged
    // does not count.
    const std::size_t logged = LogLines().size();
    // The flag for a first failure would add a loss to the maze. It is there so that a half-kept
    // save can be seen: if the replay is refused, the loss must not stay either.
    const std::string annSaves = R"({"eventKey":"SaveReplay","replay":{"replayId":"race","mazeId":"open","result":1},"firstFailure":1})";
    Value second;
    if (!GetParam())
    {
        // With one write at a time there is no moment to meet in, so the saves simply follow one
        // another, B's first.
        ASSERT_FALSE(send(*m_b, R"({"eventKey":"SaveReplay","replay":{"replayId":"race","mazeId":"open","result":0}})").Find("error"));
        second = send(*m_a, annSaves);
    }
    else
    {
        PGconn* bea = PQconnectdb(m_database.c_str());
        ASSERT_EQ(PQstatus(bea), CONNECTION_OK) << PQerrorMessage(bea);
        // Runs one statement and returns the first field of the first row, or an empty text when
        // there is none. The result is cleared here, after the field has been copied out.
        auto exec = [](PGconn* conn, const std::string& sql) {
            PGresult* result = PQexec(conn, sql.c_str());
            const ExecStatusType status = PQresultStatus(result);
            EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql << ": " << PQresultErrorMessage(result);
            std::string first = status == PGRES_TUPLES_OK && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
            PQclear(result);
            return first;
        };
        // The transaction stays open across the insert, so B's row holds the replay id but is not
        // yet committed. An insert of the same id has to wait until it is known whether this one
        // stays.
        exec(bea, "BEGIN");
        exec(bea, "INSERT INTO replays (replay_id, maze_id, player, json, result, date, seq) VALUES ('race', 'open', " +
                      std::to_string(m_players.bRow) + ", '{}', 0, 1, 0)");
        // A's save runs in a thread of its own because it cannot be answered before the commit,
        // which this thread has still to send. The variable it fills is read only after the join.
        std::thread ann([&] { second = send(*m_a, annSaves); });
        // Until Ann's insert waits for Bea's transaction.
        PGconn* watch = PQconnectdb(m_database.c_str());
        // A bound on the wait, so that a server which never reaches the lock does not hang the
        // test. After it the commit and the join follow as usual, and the checks decide.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Counts the sessions of this database that wait for a lock while inserting a replay. B's
        // session ran such an insert too but waits for no lock, and the watching query itself
        // begins with SELECT, so exactly 1 means A's insert.
        while (exec(watch, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                           "wait_event_type = 'Lock' AND query LIKE 'INSERT INTO replays%'") != "1" &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PQfinish(watch);
        // From here the id is B's for good, and A's waiting insert goes on and meets it.
        exec(bea, "COMMIT");
        ann.join();
        PQfinish(bea);
    }
    const Value* error = second.Find("error");
    // The answer must be the same on both databases, a plain "taken", and must carry no scriptData
    // beside it. A player cannot tell from it whether the other save was earlier or at the same
    // time.
    EXPECT_EQ(error ? BackendJson::Write(*error) : "", R"({"replayId":"taken"})") << BackendJson::Write(second);
    EXPECT_FALSE(second.Find("scriptData")) << BackendJson::Write(second);
    std::vector<std::string> lines = LogLines();
    // Drops the lines that were there before the race, leaving those of the two saves. None may
    // speak of a failure to store, since a taken id is an ordinary refusal.
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(logged));
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("not stored"), std::string::npos) << line;
    m_server->WithStore([&](ServerStore& store) {
        // The row that stands is B's, and the maze has no loss, so A's refused save was undone as
        // a whole.
        EXPECT_EQ(store.ReplayById("race")->player, m_players.bRow);
        EXPECT_EQ(store.MazeById("open")->losses, 0) << "nothing else of Ann's save is kept";
    });
}

TEST_P(GameEventsServerTest, TheSeedKeepsAStoredTutorial)
{
    // Seeding again reports success but leaves the stored tutorial as it is, so a server can seed
    // at each start. Text that is not a JSON object is refused. The title is still the one from
    // SetUp, and the author is 0, which is no player's row.
    EXPECT_TRUE(m_server->SeedMaze("tutorial", R"({"mazeId":"tutorial","title":"Other"})"));
    EXPECT_FALSE(m_server->SeedMaze("tutorial", "[1]"));
    m_server->WithStore([](ServerStore& store) {
        ASSERT_TRUE(store.MazeById("tutorial"));
        EXPECT_EQ(store.MazeById("tutorial")->title, "Learn");
        EXPECT_EQ(store.MazeById("tutorial")->author, 0);
    });
}

// A message stored for a player is pushed to each of their sessions, so that their inbox reloads.
TEST_P(GameEventsServerTest, AMessageIsPushedToTheReceiversSessions)
{
    Value message = Value::MakeObject();
    message.Set("eventKey", Value("SendMessage"));
    message.Set("userId", Value(m_players.b));
    message.Set("messageText", Value("hello"));
    std::optional<Value> sent = m_a->Call("LogEventRequest", "send", message);
    ASSERT_TRUE(sent && !sent->Find("error"));
    // B has asked for nothing since the login, so the next thing to read on that connection is the
    // push itself.
    std::optional<Value> pushed = m_b->ReadJson();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->GetString("type"), "scriptMessage");
}

// Runs each test of the fixture twice, first on SQLite and then on PostgreSQL. The function gives
// the runs readable names, so a failure shows the database instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Databases, GameEventsServerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& testCase) { return testCase.param ? "PostgreSQL" : "SQLite"; });
} // namespace
} // namespace Zanth
