// The scripted play session on the built data: the parts of PlaySessionScript.cpp, each in a player
// of its own (corlith_playsession, a child process at 320 x 480 on Mesa's software rasteriser),
// against one local backend server in this process. At the named steps the frame is compared with
// Classes/Tests/Data/play-session/<step>.png (ZANTH_UPDATE_REFERENCE=1 writes them again; look at
// each before committing) and the server's store is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/Tests/PlaySessionScript.h"
#include "Runtime/Textures/Testing/PictureFiles.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/FilePreferenceStore.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/GameEvents.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"

namespace
{
using Zanth::BackendServer;
using Zanth::ServerStore;

// The steps the session reaches now, part by part, in order. What lies beyond the last of them is
// blocked by something below the session; the test says what (see RunParts).
const std::vector<std::vector<std::string>> kReachedSteps = {
    {"start", "character", "look", "nickname", "welcome", "tutorial", "solved", "menu", "size", "newmaze", "path", "coin",
     "tested", "publishing", "published", "mine"},
    {"latest", "play", "won", "tip", "tipped"},
    {"inbox", "replay", "watched"},
    {"link", "levelup", "collect", "prizes", "missions", "shop", "hero", "replays", "friends", "ways", "findfriends",
     "found", "followed", "friendlist", "friend", "message", "messaged", "search", "home"},
};

using Zanth::BackendJson::Value;

Value Parsed(const std::string& text)
{
    std::optional<Value> value = Zanth::BackendJson::Parse(text);
    return value && value->IsObject() ? *value : Value::MakeObject();
}

std::size_t ListSize(const Value& object, std::string_view key)
{
    const Value* list = object.Find(key);
    return list && list->IsArray() ? list->Elements().size() : 0;
}

// How long each account's money log was when the part before ended (A is account 1, B account 2).
struct MoneyLogs
{
    std::size_t a = 0, b = 0;
};

MoneyLogs MoneyLogsOf(ServerStore& store) { return {store.MoneyLog(1).size(), store.MoneyLog(2).size()}; }

void CheckTipped(ServerStore& store, const MoneyLogs& before);
void CheckWatched(ServerStore& store, const MoneyLogs& before);
void CheckFollowedAndMessaged(ServerStore& store);
void CheckPublished(ServerStore& store);
void CheckTutorialSolved(ServerStore& store, std::int64_t player, const std::string& nickname, std::int64_t plays);

// A new player's look and nickname on the server once the character screen is left: the next head
// and body of the first series (both free) in the record, and the name the backend checked.
void CheckDressedAndNamed(ServerStore& store, std::int64_t player, const std::string& nickname)
{
    std::optional<ServerStore::Player> found = store.PlayerById(player);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->displayName, nickname);
    const Value record = Parsed(found->scriptData);
    EXPECT_EQ(record.GetString("head"), "fox") << found->scriptData;
    EXPECT_EQ(record.GetString("body"), "fox") << found->scriptData;
}

// What the store holds when a part ends after that step (its last, or the last before it was
// blocked); steps without an entry check their frame only. `before` holds the money logs as the part
// before left them.
void CheckStore(const std::string& step, ServerStore& store, const MoneyLogs& before = {})
{
    if (step == "tipped")
        CheckTipped(store, before);
    if (step == "watched")
        CheckWatched(store, before);
    if (step == "home")
        CheckFollowedAndMessaged(store);
    if (step == "mine")
        CheckPublished(store);
    if (step == "welcome")
        CheckDressedAndNamed(store, 1, "Ann");
    if (step == "character" || step == "look")
    {
        // A logged in by its new device: one account without a name yet, its first title and prize
        // in its record, and the welcome it sent itself in its inbox, stamped with its own id (the look
        // is sent when the screen is left).
        std::optional<ServerStore::Player> a = store.PlayerById(1);
        ASSERT_TRUE(a);
        EXPECT_FALSE(store.PlayerById(2));
        EXPECT_EQ(a->displayName, "");
        const Value record = Parsed(a->scriptData);
        EXPECT_EQ(record.GetString("title").rfind("Level 1 ", 0), 0u) << a->scriptData;
        EXPECT_EQ(ListSize(record, "unlockedPrizes"), 1u) << a->scriptData;
        const std::vector<std::string> inbox = store.Messages(a->id, 0, 10);
        ASSERT_EQ(inbox.size(), 1u);
        const Value message = Parsed(inbox[0]);
        const Value* data = message.Find("data");
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetString("fromUserId"), a->userId);
        EXPECT_EQ(data->GetString("buttonAction"), "");
    }
}


