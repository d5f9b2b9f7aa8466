/*
 * Wraps one sqlite3 handle: open() builds it from an OpenMode and options, then SQL runs directly
 * through execute(), through prepared statements, or through a small least-recently-used cache of
 * persistent statements, and C++ callables can be registered as SQL functions. Connections exist
 * only as shared_ptr, because prepare() calls shared_from_this so that each ordinary statement
 * keeps its connection alive. Cached statements hold no connection: the cache owns them, and the
 * destructor finalizes them before closing the handle. A CachedStatement handle marks its entry in
 * use, which keeps eviction away from it, and resets the statement when it goes.
 */
#include "Ostrande/SQLiteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace Ostrande {

namespace {

int openFlags(SQLiteConnection::OpenMode mode)
{
    switch (mode) {
    case SQLiteConnection::OpenMode::readOnly:
        return SQLITE_OPEN_READONLY;
    case SQLiteConnection::OpenMode::readWrite:
        return SQLITE_OPEN_READWRITE;
    case SQLiteConnection::OpenMode::create:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    // Reached only for a value outside the enumerators; it falls back to read-only.
    return SQLITE_OPEN_READONLY;
}

} // namespace

SQLiteConnection::SQLiteConnection(sqlite3 *db)
    : m_db(db)
{
}

SQLiteConnection::~SQLiteConnection()
{
    // Every other statement holds the connection, so only the cached ones are
    // left to finalize here.
    m_cache.clear();
    sqlite3_close(m_db);
}

Result<std::shared_ptr<SQLiteConnection>> SQLiteConnection::open(const std::string &path, OpenMode mode)
{
    return open(path, mode, OpenOptions());
}

Result<std::shared_ptr<SQLiteConnection>> SQLiteConnection::open(
    const std::string &path, OpenMode mode, const OpenOptions &options)
{
    sqlite3 *db = nullptr;
    const int flags
        = openFlags(mode) | (options.uri ? SQLITE_OPEN_URI : 0) | (options.noMutex ? SQLITE_OPEN_NOMUTEX : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK && db) {
        // Zero or a negative value sets no busy timeout at all.
        if (options.busyTimeoutMs > 0)
            sqlite3_busy_timeout(db, options.busyTimeoutMs);
        return std::shared_ptr<SQLiteConnection>(new SQLiteConnection(db));
    }
    std::string message;
    int code = rc;
    // SQLite may hand back a handle even when opening fails; its message and extended code then
    // replace the bare rc, and the handle still has to be closed.
    if (db) {
        message = sqlite3_errmsg(db);
        code = sqlite3_extended_errcode(db);
        sqlite3_close(db);
    }
    return Error::openFailed(std::move(message), code);
}

void SQLiteConnection::setBusyTimeout(int milliseconds)
{
    // A negative value is clamped to 0, which turns the busy handler off.
    sqlite3_busy_timeout(m_db, std::max(milliseconds, 0));
}

Result<void> SQLiteConnection::execute(const std::string &sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return {};
    // When SQLite gives no message, the error carries an empty text.
    std::string text = message ? message : "";
    sqlite3_free(message);
    return Error::executeFailed(std::move(text), sqlite3_extended_errcode(m_db));
}

Result<SQLiteStatement> SQLiteConnection::prepare(const std::string &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr);
    // SQL holding only whitespace or comments yields SQLITE_OK with a null statement, which is
    // reported as a failure here.
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return Error::prepareFailed(errorMessage(), sqlite3_extended_errcode(m_db));
    }
    return SQLiteStatement(shared_from_this(), stmt);
}

