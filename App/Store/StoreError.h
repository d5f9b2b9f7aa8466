#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace Kestrova {

// An error of the object store: a code with a fixed English description and details as key/value pairs
// (the "user info": file path, SQLite's code and message, the entity or attribute concerned).
class StoreError
{
public:
    enum class Code {
        cannotOpen, // the file could not be opened or read
        notAStore, // the file is not a store of this model
        newerModel, // the store was written by a newer model version
        incompatibleModel, // the file's tables do not match the model version it claims
        migrationFailed, // the add-only migration to the current version failed
        databaseError, // a statement failed while fetching or saving
        validationFailed, // a required attribute is absent
        invalidRequest, // a fetch request that its entity cannot answer (unknown key path, wrong value type)
    };

    StoreError() = default;
    explicit StoreError(Code code, QList<QPair<QString, QString>> userInfo = {})
        : m_code(code)
        , m_userInfo(std::move(userInfo))
    {
    }

    // A job over the store that ended with an exception instead of its outcome; `reason` is the exception
    // in words (for the log).
    static StoreError thrown(const QString &reason)
    {
        return StoreError(Code::databaseError, { { QStringLiteral("reason"), reason } });
    }

    Code code() const { return m_code; }
    // The fixed English text of the code.
    QString description() const;
    const QList<QPair<QString, QString>> &userInfo() const { return m_userInfo; }
    QString userInfoValue(const QString &key) const;
    // The details as text: {key = value; key = value}.
    QString userInfoText() const;
    // Why a read or write failed, as far as a collector can act on it (from SQLite's result code).
    enum class Cause {
        busy, // another connection or program holds the store's lock past the busy timeout
        diskFull, // the disk (or the file system's quota) is full
        writeRefused, // the file, its folder or the store itself refuses the write (read-only, a trigger)
        diskError, // the disk could not be read or written
        other,
    };
    Cause cause() const;
    // The sentence a user is shown: the cause in words and what to do about it; never a code, SQLite's own
    // text or a file path.
    QString userText() const;
    static QString causeText(Cause cause);

private:
    Code m_code = Code::databaseError;
    QList<QPair<QString, QString>> m_userInfo;
};

} // namespace Kestrova
