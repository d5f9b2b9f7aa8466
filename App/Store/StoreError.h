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

    Code code() const { return m_code; }
    // The fixed English text of the code.
    QString description() const;
    const QList<QPair<QString, QString>> &userInfo() const { return m_userInfo; }
    QString userInfoValue(const QString &key) const;
    // The details as text: {key = value; key = value}.
    QString userInfoText() const;
    // The description followed by SQLite's reason when there is one ("A store operation failed. disk full"):
    // what a user is told.
    QString descriptionWithReason() const;

private:
    Code m_code = Code::databaseError;
    QList<QPair<QString, QString>> m_userInfo;
};

} // namespace Kestrova
