#pragma once

#include "Ostrande/Result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace Ostrande {

class SQLiteConnection;

// The storage class of a value (SQLite's fundamental datatypes).
enum class SQLiteType { integer, real, text, blob, null };
// The type of one of SQLite's fundamental datatype codes (SQLITE_INTEGER ...).
SQLiteType sqliteTypeFromCode(int code);

// One prepared statement (made by SQLiteConnection::prepare). Move-only; it
// keeps its connection open and finalizes its handle when it goes (or earlier,
// through finalize()).
//
// Calling order: once per execution, the binds in parameter order, step()
// (once for a write, repeatedly for a read, with the column readers between
// steps), then reset() before the next execution.
//
// Binds go to the parameter at bindIndex() (1-based), then advance it. A bind
// that SQLite refuses (for example a text over SQLite's length limit) is kept
// and reported by the next step(), so a refused value never turns into a NULL.
//
// Not thread-safe: one thread at a time per statement (and per connection).
class SQLiteStatement
{
public:
    SQLiteStatement(SQLiteStatement &&other) noexcept;
    SQLiteStatement &operator=(SQLiteStatement &&other) noexcept;
    ~SQLiteStatement();

    // UTF-8 text; SQLite copies it.
    void bindText(std::string_view text);
    // UTF-8 text that SQLite does not copy: the bytes must stay valid and unchanged
    // until the next reset() (used by the builder's inner loop).
    void bindStaticText(std::string_view text);
    // Text, or SQL NULL when there is no value; SQLite copies it.
    void bindOptionalText(const std::optional<std::string> &text);
    void bindInt64(std::int64_t value);
    // The integer, or SQL NULL when there is no value.
    void bindOptionalInt64(std::optional<std::int64_t> value);
    // The 32-bit integer 1 or 0.
    void bindBool(bool value);
    void bindDouble(double value);
    void bindNull();
    // A pointer that SQL sees as NULL, except for a registered function that
    // asks for it under the same type name (SQLiteFunctionCall::pointer). The
    // type name must be a static string; the pointee must outlive the bind (it
    // stays bound until the next reset()) and is never freed by SQLite.
    void bindPointer(const void *pointer, const char *type);

    // One step: true on a row, false when the statement is done. A failure
    // (including a constraint violation and an earlier refused bind) is an
    // executeFailed error carrying SQLite's message and extended result code;
    // the statement must then be reset before it is used again.
    Result<bool> step();
    // Resets the statement, clears every binding and sets bindIndex() back to 1.
    void reset();
    // Finalizes the handle now; the statement must not be used afterwards.
    void finalize();

    int bindIndex() const { return m_bindIndex; }

    // Column readers on the current row (0-based column index).
    std::int64_t int64(int column) const; // NULL reads 0
    std::string string(int column) const; // NULL reads ""
    // The column's UTF-8 bytes without a copy, valid until the next step(),
    // reset() or another reader call on this column; NULL reads "".
    std::string_view text(int column) const;
    std::optional<std::string> optionalString(int column) const; // NULL gives no value
    bool boolean(int column) const; // a 32-bit integer that is not 0
    std::optional<std::int64_t> optionalInt(int column) const; // NULL gives no value
    double real(int column) const; // NULL reads 0.0
    SQLiteType type(int column) const;

    // The column's type and value from one look-up of the column (a reader of many columns of many rows):
    // the integer, the real, or the UTF-8 bytes of a text or blob, valid as text() is; NULL has none.
    struct ColumnValue
    {
        SQLiteType type = SQLiteType::null;
        std::int64_t integer = 0;
        double real = 0;
        std::string_view text;
    };
    ColumnValue value(int column) const;

private:
    friend class SQLiteConnection;
    SQLiteStatement(std::shared_ptr<SQLiteConnection> connection, sqlite3_stmt *stmt);
    void noteBind(int resultCode);

    std::shared_ptr<SQLiteConnection> m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    int m_bindIndex = 1;
    int m_bindError = 0; // first refused bind since the last reset (a SQLite result code)
};

} // namespace Ostrande
