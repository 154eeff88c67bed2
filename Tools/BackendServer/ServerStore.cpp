/*
 * Keeps players, their tokens and sessions, files, messages and analytics in a SQLite or
 * PostgreSQL database, with SQL that is shared where the two dialects allow it. Open builds a pool
 * of connections and brings the schema up to date; the other methods borrow from that pool through
 * Lease, Statement and Transaction, so Open has to succeed first. Tokens and device ids are stored
 * as SHA-256 hashes and looked up by hashing what the caller gives. Lookups report a failed read
 * just like a missing row, and some writes return nothing, so a caller that must know holds a
 * Watch around its calls.
 */
#include "Tools/BackendServer/ServerStore.h"

#include "Tools/BackendServer/ServerCrypto.h"
#include "Tools/BackendServer/StoreStatement.h"


#include <cstdlib>

namespace Zanth
{
namespace
{
using StoreDatabase::Dialect;

// The schema as it first stood ({ID}, {INT}, {REAL} and {BLOB} are the dialect's column types).
constexpr const char* SchemaOne = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id {ID},
  user_id TEXT NOT NULL UNIQUE,
  user_name TEXT UNIQUE,
  password_salt TEXT,
  password_hash TEXT,
  display_name TEXT NOT NULL DEFAULT '',
  device_id TEXT UNIQUE,
  script_data TEXT NOT NULL DEFAULT '',
  device_hashed {INT} NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS tokens (token_hash TEXT PRIMARY KEY, player {INT} NOT NULL, issued {INT} NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions (session_id TEXT PRIMARY KEY, player {INT} NOT NULL);
CREATE TABLE IF NOT EXISTS downloadables (short_code TEXT PRIMARY KEY, bytes {BLOB} NOT NULL, modified TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS upload_slots (slot TEXT PRIMARY KEY, player {INT} NOT NULL, upload_data TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS uploads (
  upload_id TEXT PRIMARY KEY, player {INT} NOT NULL, file_name TEXT NOT NULL,
  content_type TEXT NOT NULL, bytes {BLOB} NOT NULL, modified TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS messages (
  seq {ID}, player {INT} NOT NULL, message_id TEXT NOT NULL, body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS friends (player {INT} NOT NULL, friend {INT} NOT NULL, PRIMARY KEY (player, friend));
CREATE TABLE IF NOT EXISTS push_tokens (player {INT} PRIMARY KEY, device_os TEXT NOT NULL, push_id TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS analytics_events (
  seq {ID}, app_id TEXT NOT NULL, user_id TEXT NOT NULL, session_id TEXT NOT NULL,
  platform TEXT NOT NULL, state TEXT NOT NULL, type TEXT NOT NULL, json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS mazes (
  maze_id TEXT PRIMARY KEY, author {INT} NOT NULL, json TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',
  published {INT} NOT NULL DEFAULT 0, plays {INT} NOT NULL DEFAULT 0, losses {INT} NOT NULL DEFAULT 0,
  rating_sum {REAL} NOT NULL DEFAULT 0, rating_count {INT} NOT NULL DEFAULT 0,
  uncollected_coins {INT} NOT NULL DEFAULT 0, date {INT} NOT NULL DEFAULT 0, seq {INT} NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS maze_reports (maze_id TEXT NOT NULL, player {INT} NOT NULL, PRIMARY KEY (maze_id, player));
CREATE TABLE IF NOT EXISTS replays (
  replay_id TEXT PRIMARY KEY, maze_id TEXT NOT NULL, player {INT} NOT NULL, json TEXT NOT NULL,
  result {INT} NOT NULL, date {INT} NOT NULL, seq {INT} NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS follows (player {INT} NOT NULL, followed {INT} NOT NULL, PRIMARY KEY (player, followed));
CREATE TABLE IF NOT EXISTS purses (
  player {INT} PRIMARY KEY, credit {INT} NOT NULL, spent {INT} NOT NULL, unverified {INT} NOT NULL,
  window_start {INT} NOT NULL);
CREATE TABLE IF NOT EXISTS maze_tips (maze_id TEXT NOT NULL, player {INT} NOT NULL, PRIMARY KEY (maze_id, player));
CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value {INT} NOT NULL);
CREATE INDEX IF NOT EXISTS mazes_latest ON mazes (published, date DESC, seq DESC);
CREATE INDEX IF NOT EXISTS mazes_popular ON mazes (published, plays DESC, seq DESC);
CREATE INDEX IF NOT EXISTS mazes_author_latest ON mazes (author, date DESC, seq DESC);
CREATE INDEX IF NOT EXISTS mazes_author_popular ON mazes (author, plays DESC, seq DESC);
CREATE INDEX IF NOT EXISTS replays_maze ON replays (maze_id, seq DESC);
CREATE INDEX IF NOT EXISTS messages_player ON messages (player, seq DESC);
CREATE INDEX IF NOT EXISTS follows_followed ON follows (followed);
CREATE TABLE IF NOT EXISTS money_log (
  seq {ID}, player {INT} NOT NULL, event TEXT NOT NULL, requested {INT} NOT NULL,
  before {INT} NOT NULL, after {INT} NOT NULL);
)sql";

// A list's summary fields in columns of their own.
constexpr const char* SchemaTwo = R"sql(
ALTER TABLE mazes ADD COLUMN prize TEXT NOT NULL DEFAULT '';
ALTER TABLE mazes ADD COLUMN thumb TEXT NOT NULL DEFAULT '';
)sql";

// PostgreSQL's order counters as sequences: a counter row would make every save of every server wait
// for the one before it to commit.
constexpr const char* SchemaThreePostgres = R"sql(
CREATE SEQUENCE IF NOT EXISTS counter_mazes;
CREATE SEQUENCE IF NOT EXISTS counter_replays;
SELECT setval('counter_mazes', COALESCE((SELECT value FROM counters WHERE name = 'mazes'), 0) + 1, false);
SELECT setval('counter_replays', COALESCE((SELECT value FROM counters WHERE name = 'replays'), 0) + 1, false);
)sql";

// What publishing charged, so that unpublishing refunds that and nothing else, and the solves that
// were paid (once per player and maze, a few an hour).
constexpr const char* SchemaFour = R"sql(
ALTER TABLE mazes ADD COLUMN charged {INT} NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS paid_solves (player {INT} NOT NULL, maze_id TEXT NOT NULL, at {INT} NOT NULL,
  PRIMARY KEY (player, maze_id));
CREATE INDEX IF NOT EXISTS paid_solves_recent ON paid_solves (player, at);
)sql";

// Messages sent an hour, replays per maze and player, and maze titles searched through an index of
// three-letter pieces (SQLite: an FTS5 table kept by triggers; PostgreSQL: a trigram index, below).
constexpr const char* SchemaFive = R"sql(
CREATE TABLE IF NOT EXISTS message_sends (sender {INT} NOT NULL, at {INT} NOT NULL);
CREATE INDEX IF NOT EXISTS message_sends_sender ON message_sends (sender, at);
CREATE INDEX IF NOT EXISTS replays_maze_player ON replays (maze_id, player);
)sql";

// The index keeps no titles of its own but refers to the rows of mazes, so FTS5 cannot know which
// pieces to take out when a row changes. The triggers therefore hand it the old title with the
// 'delete' command, and an update is a delete of the old title followed by an insert of the new
// one.
constexpr const char* SchemaFiveSqlite = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS maze_titles USING fts5(title, content='mazes', content_rowid='rowid', tokenize='trigram');
CREATE TRIGGER IF NOT EXISTS maze_titles_insert AFTER INSERT ON mazes BEGIN
  INSERT INTO maze_titles (rowid, title) VALUES (new.rowid, new.title);
END;
CREATE TRIGGER IF NOT EXISTS maze_titles_delete AFTER DELETE ON mazes BEGIN
  INSERT INTO maze_titles (maze_titles, rowid, title) VALUES ('delete', old.rowid, old.title);
END;
CREATE TRIGGER IF NOT EXISTS maze_titles_update AFTER UPDATE OF title ON mazes BEGIN
  INSERT INTO maze_titles (maze_titles, rowid, title) VALUES ('delete', old.rowid, old.title);
  INSERT INTO maze_titles (rowid, title) VALUES (new.rowid, new.title);
END;
)sql";

// The index is on LOWER(title), so a search is helped by it only when it compares that same
// expression. Adding the extension can be refused; Upgrade goes on without the index then.
constexpr const char* SchemaFivePostgres = R"sql(
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX IF NOT EXISTS mazes_title_trigram ON mazes USING gin (LOWER(title) gin_trgm_ops);
)sql";

// A player's tokens found without a scan (a password change revokes them, an analytics upload is
// checked against them), and display names searched like maze titles.
constexpr const char* SchemaSix = R"sql(
CREATE INDEX IF NOT EXISTS tokens_player ON tokens (player, issued);
)sql";

// Built like maze_titles, with the player's id as the row id. The update trigger names
// display_name, so saving a player's script data or password does not touch the index.
constexpr const char* SchemaSixSqlite = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS player_names USING fts5(display_name, content='players', content_rowid='id', tokenize='trigram');
CREATE TRIGGER IF NOT EXISTS player_names_insert AFTER INSERT ON players BEGIN
  INSERT INTO player_names (rowid, display_name) VALUES (new.id, new.display_name);
END;
CREATE TRIGGER IF NOT EXISTS player_names_delete AFTER DELETE ON players BEGIN
  INSERT INTO player_names (player_names, rowid, display_name) VALUES ('delete', old.id, old.display_name);
END;
CREATE TRIGGER IF NOT EXISTS player_names_update AFTER UPDATE OF display_name ON players BEGIN
  INSERT INTO player_names (player_names, rowid, display_name) VALUES ('delete', old.id, old.display_name);
  INSERT INTO player_names (rowid, display_name) VALUES (new.id, new.display_name);
END;
)sql";

// Asks for the extension again, so that this step does not depend on how the maze titles' step
// ended.
constexpr const char* SchemaSixPostgres = R"sql(
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX IF NOT EXISTS players_name_trigram ON players USING gin (LOWER(display_name) gin_trgm_ops);
)sql";

