// The store's SQLite connection: statements prepared once per connection and reused.
#include "Tools/BackendServer/StoreDatabase.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace Zanth::StoreDatabase
{
// The writers' turn, and a thread of their own that moves the log into the file: a checkpoint waits
// for the disk twice, and made in a commit it held up that request and, with the turn, every writer.
//
// The log only shrinks when it starts over, which a writer does once every page of it is in the file
// and no reader still reads any of it. Under steady writes that moment never comes by itself: each
// commit adds to the log while the copy runs. So the thread copies without the turn (a passive
// checkpoint never waits) and, once the log is past RestartPages and that copy came near its end (or
// the log is twice that long, when the writers outpace the copy), holds this process's writers back
// for the rest: it copies the last pages and waits, a little, for the readers that started before
// them; the next commit then writes from the log's start and cuts its file back to LogFileLimit. A
// reader that keeps an old snapshot for long (a backup) keeps the log until it ends; the thread then
// gives up, and tries again once the log has grown by half of RestartPages.
struct SqliteWriters
{
    // The log's pages past which a checkpoint is asked for (SQLite's own default).
    static constexpr int CheckpointPages = 1000;
    // The log's pages (4 KiB each) past which it is started over, and the size its file is cut back to.
    static constexpr int RestartPages = 8192;
    static constexpr std::int64_t LogFileLimit = std::int64_t(16384) * 4096;
    // The longest the writers are held back while the readers of the log's last pages finish.
    static constexpr auto RestartWait = std::chrono::milliseconds(20);

    std::mutex mutex;
    // False: the log is never started over on purpose (to measure what the bound costs).
    bool bounded = true;

    ~SqliteWriters()
    {
        {
            std::lock_guard lock(checkpointMutex);
            stopping = true;
        }
        checkpointWanted.notify_one();
        if (checkpointer.joinable())
            checkpointer.join();
    }

    // After a commit that left the log at pages: a checkpoint soon, unless one is under way. False
    // when the committing connection must make it itself (the thread could not open the file).
    bool Committed(int pages)
    {
        if (pages < CheckpointPages)
            return true;
        if (checkpointHere)
            return false;
        {
            std::lock_guard lock(checkpointMutex);
            if (file.empty() || stopping)
                return true;
            due = true;
            if (!checkpointer.joinable())
                checkpointer = std::thread([this] { Checkpoints(); });
        }
        checkpointWanted.notify_one();
        return true;
    }

    std::string file; // set by the first connection

private:
    // The busy handler of the restart: short sleeps, up to RestartWait in all.
    static int WaitBriefly(void*, int count)
    {
        constexpr auto step = std::chrono::microseconds(100);
        if (step * count >= RestartWait)
            return 0;
        std::this_thread::sleep_for(step);
        return 1;
    }

    void Checkpoints()
    {
        // A connection of its own: it never writes, so it never needs the turn. It stays open while
        // the store's do (closing a descriptor of the file would drop the process's locks on it).
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr) !=
            SQLITE_OK)
        {
            sqlite3_close(db);
            checkpointHere = true;
            return;
        }
        // A connection learns that the file is in WAL mode at its first read; before, a checkpoint does
        // nothing.
        sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
        sqlite3_busy_handler(db, &SqliteWriters::WaitBriefly, nullptr);
        // After a restart that could not be made: the log's pages before the next try. And the last
        // copy's reach: one that moved no further was held back by a reader, not outpaced by writers.
        int retryAt = 0, lastLog = 0, lastCopied = 0;
        std::unique_lock lock(checkpointMutex);
        for (;;)
        {
            checkpointWanted.wait(lock, [&] { return due || stopping; });
            if (stopping)
                break;
            due = false;
            lock.unlock();
            // Copies what no reader still needs, beside the writers.
            int log = 0, copied = 0;
            const bool done = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) == SQLITE_OK;
            if (log < retryAt - RestartPages / 2)
                retryAt = 0; // started over since
            const bool heldBack = log >= lastLog && copied <= lastCopied;
            lastLog = log;
            lastCopied = copied;
            if (done && bounded && log >= RestartPages && log >= retryAt &&
                (log - copied <= CheckpointPages || (log >= 2 * RestartPages && !heldBack)))
            {
                // The rest, with the writers held: what they committed meanwhile, then the wait for
                // the readers of it. Restart mode copies all or fails, and leaves the log to start over.
                std::lock_guard turn(mutex);
                const bool restarted = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) == SQLITE_OK;
                retryAt = restarted ? 0 : log + RestartPages / 2;
            }
            lock.lock();
        }
        lock.unlock();
        sqlite3_close(db);
    }

    std::mutex checkpointMutex;
    std::condition_variable checkpointWanted;
    bool due = false;
    bool stopping = false;
    std::atomic<bool> checkpointHere{false};
    std::thread checkpointer;
};

