#pragma once

#include "Services/Keychain/SecretStore.h"

#include <QHash>
#include <QPair>

#include <mutex>

namespace KestrovaTest {

// An in-memory SecretStore whose statuses a test sets: readStatus/writeStatus/removeStatus,
// when not success, fail the next calls (a failed write keeps the old item).
// Counts the calls that reach it.
class FakeSecretStore : public Kestrova::SecretStore
{
public:
    using Key = QPair<QString, QString>; // service, account

    ReadResult read(const QString &service, const QString &account) override
    {
        std::lock_guard lock(m_mutex);
        ++reads;
        if (readStatus != statusSuccess)
            return { readStatus, std::nullopt };
        const auto it = items.constFind({ service, account });
        if (it == items.constEnd())
            return { statusNotFound, std::nullopt };
        return { statusSuccess, *it };
    }

    qint32 write(const QString &service, const QString &account, const QByteArray &data) override
    {
        std::lock_guard lock(m_mutex);
        ++writes;
        if (writeStatus != statusSuccess)
            return writeStatus;
        items.insert({ service, account }, data);
        return statusSuccess;
    }

    qint32 remove(const QString &service, const QString &account) override
    {
        std::lock_guard lock(m_mutex);
        ++removes;
        if (removeStatus != statusSuccess)
            return removeStatus;
        return items.remove({ service, account }) ? statusSuccess : statusNotFound;
    }

    QHash<Key, QByteArray> items;
    qint32 readStatus = statusSuccess;
    qint32 writeStatus = statusSuccess;
    qint32 removeStatus = statusSuccess;
    int reads = 0;
    int writes = 0;
    int removes = 0;

private:
    std::mutex m_mutex;
};

} // namespace KestrovaTest