// An author's counts (each new maze counts the author's mazes and drafts) read from an index alone.
constexpr const char* SchemaSeven = R"sql(
CREATE INDEX IF NOT EXISTS mazes_author_published ON mazes (author, published);
)sql";

// SQLite: everyone's list in each order, as an index of its titles' three-letter pieces whose row id is
// the maze's place in that order, so that a title search reads its matches in the list's order and
// stops at its page, wherever they fall and however many there are. Only published mazes of a player
// are in it; its titles are lower-cased as LIKE folds them (ASCII), and matched with case, so that a
// match is what the LIKE of an author's list would find. Kept by triggers; an update that moves no
// maze in an order leaves that order's index alone. A maze is named by its id (a table's row ids may
// change in a VACUUM).
constexpr const char* SchemaEightSqlite = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS maze_list_latest USING fts5(title, maze UNINDEXED, tokenize='trigram case_sensitive 1');
CREATE VIRTUAL TABLE IF NOT EXISTS maze_list_popular USING fts5(title, maze UNINDEXED, tokenize='trigram case_sensitive 1');
CREATE TRIGGER IF NOT EXISTS maze_list_insert AFTER INSERT ON mazes WHEN new.published = 1 AND new.author != 0 BEGIN
  INSERT OR REPLACE INTO maze_list_latest (rowid, title, maze) VALUES ({LATEST_NEW}, LOWER(new.title), new.maze_id);
  INSERT OR REPLACE INTO maze_list_popular (rowid, title, maze) VALUES ({POPULAR_NEW}, LOWER(new.title), new.maze_id);
END;
CREATE TRIGGER IF NOT EXISTS maze_list_delete AFTER DELETE ON mazes WHEN old.published = 1 AND old.author != 0 BEGIN
  DELETE FROM maze_list_latest WHERE rowid = {LATEST_OLD} AND maze = old.maze_id;
  DELETE FROM maze_list_popular WHERE rowid = {POPULAR_OLD} AND maze = old.maze_id;
