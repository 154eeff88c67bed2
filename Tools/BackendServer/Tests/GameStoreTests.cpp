// The store's statements as the query planner runs them: every maze list reads one index in its
// order, never the whole table or a sort of it. The store on both databases, and its schema's
// versions.
#include "Foundation/Testing/TemporaryFolder.h"
#include "Tools/BackendServer/ServerStore.h"
#include "Tools/BackendServer/Testing/PostgresServer.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace Zanth::GameStoreTests
{
TEST(GameStorePlans, MazeListsReadAnIndexInTheirOrder)
{
    const TemporaryFolder folder;
    const std::string file = folder / "store.sqlite";
    {
        ServerStore store;
        ASSERT_TRUE(store.Open(file, nullptr));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(store.SaveMaze("m" + std::to_string(i), 7, "{}", "t", i));
        auto query = [](std::int64_t author, std::int64_t viewer, bool publishedOnly, bool byPopularity,
                        std::string search = {}, std::string excluded = {}) {
            ServerStore::MazeQuery q;
            q.author = author;
            q.viewer = viewer;
            q.publishedOnly = publishedOnly;
            q.byPopularity = byPopularity;
            q.search = std::move(search);
            q.excludedJson = std::move(excluded);
            return q;
        };
        struct Case
        {
            const char* name;
            ServerStore::MazeQuery query;
        };
        const Case cases[] = {
            {"latest", query(0, 8, true, false)},
            {"popular", query(0, 8, true, true)},
            {"own drafts", query(7, 7, false, false)},
            {"own by popularity", query(7, 7, false, true)},
            {"another's published", query(7, 8, true, false)},
        };
        for (const Case& row : cases)
        {
            std::string plan;
            for (const std::string& step : store.MazesPlan(row.query))
                plan += step + "\n";
            EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << row.name << ":\n" << plan;
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << row.name << ":\n" << plan;
            EXPECT_EQ(plan.find("SCAN mazes\n"), std::string::npos) << row.name << ":\n" << plan;
        }
        // A name search reads the name index's pieces, never every player.
        std::string names;
        for (const std::string& step : store.FindPlayersPlan("abc"))
            names += step + "\n";
        EXPECT_NE(names.find("SCAN player_names VIRTUAL TABLE INDEX"), std::string::npos) << names;
        EXPECT_EQ(names.find("SCAN players\n"), std::string::npos) << names;
        // The order counter follows what is stored, also across a reopening.
        EXPECT_EQ(store.Mazes(query(7, 7, false, false)).front().mazeId, "m2");
    }
    ServerStore again;
    ASSERT_TRUE(again.Open(file, nullptr));
    ASSERT_TRUE(again.SaveMaze("m9", 7, "{}", "t", 2));
    ServerStore::MazeQuery own;
    own.author = own.viewer = 7;
    EXPECT_EQ(again.Mazes(own).front().mazeId, "m9") << "same date: the newer first";
}

// A title search of everyone's list reads the list's title index in the list's order, the viewer's own
// drafts never listed; each answers the rows, in the order, that filtering the whole list gives.
TEST(GameStorePlans, ATitleSearchReadsItsMatchesNotTheWholeList)
{
    const TemporaryFolder folder;
    const std::string file = folder / "store.sqlite";
    {
        ServerStore store;
        ASSERT_TRUE(store.Open(file, nullptr));
        const std::int64_t many = ServerStore::SearchSortedUpTo + 100;
        {
            ServerStore::Transaction transaction(store);
            for (std::int64_t i = 0; i < many; ++i)
            {
                const std::string id = "m" + std::to_string(i);
                // A few rare titles, some of them drafts; plays out of the date's order.
                const std::string title = i % 500 == 7 ? "Rare Gem " + std::to_string(i) : "Common maze " + std::to_string(i);
                ASSERT_TRUE(store.SaveMaze(id, 7 + i % 3, "{}", title, 1000 + i));
                ASSERT_TRUE(store.SetMazePublished(id, i % 1000 != 7));
                ASSERT_TRUE(store.AddToMaze(id, (i * 7919) % 97, 0, 0, 0, 0));
            }
            ASSERT_TRUE(transaction.Commit());
        }
        auto ids = [](const std::vector<ServerStore::Maze>& mazes) {
            std::vector<std::string> out;
            for (const ServerStore::Maze& maze : mazes)
                out.push_back(maze.mazeId);
            return out;
        };
        auto lower = [](std::string text) {
            for (char& c : text)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        struct Case
        {
            const char* search;
            const char* mustRead;    // a step the plan has
            const char* mustNotRead; // a step it has not
        };
        // Everyone's list: its own title index in its order (only the page's few rows are sorted after),
        // then the page's rows by id.
        const Case cases[] = {
            {"zzz", "VIRTUAL TABLE INDEX", "SCAN mazes"},
            {"rare gem", "SEARCH mazes USING INDEX sqlite_autoindex_mazes_1", "SCAN mazes"},
            {"gem 1507", "VIRTUAL TABLE INDEX", "SCAN mazes"},
            {"COMMON", "VIRTUAL TABLE INDEX", "SCAN mazes"},
        };
        const std::int64_t offsets[] = {0, 3, 500};
        // Each order, with and without the viewer's drafts, another viewer, and three pages.
        for (const Case& row : cases)
            for (int variant = 0; variant < 24; ++variant)
            {
                const bool byPopularity = (variant & 1) != 0;
                const bool publishedOnly = (variant & 2) != 0;
                const std::int64_t viewer = (variant & 4) != 0 ? 99 : 8;
                const std::int64_t offset = offsets[variant / 8];
                ServerStore::MazeQuery query;
                query.viewer = viewer;
                query.publishedOnly = publishedOnly;
                query.byPopularity = byPopularity;
                query.search = row.search;
                query.offset = offset;
                std::string plan;
                for (const std::string& step : store.MazesPlan(query))
                    plan += step + "\n";
                EXPECT_NE(plan.find(row.mustRead), std::string::npos) << row.search << ":\n" << plan;
                EXPECT_EQ(plan.find(row.mustNotRead), std::string::npos) << row.search << ":\n" << plan;
                // The same rows as the whole list filtered by the title, in its order.
                ServerStore::MazeQuery whole = query;
                whole.search.clear();
                whole.offset = 0;
                whole.count = many;
                std::vector<std::string> expected;
                std::int64_t skipped = 0;
                for (const ServerStore::Maze& maze : store.Mazes(whole))
                    if (lower(maze.title).find(lower(row.search)) != std::string::npos && skipped++ >= offset &&
                        std::int64_t(expected.size()) < query.count)
                        expected.push_back(maze.mazeId);
                EXPECT_EQ(ids(store.Mazes(query)), expected) << row.search << ", variant " << variant;
            }
    }
}

// A search of everyone's list reads its matches in the list's order and stops at its page: wherever
// they fall and however many there are, it reads no maze's row (a dictionary of 6 KB before the title)
// to turn it away, and answers what filtering the whole list gives. The oldest titles (and the least
// played) hold "Zed".
TEST(GameStorePlans, ASearchReadsNoMazeRowToTurnItAway)
{
    const TemporaryFolder folder;
    const std::string file = folder / "store.sqlite";
    {
        ServerStore store;
        ASSERT_TRUE(store.Open(file, nullptr));
        const std::int64_t matches = ServerStore::SearchSortedUpTo + 100, others = 1000;
        const std::string dictionary = "{\"tiles\":\"" + std::string(6000, 't') + "\"}";
        {
            ServerStore::Transaction transaction(store);
            for (std::int64_t i = 0; i < matches + others; ++i)
            {
                const std::string id = "m" + std::to_string(i);
                const bool zed = i < matches;
                ASSERT_TRUE(store.SaveMaze(id, 7 + i % 3, dictionary, zed ? "Zed " + std::to_string(i) : "New maze " + std::to_string(i), 1000 + i));
                ASSERT_TRUE(store.SetMazePublished(id, i % 400 != 5));
                // The oldest are the least played too, so they come last in both orders.
                ASSERT_TRUE(store.AddToMaze(id, zed ? i % 3 : 10 + i % 50, 0, 0, 0, 0));
            }
            ASSERT_TRUE(transaction.Commit());
        }
        std::string error;
        ASSERT_TRUE(store.Settle(&error)) << error;
        auto ids = [](const std::vector<ServerStore::Maze>& mazes) {
            std::vector<std::string> out;
            for (const ServerStore::Maze& maze : mazes)
                out.push_back(maze.mazeId);
            return out;
        };
        auto lower = [](std::string text) {
            for (char& c : text)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        // Matches the oldest, in another case, the newest, none, and common text.
        const char* searches[] = {"Zed", "zED 20", "maze 30", "qqq", "new"};
        for (const char* search : searches)
            for (int variant = 0; variant < 4; ++variant)
            {
                ServerStore::MazeQuery query;
                query.viewer = 8;
                query.publishedOnly = true;
                query.byPopularity = (variant & 1) != 0;
                query.offset = (variant & 2) != 0 ? 40 : 0;
                query.search = search;
                const std::string name = std::string(search) + ", variant " + std::to_string(variant);
                ServerStore::MazeQuery whole = query;
                whole.search.clear();
                whole.offset = 0;
                whole.count = matches + others;
                std::vector<std::string> expected;
                std::int64_t skipped = 0, hits = 0;
                for (const ServerStore::Maze& maze : store.Mazes(whole))
                    if (lower(maze.title).find(lower(search)) != std::string::npos && ++hits && skipped++ >= query.offset &&
                        std::int64_t(expected.size()) < query.count)
                        expected.push_back(maze.mazeId);
                EXPECT_EQ(ids(store.Mazes(query)), expected) << name;
                // A few pages a row it skips and a dozen a row it lists, whatever it matches: read by row, the
                // 1 000 turned away would be two pages each at least, and so would gathering 1 000
                // matches to sort them.
                EXPECT_LT(store.MazesPagesRead(query), 150 + 12 * query.count + 4 * query.offset) << name << ", " << hits << " matches";
            }
    }
}

// A read transaction reads the last commit while another thread holds the write transaction (and
// with it the writers' turn), and a write inside it fails it and stores nothing.
TEST(GameStoreReads, AReadRunsBesideTheWriterAndCannotWrite)
{
    const TemporaryFolder folder;
    const std::string file = folder / "store.sqlite";
    {
        ServerStore store;
        ASSERT_TRUE(store.Open(file, nullptr, 2));
        ASSERT_TRUE(store.SaveMaze("old", 7, "{}", "Old", 1));
        std::promise<void> writing, readEnded;
        std::atomic<bool> committed{false};
        std::thread writer([&] {
            ServerStore::Transaction transaction(store, 7);
            EXPECT_TRUE(store.SaveMaze("new", 7, "{}", "New", 2));
            writing.set_value();
            // Held until the read has ended; the bound only turns a read that waits into a failure
            // rather than a hang.
            readEnded.get_future().wait_for(std::chrono::seconds(60));
            EXPECT_TRUE(transaction.Commit());
            committed = true;
        });
        writing.get_future().wait();
        {
            ServerStore::Transaction reading(store, 8, StoreAccess::Read);
            EXPECT_TRUE(reading.Begun());
            EXPECT_TRUE(store.MazeById("old"));
            EXPECT_FALSE(store.MazeById("new")) << "not committed yet";
            EXPECT_TRUE(reading.Commit());
            EXPECT_FALSE(committed) << "the read waited for the writer";
        }
        readEnded.set_value();
        writer.join();
        EXPECT_TRUE(store.MazeById("new"));
        {
            ServerStore::Transaction reading(store, 8, StoreAccess::Read);
            EXPECT_FALSE(store.SaveMaze("sneaked", 8, "{}", "Sneaked", 3));
            EXPECT_TRUE(reading.Failed());
            EXPECT_NE(reading.Failure().find("read transaction"), std::string::npos) << reading.Failure();
            EXPECT_FALSE(reading.Commit());
        }
        EXPECT_FALSE(store.MazeById("sneaked"));
        EXPECT_TRUE(store.SaveMaze("later", 8, "{}", "Later", 4)) << "the connection writes again";
    }
}

// A file of the schema from before it had versions: brought up to date, its rows kept, their
// summary fields filled and its clear device ids hashed.
TEST(GameStoreTokens, ATokenTheStoreCouldNotKeepIsNotHandedOut)
{
    TemporaryFolder folder;
    const std::string file = folder / "store.sqlite";
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.Open(file, &error)) << error;
    std::optional<ServerStore::Player> ann = store.CreatePlayer({}, {}, "Ann", "device-a");
    ASSERT_TRUE(ann);
    const std::string kept = store.IssueToken(ann->id, 100);
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(store.PlayerByToken(kept, 0));
    // Another connection takes the table away: the insert fails, and no token comes back for it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "DROP TABLE tokens", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(store.IssueToken(ann->id, 200).empty());
}

TEST(GameStoreSchema, AnOlderSchemaIsUpgradedAndANewerOneRefused)
{
    TemporaryFolder folder;
    const std::filesystem::path data = std::filesystem::path(ZANTH_TEST_DATA_DIR);
    std::filesystem::copy_file(data / "legacy.sqlite", folder / "legacy.sqlite");
    std::filesystem::copy_file(data / "newer.sqlite", folder / "newer.sqlite");
    {
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.Open(folder / "legacy.sqlite", &error)) << error;
        EXPECT_EQ(store.StoredSchemaVersion(), ServerStore::SchemaVersion());
        std::optional<ServerStore::Player> player = store.PlayerByDevice("old-device");
        ASSERT_TRUE(player);
        EXPECT_NE(player->deviceId, "old-device");
        ServerStore::MazeQuery latest;
        latest.publishedOnly = true;
        const std::vector<ServerStore::Maze> mazes = store.Mazes(latest);
        ASSERT_EQ(mazes.size(), 1u);
        EXPECT_EQ(mazes[0].prize, "gem");
        EXPECT_EQ(mazes[0].thumb, "T0");
        EXPECT_EQ(mazes[0].authorUserId, "olduser");
        EXPECT_EQ(mazes[0].authorName, "Old");
        // Everyone's list's title indexes hold what was published before them.
        for (const bool byPopularity : {false, true})
        {
            ServerStore::MazeQuery search = latest;
            search.byPopularity = byPopularity;
            search.search = mazes[0].title.substr(0, 3);
            EXPECT_EQ(store.Mazes(search).size(), 1u) << search.search;
        }
        ASSERT_TRUE(store.SaveMaze("new-maze", 1, "{}", "New", 200));
        // The indexes of later versions are there too.
        for (const std::string& plan : store.MazeCountPlans(1))
            EXPECT_NE(plan.find("COVERING INDEX mazes_author_published"), std::string::npos) << plan;
        EXPECT_EQ(store.OwnMazeCounts(1).all, 2) << "the stored maze and the new one";
    }
    ServerStore again;
    ASSERT_TRUE(again.Open(folder / "legacy.sqlite", nullptr)) << "a current schema opens as it is";
    ServerStore::MazeQuery own;
    own.author = own.viewer = 1;
    EXPECT_EQ(again.Mazes(own).front().mazeId, "new-maze") << "the order counter follows the stored rows";

    ServerStore newer;
    std::string error;
    EXPECT_FALSE(newer.Open(folder / "newer.sqlite", &error));
    EXPECT_NE(error.find("newer than this server"), std::string::npos) << error;
}

// What every list and counter means, on each database.
class GameStoreOnBoth : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        std::string database = m_folder / "store.sqlite";
        if (GetParam())
        {
            Testing::PostgresServer& postgres = Testing::PostgresServer::Shared();
            ASSERT_TRUE(postgres.Running()) << postgres.Error();
            static int made = 0;
            database = postgres.NewDatabase("store" + std::to_string(getpid()) + "_" + std::to_string(++made));
            ASSERT_FALSE(database.empty());
        }
        std::string error;
        ASSERT_TRUE(m_store.Open(database, &error)) << error;
        m_database = database;
    }

    // Runs sql on a connection of the test's own, beside the store's.
    void Execute(const std::string& sql)
    {
        if (GetParam())
        {
            PGconn* conn = PQconnectdb(m_database.c_str());
            ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
            PGresult* result = PQexec(conn, sql.c_str());
            EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result);
            PQclear(result);
            PQfinish(conn);
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_database.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }

    TemporaryFolder m_folder;
    ServerStore m_store;
    std::string m_database;
};