// The item types on the tile at (x, y) of a stored maze dictionary (tiles row by row from the bottom).
std::vector<std::string> ItemsAt(const Value& maze, std::int64_t x, std::int64_t y)
{
    std::vector<std::string> types;
    const Value* width = maze.Find("width");
    const Value* tiles = maze.Find("tiles");
    if (width == nullptr || !width->IsNumber() || tiles == nullptr || !tiles->IsArray())
        return types;
    const std::int64_t w = std::int64_t(width->AsNumber());
    const std::int64_t at = y * w + x;
    if (x < 0 || x >= w || y < 0 || at >= std::int64_t(tiles->Elements().size()))
        return types;
    const Value* items = tiles->Elements()[std::size_t(at)].Find("items");
    if (items != nullptr && items->IsArray())
        for (const Value& item : items->Elements())
            types.push_back(item.GetString("type"));
    return types;
}

// After A published: one maze of A's, published under its name and unplayed, and the only one of
// A's in the latest list; as stored, the hero's way from the start runs over no wall, the coin lies
// on it and the finish ends it.
void CheckPublished(ServerStore& store)
{
    CheckDressedAndNamed(store, 1, "Ann");
    std::optional<ServerStore::Player> a = store.PlayerById(1);
    ASSERT_TRUE(a);
    ServerStore::MazeQuery mine;
    mine.author = a->id;
    mine.count = 10;
    const std::vector<ServerStore::Maze> mazes = store.Mazes(mine);
    ASSERT_EQ(mazes.size(), 1u);
    EXPECT_TRUE(mazes[0].published);
    EXPECT_EQ(mazes[0].title, PlaySessionScript::kAuthorMazeTitle);
    EXPECT_EQ(mazes[0].plays, 0);
    ServerStore::MazeQuery latest;
    latest.publishedOnly = true;
    latest.count = 20;
    std::size_t ofA = 0;
    for (const ServerStore::Maze& maze : store.Mazes(latest))
        ofA += maze.author == a->id;
    EXPECT_EQ(ofA, 1u);

    // A list's rows carry no dictionary: the stored maze itself.
    const std::string json = store.MazeById(mazes[0].mazeId)->json;
    const Value maze = Parsed(json);
    std::int64_t x = -1, y = -1;
    for (std::int64_t ty = 0; ty < 64 && x < 0; ++ty)
        for (std::int64_t tx = 0; tx < 64 && x < 0; ++tx)
            for (const std::string& type : ItemsAt(maze, tx, ty))
                if (type == "start")
                    x = tx, y = ty;
    ASSERT_GE(x, 0) << json;
    const std::string_view route = PlaySessionScript::kAuthorRoute;
    for (std::size_t i = 0; i < route.size(); ++i)
    {
        x += route[i] == 'R' ? 1 : route[i] == 'L' ? -1 : 0;
        y += route[i] == 'U' ? 1 : route[i] == 'D' ? -1 : 0;
        SCOPED_TRACE("tile " + std::to_string(x) + "," + std::to_string(y));
        const std::vector<std::string> items = ItemsAt(maze, x, y);
        EXPECT_EQ(std::count(items.begin(), items.end(), "wall"), 0);
        if (int(i) + 1 == PlaySessionScript::kAuthorCoinStep)
        {
            EXPECT_EQ(items, std::vector<std::string>{"coin"});
        }
        if (i + 1 == route.size())
        {
            EXPECT_EQ(items, std::vector<std::string>{"finish"});
        }
    }
}

