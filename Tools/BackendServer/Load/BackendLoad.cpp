// zanth-backend-load: starts the backend server program (one or several processes on one database) and
// runs sessions against it: handshake, device login, then a loop of SaveMaze, GetMazes, GetMaze,
// SaveReplay and the inbox for a given time. The mazes are the game's own: the data builder's tutorial,
// and every eighth a large maze at the item limits. Prints events per second, p50/p90/p99 per event, and the
// servers' memory and descriptors before and after. Flooding sessions from another address may search
// beside them, as expensively as a client may.
#include "Game/Wire/BackendProtocol.h"
#include "Game/Wire/MazeLimits.h"
#include "Tools/BackendServer/GameEvents.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"
#include "Tools/DataBuilder/Corlith/CorlithData.h"
#include "Tools/BackendServer/Testing/PostgresServer.h"
#include "Tools/BackendServer/Testing/RawClient.h"
#include "Tools/BackendServer/Testing/ServerProgram.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
using Zanth::BackendJson::Value;
using Zanth::Testing::RawClient;
using Clock = std::chrono::steady_clock;
namespace P = Corlith::BackendProtocol;
using RequestType = P::RequestType;

constexpr const char* kSecret = "load-secret";

struct Settings
{
    std::string server;
    int sessions = 50;
    double seconds = 10;
    int preload = 0; // mazes stored before the run
    bool postgres = false; // a PostgreSQL server of its own instead of a SQLite file
    std::string databaseUri; // an existing PostgreSQL database instead, used as it is
    int servers = 1;
    std::string cpus; // the processors the servers are pinned to (taskset), empty: any
    std::string databaseCpus; // the processors of the PostgreSQL cluster, empty: the load program's own
    int workers = 0;  // each server's --workers, 0: its default
    int flood = 0;    // further sessions from another address that only search, as expensively as allowed
    std::string floodSearch = "qzxj"; // what they search: by default a text no title holds
    double rate = 0;  // events a second offered across the sessions, 0: each session sends as soon as answered
    std::string sqliteFile; // an existing SQLite file to run on (a copy of a preloaded one), empty: a fresh one
    int preloadMatching = 0; // the oldest this many preloaded titles hold the flood's search text
    int floodRounds = 0; // > 0: rounds of a window without the flood then one with it, the sessions' median of each
};

struct Results
{
    std::mutex mutex;
    std::map<std::string, std::vector<double>> millis; // per event
    std::atomic<long> failures{0};
    std::atomic<int> connected{0};
};

// The game's tutorial maze dictionary, and a 16 x 16 maze holding as many items as a maze may.
const Value& TutorialMaze()
{
    static const Value maze = [] {
        std::optional<Value> parsed = Zanth::BackendJson::Parse(CorlithData::TutorialMazeJson());
        return parsed && parsed->IsObject() ? *parsed : Value::MakeObject();
    }();
    return maze;
}

const Value& LargeMaze()
{
    static const Value maze = [] {
        namespace L = Corlith::MazeLimits;
        Value out = Value::MakeObject();
        out.Set("version", Value(1));
        out.Set("theme", Value("starterTheme"));
        out.Set("width", Value(L::kMaxGridSide));
        out.Set("height", Value(L::kMaxGridSide));
        const char* types[] = {"wall", "coin", "wanderer", "crate", "bell", "ice", "mud", "signpost"};
        const int perTile = L::kMaxItemsPerMaze / (L::kMaxGridSide * L::kMaxGridSide);
        Value tiles = Value::MakeArray();
        int id = 0;
        for (int tile = 0; tile < L::kMaxGridSide * L::kMaxGridSide; ++tile)
        {
            Value items = Value::MakeArray();
            for (int i = 0; i < perTile; ++i)
            {
                Value item = Value::MakeObject();
                item.Set("type", Value(types[(tile + i) % 8]));
                item.Set("id", Value(id++));
                items.Append(std::move(item));
            }
            Value entry = Value::MakeObject();
            entry.Set("items", std::move(items));
            if (tile % 16 == 0)
                entry.Set("hint", Value(std::string(L::kMaxHintLength, 'h')));
            tiles.Append(std::move(entry));
        }
        out.Set("tiles", std::move(tiles));
        return out;
    }();
    return maze;
}

