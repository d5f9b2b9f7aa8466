#include "StoreError.h"

#include <QCoreApplication>
#include <QStringList>

namespace Kestrova {

QString StoreError::description() const
{
    switch (m_code) {
    case Code::cannotOpen:
        return QStringLiteral("The store file could not be opened.");
    case Code::notAStore:
        return QStringLiteral("The file is not a Kestrova store.");
    case Code::newerModel:
        return QStringLiteral("The store was written by a newer version of Kestrova.");
    case Code::incompatibleModel:
        return QStringLiteral("The store does not match its data model version.");
    case Code::migrationFailed:
        return QStringLiteral("The store could not be migrated to the current data model.");
    case Code::databaseError:
        return QStringLiteral("A store operation failed.");
    case Code::validationFailed:
        return QStringLiteral("An object is missing a required value.");
    case Code::invalidRequest:
        return QStringLiteral("The fetch request does not fit its entity.");
    }
    return {};
}

QString StoreError::userInfoValue(const QString &key) const
{
    for (const auto &entry : m_userInfo)
        if (entry.first == key)
            return entry.second;
    return {};
}

StoreError::Cause StoreError::cause() const
{
    bool known = false;
    const int code = userInfoValue(QStringLiteral("sqliteCode")).toInt(&known);
    if (!known)
        return m_code == Code::validationFailed ? Cause::writeRefused : Cause::other;
    // SQLite's primary result codes (the low byte of an extended code).
    switch (code & 0xff) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return Cause::busy;
    case 13: // SQLITE_FULL
        return Cause::diskFull;
    case 3: // SQLITE_PERM
    case 8: // SQLITE_READONLY
    case 19: // SQLITE_CONSTRAINT, a trigger's RAISE among them
    case 23: // SQLITE_AUTH
        return Cause::writeRefused;
    case 10: // SQLITE_IOERR
    case 11: // SQLITE_CORRUPT
    case 14: // SQLITE_CANTOPEN
    case 26: // SQLITE_NOTADB
        return Cause::diskError;
    default:
        return Cause::other;
    }
}

QString StoreError::causeText(Cause cause)
{
    switch (cause) {
    case Cause::busy:
        //% "The collection is busy or locked by another program. Wait or close that program, then try again."
        return qtTrId("store.failure.busy");
    case Cause::diskFull:
        //% "The disk is full. Free some space on the disk that holds your collection, then try again."
        return qtTrId("store.failure.diskFull");
    case Cause::writeRefused:
        //% "The collection file refused the change (it may be read-only). Check its permissions, then try again."
        return qtTrId("store.failure.writeRefused");
    case Cause::diskError:
        //% "The disk that holds your collection could not be read or written. Check the disk, then try again."
        return qtTrId("store.failure.diskError");
    case Cause::other:
        break;
    }
    //% "The collection could not be read or written. Try again; if it keeps failing, restart Kestrova."
    return qtTrId("store.failure.other");
}

QString StoreError::userText() const
{
    return causeText(cause());
}

QString StoreError::userInfoText() const
{
    QStringList parts;
    for (const auto &entry : m_userInfo)
        parts << entry.first + QStringLiteral(" = ") + entry.second;
    return QLatin1Char('{') + parts.join(QStringLiteral("; ")) + QLatin1Char('}');
}

} // namespace Kestrova