// After a new player's tutorial, and from then on: the look and name stay, the tutorial maze counts
// as solved in the record and as played by one more player, the solve's replay is kept as won, and
// the account's first pay-out was the tutorial's coins.
void CheckTutorialSolved(ServerStore& store, std::int64_t player, const std::string& nickname, std::int64_t plays)
{
    CheckDressedAndNamed(store, player, nickname);
    std::optional<ServerStore::Player> found = store.PlayerById(player);
    ASSERT_TRUE(found);
    const Value record = Parsed(found->scriptData);
    const Value* solved = record.Find("completedMazes");
    ASSERT_TRUE(solved && solved->IsArray()) << found->scriptData;
    ASSERT_FALSE(solved->Elements().empty()) << found->scriptData;
    EXPECT_EQ(solved->Elements()[0].AsString(), "tutorial");
    std::optional<ServerStore::Maze> tutorial = store.MazeById("tutorial");
    ASSERT_TRUE(tutorial);
    EXPECT_EQ(tutorial->plays, plays);
    const std::vector<ServerStore::Replay> replays = store.Replays("tutorial", 10);
    const auto own = std::find_if(replays.begin(), replays.end(),
                                  [&](const ServerStore::Replay& replay) { return replay.player == player; });
    ASSERT_NE(own, replays.end());
    EXPECT_EQ(own->result, 1);
    const std::vector<ServerStore::MoneyChange> paid = store.MoneyLog(player);
    ASSERT_FALSE(paid.empty());
    EXPECT_GT(paid.front().after, paid.front().before) << "the tutorial's coins";
}

// Money of the account, as its record holds it.
std::int64_t MoneyOf(ServerStore& store, std::int64_t player)
{
    std::optional<ServerStore::Player> found = store.PlayerById(player);
    const Value record = found ? Parsed(found->scriptData) : Value::MakeObject();
    const Value* money = record.Find("money");
    return money != nullptr && money->IsNumber() ? std::int64_t(money->AsNumber()) : -1;
}

// A's one published maze.
std::optional<ServerStore::Maze> PublishedMazeOf(ServerStore& store, std::int64_t author)
{
    ServerStore::MazeQuery query;
    query.author = author;
    query.publishedOnly = true;
    query.count = 10;
    const std::vector<ServerStore::Maze> mazes = store.Mazes(query);
    EXPECT_EQ(mazes.size(), 1u);
    return mazes.empty() ? std::nullopt : std::optional<ServerStore::Maze>(mazes[0]);
}

// A and B, A's published maze with the tip for A to collect, and the one replay on it, B's.
struct TippedMaze
{
    ServerStore::Player a, b;
    ServerStore::Maze maze;
    std::vector<ServerStore::Replay> replays;
};

std::optional<TippedMaze> TippedMazeOf(ServerStore& store)
{
    std::optional<ServerStore::Player> a = store.PlayerById(1), b = store.PlayerById(2);
    EXPECT_TRUE(a && b);
    const std::optional<ServerStore::Maze> maze = a ? PublishedMazeOf(store, a->id) : std::nullopt;
    if (!a || !b || !maze)
        return std::nullopt;
    EXPECT_EQ(maze->uncollectedCoins, 3);
    std::vector<ServerStore::Replay> replays = store.Replays(maze->mazeId, 10);
    EXPECT_EQ(replays.size(), 1u);
    if (replays.size() != 1)
        return std::nullopt;
    EXPECT_EQ(replays[0].player, b->id);
    return TippedMaze{*a, *b, *maze, std::move(replays)};
}