// One of the game's mazes under its own id and title.
Value GameMaze(const std::string& mazeId, const std::string& title, bool large)
{
    Value maze = large ? LargeMaze() : TutorialMaze();
    maze.Set("mazeId", Value(mazeId));
    maze.Set("title", Value(title));
    return maze;
}

Value Event(const char* key)
{
    Value event = Value::MakeObject();
    event.Set("eventKey", Value(key));
    return event;
}

// The costliest list a client may ask for: a title search (by default one that matches nothing), the
// popular order, the furthest page.
Value FloodSearch(const std::string& search)
{
    Value list = Event("GetMazes");
    list.Set("publishedOnly", Value("1"));
    list.Set("byPopularity", Value("1"));
    list.Set("search", Value(search));
    list.Set("skip", Value(Zanth::GameServer::MaxMazeSkip));
    return list;
}

// Events of a flooding session are kept under this prefix, apart from the others; a paced event's time
// from its send to its whole answer under the second; the sessions' lateness waking for a due event
// under the third.
constexpr std::string_view kFloodPrefix = "flood ";
constexpr std::string_view kSentPrefix = "sent ";
constexpr std::string_view kWakePrefix = "woke late";

// Connects the session (a flooding one from another loopback address), shakes hands and logs its device
// in; false, counted as a failure, when any of it fails.
bool StartSession(RawClient& client, int index, bool flooding, const std::vector<std::uint16_t>& ports, Results& results)
{
    if (flooding)
        client.ConnectFrom("127.0.0.2");
    if (!client.Connect(ports[std::size_t(index) % ports.size()]) || !client.Handshake(kSecret))
    {
        ++results.failures;
        return false;
    }
    Value login = Value::MakeObject();
    login.Set(P::kDeviceId, Value("load-device-" + std::to_string(index)));
    std::optional<Value> player = client.Call(std::string(P::NameOf(RequestType::DeviceAuthenticationRequest)), "login", login);
    if (!player || player->Find("error"))
    {
        ++results.failures;
        return false;
    }
    return true;
}