std::shared_ptr<SqliteWriters> MakeSqliteWriters()
{
    auto writers = std::make_shared<SqliteWriters>();
    // For the load program's comparison only: the same run without the bound.
    if (const char* unbounded = std::getenv("ZANTH_SQLITE_LOG_UNBOUNDED"); unbounded && std::string_view(unbounded) == "1")
        writers->bounded = false;
    return writers;
}

namespace
{
// One connection's hold on the writers' turn: taken before SQLite is asked for its write lock (BEGIN
// IMMEDIATE, or a writing statement outside a transaction), given back once that write has ended.
class WritersTurn
{
public:
    WritersTurn(sqlite3* db, std::shared_ptr<SqliteWriters> writers)
        : m_db(db), m_writers(writers ? std::move(writers) : MakeSqliteWriters())
    {
        // In place of SQLite's checkpoint inside the commit.
        sqlite3_wal_hook(m_db, &WritersTurn::Committed, this);
    }
    ~WritersTurn() { Give(); }
    WritersTurn(const WritersTurn&) = delete;
    WritersTurn& operator=(const WritersTurn&) = delete;

    // Before a transaction; inside its own already, the connection keeps its turn.
    void TakeForTransaction()
    {
        if (!m_holding && sqlite3_get_autocommit(m_db))
            Take();
    }
    // Before a statement's first step outside a transaction, when it writes.
    void TakeForStatement(sqlite3_stmt* stmt)
    {
        if (!m_holding && sqlite3_get_autocommit(m_db) && !sqlite3_stmt_busy(stmt) && !sqlite3_stmt_readonly(stmt))
            Take();
    }
    // Once no transaction is open (committed, rolled back, never begun) and no statement writes.
    void GiveIfDone()
    {
        if (sqlite3_get_autocommit(m_db))
        {
            m_reading = false;
            if (m_holding)
                Give();
        }
    }
    bool Holding() const { return m_holding; }
    // A read transaction holds no turn: it reads its snapshot of the log beside the writer.
    void StartReading() { m_reading = true; }
    bool Reading() const { return m_reading && !sqlite3_get_autocommit(m_db); }

private:
    void Take()
    {
        m_writers->mutex.lock();
        m_holding = true;
    }
    void Give()
    {
        if (!m_holding)
            return;
        m_holding = false;
        m_writers->mutex.unlock();
    }
    // SQLite calls this once a commit is in the log and its own write lock is free.
    static int Committed(void* self, sqlite3*, const char*, int pages)
    {
        auto* turn = static_cast<WritersTurn*>(self);
        turn->Give();
        if (!turn->m_writers->Committed(pages))
            sqlite3_wal_checkpoint_v2(turn->m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }

    sqlite3* m_db;
    std::shared_ptr<SqliteWriters> m_writers;
    bool m_holding = false;
    bool m_reading = false;
};

class SqliteQuery final : public Query
{
public:
    SqliteQuery(sqlite3* db, WritersTurn& turn, sqlite3_stmt* stmt, std::string sql)
        : m_db(db), m_turn(turn), m_stmt(stmt), m_sql(std::move(sql))
    {
    }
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
        // A write would have to wait for the turn inside a transaction that did not take it.
        if (m_turn.Reading() && !sqlite3_stmt_readonly(m_stmt))
        {
            m_last = SQLITE_READONLY;
            m_error = "a write inside a read transaction";
            return false;
        }
        m_turn.TakeForStatement(m_stmt);
        m_last = sqlite3_step(m_stmt);
        if (m_last == SQLITE_DONE)
            m_changes = sqlite3_changes(m_db);
        else if (m_last != SQLITE_ROW)
            m_error = sqlite3_errmsg(m_db);
        // A row of a writing statement keeps the turn until the statement ends or is reset.
        if (m_last != SQLITE_ROW)
            m_turn.GiveIfDone();
        return m_last == SQLITE_ROW;
    }
    bool Completed() const override { return m_last == SQLITE_DONE; }
    std::string Error() const override { return m_error; }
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
        m_turn.GiveIfDone();
        m_last = SQLITE_OK;
        m_changes = 0;
        m_error.clear();
    }

private:
    sqlite3* m_db;
    WritersTurn& m_turn;
    sqlite3_stmt* m_stmt;
    std::string m_sql;
    int m_last = SQLITE_OK;
    std::int64_t m_changes = 0;
    std::string m_error;
};

