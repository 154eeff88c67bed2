// The game's tables of the server store: mazes, replays, follows, reports and the money log.
#include "Tools/BackendServer/ServerStore.h"

#include "Tools/BackendServer/StoreStatement.h"

namespace Zanth
{
namespace
{
constexpr const char* MazeColumns = "maze_id, author, json, title, published, plays, losses, rating_sum, rating_count, "
                                    "uncollected_coins, date";
constexpr const char* PlayerColumnsOfGame =
    "id, user_id, COALESCE(user_name,''), display_name, COALESCE(device_id,''), script_data";

ServerStore::Maze ReadMaze(const auto& row)
{
    ServerStore::Maze maze;
    maze.mazeId = row.Text(0);
    maze.author = row.Int(1);
    maze.json = row.Text(2);
    maze.title = row.Text(3);
    maze.published = row.Int(4) != 0;
    maze.plays = row.Int(5);
    maze.losses = row.Int(6);
    maze.ratingSum = row.Real(7);
    maze.ratingCount = row.Int(8);
    maze.uncollectedCoins = row.Int(9);
    maze.date = row.Int(10);
    return maze;
}

ServerStore::Replay ReadReplay(const auto& row)
{
    return ServerStore::Replay{row.Text(0), row.Text(1), row.Int(2), row.Text(3), row.Int(4), row.Int(5)};
}

ServerStore::Player ReadGamePlayer(const auto& row)
{
    ServerStore::Player player;
    player.id = row.Int(0);
    player.userId = row.Text(1);
    player.userName = row.Text(2);
    player.displayName = row.Text(3);
    player.deviceId = row.Text(4);
    player.scriptData = row.Text(5);
    return player;
}

// A LIKE pattern matching text literally (with ESCAPE '\').
std::string LiteralPattern(std::string_view text)
{
    std::string pattern = "%";
    for (char c : text)
    {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}
} // namespace

std::optional<ServerStore::Maze> ServerStore::MazeById(std::string_view mazeId)
{
    Statement q(m_db, (std::string("SELECT ") + MazeColumns + " FROM mazes WHERE maze_id = ?").c_str());
    if (!q.Bind(mazeId).Step())
        return std::nullopt;
    return ReadMaze(q);
}

bool ServerStore::SaveMaze(std::string_view mazeId, std::int64_t author, std::string_view json, std::string_view title,
                           std::int64_t date)
{
    const std::int64_t seq = NextCount("mazes");
    Statement q(m_db, "INSERT INTO mazes (maze_id, author, json, title, date, seq) "
                      "VALUES (?, ?, ?, ?, ?, ?) "
                      "ON CONFLICT(maze_id) DO UPDATE SET json = excluded.json, title = excluded.title, "
                      "date = excluded.date WHERE author = excluded.author");
    if (!q.Bind(mazeId).Bind(author).Bind(json).Bind(title).Bind(date).Bind(seq).Run())
        return false;
    return sqlite3_changes(m_db) > 0;
}

bool ServerStore::SeedMaze(std::string_view mazeId, std::string_view json, std::string_view title)
{
    Statement q(m_db, "INSERT OR IGNORE INTO mazes (maze_id, author, json, title) VALUES (?, 0, ?, ?)");
    return q.Bind(mazeId).Bind(json).Bind(title).Run();
}

bool ServerStore::DeleteMaze(std::string_view mazeId)
{
    Statement q(m_db, "DELETE FROM mazes WHERE maze_id = ?");
    return q.Bind(mazeId).Run() && sqlite3_changes(m_db) > 0;
}

bool ServerStore::SetMazePublished(std::string_view mazeId, bool published)
{
    Statement q(m_db, "UPDATE mazes SET published = ? WHERE maze_id = ?");
    return q.Bind(std::int64_t(published ? 1 : 0)).Bind(mazeId).Run() && sqlite3_changes(m_db) > 0;
}

bool ServerStore::SetMazeTitle(std::string_view mazeId, std::string_view title, std::string_view json)
{
    Statement q(m_db, "UPDATE mazes SET title = ?, json = ? WHERE maze_id = ?");
    return q.Bind(title).Bind(json).Bind(mazeId).Run() && sqlite3_changes(m_db) > 0;
}

bool ServerStore::AddToMaze(std::string_view mazeId, std::int64_t plays, std::int64_t losses, double ratingSum,
                            std::int64_t ratingCount, std::int64_t uncollectedCoins)
{
    Statement q(m_db, "UPDATE mazes SET plays = plays + ?, losses = losses + ?, rating_sum = rating_sum + ?, "
                      "rating_count = rating_count + ?, uncollected_coins = MAX(0, uncollected_coins + ?) "
                      "WHERE maze_id = ?");
    return q.Bind(plays).Bind(losses).Bind(ratingSum).Bind(ratingCount).Bind(uncollectedCoins).Bind(mazeId).Run() &&
           sqlite3_changes(m_db) > 0;
}

std::int64_t ServerStore::NextCount(const char* name)
{
    Statement q(m_db, "UPDATE counters SET value = value + 1 WHERE name = ? RETURNING value");
    return q.Bind(std::string_view(name)).Step() ? q.Int(0) : 0;
}

// Each list filters and orders by the columns of one index: an author's mazes by (author, order),
// everyone's by (published, order). Only the caller's own list shows drafts.
std::string ServerStore::MazesSql(const MazeQuery& query)
{
    std::string sql = std::string("SELECT ") + MazeColumns + " FROM mazes WHERE ";
    if (query.author != 0)
        sql += query.author == query.viewer && !query.publishedOnly ? "author = ? AND ? = ?" : "author = ? AND published = 1 AND ? = ?";
    else
        sql += query.publishedOnly ? "published = 1 AND author != 0 AND ? IS NOT NULL AND ? = ?" : "(published = 1 OR author = ?) AND author != 0 AND ? = ?";
    sql += " AND (? = '' OR title LIKE ? ESCAPE '\\')"
           " AND (? = '' OR maze_id NOT IN (SELECT value FROM json_each(?)))";
    const char* order = query.byPopularity ? " plays DESC, seq DESC" : " date DESC, seq DESC";
    sql += " ORDER BY";
    sql += order;
    sql += " LIMIT ? OFFSET ?";
    return sql;
}

void ServerStore::BindMazes(Statement& q, const MazeQuery& query)
{
    q.Bind(query.author != 0 ? query.author : query.viewer).Bind(std::int64_t(0)).Bind(std::int64_t(0));
    q.Bind(query.search).Bind(LiteralPattern(query.search));
    q.Bind(query.excludedJson).Bind(query.excludedJson.empty() ? std::string_view("[]") : std::string_view(query.excludedJson));
    q.Bind(query.count).Bind(query.offset);
}

std::vector<ServerStore::Maze> ServerStore::Mazes(const MazeQuery& query)
{
    Statement q(m_db, MazesSql(query).c_str());
    BindMazes(q, query);
    std::vector<Maze> out;
    while (q.Step())
        out.push_back(ReadMaze(q));
    return out;
}

std::vector<std::string> ServerStore::MazesPlan(const MazeQuery& query)
{
    Statement q(m_db, ("EXPLAIN QUERY PLAN " + MazesSql(query)).c_str());
    BindMazes(q, query);
    std::vector<std::string> steps;
    while (q.Step())
        steps.push_back(q.Text(3));
    return steps;
}

std::int64_t ServerStore::CountMazes(std::int64_t author, bool publishedOnly)
{
    Statement q(m_db, "SELECT COUNT(*) FROM mazes WHERE author = ? AND (? = 0 OR published = 1)");
    return q.Bind(author).Bind(std::int64_t(publishedOnly ? 1 : 0)).Step() ? q.Int(0) : 0;
}

bool ServerStore::AddReport(std::string_view mazeId, std::int64_t player)
{
    Statement q(m_db, "INSERT OR IGNORE INTO maze_reports (maze_id, player) VALUES (?, ?)");
    return q.Bind(mazeId).Bind(player).Run();
}

std::int64_t ServerStore::ReportCount(std::string_view mazeId)
{
    Statement q(m_db, "SELECT COUNT(*) FROM maze_reports WHERE maze_id = ?");
    return q.Bind(mazeId).Step() ? q.Int(0) : 0;
}

bool ServerStore::SaveReplay(const Replay& replay)
{
    const std::int64_t seq = NextCount("replays");
    Statement q(m_db, "INSERT INTO replays (replay_id, maze_id, player, json, result, date, seq) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)");
    return q.Bind(replay.replayId).Bind(replay.mazeId).Bind(replay.player).Bind(replay.json).Bind(replay.result)
        .Bind(replay.date).Bind(seq).Run();
}

std::optional<ServerStore::Replay> ServerStore::ReplayById(std::string_view replayId)
{
    Statement q(m_db, "SELECT replay_id, maze_id, player, json, result, date FROM replays WHERE replay_id = ?");
    if (!q.Bind(replayId).Step())
        return std::nullopt;
    return ReadReplay(q);
}

std::vector<ServerStore::Replay> ServerStore::Replays(std::string_view mazeId, std::int64_t count)
{
    Statement q(m_db, "SELECT replay_id, maze_id, player, json, result, date FROM replays WHERE maze_id = ? "
                      "ORDER BY seq DESC LIMIT ?");
    q.Bind(mazeId).Bind(count);
    std::vector<Replay> out;
    while (q.Step())
        out.push_back(ReadReplay(q));
    return out;
}

bool ServerStore::Follow(std::int64_t player, std::int64_t followed)
{
    Statement q(m_db, "INSERT OR IGNORE INTO follows (player, followed) VALUES (?, ?)");
    return q.Bind(player).Bind(followed).Run() && sqlite3_changes(m_db) > 0;
}

bool ServerStore::Unfollow(std::int64_t player, std::int64_t followed)
{
    Statement q(m_db, "DELETE FROM follows WHERE player = ? AND followed = ?");
    return q.Bind(player).Bind(followed).Run() && sqlite3_changes(m_db) > 0;
}

std::vector<ServerStore::Player> ServerStore::Following(std::int64_t player)
{
    Statement q(m_db, (std::string("SELECT ") + PlayerColumnsOfGame +
                       " FROM players WHERE id IN (SELECT followed FROM follows WHERE player = ?) ORDER BY id")
                          .c_str());
    q.Bind(player);
    std::vector<Player> out;
    while (q.Step())
        out.push_back(ReadGamePlayer(q));
    return out;
}

std::vector<ServerStore::Player> ServerStore::Followers(std::int64_t player)
{
    Statement q(m_db, (std::string("SELECT ") + PlayerColumnsOfGame +
                       " FROM players WHERE id IN (SELECT player FROM follows WHERE followed = ?) ORDER BY id")
                          .c_str());
    q.Bind(player);
    std::vector<Player> out;
    while (q.Step())
        out.push_back(ReadGamePlayer(q));
    return out;
}

std::vector<ServerStore::Player> ServerStore::FindPlayers(std::string_view search, std::int64_t exceptPlayer,
                                                          std::int64_t count)
{
    Statement q(m_db, (std::string("SELECT ") + PlayerColumnsOfGame +
                       " FROM players WHERE id != ? AND display_name != '' AND display_name LIKE ? ESCAPE '\\'"
                       " ORDER BY display_name, id LIMIT ?")
                          .c_str());
    q.Bind(exceptPlayer).Bind(LiteralPattern(search)).Bind(count);
    std::vector<Player> out;
    while (q.Step())
        out.push_back(ReadGamePlayer(q));
    return out;
}

bool ServerStore::DisplayNameTaken(std::string_view displayName, std::int64_t exceptPlayer)
{
    Statement q(m_db, "SELECT 1 FROM players WHERE id != ? AND display_name = ? COLLATE NOCASE");
    return q.Bind(exceptPlayer).Bind(displayName).Step();
}

ServerStore::Purse ServerStore::PurseOf(std::int64_t player)
{
    Statement q(m_db, "SELECT credit, spent, unverified, window_start FROM purses WHERE player = ?");
    if (!q.Bind(player).Step())
        return {};
    return Purse{q.Int(0), q.Int(1), q.Int(2), q.Int(3)};
}

void ServerStore::SetPurse(std::int64_t player, const Purse& purse)
{
    Statement q(m_db, "INSERT OR REPLACE INTO purses (player, credit, spent, unverified, window_start) VALUES (?, ?, ?, ?, ?)");
    q.Bind(player).Bind(purse.credit).Bind(purse.spent).Bind(purse.unverified).Bind(purse.windowStart).Run();
}

bool ServerStore::AddTip(std::string_view mazeId, std::int64_t player)
{
    Statement q(m_db, "INSERT OR IGNORE INTO maze_tips (maze_id, player) VALUES (?, ?)");
    return q.Bind(mazeId).Bind(player).Run() && sqlite3_changes(m_db) > 0;
}

ServerStore::Transaction::Transaction(ServerStore& store) : m_store(store)
{
    m_open = m_store.Exec("BEGIN IMMEDIATE", nullptr);
}

ServerStore::Transaction::~Transaction()
{
    if (m_open)
        m_store.Exec("ROLLBACK", nullptr);
}

bool ServerStore::Transaction::Commit()
{
    if (!m_open)
        return false;
    m_open = false;
    return m_store.Exec("COMMIT", nullptr);
}

void ServerStore::LogMoney(std::int64_t player, const MoneyChange& change)
{
    Statement q(m_db, "INSERT INTO money_log (player, event, requested, before, after) VALUES (?, ?, ?, ?, ?)");
    q.Bind(player).Bind(change.event).Bind(change.requested).Bind(change.before).Bind(change.after).Run();
}

std::vector<ServerStore::MoneyChange> ServerStore::MoneyLog(std::int64_t player)
{
    Statement q(m_db, "SELECT event, requested, before, after FROM money_log WHERE player = ? ORDER BY seq");
    q.Bind(player);
    std::vector<MoneyChange> out;
    while (q.Step())
        out.push_back({q.Text(0), q.Int(1), q.Int(2), q.Int(3)});
    return out;
}
} // namespace Zanth