// A flooding session: the costliest search, again and again until the end.
void Flood(RawClient& client, const Settings& settings, Clock::time_point end, Results& results)
{
    std::vector<double> searches;
    for (long sequence = 0; Clock::now() < end; ++sequence)
    {
        const auto before = Clock::now();
        std::optional<Value> answer = client.Call(std::string(P::NameOf(RequestType::LogEventRequest)),
                                                  "f" + std::to_string(sequence), FloodSearch(settings.floodSearch));
        if (!answer || answer->Find("error"))
            ++results.failures;
        searches.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
    client.Close();
    std::lock_guard lock(results.mutex);
    std::vector<double>& all = results.millis[std::string(kFloodPrefix) + "GetMazes"];
    all.insert(all.end(), searches.begin(), searches.end());
}

// A playing session's events and their times. Paced, each session's events fall due one interval apart
// (the sessions staggered across it), and an event's time runs from when it was due: an answer that comes
// late delays the next send, and that delay is counted in the next event, not hidden.
class SessionEvents
{
public:
    SessionEvents(RawClient& client, int index, const Settings& settings, Clock::time_point end, Results& results)
        : m_Client(client), m_End(end), m_Results(results), m_Paced(settings.rate > 0),
          m_Interval(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(m_Paced ? double(settings.sessions) / settings.rate : 0))),
          m_Due(Clock::now() + m_Interval * index / std::max(1, settings.sessions))
    {
    }
    bool Paced() const { return m_Paced; }
    // Whether the session goes on: before the end, and with an event still due before it when paced.
    bool GoesOn() const { return Clock::now() < m_End && (!m_Paced || m_Due < m_End); }

    void Send(RequestType type, const std::string& id, Value attributes, const char* name)
    {
        Clock::time_point before = Clock::now();
        if (m_Paced)
        {
            if (m_Due >= m_End)
                return;
            // How late this thread woke for an event it waited for: the load program's own share of a
            // paced time (its threads share the cores they run on), not the server's.
            const Clock::time_point waitFrom = std::max(before, m_Due);
            std::this_thread::sleep_until(m_Due);
            m_Mine[std::string(kWakePrefix)].push_back(Millis(Clock::now() - waitFrom));
            before = m_Due;
            m_Due += m_Interval;
        }
        const Clock::time_point sent = Clock::now();
        std::optional<Value> answer = m_Client.Call(std::string(P::NameOf(type)), id, std::move(attributes));
        if (!answer || answer->Find("error"))
        {
            if (++m_Results.failures <= 3)
                std::fprintf(stderr, "%s failed: %s\n", name,
                             answer ? Zanth::BackendJson::Write(*answer).c_str() : m_Client.ErrorMessage().c_str());
        }
        const Clock::time_point answered = Clock::now();
        m_Mine[name].push_back(Millis(answered - before));
        if (m_Paced)
            m_Mine[std::string(kSentPrefix) + name].push_back(Millis(answered - sent));
    }
    // A game event, numbered in the session's order.
    void Event(const char* name, Value attributes)
    {
        Send(RequestType::LogEventRequest, "e" + std::to_string(m_Sequence++), std::move(attributes), name);
    }
    void Request(RequestType type, Value attributes, const char* name)
    {
        Send(type, "l" + std::to_string(m_Sequence++), std::move(attributes), name);
    }
    // The session's times into the results.
    void Finish()
    {
        m_Client.Close();
        std::lock_guard lock(m_Results.mutex);
        for (auto& [name, list] : m_Mine)
            m_Results.millis[name].insert(m_Results.millis[name].end(), list.begin(), list.end());
    }

private:
    static double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

    RawClient& m_Client;
    Clock::time_point m_End;
    Results& m_Results;
    bool m_Paced;
    Clock::duration m_Interval;
    Clock::time_point m_Due;
    std::map<std::string, std::vector<double>> m_Mine;
    long m_Sequence = 0;
};

// A playing session's rounds until the end: a maze saved, the list, the maze, a replay while the player
// may keep one more of it, and the inbox.
void PlayRounds(SessionEvents& events, int index)
{
    // Paced sessions would stay in step and all send the large maze at once; each starts at its own
    // place in the eight rounds instead. A later window of the same session goes on where the last
    // ended, so that its replay ids are new and a maze's replays stay within what a player keeps.
    static std::mutex resumeMutex;
    static std::map<int, int> resume;
    int round = events.Paced() ? index % 8 : 0;
    {
        std::lock_guard lock(resumeMutex);
        if (const auto it = resume.find(index); it != resume.end())
            round = it->second;
    }
    while (events.GoesOn())
    {
        const std::string mazeId = "load-" + std::to_string(index) + "-" + std::to_string(round % 8);
        Value save = Event("SaveMaze");
        save.Set("maze", GameMaze(mazeId, "Load " + std::to_string(round % 100), round % 8 == 7));
        events.Event("SaveMaze", std::move(save));
        Value list = Event("GetMazes");
        list.Set("publishedOnly", Value("1"));
        events.Event("GetMazes", std::move(list));
        Value get = Event("GetMaze");
        get.Set("mazeId", Value(mazeId));
        events.Event("GetMaze", std::move(get));
        // A player keeps only so many replays of one maze.
        if (round / 8 < Zanth::GameServer::MaxReplaysPerMaze)
        {
            Value replay = Event("SaveReplay");
            Value recording = Value::MakeObject();
            // The run's process in the id: a copy of a store that a run wrote holds that run's replays.
            recording.Set("replayId", Value("r-" + std::to_string(getpid()) + "-" + std::to_string(index) + "-" + std::to_string(round)));
            recording.Set("mazeId", Value(mazeId));
            recording.Set("result", Value(1));
            replay.Set("replay", std::move(recording));
            events.Event("SaveReplay", std::move(replay));
        }
        Value inbox = Value::MakeObject();
        inbox.Set(P::kEntryCount, Value(20));
        events.Request(RequestType::ListMessageRequest, std::move(inbox), "ListMessage");
        ++round;
    }
    std::lock_guard lock(resumeMutex);
    resume[index] = round;
}