TEST_P(GameStoreOnBoth, ListsCountersAndConflicts)
{
    ServerStore& store = m_store;
    std::optional<ServerStore::Player> ann = store.CreatePlayer("ann", "pw", "Ann", {});
    std::optional<ServerStore::Player> bea = store.CreatePlayer({}, {}, "Bea", "device-b");
    ASSERT_TRUE(ann && bea);
    EXPECT_FALSE(store.CreatePlayer("ann", "pw", "Again", {})) << "a taken user name";
    EXPECT_FALSE(store.CreatePlayer({}, {}, "Again", "device-b")) << "a taken device";
    EXPECT_TRUE(store.CheckPassword(ann->id, "pw"));
    EXPECT_FALSE(store.CheckPassword(ann->id, "wrong"));
    EXPECT_EQ(store.PlayerByDevice("device-b")->id, bea->id);

    ASSERT_TRUE(store.SaveMaze("a1", ann->id, R"({"prize":"coin","thumb":"TA"})", "First 50%", 10));
    ASSERT_TRUE(store.SaveMaze("a2", ann->id, "{}", "Second", 10));
    ASSERT_TRUE(store.SaveMaze("b1", bea->id, "{}", "Bea's", 20));
    EXPECT_FALSE(store.SaveMaze("a1", bea->id, "{}", "Stolen", 30)) << "another's maze is not overwritten";
    // What a save reads before it writes, in one statement: the saver's name and the maze's author.
    ASSERT_TRUE(store.SeedMaze("server", "{}", "Server's"));
    const auto saver = [&](std::int64_t player, const char* mazeId) {
        const ServerStore::MazeSaver read = store.MazeSaverOf(player, mazeId);
        return std::pair{read.displayName, read.author};
    };
    using Saver = std::pair<std::string, std::optional<std::int64_t>>;
    EXPECT_EQ(saver(bea->id, "a1"), Saver("Bea", ann->id)) << "another's maze";
    EXPECT_EQ(saver(ann->id, "server"), Saver("Ann", 0)) << "the server's own maze";
    EXPECT_EQ(saver(ann->id, "none"), Saver("Ann", std::nullopt)) << "a new maze";
    EXPECT_EQ(saver(-1, "b1"), Saver("", bea->id)) << "no such player";
    ASSERT_TRUE(store.DeleteMaze("server"));
    for (const char* id : {"a1", "a2", "b1"})
        ASSERT_TRUE(store.SetMazePublished(id, true));
    ASSERT_TRUE(store.AddToMaze("a2", 3, 0, 4.5, 1, -5));
    EXPECT_EQ(store.MazeById("a2")->uncollectedCoins, 0) << "coins never go below 0";

    // A row read only for its checks leaves the dictionary out and keeps every other field.
    const auto fields = [](const ServerStore::Maze& m) {
        return std::tie(m.mazeId, m.author, m.title, m.published, m.plays, m.losses, m.ratingSum, m.ratingCount,
                        m.uncollectedCoins, m.date, m.prize, m.thumb, m.authorUserId, m.authorName, m.charged);
    };
    for (const char* id : {"a1", "a2"})
    {
        const std::optional<ServerStore::Maze> whole = store.MazeById(id);
        const std::optional<ServerStore::Maze> row = store.MazeById(id, ServerStore::Dictionary::Left);
        ASSERT_TRUE(whole && row) << id;
        EXPECT_FALSE(whole->json.empty()) << id;
        EXPECT_TRUE(row->json.empty()) << id;
        EXPECT_EQ(fields(*row), fields(*whole)) << id;
    }
    EXPECT_FALSE(store.MazeById("none", ServerStore::Dictionary::Left));
    ASSERT_TRUE(store.SaveReplay({"r1", "a1", bea->id, R"({"moves":[1,2]})", 1, 30, {}, {}}));
    const std::optional<ServerStore::Replay> replay = store.ReplayById("r1", ServerStore::Dictionary::Left);
    ASSERT_TRUE(replay);
    EXPECT_EQ(std::tie(replay->replayId, replay->mazeId, replay->player, replay->result, replay->date),
              std::make_tuple(std::string("r1"), std::string("a1"), bea->id, std::int64_t(1), std::int64_t(30)));
    EXPECT_TRUE(replay->json.empty());
    EXPECT_EQ(store.ReplayById("r1")->json, R"({"moves":[1,2]})");
    EXPECT_FALSE(store.ReplayById("none", ServerStore::Dictionary::Left));

    auto ids = [&](ServerStore::MazeQuery query) {
        std::string out;
        for (const ServerStore::Maze& maze : store.Mazes(query))
            out += maze.mazeId + " ";
        return out;
    };
    ServerStore::MazeQuery latest;
    latest.publishedOnly = true;
    EXPECT_EQ(ids(latest), "b1 a2 a1 ") << "newest first, the later save first on one date";
    ServerStore::MazeQuery popular = latest;
    popular.byPopularity = true;
    EXPECT_EQ(ids(popular), "a2 b1 a1 ");
    ServerStore::MazeQuery search = latest;
    search.search = "first 50%";
    EXPECT_EQ(ids(search), "a1 ") << "any case, % literally";
    search.search = "_";
    EXPECT_EQ(ids(search), "") << "_ literally";
    ServerStore::MazeQuery unsolved = latest;
    unsolved.excludedJson = R"(["b1","a1",3])";
    EXPECT_EQ(ids(unsolved), "a2 ");
    search.search = "First";
    const ServerStore::Maze first = store.Mazes(search).front();
    EXPECT_EQ(first.prize, "coin");
    EXPECT_EQ(first.thumb, "TA");
    EXPECT_EQ(first.authorName, "Ann");
    EXPECT_TRUE(first.json.empty()) << "a list reads no dictionary";

    EXPECT_TRUE(store.AddTip("a1", bea->id));
    EXPECT_FALSE(store.AddTip("a1", bea->id)) << "one tip a player and maze";
    EXPECT_TRUE(store.Follow(bea->id, ann->id));
    EXPECT_FALSE(store.Follow(bea->id, ann->id));
    EXPECT_EQ(store.Followers(ann->id).size(), 1u);
    EXPECT_TRUE(store.DisplayNameTaken("ANN", bea->id));
    EXPECT_EQ(store.FindPlayers("aNN", bea->id, 10).size(), 1u);
    EXPECT_TRUE(store.FindPlayers("aNN", ann->id, 10).empty()) << "the asking player left out";
    ASSERT_TRUE(store.SetDisplayName(bea->id, "Beatrix"));
    EXPECT_EQ(store.FindPlayers("trix", ann->id, 10).size(), 1u) << "a renamed player is found by the new name";

    const std::string slot = store.CreateUploadSlot(ann->id, "{}");
    EXPECT_EQ(store.TakeUploadSlot(slot), ann->id);
    EXPECT_FALSE(store.TakeUploadSlot(slot)) << "a slot is taken once";
    store.PutDownloadable("code", std::string("\0\xff bytes", 8), "date");
    EXPECT_EQ(store.Downloadable("code")->bytes, std::string("\0\xff bytes", 8));
    store.PutDownloadable("code", "again", "date");
    EXPECT_EQ(store.Downloadable("code")->bytes, "again");

    {
        ServerStore::Transaction transaction(store);
        store.LogMoney(ann->id, {"SaveMoney", 5, 10, 5});
    }
    EXPECT_TRUE(store.MoneyLog(ann->id).empty()) << "an uncommitted transaction leaves nothing";
    {
        ServerStore::Transaction transaction(store);
        store.LogMoney(ann->id, {"SaveMoney", 5, 10, 5});
        EXPECT_TRUE(transaction.Commit());
    }
    EXPECT_EQ(store.MoneyLog(ann->id).size(), 1u);
}

