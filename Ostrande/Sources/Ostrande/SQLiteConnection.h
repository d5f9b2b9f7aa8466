#pragma once

#include "Ostrande/Result.h"
#include "Ostrande/SQLiteStatement.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace Ostrande {

// The arguments and the result of one call of an SQL function registered with
// SQLiteConnection::createFunction. Valid only during that call.
class SQLiteFunctionCall
{
public:
    int argumentCount() const { return m_argc; }
    SQLiteType type(int argument) const;
    std::int64_t int64(int argument) const;
    double real(int argument) const;
    // The argument as UTF-8 text (a number is converted by SQLite).
    std::string_view text(int argument) const;
    // The pointer bound with SQLiteStatement::bindPointer under the same type
    // name, or null for any other value.
    const void *pointer(int argument, const char *type) const;

    void resultNull();
    void resultInt64(std::int64_t value);
    void resultText(std::string_view text); // SQLite copies it

private:
    friend class SQLiteConnection;
    SQLiteFunctionCall(sqlite3_context *context, int argc, sqlite3_value **argv)
        : m_context(context)
        , m_argc(argc)
        , m_argv(argv)
    {
    }

    sqlite3_context *m_context;
    int m_argc;
    sqlite3_value **m_argv;
};

// One SQLite database connection, shared by its owners (std::shared_ptr) and by
// the statements prepared on it; the handle is closed when the last of them goes.
// The library's default threading mode applies: one thread at a time per
// connection and its statements.
class SQLiteConnection : public std::enable_shared_from_this<SQLiteConnection>
{
public:
    enum class OpenMode {
        readOnly, // SQLITE_OPEN_READONLY
        readWrite, // SQLITE_OPEN_READWRITE
        create, // SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
    };

    struct OpenOptions
    {
        // The name is a "file:" URI (with query parameters such as vfs=memdb).
        bool uri = false;
        // The caller guarantees one thread at a time (SQLITE_OPEN_NOMUTEX).
        bool noMutex = false;
        // How long a statement waits for another connection's lock before it
        // fails with SQLITE_BUSY; 0 fails at once.
        int busyTimeoutMs = 0;
    };

    // Opens the file (a UTF-8 path); openFailed with SQLite's message (or
    // "Unknown error" when SQLite produced no handle).
    static Result<std::shared_ptr<SQLiteConnection>> open(const std::string &path, OpenMode mode);
    static Result<std::shared_ptr<SQLiteConnection>> open(
        const std::string &path, OpenMode mode, const OpenOptions &options);

    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection &) = delete;
    SQLiteConnection &operator=(const SQLiteConnection &) = delete;

    // Runs every ";"-separated statement of the text in order; the first failing
    // one stops the run (those before it stay applied) with executeFailed.
    Result<void> execute(const std::string &sql);

    // How long a statement waits from now on for another connection's lock before it fails with
    // SQLITE_BUSY (as OpenOptions::busyTimeoutMs); 0 fails at once.
    void setBusyTimeout(int milliseconds);

    // Compiles the first statement of the text; prepareFailed with the
    // connection's message when SQLite fails or the text holds no statement.
    Result<SQLiteStatement> prepare(const std::string &sql);

    // The statement of this text from the connection's cache, compiled on first
    // use (errors as prepare()). The statement belongs to the connection: the
    // handle resets it and clears its bindings when it goes, so one text has one
    // user at a time (a nested use of the same text would reset the outer one).
    // The cache keeps at most kStatementCacheSize statements; texts beyond that
    // push out the least recently used statement that is not in use.
    class CachedStatement
    {
    public:
        CachedStatement(CachedStatement &&other) noexcept;
        CachedStatement &operator=(CachedStatement &&) = delete;
        ~CachedStatement();
        SQLiteStatement &operator*() const { return *m_statement; }
        SQLiteStatement *operator->() const { return m_statement; }

    private:
        friend class SQLiteConnection;
        CachedStatement(SQLiteStatement *statement, bool *inUse)
            : m_statement(statement)
            , m_inUse(inUse)
        {
        }
        SQLiteStatement *m_statement;
        bool *m_inUse;
    };
    static constexpr std::size_t kStatementCacheSize = 128;
    Result<CachedStatement> cached(const std::string &sql);

    // Registers a scalar SQL function on this connection. `deterministic`: the
    // same arguments always give the same result (SQLite may then use it in
    // indexes and factor calls out). Every function is marked innocuous.
    using Function = std::function<void(SQLiteFunctionCall &)>;
    Result<void> createFunction(const std::string &name, int argumentCount, bool deterministic, Function function);

    using Binder = std::function<void(SQLiteStatement &)>;
    template <typename T> using Mapper = std::function<T(const SQLiteStatement &)>;

    // Takes the text's cached statement, binds (when a binder is given), steps
    // through every row and maps each; the values in row order. A step failure is an executeFailed error
    // (rows already read are dropped), not a short list.
    template <typename T>
    Result<std::vector<T>> query(const std::string &sql, const Binder &binder, const Mapper<T> &mapper);

    // As query(), for at most one row: the first row's value, or no value.
    template <typename T>
    Result<std::optional<T>> queryOne(const std::string &sql, const Binder &binder, const Mapper<T> &mapper);

    // Rows changed by the most recent statement (sqlite3_changes).
    int changes() const;
    // The key of the row most recently inserted on this connection.
    std::int64_t lastInsertRowID() const;
    // The current error message of the connection, and its extended result code.
    std::string errorMessage() const;
    int errorCode() const;
    // SQLite opened the main database read-only (asked for, or a file, folder or file system it cannot
    // write): every write fails.
    bool isReadOnly() const;
    sqlite3 *handle() const { return m_db; }

    // Internal: the call object of a registered function.
    static SQLiteFunctionCall functionCall(sqlite3_context *context, int argc, sqlite3_value **argv);

private:
    explicit SQLiteConnection(sqlite3 *db);

    struct CacheEntry
    {
        std::unique_ptr<SQLiteStatement> statement;
        bool inUse = false;
        std::list<std::string>::iterator age; // position in m_cacheOrder
    };

    sqlite3 *m_db;
    std::unordered_map<std::string, CacheEntry> m_cache;
    std::list<std::string> m_cacheOrder; // most recently used first
};

template <typename T>
Result<std::vector<T>> SQLiteConnection::query(const std::string &sql, const Binder &binder, const Mapper<T> &mapper)
{
    auto statement = cached(sql);
    if (!statement)
        return statement.error();
    if (binder)
        binder(**statement);
    std::vector<T> rows;
    for (;;) {
        const Result<bool> step = (*statement)->step();
        if (!step)
            return step.error();
        if (!*step)
            return rows;
        rows.push_back(mapper(**statement));
    }
}

template <typename T>
Result<std::optional<T>> SQLiteConnection::queryOne(
    const std::string &sql, const Binder &binder, const Mapper<T> &mapper)
{
    auto statement = cached(sql);
    if (!statement)
        return statement.error();
    if (binder)
        binder(**statement);
    const Result<bool> step = (*statement)->step();
    if (!step)
        return step.error();
    if (!*step)
        return std::optional<T>();
    return std::optional<T>(mapper(**statement));
}

} // namespace Ostrande