// One session's whole life; nothing but a failure counted when it could not start. A flooding one only
// searches.
void RunSession(int index, bool flooding, const Settings& settings, std::vector<std::uint16_t> ports,
                Clock::time_point start, Clock::time_point end, Results& results, std::vector<double>& connectMillis)
{
    RawClient client;
    if (!StartSession(client, index, flooding, ports, results))
        return;
    connectMillis[std::size_t(index)] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ++results.connected;
    if (flooding)
    {
        Flood(client, settings, end, results);
        return;
    }
    SessionEvents events(client, index, settings, end, results);
    PlayRounds(events, index);
    events.Finish();
}

double Percentile(std::vector<double>& values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

// Stores mazes ahead of the run, published, straight into the database in one transaction.
bool Preload(const std::string& database, int count, int matching, const std::string& matchingText)
{
    Zanth::ServerStore store;
    std::string error;
    if (!store.Open(database, &error, 1))
    {
        std::fprintf(stderr, "preload: %s\n", error.c_str());
        return false;
    }
    std::optional<Zanth::ServerStore::Player> author = store.CreatePlayer({}, {}, "Preloader", "load-preloader");
    if (!author)
        return false;
    {
        Zanth::ServerStore::Transaction transaction(store);
        for (int i = 0; i < count; ++i)
        {
            const std::string mazeId = "pre-" + std::to_string(i);
            const std::string title = (i < matching ? matchingText + " " : std::string("Stored ")) + std::to_string(i % 1000);
            const Value maze = GameMaze(mazeId, title, i % 8 == 7);
            if (!store.SaveMaze(mazeId, author->id, Zanth::BackendJson::Write(maze), title, 1797465600 + i) ||
                !store.SetMazePublished(mazeId, true))
                return false;
        }
        if (!transaction.Commit())
            return false;
    }
    // What a server that has run a while finds: the bulk write moved from the log into the file (else
    // the first commits of the run copy it there), and the planner's statistics.
    if (!store.Settle(&error))
    {
        std::fprintf(stderr, "preload: %s\n", error.c_str());
        return false;
    }
    return true;
}
// Reads the command line into settings; the exit status when the program ends here.
std::optional<int> ParseSettings(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string arg = argv[i];
        if (arg == "--server")
            settings.server = argv[i + 1];
        else if (arg == "--sessions")
            settings.sessions = std::max(0, std::atoi(argv[i + 1])); // 0: only preloads (and floods)
        else if (arg == "--seconds")
            settings.seconds = std::max(0.1, std::atof(argv[i + 1]));
        else if (arg == "--preload")
            settings.preload = std::max(0, std::atoi(argv[i + 1]));
        else if (arg == "--database" && std::string_view(argv[i + 1]) == "postgresql")
            settings.postgres = true;
        else if (arg == "--database" && std::string_view(argv[i + 1]) == "sqlite")
            settings.postgres = false;
        else if (arg == "--database" && (std::string_view(argv[i + 1]).starts_with("postgresql://") ||
                                         std::string_view(argv[i + 1]).starts_with("postgres://")))
            settings.postgres = true, settings.databaseUri = argv[i + 1];
        else if (arg == "--servers")
            settings.servers = std::clamp(std::atoi(argv[i + 1]), 1, 16);
        else if (arg == "--cpus")
            settings.cpus = argv[i + 1];
        else if (arg == "--database-cpus")
            settings.databaseCpus = argv[i + 1];
        else if (arg == "--workers")
            settings.workers = std::clamp(std::atoi(argv[i + 1]), 1, 256);
        else if (arg == "--flood")
            settings.flood = std::clamp(std::atoi(argv[i + 1]), 0, 256);
        else if (arg == "--flood-search")
            settings.floodSearch = argv[i + 1];
        else if (arg == "--sqlite")
            settings.sqliteFile = argv[i + 1];
        else if (arg == "--preload-matching")
            settings.preloadMatching = std::max(0, std::atoi(argv[i + 1]));
        else if (arg == "--flood-rounds")
            settings.floodRounds = std::clamp(std::atoi(argv[i + 1]), 0, 100);
        else if (arg == "--rate")
            settings.rate = std::clamp(std::atof(argv[i + 1]), 0.0, 1e6);
        else
        {
            std::fprintf(stderr, "usage: zanth-backend-load --server EXE [--sessions N] [--seconds T] [--preload MAZES]\n"
                                 "       [--database sqlite|postgresql|URI] [--servers N] [--cpus LIST] [--workers N] [--flood N]\n"
                                 "       [--rate EVENTS_PER_SECOND] [--database-cpus LIST] [--sqlite FILE] [--flood-search TEXT]\n"
                                 "       [--preload-matching MAZES] [--flood-rounds N]\n");
            return 2;
        }
    }
    if (settings.server.empty())
    {
        std::fprintf(stderr, "--server names the backend server program\n");
        return 2;
    }
    return std::nullopt;
}