// Every shape of maze list at 100 000 mazes of 1 000 authors reads an index in the list's order: no
// scan of the table, no sort of it, and a title search that matches nearly every maze walks the order
// index rather than gathering its matches first. A list of every author is the published one, what
// ever it asks.
TEST_P(GameStoreOnBoth, EveryListShapeAtAHundredThousandMazesReadsAnIndex)
{
    const bool pg = GetParam();
    const std::string rows = "'m' || i, 1 + i % 1000, '{}', CASE WHEN i % 5000 = 7 THEN 'Rare gem ' || i ELSE 'Pre maze ' || i END, "
                             "CASE WHEN i % 10 = 3 THEN 0 ELSE 1 END, (i * 7919) % 97, 1000 + i, i";
    const std::string columns = "INSERT INTO mazes (maze_id, author, json, title, published, plays, date, seq) ";
    Execute(pg ? columns + "SELECT " + rows + " FROM generate_series(0, 99999) i"
               : "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) " + columns + "SELECT " +
                     rows + " FROM n");
    std::string error;
    ASSERT_TRUE(m_store.Settle(&error)) << error;

    struct Shape
    {
        std::int64_t author;
        const char* who;
    };
    // Author 7 asks: everyone's mazes, its own, another's.
    const Shape shapes[] = {{0, "everyone"}, {7, "own"}, {8, "another's"}};
    const char* searches[] = {"", "rare gem", "pre"};
    for (const Shape& shape : shapes)
        for (int variant = 0; variant < 48; ++variant)
        {
            ServerStore::MazeQuery query;
            query.author = shape.author;
            query.viewer = 7;
            query.publishedOnly = (variant & 1) != 0;
            query.byPopularity = (variant & 2) != 0;
            query.excludedJson = (variant & 4) != 0 ? R"(["m7","m8","m9"])" : "";
            query.offset = (variant & 8) != 0 ? 500 : 0;
            query.search = searches[variant / 16];
            std::string plan;
            for (const std::string& step : m_store.MazesPlan(query))
                plan += step + "\n";
            const std::string name = std::string(shape.who) + ", variant " + std::to_string(variant) + ":\n" + plan;
            if (pg)
            {
                EXPECT_NE(plan.find("Index"), std::string::npos) << name;
                EXPECT_EQ(plan.find("Seq Scan on mazes"), std::string::npos) << name;
                // Only a search of few matches reads them and sorts them; an author's list may sort
                // the author's few mazes.
                if (query.search != "rare gem" && shape.author == 0)
                {
                    EXPECT_EQ(plan.find("Sort"), std::string::npos) << name;
                }
            }
            else
            {
                // A search of few matches of an author's list reads them from the title index, then their
                // rows by id; one of everyone's list reads that list's title index in its order.
                const bool rare = query.search == "rare gem";
                const bool placed = !query.search.empty() && shape.author == 0;
                EXPECT_NE(plan.find(placed ? "VIRTUAL TABLE INDEX" : rare ? "SEARCH mazes USING INTEGER PRIMARY KEY" : "USING INDEX"),
                          std::string::npos) << name;
                EXPECT_EQ(plan.find("SCAN mazes\n"), std::string::npos) << name;
                EXPECT_EQ(plan.find("LIST SUBQUERY"), std::string::npos) << name;
                // Everyone's search sorts only its page.
                if (query.search != "rare gem" && !placed)
                {
                    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << name;
                }
            }
        }

    // Everyone's list leaves out the asking author's drafts; their own list has them. Author 4's
    // mazes (i = 3, 1003, ...) are all drafts.
    ServerStore::MazeQuery everyone;
    everyone.viewer = 4;
    everyone.count = 100000;
    for (const ServerStore::Maze& maze : m_store.Mazes(everyone))
        ASSERT_TRUE(maze.published) << maze.mazeId;
    ServerStore::MazeQuery own = everyone;
    own.author = 4;
    std::size_t drafts = 0;
    for (const ServerStore::Maze& maze : m_store.Mazes(own))
        drafts += maze.published ? 0 : 1;
    EXPECT_EQ(drafts, 100u);
}

