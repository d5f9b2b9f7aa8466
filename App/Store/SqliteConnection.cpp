/*
 * Opens a SQLite connection, registers two SQL functions on it and keeps its prepared statements
 * until the connection is destroyed. kestrova_fold gives the search-folded form of a text.
 * kestrova_in_set tests whether an integer key is in a KeySet that was bound as a typed pointer.
 * prepare caches statements by their SQL text.
 */
#include "SqliteConnection_p.h"

#include "KeySet_p.h"
#include "TextFolding.h"

#include <sqlite3.h>

namespace Kestrova {

namespace {

// Waits up to 30 seconds for another connection's lock before a statement fails as busy.
constexpr int kBusyTimeoutMs = 30000;

void foldFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // NULL in gives NULL out, so absent values stay absent after folding.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray folded = foldedForSearch(QString::fromUtf8(text, sqlite3_value_bytes(argv[0]))).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because `folded` is freed when the function
    // returns.
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

void inSetFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // The pointer comes back only if it was bound with the same type tag; any other argument gives
    // null, and the result is 0.
    const auto *set = static_cast<const KeySet *>(sqlite3_value_pointer(argv[0], kKeySetPointerType));
    if (!set || sqlite3_value_type(argv[1]) != SQLITE_INTEGER) {
        sqlite3_result_int(context, 0);
        return;
    }
    sqlite3_result_int(context, set->count(sqlite3_value_int64(argv[1])) ? 1 : 0);
}

} // namespace

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QByteArray &name, int flags, int *code, QString *message)
{
    sqlite3 *db = nullptr;
    // NOMUTEX turns off SQLite's own locking, so one thread at a time must use the connection.
    const int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *code = db ? sqlite3_extended_errcode(db) : rc;
        *message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Only fold is deterministic; in_set depends on the set behind its pointer.
    const int textFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "kestrova_fold", 1, textFlags, nullptr, foldFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "kestrova_in_set", 2, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, inSetFunction, nullptr, nullptr, nullptr);
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db));
}

SqliteConnection::SqliteConnection(sqlite3 *db)
    : m_db(db)
{
}

SqliteConnection::~SqliteConnection()
{
    for (auto &entry : m_statements)
        sqlite3_finalize(entry.second);
    sqlite3_close_v2(m_db);
}

sqlite3_stmt *SqliteConnection::prepare(const std::string &sql)
{
    // The same SQL text returns the same cached statement; a failed prepare is not cached and
    // returns nullptr.
    const auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK)
        return nullptr;
    m_statements.emplace(sql, statement);
    return statement;
}

bool SqliteConnection::exec(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int SqliteConnection::errorCode() const
{
    return sqlite3_extended_errcode(m_db);
}

QString SqliteConnection::errorMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

} // namespace Kestrova