// The source is left null, so its destructor neither resets a statement nor touches a flag.
SQLiteConnection::CachedStatement::CachedStatement(CachedStatement &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_inUse(std::exchange(other.m_inUse, nullptr))
{
}

SQLiteConnection::CachedStatement::~CachedStatement()
{
    if (!m_statement)
        return;
    // The statement is reset before the flag is cleared, so the next cached() call for this SQL
    // gets a statement that is ready to run again.
    m_statement->reset();
    *m_inUse = false;
}

Result<SQLiteConnection::CachedStatement> SQLiteConnection::cached(const std::string &sql)
{
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        // A hit moves its key to the front of m_cacheOrder, which is kept most recently used
        // first.
        m_cacheOrder.splice(m_cacheOrder.begin(), m_cacheOrder, it->second.age);
    } else {
        // The scan starts at the least recently used end and drops the first entry not in use;
        // when every entry is in use, nothing is dropped and the cache grows past
        // kStatementCacheSize.
        if (m_cache.size() >= kStatementCacheSize) {
            for (auto old = m_cacheOrder.rbegin(); old != m_cacheOrder.rend(); ++old) {
                const auto entry = m_cache.find(*old);
                if (!entry->second.inUse) {
                    // std::next(old).base() turns the reverse iterator into a forward iterator at
                    // the same element.
                    m_cacheOrder.erase(std::next(old).base());
                    m_cache.erase(entry);
                    break;
                }
            }
        }
        sqlite3_stmt *stmt = nullptr;
        const int rc
            = sqlite3_prepare_v3(m_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK || !stmt) {
            sqlite3_finalize(stmt);
            return Error::prepareFailed(errorMessage(), sqlite3_extended_errcode(m_db));
        }
        m_cacheOrder.push_front(sql);
        CacheEntry entry;
        // A cached statement does not hold its connection: the connection owns it.
        entry.statement.reset(new SQLiteStatement(nullptr, stmt));
        // age stores the entry's list position so that a later hit can splice it in constant time.
        entry.age = m_cacheOrder.begin();
        it = m_cache.emplace(sql, std::move(entry)).first;
    }
    // Set on both paths; the returned handle clears it when it is destroyed.
    it->second.inUse = true;
    return CachedStatement(it->second.statement.get(), &it->second.inUse);
}

namespace {

void callFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // The user data is the Function that createFunction allocated for this name.
    auto *function = static_cast<SQLiteConnection::Function *>(sqlite3_user_data(context));
    SQLiteFunctionCall call = SQLiteConnection::functionCall(context, argc, argv);
    (*function)(call);
}

void destroyFunction(void *function)
{
    delete static_cast<SQLiteConnection::Function *>(function);
}

} // namespace

Result<void> SQLiteConnection::createFunction(
    const std::string &name, int argumentCount, bool deterministic, Function function)
{
    auto *owned = new Function(std::move(function));
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (deterministic ? SQLITE_DETERMINISTIC : 0);
    // SQLite calls destroyFunction for `owned` on failure as well as at close.
    const int rc = sqlite3_create_function_v2(
        m_db, name.c_str(), argumentCount, flags, owned, callFunction, nullptr, nullptr, destroyFunction);
    if (rc != SQLITE_OK)
        return Error::executeFailed(errorMessage(), sqlite3_extended_errcode(m_db));
    return {};
}

SQLiteFunctionCall SQLiteConnection::functionCall(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    return SQLiteFunctionCall(context, argc, argv);
}

SQLiteType SQLiteFunctionCall::type(int argument) const
{
    return sqliteTypeFromCode(sqlite3_value_type(m_argv[argument]));
}

std::int64_t SQLiteFunctionCall::int64(int argument) const
{
    return sqlite3_value_int64(m_argv[argument]);
}

double SQLiteFunctionCall::real(int argument) const
{
    return sqlite3_value_double(m_argv[argument]);
}

std::string_view SQLiteFunctionCall::text(int argument) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(m_argv[argument]));
    if (!text)
        return {};
    // The length comes from sqlite3_value_bytes, taken after the text call, so embedded NUL bytes
    // are kept.
    return std::string_view(text, std::size_t(sqlite3_value_bytes(m_argv[argument])));
}

const void *SQLiteFunctionCall::pointer(int argument, const char *type) const
{
    return sqlite3_value_pointer(m_argv[argument], type);
}

void SQLiteFunctionCall::resultNull()
{
    sqlite3_result_null(m_context);
}

void SQLiteFunctionCall::resultInt64(std::int64_t value)
{
    sqlite3_result_int64(m_context, value);
}

void SQLiteFunctionCall::resultText(std::string_view text)
{
    // An empty view may carry a null data pointer, so "" is passed instead; SQLITE_TRANSIENT makes
    // SQLite copy the text before this call returns.
    sqlite3_result_text64(m_context, text.data() ? text.data() : "", text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int SQLiteConnection::changes() const
{
    return sqlite3_changes(m_db);
}

std::int64_t SQLiteConnection::lastInsertRowID() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool SQLiteConnection::isReadOnly() const
{
    // sqlite3_db_readonly returns -1 when no database is named "main", so only 1 counts as
    // read-only.
    return sqlite3_db_readonly(m_db, "main") == 1;
}

int SQLiteConnection::errorCode() const
{
    return sqlite3_extended_errcode(m_db);
}

std::string SQLiteConnection::errorMessage() const
{
    const char *message = sqlite3_errmsg(m_db);
    return message ? message : "";
}

} // namespace Ostrande