// After B's tip: A's maze counts B's play and holds the tip for A to collect, B's solve is recorded
// as won, A's inbox holds B's note with the replay's button (stamped with B as the sender), and B
// paid three of its coins while A's coins stayed as they were.
void CheckTipped(ServerStore& store, const MoneyLogs& before)
{
    const std::optional<TippedMaze> tipped = TippedMazeOf(store);
    ASSERT_TRUE(tipped);
    const ServerStore::Player *a = &tipped->a, *b = &tipped->b;
    const std::vector<ServerStore::Replay>& replays = tipped->replays;
    EXPECT_EQ(tipped->maze.plays, 1);
    EXPECT_EQ(replays[0].result, 1);
    const std::vector<std::string> inbox = store.Messages(a->id, 0, 10);
    ASSERT_FALSE(inbox.empty());
    const Value note = Parsed(inbox[0]);
    const Value* data = note.Find("data");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetString("buttonAction"), "watchReplay");
    EXPECT_EQ(data->GetString("fromUserId"), b->userId);
    EXPECT_EQ(data->GetString("title"), b->displayName);
    EXPECT_EQ(data->GetString("regardingId"), replays[0].replayId);
    // the maze's coin came in, then three coins went into the jar, one a press
    const std::vector<ServerStore::MoneyChange> paid = store.MoneyLog(b->id);
    ASSERT_GE(paid.size(), 4u);
    const std::size_t coin = paid.size() - 4;
    EXPECT_EQ(paid[coin].after, paid[coin].before + 1);
    for (std::size_t i = coin + 1; i < paid.size(); ++i)
        EXPECT_EQ(paid[i].after, paid[i].before - 1);
    EXPECT_EQ(MoneyOf(store, b->id), paid.back().after);
    EXPECT_EQ(store.MoneyLog(a->id).size(), before.a) << "the tip waits on the maze, not in A's purse";
}

// After A watched B's replay: watching records no solve of A's and pays nothing. A's maze still holds
// B's one replay (A's own solves of it, its test included, recorded none) and the tip A has not
// collected; neither account's coins moved since B tipped.
void CheckWatched(ServerStore& store, const MoneyLogs& before)
{
    const std::optional<TippedMaze> tipped = TippedMazeOf(store);
    ASSERT_TRUE(tipped);
    const ServerStore::Player *a = &tipped->a, *b = &tipped->b;
    EXPECT_EQ(store.MoneyLog(a->id).size(), before.a);
    EXPECT_EQ(store.MoneyLog(b->id).size(), before.b);
    for (const ServerStore::Player& player : {*a, *b})
    {
        const std::vector<ServerStore::MoneyChange> log = store.MoneyLog(player.id);
        if (!log.empty())
        {
            EXPECT_EQ(MoneyOf(store, player.id), log.back().after) << player.displayName;
        }
    }
}

// After A's round of the other screens: A follows B (and B nobody), and B's inbox holds A's message
// in quotes with a reply button, stamped with A as the sender.
void CheckFollowedAndMessaged(ServerStore& store)
{
    std::optional<ServerStore::Player> a = store.PlayerById(1), b = store.PlayerById(2);
    ASSERT_TRUE(a && b);
    const std::vector<ServerStore::Player> followed = store.Following(a->id);
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0].id, b->id);
    EXPECT_TRUE(store.Following(b->id).empty());
    const std::vector<std::string> inbox = store.Messages(b->id, 0, 10);
    ASSERT_FALSE(inbox.empty());
    const Value note = Parsed(inbox[0]);
    const Value* data = note.Find("data");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetString("messageText"), "\"" + std::string(PlaySessionScript::kFriendMessage) + "\"");
    EXPECT_EQ(data->GetString("buttonAction"), "reply");
    EXPECT_EQ(data->GetString("fromUserId"), a->userId);
    EXPECT_EQ(data->GetString("title"), a->displayName);
}

// What stood on the screen while a level loaded: the share of black pixels and how many were not.
struct ShownWhileLoading
{
    std::string scene;
    double black = 0;
    long long other = 0;
};