// Starts the servers on database, their ports into ports; false (said why) when one does not start.
bool StartServers(const Settings& settings, const std::string& folder, const std::string& database,
                  std::vector<std::unique_ptr<Zanth::Testing::ServerProgram>>& servers, std::vector<std::uint16_t>& ports)
{
    for (int i = 0; i < settings.servers; ++i)
    {
        std::vector<std::string> arguments{"--secret-file", folder + "/secret", "--database", database,
                                           "--max-connections-per-address", std::to_string(settings.sessions + 16),
                                           "--max-new-accounts-per-address",
                                           std::to_string(std::max(settings.sessions, settings.flood) + 16)};
        if (settings.workers > 0)
            arguments.insert(arguments.end(), {"--workers", std::to_string(settings.workers)});
        std::string program = settings.server;
        if (!settings.cpus.empty())
        {
            arguments.insert(arguments.begin(), {"-c", settings.cpus, settings.server});
            program = "/usr/bin/taskset";
        }
        servers.push_back(std::make_unique<Zanth::Testing::ServerProgram>(program, arguments));
        if (servers.back()->Port() == 0)
        {
            std::fprintf(stderr, "the server did not start:\n%s\n", servers.back()->Printed().c_str());
            return false;
        }
        ports.push_back(servers.back()->Port());
    }
    return true;
}

// One window of the sessions (and flooding ones) until they end; the time it took.
double RunWindow(const Settings& settings, int flood, const std::vector<std::uint16_t>& ports, Results& results,
                 std::vector<double>& connectMillis)
{
    const int everyone = settings.sessions + flood;
    connectMillis.assign(std::size_t(everyone), -1);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.seconds));
    std::vector<std::thread> threads;
    for (int i = 0; i < everyone; ++i)
        threads.emplace_back(RunSession, i, i >= settings.sessions, std::cref(settings), ports, start, end,
                             std::ref(results), std::ref(connectMillis));
    for (std::thread& thread : threads)
        thread.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The largest size the SQLite file's log reaches while it lives, sampled every few milliseconds.
