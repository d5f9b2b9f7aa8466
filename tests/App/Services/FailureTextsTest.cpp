// The failure texts a collector is shown name the cause in words and what to do, never a code or the
// store's own text: one table over the causes of a failed store write and of a failed keychain call.

#include "KestrovaApp.h"
#include "Services/Keychain/KeychainService.h"
#include "Services/Keychain/SecretStore.h"
#include "Store/StoreError.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

using namespace Kestrova;

namespace {

StoreError sqliteFailure(int code, const char *reason)
{
    return StoreError(StoreError::Code::databaseError,
        { { QStringLiteral("operation"), QStringLiteral("begin save") },
            { QStringLiteral("sqliteCode"), QString::number(code) },
            { QStringLiteral("reason"), QString::fromLatin1(reason) } });
}

// No digit, no SQLite word, no braces of the details: nothing a collector cannot act on.
void expectWords(const QString &text)
{
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[0-9{}=]")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("sqlite"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("status"), Qt::CaseInsensitive)) << text.toStdString();
}

TEST(FailureTextsTest, StoreFailuresNameTheCauseInWords)
{
    KestrovaApp::installTranslations();
    struct Case
    {
        int sqliteCode;
        const char *reason;
        StoreError::Cause cause;
        const char *words; // part of the text
    };
    const Case cases[] = {
        { 5, "database is locked", StoreError::Cause::busy, "locked by another program" },
        { 517, "database is locked", StoreError::Cause::busy, "locked by another program" }, // SQLITE_BUSY_SNAPSHOT
        { 6, "database table is locked", StoreError::Cause::busy, "busy" },
        { 13, "database or disk is full", StoreError::Cause::diskFull, "disk is full" },
        { 8, "attempt to write a readonly database", StoreError::Cause::writeRefused, "refused" },
        { 1032, "attempt to write a readonly database", StoreError::Cause::writeRefused, "read-only" },
        { 19, "no writes today", StoreError::Cause::writeRefused, "refused" }, // a trigger's RAISE(ABORT)
        { 10, "disk I/O error", StoreError::Cause::diskError, "disk" },
        { 1, "no such table: BrickSet", StoreError::Cause::other, "restart Kestrova" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sqliteCode);
        const StoreError error = sqliteFailure(c.sqliteCode, c.reason);
        EXPECT_EQ(error.cause(), c.cause);
        const QString text = error.userText();
        EXPECT_TRUE(text.contains(QLatin1String(c.words))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(c.reason))) << "never the store's own text";
        expectWords(text);
    }
    // No SQLite code at all (a required value missing): a refused write, not an empty text.
    EXPECT_EQ(StoreError(StoreError::Code::validationFailed).cause(), StoreError::Cause::writeRefused);
}

TEST(FailureTextsTest, KeychainFailuresNameTheSecretServiceInWords)
{
    KestrovaApp::installTranslations();
    using Error = KeychainService::KeychainError;
    struct Case
    {
        Error::Code code;
        qint32 status;
        const char *words;
    };
    const Case cases[] = {
        { Error::Code::saveFailed, SecretStore::statusNoBackend, "Secret Service" },
        { Error::Code::saveFailed, SecretStore::statusOtherError, "is not running" },
        { Error::Code::loadFailed, SecretStore::statusNoBackend, "Secret Service" },
        { Error::Code::deleteFailed, SecretStore::statusAccessDenied, "refused access" },
        { Error::Code::saveFailed, SecretStore::statusAccessDeniedByUser, "Unlock it" },
        { Error::Code::saveFailed, 42, "Try again" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const QString text = Error { c.code, c.status }.userText();
        EXPECT_TRUE(text.contains(QLatin1String(c.words))) << text.toStdString();
        expectWords(text);
    }
}

} // namespace