// A new maze counts its author's mazes, and publishing counts the published: each count reads the
// author's entries of an index, whatever the planner's statistics say. Here they are those of a store
// analyzed with one maze in it, grown since to 30 000 mazes at 100 an author, read by a server started
// after (a running one keeps the statistics it read); on SQLite also a store analyzed before the
// index came, and one analyzed as it is.
TEST_P(GameStoreOnBoth, EachAuthorCountReadsAnIndexWhateverTheStatistics)
{
    const bool pg = GetParam();
    ASSERT_TRUE(m_store.SaveMaze("first", 1, "{}", "First", 10));
    if (pg)
        Execute("ALTER TABLE mazes SET (autovacuum_enabled = false); ANALYZE");
    else
        Execute("ANALYZE");
    const std::string rows = "'m' || i, 2 + i / 100, '{\"tiles\":[' || printf('%0500d', 0) || ']}', 'Maze ' || i, i % 2, 1000 + i, i";
    const std::string columns = "INSERT INTO mazes (maze_id, author, json, title, published, date, seq) ";
    Execute(pg ? columns + "SELECT " + std::string(rows).replace(rows.find("printf('%0500d', 0)"), 19, "repeat('0', 500)") +
                     " FROM generate_series(0, 29999) i"
               : "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 29999) " + columns + "SELECT " +
                     rows + " FROM n");
    struct Statistics
    {
        const char* name;
        const char* sqlite; // what is done to SQLite's statistics before the server starts
    };
    const Statistics statistics[] = {
        {"taken with one maze", ""},
        {"taken before the author's published index came", "DELETE FROM sqlite_stat1 WHERE idx = 'mazes_author_published'"},
        {"taken now", "ANALYZE"},
        {"none", "DELETE FROM sqlite_stat1"},
    };
    for (const Statistics& stat : statistics)
    {
        if (pg && stat.sqlite[0] != '\0')
            break;
        SCOPED_TRACE(stat.name);
        if (stat.sqlite[0] != '\0')
            Execute(stat.sqlite);
        ServerStore started;
        ASSERT_TRUE(started.Open(m_database, nullptr));
        // A new player's, one author's of 100 and the first maze's author's.
        for (const std::int64_t author : {std::int64_t(9999), std::int64_t(7), std::int64_t(1)})
        {
            const std::vector<std::string> plans = started.MazeCountPlans(author);
            ASSERT_EQ(plans.size(), 3u);
            for (const std::string& plan : plans)
            {
                if (pg)
                {
                    EXPECT_NE(plan.find("mazes_author_published"), std::string::npos) << author << ":\n" << plan;
                    EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << author << ":\n" << plan;
                }
                else
                {
                    EXPECT_NE(plan.find("SEARCH mazes USING COVERING INDEX mazes_author_published (author=?"), std::string::npos)
                        << author << ":\n" << plan;
                }
            }
        }
        EXPECT_EQ(started.OwnMazeCounts(7).all, 100);
        EXPECT_EQ(started.OwnMazeCounts(7).drafts, 50);
        EXPECT_EQ(started.CountMazes(7, true), 50);
        EXPECT_EQ(started.CountMazes(9999, false), 0);
    }
}