END;
CREATE TRIGGER IF NOT EXISTS maze_list_latest_update AFTER UPDATE OF published, author, title, date, seq ON mazes
WHEN old.published IS NOT new.published OR old.author IS NOT new.author OR old.title IS NOT new.title OR
     old.date IS NOT new.date OR old.seq IS NOT new.seq BEGIN
  DELETE FROM maze_list_latest WHERE old.published = 1 AND old.author != 0 AND rowid = {LATEST_OLD} AND maze = old.maze_id;
  INSERT OR REPLACE INTO maze_list_latest (rowid, title, maze)
    SELECT {LATEST_NEW}, LOWER(new.title), new.maze_id WHERE new.published = 1 AND new.author != 0;
END;
CREATE TRIGGER IF NOT EXISTS maze_list_popular_update AFTER UPDATE OF published, author, title, plays, seq ON mazes
WHEN old.published IS NOT new.published OR old.author IS NOT new.author OR old.title IS NOT new.title OR
     old.plays IS NOT new.plays OR old.seq IS NOT new.seq BEGIN
  DELETE FROM maze_list_popular WHERE old.published = 1 AND old.author != 0 AND rowid = {POPULAR_OLD} AND maze = old.maze_id;
  INSERT OR REPLACE INTO maze_list_popular (rowid, title, maze)
    SELECT {POPULAR_NEW}, LOWER(new.title), new.maze_id WHERE new.published = 1 AND new.author != 0;
END;
INSERT OR REPLACE INTO maze_list_latest (rowid, title, maze)
  SELECT {LATEST_ROW}, LOWER(title), maze_id FROM mazes WHERE published = 1 AND author != 0;
INSERT OR REPLACE INTO maze_list_popular (rowid, title, maze)
  SELECT {POPULAR_ROW}, LOWER(title), maze_id FROM mazes WHERE published = 1 AND author != 0;
)sql";

// A maze's place in each order, larger first: (date, seq) and (plays, seq) in one integer.
std::string ListPlaces(std::string sql)
{
    // The first number fills the upper bits and seq the lower ones, so comparing two places
    // compares date (or plays) first and seq only on a tie. For the latest list, date 2 with seq 5
    // gives 4294967301, seq 6 gives one more, and date 3 with seq 0 gives 6442450944, above both.
    // To fit a signed 64-bit row id, date must stay below 2^32 and plays below 2^31. The triggers
    // and the first fill must use the same formula, or a delete would not find its row.
    const std::pair<const char*, std::string> places[] = {
        {"{LATEST_NEW}", "new.date * 2147483648 + (new.seq & 2147483647)"},
        {"{LATEST_OLD}", "old.date * 2147483648 + (old.seq & 2147483647)"},
        {"{LATEST_ROW}", "date * 2147483648 + (seq & 2147483647)"},
        {"{POPULAR_NEW}", "new.plays * 4294967296 + (new.seq & 4294967295)"},
        {"{POPULAR_OLD}", "old.plays * 4294967296 + (old.seq & 4294967295)"},
        {"{POPULAR_ROW}", "plays * 4294967296 + (seq & 4294967295)"},
    };
    // The search resumes where the replacement was put; it ends because no place contains a
    // placeholder itself.
    for (const auto& [name, place] : places)
        for (std::size_t at = sql.find(name); at != std::string::npos; at = sql.find(name, at))
            sql.replace(at, std::string_view(name).size(), place);
    return sql;
}

// Raising this needs a matching step in Upgrade for the version before it; without one, Migrate
// fails and Open with it.
constexpr int CurrentSchema = 8;

// Fills in the column types of the dialect; SQL without placeholders comes back unchanged. In
// SQLite an INTEGER PRIMARY KEY is the row id itself and is numbered on insert, as the identity
// column is in PostgreSQL.
std::string ForDialect(std::string sql, Dialect dialect)
{
    const bool pg = dialect == Dialect::Postgres;
    const std::pair<const char*, const char*> types[] = {
        {"{ID}", pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY"},
        {"{INT}", pg ? "BIGINT" : "INTEGER"},
        {"{REAL}", pg ? "DOUBLE PRECISION" : "REAL"},
        {"{BLOB}", pg ? "BYTEA" : "BLOB"},
    };
    for (const auto& [name, type] : types)
        for (std::size_t at = sql.find(name); at != std::string::npos; at = sql.find(name, at))
            sql.replace(at, std::string_view(name).size(), type);
    return sql;
}

// Hashed against when there is no stored salt, so that refusing an unknown name costs a hash too.
constexpr std::string_view DummySalt = "00000000000000000000000000000000";

// ReadPlayer reads these by position, so the order here and the numbers there must change
// together. Absent user names and device ids are read as empty texts.
constexpr const char* PlayerColumns = "id, user_id, COALESCE(user_name,''), display_name, COALESCE(device_id,''), script_data";
} // namespace

ServerStore::ServerStore() = default;
ServerStore::~ServerStore() = default;

// False as well while there is no pool, before the first Open or after a failed migration.
bool ServerStore::IsPostgres() const
{
    return m_pool && m_pool->dialect == Dialect::Postgres;
}

bool ServerStore::IsPostgresDatabase(std::string_view database)
{
    return StoreDatabase::IsPostgresUri(database);
}

bool ServerStore::Backup(const std::string& database, const std::string& copy, std::string* error)
{
    // The comma expression sets the message and yields false; with a null error the && yields
    // false by itself. Either way the call fails, and the same form is used throughout this code.
    if (StoreDatabase::IsPostgresUri(database))
        return error && (*error = "a PostgreSQL database is backed up with pg_dump", false);
    // A database in memory has no file to copy, and a "file:" URI is not a plain path.
    if (database == ":memory:" || database.starts_with("file:"))
        return error && (*error = "only a database file can be backed up", false);
    return StoreDatabase::BackupSqlite(database, copy, error);
}

int ServerStore::SchemaVersion()
{
    return CurrentSchema;
}

bool ServerStore::Exec(const char* sql, std::string* error)
{
    Lease lease(*this);
    return lease->Exec(sql, error);
}

