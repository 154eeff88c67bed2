// What the server acknowledged outlives other processes on its SQLite file and a kill.
#include "Tools/BackendServer/BackendProtocol.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"
#include "Tools/BackendServer/Testing/RawClient.h"
#include "Tools/BackendServer/Testing/ServerProgram.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace Zanth::StoreDurabilityTests
{
namespace P = BackendProtocol;
using BackendJson::Value;
using Testing::RawClient;
using Testing::ServerProgram;

constexpr const char* kSecret = "durability-secret";

class Folder
{
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "backend-durability-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(m_path); }
    std::string File(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Mazes in a SQLite file read by this process (not the server's): -1 when it cannot be read.
int MazesIn(const std::string& file)
{
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM mazes WHERE author <> 0", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            count = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return count;
}

// The live backup the operator's guide gives, from another process; closing it is what used to cost
// the server every later write.
bool BackUp(const std::string& from, const std::string& to)
{
    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    bool done = false;
    if (sqlite3_open(from.c_str(), &source) == SQLITE_OK && sqlite3_open(to.c_str(), &copy) == SQLITE_OK)
        if (sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main"))
        {
            done = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            sqlite3_backup_finish(backup);
        }
    sqlite3_close(copy);
    sqlite3_close(source);
    return done;
}

TEST(BackendStoreDurability, WritesAfterAnotherProcessClosesTheFileSurviveAKill)
{
    Folder folder;
    std::ofstream(folder.File("secret")) << kSecret << "\n";
    const std::string database = folder.File("backend.sqlite");
    const std::vector<std::string> arguments{"--secret-file", folder.File("secret"), "--database", database, "--workers", "4"};
    auto program = std::make_unique<ServerProgram>(ZANTH_BACKEND_SERVER_EXE, arguments);
    ASSERT_NE(program->Port(), 0) << program->Printed();
    RawClient client;
    ASSERT_TRUE(client.Connect(program->Port()) && client.Handshake(kSecret));
    Value device = Value::MakeObject();
    device.Set("deviceId", Value("builder"));
    ASSERT_TRUE(client.Call("DeviceAuthenticationRequest", "login", device));
    // Every connection of the server has served before the other process comes.
    auto save = [&](int from, int to) {
        for (int i = from; i < to; ++i)
        {
            const std::string id = "m" + std::to_string(i);
            std::optional<Value> maze = BackendJson::Parse(R"({"title":"Kept","width":5,"height":5})");
            maze->Set("mazeId", Value(id));
            Value event = Value::MakeObject();
            event.Set("eventKey", Value("SaveMaze"));
            event.Set("maze", std::move(*maze));
            std::optional<Value> answer = client.Call("LogEventRequest", id, event);
            ASSERT_TRUE(answer && !answer->Find(P::Error)) << (answer ? BackendJson::Write(*answer) : client.ErrorMessage());
        }
    };
    save(0, 10);
    ASSERT_TRUE(BackUp(database, folder.File("copy.sqlite")));
    EXPECT_EQ(MazesIn(folder.File("copy.sqlite")), 10);
    save(10, 20);
    EXPECT_EQ(MazesIn(database), 20) << "another process sees the later writes";
    save(20, 30);
    program->Kill();
    program.reset();
    EXPECT_EQ(MazesIn(database), 30) << "every acknowledged maze is in the file after the kill";
    program = std::make_unique<ServerProgram>(ZANTH_BACKEND_SERVER_EXE, arguments);
    ASSERT_NE(program->Port(), 0) << program->Printed();
    EXPECT_EQ(program->Stop(), 0);
    EXPECT_EQ(MazesIn(database), 30);
}

// The store's connections take turns at writing, inside and outside transactions, and the log is
// moved into the file beside them, not in a commit: many large writers all land, and the file grows
// while the store is open.
TEST(BackendStoreDurability, ConcurrentWritersAllLandAndTheLogMovesIntoTheFile)
{
    Folder folder;
    const std::string database = folder.File("backend.sqlite");
    constexpr int Writers = 4, MazesEach = 40;
    {
        ServerStore store;
        std::string error;
        ASSERT_TRUE(store.Open(database, &error, Writers)) << error;
        std::optional<ServerStore::Player> author = store.CreatePlayer({}, {}, "Writer", "writer-device");
        ASSERT_TRUE(author);
        const std::uintmax_t fileBefore = std::filesystem::file_size(database);
        // About 60 KB a maze: far past the log's size at which it is moved into the file.
        const std::string text = R"({"title":"Large","pad":")" + std::string(60000, 'x') + R"("})";
        std::vector<std::thread> threads;
        std::atomic<int> stored{0};
        for (int w = 0; w < Writers; ++w)
            threads.emplace_back([&, w] {
                for (int i = 0; i < MazesEach; ++i)
                {
                    const std::string id = "w" + std::to_string(w) + "-" + std::to_string(i);
                    ServerStore::Transaction outer(store, author->id);
                    // A transaction inside one keeps the thread's connection and its turn.
                    ServerStore::Transaction inner(store, author->id);
                    const bool saved = store.SaveMaze(id, author->id, text, "Large", 1797465600 + i);
                    inner.Commit();
                    if (saved && outer.Commit())
                        ++stored;
                    // Outside a transaction, a write waits for the others' turns.
                    store.SetMazePublished(id, i % 2 == 0);
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(stored.load(), Writers * MazesEach);
        EXPECT_EQ(store.CountMazes(author->id, true), Writers * MazesEach / 2);
        // The checkpoint runs on a thread of its own: wait for it, without a clock in the check.
        bool moved = false;
        for (int i = 0; i < 2000 && !moved; ++i)
        {
            moved = std::filesystem::file_size(database) > fileBefore + (std::uintmax_t(1) << 20);
            if (!moved)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(moved) << "the log is moved into the file while the store is open";
    }
    EXPECT_EQ(MazesIn(database), Writers * MazesEach);
}
} // namespace Zanth::StoreDurabilityTests