class SqliteConnection final : public Connection
{
public:
    SqliteConnection(sqlite3* db, std::shared_ptr<SqliteWriters> writers) : m_db(db), m_turn(db, std::move(writers)) {}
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
        return new SqliteQuery(m_db, m_turn, stmt, sql);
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
        // A transaction's own statements come with every event: kept prepared, as queries are.
        const bool transaction = sql == "BEGIN IMMEDIATE" || sql == "BEGIN" || sql == "COMMIT" || sql == "ROLLBACK";
        Query* kept = transaction ? Acquire(sql) : nullptr;
        bool done = false;
        std::string why;
        if (kept)
        {
            kept->Step();
            done = kept->Completed();
            if (!done)
                why = kept->Error();
            Release(kept);
        }
        else
        {
            char* message = nullptr;
            done = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
            if (!done)
                why = message ? message : "sqlite error";
            sqlite3_free(message);
        }
        if (!done)
        {
            // A commit that failed and left the transaction open would keep the write lock, and the
            // turn, from every other connection.
            if (m_turn.Holding() && sql == "COMMIT" && !sqlite3_get_autocommit(m_db))
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        m_turn.GiveIfDone();
        m_failure = std::move(why);
        if (!done && error)
            *error = m_failure;
        return done;
    }

    bool Begin(std::int64_t) override
    {
        m_turn.TakeForTransaction();
        return Exec("BEGIN IMMEDIATE", nullptr);
    }

    // Deferred: the snapshot is taken at the first read, and no write lock ever.
    bool BeginRead(std::int64_t) override
    {
        if (!sqlite3_get_autocommit(m_db))
            return false;
        m_turn.StartReading();
        return Exec("BEGIN", nullptr);
    }

    std::int64_t PagesRead() const override
    {
        int hits = 0, misses = 0, high = 0;
        sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_HIT, &hits, &high, 0);
        sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &high, 0);
        return std::int64_t(hits) + misses;
    }

    // The last Exec's failure (a rollback after it would have replaced SQLite's own message).
    std::string LastError() const override { return m_failure.empty() ? sqlite3_errmsg(m_db) : m_failure; }

private:
    sqlite3* m_db;
    WritersTurn m_turn;
    std::map<std::string, std::unique_ptr<SqliteQuery>, std::less<>> m_idle;
    std::string m_failure;
};
} // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& file, std::string* error, std::shared_ptr<SqliteWriters> writers,
                                       int busyTimeoutMs)
{
    // SQLite counts its memory under one lock of the whole process, taken at every allocation: readers
    // beside the writer would take turns there. Only possible before SQLite starts (else refused, and
    // nothing changes).
    static std::once_flag uncounted;
    std::call_once(uncounted, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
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
    sqlite3_busy_timeout(db, busyTimeoutMs);
    if (writers && writers->file.empty() && file != ":memory:")
        writers->file = file;
    auto connection = std::make_unique<SqliteConnection>(db, std::move(writers));
    // Readers do not wait for the writer, and a commit appends to the log instead of rewriting pages;
    // a log started over is cut back to its limit.
    if (file != ":memory:" &&
        !connection->Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = " +
                              std::to_string(SqliteWriters::LogFileLimit),
                          error))
        return nullptr;
    return connection;
}

bool BackupSqlite(const std::string& file, const std::string& copy, std::string* error)
{
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    // The copy holds what the database does (password hashes, tokens): its owner's alone, and never
    // written over.
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail("cannot make " + copy + ": " + std::strerror(errno));
    ::close(fd);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    {
        std::string why = db ? sqlite3_errmsg(db) : "cannot open the database";
        sqlite3_close(db);
        ::unlink(copy.c_str());
        return fail("cannot open " + file + ": " + why);
    }
    sqlite3_busy_timeout(db, 10000);
    // One read transaction copies one snapshot, however the file is written meanwhile.
    sqlite3_stmt* stmt = nullptr;
    int result = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &stmt, nullptr);
    if (result == SQLITE_OK)
    {
        sqlite3_bind_text(stmt, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
        result = sqlite3_step(stmt);
    }
    const std::string why = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (result != SQLITE_DONE)
    {
        ::unlink(copy.c_str());
        return fail("cannot copy " + file + ": " + why);
    }
    return true;
}
} // namespace Zanth::StoreDatabase
