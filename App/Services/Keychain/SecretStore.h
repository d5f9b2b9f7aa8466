#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Kestrova {

// A store of secrets keyed by service and account (the platform's keychain in the
// application, an in-memory fake in tests). Calls block and may be made from any
// thread; an implementation serialises them itself.
//
// Status codes: statusSuccess, statusNotFound, or any other value, which is a
// failure whose number is shown to the user in an error text.
class SecretStore
{
public:
    static constexpr qint32 statusSuccess = 0;
    static constexpr qint32 statusNotFound = 1;
    static constexpr qint32 statusAccessDeniedByUser = 3;
    static constexpr qint32 statusAccessDenied = 4;
    static constexpr qint32 statusNoBackend = 5; // no Secret Service answers on the session bus
    static constexpr qint32 statusOtherError = 7; // the Secret Service call failed (or never came back)

    struct ReadResult
    {
        qint32 status = statusSuccess;
        std::optional<QByteArray> data; // present with statusSuccess when the item's bytes came back
    };

    virtual ~SecretStore() = default;

    // The item's bytes, statusNotFound when there is no such item.
    virtual ReadResult read(const QString &service, const QString &account) = 0;

    // Stores `data` under (service, account), replacing an existing item in one
    // write: when the write fails, the old item is still there.
    virtual qint32 write(const QString &service, const QString &account, const QByteArray &data) = 0;

    // Deletes the item of (service, account); statusNotFound when there is none.
    virtual qint32 remove(const QString &service, const QString &account) = 0;
};

} // namespace Kestrova