class LogWatch
{
public:
    explicit LogWatch(std::string log) : m_log(std::move(log))
    {
        if (!m_log.empty())
            m_thread = std::thread([this] {
                while (!m_stop)
                {
                    std::error_code error;
                    const std::uintmax_t size = std::filesystem::file_size(m_log, error);
                    if (!error)
                        m_peak = std::max<std::uintmax_t>(m_peak, size);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
    }
    ~LogWatch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    double PeakMegabytes() const { return double(m_peak.load()) / double(1 << 20); }

private:
    std::string m_log;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uintmax_t> m_peak{0};
    std::thread m_thread;
};

// Rounds of a window of the playing sessions alone, then one beside the flood: the sessions' median of
// each, and the flood's; false when an event failed.
bool CompareFlood(const Settings& settings, const std::vector<std::uint16_t>& ports)
{
    std::printf("%d sessions, %d flooding from another address searching \"%s\", %d mazes stored before (%s); "
                "%d rounds of %.1f s alone and %.1f s beside the flood\n",
                settings.sessions, settings.flood, settings.floodSearch.c_str(), settings.preload,
                settings.postgres ? "PostgreSQL" : "SQLite", settings.floodRounds, settings.seconds, settings.seconds);
    bool ok = true;
    auto median = [](const Results& results, bool flood) {
        std::vector<double> all;
        for (const auto& [name, list] : results.millis)
            if (name.starts_with(kFloodPrefix) == flood && !name.starts_with(kSentPrefix) && !name.starts_with(kWakePrefix))
                all.insert(all.end(), list.begin(), list.end());
        return Percentile(all, 0.5);
    };
    for (int round = 0; round < settings.floodRounds; ++round)
    {
        std::vector<double> connectMillis;
        Results alone, beside;
        RunWindow(settings, 0, ports, alone, connectMillis);
        RunWindow(settings, settings.flood, ports, beside, connectMillis);
        std::printf("round %d: alone p50 %.3f ms, beside the flood p50 %.3f ms, the flood's search p50 %.3f ms\n", round,
                    median(alone, false), median(beside, false), median(beside, true));
        ok = ok && alone.failures == 0 && beside.failures == 0;
    }
    return ok;
}

// Runs the sessions against the servers and prints what they saw; false when one failed or never connected.
// cluster: the PostgreSQL server of the run's own, whose processor time is counted too.
bool RunAndReport(const Settings& settings, const std::vector<std::unique_ptr<Zanth::Testing::ServerProgram>>& servers,
                  const std::vector<std::uint16_t>& ports, const Zanth::Testing::PostgresServer* cluster,
                  const std::string& database)
{
    auto serversMillis = [&] {
        double sum = 0;
        for (const auto& server : servers)
            sum += std::max(0.0, server->ProcessorMillis());
        return sum;
    };
    auto clusterMillis = [&] { return cluster ? cluster->ProcessorMillis() : -1.0; };
    auto memory = [&] {
        long sum = 0;
        for (const auto& server : servers)
            sum += server->ResidentBytes();
        return sum;
    };
    auto descriptors = [&] {
        long sum = 0;
        for (const auto& server : servers)
            sum += server->OpenDescriptors();
        return sum;
    };
    const long memoryBefore = memory(), descriptorsBefore = descriptors();
    const double serversBefore = serversMillis(), clusterBefore = clusterMillis();
    Results results;
    const int everyone = settings.sessions + settings.flood;
    std::vector<double> connectMillis;
    std::optional<LogWatch> logWatch;
    if (!settings.postgres)
        logWatch.emplace(database + "-wal");
    const double elapsed = RunWindow(settings, settings.flood, ports, results, connectMillis);
    const double logPeak = logWatch ? logWatch->PeakMegabytes() : 0;
    logWatch.reset();
    const double serversUsed = serversMillis() - serversBefore, clusterUsed = clusterMillis() - clusterBefore;
    // Closed sessions are let go by the server once it reads their close.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long memoryAfter = memory(), descriptorsAfter = descriptors();
    long events = 0;
    std::printf("%d sessions for %.1f s on %d server process%s (%s), %d mazes stored before", settings.sessions,
                settings.seconds, settings.servers, settings.servers > 1 ? "es" : "",
                settings.postgres ? "PostgreSQL" : "SQLite", settings.preload);
    if (!settings.sqliteFile.empty())
        std::printf(" into %s and what it held", settings.sqliteFile.c_str());
    if (settings.flood > 0)
        std::printf(", %d flooding sessions from another address (not counted in the events)", settings.flood);
    if (settings.rate > 0)
        std::printf("\npaced: %.0f events/s offered; each time runs from when the event was due, not from its send "
                    "(\"%s\": from the send to the whole answer)",
                    settings.rate, std::string(kSentPrefix).c_str());
    else
        std::printf("\nclosed loop: each session sends its next event as soon as the last is answered");
    std::printf("\nconnected: %d of %d, the last after %.0f ms\n", results.connected.load(), everyone,
                connectMillis.empty() ? 0.0 : *std::max_element(connectMillis.begin(), connectMillis.end()));
    std::printf("%-16s %8s %9s %9s %9s\n", "event", "count", "p50 ms", "p90 ms", "p99 ms");
    std::vector<double> every;
    for (auto& [name, list] : results.millis)
    {
        if (!name.starts_with(kFloodPrefix) && !name.starts_with(kSentPrefix) && !name.starts_with(kWakePrefix))
        {
            events += long(list.size());
            every.insert(every.end(), list.begin(), list.end());
        }
        std::printf("%-16s %8zu %9.2f %9.2f %9.2f\n", name.c_str(), list.size(), Percentile(list, 0.5),
                    Percentile(list, 0.9), Percentile(list, 0.99));
    }
    std::printf("%-16s %8zu %9.2f %9.2f %9.2f\n", "every event", every.size(), Percentile(every, 0.5),
                Percentile(every, 0.9), Percentile(every, 0.99));
    std::printf("events per second: %.0f (%ld events, %ld failed)\n", double(events) / elapsed, events,
                results.failures.load());
    if (!settings.postgres)
        std::printf("log peak: %.1f MiB\n", logPeak);
    // The processor time of the whole run (the flood's too) over the counted events.
    const double perEvent = events > 0 ? 1.0 / double(events) : 0;
    std::printf("processor an event: servers %.3f ms", serversUsed * perEvent);
    if (cluster && clusterBefore >= 0)
        std::printf(", database %.3f ms, both %.3f ms", clusterUsed * perEvent, (serversUsed + clusterUsed) * perEvent);
    std::printf("\n");
    std::printf("server memory: %.1f MB before, %.1f MB after; descriptors: %ld before, %ld after\n",
                double(memoryBefore) / 1e6, double(memoryAfter) / 1e6, descriptorsBefore, descriptorsAfter);
    return results.failures == 0 && results.connected == everyone;
}
} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (const std::optional<int> status = ParseSettings(argc, argv, settings))
        return *status;
    std::string pattern = (std::filesystem::temp_directory_path() / "backend-load-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
    {
        std::fprintf(stderr, "cannot make a folder under %s\n", std::filesystem::temp_directory_path().c_str());
        return 1;
    }
    const std::string folder = pattern;
    std::ofstream(folder + "/secret") << kSecret << "\n";
    int status = 0;
    {
        std::optional<Zanth::Testing::PostgresServer> postgres;
        std::string database = settings.sqliteFile.empty() ? folder + "/load.sqlite" : settings.sqliteFile;
        if (!settings.databaseUri.empty())
            database = settings.databaseUri;
        else if (settings.postgres)
        {
            postgres.emplace(settings.databaseCpus);
            if (!postgres->Running())
            {
                std::fprintf(stderr, "no PostgreSQL server: %s\n", postgres->Error().c_str());
                std::filesystem::remove_all(folder);
                return 1;
            }
            database = postgres->Uri();
        }
        if (settings.preload > 0 && !Preload(database, settings.preload, settings.preloadMatching, settings.floodSearch))
        {
            std::fprintf(stderr, "preloading failed\n");
            status = 1;
        }
        std::vector<std::unique_ptr<Zanth::Testing::ServerProgram>> servers;
        std::vector<std::uint16_t> ports;
        if (!StartServers(settings, folder, database, servers, ports))
        {
            std::filesystem::remove_all(folder);
            return 1;
        }
        if (settings.floodRounds > 0 ? !CompareFlood(settings, ports)
                                     : !RunAndReport(settings, servers, ports, postgres ? &*postgres : nullptr, database))
            status = 1;
        for (const auto& server : servers)
            if (server->Stop() != 0)
                status = 1;
    }
    std::filesystem::remove_all(folder);
    return status;
}
