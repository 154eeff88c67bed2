#pragma once

// The store's database connections, shared by the store's sources only: one interface over SQLite and
// PostgreSQL, SQL written with `?` placeholders and every value bound.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Zanth::StoreDatabase
{
enum class Dialect
{
    Sqlite,
    Postgres,
};

// One prepared statement of one connection, used by one caller at a time. Parameters count from 1.
class Query
{
public:
    virtual ~Query() = default;
    virtual void BindText(int index, std::string_view text) = 0;
    virtual void BindBlob(int index, std::string_view bytes) = 0;
    virtual void BindNull(int index) = 0;
    virtual void BindInt(int index, std::int64_t value) = 0;
    virtual void BindReal(int index, double value) = 0;
    // The next row; the first call runs the statement. False at the end or on failure.
    virtual bool Step() = 0;
    // The statement ran to its end without failing.
    virtual bool Completed() const = 0;
    // Why its last run failed, for the log.
    virtual std::string Error() const = 0;
    virtual std::string Text(int column) const = 0;
    virtual std::string Blob(int column) const = 0;
    virtual double Real(int column) const = 0;
    virtual std::int64_t Int(int column) const = 0;
    // Rows the statement inserted, changed or deleted.
    virtual std::int64_t Changes() const = 0;
    // Ready to bind and run again.
    virtual void Reset() = 0;
};

class Connection
{
public:
    virtual ~Connection() = default;
    virtual Dialect Kind() const = 0;
    // A prepared statement from this connection's cache (prepared on first use); null when the SQL
    // does not prepare. Give it back with Release.
    virtual Query* Acquire(const std::string& sql) = 0;
    virtual void Release(Query* query) = 0;
    // Runs statements without parameters; false with the database's reason.
    virtual bool Exec(const std::string& sql, std::string* error) = 0;
    // Starts the store's one kind of transaction. Transactions of one key (a player; 0: the whole
    // database) run one at a time over every process; SQLite has one writer at a time anyway.
    virtual bool Begin(std::int64_t key) = 0;
    // A transaction that only reads, of one snapshot; where the database allows, it neither waits for
    // the writers nor holds them up, and a write inside it fails.
    virtual bool BeginRead(std::int64_t key) { return Begin(key); }
    // The last failure's text, for the log.
    virtual std::string LastError() const = 0;
    // The database pages this connection has read so far (from its cache or the file); -1 where the
    // database does not say.
    virtual std::int64_t PagesRead() const { return -1; }
};

// A connection of its own that hears a channel's notifications on a thread of its own, until it is
// destroyed.
class Notifications
{
public:
    virtual ~Notifications() = default;
};
// heard(payload) runs on that thread. Null with the reason when it cannot listen.
std::unique_ptr<Notifications> ListenPostgres(const std::string& uri, const std::string& channel,
                                              std::function<void(const std::string&)> heard, std::string* error);

// The connections of one store on one SQLite file take turns at writing through this lock before
// they ask SQLite for its write lock: SQLite's own wait for another connection's write sleeps in steps
// of up to 100 ms, long after the write has ended. Another process still waits SQLite's way.
struct SqliteWriters;
std::shared_ptr<SqliteWriters> MakeSqliteWriters();
// A file path (created readable by its owner only) or ":memory:"; writers shared by the connections
// of one store (null: a connection of its own). A write waits up to busyTimeoutMs for another
// process's write lock.
std::unique_ptr<Connection> OpenSqlite(const std::string& file, std::string* error,
                                       std::shared_ptr<SqliteWriters> writers = nullptr, int busyTimeoutMs = 10000);
// Copies a SQLite database, as one snapshot, into a new file copy (readable by its owner only) while
// others write it; false with the reason, and no copy, when it cannot.
bool BackupSqlite(const std::string& file, const std::string& copy, std::string* error);
// A postgresql:// (or postgres://) URI.
std::unique_ptr<Connection> OpenPostgres(const std::string& uri, std::string* error);
bool IsPostgresUri(std::string_view database);
} // namespace Zanth::StoreDatabase
