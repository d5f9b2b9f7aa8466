/*
 * Helpers for the Secret Service tests: building a keychain service over the QtKeychain store, and
 * checking an account from outside by running the secret-tool command line client and reading what
 * it prints.
 */
#include "SecretServiceSupport.h"

#include "Services/Keychain/SecretStoreQtKeychain.h"

#include <QProcess>

#include <memory>

namespace SecretServiceSupport {

namespace {

const QString server = QStringLiteral("com.kestrova.app");

QString secretTool(const QStringList &arguments, bool withErrors)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    // Waits at most 10000 ms for the tool to exit before reading what it printed.
    tool.waitForFinished(10000);
    QByteArray output = tool.readAllStandardOutput();
    if (withErrors)
        output += tool.readAllStandardError();
    return QString::fromUtf8(output);
}

} // namespace

Kestrova::KeychainService freshKeychain()
{
    return Kestrova::KeychainService(std::make_unique<Kestrova::SecretStoreQtKeychain>(jobTimeout));
}

OutsideView lookOutside(const QString &account)
{
    // The listing is read from both of secret-tool's streams.
    const QString listing = secretTool({ QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"),
                                           server, QStringLiteral("user"), account },
        true);
    OutsideView view;
    // Each matching item prints one attribute.user line, so counting that text gives the number of
    // items.
    view.items = static_cast<int>(listing.count(QStringLiteral("attribute.user = ")));
    view.secret = secretTool(
        { QStringLiteral("lookup"), QStringLiteral("server"), server, QStringLiteral("user"), account }, false);
    return view;
}

} // namespace SecretServiceSupport