struct PartRun
{
    std::vector<std::string> steps;
    std::vector<ShownWhileLoading> loads;
    std::string blocked; // empty when the part ran to its end
    std::string output;
    int exitCode = -1;
};

class PlaySession : public ::testing::Test
{
protected:
    void SetUp() override { Prepare(); }

    // The program and its data against a new server with an empty store (the data names the server).
    void Prepare()
    {
        if (m_Server)
            m_Server->Stop();
        m_Server.reset();
        // Laid out as the player ships: the program beside the Data folder with the built-in resources.
        const std::string app = m_Folder.Path(("app" + m_Run).c_str());
        m_Program = app + "/corlith_playsession";
        m_Data = app + "/Data";
        ChildRun laidOut = RunCommand("mkdir -p " + app + " " + m_Folder.Path(("frames" + m_Run).c_str()) + " && (ln " +
                                      ZANTH_PLAYSESSION + " " + m_Program + " || cp " + ZANTH_PLAYSESSION + " " +
                                      m_Program + ")");
        ASSERT_EQ(laidOut.exitCode, 0) << laidOut.output;

        BackendServer::Options options;
        options.secret = "play-session-secret";
        options.databaseFile = m_Folder.Path(("backend" + m_Run + ".sqlite").c_str());
        options.log = [](const std::string&) {};
        options.record = true;
        options.clock = [] { return PlaySessionScript::kEpochSeconds; };
        m_Server = std::make_unique<BackendServer>(std::move(options));
        std::string error;
        ASSERT_TRUE(m_Server->Start(&error)) << error;
        Zanth::GameServer::Install(*m_Server, {});

        // The data's backend settings name this server, as scripts/run has them name the run's.
        ChildRun built = RunCommand("ZANTH_BACKEND_API_KEY=session ZANTH_BACKEND_SECRET=play-session-secret "
                                    "ZANTH_BACKEND_URL='" + m_Server->Url() + "{key}' ZANTH_ANALYTICS_PORT=" +
                                    std::to_string(m_Server->FilePort()) + " " + ZANTH_DATABUILDER + " " + m_Data);
        ASSERT_EQ(built.exitCode, 0) << built.output;
        ChildRun tutorial = RunCommand("cat " + app + "/tutorial.json");
        ASSERT_EQ(tutorial.exitCode, 0) << tutorial.output;
        ASSERT_TRUE(m_Server->SeedMaze("tutorial", tutorial.output));
    }

    void TearDown() override
    {
        if (m_Server)
            m_Server->Stop();
    }

    PartRun RunPart(std::string_view part, const std::string& user)
    {
        PartRun run;
        ChildRun child = RunCommand("env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 " + m_Program + " " + m_Data + " " +
                                    m_Folder.Path((user + m_Run).c_str()) + " " + std::string(part) + " " +
                                    m_Folder.Path(("frames" + m_Run).c_str()) + m_Switches);
        run.exitCode = child.exitCode;
        run.output = child.output;

        std::istringstream lines(child.output);
        for (std::string line; std::getline(lines, line);)
        {
            if (line.rfind("step ", 0) == 0)
                run.steps.push_back(line.substr(5));
            else if (line.rfind("blocked ", 0) == 0)
                run.blocked = line.substr(8);
            else if (line.rfind("loading ", 0) == 0)
            {
                ShownWhileLoading shown;
                std::istringstream fields(line.substr(8));
                std::string word;
                fields >> shown.scene >> word >> shown.black >> word >> shown.other;
                run.loads.push_back(shown);
            }
        }
        return run;
    }

    // The preferences file of the user folder as the player left it; empty when it is not there.
    std::string PreferencesFile(const std::string& user)
    {
        ChildRun found = RunCommand("find " + m_Folder.Path(user.c_str()) + " -name preferences.txt");
        return found.output.substr(0, found.output.find('\n'));
    }

    // The device preference of the user folder as the player left it; -1 when it is not there.
    int DevicePreference(const std::string& user, const char* key)
    {
        const std::string path = PreferencesFile(user);
        int32_t value = -1;
        if (!path.empty())
            FilePreferenceStore(path).GetInt(EngineString(key), value);
        return value;
    }

