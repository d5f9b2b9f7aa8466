#pragma once

#include <string>

namespace Ostrande {

// The one error type of the module. Every failing operation returns an Error
// (inside a Result); nothing is thrown and nothing is logged. description()
// gives the fixed English text that the application shows to the user.
class Error
{
public:
    enum class Code {
        // SQLite (SQLiteConnection, SQLiteStatement)
        openFailed, // "Failed to open database: " + SQLite's message
        executeFailed, // "SQL execution failed: " + SQLite's message (also a failing step)
        prepareFailed, // "Failed to prepare statement: " + SQLite's message
        // Catalogue dump download (RebrickableDownloader)
        httpError, // "Failed to download <table>.csv.gz: HTTP <status>"
        decompressionFailed, // "Failed to decompress <file or table name>"
        transferFailed, // "Failed to download <table>.csv.gz: <transport message>"
        invalidAddress, // "Invalid catalogue address: <what>"
        // A dump that is not what it claims: "Invalid catalogue dump <file>: <reason>"
        // (not gzip data, inflates past its bound, another header, no rows, too many
        // unreadable rows, an open quote, less than half of the previous rows)
        invalidDump,
        // Files (reading dumps, moving downloads into place): the message says which file and why
        fileError,
        // Another process (or service) holds the lock of the folder:
        // "Cannot update <folder>: an update is already running"
        updateRunning,
        // Packaged catalog (RebrickableDatabase::openPackaged)
        notFound,
        // The caller's std::stop_token asked the operation to stop
        cancelled,
    };

    static Error openFailed(std::string sqliteMessage, int sqliteCode = 0);
    static Error executeFailed(std::string sqliteMessage, int sqliteCode = 0);
    static Error prepareFailed(std::string sqliteMessage, int sqliteCode = 0);
    static Error httpError(std::string table, int status);
    static Error decompressionFailed(std::string name);
    static Error transferFailed(std::string table, std::string message);
    static Error invalidAddress(std::string what);
    static Error invalidDump(std::string file, std::string reason);
    static Error fileError(std::string message);
    // A fileError for a failed write to `file` with errno `errorNumber`: "Cannot
    // write <file>: the disk is full" for ENOSPC and EDQUOT, else the system's text.
    static Error writeFailed(const std::string &file, int errorNumber);
    static Error updateRunning(std::string folder);
    static Error notFound();
    static Error cancelled();

    Code code() const { return m_code; }
    // The case's payload: SQLite's message, the table or file name, the transport message.
    // invalidDump: the file name (its reason is part of description()).
    const std::string &detail() const { return m_detail; }
    // httpError: the HTTP status (0 when the answer was not HTTP); else 0.
    int httpStatus() const { return m_number; }
    // SQLite errors: SQLite's extended result code when one was known; else 0.
    int sqliteCode() const { return m_number; }
    // True for a SQLite error whose primary result code is SQLITE_CONSTRAINT.
    bool isConstraintViolation() const;

    // The user-facing text (see the codes above).
    std::string description() const;

    friend bool operator==(const Error &, const Error &) = default;

private:
    Error(Code code, std::string detail, int number = 0, std::string extra = {});

    Code m_code;
    std::string m_detail;
    int m_number = 0;
    std::string m_extra;
};

} // namespace Ostrande
