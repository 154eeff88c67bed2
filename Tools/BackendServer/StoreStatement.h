#pragma once

// The store's prepared statement, shared by the store's sources only.
#include "Tools/BackendServer/ServerStore.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Zanth
{
// One prepared statement with positional parameters bound from 1.
class ServerStore::Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(std::string_view text)
    {
        if (m_stmt)
            // A null pointer would bind NULL rather than the empty text.
            sqlite3_bind_text(m_stmt, ++m_index, text.data() ? text.data() : "", int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindOptional(std::string_view text)
    {
        if (text.empty())
        {
            if (m_stmt)
                sqlite3_bind_null(m_stmt, ++m_index);
            return *this;
        }
        return Bind(text);
    }
    Statement& BindBlob(std::string_view bytes)
    {
        if (m_stmt)
            sqlite3_bind_blob(m_stmt, ++m_index, bytes.data() ? bytes.data() : "", int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(double value)
    {
        if (m_stmt)
            sqlite3_bind_double(m_stmt, ++m_index, value);
        return *this;
    }
    Statement& Bind(std::int64_t value)
    {
        if (m_stmt)
            sqlite3_bind_int64(m_stmt, ++m_index, value);
        return *this;
    }
    // True while a row is there.
    bool Step()
    {
        if (!m_stmt)
            return false;
        m_last = sqlite3_step(m_stmt);
        return m_last == SQLITE_ROW;
    }
    // Runs to the end; true when the statement completed.
    bool Run()
    {
        while (Step())
        {
        }
        return m_stmt && m_last == SQLITE_DONE;
    }
    std::string Text(int column) const
    {
        const unsigned char* text = sqlite3_column_text(m_stmt, column);
        return text ? std::string(reinterpret_cast<const char*>(text), std::size_t(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }
    std::string Blob(int column) const
    {
        const void* blob = sqlite3_column_blob(m_stmt, column);
        return blob ? std::string(static_cast<const char*>(blob), std::size_t(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }
    double Real(int column) const { return sqlite3_column_double(m_stmt, column); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_index = 0;
    int m_last = SQLITE_OK;
};
} // namespace Zanth
