#include "Tools/BackendServer/ServerStore.h"

#include "Tools/BackendServer/ServerCrypto.h"
#include "Tools/BackendServer/StoreStatement.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace Zanth
{
namespace
{
constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL UNIQUE,
  user_name TEXT UNIQUE,
  password_salt TEXT,
  password_hash TEXT,
  display_name TEXT NOT NULL DEFAULT '',
  device_id TEXT UNIQUE,
  script_data TEXT NOT NULL DEFAULT '',
  device_hashed INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS tokens (token_hash TEXT PRIMARY KEY, player INTEGER NOT NULL, issued INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions (session_id TEXT PRIMARY KEY, player INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS downloadables (short_code TEXT PRIMARY KEY, bytes BLOB NOT NULL, modified TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS upload_slots (slot TEXT PRIMARY KEY, player INTEGER NOT NULL, upload_data TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS uploads (
  upload_id TEXT PRIMARY KEY, player INTEGER NOT NULL, file_name TEXT NOT NULL,
  content_type TEXT NOT NULL, bytes BLOB NOT NULL, modified TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS messages (
  seq INTEGER PRIMARY KEY, player INTEGER NOT NULL, message_id TEXT NOT NULL, body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS friends (player INTEGER NOT NULL, friend INTEGER NOT NULL, PRIMARY KEY (player, friend));
CREATE TABLE IF NOT EXISTS push_tokens (player INTEGER PRIMARY KEY, device_os TEXT NOT NULL, push_id TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS analytics_events (
  seq INTEGER PRIMARY KEY, app_id TEXT NOT NULL, user_id TEXT NOT NULL, session_id TEXT NOT NULL,
  platform TEXT NOT NULL, state TEXT NOT NULL, type TEXT NOT NULL, json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS mazes (
  maze_id TEXT PRIMARY KEY, author INTEGER NOT NULL, json TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',
  published INTEGER NOT NULL DEFAULT 0, plays INTEGER NOT NULL DEFAULT 0, losses INTEGER NOT NULL DEFAULT 0,
  rating_sum REAL NOT NULL DEFAULT 0, rating_count INTEGER NOT NULL DEFAULT 0,
  uncollected_coins INTEGER NOT NULL DEFAULT 0, date INTEGER NOT NULL DEFAULT 0, seq INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS maze_reports (maze_id TEXT NOT NULL, player INTEGER NOT NULL, PRIMARY KEY (maze_id, player));
CREATE TABLE IF NOT EXISTS replays (
  replay_id TEXT PRIMARY KEY, maze_id TEXT NOT NULL, player INTEGER NOT NULL, json TEXT NOT NULL,
  result INTEGER NOT NULL, date INTEGER NOT NULL, seq INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS follows (player INTEGER NOT NULL, followed INTEGER NOT NULL, PRIMARY KEY (player, followed));
CREATE TABLE IF NOT EXISTS purses (
  player INTEGER PRIMARY KEY, credit INTEGER NOT NULL, spent INTEGER NOT NULL, unverified INTEGER NOT NULL,
  window_start INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS maze_tips (maze_id TEXT NOT NULL, player INTEGER NOT NULL, PRIMARY KEY (maze_id, player));
CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS mazes_latest ON mazes (published, date DESC, seq DESC);
CREATE INDEX IF NOT EXISTS mazes_popular ON mazes (published, plays DESC, seq DESC);
CREATE INDEX IF NOT EXISTS mazes_author_latest ON mazes (author, date DESC, seq DESC);
CREATE INDEX IF NOT EXISTS mazes_author_popular ON mazes (author, plays DESC, seq DESC);
CREATE INDEX IF NOT EXISTS replays_maze ON replays (maze_id, seq DESC);
CREATE INDEX IF NOT EXISTS messages_player ON messages (player, seq DESC);
CREATE INDEX IF NOT EXISTS follows_followed ON follows (followed);
CREATE TABLE IF NOT EXISTS money_log (
  seq INTEGER PRIMARY KEY, player INTEGER NOT NULL, event TEXT NOT NULL, requested INTEGER NOT NULL,
  before INTEGER NOT NULL, after INTEGER NOT NULL);
)sql";

constexpr const char* PlayerColumns = "id, user_id, COALESCE(user_name,''), display_name, COALESCE(device_id,''), script_data";
} // namespace

ServerStore::~ServerStore()
{
    sqlite3_close(m_db);
}

bool ServerStore::Exec(const char* sql, std::string* error)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = message ? message : "sqlite error";
    sqlite3_free(message);
    return false;
}

bool ServerStore::Open(const std::string& file, std::string* error)
{
    // SQLite would create the file with the process's default mode; its journals follow the file's.
    if (file != ":memory:" && !file.starts_with("file:"))
        if (const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0)
            ::close(fd);
    if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK)
    {
        if (error)
            *error = m_db ? sqlite3_errmsg(m_db) : "cannot open the database";
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, 2000);
    // Readers do not wait for the writer, and a commit appends to the log instead of rewriting pages.
    if (file != ":memory:" && !Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", error))
        return false;
    return Exec(Schema, error) && Migrate(error);
}

// Databases of earlier versions: tokens without their issue time (they count as expired) and device
// ids kept in the clear (hashed now).
bool ServerStore::Migrate(std::string* error)
{
    Exec("ALTER TABLE tokens ADD COLUMN issued INTEGER NOT NULL DEFAULT 0", nullptr);
    // The order counters start after what is stored.
    if (!Exec("INSERT OR IGNORE INTO counters (name, value) SELECT 'mazes', COALESCE(MAX(seq), 0) FROM mazes;"
              "INSERT OR IGNORE INTO counters (name, value) SELECT 'replays', COALESCE(MAX(seq), 0) FROM replays",
              error))
        return false;
    if (Exec("ALTER TABLE players ADD COLUMN device_hashed INTEGER NOT NULL DEFAULT 0", nullptr))
    {
        std::vector<std::pair<std::int64_t, std::string>> clear;
        Statement q(m_db, "SELECT id, device_id FROM players WHERE device_hashed = 0 AND device_id IS NOT NULL");
        while (q.Step())
            clear.emplace_back(q.Int(0), q.Text(1));
        for (const auto& [id, deviceId] : clear)
        {
            Statement update(m_db, "UPDATE players SET device_id = ?, device_hashed = 1 WHERE id = ?");
            if (!update.Bind(BackendCrypto::Sha256Hex(deviceId)).Bind(id).Run())
                return error && (*error = "cannot hash the stored device ids", false);
        }
        return Exec("UPDATE players SET device_hashed = 1", error);
    }
    return true;
}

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
    Statement q(m_db, (std::string("SELECT ") + PlayerColumns + " FROM players WHERE user_name = ?").c_str());
    if (!q.Bind(userName).Step())
        return std::nullopt;
    return ReadPlayer(q);
}

std::optional<ServerStore::Player> ServerStore::PlayerByDevice(std::string_view deviceId)
{
    Statement q(m_db, (std::string("SELECT ") + PlayerColumns + " FROM players WHERE device_id = ?").c_str());
    if (!q.Bind(BackendCrypto::Sha256Hex(deviceId)).Step())
        return std::nullopt;
    return ReadPlayer(q);
}

std::optional<ServerStore::Player> ServerStore::PlayerById(std::int64_t id)
{
    Statement q(m_db, (std::string("SELECT ") + PlayerColumns + " FROM players WHERE id = ?").c_str());
    if (!q.Bind(id).Step())
        return std::nullopt;
    return ReadPlayer(q);
}

std::optional<ServerStore::Player> ServerStore::PlayerByUserId(std::string_view userId)
{
    Statement q(m_db, (std::string("SELECT ") + PlayerColumns + " FROM players WHERE user_id = ?").c_str());
    if (!q.Bind(userId).Step())
        return std::nullopt;
    return ReadPlayer(q);
}

std::optional<ServerStore::Player> ServerStore::CreatePlayer(std::string_view userName, std::string_view password,
                                                             std::string_view displayName, std::string_view deviceId)
{
    const std::string userId = BackendCrypto::RandomHex(12);
    const std::string salt = BackendCrypto::RandomHex(16);
    const std::string hash = password.empty() ? std::string() : BackendCrypto::PasswordHash(password, salt);
    Statement insert(m_db, "INSERT INTO players (user_id, user_name, password_salt, password_hash, display_name, device_id) "
                           "VALUES (?, ?, ?, ?, ?, ?)");
    insert.Bind(userId).BindOptional(userName).Bind(salt).BindOptional(hash).Bind(displayName)
        .BindOptional(deviceId.empty() ? std::string() : BackendCrypto::Sha256Hex(deviceId));
    if (!insert.Run())
        return std::nullopt;
    return PlayerById(sqlite3_last_insert_rowid(m_db));
}

bool ServerStore::CheckPassword(std::int64_t player, std::string_view password)
{
    Statement q(m_db, "SELECT password_salt, password_hash FROM players WHERE id = ? AND password_hash IS NOT NULL");
    if (!q.Bind(player).Step())
        return false;
    return BackendCrypto::SameText(BackendCrypto::PasswordHash(password, q.Text(0)), q.Text(1));
}

bool ServerStore::SetPassword(std::int64_t player, std::string_view password)
{
    const std::string salt = BackendCrypto::RandomHex(16);
    Statement q(m_db, "UPDATE players SET password_salt = ?, password_hash = ? WHERE id = ?");
    return q.Bind(salt).Bind(BackendCrypto::PasswordHash(password, salt)).Bind(player).Run();
}

bool ServerStore::SetDisplayName(std::int64_t player, std::string_view displayName)
{
    Statement q(m_db, "UPDATE players SET display_name = ? WHERE id = ?");
    return q.Bind(displayName).Bind(player).Run();
}

bool ServerStore::SetScriptData(std::int64_t player, std::string_view json)
{
    Statement q(m_db, "UPDATE players SET script_data = ? WHERE id = ?");
    return q.Bind(json).Bind(player).Run();
}

std::string ServerStore::IssueToken(std::int64_t player, std::int64_t now)
{
    const std::string token = BackendCrypto::RandomHex(24);
    Statement q(m_db, "INSERT INTO tokens (token_hash, player, issued) VALUES (?, ?, ?)");
    q.Bind(BackendCrypto::Sha256Hex(token)).Bind(player).Bind(now).Run();
    return token;
}

std::optional<ServerStore::Player> ServerStore::PlayerByToken(std::string_view token, std::int64_t notBefore)
{
    if (token.empty())
        return std::nullopt;
    Statement q(m_db, "SELECT player FROM tokens WHERE token_hash = ? AND issued > ?");
    if (!q.Bind(BackendCrypto::Sha256Hex(token)).Bind(notBefore).Step())
        return std::nullopt;
    return PlayerById(q.Int(0));
}

void ServerStore::RevokeToken(std::string_view token)
{
    Statement q(m_db, "DELETE FROM tokens WHERE token_hash = ?");
    q.Bind(BackendCrypto::Sha256Hex(token)).Run();
}

void ServerStore::RememberSession(std::string_view sessionId, std::int64_t player)
{
    Statement q(m_db, "INSERT OR REPLACE INTO sessions (session_id, player) VALUES (?, ?)");
    q.Bind(sessionId).Bind(player).Run();
}

bool ServerStore::SessionKnown(std::string_view sessionId)
{
    Statement q(m_db, "SELECT 1 FROM sessions WHERE session_id = ?");
    return q.Bind(sessionId).Step();
}

void ServerStore::PutDownloadable(std::string_view shortCode, std::string_view bytes, std::string_view modified)
{
    Statement q(m_db, "INSERT OR REPLACE INTO downloadables (short_code, bytes, modified) VALUES (?, ?, ?)");
    q.Bind(shortCode).BindBlob(bytes).Bind(modified).Run();
}

std::optional<ServerStore::File> ServerStore::Downloadable(std::string_view shortCode)
{
    Statement q(m_db, "SELECT bytes, modified FROM downloadables WHERE short_code = ?");
    if (!q.Bind(shortCode).Step())
        return std::nullopt;
    File file;
    file.bytes = q.Blob(0);
    file.modified = q.Text(1);
    file.name = std::string(shortCode);
    return file;
}

std::string ServerStore::CreateUploadSlot(std::int64_t player, std::string_view uploadData)
{
    const std::string slot = BackendCrypto::RandomHex(16);
    Statement q(m_db, "INSERT INTO upload_slots (slot, player, upload_data) VALUES (?, ?, ?)");
    q.Bind(slot).Bind(player).Bind(uploadData).Run();
    return slot;
}

bool ServerStore::UploadSlotKnown(std::string_view slot)
{
    Statement q(m_db, "SELECT 1 FROM upload_slots WHERE slot = ?");
    return q.Bind(slot).Step();
}

std::optional<std::int64_t> ServerStore::TakeUploadSlot(std::string_view slot)
{
    Statement q(m_db, "SELECT player FROM upload_slots WHERE slot = ?");
    if (!q.Bind(slot).Step())
        return std::nullopt;
    const std::int64_t player = q.Int(0);
    Statement drop(m_db, "DELETE FROM upload_slots WHERE slot = ?");
    drop.Bind(slot).Run();
    return player;
}

std::string ServerStore::StoreUpload(std::int64_t player, const File& file)
{
    const std::string uploadId = BackendCrypto::RandomHex(12);
    Statement q(m_db, "INSERT INTO uploads (upload_id, player, file_name, content_type, bytes, modified) VALUES (?, ?, ?, ?, ?, ?)");
    q.Bind(uploadId).Bind(player).Bind(file.name).Bind(file.contentType).BindBlob(file.bytes).Bind(file.modified).Run();
    return uploadId;
}

std::optional<ServerStore::File> ServerStore::Upload(std::string_view uploadId)
{
    Statement q(m_db, "SELECT bytes, file_name, content_type, modified, player FROM uploads WHERE upload_id = ?");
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
    Statement q(m_db, "INSERT INTO messages (player, message_id, body) VALUES (?, ?, ?)");
    q.Bind(player).Bind(messageId).Bind(json).Run();
}

std::vector<std::string> ServerStore::Messages(std::int64_t player, std::int64_t offset, std::int64_t count)
{
    std::vector<std::string> out;
    Statement q(m_db, "SELECT body FROM messages WHERE player = ? ORDER BY seq DESC LIMIT ? OFFSET ?");
    q.Bind(player).Bind(count).Bind(offset);
    while (q.Step())
        out.push_back(q.Text(0));
    return out;
}

bool ServerStore::DismissMessage(std::int64_t player, std::string_view messageId)
{
    Statement q(m_db, "DELETE FROM messages WHERE player = ? AND message_id = ?");
    q.Bind(player).Bind(messageId).Run();
    return sqlite3_changes(m_db) > 0;
}
void ServerStore::AddFriends(std::int64_t player, std::int64_t other)
{
    Statement q(m_db, "INSERT OR IGNORE INTO friends (player, friend) VALUES (?, ?), (?, ?)");
    q.Bind(player).Bind(other).Bind(other).Bind(player).Run();
}

std::vector<ServerStore::Player> ServerStore::Friends(std::int64_t player)
{
    std::vector<Player> out;
    Statement q(m_db, (std::string("SELECT ") + PlayerColumns +
                       " FROM players WHERE id IN (SELECT friend FROM friends WHERE player = ?) ORDER BY id")
                          .c_str());
    q.Bind(player);
    while (q.Step())
        out.push_back(ReadPlayer(q));
    return out;
}

bool ServerStore::SetPushToken(std::int64_t player, std::string_view deviceOS, std::string_view pushId)
{
    Statement q(m_db, "INSERT OR REPLACE INTO push_tokens (player, device_os, push_id) VALUES (?, ?, ?)");
    return q.Bind(player).Bind(deviceOS).Bind(pushId).Run();
}

std::optional<ServerStore::PushToken> ServerStore::PushTokenOf(std::int64_t player)
{
    Statement q(m_db, "SELECT device_os, push_id FROM push_tokens WHERE player = ?");
    if (!q.Bind(player).Step())
        return std::nullopt;
    return PushToken{q.Text(0), q.Text(1)};
}

void ServerStore::AddAnalyticsEvent(const AnalyticsEvent& event)
{
    Statement q(m_db, "INSERT INTO analytics_events (app_id, user_id, session_id, platform, state, type, json) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)");
    q.Bind(event.appId).Bind(event.userId).Bind(event.sessionId).Bind(event.platform).Bind(event.state)
        .Bind(event.type).Bind(event.json).Run();
}

std::vector<ServerStore::AnalyticsEvent> ServerStore::AnalyticsEvents()
{
    std::vector<AnalyticsEvent> out;
    Statement q(m_db, "SELECT app_id, user_id, session_id, platform, state, type, json FROM analytics_events ORDER BY seq");
    while (q.Step())
        out.push_back({q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Text(5), q.Text(6)});
    return out;
}
} // namespace Zanth