    // The step's frame against its reference: a few pixels may round differently.
    void CompareStep(const std::string& step)
    {
        SCOPED_TRACE("step " + step);
        const std::string frame = m_Folder.Path(("frames/" + step + ".png").c_str());
        const std::string reference = std::string(ZANTH_TEST_DATA_DIR) + "/play-session/" + step + ".png";
        if (std::getenv("ZANTH_UPDATE_REFERENCE") != nullptr)
        {
            ChildRun copied = RunCommand("mkdir -p '" + std::string(ZANTH_TEST_DATA_DIR) + "/play-session' && cp " +
                                         frame + " '" + reference + "'");
            ASSERT_EQ(copied.exitCode, 0) << copied.output;
        }
        const Picture shown = ReadPNG(frame);
        ASSERT_EQ(shown.width, PlaySessionScript::kWidth);
        ASSERT_EQ(shown.height, PlaySessionScript::kHeight);
        const Picture expected = ReadPNG(reference);
        ASSERT_EQ(expected.width, shown.width) << "no reference picture at " << reference;
        EXPECT_LE(CountDifferent(shown, expected, 8), shown.width * shown.height / 200) << reference;
    }

    TemporaryFolder m_Folder;
    // A second run of the session keeps its own folders; its switches follow the program's arguments.
    std::string m_Run;
    std::string m_Switches;
    std::string m_Program;
    std::string m_Data;
    std::unique_ptr<BackendServer> m_Server;
};

TEST_F(PlaySession, TwoAccountsBuildPlayAndWatchAMaze)
{
    // A on a new device, B in a user folder of its own, then A again, twice.
    const std::string users[] = {"userA", "userB", "userA", "userA"};
    std::string blockedAt;
    MoneyLogs moneyLogs;
    for (std::size_t i = 0; i < std::size(PlaySessionScript::kParts) && blockedAt.empty(); ++i)
    {
        const std::string_view part = PlaySessionScript::kParts[i];
        SCOPED_TRACE("part " + std::string(part));
        const PartRun run = RunPart(part, users[i]);
        if (std::getenv("PLAY_SESSION_DUMP") != nullptr)
            std::cout << run.output;
        EXPECT_EQ(run.steps, kReachedSteps[i]) << run.output;
        // every picture the screens ask for is in the built data
        EXPECT_EQ(run.output.find("No sprite is named"), std::string::npos) << run.output;
        for (const std::string& step : run.steps)
            CompareStep(step);
        // Every scene change shows its cover while the next scene loads: the frame before the load is
        // the complete black panel, with its label where the change has one (the player's first scene
        // loads behind the launch).
        EXPECT_GT(run.loads.size(), 2u) << run.output;
        std::size_t labelled = 0;
        for (std::size_t load = 1; load < run.loads.size(); ++load)
        {
            EXPECT_GE(run.loads[load].black, 0.99) << "while " << run.loads[load].scene << " loaded";
            labelled += run.loads[load].other > 0;
        }
        if (part == "author")
        {
            EXPECT_GT(labelled, 0u) << "no labelled cover: " << run.output;
        }
        m_Server->WithStore([&](ServerStore& store) {
            if (!run.steps.empty())
                CheckStore(run.steps.back(), store, moneyLogs);
            moneyLogs = MoneyLogsOf(store);
        });
        // A new device's steps leave their mark whatever the part goes on to; the solved tutorial is
        // also kept on the device, so the next start skips it. B's first frame comes after them.
        const bool newDevice = part == "author" ? std::find(run.steps.begin(), run.steps.end(), "menu") != run.steps.end()
                                                : part == "player" && !run.steps.empty();
        if (newDevice)
        {
            const std::int64_t player = part == "author" ? 1 : 2;
            m_Server->WithStore([&](ServerStore& store) {
                CheckTutorialSolved(store, player, part == "author" ? "Ann" : "Bob", player);
            });
            EXPECT_EQ(DevicePreference(users[i], "tutorialCompleted"), 1);
        }
        if (!run.blocked.empty())
        {
            EXPECT_EQ(run.exitCode, 3) << run.output;
            blockedAt = std::string(part) + ", " + run.blocked;
        }

        else
            EXPECT_EQ(run.exitCode, 0) << run.output;
    }
    // The usage analytics of the session reached the server: each device sent its start (the first
    // run's events once a later run had the configuration), none of them refused.
    std::set<std::string> startedUsers;
    for (const ServerStore::AnalyticsEvent& event : m_Server->AnalyticsEvents())
        if (event.type == "appStart")
            startedUsers.insert(event.userId);
    EXPECT_EQ(startedUsers.size(), 2u) << "devices whose start reached the server";
    for (const BackendServer::AnalyticsRequest& request : m_Server->AnalyticsRequests())
        EXPECT_LT(request.status, 400) << request.method << " " << request.target;
    // A user folder that ran before starts on other counts, where the main menu asks its questions
    // before Begin goes on: the link question on the third start, whether the game is enjoyed on the
    // seventh. The walk to a new maze answers them and gets there.
    for (const int launches : {2, 6})
    {
        if (!blockedAt.empty())
            break;
        SCOPED_TRACE("start " + std::to_string(launches + 1));
        const std::string preferences = PreferencesFile("userA");
        ASSERT_FALSE(preferences.empty());
        FilePreferenceStore store(preferences);
        store.SetInt(EngineString("launchCount"), launches);
        store.SetInt(EngineString("enjoyQuestionAsked"), 0);
        store.Sync();
        ChildRun child = RunCommand("env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 " + m_Program + " " + m_Data + " " +
                                    m_Folder.Path("userA") + " screen build10 320 480 headless 1");
        EXPECT_EQ(child.exitCode, 0) << child.output;
        EXPECT_NE(child.output.find("screen build10"), std::string::npos) << child.output;
    }
    if (!blockedAt.empty())
    {
        // Not a failure while the steps above hold: the session is as far as what lies below it goes.
        RecordProperty("blocked", blockedAt);
        std::cout << "The play session stops at part " << blockedAt << "\n";
    }
}
} // namespace

