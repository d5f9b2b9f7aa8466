#include "Ostrande/SQLiteConnection.h"

#include <sqlite3.h>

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
    return SQLITE_OPEN_READONLY;
}

} // namespace

SQLiteConnection::SQLiteConnection(sqlite3 *db)
    : m_db(db)
{
}

SQLiteConnection::~SQLiteConnection()
{
    // Every statement holds the connection, so none is left unfinalized here.
    sqlite3_close(m_db);
}

Result<std::shared_ptr<SQLiteConnection>> SQLiteConnection::open(const std::string &path, OpenMode mode)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, openFlags(mode), nullptr);
    if (rc == SQLITE_OK && db)
        return std::shared_ptr<SQLiteConnection>(new SQLiteConnection(db));
    std::string message;
    int code = rc;
    if (db) {
        message = sqlite3_errmsg(db);
        code = sqlite3_extended_errcode(db);
        sqlite3_close(db);
    }
    return Error::openFailed(std::move(message), code);
}

Result<void> SQLiteConnection::execute(const std::string &sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return {};
    std::string text = message ? message : "";
    sqlite3_free(message);
    return Error::executeFailed(std::move(text), sqlite3_extended_errcode(m_db));
}

Result<SQLiteStatement> SQLiteConnection::prepare(const std::string &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return Error::prepareFailed(errorMessage(), sqlite3_extended_errcode(m_db));
    }
    return SQLiteStatement(shared_from_this(), stmt);
}

Result<SQLiteStatement> SQLiteConnection::prepareAndBind(const std::string &sql, const Binder &binder)
{
    auto statement = prepare(sql);
    if (statement && binder)
        binder(*statement);
    return statement;
}

int SQLiteConnection::changes() const
{
    return sqlite3_changes(m_db);
}

std::string SQLiteConnection::errorMessage() const
{
    const char *message = sqlite3_errmsg(m_db);
    return message ? message : "";
}

} // namespace Ostrande
