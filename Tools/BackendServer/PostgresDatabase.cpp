// The store's PostgreSQL connection over libpq: `?` placeholders become `$n`, every value goes as a
// typed parameter, statements are prepared once per connection.
#include "Tools/BackendServer/StoreDatabase.h"

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Zanth::StoreDatabase
{
namespace
{
// Type oids of the parameters.
constexpr Oid TextOid = 25;
constexpr Oid ByteaOid = 17;
constexpr Oid Int8Oid = 20;
constexpr Oid Float8Oid = 701;

// The advisory lock of the whole database: no player's id.
constexpr std::int64_t DatabaseKey = -7402317;

std::string Numbered(const std::string& sql, int& count)
{
    std::string out;
    count = 0;
    bool quoted = false;
    for (char c : sql)
    {
        if (c == '\'')
            quoted = !quoted;
        if (c == '?' && !quoted)
            out += "$" + std::to_string(++count);
        else
            out += c;
    }
    return out;
}

// A transaction begun but not yet sent: its BEGIN and the key's lock go with its first statement, in
// one round trip (a pipeline), or go not at all when it ends with nothing run.
struct PendingBegin
{
    bool pending = false;
    std::int64_t key = 0;

    std::string Text() const { return "BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(key) + "::bigint)"; }
};

// Sends a pending BEGIN and its lock on their own; false when the lock was not taken.
bool SendBegin(PGconn* conn, PendingBegin& begin)
{
    if (!begin.pending)
        return true;
    begin.pending = false;
    PGresult* result = PQexec(conn, begin.Text().c_str());
    const bool locked = PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    return locked;
}

class PostgresQuery final : public Query
{
public:
    PostgresQuery(PGconn* conn, PendingBegin& begin, std::string sql, std::string name)
        : m_conn(conn), m_begin(begin), m_sql(std::move(sql)), m_name(std::move(name))
    {
        m_numbered = Numbered(m_sql, m_count);
        m_values.resize(std::size_t(m_count));
        m_null.assign(std::size_t(m_count), true);
        m_types.assign(std::size_t(m_count), TextOid);
        m_formats.assign(std::size_t(m_count), 0);
    }
    ~PostgresQuery() override { PQclear(m_result); }

    const std::string& Sql() const { return m_sql; }

    void BindText(int index, std::string_view text) override
    {
        // A text parameter goes as a C string: one holding a NUL would be cut there and match (or
        // store) another text. PostgreSQL's texts cannot hold one, so the statement fails instead.
        if (text.find('\0') != std::string_view::npos)
            m_refused = true;
        Set(index, std::string(text), TextOid, 0);
    }
    void BindBlob(int index, std::string_view bytes) override { Set(index, std::string(bytes), ByteaOid, 1); }
    void BindNull(int index) override
    {
        if (index >= 1 && index <= m_count)
            m_null[std::size_t(index - 1)] = true;
    }
    void BindInt(int index, std::int64_t value) override { Set(index, std::to_string(value), Int8Oid, 0); }
    void BindReal(int index, double value) override
    {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", value);
        Set(index, text, Float8Oid, 0);
    }

    bool Step() override
    {
        if (!m_ran)
            Execute();
        return m_ok && ++m_row < PQntuples(m_result);
    }
    bool Completed() const override { return m_ok; }
    std::string Error() const override
    {
        if (m_refused)
            return "a text parameter holds a NUL character";
        const char* message = m_result ? PQresultErrorMessage(m_result) : "";
        return *message ? message : PQerrorMessage(m_conn);
    }
    std::string Text(int column) const override
    {
        return std::string(PQgetvalue(m_result, m_row, column), std::size_t(PQgetlength(m_result, m_row, column)));
    }
    std::string Blob(int column) const override
    {
        std::size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(m_result, m_row, column)), &size);
        if (!bytes)
            return {};
        std::string out(reinterpret_cast<const char*>(bytes), size);
        PQfreemem(bytes);
        return out;
    }
    double Real(int column) const override { return std::strtod(PQgetvalue(m_result, m_row, column), nullptr); }
    std::int64_t Int(int column) const override { return std::strtoll(PQgetvalue(m_result, m_row, column), nullptr, 10); }
    std::int64_t Changes() const override { return m_changes; }
    void Reset() override
    {
        PQclear(m_result);
        m_result = nullptr;
        m_null.assign(std::size_t(m_count), true);
        m_ran = m_ok = m_refused = false;
        m_row = -1;
        m_changes = 0;
    }

private:
    void Set(int index, std::string value, Oid type, int format)
    {
        if (index < 1 || index > m_count)
            return;
        const std::size_t i = std::size_t(index - 1);
        m_values[i] = std::move(value);
        m_null[i] = false;
        m_types[i] = type;
        m_formats[i] = format;
    }

    void Execute()
    {
        m_ran = true;
        if (m_refused)
            return;
        std::vector<const char*> values(static_cast<std::size_t>(m_count));
        std::vector<int> lengths(static_cast<std::size_t>(m_count));
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            values[i] = m_null[i] ? nullptr : m_values[i].c_str();
            lengths[i] = int(m_values[i].size());
        }
        if (m_begin.pending && !ExecuteAfterBegin(values, lengths))
            return;
        if (!m_result)
        {
            if (!m_prepared)
            {
                PGresult* prepared = PQprepare(m_conn, m_name.c_str(), m_numbered.c_str(), m_count, m_types.data());
                m_prepared = PQresultStatus(prepared) == PGRES_COMMAND_OK;
                PQclear(prepared);
                if (!m_prepared)
                    return;
            }
            m_result = PQexecPrepared(m_conn, m_name.c_str(), m_count, values.data(), lengths.data(), m_formats.data(), 0);
        }
        const ExecStatusType status = PQresultStatus(m_result);
        m_ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
        if (m_ok)
            m_changes = std::strtoll(PQcmdTuples(m_result), nullptr, 10);
    }

    // The transaction's BEGIN, its lock, this statement's preparing (the first time) and the statement,
    // sent together; the statement's result is kept in m_result. False when the transaction did not
    // start (nothing of the statement ran).
    bool ExecuteAfterBegin(const std::vector<const char*>& values, const std::vector<int>& lengths)
    {
        m_begin.pending = false;
        if (!PQenterPipelineMode(m_conn))
        {
            m_begin.pending = true;
            return SendBegin(m_conn, m_begin);
        }
        const std::string key = std::to_string(m_begin.key);
        const char* keyValue = key.c_str();
        const bool preparing = !m_prepared;
        const bool sent =
            PQsendQueryParams(m_conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
            PQsendQueryParams(m_conn, "SELECT pg_advisory_xact_lock($1::bigint)", 1, nullptr, &keyValue, nullptr, nullptr, 0) &&
            (!preparing || PQsendPrepare(m_conn, m_name.c_str(), m_numbered.c_str(), m_count, m_types.data())) &&
            PQsendQueryPrepared(m_conn, m_name.c_str(), m_count, values.data(), lengths.data(), m_formats.data(), 0) &&
            PQpipelineSync(m_conn);
        // Every queued command's results, each ended by a null, then the sync's.
        bool locked = false;
        int command = 0;
        const int commands = preparing ? 4 : 3;
        while (sent)
        {
            PGresult* result = PQgetResult(m_conn);
            if (!result)
            {
                if (++command > commands)
                    break;
                continue;
            }
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_PIPELINE_SYNC)
            {
                PQclear(result);
                break;
            }
            if (command == 1)
                locked = status == PGRES_TUPLES_OK;
            else if (command == 2 && preparing)
                m_prepared = status == PGRES_COMMAND_OK;
            else if (command == commands - 1)
            {
                PQclear(m_result);
                m_result = result;
                continue;
            }
            PQclear(result);
        }
        PQexitPipelineMode(m_conn);
        if (!locked)
        {
            PQclear(m_result);
            m_result = nullptr;
        }
        return locked;
    }

    PGconn* m_conn;
    PendingBegin& m_begin;
    std::string m_sql;
    std::string m_name;
    std::string m_numbered;
    int m_count = 0;
    std::vector<std::string> m_values;
    std::vector<bool> m_null;
    std::vector<Oid> m_types;
    std::vector<int> m_formats;
    bool m_prepared = false;
    bool m_ran = false;
    bool m_ok = false;
    bool m_refused = false; // a parameter PostgreSQL cannot take
    PGresult* m_result = nullptr;
    int m_row = -1;
    std::int64_t m_changes = 0;
};