// Messages go in a few rows a statement, and an inbox keeps only its newest.
TEST_P(GameStoreOnBoth, InboxesKeepTheirNewestMessages)
{
    std::vector<std::int64_t> players;
    for (int i = 0; i < 3; ++i)
        players.push_back(m_store.CreatePlayer({}, {}, "P" + std::to_string(i), "device-" + std::to_string(i))->id);
    std::vector<ServerStore::InboxEntry> entries;
    for (int i = 0; i < 75; ++i)
        entries.push_back({players[std::size_t(i % 3)], "m" + std::to_string(i), "{\"n\":" + std::to_string(i) + "}"});
    m_store.AddMessages(entries, 20);
    for (std::size_t p = 0; p < players.size(); ++p)
    {
        const std::vector<std::string> inbox = m_store.Messages(players[p], 0, 100);
        ASSERT_EQ(inbox.size(), 20u) << "player " << p;
        EXPECT_EQ(inbox.front(), "{\"n\":" + std::to_string(72 + p) + "}") << "the newest first";
        EXPECT_EQ(inbox.back(), "{\"n\":" + std::to_string(15 + p) + "}") << "the oldest kept";
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_store.NoteMessageSent(players[0], 1000 + i, 3));
    EXPECT_FALSE(m_store.NoteMessageSent(players[0], 1010, 3)) << "a fourth within the hour";
    EXPECT_TRUE(m_store.NoteMessageSent(players[0], 1000 + 3600, 3)) << "the first has left the hour";
}

