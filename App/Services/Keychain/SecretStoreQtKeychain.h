#pragma once

#include "SecretStore.h"

#include <chrono>

namespace Kestrova {

// SecretStore over QtKeychain (the Secret Service on Linux). Its plain-text
// fallback stays off: without a working keychain every call fails.
//
// QtKeychain jobs need an event loop, and QtKeychain keeps process-wide state on
// the thread that first ran a job, so every call of every instance runs on one
// process-wide keychain thread ("com.kestrova.keychain"), one call at a time; the
// caller blocks until the job finished or `jobTimeout` passed (then the status is
// QKeychain::OtherError). Safe from any thread, the GUI thread included: it never
// waits on the caller's event loop. The thread is started on first use and
// stopped at process exit.
//
// Status codes are QKeychain::Error values: NoError (0), EntryNotFound (1), ...
class SecretStoreQtKeychain final : public SecretStore
{
public:
    explicit SecretStoreQtKeychain(std::chrono::milliseconds jobTimeout = std::chrono::minutes(2));

    ReadResult read(const QString &service, const QString &account) override;
    qint32 write(const QString &service, const QString &account, const QByteArray &data) override;
    qint32 remove(const QString &service, const QString &account) override;

private:
    std::chrono::milliseconds m_jobTimeout;
};

} // namespace Kestrova
