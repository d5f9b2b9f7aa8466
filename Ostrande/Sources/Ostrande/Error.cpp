/*
 * Builds the module's Error values and turns them into text for the user. Each factory fills the
 * one constructor with a Code, a detail text, an optional number (an SQLite result code or an HTTP
 * status) and an optional extra text. description chooses the wording for the code from those
 * fields. Empty SQLite and transfer messages become "Unknown error", so those descriptions never
 * end at a bare colon.
 */
#include "Ostrande/Error.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace Ostrande {

namespace {

std::string orUnknown(std::string message)
{
    return message.empty() ? std::string("Unknown error") : std::move(message);
}

} // namespace

// m_detail holds the main text (a message, table, file or folder); m_extra is filled only by
// transferFailed and invalidDump; m_number is 0 where no number applies.
Error::Error(Code code, std::string detail, int number, std::string extra)
    : m_code(code)
    , m_detail(std::move(detail))
    , m_number(number)
    , m_extra(std::move(extra))
{
}

Error Error::openFailed(std::string sqliteMessage, int sqliteCode)
{
    return Error(Code::openFailed, orUnknown(std::move(sqliteMessage)), sqliteCode);
}

Error Error::executeFailed(std::string sqliteMessage, int sqliteCode)
{
    return Error(Code::executeFailed, orUnknown(std::move(sqliteMessage)), sqliteCode);
}

Error Error::prepareFailed(std::string sqliteMessage, int sqliteCode)
{
    return Error(Code::prepareFailed, orUnknown(std::move(sqliteMessage)), sqliteCode);
}

Error Error::httpError(std::string table, int status)
{
    return Error(Code::httpError, std::move(table), status);
}

Error Error::decompressionFailed(std::string name)
{
    return Error(Code::decompressionFailed, std::move(name));
}

Error Error::transferFailed(std::string table, std::string message)
{
    // The table goes in m_detail and libcurl's message in m_extra: for table "sets", description
    // reads "Failed to download sets.csv.gz: " followed by the message.
    return Error(Code::transferFailed, std::move(table), 0, orUnknown(std::move(message)));
}

Error Error::invalidAddress(std::string what)
{
    return Error(Code::invalidAddress, std::move(what));
}

Error Error::invalidDump(std::string file, std::string reason)
{
    return Error(Code::invalidDump, std::move(file), 0, std::move(reason));
}

Error Error::writeFailed(const std::string &file, int errorNumber)
{
    // ENOSPC and EDQUOT both read as a full disk; any other number uses strerror's text. The
    // result is a plain fileError, so its code does not tell a write failure from other file
    // errors.
    const bool full = errorNumber == ENOSPC || errorNumber == EDQUOT;
    return fileError(
        "Cannot write " + file + ": " + (full ? std::string("the disk is full") : std::strerror(errorNumber)));
}

Error Error::updateRunning(std::string folder)
{
    return Error(Code::updateRunning, std::move(folder));
}

Error Error::fileError(std::string message)
{
    return Error(Code::fileError, std::move(message));
}

Error Error::notFound()
{
    // Carries no detail: its description is fixed text.
    return Error(Code::notFound, {});
}

Error Error::cancelled()
{
    return Error(Code::cancelled, {});
}

bool Error::isConstraintViolation() const
{
    const bool sqlite = m_code == Code::executeFailed;
    // SQLite's extended result codes keep the primary code in the low byte, so masking with 0xff
    // turns SQLITE_CONSTRAINT_UNIQUE (2067) into SQLITE_CONSTRAINT (19). Only executeFailed errors
    // can match.
    return sqlite && (m_number & 0xff) == SQLITE_CONSTRAINT;
}

std::string Error::description() const
{
    switch (m_code) {
    case Code::openFailed:
        return "Failed to open database: " + m_detail;
    case Code::executeFailed:
        return "SQL execution failed: " + m_detail;
    case Code::prepareFailed:
        return "Failed to prepare statement: " + m_detail;
    case Code::httpError:
        // Example: httpError("sets", 404) reads "Failed to download sets.csv.gz: HTTP 404".
        return "Failed to download " + m_detail + ".csv.gz: HTTP " + std::to_string(m_number);
    case Code::decompressionFailed:
        return "Failed to decompress " + m_detail;
    case Code::transferFailed:
        return "Failed to download " + m_detail + ".csv.gz: " + m_extra;
    case Code::invalidAddress:
        return "Invalid catalogue address: " + m_detail;
    case Code::invalidDump:
        return "Invalid catalogue dump " + m_detail + ": " + m_extra;
    case Code::fileError:
        // The message of a fileError is already complete text, so it is returned unchanged.
        return m_detail;
    case Code::updateRunning:
        return "Cannot update " + m_detail + ": an update is already running";
    case Code::notFound:
        return "Bundled rebrickable.sqlite not found. Run ostrande-fetch DIR to download the catalogue dumps, then "
               "ostrande-build DIR Ostrande/Resources/rebrickable.sqlite to build the catalog database from them.";
    case Code::cancelled:
        return "Cancelled";
    }
    // Reached only for a Code value outside the cases above, which gives an empty text.
    return {};
}

} // namespace Ostrande
