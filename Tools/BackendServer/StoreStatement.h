#pragma once

// The store's connection lease and statement, shared by the store's sources only.
#include "Tools/BackendServer/ServerStore.h"
#include "Tools/BackendServer/StoreDatabase.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Zanth
{
struct ServerStore::Pool
{
    StoreDatabase::Dialect dialect = StoreDatabase::Dialect::Sqlite;
    std::vector<std::unique_ptr<StoreDatabase::Connection>> connections;
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<StoreDatabase::Connection*> idle;
};

// A connection of the store for the calling thread: the one it already holds (a transaction, or a
// call inside a call), else the next idle one.
class ServerStore::Lease
{
public:
    explicit Lease(const ServerStore& store) : m_store(&store)
    {
        for (const Held& held : HeldHere())
            if (held.store == m_store)
            {
                m_connection = held.connection;
                return;
            }
        Pool& pool = *store.m_pool;
        std::unique_lock lock(pool.mutex);
        pool.freed.wait(lock, [&] { return !pool.idle.empty(); });
        m_connection = pool.idle.back();
        pool.idle.pop_back();
        m_owner = true;
        HeldHere().push_back({m_store, m_connection});
    }
    ~Lease()
    {
        if (!m_owner)
            return;
        std::vector<Held>& held = HeldHere();
        for (auto it = held.begin(); it != held.end(); ++it)
            if (it->store == m_store)
            {
                held.erase(it);
                break;
            }
        Pool& pool = *m_store->m_pool;
        {
            std::lock_guard lock(pool.mutex);
            pool.idle.push_back(m_connection);
        }
        pool.freed.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    StoreDatabase::Connection& operator*() const { return *m_connection; }
    StoreDatabase::Connection* operator->() const { return m_connection; }

private:
    struct Held
    {
        const ServerStore* store;
        StoreDatabase::Connection* connection;
    };
    static std::vector<Held>& HeldHere()
    {
        thread_local std::vector<Held> held;
        return held;
    }

    const ServerStore* m_store;
    StoreDatabase::Connection* m_connection = nullptr;
    bool m_owner = false;
};

// One statement with positional parameters bound from 1, on a leased connection. Inside a
// transaction its failure is the transaction's: noted there, and no later statement of it runs;
// outside one it is noted in the thread's watches.
class ServerStore::Statement
{
public:
    Statement(const ServerStore& store, const std::string& sql)
        : m_store(store), m_lease(store), m_query(m_lease->Acquire(sql)), m_transaction(Transaction::OpenHere(store))
    {
        if (!m_query)
            Fail("cannot prepare: " + m_lease->LastError());
    }
    ~Statement() { m_lease->Release(m_query); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(std::string_view text)
    {
        if (m_query)
            m_query->BindText(++m_index, text);
        return *this;
    }
    Statement& BindOptional(std::string_view text)
    {
        if (!text.empty())
            return Bind(text);
        if (m_query)
            m_query->BindNull(++m_index);
        return *this;
    }
    Statement& BindBlob(std::string_view bytes)
    {
        if (m_query)
            m_query->BindBlob(++m_index, bytes);
        return *this;
    }
    Statement& Bind(double value)
    {
        if (m_query)
            m_query->BindReal(++m_index, value);
        return *this;
    }
    Statement& Bind(std::int64_t value)
    {
        if (m_query)
            m_query->BindInt(++m_index, value);
        return *this;
    }
    // True while a row is there.
    bool Step()
    {
        if (!m_query || (m_transaction && m_transaction->Failed()))
            return false;
        if (m_query->Step())
            return true;
        if (!m_query->Completed())
            Fail(m_query->Error());
        return false;
    }
    // Runs to the end; true when the statement completed.
    bool Run()
    {
        while (Step())
        {
        }
        return m_query && m_query->Completed();
    }
    // The statement ran to its end (a read without a row too).
    bool Completed() const { return m_query && m_query->Completed(); }
    std::int64_t Changes() const { return m_query ? m_query->Changes() : 0; }
    std::string Text(int column) const { return m_query->Text(column); }
    std::string Blob(int column) const { return m_query->Blob(column); }
    double Real(int column) const { return m_query->Real(column); }
    std::int64_t Int(int column) const { return m_query->Int(column); }

private:
    void Fail(const std::string& why)
    {
        if (m_transaction)
            m_transaction->NoteFailure(why);
        else
            Watch::Note(m_store, why);
    }

    const ServerStore& m_store;
    Lease m_lease;
    StoreDatabase::Query* m_query;
    Transaction* m_transaction;
    int m_index = 0;
};
} // namespace Zanth
