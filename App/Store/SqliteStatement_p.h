#pragma once

#include "KeySet_p.h"
#include "StoredValue.h"

#include <sqlite3.h>

namespace Kestrova {

// Scoped use of a cached prepared statement: binds, steps and reads columns; resets the statement and
// clears its bindings when it goes out of scope so the cache can hand it out again.
class SqliteStatement
{
public:
    explicit SqliteStatement(sqlite3_stmt *statement)
        : m_statement(statement)
    {
    }
    ~SqliteStatement()
    {
        if (m_statement) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    sqlite3_stmt *handle() const { return m_statement; }

    // Parameters are 1-based.
    void bind(int index, const StoredValue &value)
    {
        if (const auto *n = std::get_if<qint64>(&value)) {
            sqlite3_bind_int64(m_statement, index, *n);
        } else if (const auto *text = std::get_if<QString>(&value)) {
            const QByteArray utf8 = text->toUtf8();
            sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(m_statement, index);
        }
    }
    void bindInt64(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }
    void bindDouble(int index, double value) { sqlite3_bind_double(m_statement, index, value); }
    void bindKeySet(int index, const KeySet *set)
    {
        sqlite3_bind_pointer(m_statement, index, const_cast<KeySet *>(set), kKeySetPointerType, nullptr);
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(m_statement); }

    // Columns are 0-based.
    qint64 int64(int column) const { return sqlite3_column_int64(m_statement, column); }
    StoredValue value(int column) const
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(m_statement, column));
        case SQLITE_NULL:
            return {};
        case SQLITE_FLOAT:
            return qint64(sqlite3_column_double(m_statement, column));
        default: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
            return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
        }
        }
    }

private:
    sqlite3_stmt *m_statement;
};

} // namespace Kestrova