bool ServerStore::Open(const std::string& database, std::string* error, int connections, int busyTimeoutMs)
{
    // The notifications listen to the database of the previous Open, so they end first. On
    // PostgreSQL, SetInboxListener has to be called again after this to hear of changes.
    m_notifications.reset();
    const bool pg = StoreDatabase::IsPostgresUri(database);
    auto pool = std::make_unique<Pool>();
    pool->dialect = pg ? Dialect::Postgres : Dialect::Sqlite;
    // Each connection of ":memory:" would be a database of its own.
    const int count = !pg && database == ":memory:" ? 1 : std::max(1, connections);
    // One object for all of the pool's SQLite connections, which so share their writers' turns;
    // PostgreSQL gets none.
    std::shared_ptr<StoreDatabase::SqliteWriters> writers = pg ? nullptr : StoreDatabase::MakeSqliteWriters();
    for (int i = 0; i < count; ++i)
    {
        std::unique_ptr<StoreDatabase::Connection> connection =
            pg ? StoreDatabase::OpenPostgres(database, error) : StoreDatabase::OpenSqlite(database, error, writers, busyTimeoutMs);
        // The new pool is still a local here, so a connection that cannot be opened leaves m_pool
        // as it was. A failed migration further down leaves the store without a pool.
        if (!connection)
            return false;
        // The idle list holds plain pointers to what the other list owns. It is filled first
        // because the move empties the unique pointer.
        pool->idle.push_back(connection.get());
        pool->connections.push_back(std::move(connection));
    }
    // Set before Migrate, whose leases and statements take their connections from m_pool.
    m_pool = std::move(pool);
    m_database = database;
    if (!Migrate(error))
    {
        m_pool.reset();
        return false;
    }
    return true;
}

int ServerStore::StoredSchemaVersion()
{
    // A table without a row counts as version 0, from which Upgrade builds the whole schema.
    Statement q(*this, "SELECT MAX(version) FROM schema_version");
    return q.Step() ? int(q.Int(0)) : 0;
}

// Every server brings the database up to its schema under the writers' lock, so that servers started
// together upgrade it once.
bool ServerStore::Migrate(std::string* error)
{
    // Held for the whole migration. The leases and statements made further down, in Upgrade too,
    // have to work on this same connection, since on another one they would be outside the
    // transaction begun here.
    Lease lease(*this);
    if (!lease->Begin(0))
        return error && (*error = "cannot lock the database: " + lease->LastError(), false);
    // Undoes all steps taken so far together, so that the database keeps the version it had. An
    // error of the ROLLBACK itself is dropped in favour of the reason that led here.
    auto fail = [&](const std::string& why) {
        lease->Exec("ROLLBACK", nullptr);
        if (error)
            *error = why;
        return false;
    };
    std::string reason;
    // Made under the lock and before the version is read, so that the read finds a table in a new
    // database too.
    if (!lease->Exec(ForDialect("CREATE TABLE IF NOT EXISTS schema_version (version {INT} NOT NULL)", m_pool->dialect),
                     &reason))
        return fail(reason);
    const int stored = StoredSchemaVersion();
    // A schema this code does not know is left untouched: nothing but the rollback follows.
    if (stored > CurrentSchema)
        return fail("the database's schema (version " + std::to_string(stored) + ") is newer than this server's (" +
                    std::to_string(CurrentSchema) + ")");
    // Each step raises the version by one: a database at 5 runs Upgrade(5), Upgrade(6) and
    // Upgrade(7) and is then at 8.
    for (int version = stored; version < CurrentSchema; ++version)
        if (!Upgrade(version, &reason))
            return fail("cannot upgrade the schema to version " + std::to_string(version + 1) + ": " + reason);
    // The table holds a single row, replaced in the same transaction as the steps, so the version
    // and the tables cannot disagree. A database already up to date is not written to.
    if (stored < CurrentSchema)
    {
        Statement drop(*this, "DELETE FROM schema_version");
        Statement set(*this, "INSERT INTO schema_version (version) VALUES (?)");
        if (!drop.Run() || !set.Bind(std::int64_t(CurrentSchema)).Run())
            return fail("cannot note the schema version");
    }
    return lease->Exec("COMMIT", &reason) || fail(reason);
}

