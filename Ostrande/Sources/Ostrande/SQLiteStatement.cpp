/*
 * Wraps one sqlite3_stmt. Each bind call sends its value to the parameter at m_bindIndex and
 * passes SQLite's result code to noteBind, which advances the index and keeps the first refusal.
 * step() checks that kept code before running anything, so a refused value comes back as an
 * executeFailed error instead of a silent NULL. reset() clears the bindings and this bookkeeping
 * for the next execution. The column readers read the current row straight from the handle, and
 * the shared connection pointer keeps the database open while the handle lives.
 */
#include "Ostrande/SQLiteStatement.h"

#include "Ostrande/SQLiteConnection.h"

#include <sqlite3.h>

#include <utility>

namespace Ostrande {

SQLiteStatement::SQLiteStatement(std::shared_ptr<SQLiteConnection> connection, sqlite3_stmt *stmt)
    : m_connection(std::move(connection))
    , m_stmt(stmt)
{
}

// The source is left with a null handle, so its destructor's finalize() does nothing.
SQLiteStatement::SQLiteStatement(SQLiteStatement &&other) noexcept
    : m_connection(std::move(other.m_connection))
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_bindIndex(other.m_bindIndex)
    , m_bindError(other.m_bindError)
{
}

SQLiteStatement &SQLiteStatement::operator=(SQLiteStatement &&other) noexcept
{
    if (this != &other) {
        // Finalizes the handle this object already owns before taking the other's, so it is not
        // leaked.
        finalize();
        m_connection = std::move(other.m_connection);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_bindIndex = other.m_bindIndex;
        m_bindError = other.m_bindError;
    }
    return *this;
}

SQLiteStatement::~SQLiteStatement()
{
    finalize();
}

void SQLiteStatement::finalize()
{
    // sqlite3_finalize on a null handle is a no-op, so finalize() may run again after an explicit
    // call or after a move.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

// The index advances even when a bind is refused, so later binds still reach their own parameters.
// Only the first refusal is kept: a bind failing with SQLITE_TOOBIG followed by one failing with
// SQLITE_RANGE leaves SQLITE_TOOBIG.
void SQLiteStatement::noteBind(int resultCode)
{
    if (resultCode != SQLITE_OK && m_bindError == SQLITE_OK)
        m_bindError = resultCode;
    ++m_bindIndex;
}

namespace {

// SQLite binds NULL for a null pointer; an empty view must stay the empty text.
const char *nonNull(std::string_view text)
{
    return text.data() ? text.data() : "";
}

} // namespace

void SQLiteStatement::bindText(std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the text may be a
    // temporary.
    noteBind(sqlite3_bind_text64(m_stmt, m_bindIndex, nonNull(text), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SQLiteStatement::bindStaticText(std::string_view text)
{
    // SQLITE_STATIC makes SQLite read the bytes in place at each step; reset() clears the binding,
    // which ends that use.
    noteBind(sqlite3_bind_text64(m_stmt, m_bindIndex, nonNull(text), text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

void SQLiteStatement::bindOptionalText(const std::optional<std::string> &text)
{
    if (text)
        bindText(*text);
    else
        bindNull();
}

void SQLiteStatement::bindInt64(std::int64_t value)
{
    noteBind(sqlite3_bind_int64(m_stmt, m_bindIndex, value));
}

void SQLiteStatement::bindOptionalInt64(std::optional<std::int64_t> value)
{
    if (value)
        bindInt64(*value);
    else
        bindNull();
}

void SQLiteStatement::bindBool(bool value)
{
    noteBind(sqlite3_bind_int(m_stmt, m_bindIndex, value ? 1 : 0));
}

void SQLiteStatement::bindDouble(double value)
{
    noteBind(sqlite3_bind_double(m_stmt, m_bindIndex, value));
}

void SQLiteStatement::bindPointer(const void *pointer, const char *type)
{
    // The null destructor means SQLite never frees the pointee.
    noteBind(sqlite3_bind_pointer(m_stmt, m_bindIndex, const_cast<void *>(pointer), type, nullptr));
}

void SQLiteStatement::bindNull()
{
    noteBind(sqlite3_bind_null(m_stmt, m_bindIndex));
}

Result<bool> SQLiteStatement::step()
{
    // A refused bind stops the execution before sqlite3_step, reported with the generic text of
    // its own result code.
    if (m_bindError != SQLITE_OK)
        return Error::executeFailed(sqlite3_errstr(m_bindError), m_bindError);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message and extended code come from the connection that owns the handle, so a constraint
    // failure keeps its specific code.
    sqlite3 *db = sqlite3_db_handle(m_stmt);
    return Error::executeFailed(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

void SQLiteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps bindings, so they are cleared separately; otherwise the next execution
    // would reuse the old values.
    sqlite3_clear_bindings(m_stmt);
    m_bindIndex = 1;
    m_bindError = SQLITE_OK;
}

std::int64_t SQLiteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::string SQLiteStatement::string(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    // The length is taken after sqlite3_column_text so it counts the converted text, including any
    // embedded zero bytes.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

std::string_view SQLiteStatement::text(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

std::optional<std::string> SQLiteStatement::optionalString(int column) const
{
    // The type check comes first because a NULL column must give no value, while an empty text
    // must give an empty string.
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return std::nullopt;
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

bool SQLiteStatement::boolean(int column) const
{
    return sqlite3_column_int(m_stmt, column) != 0;
}

std::optional<std::int64_t> SQLiteStatement::optionalInt(int column) const
{
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(m_stmt, column);
}

double SQLiteStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

SQLiteType SQLiteStatement::type(int column) const
{
    return sqliteTypeFromCode(sqlite3_column_type(m_stmt, column));
}

SQLiteStatement::ColumnValue SQLiteStatement::value(int column) const
{
    // One value lookup serves both the type and the read below.
    sqlite3_value *value = sqlite3_column_value(m_stmt, column);
    ColumnValue result;
    result.type = sqliteTypeFromCode(sqlite3_value_type(value));
    switch (result.type) {
    case SQLiteType::integer:
        result.integer = sqlite3_value_int64(value);
        break;
    case SQLiteType::real:
        result.real = sqlite3_value_double(value);
        break;
    case SQLiteType::text:
    case SQLiteType::blob:
        // Text and blob both read their bytes this way; a null pointer leaves the view empty.
        if (const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value)))
            result.text = std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        break;
    case SQLiteType::null:
        break;
    }
    return result;
}

SQLiteType sqliteTypeFromCode(int code)
{
    switch (code) {
    case SQLITE_INTEGER:
        return SQLiteType::integer;
    case SQLITE_FLOAT:
        return SQLiteType::real;
    case SQLITE_TEXT:
        return SQLiteType::text;
    case SQLITE_BLOB:
        return SQLiteType::blob;
    // SQLITE_NULL and any unknown code both map to null.
    default:
        return SQLiteType::null;
    }
}

} // namespace Ostrande
