// The store's SQLite connection: statements prepared once per connection and reused.
#include "Tools/BackendServer/StoreDatabase.h"

#include <sqlite3.h>

#include <map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace Zanth::StoreDatabase
{
namespace
{
class SqliteQuery final : public Query
{
public:
    SqliteQuery(sqlite3* db, sqlite3_stmt* stmt, std::string sql) : m_db(db), m_stmt(stmt), m_sql(std::move(sql)) {}
    ~SqliteQuery() override { sqlite3_finalize(m_stmt); }

    const std::string& Sql() const { return m_sql; }

    void BindText(int index, std::string_view text) override
    {
        // A null pointer would bind NULL rather than the empty text.
        sqlite3_bind_text(m_stmt, index, text.data() ? text.data() : "", int(text.size()), SQLITE_TRANSIENT);
    }
    void BindBlob(int index, std::string_view bytes) override
    {
        sqlite3_bind_blob(m_stmt, index, bytes.data() ? bytes.data() : "", int(bytes.size()), SQLITE_TRANSIENT);
    }
    void BindNull(int index) override { sqlite3_bind_null(m_stmt, index); }
    void BindInt(int index, std::int64_t value) override { sqlite3_bind_int64(m_stmt, index, value); }
    void BindReal(int index, double value) override { sqlite3_bind_double(m_stmt, index, value); }
    bool Step() override
    {
        m_last = sqlite3_step(m_stmt);
        if (m_last == SQLITE_DONE)
            m_changes = sqlite3_changes(m_db);
        return m_last == SQLITE_ROW;
    }
    bool Completed() const override { return m_last == SQLITE_DONE; }
    std::string Text(int column) const override
    {
        const unsigned char* text = sqlite3_column_text(m_stmt, column);
        return text ? std::string(reinterpret_cast<const char*>(text), std::size_t(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }
    std::string Blob(int column) const override
    {
        const void* blob = sqlite3_column_blob(m_stmt, column);
        return blob ? std::string(static_cast<const char*>(blob), std::size_t(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }
    double Real(int column) const override { return sqlite3_column_double(m_stmt, column); }
    std::int64_t Int(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    std::int64_t Changes() const override { return m_changes; }
    void Reset() override
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_last = SQLITE_OK;
        m_changes = 0;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    std::string m_sql;
    int m_last = SQLITE_OK;
    std::int64_t m_changes = 0;
};

class SqliteConnection final : public Connection
{
public:
    explicit SqliteConnection(sqlite3* db) : m_db(db) {}
    ~SqliteConnection() override
    {
        m_idle.clear();
        sqlite3_close(m_db);
    }

    Dialect Kind() const override { return Dialect::Sqlite; }

    Query* Acquire(const std::string& sql) override
    {
        if (const auto it = m_idle.find(sql); it != m_idle.end())
        {
            SqliteQuery* query = it->second.release();
            m_idle.erase(it);
            return query;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        return new SqliteQuery(m_db, stmt, sql);
    }

    void Release(Query* query) override
    {
        if (!query)
            return;
        auto* own = static_cast<SqliteQuery*>(query);
        own->Reset();
        // One idle copy a statement; a second one in use at once is finalized.
        if (m_idle.count(own->Sql()) == 0)
            m_idle.emplace(own->Sql(), std::unique_ptr<SqliteQuery>(own));
        else
            delete own;
    }

    bool Exec(const std::string& sql, std::string* error) override
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        if (error)
            *error = message ? message : "sqlite error";
        sqlite3_free(message);
        return false;
    }

    bool Begin(std::int64_t) override { return Exec("BEGIN IMMEDIATE", nullptr); }

    std::string LastError() const override { return sqlite3_errmsg(m_db); }

private:
    sqlite3* m_db;
    std::map<std::string, std::unique_ptr<SqliteQuery>, std::less<>> m_idle;
};
} // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& file, std::string* error)
{
    // SQLite would create the file with the process's default mode; its journals follow the file's.
    // Only a file that does not exist yet is made here: closing any descriptor of a file drops every
    // POSIX lock the process holds on it, those of its open connections included, and another process
    // could then checkpoint and delete the WAL they still write to.
    if (file != ":memory:" && !file.starts_with("file:"))
        if (const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0)
            ::close(fd);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                                               SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
    {
        if (error)
            *error = db ? sqlite3_errmsg(db) : "cannot open the database";
        sqlite3_close(db);
        return nullptr;
    }
    // Several connections of one server, and several servers, wait for each other's writes.
    sqlite3_busy_timeout(db, 10000);
    auto connection = std::make_unique<SqliteConnection>(db);
    // Readers do not wait for the writer, and a commit appends to the log instead of rewriting pages.
    if (file != ":memory:" && !connection->Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", error))
        return nullptr;
    return connection;
}
} // namespace Zanth::StoreDatabase