// Takes the schema from the given version to the next. It relies on the transaction Migrate has
// begun: savepoints need one, and a step that fails halfway is undone by Migrate's rollback. Where
// a step concerns one dialect only, the other passes it with nothing done, so that both count the
// same versions.
bool ServerStore::Upgrade(int from, std::string* error)
{
    Lease lease(*this);
    if (from == 0)
    {
        // The statements create only what is not there, so a database from before the versions
        // keeps its tables and rows.
        if (!lease->Exec(ForDialect(SchemaOne, m_pool->dialect), error))
            return false;
        // SQLite files from before the schema was versioned: tokens without their issue time (they
        // count as expired) and device ids kept in the clear (hashed now).
        if (m_pool->dialect == Dialect::Sqlite)
        {
            // The result is ignored because the column exists already in a database SchemaOne has
            // just created, and the statement fails there. SQLite carries on with the transaction
            // after such an error; PostgreSQL would not.
            lease->Exec("ALTER TABLE tokens ADD COLUMN issued INTEGER NOT NULL DEFAULT 0", nullptr);
            // Success means that the column was missing, and so that the file is an old one with
            // device ids in the clear. In a file with the column the statement fails and the whole
            // block is skipped, so that ids already hashed are not hashed again.
            if (lease->Exec("ALTER TABLE players ADD COLUMN device_hashed INTEGER NOT NULL DEFAULT 0", nullptr))
            {
                // Read to the end, and the query closed, before the rows it selects on are
                // changed.
                std::vector<std::pair<std::int64_t, std::string>> clear;
                {
                    Statement q(*this, "SELECT id, device_id FROM players WHERE device_hashed = 0 AND device_id IS NOT NULL");
                    while (q.Step())
                        clear.emplace_back(q.Int(0), q.Text(1));
                }
                for (const auto& [id, deviceId] : clear)
                {
                    Statement update(*this, "UPDATE players SET device_id = ?, device_hashed = 1 WHERE id = ?");
                    if (!update.Bind(BackendCrypto::Sha256Hex(deviceId)).Bind(id).Run())
                        return error && (*error = "cannot hash the stored device ids", false);
                }
                // Marks the players without a device id as well, which the query above passed
                // over.
                if (!lease->Exec("UPDATE players SET device_hashed = 1", error))
                    return false;
            }
        }
        // The order counters start after what is stored.
        return lease->Exec("INSERT INTO counters (name, value) SELECT 'mazes', COALESCE(MAX(seq), 0) FROM mazes "
                           "WHERE 1 = 1 ON CONFLICT DO NOTHING;"
                           "INSERT INTO counters (name, value) SELECT 'replays', COALESCE(MAX(seq), 0) FROM replays "
                           "WHERE 1 = 1 ON CONFLICT DO NOTHING",
                           error);
    }
    // The sequences go on from the counter rows: with a counter at 41, setval is given 42 and
    // false, so the next number handed out is 42 itself. Without a row the first is 1. SQLite
    // stays with the counters table.
    if (from == 2)
        return m_pool->dialect == Dialect::Sqlite || lease->Exec(SchemaThreePostgres, error);
    if (from == 3)
        return lease->Exec(ForDialect(SchemaFour, m_pool->dialect), error);
    if (from == 4)
    {
        if (!lease->Exec(ForDialect(SchemaFive, m_pool->dialect), error))
            return false;
        // The triggers see only later changes, so the rebuild reads in the titles stored before
        // them.
        if (m_pool->dialect == Dialect::Sqlite)
            return lease->Exec(SchemaFiveSqlite, error) &&
                   lease->Exec("INSERT INTO maze_titles (maze_titles) VALUES ('rebuild')", error);
        // A database user that may not add the extension gets no index; the search then scans.
        if (!lease->Exec("SAVEPOINT trigram", error))
            return false;
        // In PostgreSQL a failed statement blocks the rest of its transaction; going back to the
        // savepoint clears that and keeps what the step did before. The step then counts as done,
        // so this index is not tried again at the next start.
        if (!lease->Exec(SchemaFivePostgres, nullptr))
            return lease->Exec("ROLLBACK TO SAVEPOINT trigram", error);
        return lease->Exec("RELEASE SAVEPOINT trigram", error);
    }
    if (from == 5)
    {
        if (!lease->Exec(SchemaSix, error))
            return false;
        // As for the maze titles: triggers for what changes from now on, a rebuild for the names
        // already there.
        if (m_pool->dialect == Dialect::Sqlite)
            return lease->Exec(SchemaSixSqlite, error) &&
                   lease->Exec("INSERT INTO player_names (player_names) VALUES ('rebuild')", error);
        if (!lease->Exec("SAVEPOINT trigram", error))
            return false;
        // The same way out as for the maze titles, with the savepoint's name free again: names are
        // searched without an index if this is refused.
        if (!lease->Exec(SchemaSixPostgres, nullptr))
            return lease->Exec("ROLLBACK TO SAVEPOINT trigram", error);
        return lease->Exec("RELEASE SAVEPOINT trigram", error);
    }
    if (from == 6)
        return lease->Exec(SchemaSeven, error);
    // The places must be filled in first, as the placeholders are not SQL. The script ends by
    // copying in the mazes already published, which its triggers have not seen.
    if (from == 7)
        return m_pool->dialect != Dialect::Sqlite || lease->Exec(ListPlaces(SchemaEightSqlite), error);
    if (from == 1)
    {
        // The new columns start out empty, so the mazes stored before them are filled in right
        // after, within the same transaction.
        if (!lease->Exec(SchemaTwo, error))
            return false;
        return FillMazeSummaries(error);
    }
    // Reached when a version has no step above, as after CurrentSchema is raised alone.
    return error && (*error = "unknown version", false);
}

// Works on any row with Int and Text by column number, and expects PlayerColumns in its order. The
// deviceId it fills is the stored hash, not the id the device sent.
static ServerStore::Player ReadPlayer(const auto& row)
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

std::optional<ServerStore::Player> ServerStore::PlayerByUserName(std::string_view userName)
{
    Statement q(*this, std::string("SELECT ") + PlayerColumns + " FROM players WHERE user_name = ?");
    if (!q.Bind(userName).Step())
        return std::nullopt;
    return ReadPlayer(q);
}

std::optional<ServerStore::Player> ServerStore::PlayerByDevice(std::string_view deviceId)
{
    Statement q(*this, std::string("SELECT ") + PlayerColumns + " FROM players WHERE device_id = ?");
    // The column holds hashes, so the id is hashed the same way before it is compared.
    if (!q.Bind(BackendCrypto::Sha256Hex(deviceId)).Step())
        return std::nullopt;
    return ReadPlayer(q);
}

std::optional<ServerStore::Player> ServerStore::PlayerById(std::int64_t id)
{
    Statement q(*this, std::string("SELECT ") + PlayerColumns + " FROM players WHERE id = ?");
    if (!q.Bind(id).Step())
        return std::nullopt;
    return ReadPlayer(q);
}

std::optional<ServerStore::Player> ServerStore::PlayerByUserId(std::string_view userId)
{
    Statement q(*this, std::string("SELECT ") + PlayerColumns + " FROM players WHERE user_id = ?");
    if (!q.Bind(userId).Step())
        return std::nullopt;
    return ReadPlayer(q);
}

// Inserts a player under a new random user id and reads the row back. Name, password and device
// may each be empty; they are then stored as absent, which the unique columns allow for any number
// of players. Nothing is returned when the name or device is taken, or when the insert fails.
std::optional<ServerStore::Player> ServerStore::CreatePlayer(std::string_view userName, std::string_view password,
                                                             std::string_view displayName, std::string_view deviceId)
{
    const std::string userId = BackendCrypto::RandomHex(12);
    const std::string salt = BackendCrypto::RandomHex(16);
    // Without a password there is no hash, and CheckPassword refuses such an account until
    // SetPassword gives it one.
    const std::string hash = password.empty() ? std::string() : BackendCrypto::PasswordHash(password, salt);
    std::int64_t id = 0;
    {
        // A taken name or device inserts nothing, and fails no transaction it is part of.
        Statement insert(*this, "INSERT INTO players (user_id, user_name, password_salt, password_hash, display_name, device_id) "
                                "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING RETURNING id");
        // An empty device id is not hashed: all players without a device would get the same hash,
        // and the second of them would be turned away as a duplicate.
        insert.Bind(userId).BindOptional(userName).Bind(salt).BindOptional(hash).Bind(displayName)
            .BindOptional(deviceId.empty() ? std::string() : BackendCrypto::Sha256Hex(deviceId));
        if (!insert.Step())
            return std::nullopt;
        id = insert.Int(0);
        // Runs the statement to its end after its one returned row; the block then closes it, so
        // the insert is finished before PlayerById reads.
        insert.Run();
    }
    return PlayerById(id);
}