// What each session sets: large texts (a maze's dictionary) compressed with lz4, several times
// cheaper to write and read than the default; a server built without it keeps its default.
void SessionSettings(PGconn* conn)
{
    PQclear(PQexec(conn, "SET default_toast_compression = 'lz4'"));
}

class PostgresConnection final : public Connection
{
public:
    explicit PostgresConnection(PGconn* conn) : m_conn(conn) {}
    ~PostgresConnection() override
    {
        m_idle.clear();
        PQfinish(m_conn);
    }

    Dialect Kind() const override { return Dialect::Postgres; }

    Query* Acquire(const std::string& sql) override
    {
        // A lost connection comes back without its prepared statements.
        if (PQstatus(m_conn) != CONNECTION_OK)
        {
            m_idle.clear();
            PQreset(m_conn);
            SessionSettings(m_conn);
        }
        if (const auto it = m_idle.find(sql); it != m_idle.end())
        {
            PostgresQuery* query = it->second.release();
            m_idle.erase(it);
            return query;
        }
        return new PostgresQuery(m_conn, m_begin, sql, "zanth" + std::to_string(++m_named));
    }

    void Release(Query* query) override
    {
        if (!query)
            return;
        auto* own = static_cast<PostgresQuery*>(query);
        own->Reset();
        m_idle.emplace(own->Sql(), std::unique_ptr<PostgresQuery>(own));
    }

