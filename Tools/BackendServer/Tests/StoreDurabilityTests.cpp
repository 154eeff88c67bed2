// What the server acknowledged outlives other processes on its SQLite file and a kill.
#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"
#include "Tools/BackendServer/Testing/RawClient.h"
#include "Tools/BackendServer/Testing/ServerProgram.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zanth::StoreDurabilityTests
{
namespace P = Corlith::BackendProtocol;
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

// A copy through SQLite's backup interface from another process, of a file nobody writes meanwhile;
// closing it is what used to cost the server every later write.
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

// Runs the server program with arguments to its end; its exit status (-1 when it did not exit).
int RunServerProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(ZANTH_BACKEND_SERVER_EXE)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// What a SQLite file's own check says ("ok" when sound).
std::string IntegrityOf(const std::string& file)
{
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return result;
}

// The server program's backup copies one snapshot while players write: it ends, the copy holds every
// maze stored before it began and is sound, its title index finds what its rows hold (after deleted
// rows, so rowids have gaps), it is its owner's alone, and an existing file is never written over.
TEST(BackendStoreDurability, ABackupFinishesWhilePlayersWrite)
{
    Folder folder;
    std::ofstream(folder.File("secret")) << kSecret << "\n";
    const std::string database = folder.File("backend.sqlite");
    ServerProgram program(ZANTH_BACKEND_SERVER_EXE, {"--secret-file", folder.File("secret"), "--database", database, "--workers", "4"});
    ASSERT_NE(program.Port(), 0) << program.Printed();
    auto event = [](const char* key, const std::string& mazeId, int pad) {
        Value call = Value::MakeObject();
        call.Set("eventKey", Value(key));
        if (std::string(key) == "SaveMaze")
        {
            std::optional<Value> maze = BackendJson::Parse(R"({"width":5,"height":5})");
            maze->Set("mazeId", Value(mazeId));
            maze->Set("title", Value("Kept " + mazeId));
            maze->Set("pad", Value(std::string(std::size_t(pad), 'p')));
            call.Set("maze", std::move(*maze));
        }
        else
            call.Set("mazeId", Value(mazeId));
        return call;
    };
    auto login = [&](RawClient& client, const std::string& device) {
        Value id = Value::MakeObject();
        id.Set("deviceId", Value(device));
        return client.Connect(program.Port()) && client.Handshake(kSecret) &&
               client.Call("DeviceAuthenticationRequest", "login", id).has_value();
    };
    RawClient first;
    ASSERT_TRUE(login(first, "first"));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(first.Call("LogEventRequest", "s" + std::to_string(i), event("SaveMaze", "f" + std::to_string(i), 100)));
    for (int i = 0; i < 20; i += 3)
        ASSERT_TRUE(first.Call("LogEventRequest", "d" + std::to_string(i), event("DeleteMaze", "f" + std::to_string(i), 0)));
    const int before = MazesIn(database);

    // Writers that go on until the backup has ended, saving over their mazes again and again.
    std::atomic<bool> writing{true};
    std::atomic<int> failures{0}, saves{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            RawClient client;
            if (!login(client, "writer-" + std::to_string(w)))
                return void(++failures);
            for (int i = 0; writing || i < 10; ++i)
            {
                std::optional<Value> answer = client.Call(
                    "LogEventRequest", "w" + std::to_string(i), event("SaveMaze", "w" + std::to_string(w) + "-" + std::to_string(i % 40), 60000));
                if (!answer || answer->Find(P::kError))
                    return void(++failures);
                ++saves;
            }
        });
    const std::string copy = folder.File("copy.sqlite");
    EXPECT_EQ(RunServerProgram({"--database", database, "--backup", copy}), 0);
    writing = false;
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(saves.load(), 20);

    EXPECT_EQ(IntegrityOf(copy), "ok");
    EXPECT_GE(MazesIn(copy), before);
    struct stat info{};
    ASSERT_EQ(stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    {
        ServerStore restored;
        std::string error;
        ASSERT_TRUE(restored.Open(copy, &error)) << error;
        for (int i = 1; i < 20; ++i)
        {
            ServerStore::MazeQuery query;
            query.author = query.viewer = restored.MazeAuthor("f1").value_or(-1);
            query.search = "Kept f" + std::to_string(i);
            bool listed = false;
            for (const ServerStore::Maze& maze : restored.Mazes(query))
                listed = listed || maze.mazeId == "f" + std::to_string(i);
            EXPECT_EQ(listed, i % 3 != 0) << query.search;
        }
    }
    EXPECT_NE(RunServerProgram({"--database", database, "--backup", copy}), 0) << "an existing file is kept";
    EXPECT_EQ(IntegrityOf(copy), "ok");
    EXPECT_NE(RunServerProgram({"--database", "postgresql:///none", "--backup", folder.File("pg.sqlite")}), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.File("pg.sqlite")));
}