namespace
{
// The whole session again with the device on a render thread: every part reaches the same steps and every
// step's frame is the direct run's, pixel for pixel.
TEST_F(PlaySession, ThreadedRenderingDrawsEveryFrameOfTheSessionAsDirect)
{
    const std::string users[] = {"userA", "userB", "userA", "userA"};
    std::vector<std::vector<std::string>> steps[2];
    for (const char* run : {"", "-threaded"})
    {
        m_Run = run;
        m_Switches = m_Run.empty() ? "" : " -threadedRendering";
        if (!m_Run.empty())
            Prepare();
        for (std::size_t i = 0; i < std::size(PlaySessionScript::kParts); ++i)
        {
            SCOPED_TRACE("part " + std::string(PlaySessionScript::kParts[i]) + run);
            const PartRun part = RunPart(PlaySessionScript::kParts[i], users[i]);
            EXPECT_EQ(part.steps, kReachedSteps[i]) << part.output;
            steps[m_Run.empty() ? 0 : 1].push_back(part.steps);
        }
    }
    ASSERT_EQ(steps[1], steps[0]);
    for (const std::vector<std::string>& part : steps[0])
        for (const std::string& step : part)
        {
            SCOPED_TRACE("step " + step);
            const Picture direct = ReadPNG(m_Folder.Path(("frames/" + step + ".png").c_str()));
            const Picture threaded = ReadPNG(m_Folder.Path(("frames-threaded/" + step + ".png").c_str()));
            ASSERT_EQ(direct.width, PlaySessionScript::kWidth);
            EXPECT_EQ(CountDifferent(threaded, direct, 0), 0);
        }
}
} // namespace
