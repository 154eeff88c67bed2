// The game's tables of the server store: mazes, replays, follows, reports and the money log.
#include "Tools/BackendServer/ServerStore.h"

#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/StoreStatement.h"

#include <algorithm>

namespace Zanth
{
namespace
{
// The author's names come with the row; a list reads no dictionary.
constexpr const char* MazeColumns = "maze_id, author, json, title, published, plays, losses, rating_sum, rating_count, "
                                    "uncollected_coins, date, prize, thumb, COALESCE(players.user_id, ''), "
                                    "COALESCE(players.display_name, ''), charged FROM mazes LEFT JOIN players ON players.id = mazes.author";
constexpr const char* MazeListColumns = "maze_id, author, '', mazes.title, published, plays, losses, rating_sum, rating_count, "
                                        "uncollected_coins, date, prize, thumb, COALESCE(players.user_id, ''), "
                                        "COALESCE(players.display_name, ''), charged";
constexpr const char* MazeListFrom = " FROM mazes LEFT JOIN players ON players.id = mazes.author";
// The title index's matches drive the join (SQLite keeps a CROSS JOIN's order), the few rows sorted.
constexpr const char* MazeListFromMatches =
    " FROM maze_titles CROSS JOIN mazes ON mazes.rowid = maze_titles.rowid LEFT JOIN players ON players.id = mazes.author";
// Past this many solved mazes a list leaves out only the first ones.
constexpr std::size_t MaxExcluded = 512;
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
    maze.prize = row.Text(11);
    maze.thumb = row.Text(12);
    maze.authorUserId = row.Text(13);
    maze.authorName = row.Text(14);
    maze.charged = row.Int(15);
    return maze;
}

ServerStore::Replay ReadReplay(const auto& row)
{
    return ServerStore::Replay{row.Text(0), row.Text(1), row.Int(2), row.Text(3), row.Int(4), row.Int(5), {}, {}};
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

// ASCII letters in lower case, as SQLite's LOWER and LIKE fold them.
std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// One FTS5 phrase: its characters are literal, a quotation mark doubled.
std::string FtsPhrase(std::string_view text)
{
    std::string phrase = "\"";
    for (const char c : text)
        phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
    return phrase + "\"";
}

// The summary fields of a maze dictionary.
std::pair<std::string, std::string> SummaryOf(std::string_view json)
{
    std::optional<BackendJson::Value> dict = BackendJson::Parse(json);
    if (!dict || !dict->IsObject())
        return {};
    auto text = [&](const char* key) {
        const BackendJson::Value* value = dict->Find(key);
        return value && value->IsString() ? value->AsString() : std::string();
    };
    return {text("prize"), text("thumb")};
}

// The maze ids of a JSON array, padded to a power of two so that few statement shapes are prepared.
std::vector<std::string> ExcludedIds(const std::string& json)
{
    std::vector<std::string> ids;
    if (json.empty())
        return ids;
    std::optional<BackendJson::Value> list = BackendJson::Parse(json);
    if (!list || !list->IsArray())
        return ids;
    for (const BackendJson::Value& id : list->Elements())
        if (id.IsString() && ids.size() < MaxExcluded)
            ids.push_back(id.AsString());
    if (ids.empty())
        return ids;
    std::size_t size = 1;
    while (size < ids.size())
        size *= 2;
    ids.resize(size, ids.front());
    return ids;
}
} // namespace

bool ServerStore::FillMazeSummaries(std::string* error)
{
    std::vector<std::pair<std::string, std::string>> rows;
    {
        Statement q(*this, "SELECT maze_id, json FROM mazes");
        while (q.Step())
            rows.emplace_back(q.Text(0), q.Text(1));
    }
    for (const auto& [mazeId, json] : rows)
    {
        const auto [prize, thumb] = SummaryOf(json);
        Statement update(*this, "UPDATE mazes SET prize = ?, thumb = ? WHERE maze_id = ?");
        if (!update.Bind(prize).Bind(thumb).Bind(mazeId).Run())
            return error && (*error = "cannot fill the maze summaries", false);
    }
    return true;
}

std::optional<ServerStore::Maze> ServerStore::MazeById(std::string_view mazeId, Dictionary dictionary)
{
    Statement q(*this, dictionary == Dictionary::Read ? std::string("SELECT ") + MazeColumns + " WHERE maze_id = ?"
                                                      : std::string("SELECT ") + MazeListColumns + MazeListFrom + " WHERE maze_id = ?");
    if (!q.Bind(mazeId).Step())
        return std::nullopt;
    return ReadMaze(q);
}

std::optional<std::int64_t> ServerStore::MazeAuthor(std::string_view mazeId)
{
    Statement q(*this, "SELECT author FROM mazes WHERE maze_id = ?");
    if (!q.Bind(mazeId).Step())
        return std::nullopt;
    return q.Int(0);
}

ServerStore::MazeSaver ServerStore::MazeSaverOf(std::int64_t player, std::string_view mazeId)
{
    // One round trip where the name and the author were two.
    Statement q(*this, "SELECT COALESCE((SELECT display_name FROM players WHERE id = ?), ''), "
                       "(SELECT COUNT(*) FROM mazes WHERE maze_id = ?), "
                       "COALESCE((SELECT author FROM mazes WHERE maze_id = ?), 0)");
    MazeSaver saver;
    if (q.Bind(player).Bind(mazeId).Bind(mazeId).Step())
    {
        saver.displayName = q.Text(0);
        if (q.Int(1) > 0)
            saver.author = q.Int(2);
    }
    return saver;
}

bool ServerStore::SaveMaze(std::string_view mazeId, std::int64_t author, std::string_view json, std::string_view title,
                           std::int64_t date, std::optional<MazeSummary> summary)
{
    const auto [prize, thumb] = summary ? std::pair{summary->prize, summary->thumb} : SummaryOf(json);
    // On PostgreSQL the order counter is drawn inside the statement: one round trip less a save.
    if (IsPostgres())
    {
        Statement q(*this, "INSERT INTO mazes (maze_id, author, json, title, date, seq, prize, thumb) "
                           "VALUES (?, ?, ?, ?, ?, nextval('counter_mazes'), ?, ?) "
                           "ON CONFLICT (maze_id) DO UPDATE SET json = excluded.json, title = excluded.title, "
                           "date = excluded.date, prize = excluded.prize, thumb = excluded.thumb "
                           "WHERE mazes.author = excluded.author");
        return q.Bind(mazeId).Bind(author).Bind(json).Bind(title).Bind(date).Bind(prize).Bind(thumb).Run() &&
               q.Changes() > 0;
    }
    const std::int64_t seq = NextCount("mazes");
    Statement q(*this, "INSERT INTO mazes (maze_id, author, json, title, date, seq, prize, thumb) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT (maze_id) DO UPDATE SET json = excluded.json, title = excluded.title, "
                       "date = excluded.date, prize = excluded.prize, thumb = excluded.thumb "
                       "WHERE mazes.author = excluded.author");
    return q.Bind(mazeId).Bind(author).Bind(json).Bind(title).Bind(date).Bind(seq).Bind(prize).Bind(thumb).Run() &&
           q.Changes() > 0;
}

bool ServerStore::SeedMaze(std::string_view mazeId, std::string_view json, std::string_view title)
{
    const auto [prize, thumb] = SummaryOf(json);
    Statement q(*this, "INSERT INTO mazes (maze_id, author, json, title, prize, thumb) VALUES (?, 0, ?, ?, ?, ?) "
                       "ON CONFLICT DO NOTHING");
    return q.Bind(mazeId).Bind(json).Bind(title).Bind(prize).Bind(thumb).Run();
}

bool ServerStore::DeleteMaze(std::string_view mazeId)
{
    Statement q(*this, "DELETE FROM mazes WHERE maze_id = ?");
    return q.Bind(mazeId).Run() && q.Changes() > 0;
}

bool ServerStore::SetMazePublished(std::string_view mazeId, bool published)
{
    Statement q(*this, "UPDATE mazes SET published = ? WHERE maze_id = ?");
    return q.Bind(std::int64_t(published ? 1 : 0)).Bind(mazeId).Run() && q.Changes() > 0;
}

bool ServerStore::SetMazeTitle(std::string_view mazeId, std::string_view title, std::string_view json)
{
    const auto [prize, thumb] = SummaryOf(json);
    Statement q(*this, "UPDATE mazes SET title = ?, json = ?, prize = ?, thumb = ? WHERE maze_id = ?");
    return q.Bind(title).Bind(json).Bind(prize).Bind(thumb).Bind(mazeId).Run() && q.Changes() > 0;
}

bool ServerStore::SetMazeCharged(std::string_view mazeId, std::int64_t coins)
{
    Statement q(*this, "UPDATE mazes SET charged = ? WHERE maze_id = ?");
    return q.Bind(coins).Bind(mazeId).Run() && q.Changes() > 0;
}

bool ServerStore::PaySolve(std::int64_t player, std::string_view mazeId, std::int64_t now, std::int64_t perHour)
{
    {
        Statement recent(*this, "SELECT COUNT(*) FROM paid_solves WHERE player = ? AND at > ?");
        if (!recent.Bind(player).Bind(now - 3600).Step() || recent.Int(0) >= perHour)
            return false;
    }
    Statement q(*this, "INSERT INTO paid_solves (player, maze_id, at) VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
    return q.Bind(player).Bind(mazeId).Bind(now).Run() && q.Changes() > 0;
}

bool ServerStore::AddToMaze(std::string_view mazeId, std::int64_t plays, std::int64_t losses, double ratingSum,
                            std::int64_t ratingCount, std::int64_t uncollectedCoins)
{
    Statement q(*this, "UPDATE mazes SET plays = plays + ?, losses = losses + ?, rating_sum = rating_sum + ?, "
                       "rating_count = rating_count + ?, "
                       "uncollected_coins = CASE WHEN uncollected_coins + ? < 0 THEN 0 ELSE uncollected_coins + ? END "
                       "WHERE maze_id = ?");
    return q.Bind(plays).Bind(losses).Bind(ratingSum).Bind(ratingCount).Bind(uncollectedCoins).Bind(uncollectedCoins)
               .Bind(mazeId).Run() &&
           q.Changes() > 0;
}

std::int64_t ServerStore::NextCount(const char* name)
{
    if (IsPostgres())
    {
        Statement q(*this, "SELECT nextval(CAST(? AS regclass))");
        return q.Bind(std::string("counter_") + name).Step() ? q.Int(0) : 0;
    }
    Statement q(*this, "UPDATE counters SET value = value + 1 WHERE name = ? RETURNING value");
    return q.Bind(std::string_view(name)).Step() ? q.Int(0) : 0;
}

// Each list filters and orders by the columns of one index: an author's mazes by (author, order),
// everyone's by (published, order). Only the caller's own list shows drafts; a list of every author is
// the published one, whatever it asks (no index serves drafts of everyone).
//
// A statement binds only what varies. PostgreSQL plans a prepared statement once when its general plan
// costs about what a plan for the bound values does; a bound limit or offset makes the general plan
// look like a tenth of the table and so had every list planned anew at each call. So a list names its
// page size and, on its first page, its offset in the text. A title search stays bound: its best plan
// depends on how many titles match, which only the bound text tells.
std::string ServerStore::MazesSql(const MazeQuery& query, std::size_t excluded, MazeListPlan plan)
{
    if (plan == MazeListPlan::Placed)
    {
        // The page is read from the list's title index in its own order (its row id is the place; only
        // published mazes of players are in it), the rows skipped included, and only the page's mazes
        // are read.
        const std::string list = query.byPopularity ? "maze_list_popular" : "maze_list_latest";
        std::string sql = "SELECT rowid AS place, maze FROM " + list + " WHERE " + list + " MATCH ?";
        if (excluded > 0)
        {
            sql += " AND maze NOT IN (?";
            for (std::size_t i = 1; i < excluded; ++i)
                sql += ", ?";
            sql += ")";
        }
        sql += " ORDER BY rowid DESC LIMIT ? OFFSET ?";
        return std::string("SELECT ") + MazeListColumns + " FROM (" + sql +
               ") AS page CROSS JOIN mazes ON mazes.maze_id = page.maze LEFT JOIN players ON players.id = mazes.author "
               "ORDER BY page.place DESC";
    }
    std::string sql = std::string("SELECT ") + MazeListColumns +
                      (plan == MazeListPlan::FromMatches ? MazeListFromMatches : MazeListFrom) + " WHERE ";
    if (query.author != 0)
        sql += query.author == query.viewer && !query.publishedOnly ? "author = ?" : "author = ? AND published = 1";
    else
        sql += "published = 1 AND author != 0";
    // A title search narrows to the rows its index names (SQLite: the FTS5 table of three-letter
    // pieces, when its matches are few; PostgreSQL: the trigram index serves the LIKE itself), then
    // matches literally. With many matches SQLite walks the order index and tests each title, so the
    // rows it reads are those up to the page, never a list of every match.
    const bool search = !query.search.empty();
    if (search)
    {
        if (plan == MazeListPlan::FromMatches)
            sql += " AND maze_titles MATCH ?";
        sql += " AND LOWER(mazes.title) LIKE LOWER(?) ESCAPE '\\'";
    }
    if (excluded > 0)
    {
        sql += " AND maze_id NOT IN (?";
        for (std::size_t i = 1; i < excluded; ++i)
            sql += ", ?";
        sql += ")";
    }
    sql += query.byPopularity ? " ORDER BY plays DESC, seq DESC" : " ORDER BY date DESC, seq DESC";
    if (search)
        sql += " LIMIT ? OFFSET ?";
    else
    {
        sql += " LIMIT " + std::to_string(std::max<std::int64_t>(0, query.count));
        sql += query.offset == 0 ? std::string() : std::string(" OFFSET ?");
    }
    return sql;
}

void ServerStore::BindMazes(Statement& q, const MazeQuery& query, const std::vector<std::string>& excluded, MazeListPlan plan)
{
    if (plan == MazeListPlan::Placed)
    {
        q.Bind(FtsPhrase(AsciiLower(query.search)));
        for (const std::string& id : excluded)
            q.Bind(id);
        q.Bind(query.count).Bind(query.offset);
        return;
    }
    if (query.author != 0)
        q.Bind(query.author);
    const bool search = !query.search.empty();
    if (search)
    {
        if (plan == MazeListPlan::FromMatches)
            q.Bind(FtsPhrase(query.search));
        q.Bind(LiteralPattern(query.search));
    }
    for (const std::string& id : excluded)
        q.Bind(id);
    if (search)
        q.Bind(query.count).Bind(query.offset);
    else if (query.offset != 0)
        q.Bind(query.offset);
}

// SQLite only: PostgreSQL's trigram index serves the search's own statement.
std::string ServerStore::TitleHitsSql() const
{
    return "SELECT COUNT(*) FROM (SELECT 1 FROM maze_titles WHERE maze_titles MATCH ? LIMIT ?)";
}

std::int64_t ServerStore::TitleHits(std::string_view search, std::int64_t limit)
{
    Statement q(*this, TitleHitsSql());
    q.Bind(FtsPhrase(search)).Bind(limit);
    return q.Step() ? q.Int(0) : 0;
}

// A search that matches nothing reads nothing more; one of few matches reads them and sorts them,
// rather than walking the order index to its end for rows that are not there.
std::vector<ServerStore::Maze> ServerStore::Mazes(const MazeQuery& query)
{
    MazeListPlan plan = MazeListPlan::Ordered;
    if (!query.search.empty() && !IsPostgres() && query.author == 0)
        plan = MazeListPlan::Placed;
    else if (!query.search.empty() && !IsPostgres())
    {
        const std::int64_t hits = TitleHits(query.search, SearchSortedUpTo + 1);
        if (hits == 0)
            return {};
        if (hits <= SearchSortedUpTo)
            plan = MazeListPlan::FromMatches;
    }
    const std::vector<std::string> excluded = ExcludedIds(query.excludedJson);
    Statement q(*this, MazesSql(query, excluded.size(), plan));
    BindMazes(q, query, excluded, plan);
    std::vector<Maze> out;
    while (q.Step())
        out.push_back(ReadMaze(q));
    return out;
}

std::vector<std::string> ServerStore::MazesPlan(const MazeQuery& query)
{
    const bool pg = IsPostgres();
    const std::string explain = pg ? "EXPLAIN " : "EXPLAIN QUERY PLAN ";
    std::vector<std::string> steps;
    MazeListPlan plan = MazeListPlan::Ordered;
    if (!query.search.empty() && !pg && query.author == 0)
        plan = MazeListPlan::Placed;
    else if (!query.search.empty() && !pg)
    {
        Statement hits(*this, explain + TitleHitsSql());
        hits.Bind(FtsPhrase(query.search)).Bind(SearchSortedUpTo + 1);
        while (hits.Step())
            steps.push_back(hits.Text(3));
        const std::int64_t count = TitleHits(query.search, SearchSortedUpTo + 1);
        if (count == 0)
            return steps;
        if (count <= SearchSortedUpTo)
            plan = MazeListPlan::FromMatches;
    }
    const std::vector<std::string> excluded = ExcludedIds(query.excludedJson);
    Statement q(*this, explain + MazesSql(query, excluded.size(), plan));
    BindMazes(q, query, excluded, plan);
    while (q.Step())
        steps.push_back(q.Text(pg ? 0 : 3));
    return steps;
}

std::int64_t ServerStore::MazesPagesRead(const MazeQuery& query)
{
    Lease lease(*this);
    const std::int64_t before = lease->PagesRead();
    if (before < 0)
        return -1;
    Mazes(query);
    return lease->PagesRead() - before;
}

// An author's counts, from the (author, published) index alone. SQLite is told that index: with
// statistics of a young store (the server never takes them; an operator's ANALYZE may) it would
// scan the table, a page a maze, or read each of the author's rows through an order index.
std::string ServerStore::MazeCountSql(MazeCount count) const
{
    const std::string from = std::string("SELECT COUNT(*)") +
                             (count == MazeCount::AllAndDrafts ? ", COUNT(*) FILTER (WHERE published = 0)" : "") +
                             (IsPostgres() ? " FROM mazes" : " FROM mazes INDEXED BY mazes_author_published");
    const std::string where = count == MazeCount::Published ? " WHERE author = ? AND published = 1" : " WHERE author = ?";
    return from + where;
}

ServerStore::OwnMazes ServerStore::OwnMazeCounts(std::int64_t author)
{
    Statement q(*this, MazeCountSql(MazeCount::AllAndDrafts));
    if (!q.Bind(author).Step())
        return {};
    return OwnMazes{q.Int(0), q.Int(1)};
}

std::vector<std::string> ServerStore::MazeCountPlans(std::int64_t author)
{
    const bool pg = IsPostgres();
    std::vector<std::string> plans;
    for (const MazeCount count : {MazeCount::AllAndDrafts, MazeCount::All, MazeCount::Published})
    {
        Statement q(*this, (pg ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + MazeCountSql(count));
        q.Bind(author);
        std::string plan;
        while (q.Step())
            plan += q.Text(pg ? 0 : 3) + "\n";
        plans.push_back(std::move(plan));
    }
    return plans;
}

std::int64_t ServerStore::CountReplays(std::string_view mazeId, std::int64_t player)
{
    Statement q(*this, "SELECT COUNT(*) FROM replays WHERE maze_id = ? AND player = ?");
    return q.Bind(mazeId).Bind(player).Step() ? q.Int(0) : 0;
}

std::int64_t ServerStore::CountMazes(std::int64_t author, bool publishedOnly)
{
    Statement q(*this, MazeCountSql(publishedOnly ? MazeCount::Published : MazeCount::All));
    return q.Bind(author).Step() ? q.Int(0) : 0;
}

bool ServerStore::AddReport(std::string_view mazeId, std::int64_t player)
{
    Statement q(*this, "INSERT INTO maze_reports (maze_id, player) VALUES (?, ?) ON CONFLICT DO NOTHING");
    return q.Bind(mazeId).Bind(player).Run();
}

std::int64_t ServerStore::ReportCount(std::string_view mazeId)
{
    Statement q(*this, "SELECT COUNT(*) FROM maze_reports WHERE maze_id = ?");
    return q.Bind(mazeId).Step() ? q.Int(0) : 0;
}

// An id another transaction took since the caller looked (on PostgreSQL one of another player, which
// runs beside this one) is no failure: the insert waits for that one's end and then stores nothing.
bool ServerStore::SaveReplay(const Replay& replay)
{
    if (IsPostgres())
    {
        Statement q(*this, "INSERT INTO replays (replay_id, maze_id, player, json, result, date, seq) "
                           "VALUES (?, ?, ?, ?, ?, ?, nextval('counter_replays')) ON CONFLICT (replay_id) DO NOTHING");
        return q.Bind(replay.replayId).Bind(replay.mazeId).Bind(replay.player).Bind(replay.json).Bind(replay.result)
                   .Bind(replay.date).Run() &&
               q.Changes() > 0;
    }
    const std::int64_t seq = NextCount("replays");
    Statement q(*this, "INSERT INTO replays (replay_id, maze_id, player, json, result, date, seq) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (replay_id) DO NOTHING");
    return q.Bind(replay.replayId).Bind(replay.mazeId).Bind(replay.player).Bind(replay.json).Bind(replay.result)
               .Bind(replay.date).Bind(seq).Run() &&
           q.Changes() > 0;
}

std::optional<ServerStore::Replay> ServerStore::ReplayById(std::string_view replayId, Dictionary dictionary)
{
    Statement q(*this, dictionary == Dictionary::Read
                           ? "SELECT replay_id, maze_id, player, json, result, date FROM replays WHERE replay_id = ?"
                           : "SELECT replay_id, maze_id, player, '', result, date FROM replays WHERE replay_id = ?");
    if (!q.Bind(replayId).Step())
        return std::nullopt;
    return ReadReplay(q);
}

std::vector<ServerStore::Replay> ServerStore::Replays(std::string_view mazeId, std::int64_t count)
{
    Statement q(*this, "SELECT replay_id, maze_id, player, '', result, date, COALESCE(players.user_id, ''), "
                       "COALESCE(players.display_name, '') FROM replays LEFT JOIN players ON players.id = replays.player "
                       "WHERE maze_id = ? ORDER BY seq DESC LIMIT ?");
    q.Bind(mazeId).Bind(count);
    std::vector<Replay> out;
    while (q.Step())
    {
        out.push_back(ReadReplay(q));
        out.back().playerUserId = q.Text(6);
        out.back().playerName = q.Text(7);
    }
    return out;
}

bool ServerStore::Follow(std::int64_t player, std::int64_t followed)
{
    Statement q(*this, "INSERT INTO follows (player, followed) VALUES (?, ?) ON CONFLICT DO NOTHING");
    return q.Bind(player).Bind(followed).Run() && q.Changes() > 0;
}

bool ServerStore::Unfollow(std::int64_t player, std::int64_t followed)
{
    Statement q(*this, "DELETE FROM follows WHERE player = ? AND followed = ?");
    return q.Bind(player).Bind(followed).Run() && q.Changes() > 0;
}

std::vector<ServerStore::Player> ServerStore::Following(std::int64_t player)
{
    Statement q(*this, std::string("SELECT ") + PlayerColumnsOfGame +
                       " FROM players WHERE id IN (SELECT followed FROM follows WHERE player = ?) ORDER BY id");
    q.Bind(player);
    std::vector<Player> out;
    while (q.Step())
        out.push_back(ReadGamePlayer(q));
    return out;
}

std::vector<ServerStore::Player> ServerStore::Followers(std::int64_t player)
{
    Statement q(*this, std::string("SELECT ") + PlayerColumnsOfGame +
                       " FROM players WHERE id IN (SELECT player FROM follows WHERE followed = ?) ORDER BY id");
    q.Bind(player);
    std::vector<Player> out;
    while (q.Step())
        out.push_back(ReadGamePlayer(q));
    return out;
}

// As a title search: the rows the name index holds the pieces of, then matched literally.
std::string ServerStore::FindPlayersSql() const
{
    return std::string("SELECT ") + PlayerColumnsOfGame + " FROM players WHERE id != ? AND display_name != ''" +
           (IsPostgres() ? "" : " AND id IN (SELECT rowid FROM player_names WHERE player_names MATCH ?)") +
           " AND LOWER(display_name) LIKE LOWER(?) ESCAPE '\\' ORDER BY display_name, id LIMIT ?";
}

void ServerStore::BindFindPlayers(Statement& q, std::string_view search, std::int64_t exceptPlayer, std::int64_t count)
{
    q.Bind(exceptPlayer);
    if (!IsPostgres())
        q.Bind(FtsPhrase(search));
    q.Bind(LiteralPattern(search)).Bind(count);
}

std::vector<ServerStore::Player> ServerStore::FindPlayers(std::string_view search, std::int64_t exceptPlayer,
                                                          std::int64_t count)
{
    Statement q(*this, FindPlayersSql());
    BindFindPlayers(q, search, exceptPlayer, count);
    std::vector<Player> out;
    while (q.Step())
        out.push_back(ReadGamePlayer(q));
    return out;
}

std::vector<std::string> ServerStore::FindPlayersPlan(std::string_view search)
{
    const bool pg = IsPostgres();
    Statement q(*this, (pg ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + FindPlayersSql());
    BindFindPlayers(q, search, 0, 50);
    std::vector<std::string> steps;
    while (q.Step())
        steps.push_back(q.Text(pg ? 0 : 3));
    return steps;
}

bool ServerStore::DisplayNameTaken(std::string_view displayName, std::int64_t exceptPlayer)
{
    Statement q(*this, "SELECT 1 FROM players WHERE id != ? AND LOWER(display_name) = LOWER(?)");
    return q.Bind(exceptPlayer).Bind(displayName).Step();
}

std::optional<ServerStore::Purse> ServerStore::PurseOf(std::int64_t player)
{
    Statement q(*this, "SELECT credit, spent, unverified, window_start FROM purses WHERE player = ?");
    if (q.Bind(player).Step())
        return Purse{q.Int(0), q.Int(1), q.Int(2), q.Int(3)};
    if (!q.Completed())
        return std::nullopt;
    return Purse{};
}

bool ServerStore::SetPurse(std::int64_t player, const Purse& purse)
{
    Statement q(*this, "INSERT INTO purses (player, credit, spent, unverified, window_start) VALUES (?, ?, ?, ?, ?) "
                       "ON CONFLICT (player) DO UPDATE SET credit = excluded.credit, spent = excluded.spent, "
                       "unverified = excluded.unverified, window_start = excluded.window_start");
    return q.Bind(player).Bind(purse.credit).Bind(purse.spent).Bind(purse.unverified).Bind(purse.windowStart).Run();
}

bool ServerStore::AddTip(std::string_view mazeId, std::int64_t player)
{
    Statement q(*this, "INSERT INTO maze_tips (maze_id, player) VALUES (?, ?) ON CONFLICT DO NOTHING");
    return q.Bind(mazeId).Bind(player).Run() && q.Changes() > 0;
}

std::vector<ServerStore::Transaction*>& ServerStore::Transaction::Open()
{
    thread_local std::vector<Transaction*> open;
    return open;
}

ServerStore::Transaction* ServerStore::Transaction::OpenHere(const ServerStore& store)
{
    for (Transaction* transaction : Open())
        if (&transaction->m_store == &store && (transaction->m_open || transaction->Failed()))
            return transaction;
    return nullptr;
}

ServerStore::Transaction::Transaction(ServerStore& store, std::int64_t player, StoreAccess access)
    : m_store(store), m_outer(OpenHere(store))
{
    if (m_outer)
    {
        m_begun = true;
        return;
    }
    m_lease = std::make_unique<Lease>(store);
    m_begun = m_open = access == StoreAccess::Read ? (*m_lease)->BeginRead(player) : (*m_lease)->Begin(player);
    // Not begun, its statements would each commit on their own: they fail instead.
    if (!m_begun)
        NoteFailure("cannot begin: " + (*m_lease)->LastError());
    Open().push_back(this);
}

ServerStore::Transaction::~Transaction()
{
    if (m_outer)
        return;
    if (m_open)
        (*m_lease)->Exec("ROLLBACK", nullptr);
    std::erase(Open(), this);
}

void ServerStore::Transaction::NoteFailure(const std::string& why)
{
    if (m_outer)
        return m_outer->NoteFailure(why);
    if (!m_failure.empty())
        return;
    // One line in the log: the databases end their messages with a line feed.
    m_failure = why.substr(0, why.find_last_not_of(" \n") + 1);
    std::replace(m_failure.begin(), m_failure.end(), '\n', ' ');
    if (m_failure.empty())
        m_failure = "failed";
}

bool ServerStore::Transaction::Commit()
{
    // A part commits with the whole.
    if (m_outer)
        return !m_outer->Failed();
    if (!m_open || Failed())
        return false;
    m_open = false;
    std::string why;
    if (!(*m_lease)->Exec("COMMIT", &why))
    {
        NoteFailure("cannot commit: " + why);
        return false;
    }
    for (const std::int64_t player : m_inboxes)
        m_store.m_inboxListener.load()->InboxChanged(player);
    for (const std::function<void()>& action : m_onceStored)
        action();
    return true;
}

std::vector<ServerStore::Watch*>& ServerStore::Watch::Open()
{
    thread_local std::vector<Watch*> open;
    return open;
}

ServerStore::Watch::Watch(const ServerStore& store) : m_store(store)
{
    Open().push_back(this);
}

ServerStore::Watch::~Watch()
{
    std::erase(Open(), this);
}

void ServerStore::Watch::Note(const ServerStore& store, const std::string& why)
{
    for (Watch* watch : Open())
        if (&watch->m_store == &store && watch->m_failure.empty())
        {
            watch->m_failure = why.substr(0, why.find_last_not_of(" \n") + 1);
            std::replace(watch->m_failure.begin(), watch->m_failure.end(), '\n', ' ');
            if (watch->m_failure.empty())
                watch->m_failure = "failed";
        }
}

void ServerStore::OnceStored(std::function<void()> action)
{
    Transaction* open = Transaction::OpenHere(*this);
    while (open && open->m_outer)
        open = open->m_outer;
    if (open)
        open->m_onceStored.push_back(std::move(action));
    else
        action();
}

bool ServerStore::LogMoney(std::int64_t player, const MoneyChange& change)
{
    Statement q(*this, "INSERT INTO money_log (player, event, requested, before, after) VALUES (?, ?, ?, ?, ?)");
    return q.Bind(player).Bind(change.event).Bind(change.requested).Bind(change.before).Bind(change.after).Run();
}

std::vector<ServerStore::MoneyChange> ServerStore::MoneyLog(std::int64_t player)
{
    Statement q(*this, "SELECT event, requested, before, after FROM money_log WHERE player = ? ORDER BY seq");
    q.Bind(player);
    std::vector<MoneyChange> out;
    while (q.Step())
        out.push_back({q.Text(0), q.Int(1), q.Int(2), q.Int(3)});
    return out;
}
} // namespace Zanth