INSTANTIATE_TEST_SUITE_P(Databases, GameStoreOnBoth, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& testCase) { return testCase.param ? "PostgreSQL" : "SQLite"; });

// On PostgreSQL a maze's dictionary is compressed with lz4 (the default compression took a tenth of
// the database's time under load), and read back whole.
TEST(GameStorePostgres, LargeTextsAreStoredWithLz4)
{
    Testing::PostgresServer& postgres = Testing::PostgresServer::Shared();
    ASSERT_TRUE(postgres.Running()) << postgres.Error();
    const std::string database = postgres.NewDatabase("store_lz4_" + std::to_string(getpid()));
    ASSERT_FALSE(database.empty());
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.Open(database, &error)) << error;
    std::optional<ServerStore::Player> author = store.CreatePlayer({}, {}, "Author", "lz4-device");
    ASSERT_TRUE(author);
    std::string json = R"({"tiles":[)";
    for (int i = 0; i < 2000; ++i)
        json += R"({"items":[{"type":"wall","id":)" + std::to_string(i) + "}]},";
    json += "{}]}";
    ASSERT_TRUE(store.SaveMaze("large", author->id, json, "Large", 10));
    EXPECT_EQ(store.MazeById("large")->json, json);

    PGconn* conn = PQconnectdb(database.c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* result = PQexec(conn, "SELECT pg_column_compression(json) FROM mazes WHERE maze_id = 'large'");
    ASSERT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << PQresultErrorMessage(result);
    ASSERT_EQ(PQntuples(result), 1);
    EXPECT_STREQ(PQgetvalue(result, 0, 0), "lz4");
    PQclear(result);
    PQfinish(conn);
}
// A transaction's start and its player's lock go with its first statement: the lock is held from that
// statement to the end, what a transaction rolls back is gone, and one that runs nothing still ends.
TEST(GameStorePostgres, ATransactionHoldsItsPlayersLockFromItsFirstStatement)
{
    Testing::PostgresServer& postgres = Testing::PostgresServer::Shared();
    ASSERT_TRUE(postgres.Running()) << postgres.Error();
    const std::string database = postgres.NewDatabase("store_begin_" + std::to_string(getpid()));
    ASSERT_FALSE(database.empty());
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.Open(database, &error, 1)) << error;
    std::optional<ServerStore::Player> author = store.CreatePlayer({}, {}, "Author", "begin-device");
    ASSERT_TRUE(author);

    PGconn* other = PQconnectdb(database.c_str());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
    // Whether another session could take the player's lock now (and gives it back at once).
    auto lockFree = [&] {
        const std::string sql = "SELECT pg_try_advisory_xact_lock(" + std::to_string(author->id) + "::bigint)";
        PGresult* result = PQexec(other, sql.c_str());
        const bool free = PQresultStatus(result) == PGRES_TUPLES_OK && std::string(PQgetvalue(result, 0, 0)) == "t";
        PQclear(result);
        return free;
    };

    for (const bool commit : {false, true})
    {
        const std::string mazeId = commit ? "kept" : "rolled-back";
        {
            ServerStore::Transaction transaction(store, author->id);
            ASSERT_TRUE(store.SaveMaze(mazeId, author->id, "{}", "Title", 10));
            EXPECT_FALSE(lockFree()) << mazeId;
            EXPECT_TRUE(store.MazeById(mazeId)) << "the transaction reads its own write";
            if (commit)
            {
                EXPECT_TRUE(transaction.Commit());
            }
        }
        EXPECT_TRUE(lockFree()) << mazeId;
        EXPECT_EQ(store.MazeById(mazeId).has_value(), commit) << mazeId;
    }
    {
        ServerStore::Transaction nothing(store, author->id);
        EXPECT_TRUE(nothing.Commit());
    }
    // The connection goes on with the next transaction and with statements outside one.
    {
        ServerStore::Transaction transaction(store, author->id);
        ASSERT_TRUE(store.SaveMaze("after", author->id, "{}", "Title", 11));
        EXPECT_TRUE(transaction.Commit());
    }
    EXPECT_TRUE(store.MazeById("after"));
    EXPECT_TRUE(store.SaveMaze("outside", author->id, "{}", "Title", 12));
    EXPECT_TRUE(lockFree());
    PQfinish(other);
}
} // namespace Zanth::GameStoreTests
