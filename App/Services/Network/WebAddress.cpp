/*
 * Thin QString wrappers over the core and network libraries' address builders, plus two checks
 * done with QUrl: one strips user information for log lines, and one decides whether text is a web
 * link that may be opened.
 */
#include "WebAddress.h"

#include <KestrovaCore/HostSetting.h>
#include <KestrovaNet/Transfer.h>

#include <QUrl>

namespace Kestrova::WebAddress {

std::optional<QString> httpsFetchAddress(const QString &text)
{
    const std::optional<std::string> address = KestrovaNet::Transfer::httpsAddress(text.toStdString());
    if (!address)
        return std::nullopt;
    return QString::fromStdString(*address);
}

std::optional<QString> https(const QString &hostSetting, const QString &path)
{
    const std::optional<std::string> address
        = KestrovaCore::HostSetting::httpsURL(hostSetting.toStdString(), path.toStdString());
    if (!address)
        return std::nullopt;
    return QString::fromStdString(*address);
}

QString forLog(const QString &text)
{
    // Text without any "@" cannot carry user information and is returned without parsing. A valid
    // URL with empty user information keeps an "@" that sits elsewhere.
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0)
        return text;
    const QUrl url(text);
    if (url.isValid() && url.userInfo().isEmpty())
        return text;
    // Everything between the scheme's "//" and the last "@" before the path goes.
    const qsizetype start = text.indexOf(QLatin1String("//"));
    const qsizetype pathStart = start < 0 ? -1 : text.indexOf(QLatin1Char('/'), start + 2);
    const qsizetype userEnd = text.lastIndexOf(QLatin1Char('@'), pathStart < 0 ? -1 : pathStart);
    if (start < 0 || userEnd < start)
        return QStringLiteral("(an address with user information)");
    return text.left(start + 2) + text.mid(userEnd + 1);
}

bool isWebLink(const QString &text)
{
    // StrictMode rejects text with characters that QUrl would otherwise tolerate, so such text is
    // no link.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace Kestrova::WebAddress