bool ServerStore::CheckPassword(std::int64_t player, std::string_view password)
{
    Statement q(*this, "SELECT password_salt, password_hash FROM players WHERE id = ? AND password_hash IS NOT NULL");
    // A player id that does not exist takes this way too, as does a failed read.
    if (!q.Bind(player).Step())
    {
        // An account without a password takes as long to refuse as a wrong password.
        BackendCrypto::PasswordHash(password, DummySalt);
        return false;
    }
    // The given password is hashed with the account's own salt, and the two hashes are compared.
    return BackendCrypto::SameText(BackendCrypto::PasswordHash(password, q.Text(0)), q.Text(1));
}

bool ServerStore::SetPassword(std::int64_t player, std::string_view password, std::string_view keptToken)
{
    // Salt and hash are made before the transaction opens, so that the slow hashing does not hold
    // up other writers.
    const std::string salt = BackendCrypto::RandomHex(16);
    const std::string hash = BackendCrypto::PasswordHash(password, salt);
    // The new password and the revoked tokens take effect together at the commit. A return before
    // it leaves the change uncommitted, so a password is not changed while old tokens live on.
    Transaction change(*this, player);
    Statement q(*this, "UPDATE players SET password_salt = ?, password_hash = ? WHERE id = ?");
    if (!q.Bind(salt).Bind(hash).Bind(player).Run())
        return false;
    // Whoever knew the old password may hold a token: only the changing session's own stays.
    Statement revoke(*this, "DELETE FROM tokens WHERE player = ? AND token_hash <> ?");
    if (!revoke.Bind(player).Bind(BackendCrypto::Sha256Hex(keptToken)).Run())
        return false;
    return change.Commit();
}

bool ServerStore::SetDisplayName(std::int64_t player, std::string_view displayName)
{
    Statement q(*this, "UPDATE players SET display_name = ? WHERE id = ?");
    return q.Bind(displayName).Bind(player).Run();
}

bool ServerStore::SetScriptData(std::int64_t player, std::string_view json)
{
    Statement q(*this, "UPDATE players SET script_data = ? WHERE id = ?");
    return q.Bind(json).Bind(player).Run();
}

// Makes a token and stores its hash with the time of issue. The clear token exists only in the
// returned text and cannot be read back from the database; an empty text means that none was
// issued.
std::string ServerStore::IssueToken(std::int64_t player, std::int64_t now)
{
    const std::string token = BackendCrypto::RandomHex(24);
    Statement q(*this, "INSERT INTO tokens (token_hash, player, issued) VALUES (?, ?, ?)");
    // A token the store does not hold would open nothing: none is handed out.
    if (!q.Bind(BackendCrypto::Sha256Hex(token)).Bind(player).Bind(now).Run())
        return {};
    return token;
}

std::optional<ServerStore::Player> ServerStore::PlayerByToken(std::string_view token, std::int64_t notBefore)
{
    if (token.empty())
        return std::nullopt;
    // The limit itself is already too old: with notBefore 1000 a token issued at 1000 is refused
    // and one issued at 1001 is taken. Tokens from old files have the time 0 and fail for any
    // limit from 0 up.
    Statement q(*this, "SELECT player FROM tokens WHERE token_hash = ? AND issued > ?");
    if (!q.Bind(BackendCrypto::Sha256Hex(token)).Bind(notBefore).Step())
        return std::nullopt;
    // A token whose player is gone gives no player either.
    return PlayerById(q.Int(0));
}

void ServerStore::RevokeToken(std::string_view token)
{
    // Deletes by hash; a token the store does not know changes nothing.
    Statement q(*this, "DELETE FROM tokens WHERE token_hash = ?");
    q.Bind(BackendCrypto::Sha256Hex(token)).Run();
}

// A session that comes back is given the player of its latest handshake, not the one it had; 0
// stands for nobody signed in.
void ServerStore::RememberSession(std::string_view sessionId, std::int64_t player)
{
    Statement q(*this, "INSERT INTO sessions (session_id, player) VALUES (?, ?) "
                       "ON CONFLICT (session_id) DO UPDATE SET player = excluded.player");
    q.Bind(sessionId).Bind(player).Run();
}

bool ServerStore::SessionKnown(std::string_view sessionId)
{
    Statement q(*this, "SELECT 1 FROM sessions WHERE session_id = ?");
    // False after a failed read too, which the handshake tells from an unknown session by its
    // watch.
    return q.Bind(sessionId).Step();
}

void ServerStore::PutDownloadable(std::string_view shortCode, std::string_view bytes, std::string_view modified)
{
    // A file stored again under the same short code replaces the bytes and the time together.
    Statement q(*this, "INSERT INTO downloadables (short_code, bytes, modified) VALUES (?, ?, ?) "
                       "ON CONFLICT (short_code) DO UPDATE SET bytes = excluded.bytes, modified = excluded.modified");
    q.Bind(shortCode).BindBlob(bytes).Bind(modified).Run();
}

std::optional<ServerStore::File> ServerStore::Downloadable(std::string_view shortCode)
{
    Statement q(*this, "SELECT bytes, modified FROM downloadables WHERE short_code = ?");
    if (!q.Bind(shortCode).Step())
        return std::nullopt;
    File file;
    file.bytes = q.Blob(0);
    file.modified = q.Text(1);
    // There is no name column for these files, so the short code serves as the name; player and
    // content type keep the defaults of File.
    file.name = std::string(shortCode);
    return file;
}