    bool Exec(const std::string& sql, std::string* error) override
    {
        // A transaction that ran nothing ends without a word to the server.
        if (m_begin.pending && (sql == "COMMIT" || sql == "ROLLBACK"))
        {
            m_begin.pending = false;
            return true;
        }
        if (!SendBegin(m_conn, m_begin))
        {
            if (error)
                *error = PQerrorMessage(m_conn);
            return false;
        }
        PGresult* result = PQexec(m_conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok && error)
            *error = PQresultErrorMessage(result);
        // A transaction a failed statement aborted answers its COMMIT with a rollback: nothing was kept.
        if (ok && sql == "COMMIT" && std::strcmp(PQcmdStatus(result), "ROLLBACK") == 0)
        {
            ok = false;
            if (error)
                *error = "the transaction was rolled back";
        }
        PQclear(result);
        return ok;
    }

    bool Begin(std::int64_t key) override
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
        {
            m_idle.clear();
            PQreset(m_conn);
            SessionSettings(m_conn);
        }
        // Read committed, with one transaction a key at a time: a player's record and purse are read
        // and written back by their own events only. Sent with the transaction's first statement.
        m_begin = {true, key > 0 ? key : DatabaseKey};
        return true;
    }

    std::string LastError() const override { return PQerrorMessage(m_conn); }

private:
    PGconn* m_conn;
    PendingBegin m_begin;
    std::multimap<std::string, std::unique_ptr<PostgresQuery>, std::less<>> m_idle;
    std::uint64_t m_named = 0;
};

void Quiet(void*, const char*) {}

class PostgresNotifications final : public Notifications
{
public:
    PostgresNotifications(PGconn* conn, std::string listen, std::function<void(const std::string&)> heard)
        : m_conn(conn), m_listen(std::move(listen)), m_heard(std::move(heard)), m_wake(eventfd(0, EFD_CLOEXEC))
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~PostgresNotifications() override
    {
        m_stop = true;
        const std::uint64_t one = 1;
        if (write(m_wake, &one, sizeof one) < 0)
        {
        }
        m_thread.join();
        close(m_wake);
        PQfinish(m_conn);
    }

private:
    void Run()
    {
        while (!m_stop)
        {
            if (PQstatus(m_conn) != CONNECTION_OK)
            {
                // Back after a lost connection: listen again (what was sent meanwhile is missed; the
                // inbox is read whole on the next list).
                PQreset(m_conn);
                if (PQstatus(m_conn) != CONNECTION_OK || !Listen())
                {
                    Wait(1000);
                    continue;
                }
            }
            if (!Wait(-1))
                continue;
            PQconsumeInput(m_conn);
            while (PGnotify* notify = PQnotifies(m_conn))
            {
                m_heard(notify->extra);
                PQfreemem(notify);
            }
        }
    }

    // True when the connection has something to read.
    bool Wait(int millis)
    {
        pollfd fds[2] = {{PQsocket(m_conn), POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (poll(fds, 2, millis) <= 0)
            return false;
        return !m_stop && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
    }

public:
    bool Listen()
    {
        PGresult* result = PQexec(m_conn, m_listen.c_str());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    }

private:
    PGconn* m_conn;
    std::string m_listen;
    std::function<void(const std::string&)> m_heard;
    int m_wake;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
} // namespace

std::unique_ptr<Notifications> ListenPostgres(const std::string& uri, const std::string& channel,
                                              std::function<void(const std::string&)> heard, std::string* error)
{
    PGconn* conn = PQconnectdb(uri.c_str());
    if (PQstatus(conn) != CONNECTION_OK)
    {
        if (error)
            *error = conn ? PQerrorMessage(conn) : "cannot reach the database";
        PQfinish(conn);
        return nullptr;
    }
    PQsetNoticeProcessor(conn, Quiet, nullptr);
    // The channel is the store's own constant, never outside text.
    const std::string listen = "LISTEN " + channel;
    PGresult* result = PQexec(conn, listen.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!ok)
    {
        if (error)
            *error = PQerrorMessage(conn);
        PQfinish(conn);
        return nullptr;
    }
    return std::make_unique<PostgresNotifications>(conn, listen, std::move(heard));
}

bool IsPostgresUri(std::string_view database)
{
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::unique_ptr<Connection> OpenPostgres(const std::string& uri, std::string* error)
{
    PGconn* conn = PQconnectdb(uri.c_str());
    if (PQstatus(conn) != CONNECTION_OK)
    {
        // libpq's message names the host and port, never the password.
        if (error)
            *error = conn ? PQerrorMessage(conn) : "cannot reach the database";
        PQfinish(conn);
        return nullptr;
    }
    // Notices ("already exists, skipping") are not errors.
    PQsetNoticeProcessor(conn, Quiet, nullptr);
    SessionSettings(conn);
    return std::make_unique<PostgresConnection>(conn);
}
} // namespace Zanth::StoreDatabase