// The log's upkeep never holds a write back behind a reader, nor on SQLite's own lock: beside a reader
// that keeps an old snapshot, the store is written far past the log's bound, every write landing
// though the store may not wait a moment for another process's lock (an emptying of the whole log
// that took that lock and waited for the reader failed every write meanwhile). Once the reader ends,
// writes go on, the log starts over and its file is cut back within the bound, and every maze reads
// back as last written.
TEST(BackendStoreDurability, WritesGoOnBesideAnOldReaderAndTheLogIsCutBackOnceItEnds)
{
    Folder folder;
    const std::string database = folder.File("backend.sqlite");
    const std::string log = database + "-wal";
    constexpr std::uintmax_t Cap = std::uintmax_t(64) << 20;
    // Saves over a few mazes again and again, each time all of it anew: the log grows, the file does not.
    constexpr int Mazes = 16;
    ServerStore store;
    std::string error;
    ASSERT_TRUE(store.Open(database, &error, 2, 0)) << error;
    std::optional<ServerStore::Player> author = store.CreatePlayer({}, {}, "Writer", "log-device");
    ASSERT_TRUE(author);
    auto text = [](int round, std::size_t pad) {
        return R"({"title":"Large","round":)" + std::to_string(round) + R"(,"pad":")" + std::string(pad, char('a' + round % 26)) + R"("})";
    };
    int rounds = 0;
    auto save = [&] {
        const int round = rounds++;
        return store.SaveMaze("m" + std::to_string(round % Mazes), author->id, text(round, 240000), "Large", 1797465600 + round);
    };
    for (int i = 0; i < Mazes; ++i)
        ASSERT_TRUE(save());
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM mazes", nullptr, nullptr, nullptr), SQLITE_OK);

    // Until the log is well past its bound, kept by the reader's snapshot.
    std::promise<void> written;
    int failures = 0;
    std::thread writer([&] {
        while (rounds < 4000 && std::filesystem::file_size(log) < Cap + (Cap >> 2))
            failures += save() ? 0 : 1;
        written.set_value();
    });
    // The bound only turns a write that waits for the reader into a failure rather than a hang.
    const bool wrote = written.get_future().wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    EXPECT_TRUE(wrote) << "a write waited for the reader to end";
    EXPECT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
    writer.join();
    EXPECT_EQ(failures, 0) << "writes the log's upkeep held back";
    EXPECT_GT(std::filesystem::file_size(log), Cap) << "the reader's snapshot keeps the log";

    // The log starts over on a thread of its own, which commits wake: small new mazes, until it has.
    int small = 0;
    bool cut = false;
    while (small < 2000 && !cut)
    {
        ASSERT_TRUE(store.SaveMaze("s" + std::to_string(small), author->id, text(small, 10), "Small", 1));
        ++small;
        cut = std::filesystem::file_size(log) <= Cap;
        if (!cut)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(cut) << std::filesystem::file_size(log) << " bytes of log";
    auto holds = [&](const std::string& mazeId, int round) {
        const std::optional<ServerStore::Maze> maze = store.MazeById(mazeId);
        return maze && maze->json.find(R"("round":)" + std::to_string(round) + ",") != std::string::npos;
    };
    for (int round = rounds - Mazes; round < rounds; ++round)
        EXPECT_TRUE(holds("m" + std::to_string(round % Mazes), round)) << "the last save of m" << round % Mazes;
    for (int i = 0; i < small; ++i)
        EXPECT_TRUE(holds("s" + std::to_string(i), i)) << "s" << i;
    EXPECT_EQ(MazesIn(database), Mazes + small);
}

// A server that logs far more than a pipe holds (a refused frame is a line each) goes on answering
// and stops when asked: the tests' program reads its output all along.
TEST(BackendStoreDurability, AServerThatLogsMuchIsNeverHeldByItsOutput)
{
    Folder folder;
    std::ofstream(folder.File("secret")) << kSecret << "\n";
    ServerProgram program(ZANTH_BACKEND_SERVER_EXE, {"--secret-file", folder.File("secret"), "--database", folder.File("log.sqlite")});
    ASSERT_NE(program.Port(), 0) << program.Printed();
    RawClient client;
    ASSERT_TRUE(client.Connect(program.Port()) && client.Handshake(kSecret)) << client.ErrorMessage();
    // Far past a pipe's 64 KiB of lines. A server held by its output would not stop either: killed.
    int answered = 0;
    while (answered < 2000 && client.Send("{\"unreadable\": " + std::to_string(answered)) && client.Read())
        ++answered;
    Value device = Value::MakeObject();
    device.Set("deviceId", Value("talker"));
    std::optional<Value> answer = answered == 2000 ? client.Call("DeviceAuthenticationRequest", "login", device) : std::nullopt;
    if (!answer)
        program.Kill();
    ASSERT_EQ(answered, 2000) << client.ErrorMessage();
    ASSERT_TRUE(answer) << client.ErrorMessage();
    EXPECT_FALSE(answer->Find(P::kError)) << BackendJson::Write(*answer);
    EXPECT_EQ(program.Stop(), 0);
    EXPECT_GT(program.Printed().size(), std::size_t(64) << 10);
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
            ASSERT_TRUE(answer && !answer->Find(P::kError)) << (answer ? BackendJson::Write(*answer) : client.ErrorMessage());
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