std::string ServerStore::CreateUploadSlot(std::int64_t player, std::string_view uploadData)
{
    const std::string slot = BackendCrypto::RandomHex(16);
    Statement q(*this, "INSERT INTO upload_slots (slot, player, upload_data) VALUES (?, ?, ?)");
    q.Bind(slot).Bind(player).Bind(uploadData).Run();
    return slot;
}

// Only looks: the slot remains and can still be taken by TakeUploadSlot, which uses it up.
bool ServerStore::UploadSlotKnown(std::string_view slot)
{
    Statement q(*this, "SELECT 1 FROM upload_slots WHERE slot = ?");
    return q.Bind(slot).Step();
}

std::optional<std::int64_t> ServerStore::TakeUploadSlot(std::string_view slot)
{
    // One statement: two servers taking one slot at once cannot both have it.
    Statement q(*this, "DELETE FROM upload_slots WHERE slot = ? RETURNING player");
    if (!q.Bind(slot).Step())
        return std::nullopt;
    const std::int64_t player = q.Int(0);
    // Finishes the delete after its returned row. The player is read before this, while the
    // statement still stands on that row.
    q.Run();
    return player;
}

std::string ServerStore::StoreUpload(std::int64_t player, const File& file)
{
    // The id under which the upload can be read again is made here, not taken from the slot.
    const std::string uploadId = BackendCrypto::RandomHex(12);
    Statement q(*this, "INSERT INTO uploads (upload_id, player, file_name, content_type, bytes, modified) VALUES (?, ?, ?, ?, ?, ?)");
    q.Bind(uploadId).Bind(player).Bind(file.name).Bind(file.contentType).BindBlob(file.bytes).Bind(file.modified).Run();
    return uploadId;
}

// The numbers below follow this query's column order, which is not the order StoreUpload writes
// in.
std::optional<ServerStore::File> ServerStore::Upload(std::string_view uploadId)
{
    Statement q(*this, "SELECT bytes, file_name, content_type, modified, player FROM uploads WHERE upload_id = ?");
    if (!q.Bind(uploadId).Step())
        return std::nullopt;
    File file;
    file.bytes = q.Blob(0);
    file.name = q.Text(1);
    file.contentType = q.Text(2);
    file.modified = q.Text(3);
    file.player = q.Int(4);
    return file;
}

void ServerStore::AddMessage(std::int64_t player, std::string_view messageId, std::string_view json)
{
    // A list of one, so that a single message is trimmed and announced in the same way as many.
    AddMessages({{player, std::string(messageId), std::string(json)}});
}

void ServerStore::AddMessages(const std::vector<InboxEntry>& entries, std::int64_t keep)
{
    // A few shapes of statement, each of up to Batch rows.
    constexpr std::size_t Batch = 32;
    for (std::size_t from = 0; from < entries.size(); from += Batch)
    {
        // 70 entries make statements of 32, 32 and 6 rows, so the first two share one SQL text.
        const std::size_t rows = std::min(Batch, entries.size() - from);
        std::string sql = "INSERT INTO messages (player, message_id, body) VALUES (?, ?, ?)";
        for (std::size_t i = 1; i < rows; ++i)
            sql += ", (?, ?, ?)";
        Statement q(*this, sql);
        for (std::size_t i = from; i < from + rows; ++i)
            q.Bind(entries[i].player).Bind(entries[i].messageId).Bind(entries[i].json);
        // A failed group is passed over, its players neither trimmed nor told, and the later
        // groups are still tried.
        if (!q.Run())
            continue;
        for (std::size_t i = from; i < from + rows; ++i)
        {
            // A keep of zero or less leaves inboxes unlimited. Otherwise the inner query finds the
            // newest message that has to go: with keep 3 and messages 10 to 14, offset 3 from the
            // newest is 11, so 10 and 11 are deleted and 12 to 14 stay. With no more than keep
            // messages it finds none, and the comparison with NULL deletes nothing.
            if (keep > 0)
            {
                // The oldest go once the inbox is full, so that its list stays small.
                Statement trim(*this, "DELETE FROM messages WHERE player = ? AND seq <= "
                                      "(SELECT seq FROM messages WHERE player = ? ORDER BY seq DESC LIMIT 1 OFFSET ?)");
                trim.Bind(entries[i].player).Bind(entries[i].player).Bind(keep).Run();
            }
            // After the trim, so that a listener reading the inbox finds it at its final size. A
            // player with two entries in a group is told twice.
            InboxChanged(entries[i].player);
        }
    }
}

// Allows a sender perHour messages in any 3600 seconds and notes the one being sent. With now at
// 10000, sends after 6400 count. A refusal writes nothing, so refused tries do not lengthen the
// wait; a count that cannot be read refuses as well.
bool ServerStore::NoteMessageSent(std::int64_t sender, std::int64_t now, std::int64_t perHour)
{
    {
        Statement recent(*this, "SELECT COUNT(*) FROM message_sends WHERE sender = ? AND at > ?");
        if (!recent.Bind(sender).Bind(now - 3600).Step() || recent.Int(0) >= perHour)
            return false;
    }
    // Removes just the sends the count above leaves out, so that the table stays small without
    // changing the limit.
    Statement old(*this, "DELETE FROM message_sends WHERE sender = ? AND at <= ?");
    old.Bind(sender).Bind(now - 3600).Run();
    Statement q(*this, "INSERT INTO message_sends (sender, at) VALUES (?, ?)");
    return q.Bind(sender).Bind(now).Run();
}

namespace
{
// Named once because the listening and the notifying side must use the same channel.
constexpr const char* InboxChannel = "zanth_inbox";
}

// Sets who is told of changed inboxes. The store keeps only a pointer, so the listener has to live
// as long as it may be called. PostgreSQL needs a listening connection as well, and the result
// says whether that is there.
bool ServerStore::SetInboxListener(InboxListener& listener, std::string* error)
{
    m_inboxListener = &listener;
    // A second call only swaps the pointer: the running callback loads it anew at each
    // notification and so reaches the new listener.
    if (!IsPostgres() || m_notifications)
        return true;
    m_notifications = StoreDatabase::ListenPostgres(
        m_database, InboxChannel,
        [this](const std::string& payload) {
            // The payload is the player's row id in decimal, as InboxChanged sends it. A text that
            // is no number reads as 0 and is dropped.
            if (const std::int64_t player = std::strtoll(payload.c_str(), nullptr, 10); player > 0)
                m_inboxListener.load()->InboxChanged(player);
        },
        error);
    return m_notifications != nullptr;
}

// PostgreSQL tells every listening server once the transaction commits; SQLite has only this process.
void ServerStore::InboxChanged(std::int64_t player)
{
    if (IsPostgres())
    {
        // Within a transaction PostgreSQL holds the notification until the commit and drops it on
        // a rollback. This server hears its own through the listening connection, so the listener
        // is not called here as well.
        Statement q(*this, "SELECT pg_notify(?, ?)");
        q.Bind(std::string_view(InboxChannel)).Bind(std::to_string(player)).Run();
        return;
    }
    // Before the commit another connection would not see the new message, so the player is left
    // with the open transaction and the listener is not told yet. Outside a transaction the change
    // is already stored.
    if (Transaction* open = Transaction::OpenHere(*this))
        open->m_inboxes.push_back(player);
    else
        m_inboxListener.load()->InboxChanged(player);
}

std::vector<std::string> ServerStore::Messages(std::int64_t player, std::int64_t offset, std::int64_t count)
{
    std::vector<std::string> out;
    // Newest first, so offset 20 and count 10 give the 21st to the 30th newest message.
    Statement q(*this, "SELECT body FROM messages WHERE player = ? ORDER BY seq DESC LIMIT ? OFFSET ?");
    q.Bind(player).Bind(count).Bind(offset);
    while (q.Step())
        out.push_back(q.Text(0));
    return out;
}

bool ServerStore::DismissMessage(std::int64_t player, std::string_view messageId)
{
    Statement q(*this, "DELETE FROM messages WHERE player = ? AND message_id = ?");
    // Matching the player too keeps one player from dismissing another's message. False means that
    // nothing was deleted, be it an unknown id or a failed statement.
    return q.Bind(player).Bind(messageId).Run() && q.Changes() > 0;
}
void ServerStore::AddFriends(std::int64_t player, std::int64_t other)
{
    // Both directions go in with one statement, because Friends looks only at the player's own
    // side. Pairs already there are left as they are.
    Statement q(*this, "INSERT INTO friends (player, friend) VALUES (?, ?), (?, ?) ON CONFLICT DO NOTHING");
    q.Bind(player).Bind(other).Bind(other).Bind(player).Run();
}

std::vector<ServerStore::Player> ServerStore::Friends(std::int64_t player)
{
    std::vector<Player> out;
    // In the order of row ids, so that the list comes out the same at each request.
    Statement q(*this, std::string("SELECT ") + PlayerColumns +
                           " FROM players WHERE id IN (SELECT friend FROM friends WHERE player = ?) ORDER BY id");
    q.Bind(player);
    while (q.Step())
        out.push_back(ReadPlayer(q));
    return out;
}

bool ServerStore::SetPushToken(std::int64_t player, std::string_view deviceOS, std::string_view pushId)
{
    Statement q(*this, "INSERT INTO push_tokens (player, device_os, push_id) VALUES (?, ?, ?) "
                       "ON CONFLICT (player) DO UPDATE SET device_os = excluded.device_os, push_id = excluded.push_id");
    return q.Bind(player).Bind(deviceOS).Bind(pushId).Run();
}

std::optional<ServerStore::PushToken> ServerStore::PushTokenOf(std::int64_t player)
{
    Statement q(*this, "SELECT device_os, push_id FROM push_tokens WHERE player = ?");
    if (!q.Bind(player).Step())
        return std::nullopt;
    // Filled by position: device system first, then the token.
    return PushToken{q.Text(0), q.Text(1)};
}

void ServerStore::AddAnalyticsEvent(const AnalyticsEvent& event)
{
    Statement q(*this, "INSERT INTO analytics_events (app_id, user_id, session_id, platform, state, type, json) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)");
    q.Bind(event.appId).Bind(event.userId).Bind(event.sessionId).Bind(event.platform).Bind(event.state)
        .Bind(event.type).Bind(event.json).Run();
}

// Brings the database's files in order after much writing. For SQLite the write-ahead log is moved
// into the database file and cut to nothing.
bool ServerStore::Settle(std::string* error)
{
    if (!IsPostgres())
        return Exec("PRAGMA wal_checkpoint(TRUNCATE)", error);
    // Two calls, because PostgreSQL runs several statements sent as one text in a single
    // transaction, and VACUUM is refused inside one. For the same reason no transaction may be
    // open on the connection.
    return Exec("VACUUM ANALYZE", error) && Exec("CHECKPOINT", error);
}

// Returns the stored hashes of a user's tokens, as the tokens themselves are not kept. The time
// limit is as strict as in PlayerByToken. Newest come first, so when there are more than
// MaxUploadKeys it is the oldest that are left out.
std::vector<std::string> ServerStore::UploadKeysOf(std::string_view userId, std::int64_t notBefore)
{
    Statement q(*this, "SELECT tokens.token_hash FROM players JOIN tokens ON tokens.player = players.id "
                       "WHERE players.user_id = ? AND tokens.issued > ? ORDER BY tokens.issued DESC LIMIT ?");
    q.Bind(userId).Bind(notBefore).Bind(std::int64_t(MaxUploadKeys));
    std::vector<std::string> keys;
    while (q.Step())
        keys.push_back(q.Text(0));
    return keys;
}

std::vector<ServerStore::AnalyticsEvent> ServerStore::AnalyticsEvents()
{
    std::vector<AnalyticsEvent> out;
    Statement q(*this, "SELECT app_id, user_id, session_id, platform, state, type, json FROM analytics_events ORDER BY seq");
    // Filled by position, so the query's columns must stay in the order of AnalyticsEvent's
    // members. The whole table is read into memory.
    while (q.Step())
        out.push_back({q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Text(5), q.Text(6)});
    return out;
}
} // namespace Zanth
